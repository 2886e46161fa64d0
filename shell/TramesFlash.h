#pragma once
// Frames of the firmware update through the device link: ordinary STX ... ETX
// text frames, so each interface on the way wraps its envelope around them.
// A device is told the option word, polled until its flash is erased, then
// given each block as a start address followed by 32-byte data frames, and
// finally the end. Its answers carry the byte sum of the address it expects
// next (or "0"); "2" asks for the current block again.
#include <cstdint>
#include <string>
#include <string_view>

// The bytes of one data frame.
constexpr size_t OCTETS_TRAME_FLASH = 32;

// Sum of the four bytes of a 32-bit value, modulo 256.
uint8_t Somme8(uint32_t valeur);

std::string TrameDebutFlash(uint16_t options);
std::string TramePretFlash();
std::string TrameBlocFlash(uint32_t adresse);
// At most OCTETS_TRAME_FLASH bytes, padded with 0xFF to that length.
std::string TrameDonneesFlash(std::string_view morceau);
std::string TrameFinFlash();

// Whether an answer frame is STX text ETX.
bool ReponseFlashEst(const std::string& reponse, std::string_view texte);
