/*
 * Tests the CAN supervision panel two ways: fed frame texts directly through RecevoirTrame, and
 * live through a supervisor window opened on a controller reached over a simulated line. The
 * direct tests check when lifts are laid out, how group landing frames set calls, and that texts
 * that are not frames are counted as rejected. The live tests inject bus traffic, click keypad
 * buttons and read the frames sent back. They drive recording through the window's menu item, with
 * dialog and message box hooks answering in place of the user. They also replay a live recording
 * into a fresh window and compare the lift states.
 */
#include "supervision/SuperviseurCans.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <optional>

#include "core/Lorim.h"
#include "core/SimuLorim.h"
#include "platform/forms/Dialogs.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/RuntimeTexts.h"
#include "platform/win/Messages.h"
#include "supervision/FLecteurs.h"
#include "supervision/FSuperviseurs.h"
#include "tests/core/InstallationSimulee.h"
#include "tests/core/SimulateursCan.h"
#include "tests/support/ReadOnlyFolder.h"

namespace {

// Wraps a payload between the "\x02" "07" prefix and a closing "\x04". For example, Can("3018...")
// gives "\x02" "073018...\x04".
std::string Can(const std::string& payload) { return "\x02" "07" + payload + "\x04"; }

// The three configuration frames of lift `l` (several lifts on the bus):
// address byte `adresse`, up floors 0-6, down floors 1-7.
std::vector<std::string> Configuration(char l, const std::string& adresse) {
  // The data part of each payload is 16 hex digits after the tag, the lift character and "8". The
  // address sits in digits 5-6 of the first frame. The up mask 7F has bits 0-6 set and the down
  // mask FE has bits 1-7 set, which matches the floors named above.
  return {Can(std::string("30") + l + "8" "0000" + adresse + "0000000000"),
          Can(std::string("32") + l + "8" "7F00000000000000"), Can(std::string("33") + l + "8" "FE00000000000000")};
}

// The floor goes in data digits 3-4, so Etat('2', "05") later reads as floor 5. The tag is "30",
// the same as the first configuration frame.
std::string Etat(char l, const std::string& etage) { return Can(std::string("30") + l + "8" "00" + etage + "000000000000"); }

// A CAN panel fed with frame texts, as the player feeds it.
struct PanneauCan : testing::Test {
  // Each text is passed with a null sender and the evTrameCan event, in the order given.
  void Recevoir(const std::vector<std::string>& textes) {
    for (const std::string& t : textes) panneau.RecevoirTrame(nullptr, evTrameCan, t);
  }
  // Owned by the fixture with no parent, so every test starts from an empty panel.
  TSuperviseurCan panneau{nullptr};
};

}  // namespace

TEST_F(PanneauCan, LiftsShowOnceEveryHeardLiftHasItsThreeFrames) {
  // These are the same options the group test below uses.
  panneau.SetOptions(0x28707);
  panneau.Attacher(nullptr);
  auto un = Configuration('1', "10"), deux = Configuration('2', "11");
  // Lift 1's first frame makes it and counts as one of its frames.
  Recevoir({un[0], deux[0], un[1], un[2], deux[1]});
  EXPECT_EQ(panneau.NbAscenseurs(), 0);  // lift 2 still lacks a frame
  EXPECT_FALSE(panneau.Affiche());
  // The last missing frame completes lift 2, so both lifts are laid out at once.
  Recevoir({deux[2]});
  ASSERT_EQ(panneau.NbAscenseurs(), 2);
  EXPECT_TRUE(panneau.Affiche());
  // Slots are indexed by the lift character, so '1' gives slot 1. The address text "10" is read as
  // hex 0x10.
  EXPECT_EQ(panneau.Emplacements[1]->AdresseCan, 0x10);
  EXPECT_EQ(panneau.Emplacements[1]->NbEtages, 8);

  // Once laid out, a new address makes nothing; a text that is no frame is
  // dropped and counted.
  Recevoir(Configuration('3', "12"));
  // No slot is made for lift 3, because the panel is already laid out.
  EXPECT_EQ(panneau.Emplacements[3], nullptr);
  // 'Z' stands where the lift character goes, so the text is rejected rather than applied.
  Recevoir({Can("30Z8" "0005000000000000")});
  EXPECT_EQ(panneau.TramesRejetees, 1);

  Recevoir({Etat('2', "05")});
  EXPECT_EQ(panneau.Emplacements[2]->Etat.Etage, 5);
  // A floor inside the configured range shows the car.
  EXPECT_TRUE(panneau.Emplacements[2]->Cabine->Visible());
}

TEST_F(PanneauCan, GroupLandingFramesSetAndKeepCalls) {
  panneau.SetOptions(0x28707);
  panneau.Attacher(nullptr);
  auto un = Configuration('1', "10"), deux = Configuration('2', "11");
  Recevoir({un[0], un[1], un[2], deux[0], deux[1], deux[2]});
  // Both lifts are put in group 1 by hand, and Arranger is called again so that they share one
  // group and its landing keypad.
  for (TAscenseur* a : panneau.Ascenseurs) a->NumeroGroupe = 1;
  panneau.Arranger();
  ASSERT_EQ(panneau.NbGroupes(), 1);
  Recevoir({Can("0618" "0600000000000000")});  // set up calls at floors 1 and 2
  // The group frame reaches every lift of the group, not only the one it names. 0x06 has bits 1
  // and 2 set.
  for (TAscenseur* a : panneau.Ascenseurs) EXPECT_EQ(a->Etat.PalierMonteeA.Octets.substr(0, 1), "\x06");
  Recevoir({Can("0818" "0400000000000000")});  // keep floor 2 only
  for (TAscenseur* a : panneau.Ascenseurs) EXPECT_EQ(a->Etat.PalierMonteeA.Octets.substr(0, 1), "\x04");
  // Landing buttons are indexed by floor + 1. Index 3 is floor 2, still lit; index 2 is floor 1,
  // dropped by the keep frame.
  EXPECT_EQ(panneau.Groupe(0)->PalierA->Image(3, false), isPalM1);
  EXPECT_EQ(panneau.Groupe(0)->PalierA->Image(2, false), isPalM0);
}

// ---------------------------------------------------------------- live

namespace {

// InstallationSimulee supplies racine and Avancer, which moves simulated time.
struct CanEnDirect : testing::Test, InstallationSimulee {
  void SetUp() override {
    // The simulated source answers with the given controller text and one node description for
    // node 15.
    simu = new SourceCan(racine.get(), "LORIM-V03 120302", {{15, "PV40-UC V1.2"}});
    racine->SetSimu(simu);
    ASSERT_TRUE(racine->Connecter());
    // Four simulated seconds let the connection find the controller before its child is looked up.
    Avancer(4000);
    // The cast is guarded, so a missing or different child fails the assertion instead of
    // crashing.
    lorim = racine->NbEnfants() ? dynamic_cast<TLorim*>(racine->Enfant(0)) : nullptr;
    ASSERT_NE(lorim, nullptr);
  }
  // Tests that let the window free itself must set fenetre back to null first, as the test below
  // does.
  ~CanEnDirect() override { delete fenetre; }
  SourceCan* simu = nullptr;
  TLorim* lorim = nullptr;
  TFSuperviseur* fenetre = nullptr;
};

}  // namespace

TEST_F(CanEnDirect, HeardLiftsAreShownCalledTwiceAndWatched) {
  fenetre = new TFSuperviseur(nullptr);
  fenetre->Ouvrir(lorim);
  // Opening the window on the controller turns on its CAN stream.
  EXPECT_TRUE(lorim->FluxCan);
  EXPECT_FALSE(fenetre->cbDemarrages->Visible());
  EXPECT_TRUE(fenetre->miEnrTrame->Visible());
  ASSERT_NE(fenetre->Information, nullptr);
  std::string trafic;
  for (const std::string& t : Configuration('4', "24")) trafic += t;
  // The configuration and a first state arrive in one injection.
  simu->Injecter(trafic + Etat('4', "02"));
  auto* panneau = static_cast<TSuperviseurCan*>(fenetre->Superviseur);
  ASSERT_EQ(panneau->NbAscenseurs(), 1);
  TAscenseurCan* a = panneau->Emplacements[4];
  EXPECT_EQ(a->NumeroGroupe, 2);  // address byte 0x24 div 16
  EXPECT_EQ(fenetre->Information, nullptr);
  simu->Injecter(Etat('4', "03"));
  EXPECT_EQ(a->Etat.Etage, 3);

  simu->TramesCan.clear();
  // Button value 6 is floor 5, since keypad values are floor + 1.
  for (const auto& b : a->ClavierA->Boutons())
    if (b.Valeur == 6) a->ClavierA->OnMouseDown(a->ClavierA, mbLeft, 0, b.R.Left + 1, b.R.Top + 1);
  const std::string appel = "\x02" "3B48" "2000000000000000" "\x04";
  // The frame is compared whole and must go out exactly twice for one click.
  EXPECT_EQ(std::count(simu->TramesCan.begin(), simu->TramesCan.end(), appel), 2);

  // Fire fighters drive: no call goes out.
  simu->Injecter(Can("3048" "0003000001000000"));
  // This state frame puts the lift into fire fighter mode.
  EXPECT_EQ(a->Etat.Mode, maPompier);
  simu->TramesCan.clear();
  for (const auto& b : a->ClavierA->Boutons())
    if (b.Valeur == 6) a->ClavierA->OnMouseDown(a->ClavierA, mbLeft, 0, b.R.Left + 1, b.R.Top + 1);
  EXPECT_TRUE(simu->TramesCan.empty());

  // Silent for five seconds: disconnected; the next frame draws it again.
  Avancer(6000);
  EXPECT_EQ(a->Etat.Mode, maDeconnecte);
  simu->Injecter(Etat('4', "03"));
  // Any frame from the lift brings it back to normal mode.
  EXPECT_EQ(a->Etat.Mode, maNormal);
}

TEST_F(CanEnDirect, FramesAreRecordedFromTheWindowUntilUnchecked) {
  fenetre = new TFSuperviseur(nullptr);
  fenetre->Ouvrir(lorim);
  int dialogues = 0;
  // The hook answers in place of the save dialog. It checks the folder offered and picks the file.
  TDialogHook avant = SetDialogHook([&](TCommonDialog& d) {
    ++dialogues;
    EXPECT_EQ(static_cast<TSaveDialog&>(d).StartFolder(), TLorim::DossierEnregistrements());
    static_cast<TSaveDialog&>(d).FileName = UserDataFolder() + "/atelier.can";
    return true;
  });
  // The first click asks for a file and starts recording.
  fenetre->miEnrTrameClick(fenetre);
  EXPECT_TRUE(fenetre->miEnrTrame->Checked());
  simu->Injecter(Etat('4', "01") + Etat('4', "02"));
  fenetre->miEnrTrameClick(fenetre);  // stops without asking
  SetDialogHook(avant);
  EXPECT_EQ(dialogues, 1);
  EXPECT_FALSE(fenetre->miEnrTrame->Checked());
  // The recording is written to the chosen name with its extension changed to ".0".
  auto octets = ReadFileBytes(UserDataFolder() + "/atelier.0");
  ASSERT_TRUE(octets.has_value());
  // The two state frames injected give exactly two records.
  EXPECT_EQ(octets->size(), 2 * CAN_TAILLE_ENREGISTREMENT);
}

// The line is lost while the file of the recording is being chosen: the
// window is closed for good and the link goes, as the main window does it.
TEST_F(CanEnDirect, ALineLostWhileTheRecordingsFileIsChosenRecordsNothing) {
  fenetre = new TFSuperviseur(nullptr);
  fenetre->Ouvrir(lorim);
  TDialogHook avant = SetDialogHook([&](TCommonDialog& d) {
    // The window is closed and the posted close is handled while the dialog is still open, then
    // the line is dropped.
    fenetre->Close();
    DispatchPostedMessages();
    racine->Deconnecter();
    static_cast<TSaveDialog&>(d).FileName = UserDataFolder() + "/perdu.can";
    return true;
  });
  fenetre->miEnrTrameClick(fenetre);
  SetDialogHook(avant);
  DispatchPostedMessages();  // the window goes now
  // The window has freed itself, so the fixture must not delete it again.
  fenetre = nullptr;
  // No recording file is created once the window and the link are gone.
  EXPECT_FALSE(FileExists(UserDataFolder() + "/perdu.0"));
}

// A recording that cannot be written, at once or later: the window says so
// in a box naming the file and the reason, and unticks the item.
TEST_F(CanEnDirect, ARecordingThatCannotBeWrittenIsToldAndUnticked) {
  const std::string dossier = UserDataFolder() + "/trames/";
  ForceDirectories(dossier);
  // Any write to plein.0 lands on /dev/full and fails with ENOSPC.
  std::filesystem::create_symlink("/dev/full", dossier + "plein.0");
  if (ReadOnlyFolder(dossier).Writable()) GTEST_SKIP() << "the folder cannot be made read-only here";
  std::string lot;
  // A full batch of state frames, so the write failure comes while recording rather than at the
  // start.
  for (size_t i = 0; i < CAN_ENREGISTREMENTS_PAR_LOT; ++i) lot += Etat('4', "01");
  struct Cas {
    std::string nom;
    std::string trafic;  // injected while recording
    bool arreter;        // the user unticks the item then
    std::string raison;
  };
  // The cases are: refused when the file is created; full after a batch; and full only when the
  // user stops with a single record pending.
  const Cas cas[] = {
      {"refuse.can", "", false, SystemErrorText(EACCES)},
      {"plein.can", lot, false, SystemErrorText(ENOSPC)},
      {"plein.can", Etat('4', "01"), true, SystemErrorText(ENOSPC)},
  };
  fenetre = new TFSuperviseur(nullptr);
  fenetre->Ouvrir(lorim);
  std::vector<std::string> messages;
  TMessageBoxHook ancien = SetMessageBoxHook([&](const TMessageBoxRequest& r) {
    messages.push_back(r.Text);
    return mrOk;
  });
  std::string choisi;
  TDialogHook avant = SetDialogHook([&](TCommonDialog& d) {
    static_cast<TSaveDialog&>(d).FileName = choisi;
    return true;
  });
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom + (c.arreter ? " stopped" : ""));
    // The reason is expected to name the ".0" file made from this name, not the name chosen.
    choisi = dossier + c.nom;
    {
      // The folder is locked for the first case only: /dev/full is reached
      // through it.
      std::optional<ReadOnlyFolder> verrou;
      // The lock lives only for the click, so the folder is writable again before the traffic is
      // injected.
      if (c.trafic.empty()) verrou.emplace(dossier);
      fenetre->miEnrTrameClick(fenetre);
    }
    simu->Injecter(c.trafic);
    if (c.arreter) {
      EXPECT_TRUE(fenetre->miEnrTrame->Checked());
      fenetre->miEnrTrameClick(fenetre);
    }
    // The error box may arrive as a posted message, so posted messages are handled before anything
    // is checked.
    DispatchPostedMessages();
    EXPECT_FALSE(fenetre->miEnrTrame->Checked());
    EXPECT_FALSE(lorim->Enregistreur.Actif());
    // Each case must raise exactly one box.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find(ChangeFileExt(choisi, ".0")), std::string::npos) << messages[0];
    EXPECT_NE(messages[0].find(c.raison), std::string::npos) << messages[0];
    messages.clear();
  }
  SetDialogHook(avant);
  SetMessageBoxHook(ancien);
}

TEST(SimulationCan, TheSimulatedBusIsSupervisedAndItsLiftsAnswerCalls) {
  InstallationSimulee installation;
  // The simulator text is passed as it stands. The assertions below expect two lifts in one group.
  auto* simu = static_cast<TSimuLorim*>(CreerSimulateur(installation.racine.get(), "TLorim:2"));
  ASSERT_TRUE(installation.racine->Connecter());
  installation.Avancer(8000);
  auto* lorim = dynamic_cast<TLorim*>(installation.racine->Enfant(0));
  ASSERT_NE(lorim, nullptr);
  TFSuperviseur fenetre(nullptr);
  fenetre.Ouvrir(lorim);
  installation.Avancer(3000);
  auto* panneau = static_cast<TSuperviseurCan*>(fenetre.Superviseur);
  ASSERT_EQ(panneau->NbAscenseurs(), 2);
  ASSERT_EQ(panneau->NbGroupes(), 1);  // addresses 0x10 and 0x11: group 1
  TAscenseurCan* a = panneau->Emplacements[0];
  // Waits up to 100 steps of 100 ms until lift 0 is stopped and away from floor 2, so the call to
  // floor 2 is a new one.
  for (int i = 0; i < 100 && (simu->Ascenseurs[0]->EtatMouvement != 0 || a->Etat.Etage == 2); ++i)
    installation.Avancer(100);
  // Value 3 is floor 2.
  for (const auto& b : a->ClavierA->Boutons())
    if (b.Valeur == 3) a->ClavierA->OnMouseDown(a->ClavierA, mbLeft, 0, b.R.Left + 1, b.R.Top + 1);
  EXPECT_TRUE(simu->Ascenseurs[0]->AppelsCabine[2]);
  bool arrive = false;
  // Gives the car up to 30 simulated seconds to reach floor 2 with door A open.
  for (int i = 0; i < 300 && !arrive; ++i) {
    installation.Avancer(100);
    arrive = a->Etat.Etage == 2 && a->Etat.PorteAOuverte;
  }
  EXPECT_TRUE(arrive);
}

TEST(SimulationCan, ARecordingMadeLiveReplaysToTheSameStates) {
  InstallationSimulee installation;
  CreerSimulateur(installation.racine.get(), "TLorim:2");
  ASSERT_TRUE(installation.racine->Connecter());
  installation.Avancer(8000);
  auto* lorim = dynamic_cast<TLorim*>(installation.racine->Enfant(0));
  ASSERT_NE(lorim, nullptr);
  const std::string nom = UserDataFolder() + "/direct.can";
  // One hook serves the start of recording; it chooses direct.can, which is recorded as direct.0.
  TDialogHook avant = SetDialogHook([&](TCommonDialog& d) {
    static_cast<TOpenDialog&>(d).FileName = nom;
    return true;
  });
  auto* direct = new TFSuperviseur(nullptr);
  direct->Ouvrir(lorim);
  direct->miEnrTrameClick(direct);
  // Six simulated seconds of live traffic are recorded between the two clicks.
  installation.Avancer(6000);
  direct->miEnrTrameClick(direct);
  auto* vivant = static_cast<TSuperviseurCan*>(direct->Superviseur);
  ASSERT_EQ(vivant->NbAscenseurs(), 2);
  std::vector<TEtatAscenseur> attendus;
  // The live states are kept before the window is deleted, and are compared after the replay.
  for (TAscenseur* a : vivant->Ascenseurs) attendus.push_back(a->Etat);
  delete direct;

  // The recording into a fresh window, played to its end.
  SetDialogHook([&](TCommonDialog& d) {
    static_cast<TOpenDialog&>(d).FileName = UserDataFolder() + "/direct.0";
    return true;
  });
  TFSuperviseur relecture(nullptr);
  // Opening with no controller asks for a recording to replay and creates the player.
  relecture.Ouvrir(nullptr);
  SetDialogHook(avant);
  ASSERT_NE(relecture.Lecteur, nullptr);
  relecture.Lecteur->TBVitesse->SetPosition(0);
  installation.Avancer(3000);
  // After three seconds the player must be on the last record.
  EXPECT_EQ(relecture.Lecteur->Index, relecture.Lecteur->Fichier.Nombre() - 1);
  auto* rejoue = static_cast<TSuperviseurCan*>(relecture.Superviseur);
  ASSERT_EQ(rejoue->NbAscenseurs(), 2);
  // The replayed lifts are compared in order with the live ones.
  for (size_t i = 0; i < attendus.size(); ++i) {
    const TEtatAscenseur& e = rejoue->Ascenseurs[i]->Etat;
    EXPECT_EQ(e.Etage, attendus[i].Etage) << i;
    EXPECT_EQ(e.PorteAOuverte, attendus[i].PorteAOuverte) << i;
    EXPECT_EQ(e.AppelsCabineA, attendus[i].AppelsCabineA) << i;
    EXPECT_EQ(e.PalierMonteeA, attendus[i].PalierMonteeA) << i;
  }
}
