#pragma once
// Small routines the core and the windows share: text forms of bit addresses
// and access rights, hexadecimal and base-49 digits, identification matching,
// bit copies between byte strings.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class TMemIniFile;

// Access-right bits of a page or variable: a read/write pair for each of the
// two access levels L and M.
constexpr uint8_t DROIT_R = 0x05;
constexpr uint8_t DROIT_W = 0x0A;
constexpr uint8_t DROIT_LR = 0x01;
constexpr uint8_t DROIT_MR = 0x04;
constexpr uint8_t DROIT_LW = 0x02;
constexpr uint8_t DROIT_MW = 0x08;

// Whether two identification texts agree on the length of the shorter one,
// without regard to case. An empty text agrees with nothing: an empty
// identification must never pick a definition file or a port by accident.
bool MemeIdentification(std::string_view a, std::string_view b);

// "F870", "10.3H", " 1a ": hexadecimal byte address, optional "." and decimal
// bit number, optional trailing "H". Raises EConvertError on a bad number.
int32_t TexteVersAdresse(std::string_view texte);
// The same as a question: nothing when the text is no address.
std::optional<int32_t> AdresseDuTexte(std::string_view texte);
// Four or more upper-case hex digits, "." and the bit when not 0, and a
// leading "0" when the text would start with a letter.
std::string AdresseVersTexte(int32_t bit);

// Applies a rights text ("R+W", "-LW", "w") to a rights byte.
void TexteVersDroits(std::string_view texte, uint8_t& droits);
// The rights text that turns `base` into `droits`.
std::string DroitsVersTexte(uint8_t base, uint8_t droits);

// Position in "0123456789ABCDEF" (upper case only), -1 when absent.
int ValeurHexa(char c);
// The same in either case.
int ValeurHexaSansCasse(char c);
// The byte of two hex digits at `position` (either case), -1 when there are
// not two hex digits there.
int OctetHexa(std::string_view texte, size_t position);
char ChiffreHexa(int v);
// Position in the base-49 table of the bus station digits, -1 when absent.
int ValeurChiffre(char c);
char ChiffreBase(int v);

// Sets bit `bitDest` of `dest` to bit `bitSource` of `source` (bit n is bit
// n mod 8 of byte n div 8). A bit outside either string raises out_of_range.
void CopierBit(const std::string& source, int bitSource, std::string& dest, int bitDest);

// Writes a "key=value" line into a section; a line without "=" is not written.
void EcrireLigneIni(TMemIniFile& ini, const std::string& section, const std::string& ligne);
