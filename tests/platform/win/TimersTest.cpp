/*
 * Checks the timer layer against a fake clock: SetTimer and KillTimer on windows made by
 * AllocateHWnd, whose callbacks log each WM_TIMER, and the TTimer component that runs on the same
 * timers. Calling Advance on a TFakeClock fires every timer that comes due, in order and before
 * Advance returns, so each test can compare the exact (id, time) list against its expected list.
 * Only the last test uses the real clock, and it waits on the event loop instead.
 */
#include "platform/win/Timers.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/EventLoop.h"

namespace {

using Tick = std::pair<UINT_PTR, int64_t>;  // timer id, fake time it fired at

// Every timer here runs on the fake clock; `wnd` logs its WM_TIMERs.
class TimersTest : public ::testing::Test {
protected:
  // Records the id of each WM_TIMER (its wParam) together with the fake time at which the message
  // arrived, and ignores every other message.
  void SetUp() override {
    wnd = AllocateHWnd([this](TMessage& m) {
      if (m.Msg == WM_TIMER) ticks.emplace_back(m.WParam, clock.Now());
    });
  }
  // Deallocating the window also removes its timers (see ADeallocatedWindowsTimersAreGone), so
  // none of them fires after the test ends.
  void TearDown() override { DeallocateHWnd(wnd); }

  TFakeClock clock;
  HWND wnd = 0;
  std::vector<Tick> ticks;
};

// At 100 ms, advancing 1000 ms fires at 100 through 1000, which is 10 ticks. The next tick is due
// at 1100, so 99 more ms fire nothing and the 1 ms after that fires it.
TEST_F(TimersTest, FiresOncePerIntervalAsTheClockAdvances) {
  ASSERT_NE(SetTimer(wnd, 1, 100), 0u);
  clock.Advance(1000);
  ASSERT_EQ(ticks.size(), 10u);
  for (size_t i = 0; i < ticks.size(); ++i) EXPECT_EQ(ticks[i].second, int64_t(100 * (i + 1)));
  EXPECT_EQ(TimerClockMs(), 1000);

  clock.Advance(99);
  EXPECT_EQ(ticks.size(), 10u);
  clock.Advance(1);
  EXPECT_EQ(ticks.size(), 11u);
}

// Timer 2 is due at 20, 40 and 60, and timer 1 at 30 and 60. At 60 both are due, and timer 1 comes
// first because it was set first.
TEST_F(TimersTest, TimersFireInDueOrderAndTiesInStartOrder) {
  SetTimer(wnd, 1, 30);
  SetTimer(wnd, 2, 20);
  clock.Advance(60);
  EXPECT_EQ(ticks, (std::vector<Tick>{{2, 20}, {1, 30}, {2, 40}, {1, 60}, {2, 60}}));
}

// The second SetTimer at 50 drops the 100 ms schedule and counts 200 from 50, giving 250 and 450
// with no tick at 100.
TEST_F(TimersTest, SettingAnIdAgainRestartsIt) {
  SetTimer(wnd, 1, 100);
  clock.Advance(50);
  SetTimer(wnd, 1, 200);
  clock.Advance(400);
  EXPECT_EQ(ticks, (std::vector<Tick>{{1, 250}, {1, 450}}));
}

// Timer 1 kills itself on its third tick, at 30, so a second KillTimer finds nothing. Timer 2
// starts at 1000 with 100 ms and is due at 1100. On its first tick it resets itself to 50 ms, so
// it then fires every 50 until 1300.
TEST_F(TimersTest, AHandlerMayKillOrRestartItsOwnTimer) {
  std::vector<Tick> log;
  HWND self = AllocateHWnd([&](TMessage& m) {
    if (m.Msg != WM_TIMER) return;
    log.emplace_back(m.WParam, clock.Now());
    if (m.WParam == 1 && log.size() == 3) KillTimer(self, 1);
    if (m.WParam == 2 && log.size() == 1) SetTimer(self, 2, 50);
  });
  SetTimer(self, 1, 10);
  clock.Advance(1000);
  EXPECT_EQ(log, (std::vector<Tick>{{1, 10}, {1, 20}, {1, 30}}));
  EXPECT_FALSE(KillTimer(self, 1));

  log.clear();
  SetTimer(self, 2, 100);
  clock.Advance(300);
  EXPECT_EQ(log, (std::vector<Tick>{{2, 1100}, {2, 1150}, {2, 1200}, {2, 1250}, {2, 1300}}));
  DeallocateHWnd(self);
}

// The starter fires at 30 and starts wnd's 100 ms timer, which then counts from 30: 130, then 230.
// Advance stops at 250.
TEST_F(TimersTest, ATimerStartedInACallbackCountsFromThen) {
  HWND starter = AllocateHWnd([&](TMessage& m) {
    if (m.Msg != WM_TIMER) return;
    KillTimer(starter, 9);
    SetTimer(wnd, 1, 100);
  });
  SetTimer(starter, 9, 30);
  clock.Advance(250);
  EXPECT_EQ(ticks, (std::vector<Tick>{{1, 130}, {1, 230}}));
  DeallocateHWnd(starter);
}

// Once the window is gone, KillTimer fails and SetTimer returns 0 for its handle.
TEST_F(TimersTest, ADeallocatedWindowsTimersAreGone) {
  int fired = 0;
  HWND doomed = AllocateHWnd([&](TMessage& m) { fired += m.Msg == WM_TIMER; });
  SetTimer(doomed, 1, 100);
  SetTimer(doomed, 2, 100);
  DeallocateHWnd(doomed);
  clock.Advance(1000);
  EXPECT_EQ(fired, 0);
  EXPECT_FALSE(KillTimer(doomed, 1));
  EXPECT_EQ(SetTimer(doomed, 1, 100), 0u);
}

// The handler throws on every tick, yet 300 ms at 100 ms gives three reports, so the timer stays
// scheduled. The handler is cleared before `reported`, which the lambda captures, goes out of
// scope.
TEST_F(TimersTest, AnExceptionFromATimerIsReportedAndTheTimerGoesOn) {
  std::vector<std::string> reported;
  SetMessageExceptionHandler([&](const std::exception& e) { reported.push_back(e.what()); });
  HWND thrower = AllocateHWnd([](TMessage&) { throw std::runtime_error("tick failed"); });
  SetTimer(thrower, 1, 100);
  clock.Advance(300);
  EXPECT_EQ(reported.size(), 3u);
  DeallocateHWnd(thrower);
  SetMessageExceptionHandler(nullptr);
}

// A TTimer counting its ticks on the fake clock.
class TTimerTest : public ::testing::Test {
protected:
  // Makes an ownerless timer with the given interval whose handler logs the fake time of each tick
  // into `ticks`.
  std::unique_ptr<TTimer> MakeTimer(unsigned interval) {
    auto timer = std::make_unique<TTimer>(nullptr);
    timer->SetInterval(interval);
    timer->SetOnTimer([this](TComponent*) { ticks.push_back(clock.Now()); });
    return timer;
  }

  TFakeClock clock;
  std::vector<int64_t> ticks;
};

TEST_F(TTimerTest, StartsEnabledWithASecond) {
  TTimer timer(nullptr);
  EXPECT_TRUE(timer.Enabled());
  EXPECT_EQ(timer.Interval(), 1000u);
  timer.SetOnTimer([&](TComponent* sender) {
    EXPECT_EQ(sender, &timer);
    ticks.push_back(clock.Now());
  });
  clock.Advance(2000);
  EXPECT_EQ(ticks, (std::vector<int64_t>{1000, 2000}));
}

// In 1000 ms at 100 ms, only the enabled timer that has both an interval and a handler ticks, ten
// times. Each other case gets none.
TEST_F(TTimerTest, RunsOnlyWhenEnabledWithAnIntervalAndAHandler) {
  struct Case {
    bool enabled;
    unsigned interval;
    bool handler;
    size_t ticks;
  };
  for (const Case& c : {Case{true, 100, true, 10}, Case{false, 100, true, 0}, Case{true, 0, true, 0},
                        Case{true, 100, false, 0}}) {
    SCOPED_TRACE(testing::Message() << c.enabled << " " << c.interval << " " << c.handler);
    ticks.clear();
    auto timer = MakeTimer(c.interval);
    timer->SetEnabled(c.enabled);
    if (!c.handler) timer->SetOnTimer(nullptr);
    clock.Advance(1000);
    EXPECT_EQ(ticks.size(), c.ticks);
  }
}

// Trace: the tick at 100 shows that SetEnabled(true) at 50 kept the interval. Disabling at 150 and
// enabling at 650 makes it due at 750. SetInterval(200) at 800 makes it due at 1000. Setting the
// same handler again at 900 moves it to 1100.
TEST_F(TTimerTest, ChangesStartTheIntervalOver) {
  auto timer = MakeTimer(100);
  clock.Advance(50);
  timer->SetEnabled(true);  // no change: the running interval stands
  clock.Advance(50);
  EXPECT_EQ(ticks, (std::vector<int64_t>{100}));

  clock.Advance(50);  // 150
  timer->SetEnabled(false);
  clock.Advance(500);
  timer->SetEnabled(true);  // 650
  clock.Advance(150);
  timer->SetInterval(200);  // 800
  clock.Advance(100);
  timer->SetOnTimer(timer->OnTimer());  // 900
  clock.Advance(200);
  EXPECT_EQ(ticks, (std::vector<int64_t>{100, 750, 1100}));
}

TEST_F(TTimerTest, AFreedTimerNeverFires) {
  auto owner = std::make_unique<TComponent>(nullptr);
  auto* owned = new TTimer(owner.get());
  owned->SetInterval(100);
  owned->SetOnTimer([&](TComponent*) { ticks.push_back(clock.Now()); });
  clock.Advance(100);
  // Destroying the owner frees the owned timer, and no tick of it appears after the one at 100.
  owner.reset();

  // One that frees itself from its own handler, with a second due at the
  // same moment behind it.
  TTimer* self = MakeTimer(100).release();
  self->SetOnTimer([&, self](TComponent*) {
    ticks.push_back(-clock.Now());
    delete self;
  });
  auto other = MakeTimer(100);
  clock.Advance(1000);
  // Both timers were made at 100, so both are due at 200. The self-deleting one logs -200 first.
  // The other still fires at 200 and then every 100 until 1100.
  EXPECT_EQ(ticks, (std::vector<int64_t>{100, -200, 200, 300, 400, 500, 600, 700, 800, 900, 1000,
                                         1100}));
}

// On the real clock, both the raw window timer and a TTimer must reach three ticks within 10000 ms
// of event-loop processing.
TEST(TimerRealClockTest, ATimerFiresOnTheEventLoop) {
  int windowTicks = 0, componentTicks = 0;
  HWND wnd = AllocateHWnd([&](TMessage& m) { windowTicks += m.Msg == WM_TIMER; });
  SetTimer(wnd, 1, 20);
  TTimer timer(nullptr);
  timer.SetInterval(20);
  timer.SetOnTimer([&](TComponent*) { ++componentTicks; });
  EXPECT_TRUE(ProcessEventsUntil([&] { return windowTicks >= 3 && componentTicks >= 3; }, 10000));
  DeallocateHWnd(wnd);
}

}  // namespace
