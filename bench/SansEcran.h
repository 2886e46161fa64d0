#pragma once
// Benches run where no display is (a server, a CI machine): on Qt's
// offscreen platform then, unless a platform is named.
#include <cstdlib>

inline void PlateformeSansEcran() {
  auto defini = [](const char* variable) {
    const char* v = std::getenv(variable);
    return v && *v;
  };
  if (!defini("DISPLAY") && !defini("WAYLAND_DISPLAY")) setenv("QT_QPA_PLATFORM", "offscreen", 0);
}
