#pragma once
// What the lift controller window reads from a controller's name and how it
// turns the bytes of its per-floor tables into the texts of its combo boxes
// and back. Pure.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// Version and variant of a controller, from its identification name.
struct TModeleAscenseur {
  int Version = 255;
  int NiveauMax = 63;  // highest floor index
  bool VarianteB = false;
  bool VarianteH = false;
};
TModeleAscenseur ModeleDepuisNom(const std::string& nom);

// Floor display codes for a country (0 hexadecimal "00".."2F", 1 French,
// 2 English, 3 German, 4 Spanish); `court` for the short displays.
std::vector<std::string> CodesEtage(int pays, bool court);
// Message lists for a language (0 hexadecimal "00".."7F", 1 to 4 as above).
std::vector<std::string> ListeMessages(int langue);

// The item a floor display byte stands for: its low six bits when a
// language is chosen, the whole byte in hexadecimal; none when that is
// beyond the list.
std::optional<int> IndexAfficheur(uint8_t octet, bool hexadecimal, int nbCodes);
// Bit 6 of a floor display byte: the display scrolls.
inline bool Defilant(uint8_t octet) { return octet & 0x40; }
// The same display code, scrolling or not.
inline uint8_t AvecDefilement(uint8_t octet, bool defilant) {
  return uint8_t((octet & ~0x40) | (defilant ? 0x40 : 0));
}
// The floor display table: one byte per floor from E028 to E047.
constexpr int32_t AFFICHEURS = 0xE028;
constexpr int NB_AFFICHEURS = 32;
// The byte for an item (two hex digits), 64 more when scrolling; none for
// an item that is not in the list (no choice made).
std::optional<std::string> OctetAfficheur(int index, bool defilant, int nbCodes);

// The levels a lift's main level is chosen among: 0 to its top floor, and
// the one the controller holds (`tenu`) when it is none of them.
std::vector<std::string> NiveauxProposes(int niveauSup, const std::string& tenu);

// A floor index kept within 0 .. highest.
int BornerNiveau(int niveau, int niveauMax);

// Byte address (4 hex digits) of a byte table's entry for a floor.
std::string AdresseTableOctets(int32_t octetBase, int pas, int niveau);
// Address of a bit table's entry for a floor: one bit per floor, or four
// floors per byte when packed.
std::string AdresseTableBits(int32_t bitBase, int niveau, bool compacte);

// The script that writes one value (two hex digits) into every address.
std::string ScriptRemplir(const std::string& valeur, const std::vector<std::string>& adresses);
// The script that writes each value (two hex digits) into its address.
std::string ScriptEcrire(const std::vector<std::pair<std::string, std::string>>& valeursAdresses);
