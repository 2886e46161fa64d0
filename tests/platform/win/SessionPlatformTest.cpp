// The platform the program asks Qt for, from its environment and command
// line: X11 wherever an X server is at hand, unless the user chose.
#include "platform/win/SessionPlatform.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Case {
  const char* what;
  TPlatformSituation situation;
  std::string chosen;
};

TEST(PlatformToChoose, X11WhereAnXServerIsAtHandUnlessTheUserChose) {
  const std::vector<Case> cases = {
      {"a Wayland session with its Xwayland", {"", ":0", {}}, "xcb;wayland"},
      {"an X11 session, the program's arguments", {"", ":1", {"/DEVICE:COM1", "/COUNTRY:FR"}}, "xcb;wayland"},
      {"no X server: Qt's choice stands (Wayland)", {"", "", {}}, ""},
      {"the user chose Wayland", {"wayland", ":0", {}}, ""},
      {"the user chose offscreen", {"offscreen", ":0", {}}, ""},
      {"the user chose X11 himself", {"xcb", ":0", {}}, ""},
      {"-platform on the command line", {"", ":0", {"-platform", "wayland"}}, ""},
      {"--platform on the command line", {"", ":0", {"/DEVICE:COM1", "--platform", "wayland"}}, ""},
      {"-platform with no name after it is no choice (Qt ignores it)", {"", ":0", {"-platform"}}, "xcb;wayland"},
      {"a platform named as an argument's value is no choice", {"", ":0", {"/DEVICE:wayland"}}, "xcb;wayland"},
  };
  for (const Case& c : cases) EXPECT_EQ(PlatformToChoose(c.situation), c.chosen) << c.what;
}

}  // namespace
