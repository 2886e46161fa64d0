/*
 * Checks how the translations pick their language and their language file, look texts up, write
 * missing texts back and save or hand the file to an editor. Each fixture test gets a fresh layout
 * under the user data folder: a bin folder for the program and a share data folder beside it.
 * OuvrirFichierLangue is replaced so that EditerFichierLangue only records the names it would
 * open, except in the xdg-open test. Every test is started with InitialiserTraductions, through
 * Demarrer or directly, and ended with TerminerTraductions, which saves the file. Tests that read
 * the file on disk call TerminerTraductions first.
 */
#include "core/Traductions.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "core/KqdFiles.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Numbers.h"
#include "platform/win/Shell.h"
#include "tests/support/ReadOnlyFolder.h"

namespace {

// An installed program: <racine>/bin holds it, <racine>/share/kalder its data.
class Traductions : public testing::Test {
protected:
  // Every test starts from the install named "installe". The replaced opener records each file
  // name in ouverts and reports success, so editing never launches a program.
  void SetUp() override {
    Installer("installe");
    OuvrirFichierLangue = [this](const std::string& fichier, std::function<void()>) {
      ouverts.push_back(fichier);
      return true;
    };
  }
  // TerminerTraductions also runs after tests that already called it, so no started translation
  // state carries into the next test.
  void TearDown() override { TerminerTraductions(); }

  // Both paths end with a slash, so file names are appended to bin and partage directly.
  // ForceDirectories creates any missing parent folders.
  void Installer(const std::string& nom) {
    std::string racine = UserDataFolder() + "/" + nom + "/";
    bin = racine + "bin/";
    partage = racine + "share/kalder/";
    ForceDirectories(bin);
    ForceDirectories(partage);
  }
  // Passes "/COUNTRY:<code>" as if typed after the program name, with bin as the program's folder.
  // The command line then sets the language whatever the locale variables hold.
  void Demarrer(const std::string& code) { InitialiserTraductions({"kalder", "/COUNTRY:" + code}, bin); }

  std::string bin;
  std::string partage;
  std::vector<std::string> ouverts;  // files given to the editor
};

// What the field sends: Windows-1252 (§ is A7, é is E9), CR LF, comments.
const std::string kFichierDuTerrain =
    "; Kalder - English\r\n[Strings]\r\n107=Errors were found.\xA7View them?\r\nTitre=Common title\r\n\r\n"
    "[TFAide]\r\nlblTitre = Help\r\nlblVide=\r\n";

}  // namespace

TEST(CodeLangue, ComesFromTheLocaleUnlessTheCommandLineSetsIt) {
  struct Cas {
    const char* lcAll;
    const char* lcMessages;
    const char* lang;
    std::vector<std::string> arguments;
    const char* code;
  };
  // LC_ALL is read first, then LC_MESSAGES, then LANG, and an empty LC_ALL counts as unset. The
  // first two letters of the first value found give the code. "C", "C.UTF-8" and "POSIX" stop the
  // search and give EN, as does no variable at all. A "/COUNTRY:" argument in any case overrides
  // the locale, and the last valid one wins ("nlx" gives NL). A value shorter than two letters or
  // not made of letters is ignored, and so is an argument that does not begin exactly with
  // "/COUNTRY:".
  const Cas cas[] = {
      {nullptr, nullptr, "fr_FR.UTF-8", {}, "FR"},
      {"de_DE.UTF-8", "es_ES", "fr_FR", {}, "DE"},
      {"", "es_ES", "fr_FR", {}, "ES"},
      {nullptr, nullptr, "it", {}, "IT"},
      {"C", nullptr, "fr_FR", {}, "EN"},
      {nullptr, "C.UTF-8", "fr_FR", {}, "EN"},
      {nullptr, nullptr, "POSIX", {}, "EN"},
      {nullptr, nullptr, nullptr, {}, "EN"},
      {nullptr, nullptr, "fr_FR", {"kalder", "/country:de"}, "DE"},
      {nullptr, nullptr, "fr_FR", {"/COUNTRY:it", "COM1", "/Country:nlx"}, "NL"},
      {nullptr, nullptr, "fr_FR", {"/COUNTRY:", "/COUNTRY:d", "/COUNTRY:./"}, "FR"},
      {nullptr, nullptr, "fr_FR", {"-COUNTRY:de", "x/COUNTRY:de"}, "FR"},
  };
  std::string dossier = UserDataFolder();
  for (const Cas& c : cas) {
    const std::pair<const char*, const char*> variables[] = {
        {"LC_ALL", c.lcAll}, {"LC_MESSAGES", c.lcMessages}, {"LANG", c.lang}};
    // Each of the three variables is set or unset on every pass, so no value from the previous
    // case leaks into the next one.
    for (auto [nom, valeur] : variables) {
      if (valeur) setenv(nom, valeur, 1);
      else unsetenv(nom);
    }
    InitialiserTraductions(c.arguments, dossier);
    EXPECT_EQ(CodeLangue(), c.code) << (c.lang ? c.lang : "-") << " " << c.arguments.size();
    // Ending before the next case makes each InitialiserTraductions start from nothing.
    TerminerTraductions();
  }
}

TEST_F(Traductions, LanguageFileIsTheVariantOfTheLanguage) {
  struct Cas {
    const char* code;
    std::vector<std::string> dansBin;
    std::vector<std::string> dansPartage;
    std::string attendu;  // "bin/..." or "share/..."
  };
  // A folder is used only when it holds a .kqd file, and bin is searched before the share folder.
  // Inside that folder, the rules depend on the language. For a language other than FR, a file
  // named after the code wins, then the .en file, then the .kqd. For FR, the .kqd itself is used.
  // Names and extensions match in any case and are returned as found on disk. With no .kqd
  // anywhere, the name is bin/Kalder.kqd.
  const Cas cas[] = {
      {"de", {"kalder.kqd", "kalder.en"}, {}, "bin/kalder.en"},
      {"de", {"kalder.kqd", "kalder.en", "kalder.de"}, {}, "bin/kalder.de"},
      {"DE", {"Kalder.kqd", "KALDER.DE"}, {}, "bin/KALDER.DE"},
      {"de", {"kalder.kqd"}, {}, "bin/kalder.kqd"},
      {"fr", {"kalder.en", "KALDER.KQD", "kalder.fr"}, {}, "bin/KALDER.KQD"},
      {"de", {"kalder.kqd"}, {"kalder.de"}, "bin/kalder.kqd"},  // the program's own folder first
      {"de", {}, {"kalder.kqd", "Kalder.de"}, "share/Kalder.de"},
      {"fr", {"kalder.en"}, {"kalder.en"}, "bin/Kalder.kqd"},  // none: made beside the program
      {"de", {}, {}, "bin/Kalder.kqd"},
  };
  int n = 0;
  for (const Cas& c : cas) {
    Installer("cas" + IntToStr(n++));
    for (const std::string& f : c.dansBin) WriteFileAtomic(bin + f, "[Strings]\n");
    for (const std::string& f : c.dansPartage) WriteFileAtomic(partage + f, "[Strings]\n");
    Demarrer(c.code);
    // The share path is expected as bin followed by "../share/...", not as partage, so the name
    // stays relative to the program folder and is not normalised.
    std::string attendu = c.attendu.starts_with("bin/") ? bin + c.attendu.substr(4)
                                                         : bin + "../share/kalder/" + c.attendu.substr(6);
    EXPECT_EQ(NomFichierLangue(), attendu) << n;
    // A translation file object exists even when nothing was on disk, under the same name that
    // NomFichierLangue() returns.
    ASSERT_NE(FichierTraduction(), nullptr);
    EXPECT_EQ(FichierTraduction()->FileName(), attendu);
    TerminerTraductions();
  }
}

// FichierLangue is given a .def name. When a variant for the language exists in any case, it
// rewrites the name in place and returns true. Here, with no .de file, the .EN file is taken over
// the existing ZRN.def. With no file at all, it returns false and leaves the name unchanged.
TEST_F(Traductions, FichierLangueKeepsAMissingNameAsItIs) {
  WriteFileAtomic(bin + "zrn.EN", "x");
  WriteFileAtomic(bin + "ZRN.def", "x");
  Demarrer("de");
  std::string nom = bin + "Zrn.def";
  EXPECT_TRUE(FichierLangue(nom));
  EXPECT_EQ(nom, bin + "zrn.EN");

  std::string absent = bin + "absent.def";
  EXPECT_FALSE(FichierLangue(absent));
  EXPECT_EQ(absent, bin + "absent.def");
}

TEST_F(Traductions, LineBreaksAreStoredAsSectionSigns) {
  // All three kinds of line break (CR LF, LF and CR) come back as a single LF.
  const std::array<std::string, 3> defauts = {"Ligne 1\r\nLigne 2", "Ligne 1\nLigne 2", "Ligne 1\rLigne 2"};
  Demarrer("fr");
  for (size_t i = 0; i < defauts.size(); ++i) {
    EXPECT_EQ(TraduireTexte("TFAide", "txt" + IntToStr(i), defauts[i]), "Ligne 1\nLigne 2");
  }
  TerminerTraductions();

  // Each text was written with § in place of its line break, under its own key.
  std::string disque = ReadFileBytes(bin + "Kalder.kqd").value_or("");
  for (size_t i = 0; i < defauts.size(); ++i) {
    EXPECT_NE(disque.find("txt" + IntToStr(i) + "=Ligne 1§Ligne 2\n"), std::string::npos) << disque;
  }
  // After a restart, txt0 is read from the file with its break restored, so the new default
  // "autre" is ignored.
  Demarrer("fr");
  EXPECT_EQ(TraduireTexte("TFAide", "txt0", "autre"), "Ligne 1\nLigne 2");
}

TEST_F(Traductions, TextsAreLookedUpInStringsThenInTheirSection) {
  WriteFileAtomic(bin + "Kalder.en", kFichierDuTerrain);
  Demarrer("en");
  TKqdFile& f = *FichierTraduction();

  // "Titre" is found in [Strings] even though it is asked for under TFAide, because [Strings] is
  // searched first.
  EXPECT_EQ(TraduireTexte("TFAide", "Titre", "Titre"), "Common title");
  // The blanks around "=" in "lblTitre = Help" are not part of the value.
  EXPECT_EQ(TraduireTexte("TFAide", "lblTitre", "Aide"), "Help");
  // lblTitre exists only under [TFAide], so TFAutre gets its default, and that default is then
  // written under [TFAutre].
  EXPECT_EQ(TraduireTexte("TFAutre", "lblTitre", "Aide"), "Aide");
  EXPECT_EQ(f.ReadString("TFAutre", "lblTitre", ""), "Aide");
  // An empty entry is not a translation: the built-in text fills it.
  EXPECT_EQ(TraduireTexte("TFAide", "lblVide", "Vide"), "Vide");
  EXPECT_EQ(f.ReadString("TFAide", "lblVide", ""), "Vide");
  // Nothing to translate: nothing is written.
  EXPECT_EQ(TraduireTexte("TFAide", "lblRien", ""), "");
  EXPECT_FALSE(f.ValueExists("TFAide", "lblRien"));

  // An array is translated entry by entry under the keys tabJours0, tabJours1 and so on. An
  // existing entry replaces the text, and a missing non-empty text is written back. An empty text
  // is neither changed nor written.
  std::vector<std::string> jours = {"Lundi", "", "Mercredi"};
  f.WriteString("TFAide", "tabJours2", "Wednesday");
  TraduireTableau("TFAide", "tabJours", jours);
  EXPECT_EQ(jours, (std::vector<std::string>{"Lundi", "", "Wednesday"}));
  EXPECT_EQ(f.ReadString("TFAide", "tabJours0", ""), "Lundi");
  EXPECT_FALSE(f.ValueExists("TFAide", "tabJours1"));
}

TEST_F(Traductions, MessageWithoutEntryIsTheBuiltInTextWrittenBack) {
  // With no file on disk, MessageTraduit returns the built-in French text and records it under
  // [Strings], keyed by its number.
  Demarrer("fr");
  EXPECT_EQ(MessageTraduit(107), "Des erreurs on été détectées.\nvoulez vous les consulter ?");
  EXPECT_EQ(MessageTraduit(999), "");
  EXPECT_EQ(MessageTraduit0(), "Le fichier %s n'existe pas !");
  EXPECT_EQ(MessageTraduit1(), "L'identification \"%s\" n'est pas reconnue !");
  EXPECT_EQ(MessageTraduit2(), "Orlu %s absent !");
  EXPECT_EQ(MessageTraduit(111), "\\Paramètres");
  TerminerTraductions();

  // The file made beside the program has LF line ends, and the newline inside message 107 is
  // stored as §. The unknown number 999 still gets an empty entry, and MessageTraduit0 is stored
  // under key 0.
  std::string disque = ReadFileBytes(bin + "Kalder.kqd").value_or("");
  EXPECT_NE(disque.find("[Strings]\n"), std::string::npos) << disque;
  EXPECT_NE(disque.find("\n107=Des erreurs on été détectées.§voulez vous les consulter ?\n"), std::string::npos);
  EXPECT_NE(disque.find("\n999=\n"), std::string::npos);
  EXPECT_NE(disque.find("\n0=Le fichier %s n'existe pas !\n"), std::string::npos);
}

TEST_F(Traductions, MessageEntryOfTheFileWins) {
  // Before InitialiserTraductions, MessageTraduit works but returns built-in texts only.
  EXPECT_EQ(MessageTraduit(108), "Liste des erreurs");  // before start-up: built-in texts only
  WriteFileAtomic(bin + "Kalder.en", kFichierDuTerrain);
  Demarrer("en");
  // The Windows-1252 byte A7 in the file is read as the § marker and turned back into a newline.
  EXPECT_EQ(MessageTraduit(107), "Errors were found.\nView them?");
}

// Every text asked for is already in the file, so ending writes nothing new. The file keeps its CR
// LF endings, its comment line and its blank line byte for byte.
TEST_F(Traductions, UnchangedLanguageFileKeepsItsBytes) {
  WriteFileAtomic(bin + "kalder.en", kFichierDuTerrain);
  Demarrer("en");
  EXPECT_EQ(MessageTraduit(107), "Errors were found.\nView them?");
  EXPECT_EQ(TraduireTexte("TFAide", "lblTitre", "Aide"), "Help");
  TerminerTraductions();
  EXPECT_EQ(ReadFileBytes(bin + "kalder.en"), kFichierDuTerrain);
}

// If the file on disk changed after start-up, whether its content was replaced or it was created
// where none existed, the save at the end leaves the disk's version alone. This holds even though
// 107 was added in memory.
TEST_F(Traductions, SaveAtEndKeepsAFileChangedOnDisk) {
  struct Cas {
    std::optional<std::string> auDepart;  // nothing: no file at start-up
    std::string ensuite;
  };
  const Cas cas[] = {{"[Strings]\n108=List\n", "[Strings]\n108=Error list\n"}, {std::nullopt, "[Strings]\n"}};
  int n = 0;
  for (const Cas& c : cas) {
    Installer("cas" + IntToStr(n++));
    if (c.auDepart) WriteFileAtomic(bin + "Kalder.kqd", *c.auDepart);
    Demarrer("fr");
    MessageTraduit(107);
    WriteFileAtomic(bin + "Kalder.kqd", c.ensuite);
    TerminerTraductions();
    EXPECT_EQ(ReadFileBytes(bin + "Kalder.kqd"), c.ensuite) << n;
  }
}

TEST_F(Traductions, SaveThatFailsAtEndIsReportedNotRaised) {
  Demarrer("fr");
  MessageTraduit(107);
  ReadOnlyFolder lectureSeule(bin);
  // When Writable() reports that the folder can still be written, the failure cannot be set up, so
  // the test is skipped.
  if (lectureSeule.Writable()) GTEST_SKIP() << "cannot make a folder read-only here";
  testing::internal::CaptureStderr();
  // The failed save escapes as no exception. Instead it writes the file's path to stderr, creates
  // no file and clears NomFichierLangue().
  EXPECT_NO_THROW(TerminerTraductions());
  std::string erreurs = testing::internal::GetCapturedStderr();
  EXPECT_NE(erreurs.find(bin + "Kalder.kqd"), std::string::npos) << erreurs;
  EXPECT_FALSE(FileExists(bin + "Kalder.kqd"));
  EXPECT_EQ(NomFichierLangue(), "");
}

// EditerFichierLangue first saves the pending entry 108, keeping the file's CR LF endings. It then
// passes the exact name found on disk, "KALDER.kqd", to the opener.
TEST_F(Traductions, EditerFichierLangueSavesFirstAndKeepsTheUsersEdits) {
  WriteFileAtomic(bin + "KALDER.kqd", "[Strings]\r\n");
  Demarrer("fr");
  MessageTraduit(108);
  ASSERT_TRUE(EditerFichierLangue());
  EXPECT_EQ(ouverts, std::vector<std::string>{bin + "KALDER.kqd"});
  EXPECT_EQ(ReadFileBytes(bin + "KALDER.kqd"), "[Strings]\r\n108=Liste des erreurs\r\n");

  // The user translates in the editor while the program goes on.
  const std::string traduit = "[Strings]\r\n108=Fehlerliste\r\n";
  // This is the user's save in the editor. Entry 109, added afterwards, must not overwrite it,
  // either when editing again or at the end.
  WriteFileAtomic(bin + "KALDER.kqd", traduit);
  MessageTraduit(109);
  ASSERT_TRUE(EditerFichierLangue());
  TerminerTraductions();
  EXPECT_EQ(ReadFileBytes(bin + "KALDER.kqd"), traduit);
}

TEST_F(Traductions, EditerFichierLangueCopiesTheFileForAnotherLanguage) {
  // For DE, whose variant does not exist yet, editing saves the .kqd first. It then copies it to a
  // file with the .kqd's stem and the language code as extension, and opens that copy.
  WriteFileAtomic(bin + "Kalder.kqd", "[Strings]\n");
  Demarrer("de");
  MessageTraduit(108);
  ASSERT_TRUE(EditerFichierLangue());
  const std::string copie = "[Strings]\n108=Liste des erreurs\n";
  EXPECT_EQ(ouverts, std::vector<std::string>{bin + "Kalder.de"});
  EXPECT_EQ(ReadFileBytes(bin + "Kalder.de"), copie);
  EXPECT_EQ(ReadFileBytes(bin + "Kalder.kqd"), copie);

  // An existing variant is opened as it is.
  WriteFileAtomic(bin + "Kalder.de", "[Strings]\n108=Fehlerliste\n");
  // Once the variant exists it is opened as it is, not overwritten from the .kqd.
  ASSERT_TRUE(EditerFichierLangue());
  EXPECT_EQ(ReadFileBytes(bin + "Kalder.de"), "[Strings]\n108=Fehlerliste\n");

  // When the opener reports failure, EditerFichierLangue returns false.
  OuvrirFichierLangue = [](const std::string&, std::function<void()>) { return false; };
  EXPECT_FALSE(EditerFichierLangue());
}

// The real opener, OuvrirDansEditeur, runs the xdg-open found through PATH. The script placed
// there writes its argument count and each argument, each followed by "|", into a FIFO named by
// KALDER_TUBE.
TEST_F(Traductions, EditerFichierLangueHandsTheNameToXdgOpenAsOneArgument) {
  // A stand-in xdg-open that tells through a pipe what it was given.
  std::string outils = UserDataFolder() + "/outils/";
  ForceDirectories(outils);
  std::string tube = UserDataFolder() + "/tube";
  // A FIFO is used because the read-side open below blocks until the script opens it for writing.
  // The test therefore waits for the child process without polling.
  ASSERT_EQ(mkfifo(tube.c_str(), 0600), 0);
  WriteFileAtomic(outils + "xdg-open", "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > \"$KALDER_TUBE\"\n");
  ASSERT_EQ(chmod((outils + "xdg-open").c_str(), 0755), 0);
  setenv("KALDER_TUBE", tube.c_str(), 1);
  // PATH holds only the tools folder, so no other xdg-open can be found.
  setenv("PATH", outils.c_str(), 1);
  OuvrirFichierLangue = OuvrirDansEditeur;

  // The folder name holds blanks, quotes, a non-ASCII letter, "$HOME" and ";". Any shell splitting
  // or expansion would change the count or the text received.
  Installer("dossier à 'part' $HOME; echo");
  WriteFileAtomic(bin + "Kalder.kqd", "[Strings]\n");
  Demarrer("fr");
  ASSERT_TRUE(EditerFichierLangue());
  int fd = open(tube.c_str(), O_RDONLY);  // waits for the stand-in to open it
  ASSERT_GE(fd, 0);
  std::string recu;
  char tampon[512];
  for (ssize_t lu; (lu = read(fd, tampon, sizeof tampon)) > 0;) recu.append(tampon, static_cast<size_t>(lu));
  close(fd);
  // "1|" means exactly one argument, and it must be the file's path byte for byte.
  EXPECT_EQ(recu, "1|" + bin + "Kalder.kqd|");

  // With no xdg-open on PATH, the opener fails and EditerFichierLangue returns false.
  setenv("PATH", (UserDataFolder() + "/vide").c_str(), 1);
  EXPECT_FALSE(EditerFichierLangue());
}
