#pragma once
// Intel HEX files for the Jov board's microcontroller: the records are laid
// into a 64 KiB image first filled with 0xFF. A pure function of the text;
// the flashing thread reads the file and calls it.
#include <cstdint>
#include <string>
#include <string_view>

constexpr size_t TAILLE_IMAGE_NEC = 65536;

// Lays the data records of `texte` into `image` (TAILLE_IMAGE_NEC bytes).
// Raises Exception with the reason (in French, for the user) when a line is
// not a record, a checksum fails, data lies beyond 64 KiB (an extended
// address above 0 included), the end record is missing, or nothing but 0xFF
// would be programmed. Blank lines are skipped.
void LireTexteHex(std::string_view texte, std::string& image);

// Index of the last byte that is not 0xFF; -1 when there is none.
int DernierOctetUtile(const std::string& image);
