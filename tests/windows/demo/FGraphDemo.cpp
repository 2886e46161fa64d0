// The curve window on the simulated Orve card, with a capture taken at once,
// to look at: run it under scripts/screenshot.
//   fgraph_demo [options]   ("options": the curve options open afterwards)
#include <filesystem>
#include <string>

#include "core/Kalder.h"
#include "core/Noeud.h"
#include "core/Simulateurs.h"
#include "platform/forms/Forms.h"
#include "platform/win/Timers.h"
#include "tests/support/Installation.h"
#include "windows/FGraphOptions.h"
#include "windows/FGraphs.h"

int main(int argc, char** argv) {
  InitializeApplication(argc, argv);
  Application->Title = "Kalder";
  std::string dossier = std::filesystem::temp_directory_path().string() + "/kalder-graph-demo/";
  CopierInstallation(dossier);
  bool options = argc > 1 && std::string(argv[1]) == "options";

  TKalder* racine = CreerNoeud<TKalder>(nullptr);
  racine->NomFichierConfig = dossier + "Kalder.kqd";
  racine->Device = "COM1";
  CreerSimulateur(racine, "Orve-V02 16/01/2003");
  racine->Connecter();
  TFGraph* fenetre = nullptr;
  // The capture runs a modal loop: from a message, not from inside a timer
  // (timers wait for their callback to return).
  HWND capture = AllocateHWnd([&](TMessage&) {
    fenetre->Capturer();
    if (options) fenetre->Options()->Afficher(false);
  });
  TTimer attente(nullptr);
  attente.SetInterval(100);
  attente.SetOnTimer([&](TComponent*) {
    auto* noeud = racine->NbEnfants() ? dynamic_cast<TNoeud*>(racine->Enfant(0)) : nullptr;
    if (!noeud || fenetre) return;
    attente.SetEnabled(false);
    fenetre = new TFGraph(nullptr);
    fenetre->SetCaption(noeud->Texte + " - " + noeud->Nom);
    fenetre->SetBounds(20, 20, 900, 600);
    fenetre->WMOuvrir(noeud);
    PostMessage(capture, WM_USER, 0, 0);
  });
  attente.SetEnabled(true);
  Application->Run();
  DeallocateHWnd(capture);
  delete fenetre;
  delete racine;
  return 0;
}
