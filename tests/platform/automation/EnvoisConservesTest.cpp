#include "platform/automation/EnvoisConserves.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/rtl/Files.h"

namespace {

const TEnvoiHistorique kA{"0.1", "A", 1};
const TEnvoiHistorique kB{"0.2", "B\r\nF806||7|", 1};
const TEnvoiHistorique kC{"0.3", "C", 0};

std::string Ligne(const TEnvoiHistorique& e) { return TexteEnvoisConserves({e}); }

// The data folder of this test's process, as two copies of the program share it.
class FichiersConserves : public testing::Test {
protected:
  static std::string Fichier(int n = 1) {
    return ProgramDataFolder() + (n == 1 ? "HistoriqueEnAttente.txt" : "HistoriqueEnAttente." + std::to_string(n) + ".txt");
  }
  static void EcrireFichier(const std::string& texte, int n = 1) {
    ForceDirectories(ProgramDataFolder());
    WriteFileAtomic(Fichier(n), texte);
  }
  TEnvoisConserves::TAvis Noter() {
    return [this](const std::string& l) { avis.push_back(l); };
  }
  std::vector<std::string> avis;
};

}  // namespace

TEST(EnvoisConserves, EachSendIsOneLineAndComesBackAsItWas) {
  const std::vector<TEnvoiHistorique> envois{
      {"76123456.2", "0476\r\nZRT\r\nZRT-V02\r\n0F806||7 sonneries|", 1},
      {"", "tab\there, \"quoted\" back\\slash, \x01, \xE9t\xE9", 0},
      {"0.1", "", 2},
  };
  const std::string texte = TexteEnvoisConserves(envois);
  EXPECT_EQ(texte.substr(0, texte.find('\n') + 1),
            "1 \"76123456.2\" \"0476\\r\\nZRT\\r\\nZRT-V02\\r\\n0F806||7 sonneries|\"\n");
  EXPECT_EQ(LireEnvoisConserves(texte), (TLectureEnvois{envois, "", 0}));
  EXPECT_EQ(LireEnvoisConserves(""), TLectureEnvois{});

  const char* illisibles[] = {
      "1 \"0.1\" \"A\n",          // in the middle of a text
      "1 \"0.1\"\n",              // a text missing
      "1 \"0.1\" \"A\" \"B\"\n",  // one too many
      "x \"0.1\" \"A\"\n",        // no mode
      " \"0.1\" \"A\"\n",
      "1 \"0.1\" \"A\\q\"\n",     // unknown escape
      "1 \"0.1\" \"A",            // cut short
  };
  for (const char* t : illisibles) EXPECT_EQ(LireEnvoisConserves(t), (TLectureEnvois{{}, t, 1})) << t;
}

TEST(EnvoisConserves, ReadableLinesAreReadAndOnlyTheOthersSetAsideAsTheyWere) {
  struct Cas {
    const char* nom;
    std::string texte;
    std::vector<TEnvoiHistorique> envois;
    std::string illisible;
  };
  const std::string a = Ligne(kA), b = Ligne(kB), c = Ligne(kC);
  auto crlf = [](std::string l) { return l.insert(l.size() - 1, "\r"); };
  auto sansFin = [](std::string l) { return l.substr(0, l.size() - 1); };
  const Cas cas[] = {
      {"one bad line amid good ones", a + "n'importe quoi\n" + b + c, {kA, kB, kC}, "n'importe quoi\n"},
      {"CR LF line ends", crlf(a) + crlf(b) + crlf(c), {kA, kB, kC}, ""},
      {"a bad line with CR LF stays as it was", a + "\x01\xff\r\n" + b, {kA, kB}, "\x01\xff\r\n"},
      {"no final line end", a + b + sansFin(c), {kA, kB, kC}, ""},
      {"a last line cut short", a + b + c.substr(0, 9), {kA, kB}, c.substr(0, 9)},
      {"blank lines are no sends", "\n" + a + "\r\n\n" + b, {kA, kB}, ""},
  };
  for (const Cas& k : cas) {
    const TLectureEnvois lu = LireEnvoisConserves(k.texte);
    EXPECT_EQ(lu.Envois, k.envois) << k.nom;
    EXPECT_EQ(lu.Illisible, k.illisible) << k.nom;
  }
}

TEST_F(FichiersConserves, AFileWithUnreadableLinesKeepsItsSendsAndSetsTheLinesAsideWithoutReplacingEarlierOnes) {
  EcrireFichier(Ligne(kA) + "abîmé\n" + Ligne(kB));
  {
    TEnvoisConserves disque(Fichier(), Noter());
    EXPECT_EQ(disque.Lire(), (std::vector<TEnvoiHistorique>{kA, kB}));
  }
  EXPECT_EQ(avis, (std::vector<std::string>{"Le fichier des envois conservés pour le programme d'historique \"" +
                                            Fichier() + "\" a 1 ligne illisible : elle est mise de côté sous \"" +
                                            Fichier() + ".illisible\""}));
  EXPECT_EQ(ReadFileBytes(Fichier() + ".illisible"), "abîmé\n");
  // The file holds its readable sends only: nothing is set aside twice.
  EXPECT_EQ(ReadFileBytes(Fichier()), TexteEnvoisConserves({kA, kB}));

  // Damaged again at a later start: the lines set aside before stay.
  EcrireFichier("autre\r\nencore");
  TEnvoisConserves(Fichier(), nullptr).Lire();
  EXPECT_EQ(ReadFileBytes(Fichier() + ".illisible"), "abîmé\n");
  EXPECT_EQ(ReadFileBytes(Fichier() + ".illisible.2"), "autre\r\nencore");
  EXPECT_FALSE(FileExists(Fichier()));
}

TEST_F(FichiersConserves, AFileThatCannotBeReadIsSetAsideWhole) {
  ForceDirectories(Fichier() + "/");  // a folder where the file should be
  TEnvoisConserves disque(Fichier(), Noter());
  EXPECT_TRUE(disque.Lire().empty());
  ASSERT_EQ(avis.size(), 1u);
  EXPECT_EQ(avis[0].rfind("Le fichier des envois conservés pour le programme d'historique \"" + Fichier() +
                              "\" est illisible (",
                          0),
            0u)
      << avis[0];
  EXPECT_TRUE(DirectoryExists(Fichier() + ".illisible"));
  EXPECT_TRUE(disque.Ecrire({kA}));
  EXPECT_EQ(ReadFileBytes(Fichier()), Ligne(kA));
}

TEST_F(FichiersConserves, ACopyHoldsItsOwnFileAndNeverWritesOrRemovesAnothers) {
  EcrireFichier(Ligne(kA));
  TEnvoisConserves premiere(Fichier(), nullptr);
  EXPECT_EQ(premiere.Lire(), std::vector<TEnvoiHistorique>{kA});
  // A second copy on the same data folder, while the first holds its file.
  TEnvoisConserves seconde(Fichier(), nullptr);
  EXPECT_EQ(seconde.Fichier(), Fichier(2));
  EXPECT_TRUE(seconde.Lire().empty());  // the first one's send goes from the first only
  EXPECT_TRUE(seconde.Ecrire({kB}));
  EXPECT_TRUE(seconde.Ecrire({}));  // nothing kept any more: its own file goes
  EXPECT_FALSE(FileExists(Fichier(2)));
  EXPECT_EQ(ReadFileBytes(Fichier()), Ligne(kA));
  EXPECT_TRUE(premiere.Ecrire({kA, kC}));
  EXPECT_EQ(ReadFileBytes(Fichier()), TexteEnvoisConserves({kA, kC}));
}

TEST_F(FichiersConserves, ACopyTakesOverTheSendsOfCopiesThatEndedAndLeavesThoseStillRunning) {
  // Three copies ran at once; the second one still runs.
  EcrireFichier(Ligne(kA), 1);
  EcrireFichier(Ligne(kB), 2);
  EcrireFichier(Ligne(kC), 3);
  const int encore = open((Fichier(2) + ".verrou").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_EQ(flock(encore, LOCK_EX | LOCK_NB), 0);
  {
    TEnvoisConserves suivante(Fichier(), nullptr);
    ASSERT_EQ(suivante.Fichier(), Fichier(1));
    // The third file is free: its send is taken over, its file goes once written.
    EXPECT_EQ(suivante.Lire(), (std::vector<TEnvoiHistorique>{kA, kC}));
    EXPECT_EQ(ReadFileBytes(Fichier(1)), TexteEnvoisConserves({kA, kC}));
    EXPECT_FALSE(FileExists(Fichier(3)));
    EXPECT_EQ(ReadFileBytes(Fichier(2)), Ligne(kB));
  }
  // The second copy ends (or is killed) with its send kept: the next copy
  // that finds its file free takes it.
  close(encore);
  TEnvoisConserves premiere(Fichier(), nullptr);
  EXPECT_EQ(premiere.Lire(), (std::vector<TEnvoiHistorique>{kA, kC, kB}));
  EXPECT_EQ(ReadFileBytes(Fichier(1)), TexteEnvoisConserves({kA, kC, kB}));
  EXPECT_FALSE(FileExists(Fichier(2)));
  // A copy started meanwhile finds no send to take.
  TEnvoisConserves autre(Fichier(), nullptr);
  EXPECT_TRUE(autre.Lire().empty());
}
