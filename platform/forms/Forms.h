#pragma once
// Forms: top-level windows with a handle in the window-message table, shown
// modeless or modal, closed with an action their OnClose may change; and the
// scroll box.
#include <functional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/forms/Controls.h"
#include "platform/forms/WindowPlacement.h"
#include "platform/win/Application.h"
#include "platform/win/Messages.h"

class TMainMenu;

using TModalResult = int;
constexpr TModalResult mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5,
                       mrYes = 6, mrNo = 7, mrAll = 8, mrNoToAll = 9, mrYesToAll = 10;

enum TCloseAction { caNone, caHide, caFree, caMinimize };
using TCloseEvent = std::function<void(TComponent* sender, TCloseAction& action)>;
using TCloseQueryEvent = std::function<void(TComponent* sender, bool& canClose)>;

enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
using TBorderIcons = unsigned;
constexpr TBorderIcons biSystemMenu = 1, biMinimize = 2, biMaximize = 4, biHelp = 8;
enum TPosition {
  poDesigned,
  poDefault,
  poDefaultPosOnly,
  poDefaultSizeOnly,
  poScreenCenter,
  poDesktopCenter,
  poMainFormCenter,
  poOwnerFormCenter
};
enum TFormStyle { fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop };
enum TWindowState { wsNormal, wsMinimized, wsMaximized };

// Frees the form that receives it, once the handler that asked is done.
constexpr UINT CM_RELEASE = 0xB000 + 33;

class TForm : public TWinControl {
public:
  // Created hidden, 320 x 240; placed by the window manager unless given a
  // position or a Position to follow.
  explicit TForm(TComponent* owner);
  // Fires OnDestroy first, then frees the controls.
  ~TForm() override;

  // The form's window in the message table: PostMessage(Handle(), ...)
  // reaches WndProc.
  HWND Handle() const { return handle_; }
  // Handles CM_RELEASE (frees the form) and WM_CLOSE (Close); a form class
  // handles its own messages and passes the rest on.
  virtual void WndProc(TMessage& message);

  void SetVisible(bool visible) override;
  void Show();
  void Hide() { SetVisible(false); }
  // Shows the form modal and runs the event loop until ModalResult is set
  // (a button with a ModalResult, Close, or code) and the close is allowed;
  // returns it. The form is hidden afterwards, not freed.
  TModalResult ShowModal();
  bool Modal() const { return modal_; }
  TModalResult ModalResult() const { return modalResult_; }
  void SetModalResult(TModalResult result) { modalResult_ = result; }
  // Asks OnCloseQuery, then OnClose with the action (caHide; caNone keeps
  // it open; caFree frees it later, so a form can close itself from its
  // own event). Closing the main form ends the program's loop.
  void Close();
  // Frees the form once the messages pending now are handled.
  void Release();
  // Held while a method of the form waits in a modal loop (a dialog, a
  // message box): a release that comes through that loop frees the form only
  // once the method has returned, not under it.
  class TReleaseHold {
  public:
    explicit TReleaseHold(TForm* form);
    ~TReleaseHold();
    TReleaseHold(const TReleaseHold&) = delete;
    TReleaseHold& operator=(const TReleaseHold&) = delete;

  private:
    TForm* form_;
  };
  // Fires OnCreate; called by whoever builds the form once its components
  // are in (the form-file reader, CreateForm).
  void DoCreate();

  // Once the form is on the screen, bounds the program gives are kept inside
  // the work area of the monitor that holds them, frame included (see
  // WindowPlacement.h, where the form's placement lives).
  void SetBounds(int left, int top, int width, int height) override;
  // Bounds the program gives as the window's own place (a saved desktop):
  // a place even where Left and Top stay as they were, which a default
  // position set before would otherwise leave to the window manager.
  void PlaceAt(int left, int top, int width, int height);
  // The window's bounds on the screen with the window manager's frame
  // around them; before the window is first framed, the frame is the one
  // the window manager gave the others.
  TRect FrameBounds() const;
  // The work area of the monitor the window is on; not shown yet and with
  // no place of its own, of the monitor it will open on.
  TRect WorkArea() const;
  int ClientWidth() const override;
  int ClientHeight() const override;
  void SetClientWidth(int w) override;
  void SetClientHeight(int h) override;
  void SetText(const std::string& text) override;

  TFormBorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TFormBorderStyle style);
  TBorderIcons BorderIcons() const { return borderIcons_; }
  void SetBorderIcons(TBorderIcons icons);
  TPosition Position() const { return position_; }
  // A default position forgets any Left and Top set so far: the window
  // manager places the window, unless the program places it afterwards.
  void SetPosition(TPosition position);
  TFormStyle FormStyle() const { return formStyle_; }
  void SetFormStyle(TFormStyle style);
  TWindowState WindowState() const;
  void SetWindowState(TWindowState state);
  bool KeyPreview = false;
  std::string HelpFile;
  void SetIcon(const TBitmap& icon);
  // The form stays in front of that one (a tool window and the window it
  // serves), even where it overlaps it. The window manager learns of it when
  // the form is shown: set it before. Null: no such form.
  void SetPopupParent(TForm* form);

  // With AutoScroll, controls placed beyond the client area (not aligned
  // ones) are reached with scroll bars. Off by default.
  bool AutoScroll() const { return autoScroll_; }
  void SetAutoScroll(bool on);
  // The right and bottom edges of the controls placed by position.
  TPoint ContentExtent() const;
  // Takes in where the controls now are (done by itself when first shown).
  void UpdateScrollRange();

  TMainMenu* Menu() const { return menu_; }
  void SetMenu(TMainMenu* menu);
  // The control of this form that has (or last had) the focus.
  TWinControl* ActiveControl() const { return activeControl_; }
  void SetActiveControl(TWinControl* control);
  bool Active() const;
  void SetFocus() override;
  void BringToFront();

  TNotifyEvent OnCreate;
  TNotifyEvent OnDestroy;
  TNotifyEvent OnShow;
  TNotifyEvent OnHide;
  TNotifyEvent OnActivate;
  TNotifyEvent OnDeactivate;
  TCloseEvent OnClose;
  TCloseQueryEvent OnCloseQuery;

  QWidget* ClientWidget() const override;
  const TPropertyTable& Properties() const override;
  // The menu bar is the desktop's: its colours and its text's are the
  // desktop's pair, whatever the window's own colour.
  void ApplyColors() override;

  // Event handlers a form file may name ("OnClick = BoutonClick"): the form
  // class defines its methods by name before its file is read; setting an
  // event property to a name not defined leaves it unresolved.
  void DefineMethod(const std::string& name, TNotifyEvent handler);
  void DefineMethod(const std::string& name, TKeyPressEvent handler);
  void DefineMethod(const std::string& name, TKeyEvent handler);
  void DefineMethod(const std::string& name, TCloseEvent handler);
  void DefineMethod(const std::string& name, TCloseQueryEvent handler);
  // The method of that name and type, or null.
  template <class Event>
  const Event* FindMethod(const std::string& name) const;

  // Enter clicks the default button, Escape the cancel button (when the
  // control that had the key did not use it). True when a button took it.
  bool DialogKey(char key);

  // Called by the peer and the focus tracking; not for the windows' code.
  void FocusMoved(TWinControl* control);
  void ControlGone(TControl* control);
  void ShownByPeer(bool shown);
  void PlacedByPeer(int left, int top, int width, int height);
  // Moved on the screen, by the program or the window manager.
  void MovedByPeer();
  void CloseRequestedByPeer();
  void ExposedByPeer();
  // The window manager has published the frame it draws around the window.
  void FramedByPeer();
  void ActivatedByPeer(bool active);
  void MenuChanged();

private:
  struct TMethod {
    TNotifyEvent notify;
    TKeyPressEvent keyPress;
    TKeyEvent key;
    TCloseEvent close;
    TCloseQueryEvent closeQuery;
  };
  const TMethod* LookUpMethod(const std::string& name) const;
  std::vector<std::pair<std::string, TMethod>> methods_;
  void ApplyWindowFlags();
  void ApplyGeometry() override;
  friend class TFormPlacement;

  HWND handle_ = 0;
  bool modal_ = false;
  TModalResult modalResult_ = mrNone;
  TFormBorderStyle borderStyle_ = bsSizeable;
  TBorderIcons borderIcons_ = biSystemMenu | biMinimize | biMaximize;
  TPosition position_ = poDesigned;
  TFormStyle formStyle_ = fsNormal;
  TMainMenu* menu_ = nullptr;
  TWinControl* activeControl_ = nullptr;
  // Where the window opens, is kept and follows its frame.
  TFormPlacement placement_{*this};
  bool autoScroll_ = false;
  bool created_ = false;
  bool closing_ = false;
  int releaseHolds_ = 0;
  bool releaseHeld_ = false;
};

template <class Event>
const Event* TForm::FindMethod(const std::string& name) const {
  const TMethod* m = LookUpMethod(name);
  if (!m) return nullptr;
  const Event* e = nullptr;
  if constexpr (std::is_same_v<Event, TNotifyEvent>)
    e = &m->notify;
  else if constexpr (std::is_same_v<Event, TKeyPressEvent>)
    e = &m->keyPress;
  else if constexpr (std::is_same_v<Event, TKeyEvent>)
    e = &m->key;
  else if constexpr (std::is_same_v<Event, TCloseEvent>)
    e = &m->close;
  else if constexpr (std::is_same_v<Event, TCloseQueryEvent>)
    e = &m->closeQuery;
  return e && *e ? e : nullptr;
}

// Sets an event from a form file's method name: psUnresolved when the form
// that owns `component` defines no method of that name and type.
template <class Event>
TPropertyStatus SetEventProperty(TComponent* component, Event& event, const TFormValue& value,
                                 const std::string& property) {
  const TComponent* root = component;
  while (root->Owner() && !dynamic_cast<const TForm*>(root)) root = root->Owner();
  auto* form = dynamic_cast<const TForm*>(root);
  const Event* method = form ? form->FindMethod<Event>(value.AsIdent(property)) : nullptr;
  if (!method) return psUnresolved;
  event = *method;
  return psSet;
}

// An event property for the tables: Event(&TControl::OnClick).
template <class C, class E>
TPropertySetter Event(E C::*event) {
  return [event](TComponent& c, const TFormValue& v, const std::string& n) {
    return SetEventProperty(&c, static_cast<C&>(c).*event, v, n);
  };
}

// A container whose children may lie beyond its bounds, with scroll bars.
class TScrollBox : public TWinControl {
public:
  explicit TScrollBox(TComponent* owner);
  QWidget* ClientWidget() const override;
  void InsertControl(TControl* control) override;
  // Brings a child into view.
  void ScrollInView(TControl* control);
  const TPropertyTable& Properties() const override;
  // The scrolled area: the children's extent, at least the box's inside, so
  // that bars show only for children beyond it.
  void UpdateExtent();

protected:
  void Placed() override;
};

// The wait cursor over the program's windows while it lives (a slow
// enumeration, a file being read), put back however the work ends. Does
// nothing before the application object exists.
class TWaitCursor {
public:
  TWaitCursor();
  ~TWaitCursor();
  TWaitCursor(const TWaitCursor&) = delete;
  TWaitCursor& operator=(const TWaitCursor&) = delete;

private:
  bool shown_;
};

// Makes the platform's application object, on the platform chosen for the
// session (platform/win/SessionPlatform.h): first thing in main, before any
// form. Application->Run frees it (with the forms) when it returns.
void InitializeApplication(int& argc, char** argv);

// The program's language (two upper-case letters) for what the platform
// shows: the runtime's own texts and Qt's dialogs, with the system's Qt
// translation for that language when one is installed.
void SetUiLanguage(const std::string& code);

// The owner of the forms the program makes with CreateForm; they are freed
// when Run returns (or FreeForms is called).
TComponent* ApplicationForms();
void FreeForms();

// Makes a form owned by the application; the first becomes the main form.
template <class T>
T* CreateForm(T*& reference) {
  reference = new T(ApplicationForms());
  if (!Application->MainForm()) Application->SetMainForm(reference);
  reference->DoCreate();
  return reference;
}

// Every form that exists, in creation order.
int ScreenFormCount();
TForm* ScreenForms(int index);
TForm* ActiveForm();
