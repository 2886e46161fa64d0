// The controller with addressed boards: its scan, its envelope, the merged
// address space, and end to end against a simulated controller.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <regex>

#include "core/Noeud.h"
#include "core/Pages.h"
#include "core/Pavori.h"
#include "core/Variables.h"
#include "tests/core/FausseRacine.h"
#include "tests/core/InstallationSimulee.h"
#include "tests/core/SimulateursCan.h"

namespace {

const std::string kUc = "PV40-UC V1.2";
const std::string kMc = "PV40-MC V1.0";
const std::string kEs = "PV40-ES V1.1";
const std::string kCo = "PV40-CO V1.0";
const std::map<int, std::string> kCartes = {{15, kUc}, {0, kMc}, {3, kEs}, {5, kCo}};

std::string Soh(const std::string& texte) { return "\x01" + texte + "\x03"; }

std::vector<std::string> Noms(const TCustomNoeud* noeud) {
  std::vector<std::string> noms;
  for (TCustomNoeud* enfant : noeud->Enfants) noms.push_back(enfant->Nom + "@" + std::to_string(enfant->Adresse));
  return noms;
}

// Reads or writes a controller range through its own request classes and
// waits for the end.
struct Echange {
  int fins = 0;
  TResultatRequete statut = reAucune;
  TRequeteTerminee Rappel() {
    return [this](TCustomNoeud*, TRequete* r) {
      ++fins;
      statut = r->Statut;
    };
  }
};

struct Controleur : testing::Test, InstallationSimulee {
  SimuControleur* simu = nullptr;

  void Brancher(const std::map<int, std::string>& cartes) {
    simu = new SimuControleur(racine.get(), kUc, cartes);
    racine->SetSimu(simu);
    ASSERT_TRUE(racine->Connecter());
  }
  TPavori* Pavori() { return racine->NbEnfants() ? dynamic_cast<TPavori*>(racine->Enfant(0)) : nullptr; }
  void FixerCartes(const std::string& ligne) {
    std::string chemin = dossier + "Kalder.kqd";
    std::string texte = ReadFileBytes(chemin).value();
    texte = std::regex_replace(texte, std::regex("PavoriIdV=[^\n]*\n"), "");
    WriteFileAtomic(chemin, std::regex_replace(texte, std::regex("\\[Kalder\\]\n"), "[Kalder]\n" + ligne));
  }
  // The boards probed, in order (each probe goes out twice when unanswered).
  std::string CartesSondees() {
    std::string cartes;
    for (const std::string& t : simu->Recues)
      if (t.size() == 5 && t.substr(2, 2) == "50" && cartes.find(t[1]) == std::string::npos) cartes += t[1];
    return cartes;
  }
  void Attendre(TRequete* requete, Echange& echange) {
    Pavori()->AjouterRequete(requete);
    for (int i = 0; i < 100 && echange.fins == 0; ++i) Avancer(100);
    LibererRequete(requete);
  }
  void Lire(int32_t premier, int32_t dernier, Echange& echange) {
    Attendre(Pavori()->ClasseLecture(nullptr, Pavori(), premier, dernier, echange.Rappel()), echange);
  }
};

}  // namespace

TEST_F(Controleur, FindsItsBoardsAndServesThemThroughOneAddressSpace) {
  Brancher(kCartes);
  Avancer(3000);
  EXPECT_EQ(connexions, 1);
  EXPECT_EQ(racine->Erreurs.Count(), 0) << racine->Erreurs.Text();
  ASSERT_EQ(racine->NbEnfants(), 1);
  TPavori* pavori = Pavori();
  ASSERT_NE(pavori, nullptr);
  EXPECT_EQ(pavori->Nom, "Pavori");
  EXPECT_EQ(pavori->IdentificationPavori, kUc);
  // The board that answered the controller's identification comes first.
  EXPECT_EQ(Noms(pavori), (std::vector<std::string>{kUc + "@15", kMc + "@0", kEs + "@3", kCo + "@5"}));
  EXPECT_EQ(CartesSondees(), "F035");

  EXPECT_TRUE(pavori->AdresseDisponible(0x3FF * 8));
  EXPECT_FALSE(pavori->AdresseDisponible(0x500 * 8));  // board 4 did not answer
  EXPECT_FALSE(pavori->AdresseDisponible(0x700 * 8));  // no board has that window
  // Board variables moved into the controller's windows, with their lists.
  EXPECT_EQ(pavori->TrouverVariable("VitesseNominale")->BitAdresse, 0);
  EXPECT_EQ(pavori->TrouverVariable("FonctionE2")->BitAdresse, 0x401 * 8);
  EXPECT_EQ(pavori->TrouverVariable("EtatLigne")->BitAdresse, 0x600 * 8);
  EXPECT_EQ(pavori->TrouverVariable("NbNiveaux"), nullptr);  // board F has no window

  // One read over two boards: one frame to each, at the board's own address.
  simu->Recues.clear();
  Echange lecture;
  Lire(0x3F0 * 8, 0x40F * 8 + 7, lecture);
  EXPECT_EQ(lecture.fins, 1);
  EXPECT_EQ(simu->Recues, (std::vector<std::string>{Soh("03007F0"), Soh("3300300")}));

  Echange parametres;
  Lire(0, 0x2F * 8 + 7, parametres);
  EXPECT_EQ(parametres.statut, reAucune);
  EXPECT_EQ(pavori->LireAffichage("VitesseNominale"), "1.00 m/s");
  EXPECT_EQ(pavori->LireAffichage("TypeEntrainement"), "Variateur de fréquence");
  EXPECT_EQ(pavori->LireTexte("Reference"), "PV40-MC1");

  pavori->EcrireTexte("VitesseNominale", "1.60");
  simu->Recues.clear();
  Echange ecriture;
  Attendre(pavori->ClasseEcriture(nullptr, pavori, 0, 0x2F * 8 + 7, true, ecriture.Rappel()), ecriture);
  EXPECT_EQ(ecriture.fins, 1);
  EXPECT_EQ(ecriture.statut, reAucune);
  // 160 = A0 at board byte 0400; checksum 04 + 00 + A0.
  EXPECT_EQ(simu->Recues, std::vector<std::string>{Soh("0800400A0A4")});
  pavori->Page(0)->Lecture[0] = 0;  // forgotten: the read-back shows the board's memory
  Echange relecture;
  Lire(0, 0x0F * 8 + 7, relecture);
  EXPECT_EQ(pavori->LireAffichage("VitesseNominale"), "1.60 m/s");
  EXPECT_EQ(connexions, 1);
}

TEST_F(Controleur, WithoutAnyBoardAPlainDeviceTakesItsPlace) {
  Brancher({});
  Avancer(100);
  ASSERT_NE(Pavori(), nullptr);
  const TCustomNoeud* controleur = Pavori();  // compared, never followed, once it is gone
  Avancer(4000);
  EXPECT_EQ(connexions, 1);
  ASSERT_EQ(racine->NbEnfants(), 1);
  auto* appareil = dynamic_cast<TNoeud*>(racine->Enfant(0));
  ASSERT_NE(appareil, nullptr);
  EXPECT_EQ(dynamic_cast<TPavori*>(appareil), nullptr);
  EXPECT_EQ(appareil->Nom, kUc);
  EXPECT_EQ(appareil->TypeNoeud, "PV40-UC");
  EXPECT_NE(racine->Curseur, controleur);
  EXPECT_NE(racine->Detenteur, controleur);

  // The line is free for the device that stayed.
  Echange lecture;
  auto* requete = appareil->ClasseLecture(nullptr, appareil, 0, 7, lecture.Rappel());
  appareil->AjouterRequete(requete);
  Avancer(300);
  LibererRequete(requete);
  EXPECT_EQ(lecture.statut, reAucune);
  EXPECT_EQ(appareil->LireAffichage("NbNiveaux"), "08 niv.");
}

TEST_F(Controleur, BoardsProbedFollowPavoriIdV) {
  struct Cas {
    const char* ligne;
    const char* cartes;
  } cas[] = {
      {"", "F"},                     // no key: board F only
      {"PavoriIdV=\n", "F01234567"},  // an empty list: the usual eight
      {"PavoriIdV=2,5\n", "F25"},
      {"PavoriIdV=3, x ,3,F\n", "F3"},  // no digit, or already probed: skipped
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.ligne);
    FixerCartes(c.ligne);
    Brancher({});
    Avancer(8000);
    EXPECT_EQ(CartesSondees(), c.cartes);
    EXPECT_EQ(connexions, 1);
    racine->Deconnecter();
    delete racine->Simu();
    connexions = 0;
  }
}

TEST_F(Controleur, NakFromABoardIsAMissingAnswer) {
  Brancher(kCartes);
  simu->NakRestants[0] = 1;
  Avancer(3000);
  ASSERT_NE(Pavori(), nullptr);
  EXPECT_NE(Pavori()->Cartes[0], nullptr);
  EXPECT_EQ(std::count(simu->Recues.begin(), simu->Recues.end(), Soh("050")), 2);
}

// ------------------------------------------------------- wire and envelope

namespace {

struct ControleurSurLigne : testing::Test {
  std::unique_ptr<FausseRacine> racine{CreerRacine()};
  TPavori* pavori = nullptr;

  void SetUp() override {
    pavori = CreerNoeud<TPavori>(racine.get(), racine.get(), kUc, 0);
    racine->AjouterEnfant(pavori);
  }
  void TearDown() override { racine->Annuler(); }
  // Answers the board F probe so that the scan ends.
  void FinirScan() { racine->Repondre(Soh("F" + kUc)); }
};

}  // namespace

TEST_F(ControleurSurLigne, BadAnswersNeitherIndexTablesNorHoldTheLine) {
  EXPECT_EQ(racine->Derniere(), Soh("F50"));
  racine->Repondre(Soh("G" + kUc));  // no board digit: dropped
  EXPECT_EQ(pavori->NbEnfants(), 0);
  EXPECT_EQ(racine->Detenteur, pavori);

  // A partial answer then silence: the exchange times out and goes again.
  racine->Repondre("\x01" "FPV40");
  racine->Ticks(4);
  EXPECT_EQ(racine->Trames, (std::vector<std::string>{Soh("F50"), Soh("F50")}));
  FinirScan();
  ASSERT_EQ(Noms(pavori), std::vector<std::string>{kUc + "@15"});
}

TEST_F(ControleurSurLigne, EnvelopeOfEachSender) {
  FinirScan();
  TNoeud* carte = pavori->Cartes[15];
  struct Cas {
    TCustomNoeud* source;
    std::string trame;
    std::string envoyee;
  } cas[] = {
      {carte, Trame("20F800"), Soh("F20F800")},
      {pavori, Trame("00"), Soh("000")},  // the controller's own frames go to board 0
      {pavori, Soh("3300300"), Soh("3300300")},  // already addressed
  };
  for (const Cas& c : cas) {
    auto* requete = new TRequete(nullptr, c.trame, nullptr);
    c.source->AjouterRequete(requete);
    EXPECT_EQ(racine->Derniere(), c.envoyee);
    racine->Repondre(Soh("F0000"));
    LibererRequete(requete);
  }
}

TEST_F(ControleurSurLigne, ReadsCompleteOnceAndStopAtTheWindowEdge) {
  FinirScan();
  pavori->AjouterCarte(3, kEs);
  pavori->AjouterCarte(4, "PV40-EX");
  pavori->ConstruireFenetres();
  ASSERT_EQ(racine->Detenteur, nullptr);

  // Nothing served in the range: ends as it is queued, once.
  Echange vide;
  auto* rien = pavori->ClasseLecture(nullptr, pavori, 0x700 * 8, 0x7FF * 8, vide.Rappel());
  pavori->AjouterRequete(rien);
  EXPECT_EQ(vide.fins, 1);
  LibererRequete(rien);

  // 16 bytes asked at 4F8: 8 belong to board 3, the next 8 to board 4, which
  // is asked from the start of its window; then no more boards: one end.
  Echange lecture;
  auto* requete = pavori->ClasseLecture(nullptr, pavori, 0x4F8 * 8, 0x6FF * 8, lecture.Rappel());
  pavori->AjouterRequete(requete);
  EXPECT_EQ(racine->Derniere(), Soh("33003F8"));
  racine->Repondre(Soh("3" + std::string(32, '1')));
  EXPECT_EQ(racine->Derniere(), Soh("4300300"));
  for (int i = 0; i < 16; ++i) racine->Repondre(Soh("4" + std::string(32, '2')));
  EXPECT_EQ(lecture.fins, 1);
  EXPECT_EQ(lecture.statut, reAucune);
  LibererRequete(requete);
}
