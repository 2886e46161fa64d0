#pragma once
// The desktop's notification area (system tray), as Shell_NotifyIcon had it
// on Windows: a program adds, modifies and deletes entries, each an icon with
// a tip, owned by one of its windows (a handle of platform/win/Messages.h);
// what the user does to an entry comes back to that window as the entry's
// callback message, WParam = the entry's id, LParam = the mouse or balloon
// message below. When the notification area itself starts again (the panel
// restarted), every window that owned an entry receives
// TaskbarCreatedMessage() and is expected to add its entries again.
//
// The backend in use is Qt's system tray; tests install the fake one, since a
// headless session has no notification area.
#include <functional>
#include <memory>
#include <string>

#include "platform/forms/Graphics.h"
#include "platform/win/Messages.h"

// What comes back in LParam of the callback message.
constexpr UINT WM_MOUSEMOVE = 0x200;
constexpr UINT WM_LBUTTONDOWN = 0x201;
constexpr UINT WM_LBUTTONUP = 0x202;
constexpr UINT WM_LBUTTONDBLCLK = 0x203;
constexpr UINT WM_RBUTTONDOWN = 0x204;
constexpr UINT WM_RBUTTONUP = 0x205;
constexpr UINT WM_MBUTTONDOWN = 0x207;
constexpr UINT WM_MBUTTONUP = 0x208;
constexpr UINT NIN_BALLOONSHOW = 0x402;
constexpr UINT NIN_BALLOONTIMEOUT = 0x404;
constexpr UINT NIN_BALLOONUSERCLICK = 0x405;

// The balloon's icon.
enum TShellBalloonIcon { sbiNone, sbiInfo, sbiWarning, sbiError };

// One entry of the notification area.
struct TShellIconEntry {
  HWND Window = 0;          // receives the callback message
  unsigned Id = 0;          // tells the entries of one window apart
  UINT CallbackMessage = 0;
  TBitmap Icon;             // empty: no picture
  std::string Tip;          // "" : no tip
};

struct TShellBalloon {
  std::string Title;
  std::string Text;
  TShellBalloonIcon IconKind = sbiNone;
  int TimeoutMs = 10000;
};

class TShellIconBackend {
public:
  virtual ~TShellIconBackend() = default;
  // False when the window already has an entry of that id, or when there is
  // no notification area.
  virtual bool Add(const TShellIconEntry& entry) = 0;
  // False when there is no such entry.
  virtual bool Modify(const TShellIconEntry& entry) = 0;
  virtual bool Delete(HWND window, unsigned id) = 0;
  // A balloon over the entry; false when there is no such entry.
  virtual bool ShowBalloon(HWND window, unsigned id, const TShellBalloon& balloon) = 0;
  // Where the mouse pointer is, in screen coordinates.
  virtual void CursorPos(int& x, int& y) const = 0;
};

// The backend every component uses: the one installed, else Qt's (made on
// first use).
TShellIconBackend& ShellIconBackend();
// Installs a backend (not owned) in place of Qt's; null puts Qt's back.
void SetShellIconBackend(TShellIconBackend* backend);

// The number of the message sent when the notification area starts again;
// the same for the whole run ("TaskbarCreated" on Windows).
UINT TaskbarCreatedMessage();

// The keys Shift, Ctrl and Alt held down now: ssShift | ssCtrl | ssAlt of
// platform/forms/Controls.h.
unsigned KeyboardShiftState();

// A notification area in memory, for tests: it keeps the entries, and lets
// the test play the user (Notify) and a panel restart (RestartShell).
class TFakeShellIcon : public TShellIconBackend {
public:
  // Installs itself while it lives.
  TFakeShellIcon();
  ~TFakeShellIcon() override;

  bool Add(const TShellIconEntry& entry) override;
  bool Modify(const TShellIconEntry& entry) override;
  bool Delete(HWND window, unsigned id) override;
  bool ShowBalloon(HWND window, unsigned id, const TShellBalloon& balloon) override;
  void CursorPos(int& x, int& y) const override;

  // The entry, or null when the area does not show it.
  const TShellIconEntry* Entry(HWND window, unsigned id) const;
  // Every entry shown.
  int Count() const;
  // The last balloon shown, and how many were.
  const TShellBalloon& LastBalloon() const { return balloon_; }
  int BalloonCount() const { return balloons_; }
  // Calls to Add and Delete so far (a restart that adds again shows here).
  int AddCount() const { return adds_; }
  int DeleteCount() const { return deletes_; }

  // The pointer's position CursorPos reports.
  int CursorX = 100, CursorY = 200;

  // Sends the entry's callback message with that mouse or balloon message;
  // false when the area does not show the entry.
  bool Notify(HWND window, unsigned id, UINT message);
  // The area starts again empty and tells each window that had an entry.
  void RestartShell();

private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  TShellBalloon balloon_;
  int balloons_ = 0, adds_ = 0, deletes_ = 0;
};
