/*
 * Checks the number helpers: parsing integers in decimal and hexadecimal, the rounding MulDiv,
 * float formatting that ignores the locale, and the printf-like Format and IntToHex. Failures
 * raise EConvertError, except where a Try or Def variant returns a flag or a default instead.
 */
#include "platform/rtl/Numbers.h"

#include <gtest/gtest.h>

#include <clocale>

#include "platform/rtl/Exceptions.h"

TEST(Numbers, IntegersFromText) {
  struct Cas {
    const char* texte;
    bool ok;
    int valeur;
  } cas[] = {
      {"12", true, 12},      {" -7 ", true, -7},        {"$1F", true, 31},  {"0x10", true, 16},
      {"$FFFFFFFF", true, -1}, {"2147483648", false, 0}, {"12a", false, 0}, {"", false, 0},
      {"-", false, 0},       {"1.5", false, 0},
  };
  // Blanks around the number are allowed, and "$" or "0x" marks hexadecimal. "$FFFFFFFF" wraps to
  // -1, while decimal 2147483648, one past the int maximum, is refused.
  for (const Cas& c : cas) {
    int v = 0;
    EXPECT_EQ(TryStrToInt(c.texte, v), c.ok) << c.texte;
    if (c.ok) {
      EXPECT_EQ(v, c.valeur) << c.texte;
    }
  }
  EXPECT_THROW(StrToInt("douze"), EConvertError);
  EXPECT_EQ(StrToIntDef("douze", 12), 12);
  // HexToInt takes bare hex digits, with no prefix.
  EXPECT_EQ(HexToInt("f000"), 0xF000u);
  EXPECT_THROW(HexToInt("G"), EConvertError);
}

TEST(Numbers, MulDivRoundsToTheNearestWithoutOverflow) {
  struct Cas {
    int64_t a, b, c, attendu;
  } cas[] = {
      {1, 4999999, 1000, 5000},       {250, 4999999, 1000, 1250000}, {500, 4999999, 1000, 2500000},
      {1000, 5000, 5000000, 1},       {1000, 4999999, 5000000, 1000}, {3, 1, 2, 2},
      {-3, 1, 2, -2},                 {3, -1, 2, -2},                {-3, -1, 2, 2},
      {1, 1, 3, 0},                   {1, 2, 3, 1},                  {7, 0, 3, 0},
      {INT64_MAX, 1000, 1000, INT64_MAX}, {INT64_MAX / 16, 1000, 1000, INT64_MAX / 16},
      {1, 1, 0, -1},                  {INT64_MAX, 2, 1, -1},
  };
  // MulDiv(a, b, c) is a*b/c rounded to the nearest, with halves away from zero. 1*4999999/1000 =
  // 4999.999 gives 5000, 3*1/2 = 1.5 gives 2 and -1.5 gives -2. INT64_MAX*1000/1000 must give
  // INT64_MAX although the product exceeds 64 bits. A zero divisor, or a result too large as in
  // INT64_MAX*2/1, gives -1.
  for (const Cas& c : cas) EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.attendu) << c.a << " " << c.b << " " << c.c;
}

TEST(Numbers, FormatIgnoresTheLocale) {
  // A desktop session may run with a comma as decimal point.
  const char* ancien = std::setlocale(LC_NUMERIC, nullptr);
  // The text is copied because the string setlocale returns may be overwritten by the next
  // setlocale call.
  std::string garde = ancien ? ancien : "C";
  // The French locale may be missing, and the checks then run in the current one.
  bool francais = std::setlocale(LC_NUMERIC, "fr_FR.UTF-8") != nullptr;
  EXPECT_EQ(Format("%.2f", {2.5}), "2.50");
  EXPECT_EQ(FloatToStr(0.25), "0.25");
  EXPECT_DOUBLE_EQ(StrToFloat("0.25"), 0.25);
  // Restores the locale so that later tests do not run under the comma setting.
  std::setlocale(LC_NUMERIC, garde.c_str());
  if (!francais) GTEST_LOG_(INFO) << "no French locale here; checked in the C locale only";
}

TEST(Numbers, Format) {
  // %s accepts an integer as well as a string.
  EXPECT_EQ(Format("Fichier \"%s\", Ligne %s, %s : %s", {std::string("a.kqd"), int64_t(3), std::string("x"), std::string("y")}),
            "Fichier \"a.kqd\", Ligne 3, x : y");
  // %4.4X pads to four hex digits with zeros, %% is a literal percent sign, and %-3s pads on the
  // right to a width of 3.
  EXPECT_EQ(Format("%4.4X|%d%%|%-3s|", {int64_t(0xAB), int64_t(-5), std::string("a")}), "00AB|-5%|a  |");
  // A missing argument, or a string given for %d, raises.
  EXPECT_THROW(Format("%d", {}), EConvertError);
  EXPECT_THROW(Format("%d", {std::string("x")}), EConvertError);
  EXPECT_EQ(IntToHex(0xA000, 4), "A000");
  // The digit count is a minimum: a wider value is not cut.
  EXPECT_EQ(IntToHex(0x12345, 4), "12345");
  EXPECT_EQ(IntToHex(0, 0), "0");
  EXPECT_EQ(IntToHex(0x0F, 2), "0F");
  // A negative count uses as many digits as the value needs.
  EXPECT_EQ(IntToHex(0xAB, -1), "AB");
  // Twenty digits for a 16-digit value, so zeros fill the front.
  EXPECT_EQ(IntToHex(UINT64_MAX, 20), "0000FFFFFFFFFFFFFFFF");
}
