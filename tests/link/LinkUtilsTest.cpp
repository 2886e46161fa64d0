/*
 * Checks link timers against a fake millisecond clock, SafeYield on posted and quit messages, and
 * the platform name. The fixture installs FakeClock in SetUp and removes it in TearDown, so
 * fakeNow alone drives the timers within each test.
 */
#include "link/LinkUtils.h"

#include <gtest/gtest.h>

#include "platform/win/Messages.h"

namespace {

uint64_t fakeNow = 0;
uint64_t FakeClock() { return fakeNow; }

struct LinkClock : testing::Test {
  void SetUp() override { SetLinkClock(FakeClock); }
  void TearDown() override { SetLinkClock(nullptr); }
};

}  // namespace

TEST_F(LinkClock, TimerExpiresAfterItsTicks) {
  // Ticks are 55 ms here: 36 ticks are 1980 ms. At exactly that point the timer has not expired;
  // one tick later it has.
  fakeNow = 1000 * 55;
  EventTimer et;
  NewTimer(et, 36);
  EXPECT_FALSE(TimerExpired(et));
  fakeNow += 36 * 55;
  EXPECT_FALSE(TimerExpired(et));
  fakeNow += 55;
  EXPECT_TRUE(TimerExpired(et));
}

TEST_F(LinkClock, LongTimerIsClipped) {
  fakeNow = 0;
  EventTimer et;
  NewTimer(et, MAX_TIMER_TICKS * 4);
  // Whatever is asked for, the span is at most MAX_TIMER_TICKS.
  EXPECT_EQ(et.ExpireTicks - et.StartTicks, MAX_TIMER_TICKS);
}

TEST_F(LinkClock, TimerAcrossTheOld32BitWrapExpiresOnTime) {
  fakeNow = 0xFFFFFFFFull - 100;  // 100 ms before a 32-bit millisecond clock would wrap
  EventTimer et;
  NewTimer(et, 4);  // 220 ms
  EXPECT_FALSE(TimerExpired(et));
  fakeNow += 400;
  // 400 ms later the 64-bit clock is past 2^32 and the 220 ms timer is seen as expired.
  EXPECT_TRUE(TimerExpired(et));
}

TEST(SafeYield, DispatchesOneMessageAndKeepsQuit) {
  std::vector<UINT> recus;
  HWND wnd = AllocateHWnd([&](TMessage& m) { recus.push_back(m.Msg); });
  PostMessage(wnd, WM_USER + 1, 0, 0);
  PostQuitMessage(3);
  // The low 16 bits of the result are the message handled.
  EXPECT_EQ(SafeYield() & 0xFFFF, uint32_t(WM_USER + 1));
  EXPECT_EQ(recus, std::vector<UINT>{WM_USER + 1});
  EXPECT_EQ(SafeYield() & 0xFFFF, uint32_t(WM_QUIT));
  MSG msg;
  // The quit message was left in the queue. PeekMessage with true removes it, so the next
  // SafeYield finds nothing and returns 0.
  ASSERT_TRUE(PeekMessage(msg, true));  // the quit message is still there for the main loop
  EXPECT_EQ(msg.message, UINT(WM_QUIT));
  EXPECT_EQ(SafeYield(), 0u);
  DeallocateHWnd(wnd);
}

TEST(PlatformName, NamesTheSystemAndItsVersion) {
  std::string nom = PlatformName();
  EXPECT_EQ(nom.rfind("Linux ", 0), 0u) << nom;
  EXPECT_NE(nom.find('.'), std::string::npos) << nom;
}
