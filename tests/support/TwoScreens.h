#pragma once
// Two monitors side by side, as the tests run under the name two_screens.*
// have them: Qt's offscreen platform is given the screens of
// two-screens.json beside this file, or a high-density pair of them (the
// same desk in screen pixels times the scale, at a logical DPI to match:
// two_screens.echelle2.*, two_screens.echelle15.*). Elsewhere there is one
// screen, and the tests that need two skip.
//
// The tests read the monitors as Qt reports them, in the program's units:
// at a scale Qt keeps the second monitor's corner where it is in screen
// pixels, so the two no longer touch in the program's units.
#include <QGuiApplication>
#include <QScreen>

#include "platform/forms/Graphics.h"

inline bool OnTwoScreens() { return QGuiApplication::screens().size() == 2; }

// One monitor: all of it, and the part windows may cover (less the
// desktop's panels).
struct Monitor {
  TRect bounds, workArea;
};

inline Monitor Reported(const QScreen* s) {
  auto units = [](QRect r) { return Bounds(r.x(), r.y(), r.width(), r.height()); };
  return {units(s->geometry()), units(s->availableGeometry())};
}

// The primary, at the left.
inline Monitor FirstScreen() { return Reported(QGuiApplication::primaryScreen()); }

// The other one, smaller, at its right.
inline Monitor SecondScreen() {
  for (const QScreen* s : QGuiApplication::screens())
    if (s != QGuiApplication::primaryScreen()) return Reported(s);
  return FirstScreen();
}
