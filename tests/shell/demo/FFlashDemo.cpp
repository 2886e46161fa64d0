// The firmware update through the device link, running against the
// simulated Orve board, to look at: run it under scripts/screenshot. The
// confirmation before the start is answered for the user; what comes after
// (a close asked while it runs, the end) is shown as it comes.
#include <filesystem>
#include <string>

#include "core/Kalder.h"
#include "core/Noeud.h"
#include "core/Simulateurs.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/Forms.h"
#include "platform/win/Timers.h"
#include "shell/FFlashs.h"
#include "tests/support/Installation.h"

int main(int argc, char** argv) {
  InitializeApplication(argc, argv);
  Application->Title = "Kalder";
  std::string dossier = std::filesystem::temp_directory_path().string() + "/kalder-flash-demo/";
  CopierInstallation(dossier);
  TBlocsSam blocs(2);
  blocs[0].Adresse = 0x1000;
  blocs[1].Adresse = 0x8000;
  for (int i = 0; i < 3000; ++i) blocs[0].Octets += char(i * 7);
  for (int i = 0; i < 1000; ++i) blocs[1].Octets += char(i * 3);
  EcrireFichierSam(dossier + "orve-v3.sam", 0x0001, "Carte de manœuvre Orve V3", {}, blocs);

  TKalder* racine = CreerNoeud<TKalder>(nullptr);
  racine->NomFichierConfig = dossier + "Kalder.kqd";
  racine->Device = "COM1";
  CreerSimulateur(racine, "Orve-V02 16/01/2003");
  racine->Connecter();
  TMessageBoxHook reel = SetMessageBoxHook(nullptr);
  SetMessageBoxHook([&](const TMessageBoxRequest&) {
    SetMessageBoxHook(reel);
    return mrOk;
  });
  TFFlash* fenetre = nullptr;
  TTimer attente(nullptr);
  attente.SetInterval(100);
  attente.SetOnTimer([&](TComponent*) {
    auto* noeud = racine->NbEnfants() ? dynamic_cast<TNoeud*>(racine->Enfant(0)) : nullptr;
    if (!noeud || fenetre) return;
    attente.SetEnabled(false);
    fenetre = static_cast<TFFlash*>(CreerFFlash(nullptr));
    fenetre->SetCaption(noeud->Nom);
    fenetre->SetBounds(60, 60, fenetre->Width(), fenetre->Height());
    PostMessage(fenetre->Handle(), WM_USER + 256, 0, reinterpret_cast<LPARAM>(noeud));
    fenetre->edFichier->SetText(dossier + "orve-v3.sam");
    fenetre->btProgrammer->SetEnabled(true);
    fenetre->btProgrammerClick(nullptr);
  });
  attente.SetEnabled(true);
  Application->Run();
  delete fenetre;
  delete racine;
  return 0;
}
