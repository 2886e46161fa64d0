/*
 * Implements top-level forms on a QMainWindow subclass that reports window events back to its
 * TForm, plus a registry of live forms, a scroll box over QScrollArea, and application setup. Each
 * form gets a message handle whose WndProc handles CM_RELEASE and WM_CLOSE; peer callbacks reach
 * the form's *ByPeer methods only while the form is not freeing, and most of them feed its
 * placement_. Close and ShowModal both ask OnCloseQuery and then OnClose, and caFree defers
 * deletion through Release, which a TReleaseHold can postpone further. InitializeApplication makes
 * the QApplication once, and ApplicationForms installs the hooks that free the forms and then the
 * application after Run.
 */
#include "Forms.h"

#include <QApplication>
#include <QCursor>
#include <QCloseEvent>
#include <QEventLoop>
#include <QLibraryInfo>
#include <QMainWindow>
#include <QMenuBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTranslator>
#include <QWindow>
#include <algorithm>
#include <utility>
#include <vector>

#include "platform/forms/Dialogs.h"
#include "platform/forms/Menus.h"
#include "platform/forms/Peers.h"
#include "platform/forms/StdCtrls.h"
#include "platform/rtl/RuntimeTexts.h"
#include "platform/rtl/Text.h"
#include "platform/win/GuardedApplication.h"
#include "platform/win/SessionPlatform.h"

namespace {

// Function-local static list of every live form: the TForm constructor appends, the destructor
// removes, so the order is creation order.
std::vector<TForm*>& AllForms() {
  static std::vector<TForm*> forms;
  return forms;
}

// Erase-remove of every entry equal to form; does nothing when it is absent.
void Forget(std::vector<TForm*>& forms, const TForm* form) {
  forms.erase(std::remove(forms.begin(), forms.end(), form), forms.end());
}

// The window of a form: reports closing, showing and activation to it.
class FormWindow : public QMainWindow {
public:
  // form_ is not owned; the client widget fills its background so the colour the form sets is
  // painted.
  explicit FormWindow(TForm* form) : form_(form) {
    client = new QWidget(this);
    client->setAutoFillBackground(true);
    setCentralWidget(client);
  }
  // Puts the client area inside a scroll area, or takes it out again.
  void SetScrolling(bool on) {
    // Whether scrolling is on is read from the central widget's type; asking for the current state
    // returns at once.
    auto* area = qobject_cast<QScrollArea*>(centralWidget());
    if (on == (area != nullptr)) return;
    if (on) {
      // takeCentralWidget detaches the client without deleting it, since setCentralWidget deletes
      // the previous central widget; the client can then move into the area.
      takeCentralWidget();
      area = new QScrollArea;
      area->setFrameShape(QFrame::NoFrame);
      area->setWidgetResizable(true);
      area->setWidget(client);
      setCentralWidget(area);
    } else {
      // The client is taken back before the area is replaced and deleted; its minimum size, set by
      // UpdateScrollRange, is cleared.
      client = area->takeWidget();
      client->setMinimumSize(0, 0);
      setCentralWidget(client);  // frees the area
    }
  }
  TForm* form_;
  QWidget* client;
  // Makes sure the filter on the QWindow is installed once, at the first show where a native
  // window handle exists.
  bool watchingWindow_ = false;

protected:
  // Frame-change events are consumed and reported as FramedByPeer; an exception from the form's
  // code is reported and the event counted as handled, so it does not unwind through Qt's
  // dispatch.
  bool event(QEvent* e) override {
    try {
      if (FrameChange(e)) {
        if (!form_->Freeing()) form_->FramedByPeer();
        return true;
      }
      return QMainWindow::event(e);
    } catch (...) {
      ReportCurrentException();
      return true;
    }
  }
  void closeEvent(QCloseEvent* e) override {
    // Whether and how the window goes is the form's decision (OnClose).
    e->ignore();
    if (!form_->Freeing()) form_->CloseRequestedByPeer();
  }
  // The window manager's frame is known once the window is exposed; no
  // event tells the widget itself.
  bool eventFilter(QObject* watched, QEvent* e) override {
    // Only exposes of this widget's own QWindow count; the event still goes on to the base class.
    if (e->type() == QEvent::Expose && watched == windowHandle() && !form_->Freeing()) form_->ExposedByPeer();
    return QMainWindow::eventFilter(watched, e);
  }
  void showEvent(QShowEvent* e) override {
    if (!watchingWindow_ && windowHandle()) {
      windowHandle()->installEventFilter(this);
      watchingWindow_ = true;
    }
    QMainWindow::showEvent(e);
    // Spontaneous show and hide events, sent by the window system, fire neither OnShow nor OnHide;
    // only ones the program causes do.
    if (!e->spontaneous() && !form_->Freeing()) form_->ShownByPeer(true);
  }
  void hideEvent(QHideEvent* e) override {
    QMainWindow::hideEvent(e);
    if (!e->spontaneous() && !form_->Freeing()) form_->ShownByPeer(false);
  }
  void changeEvent(QEvent* e) override {
    QMainWindow::changeEvent(e);
    if (e->type() == QEvent::ActivationChange && !form_->Freeing())
      form_->ActivatedByPeer(isActiveWindow());
  }
  void resizeEvent(QResizeEvent* e) override {
    QMainWindow::resizeEvent(e);
    // A resize reports the new size but keeps the form's Left and Top; positions come through
    // moveEvent.
    if (!form_->Freeing()) form_->PlacedByPeer(form_->Left(), form_->Top(), width(), height());
  }
  void moveEvent(QMoveEvent* e) override {
    QMainWindow::moveEvent(e);
    // Moves of a hidden window are not reported; MovedByPeer takes the position from the
    // placement's frame place.
    if (!form_->Freeing() && isVisible()) form_->MovedByPeer();
  }
};

// Relies on Widget() being the FormWindow that the TForm constructor attached.
FormWindow* WindowOf(const TForm* form) {
  return static_cast<FormWindow*>(form->Widget());
}

// Zero when there is no menu widget or it is not a QMenuBar; uses the bar's size hint, not its
// current geometry.
int MenuHeight(const TForm* form) {
  FormWindow* w = WindowOf(form);
  QMenuBar* bar = w->menuWidget() ? qobject_cast<QMenuBar*>(w->menuWidget()) : nullptr;
  return bar ? bar->sizeHint().height() : 0;
}

}  // namespace

TForm::TForm(TComponent* owner) : TWinControl(owner) {
  auto* w = new FormWindow(this);
  SetVisible(false);
  SetWidget(w);
  SetBounds(0, 0, 320, 240);
  SetColor(clBtnFace);
  // The callback captures this, so the handle is deallocated in the destructor before the form
  // goes.
  handle_ = AllocateHWnd([this](TMessage& m) { WndProc(m); });
  AllForms().push_back(this);
  // Window flags come last, once the widget is attached, since ApplyWindowFlags does nothing
  // without one.
  ApplyWindowFlags();
}

TForm::~TForm() {
  // OnDestroy runs before BeginFreeing, while the form still takes peer callbacks; only
  // std::exception is caught here.
  if (OnDestroy) {
    try {
      OnDestroy(this);
    } catch (const std::exception& e) {
      HandleMessageException(e);
    }
  }
  BeginFreeing();
  DeallocateHWnd(handle_);
  Forget(AllForms(), this);
  placement_.Gone();
  // Clears the application's pointer so it never names a deleted main form.
  if (Application->MainForm() == this) Application->SetMainForm(nullptr);
  activeControl_ = nullptr;
  menu_ = nullptr;
  if (QWidget* w = Widget()) w->hide();
  // The menu and other components go before the window they live in.
  DestroyComponents();
}

// With a TReleaseHold alive the release is only recorded; the last hold's destructor posts it
// again. delete this must be the last use of the form.
void TForm::WndProc(TMessage& m) {
  if (m.Msg == CM_RELEASE) {
    if (releaseHolds_ > 0)
      releaseHeld_ = true;
    else
      delete this;
  } else if (m.Msg == WM_CLOSE) {
    Close();
  }
}

void TForm::DoCreate() {
  // Makes DoCreate idempotent: OnCreate fires at most once per form.
  if (created_) return;
  created_ = true;
  if (OnCreate) OnCreate(this);
}

void TForm::SetVisible(bool visible) {
  // The placement hears of a show only on a hidden-to-visible change, and before the widget
  // appears.
  if (visible && !Visible()) placement_.Showing();
  TControl::SetVisible(visible);
  if (QWidget* w = Widget()) {
    w->setVisible(visible);
    if (visible) {
      w->raise();
      w->activateWindow();
    }
  }
}

void TForm::Show() {
  SetVisible(true);
  BringToFront();
}

TModalResult TForm::ShowModal() {
  // Each pass checks Terminated (forcing mrCancel), then an accepted result, then whether the form
  // was hidden otherwise, and only then blocks for events. Example: a button sets mrOk,
  // OnCloseQuery sets canClose false, modalResult_ returns to mrNone and the form stays up. Any
  // allowed action but caNone ends the loop; caFree and caMinimize are not acted on here, and the
  // form is only hidden.
  if (Visible()) throw EComponentError(RuntimeText(rtModalVisible));
  QWidget* w = Widget();
  modalResult_ = mrNone;
  modal_ = true;
  w->setWindowModality(Qt::ApplicationModal);
  Show();
  QEventLoop loop;
  TModalResult result = mrNone;
  for (;;) {
    if (Application->Terminated()) modalResult_ = mrCancel;
    if (modalResult_ != mrNone) {
      // Closing the modal form goes through OnCloseQuery and OnClose too;
      // caNone keeps it up.
      bool canClose = true;
      if (OnCloseQuery) OnCloseQuery(this, canClose);
      TCloseAction action = caHide;
      if (canClose && OnClose) OnClose(this, action);
      if (canClose && action != caNone) {
        result = modalResult_;
        break;
      }
      modalResult_ = mrNone;
    }
    if (!Visible()) {
      // A form hidden without an accepted result ends with mrCancel.
      result = modalResult_ != mrNone ? modalResult_ : mrCancel;
      break;
    }
    loop.processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  }
  modal_ = false;
  w->hide();
  w->setWindowModality(Qt::NonModal);
  // TControl::SetVisible bypasses TForm's override, so no raise, activation or placement call;
  // modalResult_ keeps the result so ModalResult() reads it afterwards.
  TControl::SetVisible(false);
  modalResult_ = result;
  return result;
}

void TForm::Close() {
  // closing_ stops a Close called from inside OnCloseQuery or OnClose; a modal form only gets
  // mrCancel, and ShowModal's loop then runs the handlers.
  if (closing_) return;
  if (modal_) {
    modalResult_ = mrCancel;
    return;
  }
  closing_ = true;
  bool canClose = true;
  if (OnCloseQuery) OnCloseQuery(this, canClose);
  TCloseAction action = caHide;
  if (canClose && OnClose) OnClose(this, action);
  closing_ = false;
  if (!canClose || action == caNone) return;
  // For the main form every allowed action, caFree and caMinimize included, hides it and ends the
  // application; it is not released here.
  if (Application->MainForm() == this) {
    Hide();
    Application->Terminate();
  } else if (action == caHide) {
    Hide();
  } else if (action == caMinimize) {
    SetWindowState(wsMinimized);
  } else {
    Hide();
    Release();
  }
}

void TForm::Release() {
  // Posting instead of deleting lets the caller, often a handler of this very form, return before
  // the form goes.
  PostMessage(handle_, CM_RELEASE, 0, 0);
}

TForm::TReleaseHold::TReleaseHold(TForm* form) : form_(form) { ++form_->releaseHolds_; }

TForm::TReleaseHold::~TReleaseHold() {
  // Example: two holds and a release arrives, so releaseHeld_ is set; the inner hold ends at one
  // and returns, the outer ends at zero, clears the flag and posts CM_RELEASE again.
  if (--form_->releaseHolds_ > 0 || !form_->releaseHeld_) return;
  form_->releaseHeld_ = false;
  form_->Release();
}

void TForm::CloseRequestedByPeer() {
  Close();
}

void TForm::ShownByPeer(bool shown) {
  if (shown) placement_.Shown();
  if (shown && OnShow) OnShow(this);
  if (!shown && OnHide) OnHide(this);
}

void TForm::ExposedByPeer() {
  placement_.Exposed();
}

void TForm::FramedByPeer() {
  placement_.Framed();
}

void TForm::ActivatedByPeer(bool active) {
  if (active) placement_.Activated();
  if (active && OnActivate) OnActivate(this);
  if (!active && OnDeactivate) OnDeactivate(this);
}

void TForm::SetBounds(int left, int top, int width, int height) {
  // Fitted may move or shrink the rectangle; whether the position changed is judged against the
  // old Left and Top, so Asked must come before TControl::SetBounds stores the new bounds.
  TRect bounds = placement_.Fitted(Bounds(left, top, width, height));
  placement_.Asked(bounds, bounds.Left != Left() || bounds.Top != Top());
  TControl::SetBounds(bounds.Left, bounds.Top, bounds.Width(), bounds.Height());
  placement_.BoundsChanged();
}

void TForm::PlaceAt(int left, int top, int width, int height) {
  // Own placement is marked before SetBounds so that Asked sees it even when Left and Top stay the
  // same.
  placement_.SetPlaceOwn(true);
  SetBounds(left, top, width, height);
}

TRect TForm::FrameBounds() const {
  return placement_.FrameBounds();
}

TRect TForm::WorkArea() const {
  return placement_.WorkArea();
}

void TForm::SetPosition(TPosition position) {
  position_ = position;
  // Only poDefault and poDefaultPosOnly clear the own place; other positions are just stored.
  if (position == poDefault || position == poDefaultPosOnly) placement_.SetPlaceOwn(false);
}

void TForm::ApplyGeometry() {
  QWidget* w = Widget();
  if (!w) return;
  placement_.ApplyGeometry();
  // Non-sizeable styles pin min and max to the size the placement just applied.
  if (borderStyle_ != bsSizeable && borderStyle_ != bsSizeToolWin) w->setFixedSize(Width(), Height());
}

void TForm::PlacedByPeer(int left, int top, int width, int height) {
  // Computed before FollowWidgetGeometry stores the new size; OnResize fires on size changes only,
  // not on moves.
  bool resized = width != Width() || height != Height();
  FollowWidgetGeometry(left, top, width, height);
  placement_.Moved();
  if (resized && OnResize && !Freeing()) OnResize(this);
}

void TForm::MovedByPeer() {
  TPoint frame = placement_.FramePlace();
  // The size passed is the current one, so a move never fires OnResize.
  PlacedByPeer(frame.X, frame.Y, Width(), Height());
}

int TForm::ClientWidth() const {
  return Width();
}

int TForm::ClientHeight() const {
  // Excludes the menu bar, clamped at zero; the client width is the whole width.
  return std::max(0, Height() - MenuHeight(this));
}

void TForm::SetClientWidth(int w) {
  SetBounds(Left(), Top(), w, Height());
}

void TForm::SetClientHeight(int h) {
  // Example: h 200 with a 25-pixel menu bar gives a window height of 225.
  SetBounds(Left(), Top(), Width(), h + MenuHeight(this));
}

void TForm::SetText(const std::string& text) {
  TControl::SetText(text);
  if (QWidget* w = Widget()) w->setWindowTitle(Q(text));
}

void TForm::SetBorderStyle(TFormBorderStyle style) {
  borderStyle_ = style;
  if (QWidget* w = Widget()) {
    // Sizeable styles lift all size limits; the other styles fix the window at its current size.
    if (style == bsSizeable || style == bsSizeToolWin) {
      w->setMinimumSize(0, 0);
      w->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    } else {
      w->setFixedSize(Width(), Height());
    }
  }
  ApplyWindowFlags();
}

void TForm::SetBorderIcons(TBorderIcons icons) {
  borderIcons_ = icons;
  ApplyWindowFlags();
}

void TForm::SetFormStyle(TFormStyle style) {
  formStyle_ = style;
  ApplyWindowFlags();
}

void TForm::ApplyWindowFlags() {
  QWidget* w = Widget();
  if (!w) return;
  bool wasVisible = w->isVisible();
  // Flags are rebuilt from scratch. Example: bsDialog with biSystemMenu and biMinimize gives
  // Dialog, Customize, Title, SystemMenu and CloseButton; minimise is dropped because sizeButtons
  // is false. bsNone ignores the icons.
  Qt::WindowFlags f = Qt::Window;
  if (borderStyle_ == bsNone) {
    f |= Qt::FramelessWindowHint;
  } else {
    if (borderStyle_ == bsDialog) f = Qt::Dialog;
    if (borderStyle_ == bsToolWindow || borderStyle_ == bsSizeToolWin) f = Qt::Tool;
    f |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    // Without the system menu there is no button at all; dialogs and tool
    // windows never offer to minimise or maximise.
    bool sizeButtons = borderStyle_ == bsSingle || borderStyle_ == bsSizeable;
    if (borderIcons_ & biSystemMenu) {
      f |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
      if ((borderIcons_ & biMinimize) && sizeButtons) f |= Qt::WindowMinimizeButtonHint;
      if ((borderIcons_ & biMaximize) && sizeButtons) f |= Qt::WindowMaximizeButtonHint;
      if (borderIcons_ & biHelp) f |= Qt::WindowContextHelpButtonHint;
    }
  }
  if (formStyle_ == fsStayOnTop) f |= Qt::WindowStaysOnTopHint;
  // Qt hides a widget whose flags are set, so a visible one is shown again; unchanged flags skip
  // the hide and show.
  if (w->windowFlags() == f) return;
  w->setWindowFlags(f);
  if (wasVisible) w->show();
}

TWindowState TForm::WindowState() const {
  QWidget* w = Widget();
  // Minimised is checked first, so a minimised maximised window reports wsMinimized.
  if (w->isMinimized()) return wsMinimized;
  if (w->isMaximized()) return wsMaximized;
  return wsNormal;
}

void TForm::SetWindowState(TWindowState state) {
  QWidget* w = Widget();
  // Other state bits are kept; wsNormal just clears both minimised and maximised. The placement
  // hears of a minimise before it happens.
  Qt::WindowStates s = w->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized);
  if (state == wsMinimized) {
    s |= Qt::WindowMinimized;
    placement_.Minimising();
  }
  if (state == wsMaximized) s |= Qt::WindowMaximized;
  w->setWindowState(s);
}

void TForm::SetPopupParent(TForm* form) {
  QWidget* w = Widget();
  // winId makes the native windows exist, so windowHandle() is not null on either side.
  w->winId();  // the native windows the window manager is told of
  QWindow* parent = nullptr;
  if (form) {
    form->Widget()->winId();
    parent = form->Widget()->windowHandle();
  }
  if (w->windowHandle()->transientParent() == parent) return;
  w->windowHandle()->setTransientParent(parent);
}

void TForm::SetIcon(const TBitmap& icon) {
  // An empty bitmap leaves the current icon.
  if (!icon.Empty()) Widget()->setWindowIcon(QIcon(QPixmap::fromImage(ImageOf(icon))));
}

void TForm::SetMenu(TMainMenu* menu) {
  menu_ = menu;
  MenuChanged();
}

void TForm::MenuChanged() {
  // Builds a new QMenuBar from the top-level items' actions on each call; the height difference
  // then grows or shrinks the window. Example: no bar before, 24 after, height 240 becomes 264.
  FormWindow* w = WindowOf(this);
  int before = MenuHeight(this);
  if (!menu_) {
    if (w->menuWidget()) w->setMenuWidget(nullptr);
  } else {
    auto* bar = new QMenuBar;
    for (int i = 0; i < menu_->Items()->Count(); ++i)
      bar->addAction(menu_->Items()->Items(i)->Action());
    w->setMenuBar(bar);
    ApplyColors();
  }
  // The client area keeps its size; the window grows by the menu.
  int after = MenuHeight(this);
  if (after != before) SetBounds(Left(), Top(), Width(), Height() + after - before);
}

void TForm::ApplyColors() {
  // Base colours first, then the desktop palette on the menu bar.
  TWinControl::ApplyColors();
  if (QWidget* bar = WindowOf(this)->menuWidget()) bar->setPalette(DesktopPalette());
}

QWidget* TForm::ClientWidget() const {
  return WindowOf(this)->client;
}

void TForm::SetAutoScroll(bool on) {
  // The flag is set first, since UpdateScrollRange returns early while it is off.
  autoScroll_ = on;
  WindowOf(this)->SetScrolling(on);
  UpdateScrollRange();
}

TPoint TForm::ContentExtent() const {
  TPoint extent;
  for (int i = 0; i < ControlCount(); ++i) {
    TControl* c = Controls(i);
    // Aligned and hidden controls do not count toward the extent.
    if (c->Align() != alNone || !c->Visible()) continue;
    extent.X = std::max(extent.X, c->Left() + c->Width());
    extent.Y = std::max(extent.Y, c->Top() + c->Height());
  }
  return extent;
}

void TForm::UpdateScrollRange() {
  if (!autoScroll_) return;
  TPoint extent = ContentExtent();
  // With a resizable scroll area, the client's minimum size is what makes bars appear once the
  // controls reach past the viewport.
  WindowOf(this)->client->setMinimumSize(extent.X, extent.Y);
}

void TForm::SetActiveControl(TWinControl* control) {
  // The active control and its events change even while the form is hidden; the widget gets focus
  // only when the form is visible.
  FocusMoved(control);
  if (control && Visible())
    if (QWidget* w = control->Widget()) w->setFocus(Qt::OtherFocusReason);
}

void TForm::FocusMoved(TWinControl* control) {
  if (control == activeControl_) return;
  TWinControl* previous = activeControl_;
  activeControl_ = control;
  if (previous && !previous->Freeing() && previous->OnExit) previous->OnExit(previous);
  // OnExit fires before OnEnter; the recheck skips OnEnter when OnExit moved the active control
  // elsewhere.
  if (control && !control->Freeing() && activeControl_ == control && control->OnEnter)
    control->OnEnter(control);
}

void TForm::ControlGone(TControl* control) {
  // Walks up from the active control through its parents, so freeing any container of it clears
  // the field too.
  for (TControl* c = activeControl_; c; c = c->Parent())
    if (c == control) {
      activeControl_ = nullptr;
      return;
    }
}

bool TForm::Active() const {
  return Widget()->isActiveWindow();
}

void TForm::SetFocus() {
  QWidget* w = Widget();
  placement_.ActivationAsked();
  w->activateWindow();
  // Falls back to the window itself when there is no active control or it has no widget.
  if (activeControl_ && activeControl_->Widget())
    activeControl_->Widget()->setFocus(Qt::OtherFocusReason);
  else
    w->setFocus(Qt::OtherFocusReason);
}

void TForm::BringToFront() {
  QWidget* w = Widget();
  w->raise();
  placement_.ActivationAsked();
  w->activateWindow();
}

void TForm::DefineMethod(const std::string& name, TNotifyEvent handler) {
  // Each definition appends one entry with a single filled slot; names may repeat.
  methods_.push_back({name, TMethod{std::move(handler), {}, {}, {}, {}}});
}
void TForm::DefineMethod(const std::string& name, TKeyPressEvent handler) {
  methods_.push_back({name, TMethod{{}, std::move(handler), {}, {}, {}}});
}
void TForm::DefineMethod(const std::string& name, TKeyEvent handler) {
  methods_.push_back({name, TMethod{{}, {}, std::move(handler), {}, {}}});
}
void TForm::DefineMethod(const std::string& name, TCloseEvent handler) {
  methods_.push_back({name, TMethod{{}, {}, {}, std::move(handler), {}}});
}
void TForm::DefineMethod(const std::string& name, TCloseQueryEvent handler) {
  methods_.push_back({name, TMethod{{}, {}, {}, {}, std::move(handler)}});
}

// Names are compared with SameText and the type plays no part. Example: "X" defined as
// TNotifyEvent and then as TKeyPressEvent; FindMethod<TNotifyEvent>("X") finds the later entry,
// whose notify slot is empty, and returns null.
const TForm::TMethod* TForm::LookUpMethod(const std::string& name) const {
  // The latest definition of a name wins, as an override does.
  for (auto it = methods_.rbegin(); it != methods_.rend(); ++it)
    if (SameText(it->first, name)) return &it->second;
  return nullptr;
}

bool TForm::DialogKey(char key) {
  // Only 13 and 27 are handled. The popped container's own children are checked in order before
  // nested containers, which are visited last pushed first.
  if (key != 13 && key != 27) return false;
  std::vector<TWinControl*> stack{this};
  while (!stack.empty()) {
    TWinControl* wc = stack.back();
    stack.pop_back();
    for (int i = 0; i < wc->ControlCount(); ++i) {
      TControl* c = wc->Controls(i);
      if (auto* button = dynamic_cast<TButton*>(c);
          button && button->Showing() && button->Enabled() &&
          (key == 13 ? button->Default() : button->Cancel)) {
        button->Click();
        return true;
      }
      if (auto* child = dynamic_cast<TWinControl*>(c)) stack.push_back(child);
    }
  }
  return false;
}

const TPropertyTable& TForm::Properties() const {
  // Built once and chained to TWinControl's table; each enum's names are listed in declaration
  // order. ActiveControl writes the field directly, with no focus or events.
  static const TPropertyTable table(
      &TWinControl::Properties(),
      {{"BorderStyle", Enum(&TForm::SetBorderStyle, {"bsNone", "bsSingle", "bsSizeable", "bsDialog",
                                                     "bsToolWindow", "bsSizeToolWin"})},
       {"BorderIcons", With<TForm>([](TForm& f, const TFormValue& v, const std::string& n) {
          f.SetBorderIcons(SetBits(v, n, {"biSystemMenu", "biMinimize", "biMaximize", "biHelp"}));
        })},
       {"Position",
        Enum(&TForm::SetPosition,
             {"poDesigned", "poDefault", "poDefaultPosOnly", "poDefaultSizeOnly", "poScreenCenter",
              "poDesktopCenter", "poMainFormCenter", "poOwnerFormCenter"})},
       {"FormStyle",
        Enum(&TForm::SetFormStyle, {"fsNormal", "fsMDIChild", "fsMDIForm", "fsStayOnTop"})},
       {"WindowState", Enum(&TForm::SetWindowState, {"wsNormal", "wsMinimized", "wsMaximized"})},
       {"KeyPreview", Field(&TForm::KeyPreview)},
       {"OnCreate", Event(&TForm::OnCreate)},
       {"OnDestroy", Event(&TForm::OnDestroy)},
       {"OnShow", Event(&TForm::OnShow)},
       {"OnHide", Event(&TForm::OnHide)},
       {"OnActivate", Event(&TForm::OnActivate)},
       {"OnDeactivate", Event(&TForm::OnDeactivate)},
       {"OnClose", Event(&TForm::OnClose)},
       {"OnCloseQuery", Event(&TForm::OnCloseQuery)},
       {"HelpFile", Field(&TForm::HelpFile)},
       {"Menu", Reference(&TForm::SetMenu)},
       // The control to focus when the form shows; nothing is focused now.
       {"ActiveControl", ReferenceField(&TForm::activeControl_)},
       {"AutoScroll", Setter(&TForm::SetAutoScroll)}});
  return table;
}

// ----- scroll box

namespace {
// Relies on Widget() being the QScrollArea made by the constructor.
QScrollArea* AreaOf(const TScrollBox* box) {
  return static_cast<QScrollArea*>(box->Widget());
}
}  // namespace

TScrollBox::TScrollBox(TComponent* owner) : TWinControl(owner) {
  auto* area = new QScrollArea;
  auto* inner = new QWidget;
  inner->resize(1, 1);
  area->setWidget(inner);
  // The area does not resize the inner widget; UpdateExtent sizes it, starting from 1 x 1.
  area->setWidgetResizable(false);
  area->setFrameShape(QFrame::StyledPanel);
  SetWidget(area);
  SetBounds(0, 0, 185, 41);
}

QWidget* TScrollBox::ClientWidget() const {
  return AreaOf(this)->widget();
}

void TScrollBox::InsertControl(TControl* control) {
  TWinControl::InsertControl(control);
  UpdateExtent();
}

void TScrollBox::UpdateExtent() {
  // Starts at 1 x 1 and, unlike ContentExtent, counts hidden and aligned children too.
  int w = 1, h = 1;
  for (int i = 0; i < ControlCount(); ++i) {
    TControl* c = Controls(i);
    w = std::max(w, c->Left() + c->Width());
    h = std::max(h, c->Top() + c->Height());
  }
  // From the box's own size: a hidden viewport has Qt's default size, which
  // would make the area larger than the box and show both bars.
  QScrollArea* area = AreaOf(this);
  int insideW = Width() - 2 * area->frameWidth(), insideH = Height() - 2 * area->frameWidth();
  // A bar for one direction takes room from the other.
  int bar = area->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, area);
  // Example: box 185 x 41, frame 1, bar 16: inside 183 x 39; children reaching 100 x 60 need a
  // vertical bar, so width drops to 167; 100 fits, height stays 39; the inner widget becomes 167 x
  // 60.
  if (h > insideH) insideW -= bar;
  if (w > insideW) insideH -= bar;
  area->widget()->resize(std::max(w, insideW), std::max(h, insideH));
}

void TScrollBox::Placed() {
  TWinControl::Placed();
  UpdateExtent();
}

void TScrollBox::ScrollInView(TControl* control) {
  UpdateExtent();
  // The extent is updated first so the control lies inside the scrolled area.
  if (control->Widget()) AreaOf(this)->ensureWidgetVisible(control->Widget());
}

const TPropertyTable& TScrollBox::Properties() const {
  auto scrollBar = [](bool horizontal) {
    return With<TScrollBox>([horizontal](TScrollBox& box, const TFormValue& v, const std::string& n) {
      // True shows the bar as needed; false never shows it.
      Qt::ScrollBarPolicy policy = v.AsBool(n) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff;
      if (horizontal)
        AreaOf(&box)->setHorizontalScrollBarPolicy(policy);
      else
        AreaOf(&box)->setVerticalScrollBarPolicy(policy);
    });
  };
  static const TPropertyTable table(
      &TWinControl::Properties(),
      {{"BorderStyle",
        With<TScrollBox>([](TScrollBox& box, const TFormValue& v, const std::string& n) {
          // Index 0 (bsNone) removes the frame; bsSingle gives a styled panel.
          int s = IdentValue(v, n, {"bsNone", "bsSingle"});
          AreaOf(&box)->setFrameShape(s ? QFrame::StyledPanel : QFrame::NoFrame);
        })},
       {"HorzScrollBar.Visible", scrollBar(true)},
       {"VertScrollBar.Visible", scrollBar(false)}});
  return table;
}

// ----- application

namespace {
TComponent* formsOwner = nullptr;
QApplication* platformApplication = nullptr;
}  // namespace

// Returns when an application object exists. argc goes by reference because QApplication keeps a
// reference to it; the session platform object lives only for this call.
void InitializeApplication(int& argc, char** argv) {
  if (QCoreApplication::instance()) return;
  TSessionPlatform platform(argc, argv);
  platformApplication = new TGuardedApplication<QApplication>(argc, argv);
  SetMessageExceptionHandler(&ShowException);
  ApplicationForms();
}

void SetUiLanguage(const std::string& code) {
  // The runtime language is set even without an application. Each call removes and deletes the
  // previous translator; "EN" installs none. Example: "FR" loads "qtbase_fr" from Qt's
  // translations path; a failed load or install deletes it.
  SetRuntimeLanguage(code);
  static QTranslator* translator = nullptr;
  if (translator) {
    QCoreApplication::removeTranslator(translator);
    delete translator;
    translator = nullptr;
  }
  if (!QCoreApplication::instance() || code == "EN") return;
  auto* t = new QTranslator(QCoreApplication::instance());
  if (t->load("qtbase_" + Q(code).toLower(), QLibraryInfo::path(QLibraryInfo::TranslationsPath)) &&
      QCoreApplication::installTranslator(t))
    translator = t;
  else
    delete t;
}

TComponent* ApplicationForms() {
  // Hooks are installed when the owner is made; after FreeForms a later call makes a fresh owner.
  // The forms are freed before the QApplication is deleted.
  if (!formsOwner) {
    formsOwner = new TComponent(nullptr);
    Application->ShowFormHook = [](TForm* form) { form->Show(); };
    Application->AfterRunHook = [] {
      FreeForms();
      delete platformApplication;
      platformApplication = nullptr;
    };
  }
  return formsOwner;
}

void FreeForms() {
  delete formsOwner;
  formsOwner = nullptr;
}

int ScreenFormCount() {
  return int(AllForms().size());
}

TForm* ScreenForms(int index) {
  // at() throws std::out_of_range for a bad index.
  return AllForms().at(size_t(index));
}

TForm* ActiveForm() {
  // The first active form in creation order, or null.
  for (TForm* f : AllForms())
    if (f->Active()) return f;
  return nullptr;
}

// Only a QGuiApplication instance (QApplication included) gets the cursor; the destructor restores
// exactly what was set.
TWaitCursor::TWaitCursor() : shown_(qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr) {
  if (shown_) QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

TWaitCursor::~TWaitCursor() {
  if (shown_) QGuiApplication::restoreOverrideCursor();
}
