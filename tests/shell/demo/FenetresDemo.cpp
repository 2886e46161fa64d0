// One window of the program alone, to look at under a window manager
// (tests/x11/with-window-manager.sh with a screenshot):
//   fenetres_demo annuaire | lecteur | orlu
// The Orlu window runs on the simulated module, its door opened once.
#include <cstdio>
#include <filesystem>
#include <string>

#include "core/Kalder.h"
#include "core/Noeud.h"
#include "core/Simulateurs.h"
#include "core/Traductions.h"
#include "platform/forms/Forms.h"
#include "platform/win/Timers.h"
#include "shell/FAnnuaires.h"
#include "supervision/FLecteurs.h"
#include "tests/support/Installation.h"
#include "windows/FModules.h"

int main(int argc, char** argv) {
  InitializeApplication(argc, argv);
  Application->Title = "Kalder";
  // The first argument picks the window; without one the choice is empty and falls through to the
  // usage message.
  std::string quoi = argc > 1 ? argv[1] : "";
  std::string dossier = std::filesystem::temp_directory_path().string() + "/kalder-fenetres-demo/";
  CopierInstallation(dossier);
  // Translations are started on the folder the installation has just been copied into.
  InitialiserTraductions({"kalder", "/COUNTRY:FR"}, dossier);
  // The phone book and the reader need no device, so they are shown alone until the application
  // quits.
  if (quoi == "annuaire" || quoi == "lecteur") {
    TForm* f = quoi == "annuaire" ? static_cast<TForm*>(new TFAnnuaire(nullptr, dossier + "PhoneBook.ini"))
                                  : static_cast<TForm*>(new TFLecteur(nullptr));
    f->Show();
    Application->Run();
    delete f;
    return 0;
  }
  if (quoi != "orlu") {
    std::fprintf(stderr, "usage: fenetres_demo annuaire | lecteur | orlu\n");
    return 2;
  }
  TKalder* racine = CreerNoeud<TKalder>(nullptr);
  racine->NomFichierConfig = dossier + "Kalder.kqd";
  racine->Device = "COM1";
  CreerSimulateur(racine, "ZRW-V02 010103");
  racine->Connecter();
  TFOrlu* fenetre = nullptr;
  TTimer attente(nullptr);
  attente.SetInterval(100);
  // Polls every 100 ms: the simulated module appears as the root's first child only some time
  // after connecting, so the window waits for it, and it is shown with the door button clicked
  // only after its first refresh.
  attente.SetOnTimer([&](TComponent*) {
    auto* noeud = racine->NbEnfants() ? dynamic_cast<TNoeud*>(racine->Enfant(0)) : nullptr;
    if (!noeud) return;
    if (!fenetre) {
      fenetre = new TFOrlu(nullptr);
      fenetre->SetCaption(noeud->Texte + " - " + noeud->Nom);
      fenetre->Ouvrir(noeud);
    } else if (fenetre->RafraichiUneFois) {
      attente.SetEnabled(false);
      fenetre->Show();
      fenetre->bbOuvPorte->Click();
    }
  });
  attente.SetEnabled(true);
  Application->Run();
  // The window, opened on a child of the root, is deleted before the root, and translations end
  // last.
  delete fenetre;
  delete racine;
  TerminerTraductions();
  return 0;
}
