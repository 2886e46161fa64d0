// The remote concentrator: its envelope both ways, the station count and
// scan, and a whole simulated installation reached by modem.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "core/Detection.h"
#include "core/Modules.h"
#include "core/Quorvane.h"
#include "core/SimuQuorvane.h"
#include "tests/core/EchangesSimules.h"
#include "tests/core/FausseRacine.h"

namespace {

// A frame for station `s` in the concentrator's envelope.
std::string Enveloppe(char s, const std::string& trame) { return "\x01" + std::string(1, s) + "F#" + trame + "\x04"; }
// The concentrator's answer from station `s`.
std::string Reponse(char s, const std::string& charge) { return "\x01" "F" + std::string(1, s) + "*" + charge + "\x04"; }

// Completion that only frees the request, for requests whose result the test does not look at.
void Liberer(TCustomNoeud*, TRequete* r) { LibererRequete(r); }

// A concentrator on a line the test answers by hand.
struct Concentrateur {
  // A new concentrator starts by sending the station-count read, kLectureNbStations, as each fresh
  // one in these tests shows.
  Concentrateur() {
    conc = CreerNoeud<TQuorvane>(racine.get(), racine.get(), "QRV-Essai", 0);
    racine->AjouterEnfant(conc);
  }
  // Its own detection dropped: nothing is pending.
  void AuRepos() { conc->Annuler(); }
  // Creates a T under the concentrator with the station number as its address. It then links the
  // node as a child and enters it in the concentrator's station table under that number.
  template <class T>
  T* AjouterStation(int numero, const std::string& nom) {
    T* station = CreerNoeud<T>(racine.get(), conc, nom, numero);
    conc->AjouterEnfant(station);
    conc->SetStation(numero, station);
    return station;
  }
  // Time passes; frames get the answer `repondre` gives ("" leaves them unanswered).
  template <class Repondeur>
  void Derouler(int ticks, Repondeur repondre) {
    // Runs ticks + 1 rounds. Every round answers all frames not yet answered, including any sent
    // while answering. All rounds but the last then advance one tick, so frames sent by the final
    // tick still get their answer.
    for (int i = 0; i <= ticks; ++i) {
      while (repondues < racine->Trames.size()) {
        std::string r = repondre(racine->Trames[repondues++]);
        if (!r.empty()) racine->Repondre(r);
      }
      if (i < ticks) racine->Ticks(1);
    }
  }

  std::unique_ptr<FausseRacine> racine{CreerRacine()};
  TQuorvane* conc;
  size_t repondues = 0;
};

const std::string kLectureNbStations = Enveloppe('0', Trame("20F804"));

}  // namespace

TEST(Quorvane, FramesLeaveInTheStationsEnvelope) {
  struct Cas {
    const char* emetteur;
    std::string trame;
    std::string attendue;
  };
  // Station numbers go as one hex digit, so station 10 is 'A', and the concentrator and station 0
  // share '0'. A frame already enveloped leaves as it is. The sub-module's 800512 leaves as 810512
  // in its station's envelope.
  const Cas cas[] = {
      {"concentrator", Trame("20F804"), Enveloppe('0', Trame("20F804"))},
      {"station 0", Trame("50"), Enveloppe('0', Trame("50"))},
      {"station 10", Trame("20F800"), Enveloppe('A', Trame("20F800"))},
      {"station 10", Enveloppe('3', Trame("50")), Enveloppe('3', Trame("50"))},
      {"serial station 2", Trame("20F800"), Enveloppe('2', Trame("20F800"))},
      {"sub-module of station 2", Trame("800512"), Enveloppe('2', Trame("810512"))},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(std::string(c.emetteur) + " " + c.trame);
    Concentrateur k;
    EXPECT_EQ(k.racine->Trames, std::vector<std::string>{kLectureNbStations});
    // Dropping the pending count read makes every later frame the last one sent.
    k.AuRepos();
    k.AjouterStation<TNoeud>(10, "Station");
    k.AjouterStation<TOrluSerie>(2, "Module");
    // Adding a serial station sends a 51 request to it. Answering it gives station 2 the
    // sub-module used as Enfant(0) below.
    EXPECT_EQ(k.racine->Derniere(), Enveloppe('2', Trame("51")));
    k.racine->Repondre(Reponse('2', Trame("Talis-V01")));
    std::map<std::string, TCustomNoeud*> emetteurs = {
        {"concentrator", k.conc},
        {"station 0", k.conc->Station(0)},
        {"station 10", k.conc->Station(10)},
        {"serial station 2", k.conc->Station(2)},
        {"sub-module of station 2", k.conc->Station(2)->Enfant(0)},
    };
    // at() throws std::out_of_range on a name missing from the map, so a mistyped case fails
    // rather than using a default entry.
    emetteurs.at(c.emetteur)->AjouterRequete(new TRequete(nullptr, c.trame, Liberer));
    EXPECT_EQ(k.racine->Derniere(), c.attendue);
  }
}

TEST(Quorvane, AnswersReachTheStationThatAsked) {
  struct Cas {
    const char* nom;
    std::vector<std::string> lots;
    bool termine;
  };
  const std::string reponse = Reponse('2', Trame("0600"));
  // An answer is matched to the request by the station digit after F. Pieces are joined, and bytes
  // before the start are skipped. An answer for another station or with a non-hex digit leaves the
  // request waiting. An envelope with nothing after its digit does not stop the real answer that
  // follows.
  const Cas cas[] = {
      {"whole", {reponse}, true},
      {"in pieces", {reponse.substr(0, 5), reponse.substr(5, 3), reponse.substr(8)}, true},
      {"after line noise", {"\x13xx" + reponse}, true},
      {"another station", {Reponse('3', Trame("0600"))}, false},
      {"non-hex station digit", {Reponse('G', Trame("0600"))}, false},
      {"frame too short, then the answer", {"\x01" "F2\x04", reponse}, true},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    Concentrateur k;
    k.AuRepos();
    TNoeud* station = k.AjouterStation<TNoeud>(2, "Station");
    k.AjouterStation<TNoeud>(3, "Autre");
    bool termine = false;
    std::string recue;
    station->AjouterRequete(new TRequete(nullptr, Trame("20F804"), [&](TCustomNoeud*, TRequete* r) {
      termine = r->Statut == reAucune;
      recue = r->Reponse;
      LibererRequete(r);
    }));
    for (const std::string& lot : c.lots) k.racine->Repondre(lot);
    EXPECT_EQ(termine, c.termine);
    if (c.termine) {
      EXPECT_EQ(recue, Trame("0600"));
    }
  }
}

TEST(Quorvane, AnswerOfAStationWithoutNodeGoesToTheConcentrator) {
  struct Cas {
    char station;
    bool recue;
  };
  // A digit that is no station is dropped, never taken for some station.
  const Cas cas[] = {{'5', true}, {'G', false}, {'*', false}};
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.station);
    Concentrateur k;
    k.AuRepos();
    std::string recue;
    // The concentrator's own request, enveloped for station 5, which has no node, gets station 5's
    // answer. With 'G' or '*' in place of the digit, the answer is dropped and the request gets
    // nothing.
    k.conc->AjouterRequete(new TRequete(nullptr, Enveloppe('5', Trame("50")), [&](TCustomNoeud*, TRequete* r) {
      recue = r->Reponse;
      LibererRequete(r);
    }));
    k.racine->Repondre(Reponse(c.station, Trame("ZRW-V02 010103")));
    EXPECT_EQ(recue, c.recue ? Trame("ZRW-V02 010103") : "");
  }
}

TEST(Quorvane, StationCountIsKeptWithinOneHexDigit) {
  struct Cas {
    std::string reponse;
    int nombre;
  };
  // A two-byte read: the count is the first byte. An answer that lost a
  // digit ("0300" without its first) leaves the count as it was.
  const Cas cas[] = {{Trame("0300"), 3}, {Trame("0F00"), 15}, {Trame("FF00"), 15},
                     {Trame("ZZ"), 8},   {Trame(""), 8},      {Trame("300"), 8}};
  // The count is the first byte, capped at 15, so FF gives 15. The count of 8 held before any
  // valid answer stays when the answer is not hex, is empty or has three digits.
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.reponse);
    Concentrateur k;
    k.racine->Repondre(Reponse('0', c.reponse));
    EXPECT_EQ(k.conc->NbStations, c.nombre);
  }
}

TEST(Quorvane, ScanProbesUpToTheCountAndReportsSilentStations) {
  Concentrateur k;
  // With a count of 3, stations 1 to 3 are probed with 50 and only station 2 answers; 400 ticks
  // leave time for every retry.
  k.Derouler(400, [](const std::string& t) {
    if (t == kLectureNbStations) return Reponse('0', Trame("0300"));
    if (t == Enveloppe('2', Trame("50"))) return Reponse('2', Trame("ZRV-V02 010103"));
    return std::string();
  });
  auto sondes = [&](char s) {
    return std::count(k.racine->Trames.begin(), k.racine->Trames.end(), Enveloppe(s, Trame("50")));
  };
  // A silent station is probed 5 times in all and then reported absent. Station 4 lies beyond the
  // count and is never probed.
  EXPECT_EQ(sondes('1'), 5);
  EXPECT_EQ(sondes('2'), 1);
  EXPECT_EQ(sondes('3'), 5);
  EXPECT_EQ(sondes('4'), 0);
  EXPECT_EQ(k.racine->DetectionsEnCours(), 0);

  TNoeud* station = k.conc->Station(2);
  // The station that answered becomes a serial station named by its answer, with its number as
  // address.
  ASSERT_NE(dynamic_cast<TOrluSerie*>(station), nullptr);
  EXPECT_EQ(station->Nom, "ZRV-V02 010103");
  EXPECT_EQ(station->Adresse, 2);
  EXPECT_EQ(k.conc->Station(1), nullptr);
  EXPECT_TRUE(k.racine->Erreurs.IndexOf("Orlu 1 absent !") >= 0);
  EXPECT_TRUE(k.racine->Erreurs.IndexOf("Orlu 3 absent !") >= 0);
  EXPECT_LT(k.racine->Erreurs.IndexOf("Orlu 2 absent !"), 0);
}

TEST(Quorvane, AnswerCutShortEndsTheExchangeAndIsAskedAgain) {
  Concentrateur k;
  k.racine->Repondre(Reponse('0', Trame("0100")));
  // With a count of 1, the scan's first probe goes to station 1.
  ASSERT_EQ(k.racine->Derniere(), Enveloppe('1', Trame("50")));
  k.racine->Repondre(Reponse('1', "\x02ZRV"));  // the station stopped before ETX
  k.racine->Ticks(10);
  // The answer without ETX ends that exchange, and the probe goes out again within 10 ticks. 100
  // more ticks end the scan.
  EXPECT_GE(std::count(k.racine->Trames.begin(), k.racine->Trames.end(), Enveloppe('1', Trame("50"))), 2);
  k.racine->Ticks(100);
  EXPECT_EQ(k.racine->DetectionsEnCours(), 0);
}

// ------------------------------------------------------ simulated installation

namespace {

struct QuorvaneSimule : testing::Test, InstallationSimulee {
  void SetUp() override {
    CreerSimulateur(racine.get(), "TModemQuorvane");
    racine->Device = "Modem";
    racine->OnTapiDial = [](TKalder*, std::string& numero) { numero = "0476123456"; };
    ASSERT_TRUE(racine->Connecter());
    ASSERT_TRUE(Attendre(*this, [this] { return connexions > 0; }, 30000));
    ASSERT_EQ(racine->NbEnfants(), 1);
    ASSERT_EQ(racine->Enfant(0)->NbEnfants(), 1);
    // The tree must be the root, then the modem node, then the concentrator. The cast is null for
    // anything else, and the assertion then stops SetUp.
    conc = dynamic_cast<TQuorvane*>(racine->Enfant(0)->Enfant(0));
    ASSERT_NE(conc, nullptr);
  }
  TQuorvane* conc = nullptr;
};

}  // namespace

TEST_F(QuorvaneSimule, ConnectsToEveryStationAndItsController) {
  EXPECT_EQ(connexions, 1);
  EXPECT_EQ(racine->Erreurs.Count(), 0) << racine->Erreurs.Text();
  EXPECT_EQ(racine->Enfant(0)->Nom, "Modem");
  EXPECT_EQ(conc->Nom, "Quorvane");
  // Six stations are counted, yet there are seven children: stations 0 to 6 are all checked below.
  EXPECT_EQ(conc->NbStations, 6);
  EXPECT_EQ(conc->Identification, "1234");
  ASSERT_EQ(conc->NbEnfants(), 7);

  TNoeud* station0 = conc->Station(0);
  ASSERT_NE(station0, nullptr);
  EXPECT_EQ(station0->Nom, "ZRT-V02 16/12/02 - 76123456");
  EXPECT_EQ(station0->AdresseAffichee, "76123456");
  EXPECT_EQ(station0->NbEnfants(), 0);
  TNoeud* station1 = conc->Station(1);
  ASSERT_NE(station1, nullptr);
  EXPECT_EQ(station1->Nom, "ZRW-V02 010103");
  EXPECT_EQ(dynamic_cast<TOrluSerie*>(station1), nullptr);  // no sub-module on that model
  EXPECT_EQ(station1->NbEnfants(), 0);
  for (int s = 2; s <= 6; ++s) {
    SCOPED_TRACE(s);
    TNoeud* station = conc->Station(s);
    ASSERT_NE(dynamic_cast<TOrluSerie*>(station), nullptr);
    EXPECT_EQ(station->Nom, "ZRV-V02 010103");
    // Stations from 2 on show the line's address followed by their own number.
    EXPECT_EQ(station->AdresseAffichee, "76123456." + std::to_string(s));
    ASSERT_EQ(station->NbEnfants(), 1);
    EXPECT_EQ(station->Enfant(0)->Nom, TSimuModemQuorvane::IDENTITE_SOUS_MODULE);
    // Each of these serial stations has its controller as a sub-module at address 1.
    EXPECT_EQ(station->Enfant(0)->Adresse, 1);
  }

  Avancer(10000);
  EXPECT_EQ(connexions, 1);
}

TEST_F(QuorvaneSimule, ReadsAndWritesThroughBothEnvelopes) {
  TNoeud* station0 = conc->Station(0);
  ASSERT_EQ(LireVariable(*this, station0, "NbStations"), reAucune);
  EXPECT_EQ(station0->LireAffichage("NbStations"), "06 stations");

  TNoeud* station4 = conc->Station(4);
  ASSERT_EQ(EcrireVariable(*this, station4, "DelaiMuet", "45"), reAucune);
  // 45 is 0x2D: the write frame 80072D, byte 07 with value 2D, goes in station 4's envelope.
  EXPECT_EQ(trames.back(), Enveloppe('4', Trame("80072D")));
  ASSERT_EQ(LireVariable(*this, station4, "DelaiMuet"), reAucune);
  EXPECT_EQ(station4->LireAffichage("DelaiMuet"), "045 s");

  auto* controleur = dynamic_cast<TNoeud*>(conc->Station(3)->Enfant(0));
  ASSERT_NE(controleur, nullptr);
  ASSERT_EQ(LireVariable(*this, controleur, "NbNiveaux"), reAucune);
  EXPECT_EQ(controleur->LireAffichage("NbNiveaux"), "05 niv.");
  ASSERT_EQ(EcrireVariable(*this, controleur, "NbNiveaux", "9"), reAucune);
  // The controller's write starts with 81 instead of 80 and goes in the envelope of its station,
  // station 3.
  EXPECT_EQ(trames.back(), Enveloppe('3', Trame("810009")));
  ASSERT_EQ(LireVariable(*this, controleur, "NbNiveaux"), reAucune);
  EXPECT_EQ(controleur->LireAffichage("NbNiveaux"), "09 niv.");
  EXPECT_EQ(trames.back(), Enveloppe('3', Trame("210100")));
}

TEST(SimuModemQuorvane, RoutesFramesByStationAndCommandDigit) {
  InstallationSimulee installation;
  auto* simu = new TSimuModemQuorvane(installation.racine.get());
  struct Cas {
    std::string trame;
    std::string reponse;
  };
  // Each enveloped frame gets an enveloped answer. 50 returns the station's identity and 51 its
  // sub-module's, with station 1's differing. 40AB echoes AB, and 00 returns nothing. A station
  // past 6, a 51 to station 0, a bare frame or a lone SOH gets a NAK. A leading 0x13 byte is
  // ignored.
  const Cas cas[] = {
      {"\x13" + Enveloppe('0', Trame("50")), Reponse('0', Trame("ZRT-V02 16/12/02 - 00000000"))},
      {Enveloppe('1', Trame("51")), Reponse('1', Trame(TSimuModemQuorvane::IDENTITE_SOUS_MODULE_1))},
      {Enveloppe('6', Trame("51")), Reponse('6', Trame(TSimuModemQuorvane::IDENTITE_SOUS_MODULE))},
      {Enveloppe('6', Trame("40AB")), Reponse('6', Trame("AB"))},
      {Enveloppe('2', Trame("00")), ""},  // the station has nothing to say
      {Enveloppe('7', Trame("50")), "\x15"},
      {Enveloppe('0', Trame("51")), "\x15"},  // station 0 has no sub-module
      {Trame("50"), "\x15"},
      {"\x01", "\x15"},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.trame);
    simu->Recevoir(c.trame);
    EXPECT_EQ(simu->Reponse, c.reponse);
  }
}

// Whoever is told the call ended closes its windows on the call's nodes:
// they still exist then, and go right after.
TEST_F(QuorvaneSimule, TheEndOfTheCallIsToldBeforeItsNodesGo) {
  int noeudsAuMoment = -1;
  racine->OnTapiLog = [&](TComponent*, TTapiLogCode code) {
    // Counts the root's children at the very moment the end of the call is told.
    if (code == ltapiCallFinish) noeudsAuMoment = racine->NbEnfants();
  };
  racine->Raccrocher();
  ASSERT_TRUE(Attendre(*this, [&] { return noeudsAuMoment >= 0; }, 5000));
  // One child, the modem node, still existed when the end was told; none remain once the hang-up
  // completed.
  EXPECT_EQ(noeudsAuMoment, 1);
  EXPECT_EQ(racine->NbEnfants(), 0);
  EXPECT_FALSE(racine->Actif());
}
