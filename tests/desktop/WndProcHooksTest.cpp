/*
 * Tests hooks placed on a window's message procedure. Each hook is created on a form, attached
 * with SetWinControl and activated, and its before and after handlers log the test message. The
 * hook made last sees the message first and is the last one to see it after the form. An inactive
 * or deleted hook leaves the chain, and a before handler that marks the message handled stops both
 * the form and every after handler.
 */
#include "desktop/dskWndProcHooks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr UINT WM_ESSAI = WM_USER + 77;

class Fenetre : public TForm {
public:
  explicit Fenetre(std::vector<std::string>& journal) : TForm(nullptr), journal_(journal) {}
  // Logs the test message and then passes it to the form's own handling, so "form" in the journal
  // marks where the form ran.
  void WndProc(TMessage& m) override {
    if (m.Msg == WM_ESSAI) journal_.push_back("form");
    TForm::WndProc(m);
  }
  std::vector<std::string>& journal_;
};

}  // namespace

TEST(WndProcHook, HooksChainLastFirstAndUnhookingRebuildsTheChain) {
  std::vector<std::string> journal;
  Fenetre forme(journal);
  auto crochet = [&](const std::string& nom, bool garder = false) {
    auto* h = new TdskWndProcHook(&forme);
    h->OnMessageBefore = [&journal, nom, garder](TComponent*, TMessage& m, bool& traite) {
      if (m.Msg != WM_ESSAI) return;
      journal.push_back("before " + nom);
      // With garder true the message counts as handled and goes no further.
      traite = garder;
    };
    h->OnMessageAfter = [&journal, nom](TComponent*, TMessage& m, bool&) {
      if (m.Msg == WM_ESSAI) journal.push_back("after " + nom);
    };
    h->SetWinControl(&forme);
    h->SetActive(true);
    return h;
  };
  auto envoyer = [&] {
    journal.clear();
    SendMessage(forme.Handle(), WM_ESSAI, 0, 0);
    return journal;
  };

  TdskWndProcHook* un = crochet("1");
  TdskWndProcHook* deux = crochet("2");
  EXPECT_EQ(envoyer(), (std::vector<std::string>{"before 2", "before 1", "form", "after 1", "after 2"}));
  un->SetActive(false);
  EXPECT_EQ(envoyer(), (std::vector<std::string>{"before 2", "form", "after 2"}));
  TdskWndProcHook* trois = crochet("3", true);  // keeps the message
  // Hook 3 is last in the chain, so it runs first, and keeping the message hides it from hook 2,
  // the form and every after handler.
  EXPECT_EQ(envoyer(), (std::vector<std::string>{"before 3"}));
  delete trois;
  deux->SetActive(false);
  EXPECT_EQ(envoyer(), (std::vector<std::string>{"form"}));
  // Deleting other hooks does not turn hook 1 back on.
  EXPECT_FALSE(un->Active());
}
