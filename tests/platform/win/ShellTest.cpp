// The desktop's opener, as the program's "edit" commands use it ("Editer
// fichier KQD", "Ouvrir SAM avec le bloc notes", the language file).
#include "platform/win/Shell.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/rtl/Files.h"
#include "tests/support/EventLoop.h"

namespace {

// xdg-open of the machine (scripts/setup installs xdg-utils) opens a file
// with the desktop's program for it. Here no desktop is named, so it falls
// back on $BROWSER: a command that only marks the file as opened.
TEST(OuvrirDansEditeur, TheDesktopsOpenerIsInstalledAndOpensTheFile) {
  for (const char* desktop : {"DISPLAY", "WAYLAND_DISPLAY", "XDG_CURRENT_DESKTOP", "DESKTOP_SESSION",
                              "XDG_SESSION_DESKTOP", "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID"})
    unsetenv(desktop);
  setenv("BROWSER", "touch %s.ouvert", 1);
  ForceDirectories(UserDataFolder());
  const std::string fichier = UserDataFolder() + "/orve.kqd";
  WriteFileAtomic(fichier, "[Kalder]\n");
  bool echec = false;
  ASSERT_TRUE(OuvrirDansEditeur(fichier, [&] { echec = true; })) << "xdg-open is missing (package xdg-utils)";
  EXPECT_TRUE(ProcessEventsUntil([&] { return FileExists(fichier + ".ouvert") || echec; }, 10000));
  EXPECT_FALSE(echec);
}

}  // namespace
