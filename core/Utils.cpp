/*
 * Converts between text and the numbers the core keeps: bit addresses (byte address times 8 plus
 * the bit), access-rights bytes, and hexadecimal and base-49 digits. It also copies single bits
 * between byte strings and writes INI lines. The two rights routines share the kDroits table and
 * walk it in the same order. Every routine works only on its arguments and shares no state.
 */
#include "Utils.h"

#include <stdexcept>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/RuntimeTexts.h"
#include "platform/rtl/Text.h"

namespace {

constexpr std::string_view kHexa = "0123456789ABCDEF";
constexpr std::string_view kBase49 = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklm";

struct NomDroit {
  const char* nom;
  uint8_t bits;
};
// Both rights routines try the names in this order.
constexpr NomDroit kDroits[] = {{"R", DROIT_R},   {"W", DROIT_W},   {"LR", DROIT_LR},
                                {"MR", DROIT_MR}, {"LW", DROIT_LW}, {"MW", DROIT_MW}};

}  // namespace

// Only the common prefix is compared, so "COM1" and "com" agree, because "COM" and "com" match
// without regard to case.
bool MemeIdentification(std::string_view a, std::string_view b) {
  if (a.empty() || b.empty()) return false;
  size_t n = std::min(a.size(), b.size());
  return SameText(a.substr(0, n), b.substr(0, n));
}

std::optional<int32_t> AdresseDuTexte(std::string_view texte) {
  std::string t = Trim(texte);
  // "10.3H" loses its "H", then splits at the point: byte 0x10 = 16 and bit 3 give 16*8+3 = 131.
  if (!t.empty() && (t.back() == 'H' || t.back() == 'h')) t.pop_back();
  size_t point = t.find('.');
  uint32_t octet = 0;
  int bit = 0;
  if (!TryHexToInt(t.substr(0, point), octet)) return std::nullopt;
  if (point != std::string::npos && !TryStrToInt(t.substr(point + 1), bit)) return std::nullopt;
  int64_t adresse = int64_t(octet) * 8 + bit;
  // Computed in 64 bits so that a large byte address times 8 is caught here instead of wrapping.
  if (adresse < 0 || adresse > INT32_MAX) return std::nullopt;
  return static_cast<int32_t>(adresse);
}

int32_t TexteVersAdresse(std::string_view texte) {
  if (std::optional<int32_t> adresse = AdresseDuTexte(texte)) return *adresse;
  throw EConvertError(RuntimeText(rtInvalidHexadecimal, texte));
}

std::string AdresseVersTexte(int32_t bit) {
  // For 131, 131/8 = 16 gives "0010", and bit 3 adds ".3", giving "0010.3".
  std::string texte = IntToHex(uint32_t(bit) / 8, 4);
  if (bit % 8 != 0) texte += "." + std::to_string(bit % 8);
  if (texte[0] >= 'A' && texte[0] <= 'F') texte.insert(0, "0");
  return texte;
}

void TexteVersDroits(std::string_view texte, uint8_t& droits) {
  // Blanks around the names are a matter of layout, as before a base letter.
  std::string t = Trim(texte);
  if (t.empty()) return;
  // A text without a leading sign, such as "w", is read as "+w", so every segment starts with its
  // sign.
  if (t[0] != '+' && t[0] != '-') t.insert(0, "+");
  size_t debut = 0;
  while (debut < t.size()) {
    // The search starts one past the sign, so each segment runs from one sign to the next. A name
    // that matches no entry is skipped without error.
    size_t fin = t.find_first_of("+-", debut + 1);
    if (fin == std::string::npos) fin = t.size();
    char signe = t[debut];
    std::string nom = Trim(t.substr(debut + 1, fin - debut - 1));
    for (const NomDroit& d : kDroits) {
      if (SameText(nom, d.nom)) {
        if (signe == '+') droits |= d.bits;
        else droits &= uint8_t(~d.bits);
        break;
      }
    }
    debut = fin;
  }
}

std::string DroitsVersTexte(uint8_t base, uint8_t droits) {
  std::string texte;
  uint8_t courant = base;
  for (const NomDroit& d : kDroits) {
    // With base 0x0F and droits 0x0D: W is set in courant but not wholly in droits, so "-W" leaves
    // courant at 0x05. MW then adds "+MW", and the result is "-W+MW".
    if (courant == droits) break;
    if ((courant & d.bits) == d.bits && (droits & d.bits) != d.bits) {
      texte += std::string("-") + d.nom;
      courant &= uint8_t(~d.bits);
    }
    if ((droits & d.bits) == d.bits && (courant & d.bits) != d.bits) {
      texte += std::string("+") + d.nom;
      courant |= d.bits;
    }
  }
  return texte;
}

int ValeurHexa(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

int ValeurHexaSansCasse(char c) { return ValeurHexa(c >= 'a' && c <= 'f' ? char(c - 'a' + 'A') : c); }

int OctetHexa(std::string_view texte, size_t position) {
  // Two characters are needed from `position` on, so a position at or past the last character
  // gives -1.
  if (position + 1 >= texte.size()) return -1;
  int haut = ValeurHexaSansCasse(texte[position]);
  int bas = ValeurHexaSansCasse(texte[position + 1]);
  return haut < 0 || bas < 0 ? -1 : haut * 16 + bas;
}

char ChiffreHexa(int v) {
  if (v < 0 || v >= int(kHexa.size())) throw std::out_of_range("hexadecimal digit out of range");
  return kHexa[size_t(v)];
}

int ValeurChiffre(char c) {
  size_t p = kBase49.find(c);
  return p == std::string_view::npos ? -1 : int(p);
}

char ChiffreBase(int v) {
  if (v < 0 || v >= int(kBase49.size())) throw std::out_of_range("base-49 digit out of range");
  return kBase49[size_t(v)];
}

void CopierBit(const std::string& source, int bitSource, std::string& dest, int bitDest) {
  if (bitSource < 0 || size_t(bitSource / 8) >= source.size() || bitDest < 0 ||
      size_t(bitDest / 8) >= dest.size())
    throw std::out_of_range("bit outside the byte string");
  // Bit 11 is bit 11 % 8 = 3 of byte 11 / 8 = 1.
  bool valeur = (uint8_t(source[size_t(bitSource / 8)]) >> (bitSource % 8)) & 1;
  char& octet = dest[size_t(bitDest / 8)];
  uint8_t masque = uint8_t(1u << (bitDest % 8));
  octet = char(valeur ? (uint8_t(octet) | masque) : (uint8_t(octet) & ~masque));
}

void EcrireLigneIni(TMemIniFile& ini, const std::string& section, const std::string& ligne) {
  // The split is at the first "=", so the value may itself hold "=".
  size_t egal = ligne.find('=');
  if (egal == std::string::npos) return;
  ini.WriteString(section, ligne.substr(0, egal), ligne.substr(egal + 1));
}
