#pragma once
// Timers: window timers (SetTimer, WM_TIMER) and the class library's TTimer
// component, all on one scheduler in the user-interface thread.
//
// The scheduler keeps each timer's interval and next due time on one clock.
// Normally that is the monotonic clock and a single Qt timer is armed for the
// earliest due time; a timer that falls behind skips the missed ticks rather
// than firing them in a burst. While a TFakeClock exists, every timer runs on
// it instead and fires only when the clock is advanced, so tests never wait.
//
// Everything here is for the user-interface thread only.
#include <cstdint>
#include <functional>

#include "platform/rtl/Components.h"
#include "platform/win/Messages.h"

// Milliseconds on the clock the timers run on: the fake clock while there is
// one, else a monotonic clock with an arbitrary origin.
int64_t TimerClockMs();

// A clock that moves only when told. One at a time. Timers already running
// keep the time they had left to run, on the fake clock while it exists and
// on the real one after it is gone.
class TFakeClock {
public:
  TFakeClock();
  ~TFakeClock();
  TFakeClock(const TFakeClock&) = delete;
  TFakeClock& operator=(const TFakeClock&) = delete;

  // Moves time on by ms, stopping at each due time in turn to fire what is
  // due then (timers due at the same time in the order they were started),
  // before returning. Timers started or killed by those callbacks count
  // from the time they were started or killed at.
  void Advance(int64_t ms);
  int64_t Now() const;
};

// Sends WM_TIMER (WParam = id) to the window's procedure every elapseMs
// (at least 10, as on Windows). Setting an id again restarts it with the new
// interval. Returns 0 when wnd is not a window, else nonzero.
UINT_PTR SetTimer(HWND wnd, UINT_PTR id, UINT elapseMs);
// False when there is no such timer. Works from inside its own WM_TIMER.
bool KillTimer(HWND wnd, UINT_PTR id);
// Kills every timer of the window; done when its handle is deallocated.
void KillWindowTimers(HWND wnd);

using TNotifyEvent = std::function<void(TComponent* sender)>;

// The class library's timer component: calls OnTimer every Interval ms (at
// least 10, like a window timer). It runs only when Enabled, Interval > 0 and
// OnTimer is assigned; changing any of them starts the interval over. Freeing
// it (also from its own OnTimer) stops it for good.
class TTimer : public TComponent {
public:
  explicit TTimer(TComponent* owner);
  ~TTimer() override;

  unsigned Interval() const { return interval_; }
  void SetInterval(unsigned ms);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  const TNotifyEvent& OnTimer() const { return onTimer_; }
  void SetOnTimer(TNotifyEvent handler);

private:
  void UpdateTimer();

  unsigned interval_ = 1000;
  bool enabled_ = true;
  TNotifyEvent onTimer_;
  uint64_t scheduled_ = 0;  // the scheduler's key for the running timer, 0 when stopped
};
