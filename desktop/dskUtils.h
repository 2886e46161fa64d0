#pragma once
// Support routines of the desktop components: which system the program runs
// on, the keyboard state, showing and hiding the whole application, and the
// registration of the components with the class registry.
#include <string>

#include "platform/forms/Controls.h"
#include "platform/win/Messages.h"

// The Windows release the components were written against. Outside Windows
// the kind is dwkUnknown, which every test takes as the newest.
enum TdskWindowsKind {
  dwkUnknown = 0,
  dwkNT3 = 1,
  dwkWin95 = 2,
  dwkWin95OSR2 = 3,
  dwkNT4 = 4,
  dwkWin98 = 5,
  dwkWin98SE = 6,
  dwkWinMe = 7,
  dwkWin2000 = 8,
  dwkWinXP = 9,
  dwkServer2003 = 10,
};

enum TdskPlatform { dpWin32s, dpWin9x, dpNT, dpOther };

// The kind of a release from what the system reports about itself.
TdskWindowsKind dskWindowsKindOf(TdskPlatform platform, int major, int minor,
                                 const std::string& servicePack);

// The kind of the running system (dwkUnknown here), and the flags the
// components test.
TdskWindowsKind dskWindowsKind();
bool dskIsWin9x();
bool dskIsWinNT();
bool dskIsWin98OrLater();
bool dskIsWin2000OrLater();
bool dskIsWinXPOrLater();
// For tests: the components behave as on that release until set back to
// dwkUnknown.
void dskSetWindowsKind(TdskWindowsKind kind);

// Shift, Ctrl and Alt held down now (ssShift, ssCtrl, ssAlt).
TShiftState dskShiftState();

// The application shown normally (a minimized main form restored) or hidden:
// the main form made visible or invisible. Nothing without a main form.
void dskShowApplication();
void dskHideApplication();

// The message the notification area sends when it starts again; kept when
// the components are registered.
UINT dskTaskbarCreatedMessage();

// Registers the desktop components and their bases with the class registry
// (a form file may name them), each only when no class of that name is
// registered yet. Harmless to call again.
void dskRegisterComponents();
// The part of it that registers the components besides the tray icon
// (dskRegistration.cpp).
void dskRegisterFurtherComponents();
