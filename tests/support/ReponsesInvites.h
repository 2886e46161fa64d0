#pragma once
// The text prompts (DemanderTexte) answered as the user would, so a test can
// run a step that asks for texts one after the other.
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "platform/forms/Forms.h"
#include "platform/forms/StdCtrls.h"
#include "platform/win/Messages.h"
#include "tests/support/PendantModal.h"

// Answers the text prompts shown one after the other, in order: each
// answer is typed and confirmed, or the prompt cancelled when it is
// nullopt; a prompt beyond the answers is cancelled.
class Reponses {
public:
  explicit Reponses(std::deque<std::optional<std::string>> reponses) : reponses_(std::move(reponses)) {
    fenetre_ = AllocateHWnd([this](TMessage&) { Agir(); });
    PostMessage(fenetre_, WM_USER, 0, 0);
  }
  ~Reponses() { DeallocateHWnd(fenetre_); }
  std::vector<std::string> Titres;  // "caption/label" of each prompt answered

private:
  void Agir() {
    for (int i = ScreenFormCount() - 1; i >= 0; --i) {
      TForm* forme = ScreenForms(i);
      // A prompt already answered stays modal until its loop sees it.
      if (!forme->Modal() || forme->ModalResult() != mrNone) continue;
      Titres.push_back(forme->Caption() + "/" + Premier<TLabel>(forme)->Caption());
      std::optional<std::string> reponse;
      if (!reponses_.empty()) {
        reponse = reponses_.front();
        reponses_.pop_front();
      }
      if (reponse) {
        Premier<TEdit>(forme)->SetText(*reponse);
        forme->SetModalResult(mrOk);
      } else {
        forme->SetModalResult(mrCancel);
      }
      break;
    }
    if (!reponses_.empty()) PostMessage(fenetre_, WM_USER, 0, 0);
  }

  std::deque<std::optional<std::string>> reponses_;
  HWND fenetre_ = 0;
};
