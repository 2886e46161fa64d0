#pragma once
// Hot keys: a key the program takes for itself in whichever of its windows
// has the keyboard, before any control sees it, reported to one window as
// WM_HOTKEY (WParam = the hot key's identifier, LParam = its modifiers in the
// low word and its virtual key in the high word). User-interface thread only.
//
// Only the program's own windows are watched (no grab of the desktop's
// keyboard), and none while a modal window is up: the key belongs to that
// window then.
#include <cstdint>

#include "platform/win/Messages.h"

constexpr unsigned MOD_ALT = 1, MOD_CONTROL = 2, MOD_SHIFT = 4;

// False when that key is already a hot key (of any window) or the identifier
// is already taken for this window.
bool RegisterHotKey(HWND wnd, int id, unsigned modifiers, uint16_t virtualKey);
// False when the window has no hot key of that identifier.
bool UnregisterHotKey(HWND wnd, int id);
