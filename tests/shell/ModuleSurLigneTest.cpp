// The module windows over a real line unplugged while one of their boxes is up.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/forms/Dialogs.h"
#include "platform/forms/StdCtrls.h"
#include "tests/shell/OperationsSurLigne.h"
#include "windows/FModules.h"

TEST_F(OperationsSurLigne, UnpluggedWhileTheAcknowledgeIsAskedTheWindowGoesAfterTheQuestion) {
  NouvelAppareil("ZRK-V01 050203");
  auto* bix = OuvrirFenetre<TFBix>("TFBix");
  ASSERT_NE(bix, nullptr);
  ASSERT_TRUE(ProcessEventsUntil([&] { return bix->Noeud && bix->btClef->Enabled(); }));
  std::vector<std::string> questions;
  auto ancien = SetMessageBoxHook([&](const TMessageBoxRequest& r) {
    questions.push_back(r.Text);
    appareil->Debrancher();
    EXPECT_TRUE(ProcessEventsUntil([&] { return !fenetre->FKalder->Actif(); }, 10000));
    return mrYes;  // the user says yes all the same
  });
  bix->btClef->Click();
  SetMessageBoxHook(ancien);
  EXPECT_EQ(questions.size(), 1u);
  EXPECT_TRUE(ProcessEventsUntil([] { return !Reste<TFBix>(); }));
  EXPECT_TRUE(LignePerdueDite());
}
