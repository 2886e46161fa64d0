/*
 * Checks the delimited-field helpers and the command-line item and keyword helpers on short
 * literal texts. Helpers that take the line by reference are also checked for what they leave in
 * that line after each call.
 */
#include "core/TextFields.h"

#include <gtest/gtest.h>

TEST(Champs, CountAndExtract) {
  // Fields are numbered from 1, and an empty run between delimiters still counts: "a,,b" has three
  // fields, field 2 is "", and field 4, past the end, also gives "" rather than an error.
  EXPECT_EQ(FieldCount("a,,b", ","), 3);
  EXPECT_EQ(ExtractField(2, "a,,b", ","), "");
  EXPECT_EQ(ExtractField(3, "a,,b", ","), "b");
  EXPECT_EQ(ExtractField(4, "a,,b", ","), "");
  EXPECT_EQ(FieldCount("", ","), 0);
  // Each character of the delimiter text separates on its own, so "; " splits on ';' and also on '
  // '.
  EXPECT_EQ(FieldCount("a;b c", "; "), 3);
  EXPECT_EQ(ExtractField(3, "a;b c", "; "), "c");
  EXPECT_EQ(ExtractField(1, "abc", ","), "abc");
}

TEST(Champs, SplitStopsAtTheLastSlot) {
  std::vector<std::string> champs{"old", "old", "old"};
  EXPECT_EQ(SplitFields("x,y", ",", champs, 2), 2);
  EXPECT_EQ(champs, (std::vector<std::string>{"x", "y", ""}));
  EXPECT_EQ(SplitFields("a,b,c,d", ",", champs, 1), 3);
  EXPECT_EQ(champs[0], "a");
  EXPECT_EQ(champs[1], "b");
  EXPECT_EQ(champs[2], "");
}

TEST(Champs, SqueezeDelimiters) {
  EXPECT_EQ(SqueezeDelimiters("a,,b;,c,", ",;"), "a,b;c,");
}

TEST(LigneDeCommande, NextCommaItem) {
  std::string ligne = " x , y , z";
  EXPECT_EQ(NextCommaItem(ligne), "x");
  EXPECT_EQ(ligne, "y , z");
  EXPECT_EQ(NextCommaItem(ligne), "y");
  EXPECT_EQ(NextCommaItem(ligne), "z");
  EXPECT_EQ(ligne, "");
}

TEST(LigneDeCommande, Keywords) {
  std::string ligne = "LIRE  page 1";
  // The keyword matches in any case, and the blanks after it are removed with it. A line shorter
  // than the keyword is left untouched and gives false.
  EXPECT_TRUE(StripKeyword("lire", ligne));
  EXPECT_EQ(ligne, "page 1");

  std::string courte = "ab";
  EXPECT_FALSE(StripKeyword("abc", courte));
  EXPECT_EQ(courte, "ab");

  std::vector<std::string> mots{"ECRIRE", "LIRE", "LISTE"};
  std::string commande = "liste tout";
  EXPECT_EQ(FindKeyword(mots, 2, commande), 2);
  EXPECT_EQ(commande, "tout");
  std::string inconnue = "liste";
  EXPECT_EQ(FindKeyword(mots, 1, inconnue), -1);  // LISTE is beyond the last index given
  EXPECT_EQ(inconnue, "liste");
}
