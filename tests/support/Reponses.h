// The automation server's replies, as a script reads them: lines joined by
// CR, a command's final line starting with ".", "!" or "?".
#pragma once

#include <string>

inline int LignesFinales(const std::string& reponses) {
  int n = 0;
  for (size_t debut = 0; debut < reponses.size();) {
    size_t fin = reponses.find('\r', debut);
    if (fin == std::string::npos) fin = reponses.size();
    if (fin > debut && std::string(".!?").find(reponses[debut]) != std::string::npos) ++n;
    debut = fin + 1;
  }
  return n;
}
