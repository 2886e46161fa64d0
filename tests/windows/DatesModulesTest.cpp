/*
 * Covers the date helpers the modules use for event times: each test checks one helper against
 * hand-picked dates. Dates are day counts from 30/12/1899 with the time as a fraction of a day.
 */
#include "windows/DatesModules.h"

#include <gtest/gtest.h>

TEST(DatesModules, BcdBytesReadAsDecimal) {
  struct Cas {
    uint8_t octet;
    std::optional<int> valeur;
  } cas[] = {{0x00, 0}, {0x09, 9}, {0x23, 23}, {0x59, 59}, {0x99, 99}, {0x0A, std::nullopt}, {0xA0, std::nullopt},
             {0xFF, std::nullopt}};
  // A byte reads as two decimal digits, so 0x23 gives 23. A nibble above 9, such as 0x0A, 0xA0 or
  // 0xFF, gives no value.
  for (const auto& c : cas) EXPECT_EQ(LireBcd(c.octet), c.valeur) << int(c.octet);
}

TEST(DatesModules, DaysOfTheWeekAndCalendar) {
  struct Cas {
    int a, m, j, semaine;
  } cas[] = {{1899, 12, 30, 7}, {2024, 1, 1, 2}, {2024, 2, 29, 5}, {2026, 12, 12, 7}, {2000, 3, 1, 4}};
  for (const auto& c : cas) {
    TDateHeure d = EncoderDate(c.a, c.m, c.j);
    EXPECT_EQ(JourSemaine(d), c.semaine) << c.a << "-" << c.m << "-" << c.j;
    int a, m, j;
    // Adding 0.75, which is 18:00, checks that the time of day does not move the decoded date.
    DecoderDate(d + 0.75, a, m, j);
    EXPECT_EQ(std::make_tuple(a, m, j), std::make_tuple(c.a, c.m, c.j));
  }
  EXPECT_EQ(EncoderDate(1899, 12, 30), 0.0);
}

TEST(DatesModules, EventDates) {
  // 2024 begins on a Monday, 2023 on a Sunday.
  const TDateHeure finJuin2024 = EncoderDate(2024, 6, 30) + 0.5;
  struct Cas {
    uint8_t semaine;
    int jour;
    uint8_t heure, minute, seconde;
    TDateHeure maintenant;
    std::string attendu;
  } cas[] = {
      {0x01, 1, 0x00, 0x00, 0x00, finJuin2024, "lun. 08/01/2024 00:00:00"},
      {0x01, 3, 0x23, 0x59, 0x30, finJuin2024, "mer. 10/01/2024 23:59:30"},
      {0x10, 2, 0x08, 0x15, 0x00, finJuin2024, "mar. 12/03/2024 08:15:00"},
      // After the present moment: moved back by the length of the year (2024 has 366 days).
      {0x40, 1, 0x10, 0x00, 0x00, finJuin2024, "sam. 07/10/2023 10:00:00"},
  };
  for (const auto& c : cas) {
    auto d = DateEvenement(c.semaine, c.jour, c.heure, c.minute, c.seconde, c.maintenant);
    ASSERT_TRUE(d) << int(c.semaine);
    EXPECT_EQ(FormaterDateHeure(*d), c.attendu);
    EXPECT_LE(*d, c.maintenant);
  }
}

TEST(DatesModules, AByteThatIsNoBcdGivesNoDate) {
  const TDateHeure maintenant = EncoderDate(2024, 6, 30);
  // 0x1A and 0xFF each have a nibble above 9, and so has 0x2A.
  EXPECT_FALSE(DateEvenement(0x1A, 1, 0, 0, 0, maintenant));
  EXPECT_FALSE(DateEvenement(0x01, 1, 0x24 + 0x06, 0, 0, maintenant));  // 0x2A
  EXPECT_FALSE(DateEvenement(0x01, 1, 0, 0xFF, 0, maintenant));
}

TEST(DatesModules, TimesRoundToTheSecond) {
  // 0.9999999999 of a day is under a millisecond before midnight, so it rounds to the next day at
  // 00:00:00.
  EXPECT_EQ(FormaterDateHeure(EncoderDate(2024, 1, 1) + 0.9999999999), "mar. 02/01/2024 00:00:00");
  EXPECT_EQ(FormaterDateHeure(EncoderDate(2024, 1, 1) + 1.0 / 24 + 1.0 / 1440 + 1.0 / 86400),
            "lun. 01/01/2024 01:01:01");
}
