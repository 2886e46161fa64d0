/*
 * Builds the text frames of a flash update, each wrapped in STX and ETX by Encadrer. The option,
 * address and data frames each end in a checksum, which is the sum of their bytes modulo 256, and
 * ReponseFlashEst checks an answer against an expected text.
 */
#include "shell/TramesFlash.h"

#include "core/Requetes.h"
#include "platform/rtl/Numbers.h"

namespace {
std::string Encadrer(const std::string& texte) { return STX + texte + ETX; }
}  // namespace

uint8_t Somme8(uint32_t valeur) {
  // The uint8_t cast keeps the sum modulo 256: 0x00012345 gives 0x00+0x01+0x23+0x45 = 0x69.
  return uint8_t((valeur & 0xFF) + ((valeur >> 8) & 0xFF) + ((valeur >> 16) & 0xFF) + ((valeur >> 24) & 0xFF));
}

std::string TrameDebutFlash(uint16_t options) {
  // The checksum adds the high and low bytes of the option word: 0x1234 gives 0x12+0x34 = 0x46, so
  // the text is "605A123446".
  return Encadrer("605A" + IntToHex(options, 4) + IntToHex(((options & 0xFF) + (options >> 8)) % 256, 2));
}

std::string TramePretFlash() { return Encadrer("60020000000000"); }

std::string TrameBlocFlash(uint32_t adresse) {
  return Encadrer("6002" + IntToHex(adresse, 8) + IntToHex(Somme8(adresse), 2));
}

std::string TrameDonneesFlash(std::string_view morceau) {
  std::string texte = "6001";
  uint32_t somme = 0;
  for (size_t i = 0; i < OCTETS_TRAME_FLASH; ++i) {
    // Bytes past 32 are ignored, and a short chunk is padded with 0xFF; the padding also counts in
    // the sum.
    uint8_t octet = i < morceau.size() ? uint8_t(morceau[i]) : 0xFF;
    texte += IntToHex(octet, 2);
    somme += octet;
  }
  return Encadrer(texte + IntToHex(somme % 256, 2));
}

std::string TrameFinFlash() { return Encadrer("6003"); }

bool ReponseFlashEst(const std::string& reponse, std::string_view texte) {
  // The size test comes first, so the answer holds at least two characters before front and back
  // are read.
  return reponse.size() == texte.size() + 2 && reponse.front() == STX && reponse.back() == ETX &&
         reponse.compare(1, texte.size(), texte) == 0;
}
