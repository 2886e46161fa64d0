#pragma once
// The lift supervision's data: floor sets, the state record a lift is drawn
// from, a lift's configuration, the two-sample debounce of serial answers,
// floor names and the look of each state. Pure values and functions; the
// panel, the feeders and the window build on them.
#include <cstdint>
#include <string>
#include <string_view>

// Up to 64 floors, floor f being bit (f mod 8) of byte (f div 8); the byte
// string is at most 8 bytes long. Floors beyond it read as absent.
struct TEnsembleEtages {
  static constexpr int NB_ETAGES_MAX = 64;
  std::string Octets;
  bool operator==(const TEnsembleEtages&) const = default;
};

// Whether floor `etage` is in the set; `defaut` beyond the stored length or
// outside 0..63.
bool Etage(const TEnsembleEtages& e, int etage, bool defaut = false);
// Sets or clears a floor, extending the set with zero bytes; a floor
// outside 0..63 is ignored.
void MettreEtage(TEnsembleEtages& e, int etage, bool valeur);
// Byte-wise, the shorter set extended with zero bytes first.
TEnsembleEtages Ou(const TEnsembleEtages& a, const TEnsembleEtages& b);
TEnsembleEtages Et(const TEnsembleEtages& a, const TEnsembleEtages& b);
TEnsembleEtages OuExclusif(const TEnsembleEtages& a, const TEnsembleEtages& b);
// Every byte complemented, length kept.
TEnsembleEtages Non(const TEnsembleEtages& a);
// A set of the first bytes of `octets` (at most 8).
TEnsembleEtages EnsembleDepuis(const std::string& octets);
// Whether any floor of 0..n-1 is in the set.
bool UnEtageParmi(const TEnsembleEtages& e, int n);

// A two-sided controller reports 4 floors of side A in the low nibble of
// each byte and the same 4 floors of side B in the high nibble.
void Separer(const TEnsembleEtages& mixte, int nbEtages, TEnsembleEtages& coteA, TEnsembleEtages& coteB);
TEnsembleEtages Fusionner(const TEnsembleEtages& coteA, const TEnsembleEtages& coteB, int nbEtages);

// State indexes of a lift.
enum TModeAscenseur : uint8_t {
  maNormal, maDefaut, maPanne, maEntretien, maRappel, maPompier, maIncendie, maDeconnecte, maHS,
  NB_MODES
};

// What a lift shows; copied and compared whole.
struct TEtatAscenseur {
  TEnsembleEtages AppelsCabineA, AppelsCabineB;
  TEnsembleEtages PalierMonteeA, PalierDescenteA, PalierMonteeB, PalierDescenteB;
  TEnsembleEtages Masque4A, Masque5A, Masque4B, Masque5B;
  TEnsembleEtages Feux;
  int32_t Etage = -1;  // outside 0..floors-1 hides the car
  bool NiveauJaune = false, NiveauVert = false;
  bool Mouvement = false;
  bool PorteAOuverte = false, PorteBOuverte = false;
  uint32_t Defaut = 0;
  bool FlecheRouge = false, FlecheJaune = false;
  bool Marche1 = false, Marche2 = false;
  bool Fleche1 = false, Fleche2 = false;
  bool Indicateurs[6] = {};  // "6", "8", "10", "BS", "CP", "Rz"
  int32_t Demarrages = -1;   // negative: none
  uint8_t Mode = maNormal;
  bool operator==(const TEtatAscenseur&) const = default;
};

// A record in a few dozen bytes, appended to `octets`: each floor set as its
// length and its bytes, the flags as bits, the numbers little-endian. Read
// back from the front of `octets`, which loses what was read; false when
// they hold no whole record.
void CompacterEtat(const TEtatAscenseur& etat, std::string& octets);
bool LireEtatCompact(std::string_view& octets, TEtatAscenseur& etat);

// What a feeder reads once per lift.
struct TParametresAscenseur {
  TEnsembleEtages MonteeB, DescenteB, DesserviB;
  TEnsembleEtages MonteeA, DescenteA, DesserviA;
  bool DeuxFaces = false;
  int NbEtages = 0;
  int EtageBas = 0;
  int EtageHaut = -1;
};

// The two-sample debounce: a value is taken into `accepte` only when the new
// record repeats it from the previous raw one; floor sets bit by bit.
// Indicators 4 to 6 pass at once. `precedent` becomes `nouveau`.
void AntiRebond(TEtatAscenseur& precedent, TEtatAscenseur& accepte, const TEtatAscenseur& nouveau);

// The name of floor i from a list of names separated by blanks or commas:
// the (i+1)-th name; past the list, the last name read as a number plus the
// names missing (or the last name itself when it is no number); i without a
// list.
std::string NomEtage(const std::string& noms, int etage);

// The direction arrow the two arrow flags give: flag 1 up, flag 2 down.
enum TFleche : uint8_t { flAucune, flMontee, flDescente, flDeuxSens };
TFleche FlecheDe(bool fleche1, bool fleche2);

// The look of a state label: background and text colours (0x00BBGGRR).
struct TCouleursMode {
  int32_t Fond;
  int32_t Texte;
};
TCouleursMode CouleursMode(uint8_t mode);
// The French name of a state ("Normal" ... "HS"); "" outside 0..8.
const char* NomModeParDefaut(uint8_t mode);
// The state text: the name, and for states 1 and 2 " (%.3d)" of (fault and 127).
std::string TexteMode(const std::string& nom, uint8_t mode, uint32_t defaut);
