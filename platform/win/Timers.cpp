#include "Timers.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <climits>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

// Windows never fires a timer more often than this; programs written for it
// may set 1 ms and rely on getting far fewer ticks.
constexpr int64_t kMinimumIntervalMs = 10;

int64_t SteadyMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

struct Entry {
  uint64_t key = 0;  // grows with every start, so it also orders ties
  int64_t interval = 0;
  int64_t due = 0;
  HWND wnd = 0;  // for window timers
  UINT_PTR id = 0;
  std::function<void()> fire;
};

class Scheduler {
public:
  int64_t Now() const { return fake_ ? fakeNow_ : SteadyMs(); }

  uint64_t Start(int64_t interval, HWND wnd, UINT_PTR id, std::function<void()> fire) {
    auto e = std::make_shared<Entry>();
    e->key = ++lastKey_;
    e->interval = std::max(interval, kMinimumIntervalMs);
    e->due = Now() + e->interval;
    e->wnd = wnd;
    e->id = id;
    e->fire = std::move(fire);
    entries_.push_back(e);
    Rearm();
    return e->key;
  }

  bool Stop(uint64_t key) {
    auto it = std::find_if(entries_.begin(), entries_.end(), [&](auto& e) { return e->key == key; });
    if (it == entries_.end()) return false;
    entries_.erase(it);
    Rearm();
    return true;
  }

  // Component timers have no window (0), and are no window timer.
  uint64_t FindWindowTimer(HWND wnd, UINT_PTR id) const {
    if (wnd == 0) return 0;
    for (auto& e : entries_)
      if (e->wnd == wnd && e->id == id) return e->key;
    return 0;
  }

  void StopWindowTimers(HWND wnd) {
    if (wnd == 0) return;
    std::erase_if(entries_, [&](auto& e) { return e->wnd == wnd; });
    Rearm();
  }

  // Timers keep the time they have left when the clock changes under them.
  void InstallFake() {
    if (fake_) throw std::logic_error("only one fake clock at a time");
    int64_t realNow = SteadyMs();
    for (auto& e : entries_) e->due = std::max<int64_t>(0, e->due - realNow);
    fakeNow_ = 0;
    fake_ = true;
    Rearm();
  }

  void RemoveFake() {
    int64_t realNow = SteadyMs();
    for (auto& e : entries_) e->due = realNow + std::max<int64_t>(0, e->due - fakeNow_);
    fake_ = false;
    Rearm();
  }

  int64_t FakeNow() const { return fakeNow_; }

  void Advance(int64_t ms) {
    int64_t target = fakeNow_ + std::max<int64_t>(0, ms);
    // Picked one at a time, so whatever the callbacks start or kill is seen.
    while (auto e = Earliest()) {
      if (e->due > target) break;
      fakeNow_ = std::max(fakeNow_, e->due);
      Fire(e, fakeNow_);
    }
    fakeNow_ = std::max(fakeNow_, target);
  }

private:
  std::shared_ptr<Entry> Earliest() const {
    std::shared_ptr<Entry> best;
    for (auto& e : entries_)
      if (!best || e->due < best->due || (e->due == best->due && e->key < best->key)) best = e;
    return best;
  }

  // `e` is held by value: the callback may kill or restart its own timer.
  void Fire(std::shared_ptr<Entry> e, int64_t now) {
    int64_t next = e->due + e->interval;
    // On the real clock a timer that fell behind (a long handler, a busy
    // loop) picks up from now; replaying the missed ticks helps no one.
    if (!fake_ && next <= now) next = now + e->interval;
    e->due = next;
    try {
      e->fire();
    } catch (...) {
      ReportCurrentException();
    }
  }

  void OnQtTimer() {
    if (fake_) return;
    ++firing_;
    int64_t now = SteadyMs();
    while (auto e = Earliest()) {
      if (e->due > now) break;
      Fire(e, now);
    }
    --firing_;
    Rearm();
  }

  // One Qt timer, for the earliest due time.
  void Rearm() {
    if (firing_) return;  // the firing loop rearms once it is done
    if (fake_ || entries_.empty()) {
      if (qtimer_) qtimer_->stop();
      return;
    }
    if (!qtimer_) {
      QCoreApplication* app = QCoreApplication::instance();
      if (!app) return;  // no event loop to fire in yet
      qtimer_ = new QTimer(app);
      qtimer_->setSingleShot(true);
      qtimer_->setTimerType(Qt::PreciseTimer);
      QObject::connect(qtimer_, &QTimer::timeout, [this] { OnQtTimer(); });
    }
    int64_t delay = std::clamp<int64_t>(Earliest()->due - SteadyMs(), 0, INT_MAX);
    qtimer_->start(int(delay));
  }

  std::vector<std::shared_ptr<Entry>> entries_;
  uint64_t lastKey_ = 0;
  bool fake_ = false;
  int64_t fakeNow_ = 0;
  int firing_ = 0;
  QPointer<QTimer> qtimer_;  // goes with the application object
};

Scheduler& Sched() {
  static Scheduler scheduler;
  return scheduler;
}

}  // namespace

int64_t TimerClockMs() {
  return Sched().Now();
}

TFakeClock::TFakeClock() {
  Sched().InstallFake();
}

TFakeClock::~TFakeClock() {
  Sched().RemoveFake();
}

void TFakeClock::Advance(int64_t ms) {
  Sched().Advance(ms);
}

int64_t TFakeClock::Now() const {
  return Sched().FakeNow();
}

UINT_PTR SetTimer(HWND wnd, UINT_PTR id, UINT elapseMs) {
  if (!IsWindow(wnd)) return 0;
  if (uint64_t key = Sched().FindWindowTimer(wnd, id)) Sched().Stop(key);
  Sched().Start(elapseMs, wnd, id, [wnd, id] { SendMessage(wnd, WM_TIMER, id, 0); });
  return id != 0 ? id : 1;
}

bool KillTimer(HWND wnd, UINT_PTR id) {
  uint64_t key = Sched().FindWindowTimer(wnd, id);
  return key != 0 && Sched().Stop(key);
}

void KillWindowTimers(HWND wnd) {
  Sched().StopWindowTimers(wnd);
}

TTimer::TTimer(TComponent* owner) : TComponent(owner) {}

TTimer::~TTimer() {
  if (scheduled_) Sched().Stop(scheduled_);
}

void TTimer::SetInterval(unsigned ms) {
  if (ms == interval_) return;
  interval_ = ms;
  UpdateTimer();
}

void TTimer::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  UpdateTimer();
}

void TTimer::SetOnTimer(TNotifyEvent handler) {
  onTimer_ = std::move(handler);
  UpdateTimer();
}

void TTimer::UpdateTimer() {
  if (scheduled_) Sched().Stop(scheduled_);
  scheduled_ = 0;
  if (!enabled_ || interval_ == 0 || !onTimer_) return;
  scheduled_ = Sched().Start(interval_, 0, 0, [this] {
    // A copy: the handler may free this timer or assign another handler.
    TNotifyEvent handler = onTimer_;
    handler(this);
  });
}
