/*
 * Picks the Qt platform for the session when nothing else names one. PlatformToChoose returns
 * "xcb;wayland" only when QT_QPA_PLATFORM is empty or unset, no platform argument with a name is
 * given, and DISPLAY is set. TSessionPlatform puts that choice into the process environment, and
 * its destructor removes it only if the constructor set it.
 */
#include "platform/win/SessionPlatform.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>

namespace {

constexpr const char* kPlatformVariable = "QT_QPA_PLATFORM";

// Qt takes `-platform NAME` and `--platform NAME`, the name as the next
// argument.
bool PlatformArgument(const std::vector<std::string>& arguments) {
  auto named = [](const std::string& a) { return a == "-platform" || a == "--platform"; };
  auto at = std::find_if(arguments.begin(), arguments.end(), named);
  // A final "-platform" with no name after it does not count, so a platform is still chosen.
  return at != arguments.end() && std::next(at) != arguments.end();
}

std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

}  // namespace

std::string PlatformToChoose(const TPlatformSituation& s) {
  if (!s.qpaPlatform.empty() || PlatformArgument(s.arguments) || s.display.empty()) return {};
  return "xcb;wayland";
}

TSessionPlatform::TSessionPlatform(int argc, char** argv) {
  TPlatformSituation situation{Variable(kPlatformVariable), Variable("DISPLAY"), {}};
  if (argc > 1) situation.arguments.assign(argv + 1, argv + argc);
  std::string platform = PlatformToChoose(situation);
  // chosen_ stays false if setenv fails, so the destructor leaves the variable alone.
  chosen_ = !platform.empty() && setenv(kPlatformVariable, platform.c_str(), 1) == 0;
}

TSessionPlatform::~TSessionPlatform() {
  if (chosen_) unsetenv(kPlatformVariable);
}
