#include "desktop/dskTrayIcons.h"

#include "desktop/dskUtils.h"
#include "platform/forms/Forms.h"
#include "platform/rtl/Text.h"
#include "platform/win/Application.h"
#include "platform/win/Timers.h"

namespace {

constexpr UINT WM_QUERYENDSESSION = 0x11;

class EOutOfResources : public Exception {
public:
  using Exception::Exception;
};

// At most `limit` bytes of the text, never cutting a UTF-8 character in two.
std::string Tronque(const std::string& text, size_t limit) {
  if (text.size() <= limit) return text;
  size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

// The owner brought forward, if it is a form on the screen: a hidden owner
// (the automation server's main window) stays hidden.
void AuPremierPlan(TComponent* owner) {
  if (auto* form = dynamic_cast<TForm*>(owner); form && form->Visible()) form->BringToFront();
}

}  // namespace

// ----- timer

TdskCustomTimer::TdskCustomTimer(TComponent* owner) : TdskComponent(owner) {
  handle_ = AllocateHWnd([this](TMessage& message) { WndProc(message); });
}

TdskCustomTimer::~TdskCustomTimer() { DeallocateHWnd(handle_); }

void TdskCustomTimer::SetInterval(unsigned ms) { timer_.SetInterval(ms); }
void TdskCustomTimer::SetEnabled(bool enabled) { timer_.SetEnabled(enabled); }

void TdskCustomTimer::SetOnTimer(TNotifyEvent handler) {
  onTimer_ = std::move(handler);
  // The platform's timer runs only while it has a handler, as this one does;
  // its ticks go through Timer so that the components built on it act on them.
  timer_.SetOnTimer(onTimer_ ? TNotifyEvent([this](TComponent*) { Timer(); }) : TNotifyEvent());
}

// The hidden window takes the messages of the components built on this one.
void TdskCustomTimer::WndProc(TMessage&) {}

void TdskCustomTimer::Timer() {
  if (onTimer_) onTimer_(this);
}

// ----- tray icon

TdskTrayIcon::TdskTrayIcon(TComponent* owner) : TdskCustomTimer(owner) {
  // Only CycleIcons decides whether the timer runs.
  SetOnTimer([](TComponent*) {});
  SetCycleIcons(false);
  SetCycleInterval(200);
}

TdskTrayIcon::~TdskTrayIcon() {
  // Taking the icon away is all: no OnHide into a half-destroyed owner, and
  // no hidden owner shown on the way out.
  if (visible_) {
    try {
      DeleteEntry();
    } catch (const std::exception&) {
      // A destructor must not throw; the shell drops the icon with the process.
    }
    visible_ = false;
  }
}

void TdskTrayIcon::SetHint(const std::string& hint) {
  if (hint == hint_) return;
  hint_ = hint;
  Modify();
}

void TdskTrayIcon::SetShowHint(bool show) {
  if (show == showHint_) return;
  showHint_ = show;
  Modify();
}

void TdskTrayIcon::SetIcon(const TBitmap& icon) {
  icon_ = icon;
  Modify();
}

void TdskTrayIcon::SetImageList(TImageList* list) {
  imageList_ = list;
  LoadFromImageList();
}

void TdskTrayIcon::SetImageIndex(int index) {
  imageIndex_ = index;
  LoadFromImageList();
}

void TdskTrayIcon::ImageListChanged() { LoadFromImageList(); }

void TdskTrayIcon::LoadFromImageList() {
  if (!imageList_) return;
  icon_ = TBitmap();
  if (imageIndex_ >= 0 && imageIndex_ < imageList_->Count()) icon_ = imageList_->Images(imageIndex_);
  Modify();
}

void TdskTrayIcon::SetIconID(int id) {
  if (id == iconId_) return;
  // The entry moves to the new id; the icon stays shown, nothing fires.
  if (visible_) DeleteEntry();
  iconId_ = id;
  if (visible_) AddEntry();
}

void TdskTrayIcon::SetVisible(bool visible) {
  if (visible == visible_) return;
  if (visible)
    ShowIcon();
  else
    HideIcon();
}

TPopupMenu* TdskTrayIcon::PopupMenu() const {
  // The menu may be freed before the icon (both belong to the form).
  return popupMenu_ && TMenu::Exists(popupMenu_) ? popupMenu_ : nullptr;
}

TShellIconEntry TdskTrayIcon::EntryData() const {
  TShellIconEntry entry;
  entry.Window = Handle();
  entry.Id = unsigned(iconId_);
  entry.CallbackMessage = CallbackMessage;
  entry.Icon = icon_;
  if (showHint_) entry.Tip = Tronque(hint_, dskIsWin2000OrLater() ? 127 : 63);
  return entry;
}

bool TdskTrayIcon::AddEntry() {
  try {
    return ShellIconBackend().Add(EntryData());
  } catch (const std::exception&) {
    throw EdskTrayIcon(Name() + ".InsertToTray failed");
  }
}

bool TdskTrayIcon::DeleteEntry() {
  try {
    return ShellIconBackend().Delete(Handle(), unsigned(iconId_));
  } catch (const std::exception&) {
    throw EdskTrayIcon(Name() + ".DeleteFromTray failed");
  }
}

TWinControl* TdskTrayIcon::WindowedOwner() const { return dynamic_cast<TWinControl*>(Owner()); }

void TdskTrayIcon::Modify() {
  // An entry not shown has nothing to modify.
  if (visible_) ShellIconBackend().Modify(EntryData());
}

void TdskTrayIcon::ShowIcon() {
  AddEntry();
  visible_ = true;
  if (OnShow) OnShow(this);
}

void TdskTrayIcon::HideIcon() {
  DeleteEntry();
  visible_ = false;
  if (OnHide) OnHide(this);
  if (MinimizeToTray) ShowApplication();
  // Hiding the icon on purpose must not leave the program with no way back.
  if (TWinControl* owner = WindowedOwner(); owner && !owner->Visible()) owner->SetVisible(true);
}

void TdskTrayIcon::PopupAtCursor() {
  TPopupMenu* menu = PopupMenu();
  if (!menu || !menu->AutoPopup) return;
  int x = 0, y = 0;
  ShellIconBackend().CursorPos(x, y);
  Application->ProcessMessages();
  AuPremierPlan(Owner());
  menu->PopupComponent = this;
  menu->Popup(x, y);
  if (OnPopupMenu) OnPopupMenu(this);
}

void TdskTrayIcon::ShowApplication() { dskShowApplication(); }
void TdskTrayIcon::HideApplication() { dskHideApplication(); }

void TdskTrayIcon::DoShowBalloon() {
  if (!dskIsWin2000OrLater()) return;
  TShellBalloon balloon;
  balloon.Title = Tronque(InfoTitle, 63);
  balloon.Text = Tronque(InfoText, 255);
  balloon.IconKind = TShellBalloonIcon(InfoType);
  balloon.TimeoutMs = InfoTimeout;
  ShellIconBackend().ShowBalloon(Handle(), unsigned(iconId_), balloon);
}

void TdskTrayIcon::ShowBalloon() { DoShowBalloon(); }

void TdskTrayIcon::AppWndProc(TMessage& message) {
  if (message.Msg == WM_SIZE && message.WParam == SIZE_MINIMIZED && MinimizeToTray) Minimize();
}

void TdskTrayIcon::Loaded() {
  TdskCustomTimer::Loaded();
  if (MinimizeOnStart) {
    Application->ShowMainForm = false;
    Minimize();
  }
}

void TdskTrayIcon::WndProc(TMessage& message) {
  if (message.Msg == CallbackMessage) {
    if (enabled_) Notification(UINT(message.LParam));
    return;
  }
  if (message.Msg == WM_QUERYENDSESSION) {
    message.Result = 1;
    return;
  }
  if (message.Msg == dskTaskbarCreatedMessage()) {
    // The new notification area is empty: add the entry again, and nothing
    // more (going through HideIcon would show a hidden owner).
    if (visible_) AddEntry();
  }
  TdskCustomTimer::WndProc(message);
}

void TdskTrayIcon::Notification(UINT message) {
  int x = 0, y = 0;
  ShellIconBackend().CursorPos(x, y);
  TShiftState shift = dskShiftState();
  switch (message) {
    case WM_MOUSEMOVE: MouseMove(shift, x, y); break;
    case WM_LBUTTONDOWN:
      MouseDown(mbLeft, shift | ssLeft, x, y);
      leftDown_ = true;
      break;
    case WM_LBUTTONUP:
      MouseUp(mbLeft, shift | ssLeft, x, y);
      if (leftDown_) Click();
      if (PopupByLeft) PopupAtCursor();
      leftDown_ = false;
      break;
    case WM_LBUTTONDBLCLK: DblClick(); break;
    case WM_RBUTTONDOWN: MouseDown(mbRight, shift | ssRight, x, y); break;
    case WM_RBUTTONUP:
      MouseUp(mbRight, shift | ssRight, x, y);
      PopupAtCursor();
      break;
    case WM_MBUTTONDOWN: MouseDown(mbMiddle, shift | ssMiddle, x, y); break;
    case WM_MBUTTONUP: MouseUp(mbMiddle, shift | ssMiddle, x, y); break;
    case NIN_BALLOONSHOW:
      if (OnBalloonShow) OnBalloonShow(this);
      break;
    case NIN_BALLOONTIMEOUT:
      if (OnBalloonTimeout) OnBalloonTimeout(this);
      break;
    case NIN_BALLOONUSERCLICK:
      if (OnBalloonClick) OnBalloonClick(this);
      break;
    default: break;
  }
}

void TdskTrayIcon::Timer() {
  if (imageList_) SetImageIndex(imageIndex_ >= imageList_->Count() - 1 ? 0 : imageIndex_ + 1);
  if (OnCycleIcons) OnCycleIcons(this);
}

void TdskTrayIcon::MouseMove(TShiftState shift, int x, int y) {
  if (OnMouseMove) OnMouseMove(this, shift, x, y);
}

void TdskTrayIcon::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  if (OnMouseDown) OnMouseDown(this, button, shift, x, y);
}

void TdskTrayIcon::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  AuPremierPlan(Owner());
  if (OnMouseUp) OnMouseUp(this, button, shift, x, y);
}

void TdskTrayIcon::Click() {
  if (OnClick) OnClick(this);
}

void TdskTrayIcon::DblClick() {
  TPopupMenu* menu = PopupMenu();
  if (menu && menu->AutoPopup && !PopupByLeft) {
    // The menu's items carry no default mark here, so none is clicked.
    if (OnDblClick) OnDblClick(this);
    AuPremierPlan(Owner());
    return;
  }
  if (MinimizeToTray) {
    if (TWinControl* owner = WindowedOwner()) {
      if (owner->Visible())
        HideApplication();
      else
        ShowApplication();
    }
  }
  if (OnDblClick) OnDblClick(this);
}

void TdskTrayIcon::Minimize() {
  HideApplication();
  SetVisible(true);
  if (OnMinimize) OnMinimize(this);
}

const TPropertyTable& TdskTrayIcon::Properties() const {
  static const TPropertyTable table(
      nullptr, {{"Hint", Setter(&TdskTrayIcon::SetHint)},
                {"ShowHint", Setter(&TdskTrayIcon::SetShowHint)},
                {"Visible", Setter(&TdskTrayIcon::SetVisible)},
                {"Enabled", Setter(&TdskTrayIcon::SetEnabled)},
                {"CycleIcons", Setter(&TdskTrayIcon::SetCycleIcons)},
                {"CycleInterval", Setter(&TdskTrayIcon::SetCycleInterval)},
                {"IconID", Setter(&TdskTrayIcon::SetIconID)},
                {"ImageIndex", Setter(&TdskTrayIcon::SetImageIndex)},
                {"MinimizeToTray", Field(&TdskTrayIcon::MinimizeToTray)},
                {"MinimizeOnStart", Field(&TdskTrayIcon::MinimizeOnStart)},
                {"PopupByLeft", Field(&TdskTrayIcon::PopupByLeft)},
                {"VisibleOnDesigning", Field(&TdskTrayIcon::VisibleOnDesigning)},
                {"InfoText", Field(&TdskTrayIcon::InfoText)},
                {"InfoTitle", Field(&TdskTrayIcon::InfoTitle)},
                {"InfoTimeout", Field(&TdskTrayIcon::InfoTimeout)},
                {"InfoType", EnumField(&TdskTrayIcon::InfoType,
                                       {"tiiNone", "tiiInfo", "tiiWarning", "tiiError"})},
                {"About", Field(&TdskTrayIcon::About)},
                {"PopupMenu", Reference(&TdskTrayIcon::SetPopupMenu)},
                {"ImageList", Reference(&TdskTrayIcon::SetImageList)},
                {"OnClick", Event(&TdskTrayIcon::OnClick)},
                {"OnDblClick", Event(&TdskTrayIcon::OnDblClick)},
                {"OnPopupMenu", Event(&TdskTrayIcon::OnPopupMenu)},
                {"OnMinimize", Event(&TdskTrayIcon::OnMinimize)}});
  return table;
}
