#pragma once
// What the serial and modem link shares: a millisecond clock, coarse timers
// counted in 55 ms ticks, a one-message pump for waits in the user-interface
// thread, and the platform name written at the top of the link's log.
#include <cstdint>
#include <string>

#include "platform/rtl/Files.h"

// Milliseconds of a monotonic clock. 64 bits: it never wraps, so a timer that
// runs across what used to be the 32-bit wrap still expires on time.
uint64_t LinkTimeGetTime();
// Tests replace the clock; nullptr gives the real one back.
void SetLinkClock(uint64_t (*source)());

// The longest coarse timer, in 55 ms ticks (about 24.8 days).
constexpr uint64_t MAX_TIMER_TICKS = 39045157;
// Ticks of the grace wait when the port's threads are stopped (about 2 s).
constexpr uint64_t STOP_GRACE_TICKS = 36;

struct EventTimer {
  uint64_t StartTicks = 0;
  uint64_t ExpireTicks = 0;
};

void NewTimer(EventTimer& et, uint64_t ticks);  // clipped to MAX_TIMER_TICKS
bool TimerExpired(const EventTimer& et);

// Handles one pending window message, if any, so the user interface keeps
// breathing while the link waits. A quit message is put back so the main
// loop still ends. Returns 0 for an empty queue, else the message number in
// the low word and the low word of its window handle in the high word.
uint32_t SafeYield();

inline bool FlagIsSet(uint32_t flags, uint32_t mask) { return (flags & mask) != 0; }
inline bool ExistFile(const std::string& name) { return FileExists(name); }

// "Linux 6.1 #1 SMP ..." for the log header: system, major.minor, build text.
std::string PlatformName();
