// Program entry: the main window, then the loop until it closes.
//
//   kalder [-Embedding] [/DEVICE:name] [/COUNTRY:xx]
#include <clocale>
#include <string>
#include <vector>

#include "core/Traductions.h"
#include "link/LinkProbe.h"
#include "platform/forms/Forms.h"
#include "platform/rtl/Files.h"
#include "shell/FPrincipales.h"
#include "shell/FUtilisateurs.h"

int main(int argc, char** argv) {
  ArgumentsProgramme.assign(argv + 1, argv + argc);
  // Started as an automation server: the window stays hidden.
  Application->ShowMainForm = MontrerAuDemarrage(ArgumentsProgramme);
  InitializeApplication(argc, argv);
  std::setlocale(LC_NUMERIC, "C");
  Application->Title = "Kalder";
  // The language file first: every window is translated as it is made.
  InitialiserTraductions(ArgumentsProgramme, ProgramFolder());
  LoadComPortSettings();

  CreateForm(FPrincipale);
  CreateForm(FUtilisateur);
  int code = Application->Run();
  TerminerTraductions();
  return code;
}
