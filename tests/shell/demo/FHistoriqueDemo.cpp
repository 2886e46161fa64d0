// The history client's progress window during a read, to look at
// (scripts/screenshot build/.../historique_demo).
#include "platform/automation/ClientHistorique.h"
#include "platform/forms/Forms.h"
#include "platform/win/Application.h"
#include "shell/FHistoriques.h"

int main(int argc, char** argv) {
  InitializeApplication(argc, argv);
  Application->Title = "Kalder";
  auto* fenetre = new TFHistorique(nullptr, nullptr);
  fenetre->Timer1->SetEnabled(false);
  fenetre->Label2->SetCaption("76123456.2");
  fenetre->ProgressBar->SetPosition(40);
  Application->SetMainForm(fenetre);
  fenetre->Show();
  return Application->Run();
}
