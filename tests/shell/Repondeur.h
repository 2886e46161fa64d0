#pragma once
// Answers a chain of modal forms in turn (a password prompt, then the window
// it opens), one action per form, as a user would. Each action runs on the
// topmost modal form still waiting for an answer; a form left without one is
// closed with Cancel, so a test that goes wrong fails instead of hanging.
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/forms/Dialogs.h"
#include "platform/forms/Forms.h"
#include "platform/win/Messages.h"

class Repondeur {
public:
  using Action = std::function<void(TForm*)>;
  explicit Repondeur(const std::vector<Action>& actions) : actions_(actions.begin(), actions.end()) {
    fenetre_ = AllocateHWnd([this](TMessage&) { Agir(); });
    if (!actions_.empty()) PostMessage(fenetre_, WM_USER, 0, 0);
  }
  ~Repondeur() { DeallocateHWnd(fenetre_); }
  Repondeur(const Repondeur&) = delete;
  Repondeur& operator=(const Repondeur&) = delete;

  // Captions of the forms acted on, in order.
  std::vector<std::string> Formes;

private:
  void Agir() {
    TForm* forme = nullptr;
    for (int i = ScreenFormCount() - 1; i >= 0 && !forme; --i)
      if (ScreenForms(i)->Modal() && ScreenForms(i)->ModalResult() == mrNone) forme = ScreenForms(i);
    if (!forme) {  // between two modal loops
      PostMessage(fenetre_, WM_USER, 0, 0);
      return;
    }
    Action action = std::move(actions_.front());
    actions_.pop_front();
    if (!actions_.empty()) PostMessage(fenetre_, WM_USER, 0, 0);
    Formes.push_back(forme->Caption());
    try {
      action(forme);
    } catch (...) {
      Fermer(forme);
      throw;
    }
    Fermer(forme);
  }
  static void Fermer(TForm* forme) {
    if (forme->Modal() && forme->ModalResult() == mrNone) forme->SetModalResult(mrCancel);
  }

  std::deque<Action> actions_;
  HWND fenetre_ = 0;
};

// Message boxes answered with OK and noted, for the life of the object.
class BoitesNotees {
public:
  BoitesNotees() {
    ancien_ = SetMessageBoxHook([this](const TMessageBoxRequest& r) {
      Textes.push_back(r.Text);
      return mrOk;
    });
  }
  ~BoitesNotees() { SetMessageBoxHook(ancien_); }
  std::vector<std::string> Textes;

private:
  TMessageBoxHook ancien_;
};
