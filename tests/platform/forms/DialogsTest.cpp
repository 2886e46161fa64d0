// Message boxes and file dialogs answered by a hook, so no test waits for a
// user.
#include <gtest/gtest.h>

#include "platform/forms/Dialogs.h"

namespace {

// Answers every box with `answer` and keeps what was asked.
class BoxHook {
public:
  explicit BoxHook(TModalResult answer) {
    previous_ = SetMessageBoxHook([this, answer](const TMessageBoxRequest& r) {
      asked.push_back(r);
      return answer;
    });
  }
  ~BoxHook() { SetMessageBoxHook(previous_); }
  std::vector<TMessageBoxRequest> asked;

private:
  TMessageBoxHook previous_;
};

TEST(MessageBoxes, TheHookAnswersWithTheButtonItChose) {
  BoxHook hook(mrYes);
  EXPECT_EQ(MessageDlg("Paramètre non trouvé.", mtConfirmation, mbYes | mbNo), mrYes);
  ASSERT_EQ(hook.asked.size(), 1u);
  EXPECT_EQ(hook.asked[0].Text, "Paramètre non trouvé.");
  EXPECT_EQ(hook.asked[0].Caption, "Confirmation");
  EXPECT_EQ(hook.asked[0].Buttons, mbYes | mbNo);
}

TEST(MessageBoxes, ShowMessageIsCaptionedWithTheApplicationTitle) {
  BoxHook hook(mrOk);
  Application->Title = "Kalder";
  ShowMessage("0F8CE non trouvée");
  ASSERT_EQ(hook.asked.size(), 1u);
  EXPECT_EQ(hook.asked[0].Caption, "Kalder");
  EXPECT_EQ(hook.asked[0].Buttons, mbOK);
}

TEST(FileDialogs, TheHookChoosesTheFile) {
  TDialogHook previous = SetDialogHook([](TCommonDialog& d) {
    static_cast<TOpenDialog&>(d).FileName = "/tmp/releve.csv";
    return true;
  });
  TSaveDialog dialog(nullptr);
  dialog.Filter = "CSV|*.csv";
  EXPECT_TRUE(dialog.Execute());
  EXPECT_EQ(dialog.FileName, "/tmp/releve.csv");
  SetDialogHook(previous);
}

TEST(FileDialogs, FiltersBecomeThePlatformsOwn) {
  EXPECT_EQ(FilterToPlatform("Texte|*.txt|Tous|*.*"), "Texte (*.txt);;Tous (*.*)");
  EXPECT_EQ(FilterToPlatform("Images (*.bmp;*.png)|*.bmp;*.png"), "Images (*.bmp *.png)");
  EXPECT_EQ(FilterToPlatform(""), "");
}

}  // namespace
