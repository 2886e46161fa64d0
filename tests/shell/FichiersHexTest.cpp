/*
 * Checks that Intel hex text is read into a fixed-size image of 0xFF bytes, with each refusal
 * carrying its reason and line, and that NEC frames are built with their checksum and terminator.
 * Lire returns the image, and Raison returns the refusal message, or an empty string when the text
 * is accepted.
 */
#include "shell/FichiersHex.h"

#include <gtest/gtest.h>

#include "shell/TramesNec.h"

namespace {

std::string Lire(const std::string& texte) {
  std::string image;
  LireTexteHex(texte, image);
  return image;
}

// Gives the exception message of a refused text, or an empty string when LireTexteHex accepts it.
std::string Raison(const std::string& texte) {
  try {
    Lire(texte);
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}

// Builds a byte string from int values, so expected frames can hold zero and high bytes.
std::string Octets(std::initializer_list<int> valeurs) {
  std::string s;
  for (int v : valeurs) s += char(v);
  return s;
}

}  // namespace

TEST(FichiersHex, DataRecordsLandAtTheirAddressInAnImageOfFF) {
  // Blank lines are skipped, and an extended linear address of zero is accepted.
  std::string image = Lire(":0400100001020304E2\r\n\r\n:02FFFE00AABB9C\n:020000040000FA\n:00000001FF\n");
  ASSERT_EQ(image.size(), TAILLE_IMAGE_NEC);
  // Four bytes at 0x0010 fill 0x10..0x13, with untouched 0xFF on each side.
  EXPECT_EQ(image.substr(0x0F, 6), Octets({0xFF, 1, 2, 3, 4, 0xFF}));
  EXPECT_EQ(image.substr(0xFFFE), Octets({0xAA, 0xBB}));
  // The two bytes at 0xFFFE end at the top of the image, so the last useful byte is 0xFFFF.
  EXPECT_EQ(DernierOctetUtile(image), 0xFFFF);
}

TEST(FichiersHex, WhatCannotBeProgrammedWhollyIsRefusedWithItsReason) {
  struct Cas {
    const char* texte;
    const char* raison;
  } cas[] = {
      {":0400100001020304E3\n:00000001FF\n", "Somme de contrôle fausse (ligne 1)"},
      {":0400100001020304E2\n", "Fin de fichier absente"},
      {":00000001FF\n", "Aucune donnée à programmer"},
      {":02001000FFFFF0\n:00000001FF\n", "Aucune donnée à programmer"},
      // Beyond 64 KiB: a record over the top, and any base address above 0.
      {":04FFFE0001020304F5\n:00000001FF\n", "Données au-delà de 64 Ko (ligne 1)"},
      {":020000040001F9\n:0400100001020304E2\n:00000001FF\n", "Données au-delà de 64 Ko (ligne 1)"},
      {":020000021000EC\n:0400100001020304E2\n:00000001FF\n", "Données au-delà de 64 Ko (ligne 1)"},
      {"0400100001020304E2\n:00000001FF\n", "Enregistrement illisible (ligne 1)"},
      {":0500100001020304E2\n:00000001FF\n", "Enregistrement illisible (ligne 1)"},
      {":04001000010203G4E2\n:00000001FF\n", "Enregistrement illisible (ligne 1)"},
      {":0400100601020304DC\n:00000001FF\n", "Type d'enregistrement inconnu (ligne 1)"},
  };
  for (const Cas& c : cas) EXPECT_EQ(Raison(c.texte), c.raison) << c.texte;
}

TEST(FramesNec, CommandFramesCarryTheirChecksum) {
  struct Cas {
    std::string trame, attendu;
  } cas[] = {
      {TrameCommandeNec(0x00), Octets({0x01, 0x01, 0x00, 0xFF, 0x03})},
      {TrameCommandeNec(0x90, Octets({0x08, 0x00, 0x00, 0x04})),
       Octets({0x01, 0x05, 0x90, 0x08, 0x00, 0x00, 0x04, 0x5F, 0x03})},
      {TrameCommandeNec(0x9A, Octets({0x03})), Octets({0x01, 0x02, 0x9A, 0x03, 0x61, 0x03})},
      {TrameCommandeNec(0xC0), Octets({0x01, 0x01, 0xC0, 0x3F, 0x03})},
      {TrameCommandeNec(0xC5), Octets({0x01, 0x01, 0xC5, 0x3A, 0x03})},
      {TrameCommandeNec(0x32, Octets({0x00})), Octets({0x01, 0x02, 0x32, 0x00, 0xCC, 0x03})},
      {EtapeEffacement().Envoi, Octets({0x01, 0x01, 0x20, 0xDF, 0x03})},
      {EtapeProgrammation().Envoi, Octets({0x01, 0x07, 0x40, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xBB, 0x03})},
      {EtapesSynchronisation()[0].Envoi, Octets({0x00, 0x00, 0x00, 0x01, 0x01, 0x00, 0xFF, 0x03})},
  };
  for (const Cas& c : cas) EXPECT_EQ(c.trame, c.attendu);
}

TEST(FramesNec, DataFramesCarry256BytesTheirChecksumAndETB) {
  std::string octets(256, '\0');
  octets[0] = 1;
  octets[255] = 2;
  std::string trame = TrameDonneesNec(octets);
  // The 256 data bytes come after two header bytes and are followed by a checksum and ETB, 260
  // bytes in all.
  ASSERT_EQ(trame.size(), 260u);
  EXPECT_EQ(trame.substr(0, 2), Octets({0x02, 0x00}));
  EXPECT_EQ(trame.substr(2, 256), octets);
  // Data bytes 1 and 2 sum to 3, and 0x100 - 3 gives 0xFD; all-zero data gives 0x00.
  EXPECT_EQ(trame.substr(258), Octets({0xFD, 0x17}));
  EXPECT_EQ(TrameDonneesNec(std::string(256, '\0')).substr(258), Octets({0x00, 0x17}));
}

TEST(FramesNec, ProgressNeverDividesByZeroNorPassesAHundred) {
  struct Cas {
    int offset, base, total, attendu;
  } cas[] = {{0, 0, 1000, 0}, {256, 0, 1000, 25}, {1024, 0, 1000, 100}, {0, 0, 0, 0}, {256, 0, 0, 100}};
  for (const Cas& c : cas) EXPECT_EQ(ProgressionNec(c.offset, c.base, c.total), c.attendu);
}
