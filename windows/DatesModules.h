#pragma once
// Dates as the modules keep them: BCD bytes of week, hour, minute and
// second and a plain day-of-week number, with no year. A date-time here is
// a number of days since 30 December 1899, the fraction being the time of day.
#include <cstdint>
#include <optional>
#include <string>

using TDateHeure = double;

// The two hex digits of a BCD byte read as a decimal number (0x23 is 23);
// none when a digit is above 9.
std::optional<int> LireBcd(uint8_t octet);

TDateHeure EncoderDate(int annee, int mois, int jour);
void DecoderDate(TDateHeure date, int& annee, int& mois, int& jour);
// 1 for Sunday to 7 for Saturday.
int JourSemaine(TDateHeure date);

// The moment a module's week, day, hour, minute and second stand for: in
// the year of `maintenant`, or the year before when that lies after it.
// Week, hour, minute and second are BCD; none when one of them is no BCD.
std::optional<TDateHeure> DateEvenement(uint8_t semaine, int jour, uint8_t heure, uint8_t minute, uint8_t seconde,
                                        TDateHeure maintenant);

// "lun. 08/01/2024 14:05:09": short day name, date, time.
std::string FormaterDateHeure(TDateHeure date);

// The local date and time of the computer.
TDateHeure Maintenant();
