#include "supervision/FLecteurs.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <vector>

#include "core/Lorim.h"
#include "platform/forms/Dialogs.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Numbers.h"
#include "platform/win/Messages.h"
#include "platform/win/Timers.h"
#include "supervision/FSuperviseurs.h"
#include "supervision/SuperviseurCans.h"
#include "tests/support/EventLoop.h"
#include "tests/support/TwoScreens.h"

namespace {

constexpr double kDebut = 37637.5;  // 16 January 2003 at noon
constexpr double kSeconde = 1.0 / 86400;

std::string Can(const std::string& payload) { return "\x02" "07" + payload + "\x04"; }

// A recording of lift 4: its three configuration frames, then one status
// frame every 100 ms with the car at floor i mod 8.
std::string Enregistrement(int statuts) {
  std::vector<std::string> trames = {Can("3048" "0000240000000000"), Can("3248" "7F00000000000000"),
                                     Can("3348" "FE00000000000000")};
  for (int i = 0; i < statuts; ++i) trames.push_back(Can("3048" "000" + std::to_string(i % 8) + "000000000000"));
  std::string octets;
  for (size_t i = 0; i < trames.size(); ++i) {
    std::string e;
    EXPECT_TRUE(EnregistrementCan(trames[i], kDebut + double(i) * 0.1 * kSeconde, e));
    octets += e;
  }
  return octets;
}

// Two lifts of one group, the second two-sided, then `trames` frames of
// every kind they decode, with random data.
std::string EnregistrementGroupe(int trames) {
  std::vector<std::string> textes = {Can("3018" "0000100000000000"), Can("3028" "1000110000000000"),
                                     Can("3218" "7F00000000000000"), Can("3228" "0F0F000000000000"),
                                     Can("3318" "FE00000000000000"), Can("3328" "1E1E000000000000")};
  std::mt19937 hasard(11);
  const char types[] = "01456789";
  for (int i = 0; i < trames; ++i) {
    std::string payload = std::string("A") + types[hasard() % 8] + char('1' + hasard() % 2) + "8";
    for (int b = 0; b < 8; ++b) payload += IntToHex(hasard() % 4 ? 0 : hasard() % 256, 2);
    textes.push_back(Can(payload));
  }
  std::string octets;
  for (size_t i = 0; i < textes.size(); ++i) {
    std::string e;
    EXPECT_TRUE(EnregistrementCan(textes[i], kDebut + double(i) * 0.1 * kSeconde, e));
    octets += e;
  }
  return octets;
}

struct Lecteur : testing::Test {
  ~Lecteur() override {
    SetDialogHook(avantDialogue);
    SetMessageBoxHook(avantMessage);
    delete fenetre;
  }
  std::string Fichier(const std::string& octets, const std::string& nom = "atelier.0") {
    ForceDirectories(UserDataFolder());
    std::string chemin = UserDataFolder() + "/" + nom;
    WriteFileAtomic(chemin, octets);
    return chemin;
  }
  // The replay window opened on `chemin` as the user would choose it (with
  // its top left corner at `coin` when given: a place saved).
  void Ouvrir(const std::string& chemin, std::optional<TPoint> coin = std::nullopt) {
    avantDialogue = SetDialogHook([chemin](TCommonDialog& d) {
      static_cast<TOpenDialog&>(d).FileName = chemin;
      return !chemin.empty();
    });
    avantMessage = SetMessageBoxHook([this](const TMessageBoxRequest& r) {
      messages.push_back(r.Text);
      return mrOk;
    });
    fenetre = new TFSuperviseur(nullptr);
    if (coin) fenetre->SetBounds(coin->X, coin->Y, fenetre->Width(), fenetre->Height());
    fenetre->Ouvrir(nullptr);
  }
  void Avancer(int ms) {
    for (int fait = 0; fait < ms; fait += 10) {
      horloge.Advance(10);
      DispatchPostedMessages();
    }
  }
  TSuperviseurCan* Panneau() { return static_cast<TSuperviseurCan*>(fenetre->Superviseur); }
  TFLecteur* L() { return fenetre->Lecteur; }

  // What the frames made of the panel: every lift's record and fault hint,
  // every group's landing calls.
  struct Vue {
    std::vector<TEtatAscenseur> Etats;
    std::vector<std::string> Indices;
    std::vector<TEnsembleEtages> Paliers;
    bool operator==(const Vue&) const = default;
  };
  Vue Voir() {
    Vue v;
    for (TAscenseur* a : Panneau()->Ascenseurs) {
      v.Etats.push_back(a->Etat);
      v.Indices.push_back(static_cast<TAscenseurSerie*>(a)->Indice);
    }
    for (TMultiplex* g : Panneau()->Groupes)
      v.Paliers.insert(v.Paliers.end(), {g->PalierMonteeA, g->PalierDescenteA, g->PalierMonteeB, g->PalierDescenteB});
    return v;
  }
  // The panel as every frame up to `index` makes it, handed in order from
  // the start.
  Vue DepuisLeDebut(int64_t index) {
    Panneau()->RemettreAZero();
    for (int64_t i = 0; i <= index; ++i)
      Panneau()->RecevoirTrame(nullptr, evTrameCan, TexteEnregistrement(*L()->Fichier.Lire(i)));
    return Voir();
  }
  // The panel holds what a replay from the start up to `index` gives.
  testing::AssertionResult CommeDepuisLeDebut(int64_t index) {
    Vue vue = Voir();
    if (vue == DepuisLeDebut(index)) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "not the state a replay from the start up to " << index << " gives";
  }
  // Counts the frames handed to the panel.
  void Compter() {
    TNotificationNoeud versPanneau = L()->OnTrame;
    L()->OnTrame = [this, versPanneau](TCustomNoeud* source, TEvenementNoeud evenement, const std::string& texte) {
      ++transmises;
      versPanneau(source, evenement, texte);
    };
  }
  // "Actualiser" at a frame; the frames it handed over.
  int64_t ActualiserA(int64_t index) {
    L()->Positionner(index);
    transmises = 0;
    L()->ActualiserClick(L());
    return transmises;
  }
  int64_t transmises = 0;

  TFakeClock horloge;
  TFSuperviseur* fenetre = nullptr;
  std::vector<std::string> messages;
  TDialogHook avantDialogue;
  TMessageBoxHook avantMessage;
};

}  // namespace

TEST_F(Lecteur, ARecordingPlaysIntoItsOwnWindowFromItsFirstFrame) {
  Ouvrir(Fichier(Enregistrement(20)));
  ASSERT_NE(L(), nullptr);
  EXPECT_EQ(fenetre->Caption(), "atelier.0");
  EXPECT_TRUE(L()->Lecture->Down());
  EXPECT_EQ(L()->LDHDebut->Caption(), "16 janv., 12:00:00.000");
  EXPECT_EQ(L()->LVit->Caption(), "1X");
  // The recording starts with a configuration frame: the lift still shows.
  Avancer(500);
  ASSERT_EQ(Panneau()->NbAscenseurs(), 1);
  EXPECT_EQ(Panneau()->Emplacements[4]->NbEtages, 8);
  Avancer(3000);
  EXPECT_EQ(L()->Index, 22);  // stops at the last record
  EXPECT_EQ(Panneau()->Emplacements[4]->Etat.Etage, 19 % 8);
  EXPECT_EQ(L()->LTrame->Caption(), "304 00 03 00 00 00 00 00 00 ");
}

TEST_F(Lecteur, TheChoiceOfARecordingStartsInTheFolderWhereRecordingsAreMade) {
  ForceDirectories(TLorim::DossierEnregistrements());
  std::string dossier;
  avantDialogue = SetDialogHook([&](TCommonDialog& d) {
    dossier = static_cast<TOpenDialog&>(d).StartFolder();
    return false;
  });
  fenetre = new TFSuperviseur(nullptr);
  fenetre->Ouvrir(nullptr);
  Avancer(100);  // nothing chosen: the window frees itself
  fenetre = nullptr;
  EXPECT_EQ(dossier, TLorim::DossierEnregistrements());
}

TEST_F(Lecteur, SpeedsDirectionsStepsAndJumps) {
  Ouvrir(Fichier(Enregistrement(2000)));
  L()->StopClick(L());
  EXPECT_FALSE(L()->Timer->Enabled());  // idle when stopped
  L()->TBVitesse->SetPosition(0);  // the top of the bar: 100 times
  EXPECT_EQ(L()->Vitesse, 100);
  L()->LectureClick(L());
  Avancer(100);
  EXPECT_GE(L()->Index, 99);  // 10 s of recording in 0.1 s
  EXPECT_LE(L()->Index, 101);

  int64_t ici = L()->Index;
  L()->LectureArriereClick(L());
  Avancer(50);
  EXPECT_LT(L()->Index, ici);
  Avancer(5000);
  EXPECT_EQ(L()->Index, 0);  // backwards stops at the first record

  L()->StopClick(L());
  L()->TrameSuivanteClick(L()->TrameSuivante);
  L()->TrameSuivanteClick(L()->TrameSuivante);
  L()->TrameSuivanteClick(L()->TrameSuivante);
  EXPECT_EQ(L()->Index, 3);
  L()->TrameSuivanteClick(L()->TramePrecedente);
  EXPECT_EQ(L()->Index, 2);
  L()->SautAvantClick(L()->SautArriere);  // about ten seconds back
  EXPECT_EQ(L()->Index, 0);
  L()->SautAvantClick(L()->SautAvant);
  EXPECT_EQ(L()->Index, 100);

  L()->TBPosition->SetPosition(500);
  EXPECT_EQ(L()->Index, 2002 / 2);
}

TEST_F(Lecteur, ActualiserRebuildsTheStateUpToTheCurrentFrame) {
  Ouvrir(Fichier(Enregistrement(10)));
  Avancer(2000);
  L()->StopClick(L());
  L()->Positionner(6);  // status frame 3: floor 3
  TAscenseurCan* a = Panneau()->Emplacements[4];
  TEtatAscenseur faux = a->Etat;
  faux.Etage = 7;
  a->Afficher(faux);
  L()->ActualiserClick(L());
  EXPECT_EQ(a->Etat.Etage, 3);
}

// Once its lifts are known the window reads the recording through, keeping
// a state every 100 frames: the first rebuild, and each after it, replays
// fewer than 100 frames and ends where a replay from the start does, on a
// point, just after one, between two and at the end.
TEST_F(Lecteur, ActualiserReplaysFromTheNearestKeptStateToTheStateOfAReplayFromTheStart) {
  Ouvrir(std::string(KALDER_SOURCE_DIR) + "/data/ascenseurs-can.0");
  L()->SetIntervalleEtats(100);
  Compter();
  Avancer(1000);
  ASSERT_EQ(Panneau()->NbAscenseurs(), 3);
  ASSERT_TRUE(L()->LectureFinie());
  int64_t dernier = L()->Fichier.Nombre() - 1;
  for (int64_t index : {dernier, int64_t(0), int64_t(1), int64_t(99), int64_t(100), int64_t(101), int64_t(1234),
                        int64_t(2000), int64_t(3199), dernier}) {
    EXPECT_LE(ActualiserA(index), 100) << index;
    EXPECT_TRUE(CommeDepuisLeDebut(index)) << index;
    EXPECT_EQ(L()->Index, index);
  }
}

// The reading through gives what the panel gives on every kind of frame:
// status, car calls, masks, and the group's landing calls set and kept
// across its lifts, one of them two-sided.
TEST_F(Lecteur, ReadingThroughKeepsThePanelsStatesOnEveryKindOfFrame) {
  Ouvrir(Fichier(EnregistrementGroupe(3000)));
  L()->SetIntervalleEtats(100);
  Compter();
  Avancer(1000);
  ASSERT_EQ(Panneau()->NbAscenseurs(), 2);
  ASSERT_EQ(Panneau()->NbGroupes(), 1);
  ASSERT_TRUE(L()->LectureFinie());
  for (int64_t index : {int64_t(3005), int64_t(1550), int64_t(299), int64_t(7)}) {
    EXPECT_LE(ActualiserA(index), 100) << index;
    EXPECT_TRUE(CommeDepuisLeDebut(index)) << index;
  }
}

// The reading through goes by slices of its time budget, each from where
// the last one stopped; "Actualiser" before it is done replays from the
// last state it kept, and the reading goes on.
TEST_F(Lecteur, ReadingThroughGoesBySlicesOfItsBudgetAndActualiserMeanwhileReplaysFromTheLastStateKept) {
  Ouvrir(std::string(KALDER_SOURCE_DIR) + "/data/ascenseurs-can.0");
  L()->SetIntervalleEtats(100);
  Compter();
  L()->StopClick(L());
  for (int64_t i = 1; i < 30 && Panneau()->NbAscenseurs() < 3; ++i) L()->Positionner(i);
  ASSERT_EQ(Panneau()->NbAscenseurs(), 3);
  ASSERT_EQ(L()->Lus(), 0);
  // A clock on which 250 records take a slice's budget.
  auto horloge = [this] { return L()->Lus() * TFLecteur::BUDGET_LECTURE_MS / 250; };
  for (int64_t tranche = 1; tranche <= 4; ++tranche) {
    L()->LireUnLot(horloge);
    ASSERT_EQ(L()->Lus(), 250 * tranche);
  }
  ASSERT_FALSE(L()->LectureFinie());
  int64_t dernier = L()->Fichier.Nombre() - 1;
  EXPECT_EQ(ActualiserA(dernier), dernier + 1 - 1000);
  EXPECT_TRUE(CommeDepuisLeDebut(dernier));
  Avancer(1000);
  ASSERT_TRUE(L()->LectureFinie());
  for (int64_t index : {int64_t(249), int64_t(250), int64_t(501), int64_t(999), int64_t(1000), dernier}) {
    EXPECT_LE(ActualiserA(index), 100) << index;
    EXPECT_TRUE(CommeDepuisLeDebut(index)) << index;
  }
}

// Without reading through, states are kept as the recording plays on from a
// rebuild, not beyond a jump: the panel then holds another state than the
// frames in order give.
TEST_F(Lecteur, StatesAreKeptWhilePlayingOnFromARebuildButNotBeyondAJump) {
  Ouvrir(std::string(KALDER_SOURCE_DIR) + "/data/ascenseurs-can.0");
  L()->OnModele = nullptr;
  Avancer(1000);
  ASSERT_EQ(Panneau()->NbAscenseurs(), 3);
  L()->SetIntervalleEtats(100);
  Compter();
  L()->ActualiserClick(L());
  L()->TBVitesse->SetPosition(0);  // 100 times
  L()->LectureClick(L());
  Avancer(300);  // 30 s of the recording, 60 frames a second
  int64_t joue = L()->Index;
  ASSERT_GT(joue, 1000);
  L()->SautAvantClick(L()->SautAvant);
  Avancer(300);
  L()->StopClick(L());
  ASSERT_GT(L()->Index, joue + 700);

  EXPECT_LE(ActualiserA(joue - 50), 100);
  EXPECT_TRUE(CommeDepuisLeDebut(joue - 50));
  int64_t apres = joue + 650;
  EXPECT_GT(ActualiserA(apres), 600);  // from the last state kept before the jump
  EXPECT_TRUE(CommeDepuisLeDebut(apres));
}

TEST_F(Lecteur, BadRecordingsNeitherCrashNorLoop) {
  // A truncated last record is left out.
  std::string octets = Enregistrement(4);
  Ouvrir(Fichier(octets + octets.substr(0, 9)));
  ASSERT_NE(L(), nullptr);
  EXPECT_EQ(L()->Fichier.Nombre(), 7);
  Avancer(2000);
  EXPECT_EQ(L()->Index, 6);
  delete fenetre;
  fenetre = nullptr;

  // Time stamps out of order: the player still ends at the last record.
  std::string melange;
  for (int i = 6; i >= 0; --i) melange += octets.substr(size_t(i) * 16, 16);
  Ouvrir(Fichier(melange, "melange.0"));
  Avancer(2000);
  L()->LectureArriereClick(L());
  Avancer(2000);
  EXPECT_GE(L()->Index, 0);
  delete fenetre;
  fenetre = nullptr;
}

// Each file that cannot be played is named once with why, and nothing is
// left: no window, no box, no timer.
TEST_F(Lecteur, AFileThatCannotBePlayedIsNamedWithWhyAndNothingIsLeft) {
  std::string texte = "[Kalder]\nTexte=Une installation\n[Fichiers]\nORVE=orve.kqd\n";
  ForceDirectories(UserDataFolder() + "/dossier.0");
  struct Cas {
    std::string chemin;
    std::string raison;  // empty: no message
  } cas[] = {
      {UserDataFolder() + "/absent.0", "le fichier ou le dossier n'existe pas"},
      {UserDataFolder() + "/dossier.0", "c'est un dossier"},
      {Fichier("", "vide.0"), "il est vide"},
      {Fichier("court", "court.0"), "plus court qu'un enregistrement"},
      {Fichier(texte + texte + texte, "Kalder.kqd"), "n'est pas un enregistrement de trames CAN"},
      {Fichier(std::string(4096, '\0'), "zeros.0"), "n'est pas un enregistrement de trames CAN"},
      {"", ""},
  };
  for (const Cas& c : cas) {
    messages.clear();
    Ouvrir(c.chemin);
    Avancer(100);  // the window frees itself
    EXPECT_EQ(ScreenFormCount(), 0) << c.chemin;
    fenetre = nullptr;
    SetDialogHook(avantDialogue);
    SetMessageBoxHook(avantMessage);
    if (c.raison.empty()) {
      EXPECT_TRUE(messages.empty()) << c.chemin;
      continue;
    }
    ASSERT_EQ(messages.size(), 1u) << c.chemin;
    EXPECT_NE(messages[0].find("\"" + c.chemin + "\""), std::string::npos) << messages[0];
    EXPECT_NE(messages[0].find(c.raison), std::string::npos) << messages[0];
  }
}

// A recording with a few damaged records still plays.
TEST_F(Lecteur, ARecordingWithAFewDamagedRecordsStillPlays) {
  std::string octets = Enregistrement(40);
  octets.replace(16 * 20, 32, 32, '\0');
  Ouvrir(Fichier(octets));
  ASSERT_NE(L(), nullptr);
  EXPECT_TRUE(messages.empty());
  Avancer(500);
  EXPECT_EQ(Panneau()->NbAscenseurs(), 1);
}

// The position bar and the frame follow each other by rounding to the
// nearest: a drag lands on the frame under the thumb, and the thumb stays.
TEST_F(Lecteur, ThePositionBarRoundsToTheNearestFrameAndStaysWhereDragged) {
  Ouvrir(Fichier(Enregistrement(4997)));  // 5000 records
  ASSERT_EQ(L()->Fichier.Nombre(), 5000);
  L()->StopClick(L());
  for (auto [position, index] : {std::pair{1, 5}, {250, 1250}, {500, 2500}, {999, 4994}, {1000, 4999}}) {
    L()->TBPosition->SetPosition(position);
    EXPECT_EQ(L()->Index, index) << position;
    EXPECT_EQ(L()->TBPosition->Position(), position);
  }
  L()->Positionner(4997);
  EXPECT_EQ(L()->TBPosition->Position(), 999);  // 999.4
  L()->Positionner(4998);
  EXPECT_EQ(L()->TBPosition->Position(), 1000);  // 999.6
}

TEST_F(Lecteur, TheSampleRecordingShowsThreeLiftsOfOneGroup) {
  Ouvrir(std::string(KALDER_SOURCE_DIR) + "/data/ascenseurs-can.0");
  ASSERT_NE(L(), nullptr);
  Avancer(3000);
  ASSERT_EQ(Panneau()->NbAscenseurs(), 3);
  ASSERT_EQ(Panneau()->NbGroupes(), 1);
  EXPECT_EQ(Panneau()->Groupe(0)->Numero, 1);
  EXPECT_GT(L()->Index, 3);
}

TEST_F(Lecteur, OnTwoScreensThePlayerGoesBesideItsWindowOnThatWindowsMonitor) {
  if (!OnTwoScreens()) GTEST_SKIP() << "needs two screens: run as two_screens.*";
  // Low on the second monitor, no room below it there: the player goes at
  // its right, on that monitor, not over it.
  const TRect second = SecondScreen().workArea;
  Ouvrir(Fichier(Enregistrement(20)), TPoint{second.Left + 120, second.Top + 400});
  ASSERT_NE(L(), nullptr);
  Avancer(500);
  ASSERT_EQ(Panneau()->NbAscenseurs(), 1);
  TRect cadre = fenetre->FrameBounds();
  EXPECT_EQ(cadre.Left, second.Left + 120);
  EXPECT_EQ(cadre.Bottom, second.Bottom);
  auto aDroite = [&] {
    TRect lecteur = L()->FrameBounds();
    return lecteur.Left == cadre.Right + 10 && lecteur.Bottom == cadre.Bottom && lecteur.Right <= second.Right;
  };
  EXPECT_TRUE(ProcessEventsUntil(aDroite)) << "player at " << L()->Left() << "," << L()->Top();
}
