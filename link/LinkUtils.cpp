/*
 * Gives the link a clock that tests can replace, coarse timers built on it, a one-message pump and
 * the platform name; NewTimer and TimerExpired both read Ticks, so a timer's start and expiry are
 * in the same 55 ms units.
 */
#include "LinkUtils.h"

#include <sys/utsname.h>

#include <algorithm>
#include <chrono>

#include "platform/win/Messages.h"

namespace {

uint64_t (*clockSource)() = nullptr;

// Whole 55 ms ticks: 1100 ms gives 20, and 1154 ms still gives 20.
uint64_t Ticks() { return LinkTimeGetTime() / 55; }

}  // namespace

uint64_t LinkTimeGetTime() {
  if (clockSource) return clockSource();
  using namespace std::chrono;
  return uint64_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void SetLinkClock(uint64_t (*source)()) { clockSource = source; }

void NewTimer(EventTimer& et, uint64_t ticks) {
  et.StartTicks = Ticks();
  et.ExpireTicks = et.StartTicks + std::min(ticks, MAX_TIMER_TICKS);
}

// Strictly later: a timer started at tick 20 for 0 ticks counts as expired from tick 21.
bool TimerExpired(const EventTimer& et) { return Ticks() > et.ExpireTicks; }

uint32_t SafeYield() {
  MSG msg;
  if (!PeekMessage(msg, true)) return 0;
  if (msg.message == WM_QUIT) {
    PostQuitMessage(int(msg.wParam));
  } else {
    DispatchMessage(msg);
  }
  return (msg.message & 0xFFFF) | (uint32_t(msg.hwnd & 0xFFFF) << 16);
}

std::string PlatformName() {
  utsname u;
  if (uname(&u) != 0) return "Unknown";
  std::string release = u.release;  // "6.1.0-28-amd64": major.minor first
  size_t end = release.find_first_not_of("0123456789.");
  std::string numbers = release.substr(0, end);
  // For "6.1.0" the second dot is at index 3, leaving "6.1"; a bare "6" has no dot and stays
  // whole.
  size_t second = numbers.find('.', numbers.find('.') + 1);
  std::string majorMinor = numbers.substr(0, second);
  return std::string(u.sysname) + " " + majorMinor + " " + u.version;
}
