// The PC bus board: login from the token traffic, station probes, envelope,
// token rounds, line watch and load, and end to end against the bus simulator.
#include <gtest/gtest.h>

#include <memory>

#include "core/Dexul.h"
#include "core/Lorim.h"
#include "core/Pages.h"
#include "core/SimulateursBus.h"
#include "core/Utils.h"
#include "link/LinkPort.h"
#include "tests/core/FausseRacine.h"
#include "tests/core/InstallationSimulee.h"

namespace {

// The frame the board sends as soon as it is attached; on a silent bus it is the only frame sent,
// four times over 28 ticks.
const std::string kEcoute = "\x13\x11";

// The one-character station number of the bus: 1 is '1', 3 is '3', 10 is 'A', as the frames below
// are written.
std::string Chiffre(int station) { return std::string(1, ChiffreBase(station)); }
// A token passed from station s + 1 to station s, for each station in turn,
// then back to the first: one whole round.
std::string Tour(const std::vector<int>& stations) {
  std::string trafic;
  // For {1, 2} the round is SOH '2' '1' ESC, SOH '3' '2' ESC, then the closing SOH '1' '2' ESC.
  for (int s : stations) trafic += "\x01" + Chiffre(s + 1) + Chiffre(s) + "\x1B";
  return trafic + "\x01" + Chiffre(stations.front()) + Chiffre(stations.back()) + "\x1B";
}
// Every station from premier to dernier, both included.
std::vector<int> De(int premier, int dernier) {
  std::vector<int> stations;
  for (int s = premier; s <= dernier; ++s) stations.push_back(s);
  return stations;
}
// The login frame: ESC, the board's own station, LF, then the number of stations in range as one
// station character; De(1, 5) logs in as '0' with Chiffre(6), since Min 0 to Max 5 is six numbers.
std::string Connexion(char station, int nombre) { return std::string("\x1B") + station + "\x0A" + Chiffre(nombre); }
// An identification request "50" from station propre to station, with '#' where an answer has '*';
// note the order, addressee first.
std::string Sonde(int station, char propre) {
  return "\x01" + Chiffre(station) + propre + "#\x02" "50\x03\x04";
}
// An answer from station to the PC propre: the PC's character comes first here, the station
// second, the reverse of Sonde.
std::string Reponse(char propre, int station, const std::string& texte) {
  return "\x01" + std::string(1, propre) + Chiffre(station) + "*" + texte + "\x04";
}

// A board under a fake root; absent-station events are kept by their text, and each evInfo from
// the board counts as one resynchronisation.
struct BusPc : testing::Test {
  // The load test moves this clock by 1100 ms around each batch of characters.
  TFakeClock horloge;
  std::unique_ptr<FausseRacine> racine{CreerRacine()};
  TDexul* dexul = nullptr;
  std::vector<std::string> absentes;
  int resynchronisations = 0;

  void SetUp() override {
    // Attaching the board sends the listen frame at once, before any traffic.
    dexul = CreerNoeud<TDexul>(racine.get(), racine.get(), "DEXUL-V02 100103", 0);
    racine->AjouterEnfant(dexul);
    racine->Abonner(Evenements({evStationAbsente}), this,
                    [this](TCustomNoeud*, TEvenementNoeud, const std::string& t) { absentes.push_back(t); });
    dexul->Abonner(Evenements({evInfo}), this, [this](TCustomNoeud*, TEvenementNoeud, const std::string&) {
      ++resynchronisations;
    });
  }
  void TearDown() override { racine->Annuler(); }
  // Logs in on a bus whose stations are those given, and lets the login go
  // unanswered.
  void Connecter(const std::vector<int>& stations) {
    racine->Repondre(Tour(stations));
    // Seven 100 ms ticks, the spacing between listen frames on a silent bus; after them the board
    // starts probing, as the probe test shows.
    racine->Ticks(7);
  }
};

}  // namespace

TEST(BusPcConnexion, LoginFromTheTokenTraffic) {
  struct Cas {
    std::vector<int> stations;
    char propre;
    int min, max;
  } cas[] = {
      {De(1, 5), '0', 0, 5},  // 0 is free
      {De(0, 5), '6', 0, 6},  // the one after the highest
      {De(3, 10), '0', 0, 10},
  };
  for (const Cas& c : cas) {
    // A root per case, so each board starts from no traffic heard.
    std::unique_ptr<FausseRacine> racine{CreerRacine()};
    auto* dexul = CreerNoeud<TDexul>(racine.get(), racine.get(), "DEXUL-V02 100103", 0);
    racine->AjouterEnfant(dexul);
    EXPECT_EQ(racine->Derniere(), kEcoute);
    racine->Repondre(Tour(c.stations));
    EXPECT_EQ(dexul->Station, c.propre);
    EXPECT_EQ(dexul->Min, c.min);
    EXPECT_EQ(dexul->Max, c.max);
    EXPECT_EQ(racine->Derniere(), Connexion(c.propre, c.max - c.min + 1));
    racine->Annuler();
  }
}

TEST_F(BusPc, BadDigitsInTokensAreIgnored) {
  // "n1" and "2+" each carry a character that is no station digit and count for nothing; only the
  // round over 1 and 2 sets Max to 2, leaving 0 free.
  racine->Repondre("\x01" "n1\x1B" "\x01" "2+\x1B" + Tour(De(1, 2)));
  EXPECT_EQ(dexul->Station, '0');
  EXPECT_EQ(dexul->Max, 2);
}

TEST_F(BusPc, AFullBusIsReportedAndNotJoined) {
  std::string trafic;
  // Tokens from 1 to 0 up to 48 to 47: every number 0 to 48 is heard, so none is free and no login
  // follows the listen frame.
  for (int s = 0; s < 48; ++s) trafic += "\x01" + Chiffre(s + 1) + Chiffre(s) + "\x1B";
  racine->Repondre(trafic + "\x01" "0m\x1B");
  EXPECT_EQ(racine->Trames, std::vector<std::string>{kEcoute});
  ASSERT_GT(racine->Erreurs.Count(), 0);
  EXPECT_NE(racine->Erreurs[racine->Erreurs.Count() - 1].find("aucun numéro de station"), std::string::npos);
  EXPECT_EQ(racine->DetectionsEnCours(), 0);
}

TEST_F(BusPc, ASilentBusEndsTheDetectionAlone) {
  // After four unanswered listens the board stops waiting, takes '0' and Max 15, and keeps the
  // login text for 16 stations as its resynchronisation text.
  racine->Ticks(4 * 7);
  EXPECT_EQ(racine->Trames, std::vector<std::string>(4, kEcoute));
  EXPECT_EQ(racine->DetectionsEnCours(), 0);
  EXPECT_EQ(dexul->Station, '0');
  EXPECT_EQ(dexul->Max, 15);
  EXPECT_EQ(dexul->TexteResync, Connexion('0', 16));
}

TEST_F(BusPc, ProbesEveryStationOfTheRange) {
  // Stations 1 and 3 pass the token; 2 is not heard of.
  racine->Repondre("\x01" "21\x1B" "\x01" "43\x1B" "\x01" "13\x1B");
  ASSERT_EQ(dexul->Station, '0');
  racine->Ticks(7);
  EXPECT_EQ(racine->Derniere(), Sonde(1, '0'));

  // Station 1 names itself ORLU: the node made is an ORLU universal, not a Gorvex, at address 1,
  // and Stations[1] points to it.
  racine->Repondre(Reponse('0', 1, "\x02" "ORLU-V02 010103\x03"));
  ASSERT_EQ(dexul->NbEnfants(), 1);
  TCustomNoeud* module = dexul->Enfant(0);
  EXPECT_EQ(module->Nom, "ORLU-V02 010103");
  EXPECT_EQ(module->Adresse, 1);
  EXPECT_EQ(dynamic_cast<TGorvex*>(module), nullptr);
  EXPECT_NE(dynamic_cast<TOrluUniversel*>(module), nullptr);
  EXPECT_EQ(dexul->Stations[1], module);

  // Station 2 answers NAK to the end: absent. Station 3 too, but it passes
  // the token: an early firmware, taken on its fourth NAK.
  for (int station : {2, 3}) {
    // Each station is probed four times, the same frame each time, one NAK answering each.
    for (int essai = 0; essai < 4; ++essai) {
      EXPECT_EQ(racine->Derniere(), Sonde(station, '0')) << station << " " << essai;
      racine->Repondre(Reponse('0', station, "\x15"));
    }
  }
  // Only station 2 is reported absent; station 3 became a Gorvex under the fixed early-firmware
  // name.
  EXPECT_EQ(absentes, std::vector<std::string>{"2"});
  ASSERT_EQ(dexul->NbEnfants(), 2);
  EXPECT_EQ(dexul->Enfant(1)->Nom, "GORVEX Vxx 121099");
  EXPECT_NE(dynamic_cast<TGorvex*>(dexul->Enfant(1)), nullptr);
  // The bus scan is over; the new station looks for its lift.
  EXPECT_EQ(racine->DetectionsEnCours(), 1);
  EXPECT_EQ(racine->Derniere(), "\x01" "30#\x02" "51\x03\x04");
}

TEST_F(BusPc, EnvelopeOfEachSender) {
  // Cancels the board's detection so the frames below reach the line without waiting behind it.
  dexul->Annuler();  // no detection in the way
  auto* station = CreerNoeud<TGorvex>(racine.get(), dexul, "GORVEX-V02 010103", 10);
  dexul->AjouterEnfant(station);
  dexul->Stations[10] = station;
  EXPECT_EQ(racine->Derniere(), Trame("51"));  // no station number of its own yet: as it stands
  // Cancels the new station's lift probe, which would otherwise hold the line for the cases.
  dexul->Annuler();

  // With station '0', the board's own frames are addressed to station 0 and station 10's to 'A',
  // always from '0'.
  dexul->Station = '0';
  struct Cas {
    TCustomNoeud* source;
    std::string trame;
    std::string envoyee;
    int repondant;
  } cas[] = {
      {dexul, Trame("20F800"), "\x01" "00#\x02" "20F800\x03\x04", 0},
      {station, Trame("20F800"), "\x01" "A0#\x02" "20F800\x03\x04", 10},
      {dexul, Connexion('0', 11), Connexion('0', 11), 0},  // a login goes as it is
  };
  for (const Cas& c : cas) {
    // reDétruit means the request never ended; reAucune shows the answer from that station reached
    // it.
    TResultatRequete statut = reDétruit;
    auto* requete = new TRequete(nullptr, c.trame, [&](TCustomNoeud*, TRequete* r) { statut = r->Statut; });
    c.source->AjouterRequete(requete);
    EXPECT_EQ(racine->Derniere(), c.envoyee);
    racine->Repondre(Reponse('0', c.repondant, Trame("1234")));
    EXPECT_EQ(statut, reAucune) << c.envoyee;
    // The request was made here with new, so the test frees it.
    LibererRequete(requete);
  }
}

TEST_F(BusPc, AnswersAreCheckedBeforeTheyAreRouted) {
  Connecter(De(1, 1));
  // For another PC, from no station, or from a station that is no digit.
  racine->Repondre(Reponse('5', 1, "\x02" "GORVEX-V02 010103\x03"));
  racine->Repondre("\x01" "0n*\x02" "GORVEX-V02 010103\x03\x04");
  EXPECT_EQ(dexul->NbEnfants(), 0);
  // The answer, then more bus traffic in the same chunk: the line is free all the same.
  racine->Repondre(Reponse('0', 1, "\x02" "GORVEX-V02 010103\x03") + "\x01" "25#\x02" "50\x03\x04");
  EXPECT_EQ(dexul->NbEnfants(), 1);
  EXPECT_EQ(racine->Derniere(), "\x01" "10#\x02" "51\x03\x04");  // the station's lift probe
}

TEST_F(BusPc, ARequestSeenOnTheBusAndNeverAnsweredHearsANak) {
  Connecter(De(1, 1));
  racine->Repondre(Reponse('0', 1, "\x02" "GORVEX-V02 010103\x03"));
  ASSERT_EQ(dexul->NbEnfants(), 1);
  auto* station = dexul->Enfant(0);  // its lift probe is on the line
  ASSERT_EQ(racine->Derniere(), "\x01" "10#\x02" "51\x03\x04");
  // The request heard back from the line marks it as sent; from then on token rounds count towards
  // its loss.
  racine->Repondre("\x01" "10#\x02" "51\x03\x04");  // the board echoes the request
  size_t avant = racine->Trames.size();
  // Four rounds with no answer send nothing more.
  for (int tour = 0; tour < 4; ++tour) racine->Repondre(Tour(De(0, 1)));
  EXPECT_EQ(racine->Trames.size(), avant);
  racine->Repondre(Tour(De(0, 1)));  // the fifth round: lost, sent again
  EXPECT_EQ(racine->Trames.size(), avant + 1);
  EXPECT_EQ(racine->Derniere(), "\x01" "10#\x02" "51\x03\x04");
  // The probe was never answered, so no lift was made.
  EXPECT_EQ(station->NbEnfants(), 0);
}

TEST_F(BusPc, ADeadLineIsResynchronisedEveryFiveSeconds) {
  Connecter(De(1, 1));
  // Score 0 and the counter reset, so only what the 120 ticks bring is counted.
  dexul->Score = 0;
  resynchronisations = 0;
  racine->Ticks(120);
  // 120 ticks are 12 s of silence: one resynchronisation at 5 s and one at 10 s.
  EXPECT_EQ(resynchronisations, 2);
  // Valid traffic keeps the score down.
  for (int i = 0; i < 120; ++i) {
    // A valid round every tick keeps the score from reaching a resynchronisation.
    racine->Repondre(Tour(De(0, 1)));
    racine->Ticks(1);
  }
  EXPECT_EQ(resynchronisations, 2);
}

TEST_F(BusPc, LoadIsTheShareOfTheLineUsedByValidCharacters) {
  racine->Port()->SetBaud(9600);
  Connecter(De(1, 1));
  struct Cas {
    int caracteres;
    int charge;
  } cas[] = {{1056, 100}, {528, 50}, {5000, 100}};
  for (const Cas& c : cas) {
    // Lets the previous measure close before the batch is handed in.
    horloge.Advance(1100);  // the last measure is taken
    racine->Repondre(std::string(size_t(c.caracteres), '0'));
    horloge.Advance(1100);
    EXPECT_EQ(dexul->Charge, c.charge) << c.caracteres;
  }
}

TEST(Gorvex, ChecksumWritesFromVersionThree) {
  std::unique_ptr<FausseRacine> racine{CreerRacine()};
  struct Cas {
    const char* nom;
    bool somme;
  } cas[] = {{"GORVEX-03 100204", true},  {"GORVEX-09", true},          {"GORVEX-02 010103", false},
             {"GORVEX-V02 010103", false}, {"gorvex-03 100204", false}, {"GORVEX-0", false}};
  for (const Cas& c : cas) {
    TGorvex station(nullptr, racine.get(), c.nom, 1);
    EXPECT_EQ(station.SommeEcritureEnfants(), c.somme) << c.nom;
  }
}

// ------------------------------------------------------------- end to end

namespace {

struct BusSimule : testing::Test, InstallationSimulee {
  // The board is the root's first child once detected; null before.
  TDexul* Dexul() { return racine->NbEnfants() ? dynamic_cast<TDexul*>(racine->Enfant(0)) : nullptr; }
  TResultatRequete Echanger(TNoeud* noeud, bool ecrire, int32_t premier, int32_t dernier) {
    TResultatRequete statut = reDétruit;
    auto fin = [&](TCustomNoeud*, TRequete* r) { statut = r->Statut; };
    TRequete* requete;
    if (ecrire) requete = noeud->ClasseEcriture(nullptr, noeud, premier, dernier, true, fin);
    else requete = noeud->ClasseLecture(nullptr, noeud, premier, dernier, fin);
    noeud->AjouterRequete(requete);
    // At most 100 steps of 100 ms, 10 s, while the request has not ended.
    for (int i = 0; i < 100 && statut == reDétruit; ++i) Avancer(100);
    LibererRequete(requete);
    return statut;
  }
};

}  // namespace

TEST_F(BusSimule, ThreeStationsWithTheirLifts) {
  // A simulated board with three stations; 5 s is long enough for the login, the probes and each
  // station's lift detection.
  CreerSimulateur(racine.get(), "TK208:3");
  ASSERT_TRUE(racine->Connecter());
  Avancer(5000);
  EXPECT_EQ(connexions, 1);
  EXPECT_EQ(racine->Erreurs.Count(), 0) << racine->Erreurs.Text();
  TDexul* dexul = Dexul();
  ASSERT_NE(dexul, nullptr);
  EXPECT_EQ(dexul->Nom, TSimuK208::IDENTITE);
  EXPECT_EQ(dexul->Station, '0');
  ASSERT_EQ(dexul->NbEnfants(), 3);
  for (int s = 1; s <= 3; ++s) {
    auto* station = dynamic_cast<TGorvex*>(dexul->Enfant(s - 1));
    ASSERT_NE(station, nullptr);
    EXPECT_EQ(station->Nom, TSimuK208::IDENTITE_STATION);
    EXPECT_EQ(station->Adresse, s);
    ASSERT_EQ(station->NbEnfants(), 1);
    EXPECT_EQ(station->Enfant(0)->Nom, TSimuAscenseur::MODELE);
    EXPECT_EQ(station->Enfant(0)->Adresse, 1);
  }

  auto* ascenseur = dynamic_cast<TNoeud*>(dexul->Enfant(1)->Enfant(0));
  ASSERT_EQ(ascenseur->TypeNoeud, "AXIOR");
  TPage* parametres = ascenseur->Page(1);
  // The lift behind station 2 is read over the bus through its parameter page.
  ASSERT_EQ(Echanger(ascenseur, false, parametres->PremierBit, parametres->DernierBit), reAucune);
  EXPECT_EQ(ascenseur->LireAffichage("NiveauHaut"), "7");
  EXPECT_EQ(ascenseur->LireTexte("NiveauxMontee"), "01111111");
  ASSERT_EQ(Echanger(ascenseur, false, 0xFF09 * 8, 0xFF09 * 8 + 7), reAucune);
  EXPECT_EQ(ascenseur->LireTexte("Securites"), "11111111");

  ascenseur->EcrireTexte("TempsPorte", "4.5");
  ASSERT_EQ(Echanger(ascenseur, true, parametres->PremierBit, parametres->DernierBit), reAucune);
  // The write goes to station 2 from PC '0', as '#' marks a request.
  EXPECT_EQ(trames.back(), "\x01" "20#\x02" "81062D\x03\x04");
  // Clears byte 6 of the page's read image, so the display that follows comes from the read after
  // it.
  parametres->Lecture[6] = 0;
  ASSERT_EQ(Echanger(ascenseur, false, parametres->PremierBit, parametres->DernierBit), reAucune);
  EXPECT_EQ(ascenseur->LireAffichage("TempsPorte"), "04.5 s");

  // The board's own memory, through the bus as station 0.
  ASSERT_EQ(Echanger(dexul, false, 0, 0x1F * 8 + 7), reAucune);
  EXPECT_EQ(dexul->LireTexte("NomInstallation"), "TOUR-EST");
  EXPECT_EQ(connexions, 1);
}

TEST_F(BusSimule, SpyModeHearsEverythingAndNeverBlocksTheLine) {
  CreerSimulateur(racine.get(), "TK208:1");
  ASSERT_TRUE(racine->Connecter());
  Avancer(3000);
  TDexul* dexul = Dexul();
  ASSERT_NE(dexul, nullptr);
  auto* ascenseur = dynamic_cast<TNoeud*>(dexul->Enfant(0)->Enfant(0));
  ASSERT_NE(ascenseur, nullptr);

  // In spy mode the board passes everything heard on to the root.
  dexul->SetEspion(true);
  std::string recu;
  racine->Abonner(Evenements({evReception}), &recu,
                  [&](TCustomNoeud*, TEvenementNoeud, const std::string& t) { recu += t; });
  // One exchange waiting does not keep another node from sending.
  TResultatRequete statuts[2] = {reDétruit, reDétruit};
  TRequete* lectures[2] = {
      ascenseur->ClasseLecture(nullptr, ascenseur, 0xE004 * 8, 0xE004 * 8 + 7,
                               [&](TCustomNoeud*, TRequete* r) { statuts[0] = r->Statut; }),
      dexul->ClasseLecture(nullptr, dexul, 0x08 * 8, 0x0F * 8 + 7,
                           [&](TCustomNoeud*, TRequete* r) { statuts[1] = r->Statut; }),
  };
  size_t avant = trames.size();
  ascenseur->AjouterRequete(lectures[0]);
  dexul->AjouterRequete(lectures[1]);
  // Both requests went out at once, neither waiting for the other's answer.
  EXPECT_EQ(trames.size(), avant + 2);
  Avancer(500);
  for (TRequete* lecture : lectures) LibererRequete(lecture);
  EXPECT_EQ(statuts[0], reAucune);
  EXPECT_EQ(statuts[1], reAucune);
  EXPECT_EQ(ascenseur->LireAffichage("NiveauHaut"), "7");
  EXPECT_EQ(dexul->LireTexte("NomInstallation"), "TOUR-EST");
  // "01*" is an answer from station 1 to PC '0'.
  EXPECT_NE(recu.find("\x01" "01*"), std::string::npos);  // the station's answer, told by the root

  // Disconnecting with the spy on gives the line back to the root.
  racine->Deconnecter();
  ASSERT_TRUE(racine->Connecter());
  Avancer(3000);
  EXPECT_EQ(connexions, 2);
  ASSERT_NE(Dexul(), nullptr);
  EXPECT_EQ(Dexul()->NbEnfants(), 1);
}

TEST_F(BusSimule, TheStationCountComesFromTheName) {
  struct Cas {
    const char* nom;
    int stations;
  } cas[] = {{"TK208", 3}, {"TK208:5", 5}, {"TK208:99", TSimuK208::NB_STATIONS_MAX}};
  for (const Cas& c : cas) {
    auto* simu = dynamic_cast<TSimuK208*>(CreerSimulateur(racine.get(), c.nom));
    ASSERT_NE(simu, nullptr) << c.nom;
    EXPECT_EQ(simu->NbStations, c.stations) << c.nom;
    // The simulator was made for this case alone and is deleted by the test.
    delete simu;
  }
}
