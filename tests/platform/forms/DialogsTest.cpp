// Message boxes and file dialogs answered by a hook, so no test waits for a
// user.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/forms/Dialogs.h"
#include "platform/rtl/Files.h"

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

// A box that offers a way out takes it for Enter unless the caller names
// another button it offers: the hook is handed the button the box takes.
TEST(MessageBoxes, EnterAnswersNoOrCancelUnlessTheCallerNamesYesOrOK) {
  struct Cas {
    TMsgDlgButtons boutons, parDefaut, attendu;
  } cas[] = {
      {mbYes | mbNo, 0, mbNo},
      {mbOK | mbCancel, 0, mbCancel},
      {mbYesNoCancel, 0, mbCancel},
      {mbYes | mbNo, mbYes, mbYes},
      {mbOK | mbCancel, mbOK, mbOK},
      {mbYes | mbNo, mbOK, mbNo},  // a button the box has not: as if unnamed
      {mbOK, 0, mbOK},
      {0, 0, mbOK},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(testing::Message() << c.boutons << " " << c.parDefaut);
    BoxHook hook(mrCancel);
    MessageDlg("Le remplacer ?", mtConfirmation, c.boutons, 0, c.parDefaut);
    ASSERT_EQ(hook.asked.size(), 1u);
    EXPECT_EQ(hook.asked[0].DefaultButton, c.attendu);
  }
}

// Enter in a real box presses its default button.
TEST(MessageBoxes, EnterPressesTheDefaultButton) {
  struct Cas {
    TMsgDlgButtons boutons, parDefaut;
    TModalResult attendu;
  } cas[] = {
      {mbYes | mbNo, 0, mrNo},
      {mbYes | mbNo, mbYes, mrYes},
      {mbYes | mbNo, mbNo, mrNo},
      {mbOK | mbCancel, 0, mrCancel},
      {mbOK | mbCancel, mbOK, mrOk},
      {mbOK | mbCancel, mbCancel, mrCancel},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.parDefaut);
    bool presse = false;
    QTimer::singleShot(0, [&] {
      QWidget* boite = QApplication::activeModalWidget();
      if (!boite) return;
      QKeyEvent entree(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
      QApplication::sendEvent(boite, &entree);
      presse = true;
      if (boite->isVisible()) boite->close();
    });
    EXPECT_EQ(MessageDlgOver(nullptr, "Abandonner la mise à jour ?", mtConfirmation, c.boutons, 0, c.parDefaut),
              c.attendu);
    EXPECT_TRUE(presse);
  }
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

// A dialog starts in the folder of its kind of file, then where the user
// last went for that kind; never beside the program's binary.
TEST(FileDialogs, StartInTheFolderOfTheirKindThenWhereTheUserWentLast) {
  const std::string parametres = UserDataFolder() + "/parametres/", ailleurs = UserDataFolder() + "/ailleurs/";
  ForceDirectories(parametres);
  ForceDirectories(ailleurs);
  std::vector<std::string> departs;
  TDialogHook previous = SetDialogHook([&](TCommonDialog& d) {
    auto& dialog = static_cast<TOpenDialog&>(d);
    departs.push_back(dialog.StartFolder());
    dialog.FileName = ailleurs + "releve.par";
    return true;
  });
  auto dialogue = [&](const std::string& filter, const std::string& initialDir) {
    auto d = std::make_unique<TOpenDialog>(nullptr);
    d->Filter = filter;
    d->InitialDir = initialDir;
    return d;
  };
  auto par = dialogue("Paramètres|*.par", parametres);
  EXPECT_EQ(par->StartFolder(), parametres);
  par->Execute();
  // A new dialog for the same kind of file; the same dialog again.
  EXPECT_EQ(dialogue("Paramètres|*.par", parametres)->StartFolder(), ailleurs);
  EXPECT_EQ(par->StartFolder(), ailleurs);
  // Another kind of file, or the same one kept in another folder.
  EXPECT_EQ(dialogue("Enregistrements|*.can", parametres)->StartFolder(), parametres);
  EXPECT_EQ(dialogue("Paramètres|*.par", UserDataFolder())->StartFolder(), UserDataFolder() + "/");
  EXPECT_EQ(departs, std::vector<std::string>{parametres});
  SetDialogHook(previous);
}

TEST(FileDialogs, WithoutAFolderOfTheirKindTheyStartAmongTheUsersData) {
  TOpenDialog dialog(nullptr);
  dialog.InitialDir = "/nonexistent/dossier";
  EXPECT_EQ(dialog.StartFolder(), IncludeTrailingPathDelimiter(getenv("HOME")));
  ForceDirectories(ProgramDataFolder());
  EXPECT_EQ(dialog.StartFolder(), ProgramDataFolder());
  EXPECT_NE(dialog.StartFolder(), ProgramFolder());
}

TEST(FileDialogs, FiltersBecomeThePlatformsOwn) {
  EXPECT_EQ(FilterToPlatform("Texte|*.txt|Tous|*.*"), "Texte (*.txt);;Tous (*.*)");
  EXPECT_EQ(FilterToPlatform("Images (*.bmp;*.png)|*.bmp;*.png"), "Images (*.bmp *.png)");
  EXPECT_EQ(FilterToPlatform(""), "");
}

}  // namespace
