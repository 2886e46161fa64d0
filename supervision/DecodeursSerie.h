#pragma once
// The supervision commands of lift controllers that answer text frames, as
// pure functions: the status answer into a state record, a controller's
// configuration from its memory bytes, start counters, fire floors, the
// forbidden-floor bytes to write, and the frames of calls, relays and reset.
// Every value from a device is checked before it indexes anything.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "supervision/EtatsAscenseur.h"

// The controller families: Z (types ZRN, ZRW), Q (identification QX73,
// QX58), E (all others).
enum TFamille : uint8_t { famZ, famQ, famE };
TFamille FamilleDe(const std::string& typeNoeud, const std::string& identification);

// What the status decoder needs to know of the lift.
struct TContexteEtat {
  TFamille Famille = famE;
  bool DeuxFaces = false;
  int NbEtages = 0;
  // Fire floors are read (lift bit 16) but were never read yet: the state
  // is then left as it was.
  bool FeuxEnAttente = false;
  bool UnEtageEnFeu = false;
};

// The byte counts a status answer may have.
inline const std::vector<int32_t> TAILLES_ETAT{3, 7, 10, 13, 16};

// A status answer (its hexadecimal text decoded) applied to `etat`; false,
// with `etat` untouched, when its length is not one of TAILLES_ETAT.
bool DecoderEtat(const std::string& octets, const TContexteEtat& contexte, TEtatAscenseur& etat);

// Reads one byte of the controller's memory image by byte address; nullopt
// when no page holds it.
using TLireOctet = std::function<std::optional<uint8_t>(int32_t octet)>;

// A configuration as the controller's memory holds it. The top floor is
// kept within the 64 floors a set holds; `hautLu` gets the device's own
// value so that the caller can report a clamp.
TParametresAscenseur ConfigurationDepuis(TFamille famille, bool zrn, const TLireOctet& lire, int& hautLu);

// Byte ranges (first, last) of the reads.
struct TPlage {
  int32_t Premier;
  int32_t Dernier;
};
TPlage PlageConfiguration(TFamille famille, bool zrn);
TPlage PlageFeux(TFamille famille, int etageHaut);
TPlage PlageDemarrages(TFamille famille);
// Bytes of the forbidden-floor write and read-back.
constexpr TPlage PLAGE_INTERDITS = {0xE010, 0xE018};

// Start counters: Q four bytes little-endian; Z "DEMAR2" then "DEMAR1" (two
// bytes each, little-endian), DEMAR1 counting 10000; E three packed-BCD bytes.
int32_t DecoderDemarrages(TFamille famille, const std::string& octets);

// Fire floors from the bytes read: the complement of each byte.
TEnsembleEtages DecoderFeux(const std::string& octets);

// The three bytes written for one of the served, up or down sets with the
// forbidden floors taken out (two-sided sets merged): bytes the set does not
// reach keep the controller's current value, so floors beyond those known
// are never cleared.
std::string OctetsAutorises(const TEnsembleEtages& coteA, const TEnsembleEtages& coteB, const TEnsembleEtages& interdits,
                            const TParametresAscenseur& config, const std::string& actuels);
// The forbidden floors the controller's current sets give: a floor is
// forbidden when the configuration allows it and the current set does not.
TEnsembleEtages InterditsDepuis(const TParametresAscenseur& config, const std::string& octets /* 9 bytes */);

// Frames (STX ... ETX).
std::string TrameEtat();
std::string TrameAppelCabine(int etage, bool faceAppel, bool coteA);
std::string TrameAppelPalier(int etage, bool montee);
std::string TrameRelais(bool relais1, bool relais2);
std::string TrameReset();
