#pragma once
// The serial flash-programming protocol of the Jov board's microcontroller,
// as pure functions: command frames (SOH, length, command and data,
// checksum, ETX), 256-byte data frames (STX, 00, data, checksum, ETB), the
// answers the board gives, and the steps of a programming run in order.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

constexpr size_t OCTETS_TRAME_NEC = 256;

// 01, length, command, data, (0x100 - (length + command + data)) mod 256, 03.
std::string TrameCommandeNec(uint8_t commande, std::string_view donnees = {});
// 02, 00, the 256 bytes, (0x100 - their sum) mod 256, 17.
std::string TrameDonneesNec(std::string_view octets);

// The status answer "acknowledge", and the answer to a data frame.
std::string AcquitNec();
std::string AcquitDonneesNec();

// One exchange of a run: what is sent, then either an expected answer within
// DelaiMs (Attendu not empty) or any bytes until the line is quiet for
// DelaiMs (Attendu empty: the answer is read, not checked).
struct TEtapeNec {
  std::string Nom;
  std::string Envoi;
  std::string Attendu;
  int DelaiMs;
};

// Reset, oscillator frequency, baud rate, reset again, signature, version,
// checksum query.
const std::vector<TEtapeNec>& EtapesSynchronisation();
// The chip erase and the programming command for 0x000000-0x00FFFF.
const TEtapeNec& EtapeEffacement();
const TEtapeNec& EtapeProgrammation();
// The erase is acknowledged at once, then again when done.
constexpr int DELAI_ACQUIT_EFFACEMENT_MS = 100;
constexpr int DELAI_DONNEES_NEC_MS = 2000;

// Percent of the programming done: offset and base against the total (the
// index of the last byte to program), at most 100.
int ProgressionNec(int offset, int base, int total);
