// A device window generated for the simulated Orve card and kept live, to
// look at: run it under scripts/screenshot.
//   kalder_form_demo [FILE.dfm]   (generated into a temporary folder by default)
#include <filesystem>
#include <string>

#include "core/Kalder.h"
#include "core/Noeud.h"
#include "core/Simulateurs.h"
#include "platform/forms/Forms.h"
#include "platform/rtl/Files.h"
#include "platform/win/Timers.h"
#include "windows/KalderForms.h"
#include "tests/support/Installation.h"

int main(int argc, char** argv) {
  InitializeApplication(argc, argv);
  Application->Title = "Kalder";
  // The sample installation in a folder of its own: the simulator writes its memory there.
  std::string dossier = std::filesystem::temp_directory_path().string() + "/kalder-form-demo/";
  CopierInstallation(dossier);
  std::string fiche = argc > 1 ? argv[1] : dossier + "Orve.dfm";
  if (argc <= 1) std::filesystem::remove(fiche);

  TKalder* racine = CreerNoeud<TKalder>(nullptr);
  racine->NomFichierConfig = dossier + "Kalder.kqd";
  racine->Device = "COM1";
  CreerSimulateur(racine, "Orve-V02 16/01/2003");
  racine->Connecter();
  TKalderForm* fenetre = nullptr;
  TTimer attente(nullptr);
  attente.SetInterval(100);
  attente.SetOnTimer([&](TComponent*) {
    auto* noeud = racine->NbEnfants() ? dynamic_cast<TNoeud*>(racine->Enfant(0)) : nullptr;
    if (!noeud || fenetre) return;
    attente.SetEnabled(false);
    fenetre = TKalderForm::CreerDepuisFichier(nullptr, fiche);
    fenetre->SetCaption(noeud->Texte + " - " + noeud->Nom);
    fenetre->SetBounds(40, 40, 320, 560);
    fenetre->Ouvrir(noeud);
    // On screen once the first values are in: the picture then shows them.
    fenetre->Hide();
    if (fenetre->Information) fenetre->Information->Hide();
  });
  attente.SetEnabled(true);
  TTimer montrer(nullptr);
  montrer.SetInterval(200);
  montrer.SetOnTimer([&](TComponent*) {
    if (fenetre && fenetre->RafraichiUneFois && !fenetre->Visible()) fenetre->Show();
  });
  montrer.SetEnabled(true);
  Application->Run();
  delete fenetre;
  delete racine;
  return 0;
}
