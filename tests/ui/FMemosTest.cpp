/*
 * Tests the memo viewer form. Its captions are translated when it is made, btEnregistrer saves the
 * lines through a save dialog, a failed write is reported in an error box, and btFermer ends its
 * modal run. Dialogs and message boxes are replaced by hooks that record what they were asked and
 * answer for the user. Each hook is put back after the click so later code gets the previous one.
 */
#include "ui/FMemos.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/rtl/Files.h"
#include "tests/support/LangueTemporaire.h"
#include "tests/support/PendantModal.h"
#include "tests/support/UserInput.h"

TEST(TFMemo, IsTranslatedWhenMade) {
  // Only btFermer is translated here. btEnregistrer keeps its built-in caption, and reading from
  // the language returns the built-in texts.
  LangueTemporaire langue("[TFMemo]\nbtFermer=&Close\n");
  TFMemo memo(nullptr);
  EXPECT_EQ(memo.btFermer->Caption(), "&Close");
  EXPECT_EQ(memo.btEnregistrer->Caption(), "Enregi&strer");
  EXPECT_EQ(langue.Lire("TFMemo", "btEnregistrer"), "Enregi&strer");
  EXPECT_EQ(langue.Lire("TFMemo", "dgEnregistrerFiltre"), "Fichiers textes (*.txt)|*.txt");
}

TEST(TFMemo, SavesTheLinesToTheChosenFileOnly) {
  ForceDirectories(UserDataFolder());
  const std::string fichier = UserDataFolder() + "/erreurs.txt";
  // Cancelling must leave no file. Accepting must write each line followed by "\n".
  for (bool choisi : {false, true}) {
    SCOPED_TRACE(choisi);
    TFMemo memo(nullptr);
    memo.Memo->Lines().Assign(std::vector<std::string>{"Erreur 1", "Erreur 2"});
    std::optional<std::string> extension;
    // FileName is set even when the dialog is cancelled, so a file appearing on cancel would show
    // that the name was used anyway.
    auto precedent = SetDialogHook([&](TCommonDialog& d) {
      auto& dialogue = dynamic_cast<TSaveDialog&>(d);
      extension = dialogue.DefaultExt;
      dialogue.FileName = fichier;
      return choisi;
    });
    UserClick(memo.btEnregistrer);
    SetDialogHook(precedent);

    EXPECT_EQ(extension, "txt");
    EXPECT_EQ(FileExists(fichier), choisi);
    if (choisi) {
      EXPECT_EQ(ReadFileBytes(fichier), "Erreur 1\nErreur 2\n");
    }
  }
}

TEST(TFMemo, AFileThatCannotBeWrittenIsReported) {
  TFMemo memo(nullptr);
  memo.Memo->Lines().Assign(std::vector<std::string>{"Erreur 1"});
  auto dialogue = SetDialogHook([&](TCommonDialog& d) {
    // The "absent" folder is never created, so the write fails.
    dynamic_cast<TSaveDialog&>(d).FileName = UserDataFolder() + "/absent/erreurs.txt";
    return true;
  });
  std::optional<TMessageBoxRequest> message;
  auto boite = SetMessageBoxHook([&](const TMessageBoxRequest& r) {
    message = r;
    // Answering mrOk lets the click return.
    return mrOk;
  });
  UserClick(memo.btEnregistrer);
  SetDialogHook(dialogue);
  SetMessageBoxHook(boite);

  ASSERT_TRUE(message);
  EXPECT_EQ(message->Type, mtError);
  EXPECT_NE(message->Text.find("erreurs.txt"), std::string::npos) << message->Text;
}

TEST(TFMemo, FermerClosesTheViewer) {
  TFMemo memo(nullptr);
  TModalResult apresClic = mrNone;
  PendantModal pendant([&](TForm*) {
    UserClick(memo.btFermer);
    // The result is read inside the modal run, right after the click, so it is the form's own
    // answer.
    apresClic = memo.ModalResult();
  });
  memo.ShowModal();
  EXPECT_TRUE(pendant.Fait());
  EXPECT_EQ(apresClic, mrCancel);
}
