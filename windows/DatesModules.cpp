/*
 * Converts between civil dates and day counts from 30 December 1899, decodes BCD bytes, and
 * rebuilds a full date from a module's week, weekday and time. EncoderDate and DecoderDate shift a
 * day count from 1970 by DECALAGE_1970. DateEvenement and FormaterDateHeure build on them and on
 * JourSemaine.
 */
#include "windows/DatesModules.h"

#include <cmath>
#include <cstdio>
#include <ctime>

namespace {

// Days from 1 January 1970 of a civil date (proleptic Gregorian calendar).
int64_t JoursDepuis1970(int64_t a, int m, int j) {
  // Years are counted from March so the leap day comes last; January and February belong to the
  // year before.
  a -= m <= 2;
  // Eras of 400 years, using floor division so that negative years land in the right era.
  const int64_t ere = (a >= 0 ? a : a - 399) / 400;
  const int64_t ae = a - ere * 400;
  // Day within the March-based year: 1 March gives 0; (153 * month + 2) / 5 is the number of days
  // before each month.
  const int64_t ja = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + j - 1;
  const int64_t je = ae * 365 + ae / 4 - ae / 100 + ja;
  // 719468 moves the count from 1 March of year 0 to 1 January 1970.
  return ere * 146097 + je - 719468;
}

// EncoderDate(1970, 1, 1) therefore gives 0 + 25569.
constexpr int64_t DECALAGE_1970 = 25569;  // 1 January 1970 as a date-time

}  // namespace

std::optional<int> LireBcd(uint8_t octet) {
  int haut = octet >> 4, bas = octet & 0x0F;
  if (haut > 9 || bas > 9) return std::nullopt;
  return haut * 10 + bas;
}

TDateHeure EncoderDate(int annee, int mois, int jour) {
  return TDateHeure(JoursDepuis1970(annee, mois, jour) + DECALAGE_1970);
}

void DecoderDate(TDateHeure date, int& annee, int& mois, int& jour) {
  // The time of day is floored away, then the count is taken back to the March-of-year-0 origin
  // used by JoursDepuis1970.
  int64_t z = int64_t(std::floor(date)) - DECALAGE_1970 + 719468;
  const int64_t ere = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t je = z - ere * 146097;
  const int64_t ae = (je - je / 1460 + je / 36524 - je / 146096) / 365;
  const int64_t ja = je - (365 * ae + ae / 4 - ae / 100);
  const int64_t mp = (5 * ja + 2) / 153;
  jour = int(ja - (153 * mp + 2) / 5 + 1);
  mois = int(mp < 10 ? mp + 3 : mp - 9);
  annee = int(ae + ere * 400 + (mois <= 2));
}

int JourSemaine(TDateHeure date) {
  // 30 December 1899 was a Saturday.
  int64_t j = int64_t(std::floor(date));
  // Day 0 gives ((0 - 1) % 7 + 7) % 7 + 1 = 7, Saturday, and day 1 gives Sunday. The double modulo
  // keeps dates before 1899 in range.
  return int(((j - 1) % 7 + 7) % 7) + 1;
}

std::optional<TDateHeure> DateEvenement(uint8_t semaine, int jour, uint8_t heure, uint8_t minute, uint8_t seconde,
                                        TDateHeure maintenant) {
  auto s = LireBcd(semaine), h = LireBcd(heure), mi = LireBcd(minute), se = LireBcd(seconde);
  if (!s || !h || !mi || !se) return std::nullopt;
  int annee, mois, j;
  DecoderDate(maintenant, annee, mois, j);
  TDateHeure premier = EncoderDate(annee, 1, 1);
  // Week 1 starts 9 - JourSemaine(1 January) days after 1 January. If 1 January is a Monday (2),
  // week 1 day 1 is 8 January. The time is added as fractions of a day, and `jour` is used as
  // given, 1-based.
  TDateHeure date = premier + (*s - 1) * 7 + (jour - 1) + (9 - JourSemaine(premier)) + *h / 24.0 + *mi / 1440.0 +
                    *se / 86400.0;
  // A result later than now is moved back by the length of maintenant's year, 365 or 366 days.
  if (date > maintenant) date -= EncoderDate(annee + 1, 1, 1) - premier;
  return date;
}

std::string FormaterDateHeure(TDateHeure date) {
  static const char* const JOURS[] = {"dim.", "lun.", "mar.", "mer.", "jeu.", "ven.", "sam."};
  // Rounded to the second first: 0.99999999 of a day is the next midnight.
  int64_t total = std::llround(date * 86400.0);
  // Floor division, so a negative total still leaves 0..86399 seconds in the day.
  int64_t jours = total >= 0 ? total / 86400 : -((-total + 86399) / 86400);
  int64_t secondes = total - jours * 86400;
  int annee, mois, jour;
  DecoderDate(TDateHeure(jours), annee, mois, jour);
  char b[64];
  // JOURS starts on Sunday, matching JourSemaine minus 1.
  std::snprintf(b, sizeof b, "%s %02d/%02d/%04d %02d:%02d:%02d", JOURS[JourSemaine(TDateHeure(jours)) - 1], jour,
                mois, annee, int(secondes / 3600), int(secondes / 60 % 60), int(secondes % 60));
  return b;
}

TDateHeure Maintenant() {
  std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  // tm_year counts from 1900 and tm_mon from 0; the time of day becomes the fraction.
  return EncoderDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday) +
         (local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec) / 86400.0;
}
