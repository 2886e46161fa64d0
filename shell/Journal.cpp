/*
 * Stores users' passwords as salted PBKDF2-HMAC-SHA256 text and handles the plain-text formats of
 * the user list and the journal. A self-contained SHA-256 compression feeds an HMAC whose padded
 * key blocks are compressed once. PBKDF2 iterates that HMAC, and the result is written as prefix,
 * iteration count, salt and hash, the last two in lowercase hex. Verification parses that text
 * back and recomputes. A stored value that does not parse is compared as clear text. Journaliser
 * chains reading the list, asking the password, finding the user and appending the entry.
 */
#include "shell/Journal.h"

#include <array>
#include <cstdint>
#include <ctime>
#include <random>
#include <stdexcept>

#include "core/Traductions.h"
#include "platform/forms/Dialogs.h"
#include "shell/FMotPasses.h"
#include "core/Registres.h"

namespace {

// ----- SHA-256 (FIPS 180-4), small and portable: the hashes of the stored
// passwords must not depend on a library being present.

constexpr std::array<uint32_t, 64> kK = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

using Etat = std::array<uint32_t, 8>;
constexpr Etat kEtatInitial = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                               0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

// Every call passes n between 2 and 25, so neither shift reaches 32.
constexpr uint32_t Rot(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

// Reads one 64-byte block as sixteen big-endian words and expands them to 64. It then runs 64
// rounds and adds the working variables back into `h`; `k` holds the eighth one.
void Compresser(Etat& h, const unsigned char* bloc) {
  uint32_t w[64];
  for (int i = 0; i < 16; ++i)
    w[i] = uint32_t(bloc[4 * i]) << 24 | uint32_t(bloc[4 * i + 1]) << 16 | uint32_t(bloc[4 * i + 2]) << 8 |
           uint32_t(bloc[4 * i + 3]);
  for (int i = 16; i < 64; ++i) {
    uint32_t s0 = Rot(w[i - 15], 7) ^ Rot(w[i - 15], 18) ^ (w[i - 15] >> 3);
    uint32_t s1 = Rot(w[i - 2], 17) ^ Rot(w[i - 2], 19) ^ (w[i - 2] >> 10);
    w[i] = w[i - 16] + s0 + w[i - 7] + s1;
  }
  uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4], f = h[5], g = h[6], k = h[7];
  for (int i = 0; i < 64; ++i) {
    uint32_t t1 = k + (Rot(e, 6) ^ Rot(e, 11) ^ Rot(e, 25)) + ((e & f) ^ (~e & g)) + kK[size_t(i)] + w[i];
    uint32_t t2 = (Rot(a, 2) ^ Rot(a, 13) ^ Rot(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
    k = g;
    g = f;
    f = e;
    e = d + t1;
    d = c;
    c = b;
    b = a;
    a = t1 + t2;
  }
  h[0] += a, h[1] += b, h[2] += c, h[3] += d, h[4] += e, h[5] += f, h[6] += g, h[7] += k;
}

// The hash of `donnees` following `dejaHaches` bytes already compressed
// into `h` (a multiple of 64).
std::array<unsigned char, 32> Terminer(Etat h, const std::string& donnees, uint64_t dejaHaches) {
  size_t n = donnees.size();
  size_t i = 0;
  // Whole blocks are compressed straight from the data; only the tail is copied.
  for (; i + 64 <= n; i += 64) Compresser(h, reinterpret_cast<const unsigned char*>(donnees.data()) + i);
  unsigned char fin[128] = {};
  size_t reste = (n - i) % 64;  // below 64 already: said so for the compiler
  for (size_t j = 0; j < reste; ++j) fin[j] = static_cast<unsigned char>(donnees[i + j]);
  // Padding: one 0x80 byte, zeros, then the total length in bits, big-endian, in the last 8 bytes.
  // A 55-byte tail fits in one block (55 + 9 = 64); a 56-byte tail needs two.
  fin[reste] = 0x80;
  size_t taille = reste + 9 <= 64 ? 64 : 128;
  // Counts the bytes already compressed too: HMAC passes 64 for its pad block.
  uint64_t bits = (dejaHaches + n) * 8;
  for (int j = 0; j < 8; ++j) fin[taille - 1 - size_t(j)] = static_cast<unsigned char>(bits >> (8 * j));
  Compresser(h, fin);
  if (taille == 128) Compresser(h, fin + 64);
  std::array<unsigned char, 32> sortie{};
  // Each state word is written big-endian, giving 32 bytes.
  for (int j = 0; j < 8; ++j)
    for (int o = 0; o < 4; ++o) sortie[size_t(4 * j + o)] = static_cast<unsigned char>(h[size_t(j)] >> (24 - 8 * o));
  return sortie;
}

// HMAC-SHA256 with the key's inner and outer blocks compressed once: PBKDF2
// then costs two compressions per iteration.
class Hmac {
public:
  explicit Hmac(std::string cle) {
    if (cle.size() > 64) {
      // A key over 64 bytes is replaced by its 32-byte digest; a 64-byte key is used as is, and
      // shorter ones are zero-padded below.
      auto h = Terminer(kEtatInitial, cle, 0);
      cle.assign(h.begin(), h.end());
    }
    unsigned char ipad[64], opad[64];
    for (size_t i = 0; i < 64; ++i) {
      unsigned char c = i < cle.size() ? static_cast<unsigned char>(cle[i]) : 0;
      ipad[i] = c ^ 0x36;
      opad[i] = c ^ 0x5c;
    }
    interieur_ = kEtatInitial;
    Compresser(interieur_, ipad);
    exterieur_ = kEtatInitial;
    Compresser(exterieur_, opad);
  }
  std::array<unsigned char, 32> operator()(const std::string& message) const {
    // 64 because the pad block is already in the starting state. The outer pass hashes the 32-byte
    // inner digest.
    auto i = Terminer(interieur_, message, 64);
    return Terminer(exterieur_, std::string(i.begin(), i.end()), 64);
  }

private:
  Etat interieur_{};
  Etat exterieur_{};
};

std::string Hex(const unsigned char* octets, size_t n) {
  static const char chiffres[] = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < n; ++i) {
    s += chiffres[octets[i] >> 4];
    s += chiffres[octets[i] & 15];
  }
  return s;
}

// Accepts only lowercase digits, matching what Hex writes, so uppercase or odd-length text fails.
// An empty string gives empty bytes and true.
bool DeHex(const std::string& hex, std::string& octets) {
  if (hex.size() % 2 != 0) return false;
  auto valeur = [](char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  octets.clear();
  for (size_t i = 0; i < hex.size(); i += 2) {
    int fort = valeur(hex[i]), faible = valeur(hex[i + 1]);
    if (fort < 0 || faible < 0) return false;
    octets += static_cast<char>(fort * 16 + faible);
  }
  return true;
}

constexpr const char* kPrefixe = "pbkdf2-sha256:";
constexpr size_t kOctetsSel = 16;
constexpr size_t kOctetsHash = 32;

struct Hache {
  int iterations = 0;
  std::string sel;
  std::string hash;
};

bool Decomposer(const std::string& stocke, Hache& h) {
  // rfind at position 0 tests whether the text starts with the prefix.
  if (stocke.rfind(kPrefixe, 0) != 0) return false;
  std::string reste = stocke.substr(std::string(kPrefixe).size());
  size_t a = reste.find(':');
  if (a == std::string::npos) return false;
  size_t b = reste.find(':', a + 1);
  if (b == std::string::npos) return false;
  std::string nombre = reste.substr(0, a);
  // At most 9 digits keeps stoi below 10^9, under the int range.
  if (nombre.empty() || nombre.size() > 9 || nombre.find_first_not_of("0123456789") != std::string::npos)
    return false;
  h.iterations = std::stoi(nombre);
  // The salt may have any even hex length, even zero; only the hash must be 32 bytes.
  return h.iterations > 0 && DeHex(reste.substr(a + 1, b - a - 1), h.sel) && DeHex(reste.substr(b + 1), h.hash) &&
         h.hash.size() == kOctetsHash;
}

// Equal in a time that does not tell where they differ.
bool EgauxEnTempsConstant(const std::string& a, const std::string& b) {
  // Only the lengths can end the comparison early; equal-length texts always take the full loop.
  if (a.size() != b.size()) return false;
  unsigned char difference = 0;
  for (size_t i = 0; i < a.size(); ++i) difference |= static_cast<unsigned char>(a[i] ^ b[i]);
  return difference == 0;
}

// Returns which forbidden character was found; callers use only whether it is empty.
std::string LigneRefusee(const std::string& texte) {
  if (texte.find('=') != std::string::npos) return "=";
  if (texte.find_first_of("\r\n") != std::string::npos) return "\n";
  return {};
}

// Strips trailing spaces and tabs, so a name of blanks counts as empty.
std::string Apres(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
  return s;
}

}  // namespace

std::vector<unsigned char> Sha256(const std::string& donnees) {
  auto h = Terminer(kEtatInitial, donnees, 0);
  return {h.begin(), h.end()};
}

std::vector<unsigned char> Pbkdf2Sha256(const std::string& motDePasse, const std::string& sel, int iterations,
                                        size_t longueur) {
  Hmac hmac(motDePasse);
  std::vector<unsigned char> sortie;
  // Block numbers start at 1 and are appended to the salt big-endian. With longueur 32 one block
  // suffices; with 40, eight bytes come from the second block.
  for (uint32_t bloc = 1; sortie.size() < longueur; ++bloc) {
    std::string debut = sel;
    for (int j = 3; j >= 0; --j) debut += static_cast<char>(bloc >> (8 * j));
    auto u = hmac(debut);
    auto t = u;
    // The output is U1 xor U2 … xor Uc; with iterations 1 or less it is U1 alone.
    for (int i = 1; i < iterations; ++i) {
      u = hmac(std::string(u.begin(), u.end()));
      for (size_t j = 0; j < t.size(); ++j) t[j] ^= u[j];
    }
    for (size_t j = 0; j < t.size() && sortie.size() < longueur; ++j) sortie.push_back(t[j]);
  }
  return sortie;
}

std::string HacherMotDePasse(const std::string& motDePasse, int iterations) {
  std::random_device alea;  // the system's random source (getrandom)
  unsigned char sel[kOctetsSel];
  // Four 32-bit draws, each spread low byte first, fill the 16 bytes.
  for (size_t i = 0; i < kOctetsSel; i += 4) {
    uint32_t v = alea();
    for (size_t j = 0; j < 4; ++j) sel[i + j] = static_cast<unsigned char>(v >> (8 * j));
  }
  std::string texteSel(reinterpret_cast<const char*>(sel), kOctetsSel);
  auto h = Pbkdf2Sha256(motDePasse, texteSel, iterations, kOctetsHash);
  // For example, "pbkdf2-sha256:20000:" followed by 32 and then 64 lowercase hex digits, separated
  // by a colon.
  return kPrefixe + std::to_string(iterations) + ":" + Hex(sel, kOctetsSel) + ":" + Hex(h.data(), h.size());
}

bool EstHache(const std::string& stocke) {
  Hache h;
  return Decomposer(stocke, h);
}

bool VerifierMotDePasse(const std::string& motDePasse, const std::string& stocke) {
  // An empty password never matches, not even an empty stored clear text.
  if (motDePasse.empty()) return false;
  Hache h;
  // Not a hash text: a clear password is compared as stored.
  if (!Decomposer(stocke, h)) return EgauxEnTempsConstant(motDePasse, stocke);
  auto calcule = Pbkdf2Sha256(motDePasse, h.sel, h.iterations, kOctetsHash);
  return EgauxEnTempsConstant(std::string(calcule.begin(), calcule.end()), h.hash);
}

std::string RefusNom(const std::string& nom) {
  if (Apres(nom).empty()) return "Le nom d'utilisateur est vide.";
  if (!LigneRefusee(nom).empty()) return "Le nom d'utilisateur ne peut contenir ni \"=\" ni saut de ligne.";
  return {};
}

std::string RefusMotDePasse(const std::string& motDePasse) {
  if (motDePasse.empty()) return "Le mot de passe est vide.";
  if (!LigneRefusee(motDePasse).empty()) return "Le mot de passe ne peut contenir ni \"=\" ni saut de ligne.";
  return {};
}

std::vector<TUtilisateur> AnalyserUtilisateurs(const std::string& texte) {
  std::vector<TUtilisateur> liste;
  size_t debut = 0;
  // `<=` reads the segment after the last separator too. "a=b\r\nc" yields "a=b", an empty segment
  // (skipped) and "c".
  while (debut <= texte.size()) {
    size_t fin = texte.find_first_of("\r\n", debut);
    if (fin == std::string::npos) fin = texte.size();
    std::string ligne = texte.substr(debut, fin - debut);
    if (!ligne.empty()) {
      size_t egal = ligne.find('=');
      if (egal == std::string::npos)
        liste.push_back({ligne, ""});
      else
        liste.push_back({ligne.substr(0, egal), ligne.substr(egal + 1)});
    }
    debut = fin + 1;
  }
  return liste;
}

std::vector<TUtilisateur> LireUtilisateurs() {
  return AnalyserUtilisateurs(LireRegistre("Utilisateurs"));
}

std::string TexteUtilisateurs(const std::vector<TUtilisateur>& utilisateurs) {
  std::string texte;
  // Password first, the reverse of the struct's reading order, which is what AnalyserUtilisateurs
  // expects back.
  for (const TUtilisateur& u : utilisateurs) texte += u.MotDePasse + "=" + u.Nom + "\r\n";
  return texte;
}

int TrouverUtilisateur(const std::vector<TUtilisateur>& utilisateurs, const std::string& motDePasse) {
  for (size_t i = 0; i < utilisateurs.size(); ++i)
    if (VerifierMotDePasse(motDePasse, utilisateurs[i].MotDePasse)) return int(i);
  return -1;
}

std::string EntreeJournal(const std::string& evenement, const std::string& utilisateur, std::time_t quand) {
  std::tm local{};
  // localtime_r fills a local struct instead of a shared static buffer.
  localtime_r(&quand, &local);
  // The locale's short date; the short time is hours and minutes.
  char date[64], heure[16];
  std::strftime(date, sizeof date, "%x", &local);
  std::strftime(heure, sizeof heure, "%H:%M", &local);
  return std::string(date) + ", " + heure + "=" + evenement + " " + utilisateur;
}

std::string EntreeJournal(const std::string& evenement, const std::string& utilisateur) {
  return EntreeJournal(evenement, utilisateur, std::time(nullptr));
}

void NoterAuJournal(const std::string& evenement, const std::string& utilisateur) {
  // The entry is built before the update, so the callback only appends.
  std::string entree = EntreeJournal(evenement, utilisateur) + "\r";
  ModifierRegistre("Journal", [&](const std::string& journal) { return journal + entree; });
}

bool Journaliser(const std::string& evenement) {
  std::vector<TUtilisateur> utilisateurs = LireUtilisateurs();
  if (utilisateurs.empty()) return true;
  std::string motDePasse = DemanderMotDePasse();
  if (motDePasse.empty()) return false;
  int i = TrouverUtilisateur(utilisateurs, motDePasse);
  // A matching user without a name is refused like an unknown password.
  if (i < 0 || utilisateurs[size_t(i)].Nom.empty()) {
    MessageDlg(MessageTraduit(116), mtError, mbOK);
    return false;
  }
  NoterAuJournal(evenement, utilisateurs[size_t(i)].Nom);
  return true;
}
