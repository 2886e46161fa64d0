// The parameter grid window on the simulated Orve card, kept live, to look
// at: run it under scripts/screenshot.
#include <filesystem>
#include <string>

#include "core/Kalder.h"
#include "core/Noeud.h"
#include "core/Simulateurs.h"
#include "platform/forms/Forms.h"
#include "platform/rtl/Files.h"
#include "platform/win/Messages.h"
#include "platform/win/Timers.h"
#include "windows/FGrilles.h"
#include "tests/support/Installation.h"

int main(int argc, char** argv) {
  InitializeApplication(argc, argv);
  Application->Title = "Kalder";
  std::string dossier = std::filesystem::temp_directory_path().string() + "/kalder-grille-demo/";
  CopierInstallation(dossier);
  TKalder* racine = CreerNoeud<TKalder>(nullptr);
  racine->NomFichierConfig = dossier + "Kalder.kqd";
  racine->Device = "COM1";
  CreerSimulateur(racine, "Orve-V02 16/01/2003");
  racine->Connecter();
  // Kept off screen until the first values are in: the picture then shows them.
  DefinirContexteGrilles({[] { return false; }, [](const std::string&) {}, [] { return false; }});
  TFGrille* fenetre = nullptr;
  int attente = 0;
  TTimer minuterie(nullptr);
  minuterie.SetInterval(100);
  minuterie.SetOnTimer([&](TComponent*) {
    auto* noeud = racine->NbEnfants() ? dynamic_cast<TNoeud*>(racine->Enfant(0)) : nullptr;
    if (!noeud) return;
    if (!fenetre) {
      fenetre = static_cast<TFGrille*>(CreerFGrille(nullptr));
      fenetre->SetBounds(40, 40, 720, 480);
      PostMessage(fenetre->Handle(), WM_USER + 256, 0, reinterpret_cast<LPARAM>(noeud));
    } else if (++attente == 15) {
      fenetre->Grilles.at(1)->Developper(5);
      fenetre->Show();
      minuterie.SetEnabled(false);
    }
  });
  minuterie.SetEnabled(true);
  Application->Run();
  delete fenetre;
  delete racine;
  return 0;
}
