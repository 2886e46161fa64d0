/*
 * Builds the binary frames of the board's serial programming protocol and its fixed steps. Each
 * checksum is the two's complement of a byte sum, so the covered bytes plus the checksum add to 0
 * modulo 256. The step tables are built once, in function-local statics, and are then returned by
 * reference.
 */
#include "shell/TramesNec.h"

#include <algorithm>

namespace {
std::string Octets(std::initializer_list<uint8_t> valeurs) { return std::string(valeurs.begin(), valeurs.end()); }
}  // namespace

std::string TrameCommandeNec(uint8_t commande, std::string_view donnees) {
  // The length counts the command byte plus the data; the cast truncates it once there are more
  // than 254 data bytes.
  uint8_t longueur = uint8_t(donnees.size() + 1);
  uint32_t somme = longueur + commande;
  for (char c : donnees) somme += uint8_t(c);
  std::string trame = Octets({0x01, longueur, commande});
  trame += donnees;
  // For command 0x00 with no data, length 1 gives sum 1 and checksum 0xFF, so the frame is 01 01
  // 00 FF 03. The outer % 256 turns a sum that is a multiple of 256 into 0 instead of 0x100.
  trame += char((0x100 - somme % 256) % 256);
  trame += '\x03';
  return trame;
}

std::string TrameDonneesNec(std::string_view octets) {
  uint32_t somme = 0;
  for (char c : octets) somme += uint8_t(c);
  // Unlike the command frame, the header bytes here are left out of the sum.
  std::string trame = Octets({0x02, 0x00});
  trame += octets;
  trame += char((0x100 - somme % 256) % 256);
  trame += '\x17';
  return trame;
}

std::string AcquitNec() { return Octets({0x02, 0x01, 0x06, 0xF9, 0x03}); }
std::string AcquitDonneesNec() { return Octets({0x02, 0x02, 0x06, 0x06, 0xF2, 0x03}); }

const std::vector<TEtapeNec>& EtapesSynchronisation() {
  static const std::vector<TEtapeNec> etapes = {
      // Three zero bytes wake the programming mode up before the first frame.
      {"reset", Octets({0, 0, 0}) + TrameCommandeNec(0x00), Octets({0x01, 0x06, 0xF9, 0x03}), 1000},
      {"fréquence", TrameCommandeNec(0x90, Octets({0x08, 0x00, 0x00, 0x04})), AcquitNec(), 1500},
      {"vitesse", TrameCommandeNec(0x9A, Octets({0x03})), "", 500},
      {"reset", TrameCommandeNec(0x00), AcquitNec(), 1000},
      {"signature", TrameCommandeNec(0xC0), "", 500},
      {"version", TrameCommandeNec(0xC5), AcquitNec(), 1000},
      {"somme de contrôle", TrameCommandeNec(0x32, Octets({0x00})), "", 500},
  };
  return etapes;
}

const TEtapeNec& EtapeEffacement() {
  static const TEtapeNec etape{"effacement", TrameCommandeNec(0x20), AcquitNec(), 30000};
  return etape;
}

const TEtapeNec& EtapeProgrammation() {
  static const TEtapeNec etape{"programmation",
                               TrameCommandeNec(0x40, Octets({0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF})), AcquitNec(),
                               2000};
  return etape;
}

int ProgressionNec(int offset, int base, int total) {
  // With no total, the result is 100 once the offset is past the base, otherwise 0.
  if (total <= 0) return offset > base ? 100 : 0;
  // Offset 300, base 100, total 400 gives 200*100/400 = 50. The 64-bit product cannot overflow,
  // and an offset below the base clamps to 0.
  return std::clamp(int(int64_t(offset - base) * 100 / total), 0, 100);
}
