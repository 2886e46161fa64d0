// The automation server's replies, as a script reads them: lines joined by
// CR, a command's final line starting with ".", "!" or "?".
#pragma once

#include <string>
#include <vector>

// The final lines among the replies, in order.
inline std::vector<std::string> Finales(const std::string& reponses) {
  std::vector<std::string> finales;
  for (size_t debut = 0; debut < reponses.size();) {
    size_t fin = reponses.find('\r', debut);
    if (fin == std::string::npos) fin = reponses.size();
    if (fin > debut && std::string(".!?").find(reponses[debut]) != std::string::npos)
      finales.push_back(reponses.substr(debut, fin - debut));
    debut = fin + 1;
  }
  return finales;
}
