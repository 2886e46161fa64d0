/*
 * Lays Intel HEX text into a 64 KiB image prefilled with 0xFF. Octets turns each line into bytes,
 * which are checked for length and checksum, then placed or checked by record type until the end
 * record.
 */
#include "shell/FichiersHex.h"

#include <optional>
#include <vector>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/StringLists.h"
#include "platform/rtl/Text.h"

namespace {

int Chiffre(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The bytes of the hex pairs after ':'; nothing when one is not hex.
std::optional<std::vector<uint8_t>> Octets(const std::string& ligne) {
  // A record is ':' followed by at least ten hex digits in whole pairs, so the pair loop never
  // reads past the end.
  if (ligne.size() < 11 || ligne[0] != ':' || ligne.size() % 2 == 0) return std::nullopt;
  std::vector<uint8_t> octets;
  for (size_t i = 1; i < ligne.size(); i += 2) {
    int haut = Chiffre(ligne[i]), bas = Chiffre(ligne[i + 1]);
    if (haut < 0 || bas < 0) return std::nullopt;
    octets.push_back(uint8_t(haut * 16 + bas));
  }
  return octets;
}

[[noreturn]] void Refuser(const std::string& raison, int ligne) {
  throw Exception(raison + " (ligne " + std::to_string(ligne) + ")");
}

}  // namespace

void LireTexteHex(std::string_view texte, std::string& image) {
  image.assign(TAILLE_IMAGE_NEC, '\xFF');
  TStringList lignes;
  lignes.SetText(texte);
  bool fin = false;
  for (int n = 0; n < lignes.Count() && !fin; ++n) {
    std::string ligne = Trim(lignes[n]);
    if (ligne.empty()) continue;
    std::optional<std::vector<uint8_t>> o = Octets(ligne);
    // Count, two address bytes, type and checksum make five bytes beyond the data: ":00000001FF"
    // has count 0 and five bytes.
    if (!o || o->size() != size_t((*o)[0]) + 5) Refuser("Enregistrement illisible", n + 1);
    uint8_t somme = 0;
    // The sum of every byte, checksum included, must wrap to 0 modulo 256; in ":00000001FF", 0x01
    // + 0xFF = 0x100.
    for (uint8_t b : *o) somme = uint8_t(somme + b);
    if (somme != 0) Refuser("Somme de contrôle fausse", n + 1);
    size_t longueur = (*o)[0];
    size_t adresse = size_t((*o)[1]) << 8 | (*o)[2];
    switch ((*o)[3]) {
      case 0x00:
        if (adresse + longueur > TAILLE_IMAGE_NEC) Refuser("Données au-delà de 64 Ko", n + 1);
        for (size_t i = 0; i < longueur; ++i) image[adresse + i] = char((*o)[4 + i]);
        break;
      case 0x01:
        // Lines after the end record are not read.
        fin = true;
        break;
      case 0x02:
      case 0x04:
        // A segment or linear base other than 0 puts what follows beyond 64 KiB.
        if (longueur != 2) Refuser("Enregistrement illisible", n + 1);
        if ((*o)[4] != 0 || (*o)[5] != 0) Refuser("Données au-delà de 64 Ko", n + 1);
        break;
      case 0x03:
      case 0x05:
        break;  // start address: nothing to program
      default:
        Refuser("Type d'enregistrement inconnu", n + 1);
    }
  }
  if (!fin) throw Exception("Fin de fichier absente");
  if (DernierOctetUtile(image) < 0) throw Exception("Aucune donnée à programmer");
}

int DernierOctetUtile(const std::string& image) {
  // Scans from the top; i-- > 0 stops after index 0 without wrapping the unsigned counter.
  for (size_t i = image.size(); i-- > 0;)
    if (uint8_t(image[i]) != 0xFF) return int(i);
  return -1;
}
