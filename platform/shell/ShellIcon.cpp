/*
 * Routes the notification-area calls to a backend: the one installed with SetShellIconBackend if
 * any, otherwise a Qt one made on first use. The Qt backend keeps one QSystemTrayIcon per window
 * and id pair. It turns that icon's clicks and balloon events into the entry's callback message to
 * the window, with the id in WPARAM and the event in LPARAM. TFakeShellIcon installs itself when
 * built and puts back the previous backend when destroyed. Between those points it stores entries,
 * counts calls, and can send the same callback messages and the restart message on demand.
 */
#include "platform/shell/ShellIcon.h"

#include <QCursor>
#include <QGuiApplication>
#include <QIcon>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QTimer>
#include <algorithm>
#include <map>
#include <set>
#include <utility>

#include "platform/forms/Controls.h"
#include "platform/forms/Peers.h"

namespace {

using TEntryKey = std::pair<HWND, unsigned>;

QIcon IconOf(const TBitmap& bitmap) {
  // An empty bitmap gives a null QIcon rather than an image with no pixels.
  if (bitmap.Empty()) return QIcon();
  return QIcon(QPixmap::fromImage(ImageOf(bitmap)));
}

QSystemTrayIcon::MessageIcon MessageIconOf(TShellBalloonIcon kind) {
  switch (kind) {
    case sbiInfo: return QSystemTrayIcon::Information;
    case sbiWarning: return QSystemTrayIcon::Warning;
    case sbiError: return QSystemTrayIcon::Critical;
    case sbiNone: break;
  }
  // sbiNone, and any value outside the enum, shows no icon.
  return QSystemTrayIcon::NoIcon;
}

// Qt's system tray: one QSystemTrayIcon per entry. Qt reports clicks, not
// presses and releases, so each is told to the window as the press and
// release a click is made of; it re-registers its icons by itself when the
// panel restarts, so TaskbarCreatedMessage never comes from here.
class TQtShellIcon : public TShellIconBackend {
public:
  bool Add(const TShellIconEntry& entry) override {
    // Without a tray Add fails at once. A window and id pair already present is refused, not
    // replaced.
    if (!QSystemTrayIcon::isSystemTrayAvailable()) return false;
    TEntryKey key{entry.Window, entry.Id};
    if (icons_.count(key)) return false;
    auto icon = std::make_unique<QSystemTrayIcon>();
    // Copied out of entry so the handlers below hold plain values rather than refer to the
    // argument after Add returns.
    HWND window = entry.Window;
    unsigned id = entry.Id;
    UINT callback = entry.CallbackMessage;
    auto tell = [window, id, callback](UINT message) {
      SendMessage(window, callback, WPARAM(id), LPARAM(message));
    };
    QObject::connect(icon.get(), &QSystemTrayIcon::activated, Guarded([tell](QSystemTrayIcon::ActivationReason reason) {
      switch (reason) {
        // One Trigger reaches the window as a press then a release, in that order, each sent and
        // handled before the next.
        case QSystemTrayIcon::Trigger:
          tell(WM_LBUTTONDOWN);
          tell(WM_LBUTTONUP);
          break;
        case QSystemTrayIcon::DoubleClick: tell(WM_LBUTTONDBLCLK); break;
        case QSystemTrayIcon::Context:
          tell(WM_RBUTTONDOWN);
          tell(WM_RBUTTONUP);
          break;
        case QSystemTrayIcon::MiddleClick:
          tell(WM_MBUTTONDOWN);
          tell(WM_MBUTTONUP);
          break;
        default: break;
      }
    }));
    // Owned by the icon, so erasing the entry destroys the timer with it. It tells the window
    // NIN_BALLOONTIMEOUT when a shown balloon's time runs out.
    auto* timeout = new QTimer(icon.get());
    timeout->setSingleShot(true);
    QObject::connect(timeout, &QTimer::timeout, Guarded([tell] { tell(NIN_BALLOONTIMEOUT); }));
    QObject::connect(icon.get(), &QSystemTrayIcon::messageClicked, Guarded([tell, timeout] {
      // Stopping the timer means a clicked balloon is reported as a click and not also as a
      // timeout.
      timeout->stop();
      tell(NIN_BALLOONUSERCLICK);
    }));
    // Icon and tip are set before show, so the first appearance already has them.
    Apply(*icon, entry);
    icon->show();
    icons_[key] = {std::move(icon), timeout, callback};
    return true;
  }

  bool Modify(const TShellIconEntry& entry) override {
    auto it = icons_.find({entry.Window, entry.Id});
    if (it == icons_.end()) return false;
    Apply(*it->second.icon, entry);
    return true;
  }

  // Erasing destroys the QSystemTrayIcon and its timer. The result is false when the pair was
  // never added.
  bool Delete(HWND window, unsigned id) override { return icons_.erase({window, id}) > 0; }

  bool ShowBalloon(HWND window, unsigned id, const TShellBalloon& balloon) override {
    auto it = icons_.find({window, id});
    if (it == icons_.end()) return false;
    it->second.icon->showMessage(QString::fromStdString(balloon.Title), QString::fromStdString(balloon.Text),
                                 MessageIconOf(balloon.IconKind), balloon.TimeoutMs);
    // Posted, unlike the click messages, so it reaches the window after ShowBalloon has returned.
    PostMessage(window, it->second.callback, WPARAM(id), LPARAM(NIN_BALLOONSHOW));
    // A negative time starts as 0. Starting a running timer restarts it, so a new balloon replaces
    // the previous one's deadline.
    it->second.timeout->start(std::max(0, balloon.TimeoutMs));
    return true;
  }

  void CursorPos(int& x, int& y) const override {
    // Global screen coordinates.
    QPoint p = QCursor::pos();
    x = p.x();
    y = p.y();
  }

private:
  static void Apply(QSystemTrayIcon& icon, const TShellIconEntry& entry) {
    icon.setIcon(IconOf(entry.Icon));
    icon.setToolTip(QString::fromStdString(entry.Tip));
  }

  struct TQtEntry {
    std::unique_ptr<QSystemTrayIcon> icon;
    QTimer* timeout = nullptr;  // child of icon
    UINT callback = 0;
  };
  std::map<TEntryKey, TQtEntry> icons_;
};

// Set only by SetShellIconBackend. While it is null, ShellIconBackend gives the Qt backend.
TShellIconBackend* installed = nullptr;

}  // namespace

TShellIconBackend& ShellIconBackend() {
  if (installed) return *installed;
  // Made on first use and kept to the end, as the notification area is.
  static TQtShellIcon* qt = new TQtShellIcon;
  return *qt;
}

void SetShellIconBackend(TShellIconBackend* backend) { installed = backend; }

// The same fixed value on every call, so RestartShell and the windows that test incoming messages
// against it agree.
UINT TaskbarCreatedMessage() {
  // In the range Windows gave to registered messages, clear of WM_USER ones.
  return 0xC0DE;
}

unsigned KeyboardShiftState() {
  // Without a QGuiApplication there is nothing to ask, so no shift keys are reported.
  if (!qApp) return 0;
  // queryKeyboardModifiers asks for the keys held now, not those of the last event handled.
  Qt::KeyboardModifiers mods = QGuiApplication::queryKeyboardModifiers();
  unsigned shift = 0;
  if (mods & Qt::ShiftModifier) shift |= ssShift;
  if (mods & Qt::ControlModifier) shift |= ssCtrl;
  if (mods & Qt::AltModifier) shift |= ssAlt;
  return shift;
}

// ----- the fake

struct TFakeShellIcon::Impl {
  std::map<TEntryKey, TShellIconEntry> entries;
  // Windows that ever had an entry: told when the area starts again.
  std::set<HWND> windows;
  TShellIconBackend* previous = nullptr;
};

TFakeShellIcon::TFakeShellIcon() : impl_(std::make_unique<Impl>()) {
  // The backend in place before, restored by the destructor, so fakes can be nested.
  impl_->previous = installed;
  SetShellIconBackend(this);
}

TFakeShellIcon::~TFakeShellIcon() {
  // Only while still installed, so a backend set after this one is left in place.
  if (installed == this) SetShellIconBackend(impl_->previous);
}

bool TFakeShellIcon::Add(const TShellIconEntry& entry) {
  // Counts every call, refused duplicates too, and remembers the window even then. emplace never
  // overwrites an existing entry.
  ++adds_;
  impl_->windows.insert(entry.Window);
  return impl_->entries.emplace(TEntryKey{entry.Window, entry.Id}, entry).second;
}

bool TFakeShellIcon::Modify(const TShellIconEntry& entry) {
  auto it = impl_->entries.find({entry.Window, entry.Id});
  if (it == impl_->entries.end()) return false;
  it->second = entry;
  return true;
}

bool TFakeShellIcon::Delete(HWND window, unsigned id) {
  // Counted even when no entry matched.
  ++deletes_;
  return impl_->entries.erase({window, id}) > 0;
}

bool TFakeShellIcon::ShowBalloon(HWND window, unsigned id, const TShellBalloon& balloon) {
  if (!impl_->entries.count({window, id})) return false;
  // Only the last balloon is kept, and only for an entry that exists.
  balloon_ = balloon;
  ++balloons_;
  return true;
}

void TFakeShellIcon::CursorPos(int& x, int& y) const {
  x = CursorX;
  y = CursorY;
}

const TShellIconEntry* TFakeShellIcon::Entry(HWND window, unsigned id) const {
  auto it = impl_->entries.find({window, id});
  return it == impl_->entries.end() ? nullptr : &it->second;
}

int TFakeShellIcon::Count() const { return int(impl_->entries.size()); }

bool TFakeShellIcon::Notify(HWND window, unsigned id, UINT message) {
  const TShellIconEntry* entry = Entry(window, id);
  if (!entry) return false;
  // Stands in for a user action: the window gets the message it asked for in Add, with the same
  // WPARAM and LPARAM as the Qt backend sends.
  SendMessage(window, entry->CallbackMessage, WPARAM(id), LPARAM(message));
  return true;
}

void TFakeShellIcon::RestartShell() {
  // Every entry goes, as the icons of a restarted panel do. Only windows that still exist are sent
  // TaskbarCreatedMessage, so each can add its icons again.
  impl_->entries.clear();
  for (HWND window : impl_->windows)
    if (IsWindow(window)) SendMessage(window, TaskbarCreatedMessage(), 0, 0);
}
