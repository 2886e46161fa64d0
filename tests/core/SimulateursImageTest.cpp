// The simulator's memory image: what one copy of the program changed in page
// 2 reaches the file, and what another copy saved there meanwhile stays.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/KqdFiles.h"
#include "core/SimulateursBus.h"
#include "platform/rtl/Numbers.h"
#include "tests/core/FausseRacine.h"
#include "tests/core/InstallationSimulee.h"
#include "tests/support/Processus.h"

namespace {

const std::string kOrve = "Orve-V02 16/01/2003";

struct ImageSimulee : testing::Test, InstallationSimulee {
  // The installation's identifications, as a connection reads them.
  ImageSimulee() {
    racine->Repertoire = dossier;
    TKqdFile(dossier + "Kalder.kqd").ReadSectionValues("Fichiers", racine->Identifications);
    TKalder::TrierIdentifications(racine->Identifications);
  }

  // The simulator one copy of the program makes, its image read at the
  // identification, as at a connection.
  TSimu* Copie(const std::string& identite = kOrve) {
    TSimu* simu = identite == kOrve ? new TSimu(racine.get(), identite) : new TSimuAscenseur(racine.get(), identite);
    simu->Recevoir(Trame("50"));
    return simu;
  }
  // A parameter written by the device window: frame "80", address, value, sum.
  static void Ecrire(TSimu* simu, int adresse, int valeur) {
    simu->Recevoir(Trame("80" + IntToHex(adresse, 4) + IntToHex(valeur, 2) + "00"));
    EXPECT_EQ(simu->Reponse, Trame("0"));
  }
  std::string Image(const std::string& nom = "orve.sim") { return ReadFileBytes(dossier + nom).value_or("?"); }
};

}  // namespace

TEST(FusionnerImage, TakesThisCopysChangesOntoTheFileAsItIsNow) {
  struct Cas {
    const char* nom;
    std::string surDisque, page, lue, attendu;
  };
  const Cas cas[] = {
      {"changed here", "abcd", "abXd", "abcd", "abXd"},
      {"changed in the other copy", "aYcd", "abcd", "abcd", "aYcd"},
      {"both, other bytes", "aYcd", "abXd", "abcd", "aYXd"},
      {"both, the same byte: this save wins", "abYd", "abXd", "abcd", "abXd"},
      {"file shorter than the page", "ab", "abXd", "abcd", "abXd"},
      {"file longer than the page", "aYcdef", "abcd", "abcd", "aYcd"},
      {"no file", "", "abcd", "abcd", "abcd"},
  };
  for (const Cas& c : cas) EXPECT_EQ(FusionnerImage(c.surDisque, c.page, c.lue), c.attendu) << c.nom;
}

TEST_F(ImageSimulee, EachCopyKeepsWhatTheOtherChangedWhicheverQuitsFirst) {
  const std::string avant = Image();
  ASSERT_EQ(avant.size(), 256u);
  for (bool aDAbord : {true, false}) {
    SCOPED_TRACE(aDAbord ? "A quits first" : "B quits first");
    WriteFileAtomic(dossier + "orve.sim", avant);
    TSimu* a = Copie();
    TSimu* b = Copie();
    Ecrire(a, 0x40, 0x11);
    Ecrire(b, 0x41, 0x22);
    Ecrire(b, 0x42, 0x33);
    delete (aDAbord ? a : b);
    delete (aDAbord ? b : a);
    std::string attendu = avant;
    attendu[0x40] = char(0x11);
    attendu[0x41] = char(0x22);
    attendu[0x42] = char(0x33);
    EXPECT_EQ(Image(), attendu);
  }
}

TEST_F(ImageSimulee, OneCopyKeepsItsPageTwoAcrossARestart) {
  const std::string avant = Image();
  TSimu* simu = Copie();
  Ecrire(simu, 0x05, 0x7A);
  delete simu;
  std::string attendu = avant;
  attendu[0x05] = char(0x7A);
  EXPECT_EQ(Image(), attendu);

  simu = Copie();
  simu->Recevoir(Trame("200004"));
  EXPECT_EQ(simu->Reponse, Trame(IntToHex(uint8_t(avant[4]), 2) + "7A"));
  delete simu;
  EXPECT_EQ(Image(), attendu);

  // An image longer than the page is cut to it, as page 2 is saved whole.
  WriteFileAtomic(dossier + "orve.sim", attendu + "reste");
  delete Copie();
  EXPECT_EQ(Image(), attendu);
}

TEST_F(ImageSimulee, AMissingImageIsMadeWholeFromTheFirstPageTwo) {
  std::filesystem::remove(dossier + "axior.sim");
  TSimu* ascenseur = Copie(TSimuAscenseur::MODELE);
  ASSERT_EQ(ascenseur->FichierImage, dossier + "axior.sim");
  std::string page = ascenseur->Page2;
  delete ascenseur;
  EXPECT_EQ(Image("axior.sim"), page);
  EXPECT_EQ(page.size(), 255u);
  EXPECT_EQ(page[4], char(7));  // the factory image
}

// Both processes save their changes one by one, at the same time: each
// save reads the file and writes it whole, so only the lock keeps the other's.
TEST(EcrireImage, TwoProcessesSavingAtOnceLoseNoByte) {
  constexpr size_t kOctets = 40;
  const std::string fichier = UserDataFolder() + "/image.sim";
  ASSERT_TRUE(ForceDirectories(UserDataFolder()));
  auto sauver = [&](size_t debut) {
    std::string lue(2 * kOctets, '\0');
    std::string page = lue;
    for (size_t i = debut; i < debut + kOctets; ++i) {
      page[i] = char(1);
      EcrireImage(fichier, page, lue);
      lue = page;
    }
  };
  TAutreCopie autre([&] { sauver(kOctets); });
  sauver(0);
  ASSERT_TRUE(autre.Attendre());
  EXPECT_EQ(ReadFileBytes(fichier).value_or("?"), std::string(2 * kOctets, char(1)));
}

TEST(EcrireImage, AnImageWhoseLockCannotBeTakenIsReportedAndLeftAsItIs) {
  const std::string fichier = UserDataFolder() + "/absent/image.sim";
  try {
    EcrireImage(fichier, "abcd", "abcd");
    FAIL() << "no error";
  } catch (const EFileError& e) {
    EXPECT_NE(std::string(e.what()).find(fichier), std::string::npos) << e.what();
  }
  EXPECT_FALSE(FileExists(fichier));
}
