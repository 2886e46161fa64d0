// Parameter files: the bytes written for a page, and reading them back into
// the page and comparing after a transfer.
#include "windows/FichiersParametres.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/Pages.h"
#include "core/Utils.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Text.h"
#include "tests/core/FausseRacine.h"

namespace {

// One parameter page of eight bytes: a decimal, a long-named variable with a
// display picture, a binary variable with a gap in its bit names (bit 0 is
// "Lampe"), and free bytes between them.
const char* kDefinition =
    "[Kalder]\n"
    "Texte=Module\n"
    "[Pages]\n"
    "Variables=0000,001F,R\n"
    "Parametres=0100,0107,R+W\n"
    "Divers=0200,0210,R+W\n"
    "[Variables]\n"
    "0100=Seuil,8,D\n"
    "0101=VitesseNominale,16,D(### km/h)\n"
    "0104=Relais,4,B(Pompe,,Porte,Lampe)\n"
    "0106=Mode,8,H(@Modes)\n"
    "0200=Telephone,64,T\n"
    "0208=Code,16,H(##-##)\n"
    "020A=Libelle,32,S\n"
    "020E=Niveau,8,D(-## mm)\n"
    "020F=Ecart,4,D(-#)\n"
    "[@Modes]\n"
    "00=Arrêt\n"
    "01=Marche\n";

// A node that does not serve some bytes (a board gone missing).
struct NoeudPartiel : TNoeud {
  using TNoeud::TNoeud;
  bool AdresseDisponible(int32_t bit) override { return !Absents.count(bit / 8); }
  std::set<int32_t> Absents;
};

struct FichierParametres : testing::Test {
  std::unique_ptr<FausseRacine> racine{CreerRacine()};
  std::string dossier = UserDataFolder() + "/parametres/";
  NoeudPartiel* noeud = nullptr;
  TPage* page = nullptr;

  void SetUp() override {
    ForceDirectories(dossier);
    racine->Repertoire = dossier;
    WriteFileAtomic(dossier + "module.kqd", kDefinition);
    racine->Identifications.Add("MOD=module.kqd");
    TKalder::TrierIdentifications(racine->Identifications);
    noeud = CreerNoeud<NoeudPartiel>(racine.get(), racine.get(), "MOD (A)", 0);
    racine->AjouterEnfant(noeud);
    page = noeud->Page(1);
    // Values as read from the device.
    const uint8_t octets[] = {12, 0x2C, 0x01, 0xAA, 0x05, 0x00, 0x01, 0x7F};
    for (int i = 0; i < 8; ++i) page->SetOctet((0x100 + i) * 8, octets[i]);
    noeud->Modifie = false;
  }

  std::vector<std::string> Lignes(const std::vector<std::string>& corps) {
    std::vector<std::string> l{";MOD (A) (PARAMETRES)", ";#Version 2"};
    l.insert(l.end(), corps.begin(), corps.end());
    return l;
  }
};

TEST_F(FichierParametres, WrittenBytesWithAndWithoutTheBitOption) {
  EXPECT_EQ(TexteFichierParametres(*noeud, *page, false),
            ";MOD (A) (PARAMETRES)\r\n"
            ";#Version 2\r\n"
            "0100    |Seuil       |012                           |D8 \r\n"
            "0101    |VitesseNominale|300 km/h                      |D16\r\n"
            "0103    |            |AA                            |H8 \r\n"
            "0104    |+Relais     |Bit2 Lampe                    |B4 \r\n"
            "0105    |            |00                            |H8 \r\n"
            "0106    |Mode        |Marche                        |H8 \r\n"
            "0107    |            |7F                            |H8 \r\n");
  // Bit 0 is written with the byte address alone; the accented label is one
  // Windows-1252 byte and pads as one character.
  page->SetOctet(0x106 * 8, 0x00);
  EXPECT_EQ(TexteFichierParametres(*noeud, *page, true),
            ";MOD (A) (PARAMETRES)\r\n"
            ";#Version 2\r\n"
            "0100    |Seuil       |012                           |D8 \r\n"
            "0101    |VitesseNominale|300 km/h                      |D16\r\n"
            "0103    |            |AA                            |H8 \r\n"
            "0104    |-Relais     |0101                          |B4 \r\n"
            "0104    | Lampe      |1                             |B1 \r\n"
            "0104.1  | Porte      |0                             |B1 \r\n"
            "0104.3  | Pompe      |0                             |B1 \r\n"
            "0105    |            |00                            |H8 \r\n"
            "0106    |Mode        |Arr\xEAt                         |H8 \r\n"
            "0107    |            |7F                            |H8 \r\n");
}

TEST_F(FichierParametres, SavedWholeOrNotAtAllAndFailuresRaise) {
  std::string nom = dossier + "page.par";
  SauverFichierParametres(nom, *noeud, *page, false);
  EXPECT_EQ(ReadFileBytes(nom), TexteFichierParametres(*noeud, *page, false));
  EXPECT_THROW(SauverFichierParametres("", *noeud, *page, false), EFichierParametres);
  EXPECT_THROW(SauverFichierParametres("/proc/kalder.par", *noeud, *page, false), EFichierParametres);
  EXPECT_THROW(ChargerFichierParametres(dossier + "absent.par"), EFichierParametres);
  EXPECT_EQ(GenreFichier(*page).Extension, ".par");
  EXPECT_EQ(GenreFichier(*noeud->Page(0)).Extension, ".var");
  EXPECT_EQ(GenreFichier(*noeud->Page(0)).Description, "Fichiers de variables");
}

// A page may hold the device's access code: the file is made as the umask
// says; what saves killed midway left beside it goes with the next save.
TEST_F(FichierParametres, SavedAsTheUmaskSaysAndLeftoversOfKilledSavesGo) {
  std::string nom = dossier + "p.par";
  for (const char* reste : {".p.par.Ab12Cd", ".p.par.xYz789"}) WriteFileAtomic(dossier + reste, "cut");
  mode_t avant = ::umask(077);
  SauverFichierParametres(nom, *noeud, *page, false);
  ::umask(avant);
  struct stat st {};
  ASSERT_EQ(::stat(nom.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_FALSE(FileExists(dossier + ".p.par.Ab12Cd"));
  EXPECT_FALSE(FileExists(dossier + ".p.par.xYz789"));
}

TEST_F(FichierParametres, HeaderNamesThePageFromTheLastParenthesis) {
  struct Cas {
    std::string ligne;
    bool valide;
    std::string noeud, page;
  } cas[] = {
      {";MOD (A) (PARAMETRES)", true, "MOD (A)", "PARAMETRES"},
      {";N1 (P)", true, "N1", "P"},
      {";N1 (P)  ", true, "N1", "P"},
      {"N1 (P)", false, "", ""},
      {";N1 P", false, "", ""},
      {";N1 (P", false, "", ""},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.ligne);
    TEnteteFichier e = LireEntete(c.ligne);
    EXPECT_EQ(e.Valide, c.valide);
    EXPECT_EQ(e.Noeud, c.noeud);
    EXPECT_EQ(e.Page, c.page);
  }
  EXPECT_EQ(PageDuFichier(*noeud, {";MOD (A) (parametres)"}), page);
  EXPECT_THROW(PageDuFichier(*noeud, {";MOD (A) (Inconnue)"}), EFichierParametres);
  EXPECT_THROW(PageDuFichier(*noeud, {}), EFichierParametres);
  EXPECT_THROW(PageDuFichier(*noeud, {"0100|Seuil|12|D8"}), EFichierParametres);
}

TEST_F(FichierParametres, RoundTripWithTheBitOptionFindsNoDifference) {
  page->SetOctet(0x106 * 8, 0x00);  // "Arrêt": through Windows-1252 and back
  for (bool binaire : {false, true}) {
    SCOPED_TRACE(binaire);
    auto lignes = LignesFichierParametres(TexteFichierParametres(*noeud, *page, binaire));
    // Another page content, as if the device held other values.
    std::string lu = page->Lecture;
    for (int i = 0; i < 8; ++i) page->SetOctet((0x100 + i) * 8, 1);
    TRangeesPage rangees(*noeud, *page);
    EXPECT_EQ(LireFichier(rangees, lignes), "");
    EXPECT_EQ(page->Edition, lu);
    // The device took every value and was read back.
    page->Lecture = page->Edition;
    EXPECT_EQ(VerifierFichier(rangees, lignes), "");
  }
}

// A telephone number shows without its filler; a file writes a cleared one
// as "FF" all the same (an empty value is no value), and every number reads
// back as the device holds it.
TEST_F(FichierParametres, ATelephoneNumberWrittenToAFileReadsBackUnchanged) {
  TPage* divers = noeud->Page(2);
  struct Cas {
    std::vector<uint8_t> octets;
    std::string affichage, ecrit;
  } cas[] = {
      {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, "", "FF"},
      {{0x5F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, "5", "5"},
      {{0x04, 0x76, 0x98, 0x76, 0x54, 0xFF, 0xFF, 0xFF}, "0476987654", "0476987654"},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.ecrit);
    for (size_t i = 0; i < c.octets.size(); ++i) divers->SetOctet((0x200 + int32_t(i)) * 8, c.octets[i]);
    noeud->Modifie = false;
    EXPECT_EQ(noeud->LireAffichage("Telephone"), c.affichage);
    auto lignes = LignesFichierParametres(TexteFichierParametres(*noeud, *divers, false));
    ASSERT_GE(lignes.size(), 3u);
    EXPECT_EQ(Trim(SplitString(lignes[2], '|').at(2)), c.ecrit);
    std::string lu = divers->Lecture;
    for (int i = 0; i < 8; ++i) divers->SetOctet((0x200 + i) * 8, 0x12);
    TRangeesPage rangees(*noeud, *divers);
    EXPECT_EQ(LireFichier(rangees, lignes), "");
    EXPECT_EQ(divers->Edition, lu);
    divers->Lecture = divers->Edition;
    EXPECT_EQ(VerifierFichier(rangees, lignes), "");
  }
}

// A read-only page holds free bytes only here: saved, it goes back unrefused
// and changes nothing.
TEST_F(FichierParametres, ReadOnlyPageSavedGoesBackUnchanged) {
  TPage* variables = noeud->Page(0);
  variables->SetOctet(3 * 8, 0x5A);
  auto lignes = LignesFichierParametres(TexteFichierParametres(*noeud, *variables, false));
  std::string lu = variables->Lecture;
  TRangeesPage rangees(*noeud, *variables);
  EXPECT_EQ(LireFichier(rangees, lignes), "");
  EXPECT_EQ(variables->Edition, lu);
  EXPECT_FALSE(noeud->Modifie);
  EXPECT_EQ(VerifierFichier(rangees, lignes), "");
}

struct CasLecture {
  const char* nom;
  std::vector<std::string> corps;
  std::string erreurs;
  std::vector<uint8_t> edition;  // the page's edit buffer afterwards
};

TEST_F(FichierParametres, ReadingAFileIntoThePage) {
  const std::vector<uint8_t> avant = {12, 0x2C, 0x01, 0xAA, 0x05, 0x00, 0x01, 0x7F};
  CasLecture cas[] = {
      {"values and bits by row order",
       {"0100    |Seuil       |40                            |D8 ", "0104    |-Relais     |0000  |B4",
        "0104.1  | Porte      |1|B1", "0104.3|Pompe|1|B1"},
       "",
       {40, 0x2C, 0x01, 0xAA, 0x0A, 0x00, 0x01, 0x7F}},
      {"bit 0 written without .0 and with it",
       {"0104|-Relais|0000|B4", "0104| Lampe|0|B1", "0104.0| Lampe|1|B1"},
       "",
       {12, 0x2C, 0x01, 0xAA, 0x01, 0x00, 0x01, 0x7F}},
      {"a wrong field count: its number, nothing applied",
       {"0100|Seuil|40|D8", "0101|VitesseNominale|9|D16|x", "0106|Mode|Arrêt"},
       "Erreur! fichier incorrect (ligne 4)\rErreur! fichier incorrect (ligne 5)",
       avant},
      {"a line above the last match is skipped",
       {"0106|Mode|Arrêt|H8", "0100|Seuil|40|D8"},
       "",
       {12, 0x2C, 0x01, 0xAA, 0x05, 0x00, 0x00, 0x7F}},
      {"an ordinary line with an empty value is not applied",
       {"0100|Seuil||D8", "0104.1| Porte|1|B1"},
       "",
       {12, 0x2C, 0x01, 0xAA, 0x07, 0x00, 0x01, 0x7F}},
      {"unknown address or type is ignored",
       {"0100|Seuil|40|H8", "0200|Autre|1|D8", "0101|VitesseNominale|9|D16"},
       "",
       {12, 9, 0, 0xAA, 0x05, 0x00, 0x01, 0x7F}},
      {"a refused value resets the whole page",
       {"0100|Seuil|40|D8", "0101|VitesseNominale|abc|D16"},
       "Erreur! fichier incorrect (ligne 4)\r",
       avant},
      {"header only", {}, "", avant},
  };
  for (const CasLecture& c : cas) {
    SCOPED_TRACE(c.nom);
    page->Edition = page->Lecture;
    noeud->Modifie = false;
    TRangeesPage rangees(*noeud, *page);
    std::string erreurs = LireFichier(rangees, Lignes(c.corps));
    if (c.erreurs.back() == '\r')
      EXPECT_EQ(erreurs.substr(0, c.erreurs.size()), c.erreurs);  // followed by the reason
    else
      EXPECT_EQ(erreurs, c.erreurs);
    EXPECT_EQ(page->Edition, std::string(c.edition.begin(), c.edition.end()));
    EXPECT_EQ(noeud->Modifie, page->Edition != page->Lecture);
  }
}

// The number in message 134 is the line an editor shows for the file's
// bytes: every line counted from 1, header, comments and blank lines
// included, whatever the line ends.
TEST_F(FichierParametres, AFaultyLineIsReportedWithTheLineAnEditorShows) {
  const std::string entete = ";MOD (A) (PARAMETRES)\n;#Version 2\n";
  const std::string bonne = "0100|Seuil|12|D8\n";
  struct Cas {
    const char* nom;
    std::string octets;
    std::string erreurs;
  } cas[] = {
      {"right after the header", entete + "0100|Seuil\n", "Erreur! fichier incorrect (ligne 3)"},
      {"the 4th line", entete + bonne + "0106|Mode|Arrêt\n", "Erreur! fichier incorrect (ligne 4)"},
      {"lines 11 and 13",
       entete + bonne + bonne + bonne + bonne + bonne + bonne + bonne + bonne + "x\n" + bonne + "y\n",
       "Erreur! fichier incorrect (ligne 11)\rErreur! fichier incorrect (ligne 13)"},
      {"after comment lines", ";MOD (A) (PARAMETRES)\n;#Version 2\n; relevé du 3 mars\n;\n" + bonne + "x\n",
       "Erreur! fichier incorrect (ligne 6)"},
      // A blank line or a comment below the values is a line like any other.
      {"after a blank line", entete + bonne + "\n" + "x\n",
       "Erreur! fichier incorrect (ligne 4)\rErreur! fichier incorrect (ligne 5)"},
      {"after a comment among the values", entete + bonne + "; fin\n" + bonne + "x\n",
       "Erreur! fichier incorrect (ligne 4)\rErreur! fichier incorrect (ligne 6)"},
      {"CR LF line ends, no end on the last line",
       ";MOD (A) (PARAMETRES)\r\n;#Version 2\r\n; note\r\n0100|Seuil|12|D8\r\n\r\nx",
       "Erreur! fichier incorrect (ligne 5)\rErreur! fichier incorrect (ligne 6)"},
      {"UTF-8 with a byte order mark", "\xEF\xBB\xBF" + entete + bonne + "x\r\n",
       "Erreur! fichier incorrect (ligne 4)"},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    std::vector<std::string> lignes = LignesFichierParametres(c.octets);
    ASSERT_EQ(PageDuFichier(*noeud, lignes), page);
    TRangeesPage rangees(*noeud, *page);
    EXPECT_EQ(LireFichier(rangees, lignes), c.erreurs);
  }
  // A value refused: its line, then the reason.
  TRangeesPage rangees(*noeud, *page);
  std::string erreurs = LireFichier(rangees, LignesFichierParametres(entete + "; note\r\n" + bonne +
                                                                      "0101|VitesseNominale|abc|D16\r\n"));
  EXPECT_EQ(erreurs.substr(0, erreurs.find('\r')), "Erreur! fichier incorrect (ligne 5)");
  // A file whose header is not one: its first line.
  try {
    PageDuFichier(*noeud, LignesFichierParametres("0100|Seuil|12|D8\r\n"));
    ADD_FAILURE() << "no header";
  } catch (const EFichierParametres& e) {
    EXPECT_EQ(e.Message(), "Erreur! fichier incorrect (ligne 1)");
  }
}

// A bit line's value is "0" or "1": any other text is refused as a value
// the variable refuses, the reason naming it, and nothing is applied.
TEST_F(FichierParametres, ABitLineTakesZeroOrOneAndNothingElse) {
  const std::string avant(page->Lecture);
  struct Cas {
    std::string valeur;
    std::string raison;    // "" when taken
    uint8_t octet = 0x05;  // byte 0104 afterwards
  } cas[] = {
      {"1", "", 0x07},
      {"  0", "", 0x05},
      {"abc", "'abc' : un bit ne vaut que 0 ou 1"},
      {"2", "'2' : un bit ne vaut que 0 ou 1"},
      {"1.0", "'1.0' : un bit ne vaut que 0 ou 1"},
      {"", "Aucune valeur saisie"},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE("[" + c.valeur + "]");
    page->Edition = page->Lecture;
    noeud->Modifie = false;
    TRangeesPage rangees(*noeud, *page);
    std::string erreurs = LireFichier(rangees, Lignes({"0100|Seuil|40|D8", "0104.1| Porte|" + c.valeur + "|B1"}));
    if (c.raison.empty()) {
      EXPECT_EQ(erreurs, "");
      EXPECT_EQ(uint8_t(page->Edition[4]), c.octet);
      EXPECT_EQ(uint8_t(page->Edition[0]), 40);
    } else {
      // The line's error (the bit's line is the file's 4th), then the reason.
      EXPECT_EQ(erreurs, "Erreur! fichier incorrect (ligne 4)\r" + c.raison);
      EXPECT_EQ(page->Edition, avant);
      EXPECT_FALSE(noeud->Modifie);
    }
  }
}

TEST_F(FichierParametres, ComparisonListsEachDifference) {
  TRangeesPage rangees(*noeud, *page);
  std::string erreurs = VerifierFichier(
      rangees, Lignes({"0100|Seuil|40|D8", "0101|VitesseNominale|300 km/h|D16", "0104|+Relais|0000|B4",
                       "0104.1| Porte|1|B1", "0106|Mode|Marche|H8", "0100|Seuil|99|D8", "bad line"}));
  EXPECT_EQ(erreurs,
            "Erreur! adresse 0100, paramètre Seuil, ecrit : 40, relu 012\r"
            "Erreur! adresse 0104, paramètre +Relais, ecrit : 0000, relu 0101\r"
            "Erreur! adresse 0104.1, paramètre  Porte, ecrit : 1, relu 0");
}

// The device holds what was written when it holds what the text means, as
// the variable converts it: the report names only real differences, and
// keeps the text as the file writes it.
TEST_F(FichierParametres, ComparisonGoesThroughTheVariablesConversion) {
  TPage* divers = noeud->Page(2);
  const uint8_t octets[] = {0x04, 0x76, 0x98, 0x76, 0x54, 0xFF, 0xFF, 0xFF,  // 0476987654
                            0xCD, 0xAB,                                      // AB-CD
                            'A',  'B',  0,    0,                             // AB
                            0xFB,                                            // -05 mm
                            0x5D,  // -3 in the low 4 bits, the high ones no variable's
                            0x7F};
  for (int i = 0; i < 17; ++i) divers->SetOctet((0x200 + i) * 8, octets[i]);
  noeud->Modifie = false;
  const std::string difference = "Erreur! adresse %s, paramètre %s, ecrit : %s, relu %s";
  struct Cas {
    TPage* page;
    std::string ligne;
    std::string relu;  // empty: no difference
  } cas[] = {
      {divers, "0200|Telephone|04.76.98.76.54|T64", ""},
      {divers, "0200|Telephone|04 76 98 76 54|T64", ""},
      {divers, "0200|Telephone|  0476987654|T64", ""},
      {divers, "0200|Telephone|04.76.98.76.55|T64", "0476987654"},
      {divers, "0200|Telephone|04.76.98.76.5x|T64", "0476987654"},  // refused: not a number
      {divers, "0200|Telephone|04.76.98.76.54.99.99.99.9|T64", "0476987654"},  // refused: too long
      {divers, "0208|Code|ab-cd|H16", ""},
      {divers, "0208|Code|abcd|H16", ""},
      {divers, "0208|Code| AB-CD|H16", ""},
      {divers, "0208|Code|ab-ce|H16", "AB-CD"},
      {divers, "020A|Libelle|AB|S32", ""},
      {divers, "020A|Libelle|ab|S32", "AB"},  // a string's case is its value
      {divers, "020E|Niveau| -5 mm|D8", ""},
      {divers, "020E|Niveau|-5mm|D8", ""},
      {divers, "020E|Niveau|-6 mm|D8", "-05 mm"},
      {divers, "020F|Ecart|-03|D4", ""},  // stored as 4 bits of 0xFD
      {divers, "020F|Ecart|3|D4", "-3"},
      {divers, "0210||7f|H8", ""},
      {divers, "0210||7e|H8", "7F"},
      {page, "0100|Seuil| 12|D8", ""},
      {page, "0100|Seuil|13|D8", "012"},
      {page, "0101|VitesseNominale|300KM/H|D16", ""},
      {page, "0106|Mode|marche|H8", ""},
      {page, "0106|Mode|01|H8", ""},
      {page, "0106|Mode|Arrêt|H8", "Marche"},
      {page, "0104|+Relais|lampe bit2|B4", ""},  // "+": shown by names, reported raw
      {page, "0104|+Relais|Lampe|B4", "0101"},
      {page, "0104|-Relais|101|B4", ""},
      {page, "0104|-Relais|0100|B4", "0101"},
      {page, "0104| Lampe| 1|B1", ""},
      {page, "0104.1| Porte|1|B1", "0"},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.ligne);
    std::string lu = c.page->Lecture;
    TRangeesPage rangees(*noeud, *c.page);
    std::string erreurs = VerifierFichier(rangees, {";MOD (A) (" + c.page->Nom + ")", ";#Version 2", c.ligne});
    std::vector<std::string> champs = SplitString(c.ligne, '|');
    std::string attendu = c.relu.empty() ? ""
                                         : Format(difference, {champs[0], champs[1], TrimRight(champs[2]), c.relu});
    EXPECT_EQ(erreurs, attendu);
    EXPECT_EQ(c.page->Edition, lu);  // nothing written, nothing edited
    EXPECT_FALSE(noeud->Modifie);
  }
  // An address the node no longer serves holds nothing, whatever bytes were
  // last read there.
  TRangeesPage rangees(*noeud, *divers);
  noeud->Absents.insert(0x208);
  EXPECT_EQ(VerifierFichier(rangees, {";MOD (A) (DIVERS)", ";#Version 2", "0208|Code|AB-CD|H16"}),
            "Erreur! adresse 0208, paramètre Code, ecrit : AB-CD, relu ");
}

TEST_F(FichierParametres, LinesOfAnyEndingAndEncoding) {
  EXPECT_EQ(LignesFichierParametres(";a\r\n0100|x|\xEA|D8\r\n"),
            (std::vector<std::string>{";a", "0100|x|ê|D8"}));
  EXPECT_EQ(LignesFichierParametres(";a\nb"), (std::vector<std::string>{";a", "b"}));
  EXPECT_TRUE(LignesFichierParametres("").empty());
}

}  // namespace
