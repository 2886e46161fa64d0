#pragma once
// Benches run where no display is (a server, a CI machine): on Qt's
// offscreen platform then, unless a platform is named. Nobody is there to
// click a message box either: a box during a bench is a failure.
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "platform/forms/Dialogs.h"

inline void PlateformeSansEcran() {
  auto defini = [](const char* variable) {
    const char* v = std::getenv(variable);
    return v && *v;
  };
  if (!defini("DISPLAY") && !defini("WAYLAND_DISPLAY")) setenv("QT_QPA_PLATFORM", "offscreen", 0);
}

// The bench's name, and the text of its first message box if one came.
struct TBoites {
  std::string Banc;
  std::optional<std::string> Premiere;
};
inline TBoites& Boites() {
  static TBoites boites;
  return boites;
}

// From here on a box is answered as one closed without a choice, and the
// first one's text kept for BoiteOuverte.
inline void BoitesEnEchec(const char* banc) {
  Boites().Banc = banc;
  SetMessageBoxHook([](const TMessageBoxRequest& r) {
    if (!Boites().Premiere) Boites().Premiere = r.Text;
    return mrCancel;
  });
}

// Whether a box came; when one did, the bench's error names it.
inline bool BoiteOuverte() {
  if (!Boites().Premiere) return false;
  std::fprintf(stderr, "%s: a message box came: %s\n", Boites().Banc.c_str(), Boites().Premiere->c_str());
  return true;
}
