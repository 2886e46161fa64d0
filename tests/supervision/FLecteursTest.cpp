#include "supervision/FLecteurs.h"

#include <gtest/gtest.h>

#include "core/Lorim.h"
#include "platform/forms/Dialogs.h"
#include "platform/rtl/Files.h"
#include "platform/win/Messages.h"
#include "platform/win/Timers.h"
#include "supervision/FSuperviseurs.h"
#include "supervision/SuperviseurCans.h"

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
  // The replay window opened on `chemin` as the user would choose it.
  void Ouvrir(const std::string& chemin) {
    avantDialogue = SetDialogHook([chemin](TCommonDialog& d) {
      static_cast<TOpenDialog&>(d).FileName = chemin;
      return !chemin.empty();
    });
    avantMessage = SetMessageBoxHook([this](const TMessageBoxRequest& r) {
      messages.push_back(r.Text);
      return mrOk;
    });
    fenetre = new TFSuperviseur(nullptr);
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

TEST_F(Lecteur, ARecordingThatCannotBeReadIsNamedAndTheWindowCloses) {
  struct Cas {
    std::string chemin;
    bool message;
  } cas[] = {{UserDataFolder() + "/absent.0", true}, {Fichier("", "vide.0"), false}, {"", false}};
  for (const Cas& c : cas) {
    messages.clear();
    Ouvrir(c.chemin);
    Avancer(100);  // the window frees itself
    EXPECT_EQ(messages.size(), c.message ? 1u : 0u) << c.chemin;
    if (c.message) {
      EXPECT_NE(messages[0].find(c.chemin), std::string::npos);
    }
    fenetre = nullptr;
    SetDialogHook(avantDialogue);
    SetMessageBoxHook(avantMessage);
  }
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
