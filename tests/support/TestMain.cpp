// Every test process gets its own configuration and data folders, so the
// registry file and anything the program writes never leak between tests or
// into the user's home, and a Qt application on the offscreen platform.
#include <gtest/gtest.h>

#include <QApplication>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/win/GuardedApplication.h"
#include "platform/win/SessionPlatform.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  std::string base = (std::filesystem::temp_directory_path() / "kalder-test-XXXXXX").string();
  if (!mkdtemp(base.data())) return 2;
  setenv("XDG_CONFIG_HOME", (base + "/config").c_str(), 1);
  setenv("XDG_DATA_HOME", (base + "/data").c_str(), 1);
  setenv("HOME", base.c_str(), 1);
  std::filesystem::create_directory(base + "/run");
  std::filesystem::permissions(base + "/run", std::filesystem::perms::owner_all);
  setenv("XDG_RUNTIME_DIR", (base + "/run").c_str(), 1);
  // Qt's platform is offscreen unless set. Set and empty, as a user who
  // chose none (the Wayland session's tests), it is the program's choice.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  int result;
  {
    TSessionPlatform platform(argc, argv);
    TGuardedApplication<QApplication> app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    result = RUN_ALL_TESTS();
  }
  std::error_code ec;
  std::filesystem::remove_all(base, ec);
  return result;
}
