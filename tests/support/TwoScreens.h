#pragma once
// Two monitors side by side, as the tests run under the name two_screens.*
// have them: Qt's offscreen platform is given the screens of
// two-screens.json beside this file. Elsewhere there is one screen, and the
// tests that need two skip.
#include <QGuiApplication>

#include "platform/forms/Graphics.h"

// The primary, at the left, and a smaller one at its right.
constexpr TRect kScreenA{0, 0, 1280, 800}, kScreenB{1280, 0, 2304, 768};

inline bool OnTwoScreens() { return QGuiApplication::screens().size() == 2; }
