#pragma once
// The root node the fuzz targets load definition files under, made once. Its
// modem component registers itself in the settings: these point where no
// folder can be made, so they stay in memory and no file of the user's is
// written while fuzzing.
#include <cstdlib>

#include "core/Kalder.h"

inline TKalder* RacineFuzz() {
  static TKalder* const racine = [] {
    ::setenv("XDG_CONFIG_HOME", "/proc/kalder-fuzz", 1);
    return CreerNoeud<TKalder>(nullptr);
  }();
  return racine;
}
