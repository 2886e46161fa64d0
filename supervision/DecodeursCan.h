#pragma once
// The lift state broadcast on a CAN bus, as pure functions: a frame text
// read into its identifier and data, the kind of frame the identifier names
// (one lift on the bus, or up to 16 addressed by the identifier's last
// digit), the configuration from three frames, the state record from the
// others, and the frames of car and landing calls.
#include <cstdint>
#include <string>

#include "supervision/EtatsAscenseur.h"

// A frame text is 24 characters: STX, two characters not used here, the
// identifier (3 hex digits), the data length (1), 8 data bytes (16), an end
// character.
constexpr size_t LONGUEUR_TEXTE_CAN = 24;

struct TTrameSupervision {
  std::string Identifiant;  // 3 upper-case hex digits
  int Longueur = 0;
  std::string Donnees;  // 8 bytes
};

// False when the text is not 24 characters or its identifier, length or
// data hold a character that is no hex digit: such a frame is dropped.
bool LireTexteCan(const std::string& texte, TTrameSupervision& trame);
// The same from the 20 characters of identifier, length and data.
bool LirePayloadCan(const std::string& payload, TTrameSupervision& trame);
// The lift slot of a frame: 0 with one lift on the bus, else the
// identifier's last digit.
int SlotCan(const TTrameSupervision& trame, bool unSeul);
// Bit n of the data: bit (n mod 8) of byte (n div 8).
bool BitCan(const std::string& donnees, int n);

enum TTypeCan : uint8_t {
  tcAutre,
  tcServi, tcMontee, tcDescente,  // configuration
  tcFeux0, tcFeux32,               // fire floors 0-31, 32-63
  tcEtat, tcCabine,
  tcPalierMontee, tcPalierDescente,  // this lift's (one lift on the bus)
  tcGroupeMonteeOu, tcGroupeDescenteOu, tcGroupeMonteeEt, tcGroupeDescenteEt,
  tcMasque4, tcMasque5,
};
// The kind of a frame while the lift's configuration is being gathered, and
// once it is complete.
TTypeCan TypeConfigurationCan(const TTrameSupervision& trame, bool unSeul);
TTypeCan TypeTrameCan(const TTrameSupervision& trame, bool unSeul);

// The configuration the served, up and down frames give, and the lift's
// CAN address byte.
TParametresAscenseur ConfigurationCan(const std::string& servi, const std::string& montee, const std::string& descente,
                                      bool unSeul, uint8_t& adresseCan);

// The 64 bits of the data as a floor set; for two-sided lifts bits 0-31 are
// side A and 32-63 side B.
TEnsembleEtages EnsembleCan(const std::string& donnees);
void SeparerCan(const std::string& donnees, TEnsembleEtages& coteA, TEnsembleEtages& coteB);
// Side A in bits 0-31, side B in 32-63, as 8 bytes.
std::string FusionnerCan(const TEnsembleEtages& coteA, const TEnsembleEtages& coteB);

// A main status frame applied to a record (the state is left as it was
// while fire floors are awaited).
void DecoderEtatCan(const std::string& donnees, bool unSeul, bool feuxEnAttente, bool unEtageEnFeu,
                    TEtatAscenseur& etat);

// What a configured lift reads its frames with besides its record: its
// layout, and what it keeps of its fire floors.
struct TLectureCan {
  bool UnSeul = false;
  bool DeuxFaces = false;
  bool AvecFeux = false;  // the lift reads fire floors
  int NbEtages = 0;
  bool FeuxLus = false;
  bool UnEtageEnFeu = false;
};

// What a frame made of a lift's record.
enum TEffetCan : uint8_t {
  efAucun,    // nothing to draw
  efDessin,   // the record to draw
  efCabine,   // the record to draw, with the car calls the controller took
  efPaliers,  // the record to draw, and its landing calls changed
  efGroupe,   // a group's landing frame: for PalierGroupeCan on every lift of the group
};
// A fire frame applied to a record; false, changing nothing, when the lift
// reads no fire floors.
bool FeuxCan(const TTrameSupervision& trame, TLectureCan& lecture, TEtatAscenseur& etat);
// A frame of a configured lift applied to its record.
TEffetCan DecoderTrameCan(const TTrameSupervision& trame, TLectureCan& lecture, TEtatAscenseur& etat);
// A group's landing frame (its kind as the sending lift reads it) applied to
// one lift of the group; false when that changed nothing.
bool PalierGroupeCan(const TTrameSupervision& trame, TTypeCan type, bool deuxFaces, TEtatAscenseur& etat);

// STX text EOT of a car call; of a landing call with the 8 bytes of the set.
std::string TexteAppelCabineCan(uint8_t adresseCan, bool unSeul, bool coteA, int etage);
std::string TexteAppelPalierCan(uint8_t adresseCan, bool unSeul, bool montee, const std::string& ensemble);
