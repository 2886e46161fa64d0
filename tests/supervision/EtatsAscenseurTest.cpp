/*
 * Tests the floor-set and lift-state helpers: bit access to floor sets, byte-wise set operations,
 * splitting and merging two-sided sets, debouncing of polled states, floor names, mode text and
 * arrows, and the compact record a state packs into. Sets are mostly built byte by byte with E()
 * and compared whole, so a test checks the stored length as well as the bits.
 */
#include "supervision/EtatsAscenseur.h"

#include <gtest/gtest.h>

#include <functional>
#include <string_view>
#include <vector>

#include "tests/supervision/EnsemblesEtages.h"

TEST(EnsembleEtages, FloorsReadAndWrittenBitByBit) {
  TEnsembleEtages e;
  EXPECT_FALSE(Etage(e, 0));
  EXPECT_TRUE(Etage(e, 3, true));  // beyond the stored length: the default
  // Floor 9 is byte 9/8 = 1, bit 9%8 = 1, so 0x02 in the second byte; the write grows the empty
  // set to two bytes.
  MettreEtage(e, 9, true);
  EXPECT_EQ(e, E({0x00, 0x02}));
  MettreEtage(e, 0, true);
  // Clearing a bit keeps the length: the second byte stays, as 0x00.
  MettreEtage(e, 9, false);
  EXPECT_EQ(e, E({0x01, 0x00}));
  // Floors a set cannot hold are ignored, never written past its 8 bytes.
  MettreEtage(e, 64, true);
  MettreEtage(e, -1, true);
  EXPECT_EQ(e, E({0x01, 0x00}));
  EXPECT_FALSE(Etage(e, 64));
  // Floor 63 is the last one a set holds (byte 7, bit 7), so the set grows to exactly 8 bytes.
  MettreEtage(e, 63, true);
  EXPECT_EQ(e.Octets.size(), 8u);
  EXPECT_TRUE(Etage(e, 63));
}

TEST(EnsembleEtages, ByteWiseOperationsExtendTheShorterSet) {
  struct Cas {
    TEnsembleEtages a, b, ou, et, xou;
  } cas[] = {
      {E({0x0F}), E({0xF0, 0x01}), E({0xFF, 0x01}), E({0x00, 0x00}), E({0xFF, 0x01})},
      {E({0x3C, 0xFF}), E({0x0F}), E({0x3F, 0xFF}), E({0x0C, 0x00}), E({0x33, 0xFF})},
      {E({}), E({}), E({}), E({}), E({})},
  };
  // The result has the longer length, the missing bytes of the shorter set counting as 0x00: in
  // the first case 0x00|0x01 = 0x01 and 0x00&0x01 = 0x00.
  for (const Cas& c : cas) {
    EXPECT_EQ(Ou(c.a, c.b), c.ou);
    EXPECT_EQ(Et(c.a, c.b), c.et);
    EXPECT_EQ(OuExclusif(c.a, c.b), c.xou);
  }
  // Every stored byte is flipped and the length kept: 0x00 becomes 0xFF, not a shorter set.
  EXPECT_EQ(Non(E({0x0F, 0x00})), E({0xF0, 0xFF}));
}

TEST(EnsembleEtages, TwoSidedSplitAndMerge) {
  struct Cas {
    TEnsembleEtages mixte;
    int nb;
    TEnsembleEtages a, b;
  } cas[] = {
      // Low nibble side A, high nibble side B, four floors per byte.
      {E({0x21}), 4, E({0x01}), E({0x02})},
      {E({0x0F, 0xF0}), 8, E({0x0F}), E({0xF0})},
      {E({0xFF, 0xFF}), 6, E({0x3F}), E({0x3F})},  // floors beyond the count stay out
  };
  for (const Cas& c : cas) {
    TEnsembleEtages a, b;
    Separer(c.mixte, c.nb, a, b);
    EXPECT_EQ(a, c.a);
    EXPECT_EQ(b, c.b);
    // Only a count that fills whole nibbles merges back: with 6 floors the bits above floor 5 were
    // dropped, so 0xFF 0xFF cannot be rebuilt.
    if (c.nb % 4 == 0) {
      EXPECT_EQ(Fusionner(a, b, c.nb), c.mixte);
    }
  }
}

TEST(EtatAscenseur, DebounceTakesAValueSeenTwiceInARow) {
  TEtatAscenseur precedent, accepte, n1, n2;
  n1.Etage = 3;
  MettreEtage(n1.AppelsCabineA, 2, true);
  n1.Indicateurs[3] = true;  // "BS" passes at once
  // `precedent` keeps the last raw state between calls; a value is accepted once two calls in a
  // row see it, so on the first call the floor stays at the default -1.
  AntiRebond(precedent, accepte, n1);
  EXPECT_EQ(accepte.Etage, -1);
  EXPECT_FALSE(Etage(accepte.AppelsCabineA, 2));
  EXPECT_TRUE(accepte.Indicateurs[3]);

  n2 = n1;
  MettreEtage(n2.AppelsCabineA, 5, true);  // a new bit, seen once
  // Floor 3 and call 2 now match the previous raw state and pass, while call 5 is still held back
  // until the next call sees it again.
  AntiRebond(precedent, accepte, n2);
  EXPECT_EQ(accepte.Etage, 3);
  EXPECT_TRUE(Etage(accepte.AppelsCabineA, 2));
  EXPECT_FALSE(Etage(accepte.AppelsCabineA, 5));
  AntiRebond(precedent, accepte, n2);
  EXPECT_TRUE(Etage(accepte.AppelsCabineA, 5));
}

TEST(EtatAscenseur, FloorNames) {
  struct Cas {
    const char* noms;
    int etage;
    const char* nom;
  } cas[] = {
      {"", 4, "4"},          {"-1 0 1", 0, "-1"}, {"-1,0,1", 2, "1"},
      {"-1 0 1", 5, "4"},    {"RC, 1, 2", 1, "1"}, {"SS RC", 3, "RC"},  // the last name is no number
  };
  // Names are split on spaces or commas. Past the list, a numeric last name goes on counting: "1"
  // sits at index 2, so index 5 gives 1+3 = 4. A last name that is not a number is repeated
  // instead.
  for (const Cas& c : cas) EXPECT_EQ(NomEtage(c.noms, c.etage), c.nom) << c.noms << " " << c.etage;
}

TEST(EtatAscenseur, StateTextShowsTheFaultOfStatesOneAndTwo) {
  EXPECT_EQ(TexteMode("Défaut", maDefaut, 5), "Défaut (005)");
  // The code is shown on three digits; 0x84 reads as 004 here, and the normal mode shows no code
  // at all.
  EXPECT_EQ(TexteMode("Panne", maPanne, 0x84), "Panne (004)");
  EXPECT_EQ(TexteMode("Normal", maNormal, 5), "Normal");
  // The first argument is the up request and the second the down request; both together give the
  // two-way arrow.
  EXPECT_EQ(FlecheDe(false, true), flDescente);
  EXPECT_EQ(FlecheDe(true, false), flMontee);
  EXPECT_EQ(FlecheDe(true, true), flDeuxSens);
}

// Each part of a record survives packing, and two records packed one after
// the other read back in order; a cut record reads as none.
TEST(EtatAscenseur, APackedRecordReadsBackWhole) {
  // Each entry changes a single field away from its default, so a field the packing drops would
  // make its record equal to `vide`.
  std::vector<std::function<void(TEtatAscenseur&)>> parties = {
      [](TEtatAscenseur& e) { MettreEtage(e.AppelsCabineA, 63, true); },
      [](TEtatAscenseur& e) { MettreEtage(e.AppelsCabineB, 0, true); },
      [](TEtatAscenseur& e) { MettreEtage(e.PalierMonteeA, 9, true); },
      [](TEtatAscenseur& e) { MettreEtage(e.PalierDescenteA, 10, true); },
      [](TEtatAscenseur& e) { MettreEtage(e.PalierMonteeB, 11, true); },
      [](TEtatAscenseur& e) { MettreEtage(e.PalierDescenteB, 12, true); },
      [](TEtatAscenseur& e) { MettreEtage(e.Masque4A, 13, true); },
      [](TEtatAscenseur& e) { MettreEtage(e.Masque5A, 14, true); },
      [](TEtatAscenseur& e) { MettreEtage(e.Masque4B, 15, true); },
      [](TEtatAscenseur& e) { MettreEtage(e.Masque5B, 16, true); },
      [](TEtatAscenseur& e) { e.Feux.Octets = std::string(8, '\0'); },  // read, none on fire
      [](TEtatAscenseur& e) { e.Etage = 63; },
      [](TEtatAscenseur& e) { e.NiveauJaune = true; },
      [](TEtatAscenseur& e) { e.NiveauVert = true; },
      [](TEtatAscenseur& e) { e.Mouvement = true; },
      [](TEtatAscenseur& e) { e.PorteAOuverte = true; },
      [](TEtatAscenseur& e) { e.PorteBOuverte = true; },
      [](TEtatAscenseur& e) { e.Defaut = 0xFFFFFFFF; },
      [](TEtatAscenseur& e) { e.FlecheRouge = true; },
      [](TEtatAscenseur& e) { e.FlecheJaune = true; },
      [](TEtatAscenseur& e) { e.Marche1 = true; },
      [](TEtatAscenseur& e) { e.Marche2 = true; },
      [](TEtatAscenseur& e) { e.Fleche1 = true; },
      [](TEtatAscenseur& e) { e.Fleche2 = true; },
      [](TEtatAscenseur& e) { e.Indicateurs[0] = true; },
      [](TEtatAscenseur& e) { e.Indicateurs[5] = true; },
      [](TEtatAscenseur& e) { e.Demarrages = 123456; },
      [](TEtatAscenseur& e) { e.Mode = maDeconnecte; },
  };
  std::string vide;
  CompacterEtat(TEtatAscenseur{}, vide);
  TEtatAscenseur tout;
  for (size_t i = 0; i < parties.size(); ++i) {
    TEtatAscenseur e;
    parties[i](e);
    // `tout` gathers every change for the two-record check further down.
    parties[i](tout);
    std::string octets;
    CompacterEtat(e, octets);
    EXPECT_NE(octets, vide) << i;
    std::string_view lus = octets;
    TEtatAscenseur relu;
    ASSERT_TRUE(LireEtatCompact(lus, relu)) << i;
    EXPECT_TRUE(relu == e) << i;
    // A read consumes exactly one record's bytes, leaving nothing behind.
    EXPECT_TRUE(lus.empty()) << i;
  }

  std::string deux;
  CompacterEtat(tout, deux);
  CompacterEtat(TEtatAscenseur{}, deux);
  // Both records together, one of them with every field set, pack into fewer than 120 bytes.
  EXPECT_LT(deux.size(), 120u);
  std::string_view lus = deux;
  TEtatAscenseur premier, second;
  ASSERT_TRUE(LireEtatCompact(lus, premier));
  ASSERT_TRUE(LireEtatCompact(lus, second));
  EXPECT_TRUE(premier == tout);
  EXPECT_TRUE(second == TEtatAscenseur{});
  // Every proper prefix of a record, the empty one included, must fail to read.
  for (size_t n = 0; n < vide.size(); ++n) {
    std::string_view coupe = std::string_view(vide).substr(0, n);
    EXPECT_FALSE(LireEtatCompact(coupe, second)) << n;
  }
}
