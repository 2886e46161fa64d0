/*
 * Tests the lift code helpers. ModeleDepuisNom reads a version, a top floor and the B and H
 * variants from a model name. CodesEtage and ListeMessages give code lists for each country
 * number, in a long and a short form. IndexAfficheur and OctetAfficheur convert between a display
 * byte and an index into such a list, with bit 0x40 marking scrolling. The address helpers format
 * byte-table and bit-table addresses, and BornerNiveau clamps a floor to the controller's range.
 */
#include "windows/CodesAscenseur.h"

#include <gtest/gtest.h>

TEST(CodesAscenseur, VersionAndVariantFromTheName) {
  struct Cas {
    std::string nom;
    int version, niveauMax;
    bool b, h;
  } cas[] = {
      {"ASC191-V01", 191, 23, false, false}, {"ASC32 V02", 32, 15, false, false}, {"ASC22", 22, 11, false, false},
      {"ASC", 255, 63, false, false},        {"ASC191-32", 191, 23, false, false}, {"ASCB-V01", 255, 63, true, false},
      {"ASCH", 255, 15, false, true},        {"ASCH22", 22, 11, false, true},      {"asc32b", 32, 15, false, false},
  };
  for (const auto& c : cas) {
    TModeleAscenseur m = ModeleDepuisNom(c.nom);
    EXPECT_EQ(m.Version, c.version) << c.nom;
    EXPECT_EQ(m.NiveauMax, c.niveauMax) << c.nom;
    EXPECT_EQ(m.VarianteB, c.b) << c.nom;
    EXPECT_EQ(m.VarianteH, c.h) << c.nom;
  }
}

TEST(CodesAscenseur, CodeLists) {
  struct Cas {
    int pays;
    bool court;
    size_t taille;
    std::string premier, dernier;
  } cas[] = {
      {0, false, 48, "00", "2F"}, {1, false, 53, "0", "SURCHARGE"}, {1, true, 51, "0", "--"},
      {2, false, 53, "0", "OVERLOAD"}, {3, true, 51, "0", "--"},  {4, false, 51, "0", "--"}, {4, true, 51, "0", "--"},
  };
  // Country 0 runs from "00" to "2F" (48 codes). Countries 1 and 2 end with a word in the long
  // form (53 codes) and with "--" in the short form (51). Country 4 has 51 codes either way.
  for (const auto& c : cas) {
    auto codes = CodesEtage(c.pays, c.court);
    ASSERT_EQ(codes.size(), c.taille) << c.pays << c.court;
    EXPECT_EQ(codes.front(), c.premier);
    EXPECT_EQ(codes.back(), c.dernier);
  }
  EXPECT_EQ(ListeMessages(0).size(), 128u);
  EXPECT_EQ(ListeMessages(0).back(), "7F");
  EXPECT_EQ(ListeMessages(3), CodesEtage(3, false));
}

TEST(CodesAscenseur, DisplayBytesRoundTrip) {
  // The counts come from the lists themselves: 53 for the French long list and 48 for the
  // hexadecimal one.
  const int francais = int(CodesEtage(1, false).size()), hexa = int(CodesEtage(0, false).size());
  struct Cas {
    uint8_t octet;
    bool hexadecimal;
    int nb;
    std::optional<int> index;
  } lectures[] = {
      {0x05, false, francais, 5}, {0x45, false, francais, 5},  // scrolling bit masked off
      {0x2F, true, hexa, 47},     {0x45, true, hexa, std::nullopt},  // beyond the 48 codes
      {0x3F, false, francais, std::nullopt},                         // beyond the 53 codes
  };
  // 0x45 read as hexadecimal is 69, which is past the 48 codes; 0x3F is 63, which is past the 53
  // codes; both give no index.
  for (const auto& c : lectures) EXPECT_EQ(IndexAfficheur(c.octet, c.hexadecimal, c.nb), c.index) << int(c.octet);
  EXPECT_TRUE(Defilant(0x45));
  EXPECT_FALSE(Defilant(0x05));

  struct Ecriture {
    int index;
    bool defilant;
    std::optional<std::string> octet;
  } ecritures[] = {{5, true, "45"}, {5, false, "05"}, {0, false, "00"}, {-1, false, std::nullopt},
                   {-1, true, std::nullopt}, {francais, false, std::nullopt}};
  for (const auto& e : ecritures) EXPECT_EQ(OctetAfficheur(e.index, e.defilant, francais), e.octet) << e.index;
  // Each index written with scrolling set reads back as the same index, because reading masks the
  // bit off.
  for (int i = 0; i < francais; ++i)
    EXPECT_EQ(IndexAfficheur(uint8_t(std::stoi(*OctetAfficheur(i, true, francais), nullptr, 16)), false, francais), i);
}

TEST(CodesAscenseur, TableAddresses) {
  // The address is the base plus index times width, in four hex digits: 0xE028 + 1 x 15 = E037,
  // and 0xE080 + 2 x 3 = E086.
  EXPECT_EQ(AdresseTableOctets(0xE028, 1, 0), "E028");
  EXPECT_EQ(AdresseTableOctets(0xE028, 1, 15), "E037");
  EXPECT_EQ(AdresseTableOctets(0xE080, 2, 3), "E086");
  struct Cas {
    int niveau;
    bool compacte;
    std::string adresse;
  } cas[] = {{0, false, "E010.0"}, {9, false, "E011.1"}, {0, true, "E010.0"}, {3, true, "E010.3"},
             {4, true, "E011.0"}, {9, true, "E012.1"}};
  for (const auto& c : cas) EXPECT_EQ(AdresseTableBits(0xE010 * 8, c.niveau, c.compacte), c.adresse) << c.niveau;
  EXPECT_EQ(ScriptRemplir("0A", {"E028", "E029"}), "Remplir(0A,E028,E029)");
}

TEST(CodesAscenseur, FloorsStayWithinTheController) {
  // Floors are clamped to the range 0 to the given maximum: -1 gives 0 and 40 gives 15.
  EXPECT_EQ(BornerNiveau(-1, 15), 0);
  EXPECT_EQ(BornerNiveau(7, 15), 7);
  EXPECT_EQ(BornerNiveau(40, 15), 15);
}
