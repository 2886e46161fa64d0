/*
 * Checks that a value missing from the registry reads as an empty string. A written string with a
 * line break reads back, also when asked for under its name in lower case and when read through
 * TRegistry directly. An integer value reads as empty.
 */
#include "core/Registres.h"

#include <gtest/gtest.h>

#include "platform/win/Registry.h"

TEST(Registres, MissingValueReadsEmptyAndWrittenValueReadsBack) {
  EXPECT_EQ(LireRegistre("Journal"), "");
  EcrireRegistre("Journal", "12/12/2026 Dupont: écriture\r\nsecond line");
  EXPECT_EQ(LireRegistre("journal"), "12/12/2026 Dupont: écriture\r\nsecond line");

  TRegistry registre;
  ASSERT_TRUE(registre.OpenKey("\\Software\\Brenmar\\Kalder", false));
  EXPECT_EQ(registre.ReadString("Journal"), "12/12/2026 Dupont: écriture\r\nsecond line");
}

TEST(Registres, ValueOfAnotherTypeReadsEmpty) {
  TRegistry registre;
  ASSERT_TRUE(registre.OpenKey(CLE_KALDER, true));
  registre.WriteInteger("Baud", 2);
  EXPECT_EQ(LireRegistre("Baud"), "");
}
