/*
 * Checks address texts against bit addresses in both directions, rights texts applied to and built
 * from rights bytes, the digit helpers, identification comparison and single-bit copies between
 * byte strings. Most checks run over tables of input and expected result. Every valid address text
 * is run through both parsers: TexteVersAdresse throws EConvertError where AdresseDuTexte returns
 * nullopt.
 */
#include "core/Utils.h"

#include <gtest/gtest.h>

#include "platform/rtl/Exceptions.h"

TEST(Adresses, TextToBitAddress) {
  struct Cas {
    const char* texte;
    int32_t bit;
  } cas[] = {
      {"F870", 0xF870 * 8}, {"10.3H", 0x83}, {" 1a ", 0xD0},     {"0010", 0x80},
      {"10.9", 0x80 + 9},   {"0A000", 0xA000 * 8}, {"10h", 0x80},
  };
  // A text is a hexadecimal byte number with an optional H and an optional ".bit", blanks around
  // it allowed, and the result is byte*8+bit. "10.3H" gives 0x10*8+3 = 0x83. The bit part is not
  // limited to 0–7: "10.9" gives 0x80+9.
  for (const Cas& c : cas) {
    EXPECT_EQ(TexteVersAdresse(c.texte), c.bit) << c.texte;
    EXPECT_EQ(AdresseDuTexte(c.texte), c.bit) << c.texte;
  }
}

TEST(Adresses, BadTextRaisesConversionErrorOrAnswersNothing) {
  // "FFFFFFFFF" has more digits than 32 bits hold. "FFFFFFF.8" gives 0xFFFFFFF*8+8 = 0x80000000,
  // one past the int32 maximum, so both are refused.
  for (const char* texte : {"", "XYZ", "10.x", "H", "FFFFFFFFF", "FFFFFFF.8"}) {
    EXPECT_THROW(TexteVersAdresse(texte), EConvertError) << texte;
    EXPECT_EQ(AdresseDuTexte(texte), std::nullopt) << texte;
  }
}

TEST(Adresses, BitAddressToText) {
  struct Cas {
    int32_t bit;
    const char* texte;
  } cas[] = {{0x80, "0010"}, {0x83, "0010.3"}, {0xA000 * 8, "0A000"}, {0, "0000"}, {0x12345 * 8 + 7, "12345.7"}};
  for (const Cas& c : cas) EXPECT_EQ(AdresseVersTexte(c.bit), c.texte) << c.bit;
}

TEST(Adresses, RoundTrips) {
  for (const char* texte : {"0010", "1234", "9FFF", "0000.1", "7000.7"})
    EXPECT_EQ(AdresseVersTexte(TexteVersAdresse(texte)), texte);
  // A text whose first digit is a letter comes back with a leading 0, as in "0A000".
  for (const char* texte : {"A000", "F870", "B000.2"})
    EXPECT_EQ(AdresseVersTexte(TexteVersAdresse(texte)), std::string("0") + texte);
}

TEST(Droits, TextAppliedToRights) {
  struct Cas {
    const char* texte;
    uint8_t avant;
    uint8_t apres;
  } cas[] = {
      {"R+W", 0, 0x0F}, {"-LW", 0x0F, 0x0D}, {"LR", 0, 0x01}, {"w", 0, 0x0A},
      {"+X", 0x05, 0x05}, {"", 0x05, 0x05}, {"+MR-LR", 0, 0x04}, {"-R+MW", 0x0F, 0x0A},
      {" R+W", 0, 0x0F}, {"R + W ", 0, 0x0F}, {" - LW", 0x0F, 0x0D}, {"  ", 0x05, 0x05},
  };
  for (const Cas& c : cas) {
    uint8_t droits = c.avant;
    TexteVersDroits(c.texte, droits);
    EXPECT_EQ(droits, c.apres) << c.texte;
  }
}

TEST(Droits, RightsToTextTurnsBaseIntoRights) {
  // DroitsVersTexte gives the text that turns base into droits: going from 0x05 to 0x0F needs only
  // "+W", and equal bytes give "".
  EXPECT_EQ(DroitsVersTexte(0x05, 0x0F), "+W");
  EXPECT_EQ(DroitsVersTexte(0x0F, 0x0F), "");
  // Whatever the pair, applying the text to the base gives the rights back.
  for (int base = 0; base < 16; ++base) {
    for (int droits = 0; droits < 16; ++droits) {
      uint8_t r = uint8_t(base);
      TexteVersDroits(DroitsVersTexte(uint8_t(base), uint8_t(droits)), r);
      EXPECT_EQ(r, droits) << base << " -> " << droits;
    }
  }
}

TEST(Chiffres, HexadecimalAndBase49) {
  EXPECT_EQ(ValeurHexa('0'), 0);
  EXPECT_EQ(ValeurHexa('F'), 15);
  EXPECT_EQ(ValeurHexa('f'), -1);  // upper case only
  EXPECT_EQ(ValeurHexa('G'), -1);
  // Either case: every byte, against the digits' own table.
  for (int c = 0; c < 256; ++c) {
    // The reference string lists the hex digits twice, upper case and then lower case, so p%16 is
    // the value in either case and p<16 holds only for upper case.
    size_t p = std::string_view("0123456789ABCDEF0123456789abcdef").find(char(c));
    EXPECT_EQ(ValeurHexaSansCasse(char(c)), p == std::string_view::npos ? -1 : int(p % 16)) << c;
    EXPECT_EQ(ValeurHexa(char(c)), p < 16 ? int(p) : -1) << c;
  }
  // ValeurChiffre reads base-49 digits: 0–9, A–Z for 10–35 and a–m for 36–48. ChiffreBase(49)
  // throws out_of_range.
  EXPECT_EQ(ValeurChiffre('m'), 48);
  EXPECT_EQ(ValeurChiffre('n'), -1);
  EXPECT_EQ(ValeurChiffre('a'), 36);
  EXPECT_EQ(ValeurChiffre('A'), 10);
  for (int v = 0; v < 16; ++v) EXPECT_EQ(ValeurHexa(ChiffreHexa(v)), v);
  for (int v = 0; v < 49; ++v) EXPECT_EQ(ValeurChiffre(ChiffreBase(v)), v);
  EXPECT_EQ(ChiffreBase(36), 'a');
  EXPECT_THROW(ChiffreBase(49), std::out_of_range);
  EXPECT_THROW(ChiffreHexa(-1), std::out_of_range);
}

TEST(Identification, ComparesOnTheShorterLength) {
  struct Cas {
    const char* a;
    const char* b;
    bool meme;
  } cas[] = {
      {"Orve-V02 16/01/2003", "orv", true},
      {"Orve-V02", "Orxe-V02", false},
      {"ABC", "abc", true},
      {"", "Orve", false},  // an empty text agrees with nothing
      {"Orve", "", false},
      {"", "", false},
  };
  // The comparison ignores case and stops at the shorter text's length, so "orv" matches a longer
  // text beginning "Orve". A pair with an empty side gives false.
  for (const Cas& c : cas) EXPECT_EQ(MemeIdentification(c.a, c.b), c.meme) << c.a << " / " << c.b;
}

TEST(Bits, CopyBetweenByteStrings) {
  std::string source("\x01\x80", 2);
  std::string dest(2, '\0');
  // Bits are counted from bit 0 of byte 0, low bit first. Source bit 0 (0x01 of byte 0) goes to
  // dest bit 9, which is 0x02 of byte 1. Source bit 15 (0x80 of byte 1) goes to dest bit 3, which
  // is 0x08 of byte 0.
  CopierBit(source, 0, dest, 9);
  CopierBit(source, 15, dest, 3);
  EXPECT_EQ(dest, std::string("\x08\x02", 2));
  CopierBit(source, 1, dest, 3);  // a clear bit clears
  EXPECT_EQ(dest, std::string("\x00\x02", 2));
  // Bit 16 is past the 16 bits of either 2-byte string, so out_of_range is thrown on the source
  // side and on the destination side.
  EXPECT_THROW(CopierBit(source, 16, dest, 0), std::out_of_range);
  EXPECT_THROW(CopierBit(source, 0, dest, 16), std::out_of_range);
}
