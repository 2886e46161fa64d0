// Page reads and file transfers against the simulated Orve board: what is
// sent, what the device and the edit buffer hold at the end.
#include "windows/FGrillesTransferts.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/Noeud.h"
#include "core/Pages.h"
#include "core/Utils.h"
#include "core/Variables.h"
#include "platform/rtl/Text.h"
#include "tests/core/InstallationSimulee.h"

namespace {

const std::string kOrve = "Orve-V02 16/01/2003";

std::vector<std::string> Champs(const std::string& ligne) {
  std::vector<std::string> c;
  size_t debut = 0;
  for (size_t i = 0; i <= ligne.size(); ++i)
    if (i == ligne.size() || ligne[i] == '|') {
      c.push_back(ligne.substr(debut, i - debut));
      debut = i + 1;
    }
  return c;
}

struct Transfert : testing::Test, InstallationSimulee {
  void SetUp() override {
    simu = CreerSimulateur(racine.get(), kOrve);
    ASSERT_TRUE(racine->Connecter());
    Avancer(300);
    ASSERT_GT(racine->NbEnfants(), 0);
    noeud = dynamic_cast<TNoeud*>(racine->Enfant(0));
    ASSERT_NE(noeud, nullptr);
    for (int i = 0; i < noeud->NbPages() && !page; ++i)
      if (GenreFichier(*noeud->Page(i)).Extension == ".par") page = noeud->Page(i);
    ASSERT_NE(page, nullptr);
    // The page as the device has it, and its file.
    TFGrilleTransfert lecture(nullptr, *noeud, *page);
    ASSERT_EQ(Executer(lecture), mrTransfertOk);
    EXPECT_EQ(lecture.Position, 100);
    // The whole page's file with its bits, read-only variables included.
    fichier = LignesFichierParametres(TexteFichierParametres(*noeud, *page, true));
    for (size_t i = 2; i < fichier.size() && ligneOctet == 0; ++i) {
      auto c = Champs(fichier[i]);
      if (c.size() == 4 && (Trim(c[3]) == "H8" || Trim(c[3]) == "D8") && Ecrit(TexteVersAdresse(Trim(c[0]))))
        ligneOctet = i;
    }
    ASSERT_GT(ligneOctet, 0u);
    bitFichier = TexteVersAdresse(Trim(Champs(fichier[ligneOctet])[0]));
    avant = Octets();
    trames.clear();
    fins.clear();
  }

  int Executer(TFGrilleTransfert& t) {
    t.OnFin = [this](TFGrilleTransfert* f) { fins.push_back(f->ResultatModal); };
    t.Demarrer();
    for (int ms = 0; ms < 30000 && t.ResultatModal == 0; ms += 50) Avancer(50);
    return t.ResultatModal;
  }
  // The simulator's writable memory, as the device holds it.
  bool Ecrit(int32_t bit) const {
    return bit >= simu->Page2Premier && bit <= simu->Page2Dernier && (bit - simu->Page2Premier) % 8 == 0;
  }
  uint8_t Lire(int32_t bit) const {
    return Ecrit(bit) ? uint8_t(simu->Page2[size_t((bit - simu->Page2Premier) / 8)]) : 0;
  }
  bool Poser(int32_t bit, uint8_t v) {
    if (!Ecrit(bit)) return false;
    simu->Page2[size_t((bit - simu->Page2Premier) / 8)] = char(v);
    return true;
  }
  std::vector<uint8_t> Octets() {
    std::vector<uint8_t> o;
    for (int32_t b = page->PremierBit; b <= page->DernierBit; b += 8) o.push_back(Lire(b));
    return o;
  }
  int Ecritures() const {
    int n = 0;
    for (const auto& t : trames) n += t.rfind("\x02" "80", 0) == 0;
    return n;
  }
  int PremiereEcriture() const {
    for (size_t i = 0; i < trames.size(); ++i)
      if (trames[i].rfind("\x02" "80", 0) == 0) return int(i);
    return -1;
  }
  size_t Index(int32_t bit) const { return size_t((bit - page->PremierBit) / 8); }
  // The file's line of a variable, by its name field as written.
  size_t LigneDe(const std::string& nom) const {
    for (size_t i = 2; i < fichier.size(); ++i)
      if (Trim(Champs(fichier[i])[1]) == nom) return i;
    ADD_FAILURE() << nom << " is not in the file";
    return 0;
  }
  // The same line with another value, as a technician would type it.
  std::string Valeur(const std::string& nom, const std::string& valeur) const {
    auto c = Champs(fichier[LigneDe(nom)]);
    return c[0] + "|" + c[1] + "|" + valeur + "|" + c[3];
  }

  TSimu* simu = nullptr;
  TNoeud* noeud = nullptr;
  TPage* page = nullptr;
  std::vector<std::string> fichier;
  size_t ligneOctet = 0;
  int32_t bitFichier = 0;
  std::vector<uint8_t> avant;
  std::vector<int> fins;
};

TEST(ProgressionTransfert, StaysWithinItsBandEvenForAOneBytePage) {
  struct Cas {
    int32_t position, premier, dernier;
    int base, etendue, attendu;
  } cas[] = {
      {0, 0, 0, 0, 100, 100},          // no width: full, no division by zero
      {0, 0, 7, 0, 100, 100},          // one byte: 16 bits past the start
      {0, 0, 1023, 20, 60, 20},        // first answer of the write band
      {512, 0, 1023, 0, 100, 51},      // truncated
      {1008, 0, 1023, 80, 20, 100},    // last answer of the read-back
      {-64, 0, 1023, 0, 20, 0},        // never below its band
  };
  for (const Cas& c : cas)
    EXPECT_EQ(TFGrilleTransfert::Progression(c.position, c.premier, c.dernier, c.base, c.etendue), c.attendu)
        << c.position << " in " << c.premier << "-" << c.dernier;
}

TEST_F(Transfert, DifferencesSendOnlyTheChangedByte) {
  // The device drifted from the saved file on one byte.
  uint8_t fichierValeur = avant[Index(bitFichier)];
  ASSERT_TRUE(Poser(bitFichier, uint8_t(fichierValeur ^ 1)));
  TFGrilleTransfert t(nullptr, TRangeesPage(*noeud, *page), fichier, true);
  EXPECT_EQ(Executer(t), mrTransfertOk) << t.Erreurs;
  EXPECT_EQ(t.Tag, etAucune);
  EXPECT_EQ(Ecritures(), 1);
  EXPECT_EQ(Octets(), avant);
  EXPECT_EQ(t.Position, 100);
  EXPECT_EQ(fins, std::vector<int>{mrTransfertOk});
  EXPECT_EQ(page->Edition, page->Lecture);
  EXPECT_FALSE(noeud->Modifie);
}

TEST_F(Transfert, EverythingReadsThePageFirstAndKeepsTheBytesTheFileLeavesOut) {
  // A stale edit buffer and a device changed since the last read: a file of
  // one line must not carry either into the device.
  std::vector<std::string> uneLigne{fichier[0], fichier[1], fichier[ligneOctet]};
  std::fill(page->Edition.begin(), page->Edition.end(), '\0');
  int32_t autre = bitFichier == page->PremierBit ? page->PremierBit + 8 : page->PremierBit;
  ASSERT_TRUE(Poser(autre, uint8_t(avant[Index(autre)] ^ 0x10)));
  ASSERT_TRUE(Poser(bitFichier, uint8_t(avant[Index(bitFichier)] ^ 1)));
  std::vector<uint8_t> attendu = Octets();
  attendu[Index(bitFichier)] = avant[Index(bitFichier)];

  TFGrilleTransfert t(nullptr, TRangeesPage(*noeud, *page), uneLigne, false);
  EXPECT_EQ(Executer(t), mrTransfertOk) << t.Erreurs;
  EXPECT_GT(PremiereEcriture(), 0);  // a read went first
  EXPECT_GT(Ecritures(), 1);         // every byte, not just the changed one
  EXPECT_EQ(Octets(), attendu);
}

TEST_F(Transfert, ACancelLeavesTheDeviceAndTheEditBufferUntouched) {
  ASSERT_TRUE(Poser(bitFichier, uint8_t(avant[Index(bitFichier)] ^ 1)));
  std::vector<uint8_t> appareil = Octets();
  page->Edition[0] = char(page->Lecture[0] ^ 0x55);
  noeud->Modifie = true;
  TFGrilleTransfert t(nullptr, TRangeesPage(*noeud, *page), fichier, true);
  t.OnFin = [this](TFGrilleTransfert* f) { fins.push_back(f->ResultatModal); };
  t.Demarrer();
  Avancer(50);
  t.Annuler();
  Avancer(3000);
  EXPECT_EQ(fins, std::vector<int>{mrTransfertAnnule});
  EXPECT_EQ(Ecritures(), 0);
  EXPECT_EQ(Octets(), appareil);
  EXPECT_EQ(page->Edition, page->Lecture);
  EXPECT_FALSE(noeud->Modifie);
}

TEST_F(Transfert, AMalformedFileIsReportedAndNothingIsWritten) {
  std::vector<std::string> mauvais = fichier;
  mauvais.push_back("0999|deux champs");
  TFGrilleTransfert t(nullptr, TRangeesPage(*noeud, *page), mauvais, false);
  EXPECT_EQ(Executer(t), mrTransfertAbandon);
  EXPECT_EQ(t.Tag, etFichier);
  EXPECT_FALSE(t.Erreurs.empty());
  EXPECT_EQ(Ecritures(), 0);
  EXPECT_EQ(Octets(), avant);
  EXPECT_EQ(page->Edition, page->Lecture);
}

// The tester's case: a telephone number typed with grouping dots is what the
// device holds once written; only what it does not hold is reported, with
// the value as the file writes it.
TEST_F(Transfert, TheReportNamesOnlyTheValuesTheDeviceDoesNotHold) {
  const std::pair<std::string, std::string> tapees[] = {
      {"Telephone", "04.76.98.76.54"}, {"Code", "ab-cd"}, {"ModeService", "pompiers"}, {"CorrectionNiveau", " -5mm"}};
  for (const auto& [nom, valeur] : tapees) fichier[LigneDe(nom)] = Valeur(nom, valeur);
  TFGrilleTransfert t(nullptr, TRangeesPage(*noeud, *page), fichier, false);
  // The device changes one byte of "Code" between the write and the read-back.
  t.OnChangement = [this](TFGrilleTransfert* f) {
    if (f->Etat == TFGrilleTransfert::epRelecture) Poser(0x0A * 8, 0xAC);
  };
  EXPECT_EQ(Executer(t), mrTransfertAbandon);
  EXPECT_EQ(t.Tag, etDifferences);
  EXPECT_EQ(t.Erreurs, "Erreur! adresse 0009, paramètre Code, ecrit : ab-cd, relu AC-CD");
  const std::pair<int32_t, uint8_t> tenus[] = {{0x18, 0x04}, {0x19, 0x76}, {0x1A, 0x98}, {0x1B, 0x76},
                                               {0x1C, 0x54}, {0x1D, 0xFF}, {0x1E, 0xFF}, {0x1F, 0xFF},
                                               {0x09, 0xCD}, {0x07, 0x01}, {0x08, 0xFB}};
  for (auto [octet, valeur] : tenus) EXPECT_EQ(Lire(octet * 8), valeur) << "byte " << octet;
}

// A hand-edited bit line: a text other than "0" or "1" is the transfer's
// error line, and nothing reaches the device.
TEST_F(Transfert, ABitLineWithAnotherTextIsReportedAndNothingIsWritten) {
  size_t ligneBit = 0;
  for (size_t i = 2; i < fichier.size() && ligneBit == 0; ++i) {
    auto c = Champs(fichier[i]);
    TVariable* v = c.size() == 4 && Trim(c[3]) == "B1" ? noeud->TrouverVariable(Trim(c[0])) : nullptr;
    if (v && v->Modifiable()) ligneBit = i;
  }
  ASSERT_GT(ligneBit, 0u);
  for (const std::string valeur : {"abc", "2", ""}) {
    SCOPED_TRACE("[" + valeur + "]");
    std::vector<std::string> mauvais = fichier;
    auto c = Champs(mauvais[ligneBit]);
    mauvais[ligneBit] = c[0] + "|" + c[1] + "|" + valeur + "|" + c[3];
    trames.clear();
    TFGrilleTransfert t(nullptr, TRangeesPage(*noeud, *page), mauvais, false);
    EXPECT_EQ(Executer(t), mrTransfertAbandon);
    EXPECT_EQ(t.Tag, etFichier);
    EXPECT_EQ(t.Erreurs, "Erreur! fichier incorrect (ligne " + std::to_string(ligneBit + 1) + ")\r" +
                             (valeur.empty() ? "Aucune valeur saisie" : "'" + valeur + "' : un bit ne vaut que 0 ou 1"));
    EXPECT_EQ(Ecritures(), 0);
    EXPECT_EQ(Octets(), avant);
    EXPECT_EQ(page->Edition, page->Lecture);
    EXPECT_FALSE(noeud->Modifie);
  }
}

TEST_F(Transfert, ADisconnectUnderTheTransferEndsItWithoutTouchingTheNode) {
  TFGrilleTransfert t(nullptr, TRangeesPage(*noeud, *page), fichier, true);
  t.OnFin = [this](TFGrilleTransfert* f) { fins.push_back(f->ResultatModal); };
  t.Demarrer();
  racine->Deconnecter();
  Avancer(500);
  EXPECT_EQ(fins, std::vector<int>{mrTransfertAbandon});
  EXPECT_EQ(t.Tag, etLecture);
  EXPECT_TRUE(t.NoeudPerdu);
  t.Annuler();  // too late: nothing happens, nothing is touched
  EXPECT_EQ(fins.size(), 1u);
  EXPECT_EQ(Ecritures(), 0);
}

}  // namespace
