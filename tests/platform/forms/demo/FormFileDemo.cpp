// A window read from a text form file, to look at: run it under
// scripts/screenshot to see that the controls come where the file puts them.
//   forms_file_demo [FILE.dfm]   (the device window fixture by default)
#include <cstdio>

#include "platform/forms/ComCtrls.h"
#include "platform/forms/FormLoader.h"
#include "platform/forms/Forms.h"

namespace {

class TFFichier : public TForm {
public:
  explicit TFFichier(TComponent* owner) : TForm(owner) {
    // The handlers the fixture names.
    DefineMethod("BoutonClick", TNotifyEvent([](TComponent*) {}));
    DefineMethod("Change", TNotifyEvent([](TComponent*) {}));
    DefineMethod("ToucheFrappee", TKeyPressEvent([](TComponent*, char&) {}));
  }
};

}  // namespace

int main(int argc, char** argv) {
  InitializeApplication(argc, argv);
  Application->Title = "Kalder";
  std::string path = argc > 1 ? argv[1] : KALDER_FIXTURE;
  TFFichier* form;
  CreateForm(form);
  try {
    LoadFormFromFile(path, form);
  } catch (const Exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  if (auto* status = dynamic_cast<TStatusBar*>(form->FindComponent("StatusBar"))) {
    // Panel 0 is drawn by its window: a green dot stands for the activity icon.
    status->OnDrawPanel = [](TStatusBar* bar, TStatusPanel*, const TRect& r) {
      bar->Canvas().Brush.Color = clLime;
      bar->Canvas().Ellipse(r.Left + 12, r.Top + 2, r.Left + 26, r.Top + 16);
    };
  }
  form->Show();
  return Application->Run();
}
