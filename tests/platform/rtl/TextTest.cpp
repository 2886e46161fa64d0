#include "platform/rtl/Text.h"

#include <gtest/gtest.h>

TEST(Text, CaseFoldingCoversFrenchLetters) {
  EXPECT_TRUE(SameText("Paramètres", "PARAMÈTRES"));
  EXPECT_TRUE(SameText("état", "ÉTAT"));
  EXPECT_FALSE(SameText("etat", "état"));
  EXPECT_EQ(UpperCase("fermé ×"), "FERMÉ ×");  // the multiplication sign is no letter
  EXPECT_EQ(LowerCase("ÇA"), "ça");
  EXPECT_LT(CompareText("abc", "ABD"), 0);
  EXPECT_GT(CompareText("abcd", "ABC"), 0);
  EXPECT_TRUE(StartsText("fich", "FICHIERS"));
  EXPECT_FALSE(StartsText("fichiers", "fich"));
  EXPECT_EQ(PosText("ERS", "fichiers"), 5u);
}

TEST(Text, EveryLetterHasItsCase) {
  struct Cas {
    std::string petites, capitales;
  };
  const Cas cas[] = {
      {"carte de manœuvre orve", "CARTE DE MANŒUVRE ORVE"},  // Windows-1252's own letters
      {"šžÿ œuvre", "ŠŽŸ ŒUVRE"},
      {"ĳ ł ő ș", "Ĳ Ł Ő Ș"},         // Latin beyond Windows-1252
      {"αβγ жизнь", "ΑΒΓ ЖИЗНЬ"},   // Greek, Cyrillic
      {"ⓐ 𐐨", "Ⓐ 𐐀"},               // three and four bytes long
      {"12 € × ÷ ß", "12 € × ÷ ß"},  // no letter, or no capital of its own
  };
  for (const Cas& c : cas) {
    EXPECT_EQ(UpperCase(c.petites), c.capitales);
    EXPECT_EQ(LowerCase(c.capitales), c.petites);
    EXPECT_TRUE(SameText(c.petites, c.capitales)) << c.petites;
    EXPECT_EQ(TextHash()(c.petites), TextHash()(c.capitales)) << c.petites;
  }
  // Bytes that are no UTF-8 (cut short, a surrogate, overlong, past the
  // last code point) stay as they are beside the letters around them.
  const Cas octets[] = {
      {"a\xC5", "A\xC5"},
      {"œ\x93" "b", "Œ\x93" "B"},
      {"\xE2\x82" "é", "\xE2\x82" "É"},
      {"\xED\xA0\x80", "\xED\xA0\x80"},
      {"\xC0\xAF", "\xC0\xAF"},
      {"\xF5\x80\x80\x80", "\xF5\x80\x80\x80"},
  };
  for (const Cas& c : octets) EXPECT_EQ(UpperCase(c.petites), c.capitales) << c.capitales;
  EXPECT_FALSE(SameText("\xC5", "\xC4"));
  // A letter beyond ASCII never equals an ASCII one (hashing relies on it).
  EXPECT_FALSE(SameText("\u212A", "k"));  // the Kelvin sign
  EXPECT_LT(CompareText("manœuvre", "MANŒUVRES"), 0);
}

TEST(Text, TrimAndSplit) {
  EXPECT_EQ(Trim(" \t a b \r\n"), "a b");
  EXPECT_EQ(TrimLeft("  a "), "a ");
  EXPECT_EQ(TrimRight("  a "), "  a");
  EXPECT_EQ(SplitString("a,,b", ','), (std::vector<std::string>{"a", "", "b"}));
  EXPECT_EQ(ReplaceAll("a§b§", "§", "\r"), "a\rb\r");
}

TEST(Text, AReadableLineShowsControlBytesAndCannotBeCut) {
  struct Cas {
    std::string entree, sortie;
  };
  const Cas cas[] = {
      {"", ""},
      {std::string("Ab\0cd", 5), "Ab\\x00cd"},
      {"a\r\nb\tc", "a  b c"},
      {"\x01\x1B[2J\x7F", "\\x01\\x1B[2J\\x7F"},
      {"Fenêtre \xEA", "Fenêtre \xEA"},  // UTF-8 and Latin-1 letters stay
  };
  for (const Cas& c : cas) EXPECT_EQ(LigneLisible(c.entree), c.sortie) << c.sortie;
}

TEST(Text, AQuotedTextHoldsAnyBytesOnOneLineAndReadsBackWhole) {
  struct Cas {
    std::string texte, entreGuillemets;
  };
  const Cas cas[] = {
      {"", "\"\""},
      {"0476\r\nZRT\tx", "\"0476\\r\\nZRT\\tx\""},
      {"dit \"oui\" \\ non", "\"dit \\\"oui\\\" \\\\ non\""},
      {std::string("\x01\x7f\0z", 4), "\"\\x01\\x7f\\x00z\""},
      {"été \xE9", "\"été \xE9\""},  // bytes from 128 up as they are
  };
  for (const Cas& c : cas) {
    EXPECT_EQ(QuoteText(c.texte), c.entreGuillemets);
    // What follows the closing quote is left to the caller.
    EXPECT_EQ(ReadQuotedText(c.entreGuillemets + " suite"),
              std::pair(c.texte, c.entreGuillemets.size()))
        << c.entreGuillemets;
  }
  for (const char* illisible : {"", "sans", "\"pas fini", "\"pas fini\\\"", "\"\\q\"", "\"\\x4\"", "\"\\x 4\""})
    EXPECT_EQ(ReadQuotedText(illisible), std::nullopt) << illisible;
}
