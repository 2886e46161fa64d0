#pragma once
// Window-procedure hooks: a component that sees every message of a form's
// window before and after the form does, and may keep a message from it.
// Several hooks on one window form a chain, the last activated seeing the
// message first; taking one out rebuilds the chain without it. Every hook
// of the program is in one list. User-interface thread only.
#include <functional>

#include "desktop/dskTrayIcons.h"
#include "platform/forms/Forms.h"
#include "platform/win/Messages.h"

// (Sender; var Msg; var Handled): a handled message goes no further.
using TdskMessageEvent = std::function<void(TComponent* sender, TMessage& msg, bool& handled)>;

class TdskCustomWndProcHook : public TdskComponent {
public:
  explicit TdskCustomWndProcHook(TComponent* owner);
  ~TdskCustomWndProcHook() override;

  bool Active() const { return active_; }
  void SetActive(bool active);
  // The form whose window is hooked; changing it moves an active hook.
  TForm* WinControl() const { return control_; }
  void SetWinControl(TForm* control);

  TNotifyEvent OnChangeWinControl;
  TdskMessageEvent OnMessageBefore;
  TdskMessageEvent OnMessageAfter;

private:
  void Hook();
  void Unhook();
  void Procedure(TMessage& message);

  bool active_ = false;
  TForm* control_ = nullptr;
  HWND handle_ = 0;
  TWndMethod previous_;
};

class TdskWndProcHook : public TdskCustomWndProcHook {
public:
  using TdskCustomWndProcHook::TdskCustomWndProcHook;
};
