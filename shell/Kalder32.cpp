// Program entry: the main window, then the loop until it closes.
//
//   kalder [-Embedding] [/DEVICE:name] [/COUNTRY:xx]
//   kalder /REGSERVER | /UNREGSERVER
#include <clocale>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/Traductions.h"
#include "desktop/dskUtils.h"
#include "link/LinkProbe.h"
#include "platform/automation/ServeurAutomation.h"
#include "platform/forms/Forms.h"
#include "platform/rtl/Text.h"
#include "platform/rtl/Files.h"
#include "shell/FAutomations.h"
#include "shell/FPreferences.h"
#include "shell/FPrincipales.h"
#include "shell/KalderServers.h"
#include "shell/FUtilisateurs.h"
#include "ui/LinkComSelect.h"
#include "ui/LinkDeviceSelect.h"

int main(int argc, char** argv) {
  ArgumentsProgramme.assign(argv + 1, argv + argc);
  // "/REGSERVER", "/UNREGSERVER": install or remove the bus activation file
  // that starts this program on a client's first call, then stop.
  for (const std::string& argument : ArgumentsProgramme) {
    bool installer = SameText(argument, "/REGSERVER");
    if (!installer && !SameText(argument, "/UNREGSERVER")) continue;
    std::string erreur;
    std::error_code e;
    std::string programme = std::filesystem::read_symlink("/proc/self/exe", e).string();
    bool fait = installer ? InstallerServiceAutomation(programme, &erreur) : RetirerServiceAutomation(&erreur);
    if (!fait) std::fprintf(stderr, "kalder: %s\n", erreur.c_str());
    return fait ? 0 : 1;
  }
  // Started as an automation server: the window stays hidden.
  Application->ShowMainForm = MontrerAuDemarrage(ArgumentsProgramme);
  InitializeApplication(argc, argv);
  Application->QuitOnTerminationSignals();
  std::setlocale(LC_NUMERIC, "C");
  Application->Title = "Kalder";
  // The desktop components a form file may name, and the notification
  // area's restart message.
  dskRegisterComponents();
  // The language file first: every window is translated as it is made.
  InitialiserTraductions(ArgumentsProgramme, ProgramFolder());
  SetUiLanguage(LangueDesTextes());
  LoadComPortSettings();
  // The link asks the user through these forms when a port or a modem line
  // named in the settings cannot be used.
  InstallComSelectForm();
  InstallDeviceSelectionForm();

  CreateForm(FPrincipale);
  CreateForm(FUtilisateur);
  // "-Embedding": serve the automation object on the session bus. Its name
  // has one owner: a second server leaves the first one in charge.
  std::unique_ptr<TKalderServer> serveur;
  if (!MontrerAuDemarrage(ArgumentsProgramme)) {
    serveur = std::make_unique<TKalderServer>(FPrincipale);
    if (!serveur->Demarrer()) {
      std::fprintf(stderr, "kalder: %s\n", serveur->Erreur().c_str());
      return 1;
    }
  }
  // The test console, when the setting asks for it.
  if (FPreference && FPreference->TestAutomation->Checked()) new TFAutomation(FPrincipale, FPrincipale);
  int code = Application->Run();
  serveur.reset();
  TerminerTraductions();
  return code;
}
