#pragma once
// Acts in a modal form once its loop runs, as the user would, so a test can
// call code that shows a form modally without waiting for anyone. The action
// runs from a message posted before the modal call; whatever the action
// does, the form is then closed with Cancel if it is still up, so a test
// that goes wrong fails instead of hanging.
#include <functional>

#include "platform/forms/Forms.h"
#include "platform/win/Messages.h"

class PendantModal {
public:
  explicit PendantModal(std::function<void(TForm*)> action) : action_(std::move(action)) {
    fenetre_ = AllocateHWnd([this](TMessage&) { Agir(); });
    PostMessage(fenetre_, WM_USER, 0, 0);
  }
  ~PendantModal() { DeallocateHWnd(fenetre_); }
  PendantModal(const PendantModal&) = delete;
  PendantModal& operator=(const PendantModal&) = delete;

  // Whether a modal form was there to act on.
  bool Fait() const { return fait_; }

private:
  void Agir() {
    for (int i = ScreenFormCount() - 1; i >= 0; --i) {
      TForm* forme = ScreenForms(i);
      if (!forme->Modal()) continue;
      fait_ = true;
      try {
        action_(forme);
      } catch (...) {
        Fermer(forme);
        throw;
      }
      Fermer(forme);
      return;
    }
  }

  static void Fermer(TForm* forme) {
    if (forme->Modal() && forme->ModalResult() == mrNone) forme->SetModalResult(mrCancel);
  }

  std::function<void(TForm*)> action_;
  HWND fenetre_ = 0;
  bool fait_ = false;
};

// The first component of the form that is a T (in ownership order), or null.
template <class T>
T* Premier(TComponent* forme, int rang = 0) {
  for (int i = 0; i < forme->ComponentCount(); ++i)
    if (auto* c = dynamic_cast<T*>(forme->Component(i)); c && rang-- == 0) return c;
  return nullptr;
}
