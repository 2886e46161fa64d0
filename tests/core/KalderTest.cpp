// The root end to end on the sample installation with a simulated device:
// detection, reads, writes, disconnection.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/Detection.h"
#include "core/Noeud.h"
#include "core/Pages.h"
#include "core/Variables.h"
#include "tests/core/EchangesSimules.h"

namespace {

// Identity the simulator gives at detection; the detected child's Nom must equal it, so the node
// keeps the identity string unchanged as its name.
const std::string kOrve = "Orve-V02 16/01/2003";

// A device that hears everything and answers nothing.
class SimuMuet : public TSimu {
public:
  using TSimu::TSimu;
  // Only records each frame the root sends and never answers, so the root meets nothing but
  // time-outs and the tests can check exactly what went out, probes included.
  void Recevoir(const std::string& trame) override { recues.push_back(trame); }
  std::vector<std::string> recues;
};

// Each test gets a fresh copy of the installation, a root on the fake clock, and the connection
// count, info and sent-frame logs filled by the root's subscriptions; time moves only through
// Avancer or horloge.Advance.
struct Racine : testing::Test, InstallationSimulee {
  // The detected device is the root's first child; null before detection has made one, or when
  // that child is not a TNoeud.
  TNoeud* Appareil() { return racine->NbEnfants() ? dynamic_cast<TNoeud*>(racine->Enfant(0)) : nullptr; }

  // Reads or writes the whole parameter page and waits for the end.
  TResultatRequete LireParametres() {
    // Page 1 is the parameter page; the bit range runs seven bits past DernierBit, the same span
    // every whole-page request in these tests uses.
    TPage* page = Appareil()->Page(1);
    return Echanger(*this, Appareil(),
                    new TRequeteLecture(nullptr, Appareil(), page->PremierBit, page->DernierBit + 7, nullptr), 5000);
  }
  // Sends what the node holds for the page, so values must be set with EcrireTexte before the
  // call.
  TResultatRequete EcrireParametres() {
    TPage* page = Appareil()->Page(1);
    return Echanger(*this, Appareil(),
                    new TRequeteEcriture(nullptr, Appareil(), page->PremierBit, page->DernierBit + 7, true, nullptr),
                    5000);
  }
};

}  // namespace

// Connecter sends one probe at once and reports 9600 baud before any time passes; the answer and
// the end of detection come only once Avancer lets timers fire and posted messages run.
TEST_F(Racine, DetectsTheSimulatedDeviceReadsAndWrites) {
  CreerSimulateur(racine.get(), kOrve);
  ASSERT_TRUE(racine->Connecter());
  EXPECT_EQ(trames, std::vector<std::string>{"\x02" "50\x03"});
  EXPECT_EQ(infos, std::vector<std::string>{"Bauds=9600"});
  // 200 ms is twenty 10 ms steps, enough for the answer and the end-of-detection message to be
  // handled.
  Avancer(200);
  EXPECT_EQ(connexions, 1);
  EXPECT_TRUE(racine->Connecte());
  ASSERT_NE(Appareil(), nullptr);
  EXPECT_EQ(Appareil()->Nom, kOrve);
  EXPECT_EQ(Appareil()->TypeNoeud, "Orve");
  // Page 0 is the read-only page and page 1 the parameter page.
  EXPECT_EQ(Appareil()->NbPages(), 2);
  EXPECT_EQ(racine->Erreurs.Count(), 0) << racine->Erreurs.Text();

  ASSERT_EQ(LireParametres(), reAucune);
  // LireAffichage gives the value with its unit as shown to the user, LireTexte the bare text;
  // both come from the bytes the read just brought back.
  EXPECT_EQ(Appareil()->LireAffichage("NbNiveaux"), "08 niv.");
  EXPECT_EQ(Appareil()->LireAffichage("TempsPorte"), "005.0 s");
  EXPECT_EQ(Appareil()->LireAffichage("Identifiant"), "ORVE0001");

  Appareil()->EcrireTexte("NbNiveaux", "12");
  ASSERT_EQ(EcrireParametres(), reAucune);
  // The write must appear among the frames the root emitted, in the exact form expected.
  EXPECT_NE(std::find(trames.begin(), trames.end(), "\x02" "80000C\x03"), trames.end());
  Appareil()->Page(1)->Lecture[0] = 0;  // forget it, so the read-back shows what the device holds
  ASSERT_EQ(LireParametres(), reAucune);
  EXPECT_EQ(Appareil()->LireTexte("NbNiveaux"), "12");
  EXPECT_EQ(connexions, 1);

  // A new simulator starts from the memory image the first one saved.
  racine->Deconnecter();
  // Deleting the plugged simulator unplugs it, so CreerSimulateur can plug a new one into the same
  // root.
  delete racine->Simu();
  CreerSimulateur(racine.get(), kOrve);
  ASSERT_TRUE(racine->Connecter());
  Avancer(200);
  ASSERT_EQ(LireParametres(), reAucune);
  EXPECT_EQ(Appareil()->LireTexte("NbNiveaux"), "12");
}

// A device that never answers: each time-out moves the search one rate down, and after the lowest
// rate it starts again at 9600, as the five info entries show; no connection ever results.
TEST_F(Racine, SilentLineWalksDownTheBaudRates) {
  auto* muet = new SimuMuet(racine.get(), "");
  racine->SetSimu(muet);
  ASSERT_TRUE(racine->Connecter());
  Avancer(5 * 300 + 50);
  EXPECT_EQ(infos, (std::vector<std::string>{"Bauds=9600", "Bauds=4800", "Bauds=2400", "Bauds=1200", "Bauds=9600"}));
  EXPECT_EQ(connexions, 0);

  racine->Deconnecter();  // during the search
  // A further second of ticks after the disconnection must bring neither a connection nor a child
  // node.
  Avancer(1000);
  EXPECT_EQ(connexions, 0);
  EXPECT_EQ(racine->NbEnfants(), 0);
}

// With Baud set, two seconds of silence log no other rate and the port stays at 19200.
TEST_F(Racine, FixedBaudRateNeverChanges) {
  racine->Baud = 19200;
  racine->SetSimu(new SimuMuet(racine.get(), ""));
  ASSERT_TRUE(racine->Connecter());
  Avancer(2000);
  EXPECT_EQ(infos, std::vector<std::string>{"Bauds=19200"});
  EXPECT_EQ(racine->BaudPort(), 19200);
}

TEST_F(Racine, DisconnectWhileTheEndOfDetectionIsPending) {
  CreerSimulateur(racine.get(), kOrve);
  ASSERT_TRUE(racine->Connecter());
  // Advance fires the timers but handles no posted message, so the end of detection waits in the
  // queue while Deconnecter runs.
  horloge.Advance(100);  // the answer arrives; the end of detection is posted
  EXPECT_EQ(connexions, 0);
  racine->Deconnecter();
  // The queued end of detection is handled after the disconnection and must not count as a
  // connection.
  DispatchPostedMessages();
  EXPECT_EQ(connexions, 0);
}

TEST_F(Racine, MissingDefinitionFileIsReported) {
  // The configuration now names a definition file that is absent; detection still ends with one
  // connection, and the missing file is the only error, its message built from the folder and file
  // name.
  WriteFileAtomic(dossier + "Kalder.kqd", "[Fichiers]\nOrve=absente.kqd\n");
  CreerSimulateur(racine.get(), kOrve);
  ASSERT_TRUE(racine->Connecter());
  Avancer(200);
  EXPECT_EQ(connexions, 1);
  ASSERT_EQ(racine->Erreurs.Count(), 1);
  EXPECT_EQ(racine->Erreurs[0], "Le fichier " + dossier + "absente.kqd n'existe pas !");
}

TEST_F(Racine, ConnectRefusals) {
  racine->Device = "";
  EXPECT_FALSE(racine->Connecter());
  racine->Device = "COMX";
  EXPECT_FALSE(racine->Connecter());  // no port there: the reason is kept for the user
  // After both refusals exactly one error is recorded and the root is not active.
  EXPECT_EQ(racine->Erreurs.Count(), 1);
  EXPECT_FALSE(racine->Actif());
}

TEST_F(Racine, SecondConnectWhileActiveChangesNothing) {
  CreerSimulateur(racine.get(), kOrve);
  ASSERT_TRUE(racine->Connecter());
  // A second Connecter while active returns true but sends no second probe.
  ASSERT_TRUE(racine->Connecter());
  EXPECT_EQ(trames.size(), 1u);
}

TEST_F(Racine, VoiceCallProbeSendsNothingAndItsTimeOutDoesNotStay) {
  auto* muet = new SimuMuet(racine.get(), "");
  racine->SetSimu(muet);
  racine->Device = "Modem";
  // The number with a prefix before the colon makes a voice call: the expected identity and the
  // dialed number come from the two parts of that string.
  racine->OnTapiDial = [](TKalder*, std::string& numero) { numero = "QEL123:0476123456"; };
  ASSERT_TRUE(racine->Connecter());
  EXPECT_TRUE(racine->AppelVocal);
  EXPECT_EQ(racine->IdentiteAttendue, "00000123");
  EXPECT_EQ(racine->NumeroCompose, "0476123456");
  EXPECT_EQ(muet->recues, std::vector<std::string>{"RING"});  // and no empty frame
  // TimeOut1 is 5000 ms while the call is up and returns to 200 ms once Deconnecter stops it.
  EXPECT_EQ(racine->TimeOut1, 5000);
  EXPECT_TRUE(racine->Deconnecter());  // a simulated call stops too
  EXPECT_EQ(racine->TimeOut1, 200);
  EXPECT_FALSE(racine->Actif());
}

TEST_F(Racine, ModemDataCallProbesAlternate) {
  auto* muet = new SimuMuet(racine.get(), "");
  racine->SetSimu(muet);
  racine->Device = "Modem";
  // A plain number gives a data call; a node named Modem appears as the root's child at once.
  racine->OnTapiDial = [](TKalder*, std::string& numero) { numero = "0476123456"; };
  ASSERT_TRUE(racine->Connecter());
  ASSERT_EQ(racine->NbEnfants(), 1);
  EXPECT_EQ(racine->Enfant(0)->Nom, "Modem");
  // Two probe periods of 2100 ms plus margin let at least two probes go out; the first two differ,
  // so the probe envelopes alternate.
  Avancer(2 * 2100 + 200);
  ASSERT_GE(muet->recues.size(), 2u);
  EXPECT_EQ(muet->recues[0], "\x13\x02" "50\x03");
  EXPECT_EQ(muet->recues[1], "\x13\x01" "0F#\x02" "50\x03\x04");
}

TEST_F(Racine, OnlyThePluggedSimulatorUnplugs) {
  TSimu* branche = CreerSimulateur(racine.get(), kOrve);
  // A simulator made for the root but never plugged: deleting it must leave the plugged one in
  // place.
  auto* autre = new TSimu(racine.get(), "autre");
  delete autre;
  EXPECT_EQ(racine->Simu(), branche);
  delete branche;
  EXPECT_EQ(racine->Simu(), nullptr);
}

TEST_F(Racine, TheReadOnlyPageStartsFromItsOwnImageWhenThereIsOne) {
  // Orve's first page (F800-F8FF) is read only: zeros, unless a ".ram" image lies beside the definition.
  WriteFileAtomic(dossier + "orve.ram", std::string("\x03\x01", 2));
  CreerSimulateur(racine.get(), kOrve);
  ASSERT_TRUE(racine->Connecter());
  Avancer(200);
  TPage* page = Appareil()->Page(0);
  // The first 16 bits of page 0, whose contents come from the two-byte image.
  ASSERT_EQ(Echanger(*this, Appareil(),
                     new TRequeteLecture(nullptr, Appareil(), page->PremierBit, page->PremierBit + 15, nullptr), 5000),
            reAucune);
  EXPECT_EQ(Appareil()->LireTexte("Etage"), "03");
  EXPECT_EQ(Appareil()->LireAffichage("Etat"), "Montée");
  // The image stays as it was: the read-only page is never written back.
  racine->Deconnecter();
  delete racine->Simu();
  // Disconnecting and deleting the simulator leaves the image file byte for byte as written.
  EXPECT_EQ(ReadFileBytes(dossier + "orve.ram"), std::string("\x03\x01", 2));
}
