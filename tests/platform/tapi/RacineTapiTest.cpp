// The root on a modem: a data call carrying a concentrator's detection
// through a pseudo-terminal, and voice calls to the telephone-dialled unit,
// all on the loopback telephony provider.
#include <gtest/gtest.h>

#include <cstdlib>

#include "core/Qel.h"
#include "core/Quorvane.h"
#include "core/SimuQel.h"
#include "core/SimuQuorvane.h"
#include "link/LinkPort.h"
#include "link/LinkTapi.h"
#include "link/LinkTapiSel.h"
#include "platform/tapi/TapiLoopback.h"
#include "platform/win/Registry.h"
#include "tests/core/EchangesSimules.h"
#include "tests/platform/tapi/SimulateurAuBout.h"
#include "tests/support/EventLoop.h"

namespace {

// The modem line exists before the root looks for lines.
struct AvecBoucle {
  TTapiLoopback boucle;
};

// The bases are built in the order listed, so the loopback in AvecBoucle exists before the root
// that AppelSimule creates, and it outlives that root on teardown.
struct RacineTapi : testing::Test, AvecBoucle, AppelSimule {
  RacineTapi() {
    // The root picks its line by name; the loopback's modem line is listed under this name, as the
    // peripherals test below checks.
    racine->Device = "Loopback Modem";
    // Every telephony log code the root relays is kept in order, so a test can compare the whole
    // sequence of a call.
    racine->OnTapiLog = [this](TComponent*, TTapiLogCode c) { relayes.push_back(c); };
    // Each call the loopback places gets a far end built over whatever simu holds when the call is
    // placed, so every test sets simu before it connects; vocal tells a voice call from a data
    // call.
    boucle.PeerFactory = [this](const std::string&, bool vocal) { return Bout(simu, vocal); };
  }
  // The handler captures this, so it is cleared while the fixture's members still exist.
  ~RacineTapi() override { racine->OnTapiLog = nullptr; }
  void Composer(const std::string& numero) {
    // The number is copied into the handler and handed to the root each time it dials.
    racine->OnTapiDial = [numero](TKalder*, std::string& n) { n = numero; };
  }
  TSimu* simu = nullptr;
  std::vector<TTapiLogCode> relayes;
};

TEST_F(RacineTapi, DataCallDetectsTheConcentratorAndItsStations) {
  simu = new TSimuModemQuorvane(racine.get());
  Composer("0476123456");
  ASSERT_TRUE(racine->Connecter()) << racine->Erreurs.Text();
  EXPECT_TRUE(racine->EstTapi());
  // Mener lets simulated time pass only while no frame is waiting for its answer, with 60 s as the
  // bound.
  ASSERT_TRUE(Mener([this] { return connexions > 0; }, 60000));
  EXPECT_EQ(boucle.Dialled, std::vector<std::string>{"0476123456"});
  EXPECT_TRUE(racine->PortOuvert());
  ASSERT_EQ(racine->NbEnfants(), 1);
  EXPECT_EQ(racine->Enfant(0)->Nom, "Modem");
  // The concentrator sits one level down, beneath the "Modem" node that is the root's only child.
  auto* conc = dynamic_cast<TQuorvane*>(racine->Enfant(0)->Enfant(0));
  ASSERT_NE(conc, nullptr);
  EXPECT_EQ(conc->NbStations, 6);
  EXPECT_EQ(conc->NbEnfants(), 7);
  EXPECT_EQ(conc->Station(0)->AdresseAffichee, "76123456");
  EXPECT_EQ(racine->Erreurs.Count(), 0) << racine->Erreurs.Text();

  // Hanging up ends the call; its end stops the tree.
  EXPECT_FALSE(racine->Deconnecter());
  ASSERT_TRUE(ProcessEventsUntil([this] { return !racine->Actif(); }));
  EXPECT_EQ(racine->NbEnfants(), 0);
  EXPECT_FALSE(racine->PortOuvert());
  EXPECT_EQ(relayes, (std::vector<TTapiLogCode>{ltapiCallStart, ltapiDial, ltapiConnect, ltapiCancel, ltapiDrop,
                                                ltapiCallFinish}));
}

TEST_F(RacineTapi, VoiceCallReadsAndWritesTheUnitByTones) {
  simu = new TSimuQel(racine.get());
  // The part before the colon names the unit expected at the far end, and the part after it is the
  // dialled number.
  Composer("QEL12345678:0476123456");
  ASSERT_TRUE(racine->Connecter()) << racine->Erreurs.Text();
  ASSERT_TRUE(Attendre(*this, [this] { return connexions > 0; }, 30000));
  ASSERT_EQ(racine->NbEnfants(), 1);
  auto* unite = dynamic_cast<TQel*>(racine->Enfant(0)->Enfant(0));
  ASSERT_NE(unite, nullptr);
  EXPECT_EQ(unite->Nom, "QEL 03.40 - 12345678");
  EXPECT_NE(boucle.DigitsSent.find(TRAME_CODE_QEL), std::string::npos);

  ASSERT_EQ(EcrireVariable(*this, unite, "NbSonneries", "5"), reAucune);
  // Writing the variable goes out to the unit as tones, not over a data path.
  EXPECT_NE(boucle.DigitsSent.find("#032#005*"), std::string::npos);
  ASSERT_EQ(LireVariable(*this, unite, "NbSonneries"), reAucune);
  EXPECT_EQ(unite->LireAffichage("NbSonneries"), "5 sonneries");
  EXPECT_FALSE(racine->PortOuvert()) << "tones only, no data path";
}

TEST_F(RacineTapi, WrongUnitIsHungUpAndDialledAgainOnce) {
  simu = new TSimuQel(racine.get());
  Composer("QEL123:0476123456");
  ASSERT_TRUE(racine->Connecter());
  // The unit that answers is not the one named, so the root hangs up and dials a second time; the
  // wait ends once the root is idle after two dials.
  ASSERT_TRUE(Attendre(*this, [this] { return boucle.Dialled.size() == 2 && !racine->Actif(); }, 30000));
  // Another 15 s of simulated time shows that no third dial follows.
  Avancer(15000);
  EXPECT_EQ(boucle.Dialled.size(), 2u);
  EXPECT_FALSE(racine->Rappel);
  EXPECT_EQ(racine->IdentitesVues, std::vector<std::string>{"12345678"});
  EXPECT_EQ(connexions, 0);
  // Both dials belong to one series, which ends with a single call finish.
  EXPECT_EQ(std::count(relayes.begin(), relayes.end(), ltapiCallFinish), 1) << "one answer for the series";
}

TEST_F(RacineTapi, UnitThatNeverAnswersIsNotDialledForEver) {
  simu = new TSimuQel(racine.get());
  // Every dial to this number is scripted to meet a busy line.
  boucle.Script("0476123456", TLoopbackScript::Busy);
  racine->SetTapiEssais(2);
  racine->SetTapiAttente(5);
  // The root's attempt count is handed to its telephony device.
  EXPECT_EQ(racine->Tapi()->MaxAttempts, 2);
  Composer("QEL123:0476123456");
  ASSERT_TRUE(racine->Connecter());
  ASSERT_TRUE(Attendre(*this, [this] { return !relayes.empty() && relayes.back() == ltapiDialFail; }, 30000));
  // A minute of simulated time later, still only the two allowed dials have gone out.
  Avancer(60000);
  EXPECT_EQ(boucle.Dialled.size(), 2u);
  EXPECT_FALSE(racine->Rappel);
  EXPECT_FALSE(racine->Actif());
  EXPECT_EQ(std::count(relayes.begin(), relayes.end(), ltapiCallFinish), 1);
}

TEST_F(RacineTapi, CallThatFailsAtOnceLeavesTheRootIdle) {
  // The dial fails inside Connecter itself, so Connecter returns false, leaves the root idle and
  // records exactly one error.
  boucle.Script("0476123456", TLoopbackScript::FailAtOnce);
  Composer("0476123456");
  EXPECT_FALSE(racine->Connecter());
  EXPECT_FALSE(racine->Actif());
  EXPECT_EQ(racine->Erreurs.Count(), 1) << "what the dial raised";
  EXPECT_EQ(relayes.back(), ltapiDialFail);
}

TEST(RacineTapiPeripheriques, PortsFirstThenModemLinesLessHiddenPorts) {
  // Both names are set to exist as ports, so only the registry decides which of them is listed.
  setenv("KALDER_COM33", "/dev/null", 1);
  setenv("KALDER_COM34", "/dev/null", 1);
  {
    TRegistry reg;
    // A false value hides COM33, while COM34, set to true, stays in the list.
    ASSERT_TRUE(reg.OpenKey("Software\\Brenmar\\Link", true));
    reg.WriteBool("COM33", false);
    reg.WriteBool("COM34", true);
  }
  // The excluded ports are read again, so the values just written apply to the root built below.
  ReloadExcludedPorts();
  // The loopback exists before the root, so its modem line is the last entry, after the ports.
  TTapiLoopback boucle;
  std::unique_ptr<TKalder> racine(CreerNoeud<TKalder>(nullptr));
  const TStringList& liste = racine->Peripheriques;
  EXPECT_LT(liste.IndexOf("COM33"), 0);
  ASSERT_GE(liste.IndexOf("COM34"), 0);
  EXPECT_EQ(liste[liste.Count() - 1], "Loopback Modem");
}

}  // namespace
