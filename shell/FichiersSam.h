#pragma once
// SAM firmware files: the image a device's firmware update sends block by
// block through the device link. A SAM file is made from the compiler's
// Motorola S-record output ("*.mhx"), optionally keeping only some address
// ranges; the data bytes of each block are scrambled with a key that starts
// again for every block, and every data line carries its own checksum.
//
// Everything here is a pure function of text or bytes, except the two file
// edges LireFichierSam and EcrireFichierSam. Errors are raised as Exception
// with the text the user is shown.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TStringList;

// A run of consecutive addresses and its bytes.
struct TBlocSam {
  uint32_t Adresse = 0;
  std::string Octets;
  bool operator==(const TBlocSam&) const = default;
};
using TBlocsSam = std::vector<TBlocSam>;

// An address range to keep, both ends included.
struct TPlageSam {
  uint32_t Premier = 0;
  uint32_t Dernier = 0;
  bool operator==(const TPlageSam&) const = default;
};
// No ranges: everything is kept.
using TPlagesSam = std::vector<TPlageSam>;
constexpr size_t PLAGES_SAM_MAX = 256;

// The block scrambling; both directions restart the key.
std::string BrouillerBloc(std::string_view octets);
std::string DebrouillerBloc(std::string_view octets);

// Adds one byte at its address: dropped when outside every keep range, else
// appended to the first block that ends just before it, else a new block.
void AjouterOctet(uint32_t adresse, uint8_t octet, TBlocsSam& blocs, const TPlagesSam& plages);

// The data of S-record lines (S1, S2 and S3 records) through AjouterOctet,
// up to the first S7, S8 or S9 record. The records that carry no data (S0,
// S4, S5, S6) and blank lines are passed over. Raises
// "CRC non valide !" for a record whose checksum fails, and names the line of
// a record that cannot be read.
void AnalyserSRecords(const TStringList& lignes, TBlocsSam& blocs, const TPlagesSam& plages);
// The same on a file; raises when the file cannot be read.
void AnalyserFichierS(const std::string& fichier, TBlocsSam& blocs, const TPlagesSam& plages);

// The keep ranges of the encoder's memo: lines that start with a hex digit
// (after trimming) give "first last" in hex. Raises on a line it cannot read
// and on more than PLAGES_SAM_MAX ranges.
TPlagesSam PlagesDesLignes(const TStringList& lignes);
// A block as the encoder lists it: hex8(start) " " hex8(last address).
std::string LigneBloc(const TBlocSam& bloc);

// The text of a SAM file, CR LF ended lines.
std::string TexteSam(uint16_t options, const std::string& equipement, const TPlagesSam& plages,
                     const TBlocsSam& blocs);
// Reads the text of a SAM file. Raises "Erreur CRC! (ligne n)" for a data
// line whose checksum fails or that is cut or of odd length (n counted from
// 1, as an editor counts), "Pas de données" when it holds no block, and names the
// line that cannot be read: one that begins with no tag of the format
// (blank lines are passed over). A file cut after a whole line reads as a
// shorter one: the format has no end mark to tell it by.
void LireTexteSam(std::string_view texte, uint16_t& options, std::string& equipement, TBlocsSam& blocs);

// The file edges. The file is written whole or not at all.
void LireFichierSam(const std::string& nomFichier, uint16_t& options, std::string& equipement, TBlocsSam& blocs);
void EcrireFichierSam(const std::string& nomFichier, uint16_t options, const std::string& equipement,
                      const TPlagesSam& plages, const TBlocsSam& blocs);
