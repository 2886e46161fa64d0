/*
 * Keeps the system kind in a file-level value read by the version tests, maps the version numbers
 * a system reports to a kind, shows or hides the main form, and caches the notification area's
 * restart message before registering the tray icon class. Within this file dskSetWindowsKind is
 * the only writer of the kind, so until it is called every OrLater test answers true.
 */
#include "desktop/dskUtils.h"

#include "desktop/dskTrayIcons.h"
#include "platform/forms/Classes.h"
#include "platform/forms/Forms.h"
#include "platform/shell/ShellIcon.h"
#include "platform/win/Application.h"

namespace {

// Starts as dwkUnknown, so dskIsWin9x and dskIsWinNT answer false until dskSetWindowsKind sets a
// release.
TdskWindowsKind windowsKind = dwkUnknown;

// Unknown counts as newer than every release the table knows.
bool AtLeast(TdskWindowsKind kind) { return windowsKind == dwkUnknown || windowsKind >= kind; }

// Zero means not fetched yet.
UINT taskbarCreated = 0;

}  // namespace

// Win9x releases are told apart by minor version and service pack (minor 10 with "A" gives
// dwkWin98SE, otherwise dwkWin98). NT releases go by major version, and any 5.x beyond 5.1 counts
// as dwkServer2003.
TdskWindowsKind dskWindowsKindOf(TdskPlatform platform, int major, int minor, const std::string& servicePack) {
  if (platform == dpWin9x) {
    if (minor == 0) return servicePack == "B" ? dwkWin95OSR2 : dwkWin95;
    if (minor == 10) return servicePack == "A" ? dwkWin98SE : dwkWin98;
    if (minor == 90) return dwkWinMe;
    return dwkUnknown;
  }
  if (platform == dpNT) {
    if (major == 3) return dwkNT3;
    if (major == 4) return dwkNT4;
    if (major == 5) {
      if (minor == 0) return dwkWin2000;
      if (minor == 1) return dwkWinXP;
      return dwkServer2003;
    }
  }
  return dwkUnknown;
}

TdskWindowsKind dskWindowsKind() { return windowsKind; }

bool dskIsWin9x() {
  switch (windowsKind) {
    case dwkWin95:
    case dwkWin95OSR2:
    case dwkWin98:
    case dwkWin98SE:
    case dwkWinMe: return true;
    default: return false;
  }
}

bool dskIsWinNT() {
  switch (windowsKind) {
    case dwkNT3:
    case dwkNT4:
    case dwkWin2000:
    case dwkWinXP:
    case dwkServer2003: return true;
    default: return false;
  }
}

bool dskIsWin98OrLater() { return AtLeast(dwkWin98); }
bool dskIsWin2000OrLater() { return AtLeast(dwkWin2000); }
bool dskIsWinXPOrLater() { return AtLeast(dwkWinXP); }

void dskSetWindowsKind(TdskWindowsKind kind) { windowsKind = kind; }

TShiftState dskShiftState() { return KeyboardShiftState(); }

void dskShowApplication() {
  TForm* main = Application ? Application->MainForm() : nullptr;
  if (!main) return;
  // A minimized form is restored first, so that showing it brings it back at normal size.
  if (main->WindowState() == wsMinimized) main->SetWindowState(wsNormal);
  main->SetVisible(true);
}

void dskHideApplication() {
  TForm* main = Application ? Application->MainForm() : nullptr;
  if (main && main->Visible()) main->SetVisible(false);
}

// A zero answer leaves the cache empty, so the next call asks again.
UINT dskTaskbarCreatedMessage() {
  if (!taskbarCreated) taskbarCreated = TaskbarCreatedMessage();
  return taskbarCreated;
}

void dskRegisterComponents() {
  dskTaskbarCreatedMessage();
  // A class a form file names already (registered by someone else) is left
  // as it is.
  if (!FindClass("TdskTrayIcon")) RegisterComponentClass<TdskTrayIcon>("TdskTrayIcon");
  dskRegisterFurtherComponents();
}
