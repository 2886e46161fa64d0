// The main window over a modem call that drops, to look at: a call to the
// device behind an AT modem on a pseudo-terminal, its grid window opened,
// then the far end hangs up. Prints "grille" once the grid shows a value
// (the far end hangs up two seconds later) and "pret" once the loss has been
// told (the memo says so and the windows are closed); run it under a window
// manager and take the screen then.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "core/Registres.h"
#include "core/Traductions.h"
#include "platform/comm/ComPorts.h"
#include "platform/forms/Forms.h"
#include "platform/rtl/Files.h"
#include "platform/tapi/TapiModem.h"
#include "platform/win/Registry.h"
#include "platform/win/Timers.h"
#include "shell/FPrincipales.h"
#include "tests/core/AppareilSurLigne.h"
#include "tests/support/Installation.h"
#include "tests/support/ModemAT.h"

int main(int argc, char** argv) {
  // Settings and files of its own, gone with it.
  std::string maison = std::filesystem::temp_directory_path().string() + "/kalder-modem-demo";
  std::filesystem::remove_all(maison);
  setenv("XDG_CONFIG_HOME", maison.c_str(), 1);
  setenv("XDG_DATA_HOME", maison.c_str(), 1);
  InitializeApplication(argc, argv);
  Application->Title = "Kalder";
  std::string dossier = maison + "/programme/";
  CopierInstallation(dossier);
  InitialiserTraductions({"kalder", "/COUNTRY:FR"}, dossier);
  SetComPortTable(TComPortTable());
  WriteModemLine({"Modem Essai", "COM7", ""});

  TPtyLine ligneModem(7);
  TModemAT modem(ligneModem);
  AppareilSurLigne appareil(dossier + "Kalder.kqd", 8, "Orve-V02 16/01/2003");
  modem.Distant = [&](std::string& donnees) { return appareil.Traiter(donnees); };

  auto* fenetre = new TFPrincipale(nullptr);
  fenetre->DoCreate();
  fenetre->SetBounds(60, 60, fenetre->Width(), fenetre->Height());
  fenetre->Show();
  // Dialled as a script would, so that no phone book comes up.
  fenetre->ModeAutomation = true;
  fenetre->FNumero = "0476123456";
  fenetre->Devices->SetItemIndex(fenetre->Devices->Items().IndexOf("Modem Essai"));
  fenetre->BoutonClick(nullptr);

  int etape = 0;
  TTimer pas(nullptr);
  pas.SetInterval(200);
  pas.SetOnTimer([&](TComponent*) {
    if (etape == 0 && fenetre->FKalder->Connecte()) {
      fenetre->ExecuterCommande("LitParametres 0,NbNiveaux");
      etape = 1;
    } else if (etape == 1 && fenetre->FResultat.find(".LitParametres") != std::string::npos) {
      std::printf("grille\n");
      std::fflush(stdout);
      etape = 2;
    } else if (etape >= 2 && etape < 12) {
      ++etape;  // two seconds with the grid on screen
      if (etape == 12) modem.PerdreLaPorteuse();
    } else if (etape == 12 && !fenetre->FKalder->Actif()) {
      std::printf("pret\n");
      std::fflush(stdout);
      etape = 13;
    }
  });
  pas.SetEnabled(true);
  Application->Run();
  return 0;
}
