#include "windows/FichiersCapture.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <cstdint>
#include <cstring>
#include <functional>

#include "platform/rtl/Encoding.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Text.h"

namespace {

constexpr const char* kConfig = "Config";
constexpr const char* kData = "Data";
// More curves than anyone superposes: a larger count is a damaged file, and
// would make that many empty curves.
constexpr int kMaxCourbes = 4096;
// Twenty minutes of 16 curves at a fast line.
constexpr size_t kMaxEchantillonsReserves = size_t(1) << 24;

template <class F>
std::string Joindre(const std::vector<TCourbeCapture>& courbes, F texte) {
  std::string s;
  for (size_t i = 0; i < courbes.size(); ++i) {
    if (i) s += ',';
    s += texte(courbes[i]);
  }
  return s;
}

// Samples are whole numbers in the file; rounding halves to even, as the
// values were rounded when they were first written. One too large for an
// integer is written as a real, which reads back the same.
constexpr size_t kTailleEntier = 24;

// v < 10^8 in decimal without a branch on its length: its eight digits made
// at once in the bytes of one word, then the leading zeros dropped. Writes
// eight bytes at p.
char* HuitChiffres(char* p, uint32_t v) {
  uint64_t x = v / 10000 | uint64_t(v % 10000) << 32;     // two halves of four digits
  uint64_t centaines = (x * 10486 >> 20) & 0x0000007F0000007F;  // each half / 100
  x = centaines | (x - centaines * 100) << 16;             // four pairs of digits
  uint64_t dizaines = (x * 103 >> 10) & 0x000F000F000F000F;   // each pair / 10
  x = dizaines | (x - dizaines * 10) << 8;                 // eight digits, first in the low byte
  int zeros = x ? std::countr_zero(x) / 8 : 7;
  uint64_t texte = (x | 0x3030303030303030) >> (8 * zeros);
  std::memcpy(p, &texte, 8);
  return p + 8 - zeros;
}

char* EcrireEntier(char* p, double v) {
  if (v > -1e15 && v < 1e15) {
    auto entier = int64_t(v);  // nearly always the sample itself
    if (double(entier) != v) entier = int64_t(std::nearbyint(v));
    if (std::endian::native == std::endian::little && entier >= 0 && entier < 100000000)
      return HuitChiffres(p, uint32_t(entier));
    return std::to_chars(p, p + kTailleEntier, entier).ptr;
  }
  return std::to_chars(p, p + kTailleEntier, std::nearbyint(v)).ptr;
}

// The key of data row i, without allocating.
std::string_view Cle(char (&tampon)[24], int64_t i) {
  return std::string_view(tampon, size_t(std::to_chars(tampon, tampon + sizeof tampon, i).ptr - tampon));
}

std::string_view SansBlancs(std::string_view s) {
  while (!s.empty() && (unsigned char)s.front() <= ' ') s.remove_prefix(1);
  while (!s.empty() && (unsigned char)s.back() <= ' ') s.remove_suffix(1);
  return s;
}

// An empty field: the curve has ended. No sample read is ever NaN.
constexpr double kFinie = std::numeric_limits<double>::quiet_NaN();

// A sample, kFinie for an empty field; false when the field is no finite
// number.
bool Echantillon(std::string_view champ, double& valeur) {
  champ = SansBlancs(champ);
  valeur = kFinie;
  if (champ.empty()) return true;
  if (champ.front() == '+') champ.remove_prefix(1);
  double v;
  auto [fin, ec] = std::from_chars(champ.data(), champ.data() + champ.size(), v);
  if (ec != std::errc() || fin != champ.data() + champ.size() || !std::isfinite(v)) return false;
  valeur = v;
  return true;
}

// The digits from `p` on, at most 18 of them: their value, and where they
// end. Eight at a time where the text has room for it.
const char* Chiffres(const char* p, const char* fin, int64_t& v) {
  v = 0;
  const char* limite = p + std::min<ptrdiff_t>(fin - p, 18);
  if constexpr (std::endian::native == std::endian::little) {
    constexpr uint64_t kHaut = 0xF0F0F0F0F0F0F0F0, kTrente = 0x3030303030303030;
    static constexpr uint64_t kPuissances[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};
    while (limite - p >= 8) {
      uint64_t w;
      std::memcpy(&w, p, 8);
      // A byte is a digit when it is 0x30-0x3F and, plus 6, still is.
      uint64_t autres = ((w & kHaut) ^ kTrente) | (((w + 0x0606060606060606) & kHaut) ^ kTrente);
      int k = autres ? std::countr_zero(autres) / 8 : 8;
      if (k == 0) return p;
      uint64_t x = k == 8 ? w : w << (8 * (8 - k));  // the digits, behind leading zeros
      x = (x & 0x0F0F0F0F0F0F0F0F) * 2561 >> 8;
      x = (x & 0x00FF00FF00FF00FF) * 6553601 >> 16;
      x = (x & 0x0000FFFF0000FFFF) * 42949672960001 >> 32;
      v = v * int64_t(kPuissances[k]) + int64_t(x);
      p += k;
      if (k < 8) return p;
    }
  }
  while (p < limite && unsigned(*p - '0') < 10) v = v * 10 + (*p++ - '0');
  return p;
}

// The sample of the field of `ligne` at `p`, which moves to the "," or the
// end that closes it.
bool Champ(std::string_view ligne, size_t& p, double& valeur) {
  // Whole numbers are what files hold: read in the pass that finds the comma.
  const char* d = ligne.data();
  size_t n = ligne.size(), q = p;
  bool moins = q < n && d[q] == '-';
  if (q < n && (d[q] == '-' || d[q] == '+')) ++q;
  int64_t v;
  size_t fin = size_t(Chiffres(d + q, d + n, v) - d);
  if (fin > q && (fin == n || d[fin] == ',')) {
    valeur = double(moins ? -v : v);
    p = fin;
    return true;
  }
  fin = std::min(ligne.find(',', p), n);
  bool lu = Echantillon(ligne.substr(p, fin - p), valeur);
  p = fin;
  return lu;
}

// The items of a list, trimmed as a hand-edited "A, B" means them.
std::vector<std::string> Items(const TMemIniFile& ini, const char* cle) {
  std::vector<std::string> items = SplitString(ini.ReadString(kConfig, cle, ""), ',');
  for (std::string& item : items) item = Trim(item);
  return items;
}

// The items of a list, only when there is one per curve.
bool Liste(const TMemIniFile& ini, const char* cle, size_t n, std::vector<std::string>& items) {
  if (!ini.ValueExists(kConfig, cle)) return false;
  items = Items(ini, cle);
  return items.size() == n;
}

// A real of the file: "nan" or "inf" would make every value of the curve so.
bool Reel(const std::string& texte, double& valeur) { return TryStrToFloat(texte, valeur) && std::isfinite(valeur); }

// Reals of a list; false (defaults kept) when one is not a number.
bool Reels(const std::vector<std::string>& items, std::vector<double>& valeurs) {
  valeurs.resize(items.size());
  for (size_t i = 0; i < items.size(); ++i)
    if (!Reel(items[i], valeurs[i])) return false;
  return true;
}

// Little-endian reader that refuses to run past the end.
class Lecteur {
public:
  explicit Lecteur(std::string_view octets) : o_(octets) {}
  bool Fin() const { return p_ >= o_.size(); }
  size_t Position() const { return p_; }
  bool Reste(size_t n) const { return o_.size() - p_ >= n; }
  bool Sauter(size_t n) {
    if (!Reste(n)) return false;
    p_ += n;
    return true;
  }
  bool Octet(uint8_t& v) {
    if (!Reste(1)) return false;
    v = uint8_t(o_[p_++]);
    return true;
  }
  bool Mot(uint16_t& v) {
    if (!Reste(2)) return false;
    v = uint16_t(uint8_t(o_[p_]) | uint8_t(o_[p_ + 1]) << 8);
    p_ += 2;
    return true;
  }
  bool Reel(double& v) {
    if (!Reste(8)) return false;
    uint64_t bits = 0;
    for (int i = 7; i >= 0; --i) bits = bits << 8 | uint8_t(o_[p_ + size_t(i)]);
    std::memcpy(&v, &bits, sizeof v);
    p_ += 8;
    return true;
  }
  // A length byte and its characters (Windows-1252).
  bool Chaine(size_t place, std::string& s) {
    uint8_t longueur;
    if (!Reste(1 + place) || !Octet(longueur)) return false;
    s = Trim(Cp1252ToUtf8(o_.substr(p_, std::min<size_t>(longueur, place))));
    p_ += place;
    return true;
  }

private:
  std::string_view o_;
  size_t p_ = 0;
};

constexpr size_t kTexteCourt = 10;

}  // namespace

bool CorrigerConversion(TCourbeCapture& courbe) {
  bool corrige = false;
  for (double* v : {&courbe.Ratio, &courbe.Cadence}) {
    if (!(*v > 0) || !std::isfinite(*v)) {
      *v = 1.0;
      corrige = true;
    }
  }
  return corrige;
}

void EcrireCpc(const TCapture& capture, const std::function<void(std::string_view)>& ecrire) {
  const auto& c = capture.Courbes;
  size_t lignes = 0;
  for (const TCourbeCapture& k : c) lignes = std::max(lignes, k.Bruts.size());
  // Given on in pieces of about this size: a long capture is never in memory
  // twice, and the piece stays in the processor's cache.
  constexpr size_t kMorceau = size_t(1) << 18;
  std::string t;
  t.reserve(kMorceau + 256);
  auto cle = [&](const char* nom, std::string_view valeur) {
    t.append(nom).append("=");
    // A line break would end the line there and make the rest a key.
    for (char ch : valeur) t += ch == '\n' || ch == '\r' ? ' ' : ch;
    t += '\n';
  };
  t.append("[").append(kConfig).append("]\n");
  cle("Version", "1");
  cle("TitreCourbe", capture.Titre);
  cle("Mesures", IntToStr(int64_t(c.size())));
  cle("Titre", Joindre(c, [](const TCourbeCapture& k) { return k.Titre; }));
  cle("Zero", Joindre(c, [](const TCourbeCapture& k) { return FloatToStr(k.Zero); }));
  cle("Ratio", Joindre(c, [](const TCourbeCapture& k) { return FloatToStr(k.Ratio); }));
  cle("Unite", Joindre(c, [](const TCourbeCapture& k) { return k.Unite; }));
  if (!c.empty()) cle("Temps", FloatToStr(c[0].Cadence) + "," + c[0].UniteTemps);
  cle("Origine", Joindre(c, [](const TCourbeCapture& k) { return FloatToStr(k.OrigineTemps); }));
  t.append("\n[").append(kData).append("]\n");
  // Each row made in one buffer with room for its longest form.
  std::vector<char> ligne(kTailleEntier + 2 + c.size() * (kTailleEntier + 1));
  for (size_t i = 0; i < lignes; ++i) {
    char* p = std::to_chars(ligne.data(), ligne.data() + kTailleEntier, i).ptr;
    *p++ = '=';
    for (size_t j = 0; j < c.size(); ++j) {
      if (j) *p++ = ',';
      if (i < c[j].Bruts.size()) p = EcrireEntier(p, c[j].Bruts[i]);
    }
    *p++ = '\n';
    t.append(ligne.data(), size_t(p - ligne.data()));
    if (t.size() >= kMorceau) {
      ecrire(t);
      t.clear();
    }
  }
  ecrire(t);
}

TCapture LireCpc(const TMemIniFile& ini) {
  TCapture capture;
  // Absent, there are no curves; present, it must be a count.
  int n = ini.ReadInteger(kConfig, "Mesures", -1);
  if (!ini.ValueExists(kConfig, "Mesures"))
    n = 0;
  else if (n < 0 || n > kMaxCourbes)
    throw ECaptureIllisible("Mesures=" + ini.ReadString(kConfig, "Mesures", ""));
  capture.Titre = ini.ReadString(kConfig, "TitreCourbe", "");
  auto& courbes = capture.Courbes;
  courbes.resize(size_t(n));
  std::vector<std::string> items;
  std::vector<double> reels;
  if (Liste(ini, "Titre", courbes.size(), items))
    for (size_t j = 0; j < courbes.size(); ++j) courbes[j].Titre = items[j];
  if (Liste(ini, "Unite", courbes.size(), items))
    for (size_t j = 0; j < courbes.size(); ++j) courbes[j].Unite = items[j];
  if (Liste(ini, "Zero", courbes.size(), items) && Reels(items, reels))
    for (size_t j = 0; j < courbes.size(); ++j) courbes[j].Zero = reels[j];
  if (Liste(ini, "Ratio", courbes.size(), items) && Reels(items, reels))
    for (size_t j = 0; j < courbes.size(); ++j) courbes[j].Ratio = reels[j];
  items = Items(ini, "Temps");
  double cadence;
  if (items.size() == 2 && Reel(items[0], cadence))
    for (TCourbeCapture& k : courbes) {
      k.Cadence = cadence;
      k.UniteTemps = items[1];
    }
  if (Liste(ini, "Origine", courbes.size(), items) && Reels(items, reels))
    for (size_t j = 0; j < courbes.size(); ++j) courbes[j].OrigineTemps = reels[j];
  for (TCourbeCapture& k : courbes)
    if (CorrigerConversion(k)) capture.ValeursCorrigees = true;

  // A curve that has ended stays ended: a later sample would land at the
  // wrong time.
  // Room for every row at once, unless a damaged file claims more than a
  // capture holds: rows are counted before any is known to be whole.
  size_t lignes = ini.KeyCount(kData);
  if (lignes * courbes.size() <= kMaxEchantillonsReserves)
    for (TCourbeCapture& k : courbes) k.Bruts.reserve(lignes);
  std::vector<char> finie(courbes.size(), false);
  std::vector<double> ligne(courbes.size());
  char cle[24];
  TMemIniFile::TKeyHint suite;  // rows are read in the order they were written
  int64_t i = 0;
  for (; n > 0; ++i) {
    std::optional<std::string_view> valeur = ini.ReadValue(kData, Cle(cle, i), suite);
    if (!valeur) break;
    // One field per curve, or the data end here.
    size_t j = 0;
    bool illisible = false;
    for (size_t p = 0;; ++p, ++j) {
      double x;
      if (!Champ(*valeur, p, x)) illisible = true;
      if (j < ligne.size()) ligne[j] = x;
      if (p == valeur->size()) break;
    }
    if (j + 1 != courbes.size()) break;
    if (illisible) throw ECaptureIllisible("Data " + std::string(Cle(cle, i)) + "=" + std::string(*valeur));
    for (size_t k = 0; k < courbes.size(); ++k) {
      if (std::isnan(ligne[k]))
        finie[k] = true;
      else if (!finie[k])
        courbes[k].Bruts.push_back(ligne[k]);
    }
  }
  capture.LignesLues = size_t(i);
  capture.LignesIgnorees = lignes > capture.LignesLues ? lignes - capture.LignesLues : 0;
  if (n == 0 || capture.LignesIgnorees == 0) return capture;
  // Where an editor shows the row that stopped the data, or the line after
  // the last row read when the next one is missing.
  size_t ligneArret = ini.LineNumber(kData, Cle(cle, i));
  if (i == 0) {
    // Rows, none of them read: the chart would be empty, its key made of
    // Mesures nameless curves.
    throw ECaptureIllisible(ligneArret ? "Mesures=" + IntToStr(n) + ", mais la ligne " +
                                             IntToStr(int64_t(ligneArret)) + " des données n'a pas " +
                                             IntToStr(n) + " valeurs"
                                       : std::string("aucune ligne 0= dans [Data]"));
  }
  capture.LigneArret = ligneArret ? ligneArret : ini.LineNumber(kData, Cle(cle, i - 1)) + 1;
  return capture;
}

TLectureAncienne LireAncienFormat(std::string_view octets, TCapture& capture, std::string& raison) {
  if (octets.empty() || uint8_t(octets[0]) > 3) return TLectureAncienne::Autre;
  TCapture lue;
  // The curves the last type-2 block made; the data records fill them.
  size_t premiere = 0, nb = 0;
  bool avecEntete = false;
  Lecteur l(octets);
  auto tronque = [&](size_t debut, int type) {
    raison = "bloc " + IntToStr(type) + " tronqué à l'octet " + IntToStr(int64_t(debut));
    return TLectureAncienne::Invalide;
  };
  while (!l.Fin()) {
    size_t debut = l.Position();
    uint8_t type;
    l.Octet(type);
    switch (type) {
      case 3:
        if (!l.Sauter(14)) return tronque(debut, type);
        break;
      case 2: {
        uint8_t a, b, n;
        if (!l.Octet(a) || !l.Octet(b) || !l.Octet(n) || !l.Sauter(1)) return tronque(debut, type);
        if (n > a) {
          raison = "bloc 2 à l'octet " + IntToStr(int64_t(debut)) + " : " + IntToStr(n) + " courbes pour " +
                   IntToStr(a) + " descriptions";
          return TLectureAncienne::Invalide;
        }
        size_t k = size_t(a) + 1;
        std::vector<std::string> textes(k), titres(b);
        std::vector<double> premiers(k), seconds(k);
        for (auto& t : textes)
          if (!l.Chaine(kTexteCourt, t)) return tronque(debut, type);
        for (auto& r : premiers)
          if (!l.Reel(r)) return tronque(debut, type);
        for (auto& r : seconds)
          if (!l.Reel(r)) return tronque(debut, type);
        // A time origin or a zero that is no number would make every value so.
        for (size_t j = 0; j <= n; ++j)
          if (!std::isfinite(premiers[j])) {
            raison = "bloc 2 à l'octet " + IntToStr(int64_t(debut)) + " : origine ou zéro " + IntToStr(int64_t(j)) +
                     " illisible";
            return TLectureAncienne::Invalide;
          }
        if (!l.Sauter(size_t(b) * 2 + 2 + size_t(b) * 2 + b)) return tronque(debut, type);
        for (auto& t : titres)
          if (!l.Chaine(kTexteCourt, t)) return tronque(debut, type);
        premiere = lue.Courbes.size();
        nb = n;
        for (size_t j = 1; j <= n; ++j) {
          TCourbeCapture c;
          c.UniteTemps = textes[0];
          c.OrigineTemps = premiers[0];
          c.Cadence = seconds[0];
          c.Unite = textes[j];
          c.Zero = premiers[j];
          c.Ratio = seconds[j];
          c.Titre = j <= titres.size() ? titres[j - 1] : IntToStr(int64_t(j - 1));
          if (CorrigerConversion(c)) lue.ValeursCorrigees = true;
          lue.Courbes.push_back(std::move(c));
        }
        avecEntete = true;
        break;
      }
      case 1: {
        uint8_t longueur;
        if (!l.Octet(longueur) || !l.Reste(longueur)) return tronque(debut, type);
        lue.Titre = Trim(Cp1252ToUtf8(octets.substr(l.Position(), longueur)));
        l.Sauter(longueur);
        break;
      }
      case 0: {
        if (!avecEntete) {
          raison = "données sans description de courbes à l'octet " + IntToStr(int64_t(debut));
          return TLectureAncienne::Invalide;
        }
        if (!l.Sauter(1)) return tronque(debut, type);
        for (size_t r = 0; r < nb; ++r) {
          uint16_t c, p;
          if (!l.Mot(c) || !l.Mot(p)) return tronque(debut, type);
          if (c < 1 || c > nb) {
            raison = "courbe " + IntToStr(c) + " inconnue à l'octet " + IntToStr(int64_t(l.Position() - 4));
            return TLectureAncienne::Invalide;
          }
          if (!l.Reste(size_t(p) * 2)) return tronque(debut, type);
          auto& bruts = lue.Courbes[premiere + c - 1].Bruts;
          for (uint16_t k = 0; k < p; ++k) {
            uint16_t v = 0;  // there: Reste said so
            l.Mot(v);
            bruts.push_back(v);
          }
        }
        break;
      }
      default:
        raison = "bloc de type " + IntToStr(type) + " inconnu à l'octet " + IntToStr(int64_t(debut));
        return TLectureAncienne::Invalide;
    }
  }
  capture = std::move(lue);
  return TLectureAncienne::Lue;
}
