/*
 * Cuts a text at any of a set of separator characters, with fields numbered from 1, and takes
 * comma items and keywords off the front of a command line, which shrinks in place.
 */
#include "TextFields.h"

#include <algorithm>

#include "platform/rtl/Text.h"

namespace {

bool EstSeparateur(char c, std::string_view separateurs) {
  return separateurs.find(c) != std::string_view::npos;
}

}  // namespace

// Every separator counts, so "a,,b" has 3 fields and "," alone has 2.
int FieldCount(std::string_view texte, std::string_view separateurs) {
  if (texte.empty()) return 0;
  return 1 + int(std::count_if(texte.begin(), texte.end(),
                               [&](char c) { return EstSeparateur(c, separateurs); }));
}

std::string ExtractField(int n, std::string_view texte, std::string_view separateurs) {
  int champ = 1;
  size_t debut = 0;
  // The scan runs one step past the end, so the last field closes at the end of the text. For
  // example, n = 2 in "a;b;c" gives "b"; when n is below 1, no field ever matches.
  for (size_t i = 0; i <= texte.size(); ++i) {
    if (i == texte.size() || EstSeparateur(texte[i], separateurs)) {
      if (champ == n) return std::string(texte.substr(debut, i - debut));
      ++champ;
      debut = i + 1;
    }
  }
  return {};
}

int SplitFields(std::string_view texte, std::string_view separateurs, std::vector<std::string>& champs,
                int dernier) {
  // A negative dernier returns 1 and leaves champs untouched. champs can grow here but never
  // shrinks.
  if (dernier < 0) return 1;
  if (champs.size() < size_t(dernier) + 1) champs.resize(size_t(dernier) + 1);
  std::fill(champs.begin(), champs.begin() + dernier + 1, std::string());
  int k = 0;
  for (char c : texte) {
    if (EstSeparateur(c, separateurs)) {
      // The scan stops at the first separator past dernier, so the count can be short. For
      // example, "a,b,c,d" with dernier 1 fills "a" and "b" and returns 3, not 4.
      if (++k > dernier) break;
    } else {
      champs[size_t(k)] += c;
    }
  }
  return 1 + k;
}

// The first separator of each run is kept, so "a,,,b" becomes "a,b", and a leading run shrinks to
// one separator.
std::string SqueezeDelimiters(std::string_view texte, std::string_view separateurs) {
  std::string resultat;
  bool precedentSeparateur = false;
  for (char c : texte) {
    bool separateur = EstSeparateur(c, separateurs);
    if (!(separateur && precedentSeparateur)) resultat += c;
    precedentSeparateur = separateur;
  }
  return resultat;
}

std::string NextCommaItem(std::string& ligne) {
  size_t virgule = ligne.find(',');
  if (virgule == std::string::npos) {
    std::string tout = Trim(ligne);
    ligne.clear();
    return tout;
  }
  std::string item = Trim(std::string_view(ligne).substr(0, virgule));
  ligne = Trim(std::string_view(ligne).substr(virgule + 1));
  return item;
}

bool StripKeyword(std::string_view motCle, std::string& ligne) {
  // No word boundary is checked: "SET" also comes off "SETUP x", which leaves "UP x".
  if (!StartsText(motCle, ligne)) return false;
  ligne = Trim(std::string_view(ligne).substr(motCle.size()));
  return true;
}

int FindKeyword(const std::vector<std::string>& motsCles, int dernier, std::string& ligne) {
  // The first match in list order wins, so a keyword that begins a later one hides it. Both
  // dernier and the list size bound the search.
  for (int i = 0; i <= dernier && i < int(motsCles.size()); ++i)
    if (StripKeyword(motsCles[size_t(i)], ligne)) return i;
  return -1;
}
