/*
 * Checks the SAM text format: its scrambling, its writing and reading, and the S-record and
 * keep-range parsers that go with it. TexteSam lays out any ';' range lines, a '>' equipment line
 * and an 'S' line with the options in hex. Then each block gets an 'A' address line and 'M' lines
 * of scrambled hex, each ending in a two-digit checksum. LireTexteSam parses that text back into
 * options, equipment and blocks, and throws a message that names the bad line. The file versions
 * wrap the same text and add the file's name to any failure.
 */
#include "shell/FichiersSam.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/rtl/Files.h"
#include "platform/rtl/StringLists.h"

namespace {

// Builds a byte string from integer values, so tests can spell out bytes above 0x7F without
// escapes.
std::string Octets(std::initializer_list<int> valeurs) {
  std::string s;
  for (int v : valeurs) s += char(v);
  return s;
}

TStringList Lignes(std::string_view texte) {
  TStringList l;
  l.SetText(texte);
  return l;
}

// Runs the action and returns the text of any std::exception it throws. It returns an empty string
// when nothing is thrown, so "" means success.
std::string Message(const std::function<void()>& action) {
  try {
    action();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}

// Creates the user data folder if needed. The trailing slash lets callers append a bare file name.
std::string Dossier() {
  ForceDirectories(UserDataFolder());
  return UserDataFolder() + "/";
}

}  // namespace

TEST(FichiersSam, ScramblingGivesTheKnownBytesAndComesBack) {
  std::string clair = Octets({0x00, 0x01, 0x02, 0x03, 0xFF});
  EXPECT_EQ(BrouillerBloc(clair), Octets({0xCA, 0x99, 0xCD, 0x53, 0x28}));
  EXPECT_EQ(DebrouillerBloc(Octets({0xCA, 0x99, 0xCD, 0x53, 0x28})), clair);
  std::string tous;
  // char(i * 7) wraps past 255, so the 1000 bytes cover many byte values. The round trip must hold
  // for every one of them.
  for (int i = 0; i < 1000; ++i) tous += char(i * 7);
  EXPECT_EQ(DebrouillerBloc(BrouillerBloc(tous)), tous);
}

TEST(FichiersSam, EachBlockOfAFileStartsTheKeyAgain) {
  std::string clair = Octets({0x00, 0x01, 0x02, 0x03, 0xFF});
  // Both blocks carry the same clear bytes and give the same 'M' line. The scrambling therefore
  // restarts at each block rather than running on across the file. The checksum 55 makes
  // CA+99+CD+53+28 = 0x2AB plus 0x55 a multiple of 256.
  std::string texte = TexteSam(0, "", {}, {{0x100, clair}, {0x200, clair}});
  EXPECT_EQ(texte, ">\r\nS0000\r\nA00000100\r\nMCA99CD532855\r\nA00000200\r\nMCA99CD532855\r\n");
}

TEST(FichiersSam, TheFileHoldsRangesEquipmentOptionsAndLinesOf32Bytes) {
  std::string bloc(40, '\x11');
  // The 40-byte block splits into a full line of 32 bytes (64 hex digits) and a line of 8 bytes
  // (16 digits). Each line adds one 'M' and two checksum digits.
  std::string texte = TexteSam(0x1234, "Jov50 V2", {{0x1000, 0x1FFF}, {0x8000, 0x8FFF}}, {{0x1000, bloc}});
  TStringList l = Lignes(texte);
  ASSERT_EQ(l.Count(), 7);
  EXPECT_EQ(l[0], ";00001000 00001FFF");
  EXPECT_EQ(l[1], ";00008000 00008FFF");
  EXPECT_EQ(l[2], ">Jov50 V2");
  EXPECT_EQ(l[3], "S1234");
  EXPECT_EQ(l[4], "A00001000");
  EXPECT_EQ(l[5].size(), 1 + 64 + 2u);
  EXPECT_EQ(l[6].size(), 1 + 16 + 2u);
}

TEST(FichiersSam, ADataLineWhoseBytesAddTo256EndsWith00) {
  // Unscrambling 10 F0 first means the written line carries exactly those bytes. Their sum, 0x100,
  // needs a checksum of 00.
  std::string clair = DebrouillerBloc(Octets({0x10, 0xF0}));
  EXPECT_EQ(Lignes(TexteSam(0, "", {}, {{0, clair}}))[3], "M10F000");
}

TEST(FichiersSam, WrittenThenReadGivesTheSameBlocks) {
  std::string grand;
  for (int i = 0; i < 1000; ++i) grand += char(i * 13 + 5);
  // The last block starts at 0xFFFFFF00 and is 33 bytes long, so it ends at 0xFFFFFF20 without
  // wrapping. The 1000-byte block spans many 32-byte lines.
  TBlocsSam blocs = {{0x1000, Octets({0, 1, 2, 3, 0xFF})}, {0x20000, grand}, {0xFFFFFF00, std::string(33, '\xFF')}};
  std::string nom = Dossier() + "essai.sam";
  EcrireFichierSam(nom, 0xA55A, "Carte Jov50 é", {{0x1000, 0xFFFFFFFF}}, blocs);
  uint16_t options = 0;
  std::string equipement;
  // The stale entry shows that reading replaces the list's contents instead of appending to it.
  TBlocsSam lus = {{7, "vieux"}};
  LireFichierSam(nom, options, equipement, lus);
  EXPECT_EQ(options, 0xA55A);
  EXPECT_EQ(equipement, "Carte Jov50 é");
  EXPECT_EQ(lus, blocs);
}

TEST(FichiersSam, ReadingRefusesWhatIsDamaged) {
  struct Cas {
    const char* texte;
    const char* message;
  } cas[] = {
      // A checksum that fails, a digit that is none, a line cut short or of
      // odd length: the line is named as an editor counts it.
      {">x\r\nS0000\r\nA00000000\r\nMCA99CD532856\r\n", "Erreur CRC! (ligne 4)"},
      {">x\r\nS0000\r\nA00000000\r\nMCA99CD5328G5\r\n", "Erreur CRC! (ligne 4)"},
      {">x\r\nS0000\r\nA00000000\r\nMCA99CD53285\r\n", "Erreur CRC! (ligne 4)"},
      {">x\r\nS0000\r\nA00000000\r\nM\r\n", "Erreur CRC! (ligne 4)"},
      {">x\r\n\r\nS0000\r\nA00000000\r\nMCA99CD532855\r\nMCA99CD532856\r\n", "Erreur CRC! (ligne 6)"},
      {">x\nS0000\nA00000000\nMCA99CD532855\nA00001000\nMCA99CD5328\n", "Erreur CRC! (ligne 6)"},
      {">x\r\nS0000\r\n", "Pas de données"},
      {">x\r\nS0000\r\nA00000000\r\n", "Pas de données"},
      {">x\r\nS0000\r\nMCA99CD532855\r\n", "Ligne 3 illisible"},
      {">x\r\nSZZ\r\nA00000000\r\nMCA99CD532855\r\n", "Ligne 2 illisible"},
      // A data line whose tag was changed: skipped, it would leave its block
      // short and the rest of the block decoded wrong.
      {">x\r\nS0000\r\nA00000000\r\nXCA99CD532855\r\nMCA99CD532855\r\n", "Ligne 4 illisible"},
      {">x\r\nS0000\r\nA00000000\r\nmCA99CD532855\r\n", "Ligne 4 illisible"},
      {">x\r\nS0000\r\nA00000000\r\n MCA99CD532855\r\n", "Ligne 4 illisible"},
      {">x\r\n\r\nS0000\r\nA00000000\r\nMCA99CD532855\r\n# note\r\n", "Ligne 6 illisible"},
  };
  for (const Cas& c : cas) {
    uint16_t options;
    std::string equipement;
    TBlocsSam blocs;
    EXPECT_EQ(Message([&] { LireTexteSam(c.texte, options, equipement, blocs); }), c.message) << c.texte;
  }
}

TEST(FichiersSam, BlankLinesRangesAndLineEndsMakeNoDifference) {
  const std::string clair = Octets({0x00, 0x01, 0x02, 0x03, 0xFF});
  const char* textes[] = {
      ">x\r\nS0000\r\nA00000000\r\nMCA99CD532855\r\n",
      ";00000000 0000FFFF\r\n>x\r\nS0000\r\nA00000000\r\nMCA99CD532855\r\n",
      "\r\n>x\r\n   \r\nS0000\r\nA00000000\r\n\r\nMCA99CD532855  \r\n\r\n",
      ">x\nS0000\nA00000000\nMCA99CD532855",
      // What an old editor leaves at the end of a file.
      ">x\r\nS0000\r\nA00000000\r\nMCA99CD532855\r\n\x1a",
  };
  // Leading blank lines, whitespace-only lines, trailing spaces, range lines, bare LF endings, a
  // missing final newline and a trailing 0x1A byte must all read as the same single block.
  for (const char* texte : textes) {
    uint16_t options;
    std::string equipement;
    TBlocsSam blocs;
    EXPECT_EQ(Message([&] { LireTexteSam(texte, options, equipement, blocs); }), "") << texte;
    EXPECT_EQ(blocs, (TBlocsSam{{0, clair}})) << texte;
  }
}

TEST(FichiersSam, AFileThatCannotBeUsedIsReportedWithItsNameAndWhy) {
  // vide.sam has no data line, lettre.sam has a data line whose tag is wrong, and crc.sam's second
  // data line fails its checksum. absent.sam is never written.
  WriteFileAtomic(Dossier() + "vide.sam", ">x\r\nS0000\r\n");
  WriteFileAtomic(Dossier() + "lettre.sam", ">x\r\nS0000\r\nA00000000\r\nXCA99CD532855\r\n");
  WriteFileAtomic(Dossier() + "crc.sam", ">x\r\nS0000\r\nA00000000\r\nMCA99CD532855\r\nMCA99CD532856\r\n");
  struct Cas {
    const char* nom;
    const char* raison;
  } cas[] = {
      {"absent.sam", "ne peut pas être lu"},
      {"vide.sam", "Pas de données"},
      {"lettre.sam", "Ligne 4 illisible"},
      {"crc.sam", "Erreur CRC! (ligne 5)"},
  };
  for (const Cas& c : cas) {
    uint16_t options;
    std::string equipement;
    TBlocsSam blocs;
    std::string message = Message([&] { LireFichierSam(Dossier() + c.nom, options, equipement, blocs); });
    // The message must hold both the full path and the reason.
    EXPECT_NE(message.find(Dossier() + c.nom), std::string::npos) << message;
    EXPECT_NE(message.find(c.raison), std::string::npos) << message;
  }
}

// S1, S2 and S3 records carry 16, 24 and 32-bit addresses. The check byte is the ones' complement
// of the byte sum: 07+10+00+00+01+02+03 = 0x1D gives E2. An empty range list keeps every byte.
TEST(FichiersSam, SRecordsGiveBlocksAtTheirAddresses) {
  struct Cas {
    const char* lignes;
    TPlagesSam plages;
    TBlocsSam attendu;
  } cas[] = {
      {"S107100000010203E2\nS9030000FC\n", {}, {{0x1000, Octets({0, 1, 2, 3})}}},
      // Contiguous records make one block, a gap two.
      {"S107100000010203E2\nS107100404050607CE\nS1051010AABB75\n", {},
       {{0x1000, Octets({0, 1, 2, 3, 4, 5, 6, 7})}, {0x1010, Octets({0xAA, 0xBB})}}},
      // 24 and 32-bit addresses, blank lines and a header.
      {"S00600004844521B\n\nS207010000010203F1\r\n   \nS30912345678AABBCCDDD4\nS70500000000FA\n", {},
       {{0x10000, Octets({1, 2, 3})}, {0x12345678, Octets({0xAA, 0xBB, 0xCC, 0xDD})}}},
      // A keep range over part of a record drops the rest.
      {"S107100000010203E2\n", {{0x1001, 0x1002}}, {{0x1001, Octets({1, 2})}}},
      // Records without data are passed over: a count (S5, S6), the reserved S4.
      {"S107100000010203E2\nS407100000010203E2\nS5030001FB\nS604000001FA\nS107100404050607CE\n", {},
       {{0x1000, Octets({0, 1, 2, 3, 4, 5, 6, 7})}}},
      // Nothing after the end record counts.
      {"S9030000FC\nS107100000010203E2\n", {}, {}},
  };
  for (const Cas& c : cas) {
    TBlocsSam blocs;
    AnalyserSRecords(Lignes(c.lignes), blocs, c.plages);
    EXPECT_EQ(blocs, c.attendu) << c.lignes;
  }
}

TEST(FichiersSam, SRecordsThatCannotBeTrustedStopTheAnalysis) {
  struct Cas {
    const char* lignes;
    const char* message;
  } cas[] = {
      {"S107100000010203E3\n", "CRC non valide !"},
      {"S107100000010203E2\nS10710000001020\n", "Ligne 2 illisible"},
      {"S107100000010203\n", "Ligne 1 illisible"},
      {"S107100000010203E2\nS407100000010203E3\n", "CRC non valide !"},
      {"S5030001FA\n", "CRC non valide !"},
      {"hello\n", "Ligne 1 illisible"},
      {"S1071000000102X3E2\n", "Ligne 1 illisible"},
      // Four bytes from 0xFFFFFFFE would wrap to address 0.
      {"S309FFFFFFFE01020304F1\n", "Ligne 1 illisible"},
  };
  for (const Cas& c : cas) {
    TBlocsSam blocs;
    // The last case shows that a record whose data would pass 0xFFFFFFFF is refused as unreadable
    // rather than wrapped.
    EXPECT_EQ(Message([&] { AnalyserSRecords(Lignes(c.lignes), blocs, {}); }), c.message) << c.lignes;
  }
}

TEST(FichiersSam, KeepRangesComeFromTheMemoLinesThatStartWithAHexDigit) {
  // Lines after leading blanks starting with a hex digit are ranges, in either case and separated
  // by spaces or a tab. The comment line, the 'x' line and the blank line are skipped.
  TPlagesSam plages = PlagesDesLignes(Lignes("// Liste des blocs à garder\n  00001000   00001fff \nx 1 2\n\n8000\t8FFF\n"));
  EXPECT_EQ(plages, (TPlagesSam{{0x1000, 0x1FFF}, {0x8000, 0x8FFF}}));
  // A range needs two numbers, and each must be hex throughout.
  EXPECT_EQ(Message([] { PlagesDesLignes(Lignes("1000\n")); }), "Ligne 1 illisible");
  EXPECT_EQ(Message([] { PlagesDesLignes(Lignes("1000 12G4\n")); }), "Ligne 1 illisible");
  std::string beaucoup;
  // 256 ranges are accepted; the 257th raises the limit message.
  for (int i = 0; i < 256; ++i) beaucoup += "0 1\n";
  EXPECT_EQ(PlagesDesLignes(Lignes(beaucoup)).size(), 256u);
  EXPECT_EQ(Message([&] { PlagesDesLignes(Lignes(beaucoup + "2 3\n")); }), "Plus de 256 blocs à garder");
}

TEST(FichiersSam, ABlockIsListedByItsFirstAndLastAddress) {
  // The last address is start plus size minus one: 0x1000 + 0x100 - 1 = 0x10FF.
  EXPECT_EQ(LigneBloc({0x1000, std::string(0x100, 'x')}), "00001000 000010FF");
}

TEST(FichiersSam, TheSampleInstallationsFileReads) {
  uint16_t options = 0;
  std::string equipement;
  TBlocsSam blocs;
  // Reads the sample file from the source tree. It checks the UTF-8 equipment name, the block
  // count, the first block's address and size, and one byte.
  LireFichierSam(std::string(KALDER_SOURCE_DIR) + "/data/orve-demo.sam", options, equipement, blocs);
  EXPECT_EQ(equipement, "Carte de manœuvre Orve (démonstration)");
  ASSERT_EQ(blocs.size(), 2u);
  EXPECT_EQ(blocs[0].Adresse, 0x1000u);
  EXPECT_EQ(blocs[0].Octets.size(), 3000u);
  EXPECT_EQ(uint8_t(blocs[0].Octets[1]), 7);
}
