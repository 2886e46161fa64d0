#include "desktop/dskWndProcHooks.h"

#include <algorithm>
#include <vector>

namespace {

// The active hooks in the order they were put in.
std::vector<TdskCustomWndProcHook*>& Crochets() {
  static std::vector<TdskCustomWndProcHook*> liste;
  return liste;
}

}  // namespace

TdskCustomWndProcHook::TdskCustomWndProcHook(TComponent* owner) : TdskComponent(owner) {}

TdskCustomWndProcHook::~TdskCustomWndProcHook() { SetActive(false); }

void TdskCustomWndProcHook::SetActive(bool active) {
  if (active == active_) return;
  if (active && !control_) return;
  active ? Hook() : Unhook();
  active_ = active;
}

void TdskCustomWndProcHook::SetWinControl(TForm* control) {
  if (control == control_) return;
  bool actif = active_;
  SetActive(false);
  control_ = control;
  SetActive(actif);
  if (OnChangeWinControl) OnChangeWinControl(this);
}

void TdskCustomWndProcHook::Hook() {
  handle_ = control_->Handle();
  previous_ = SetWindowProc(handle_, [this](TMessage& m) { Procedure(m); });
  Crochets().push_back(this);
}

void TdskCustomWndProcHook::Unhook() {
  auto& liste = Crochets();
  std::vector<TdskCustomWndProcHook*> chaine;
  for (auto* h : liste)
    if (h->handle_ == handle_) chaine.push_back(h);
  std::erase(liste, this);
  // The window's own procedure back, then the others again in their order.
  SetWindowProc(handle_, chaine.front()->previous_);
  for (auto* h : chaine)
    if (h != this) h->previous_ = SetWindowProc(handle_, [h](TMessage& m) { h->Procedure(m); });
  previous_ = nullptr;
  handle_ = 0;
}

void TdskCustomWndProcHook::Procedure(TMessage& message) {
  bool traite = false;
  if (OnMessageBefore) OnMessageBefore(this, message, traite);
  if (traite) return;
  // A copy: the previous procedure may take this hook out of the chain.
  TWndMethod suivante = previous_;
  if (suivante) suivante(message);
  if (OnMessageAfter) OnMessageAfter(this, message, traite);
}
