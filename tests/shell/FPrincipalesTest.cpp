/*
 * Tests the main window from start to quitting: the command-line switches, connecting to a
 * simulated device and building its tree, and opening and closing device windows from the tree.
 * They also cover saving and restoring the desktop in the registry, and asking before quitting or
 * stopping while a capture or a board update is pending. Each test first calls Demarrer, which
 * creates the main window `fenetre`. The fake clock then moves forward only through Avancer, which
 * dispatches posted messages after every 10 ms step, so timers and their messages run in a fixed
 * order. Judging by how the tests use them, `boites` collects the texts of the message boxes
 * shown, `reponse` is the answer those boxes get, and `parDefaut` is the default button they
 * offered. Tests that start the program more than once delete `fenetre` and set it to null before
 * the next Demarrer.
 */
#include "shell/FPrincipales.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/KqdFiles.h"
#include "core/Noeud.h"
#include "core/Simulateurs.h"
#include "core/Traductions.h"
#include "platform/forms/Menus.h"
#include "platform/comm/ComPorts.h"
#include "platform/forms/Dialogs.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/RuntimeTexts.h"
#include "platform/win/Messages.h"
#include "platform/win/Registry.h"
#include "platform/win/Timers.h"
#include "tests/support/PendantModal.h"
#include "tests/support/ProgrammeEssai.h"
#include "tests/support/TwoScreens.h"
#include "tests/support/forms/TextContrast.h"
#include "ui/FAbouts.h"
#include "shell/FFlashNecs.h"
#include "shell/FFlashs.h"
#include "shell/FPreferences.h"
#include "windows/FGraphs.h"
#include "windows/FTraces.h"
#include "windows/FAscenseurs.h"
#include "windows/FModules.h"
#include "windows/FParametres.h"
#include "windows/KalderForms.h"
#include "platform/forms/ComCtrls.h"
#include "platform/forms/ExtCtrls.h"
#include "platform/forms/StdCtrls.h"
#include "core/Registres.h"
#include "shell/FAnnuaires.h"
#include "tests/support/CarteNec.h"
#include "tests/support/EventLoop.h"
#include "tests/shell/Repondeur.h"
#include "tests/support/UserInput.h"
#include "windows/FMotDePasses.h"
#include "tests/support/Installation.h"

namespace {

// Simulation given to Demarrer by default; it is also the caption of the device's row in the tree.
const std::string kOrve = "Orve-V02 16/01/2003";
// Caption of the tree entry for the grid window, which is built from the class "TFGrille" once
// EnregistrerFenetreEssai has replaced that class.
const std::string kGrille = "Tableaux des paramètres et variables";

// A device window for the tests: says what it was told and whether the
// device's node still existed when it went.
class FenetreEssai : public TForm {
public:
  // Each instance enters the shared list when built and leaves it when destroyed, so a test can
  // count the live device windows without walking owners.
  explicit FenetreEssai(TComponent* owner) : TForm(owner) { Vivantes().push_back(this); }
  ~FenetreEssai() override {
    std::erase(Vivantes(), this);
    // Records the root's child count at the moment the window dies. Tests set it to -1 first and
    // then expect 1, which shows the device node was still attached when the window went.
    if (Racine) EnfantsALaFin() = Racine->NbEnfants();
  }
  void WndProc(TMessage& m) override {
    // The node comes in the LParam of a posted WM_OUVRIR, so it is only set after the posted
    // messages have been dispatched.
    if (m.Msg == WM_OUVRIR) NoeudRecu = reinterpret_cast<TNoeud*>(m.LParam);
    TForm::WndProc(m);
  }
  TNoeud* NoeudRecu = nullptr;
  TKalder* Racine = nullptr;
  // A function-local static, shared by every instance and kept from one test to the next; a test
  // that reads EnfantsALaFin resets it to -1 first.
  static std::vector<FenetreEssai*>& Vivantes() {
    static std::vector<FenetreEssai*> v;
    return v;
  }
  static int& EnfantsALaFin() {
    static int n = -1;
    return n;
  }
};

// The main window on the sample installation (copied into the test's own
// program folder), the ports COM1 and COM10 that cannot be opened, a fake
// clock, and settings made of the values the test gives only.
class Principale : public ProgrammeEssai {
protected:
  // Unregisters the test class so that later tests get the real grid window.
  ~Principale() override { RetirerClasseFiche("TFGrille"); }

  // Pass an empty simulation, as some tests do, to start with no simulator.
  TFPrincipale* Demarrer(std::vector<std::string> arguments, const std::string& simulation = kOrve) {
    return ProgrammeEssai::Demarrer(std::move(arguments), simulation);
  }

  // Time passes: timers fire, then the messages they posted are handled.
  void Avancer(int ms) {
    // Steps of 10 ms, rounded up: Avancer(15) runs two steps, 20 ms in all. Each step's posted
    // messages are handled before the next tick.
    for (int fait = 0; fait < ms; fait += 10) {
      horloge.Advance(10);
      DispatchPostedMessages();
    }
  }

  // Its form file puts it where `dessin` says.
  void EnregistrerFenetreEssai(TRect dessin = Bounds(0, 0, 320, 240)) {
    // The factory reads fenetre->FKalder when it builds a window, not when it is registered, so
    // the main window must exist by the time the grid entry is opened.
    EnregistrerClasseFiche("TFGrille", [this, dessin](TComponent* owner, const std::string&) {
      auto* f = new FenetreEssai(owner);
      f->SetBounds(dessin.Left, dessin.Top, dessin.Width(), dessin.Height());
      f->Racine = fenetre->FKalder;
      f->SetBorderStyle(bsSizeable);
      return f;
    });
  }

  // A board being reprogrammed, once connected: by an update through the
  // line or by a Jov50 run on a port of its own; whether it is under way.
  struct Travail {
    // Label used in SCOPED_TRACE.
    const char* nom;
    // Starts the work and returns whether it is under way; called as (this->*commencer)().
    bool (Principale::*commencer)();
  };
  // Both ways of reprogramming, so each test that uses this list runs every one of its cases
  // twice.
  static std::vector<Travail> Travaux() {
    return {{"firmware update", &Principale::CommencerMiseAJour}, {"Jov50 board", &Principale::CommencerJov50}};
  }
  // Writes a .sam file with one 4000-byte block at 0x1000, opens the tree's update entry and
  // presses its program button. miseAJour keeps the window, which marks the update as going
  // through the line.
  bool CommencerMiseAJour() {
    const std::string sam = UserDataFolder() + "/orve.sam";
    EcrireFichierSam(sam, 0, "Carte Orve", {}, {{0x1000, std::string(4000, 'x')}});
    Cliquer(Noeud("Mise à jour programme"));
    // The tree node's Data is a TFicheArbre whose Fenetre is the window it opened; when that is
    // not a TFFlash the cast gives null and the method returns false.
    miseAJour = dynamic_cast<TFFlash*>(static_cast<TFicheArbre*>(Noeud("Mise à jour programme")->Data)->Fenetre);
    if (!miseAJour) return false;
    miseAJour->edFichier->SetText(sam);
    miseAJour->btProgrammerClick(nullptr);
    return miseAJour->EnCours();
  }
  // Reprograms a board on port 43 of its own, separate from the root's line.
  bool CommencerJov50() {
    const std::string hex = UserDataFolder() + "/jov50.hex";
    WriteFileAtomic(hex, ":020100000102FA\r\n:00000001FF\r\n");
    // Cleared so that tests skip waiting for an update through the line to finish.
    miseAJour = nullptr;
    carteNec = std::make_unique<TCarteNec>(43);
    carteNec->RetenirEffacement();
    // Owned by the main window, on the port matching the TCarteNec's number.
    auto* flash = new TFFlashNec(fenetre, fenetre->FKalder, "COM43");
    flash->edFichier->SetText(hex);
    flash->btProgrammerClick(nullptr);
    // Under way only once the board reports an erase in progress and the window reports EnCours;
    // gives up at the 20000 limit and returns false.
    return ProcessEventsUntil([&] { return carteNec->EffacementEnCours() && flash->EnCours(); }, 20000);
  }
  TFFlash* miseAJour = nullptr;  // the update's window, when it goes through the line
  // Reset by the tests after each case, so each case starts with a new board.
  std::unique_ptr<TCarteNec> carteNec;

  // "level|caption|state" of every tree node, in display order.
  std::vector<std::string> Arbre() {
    // For example "1|Cabine|1": level 1, caption Cabine, state index 1.
    std::vector<std::string> lignes;
    for (int i = 0; i < fenetre->TreeView->Items().Count(); ++i) {
      TTreeNode* n = fenetre->TreeView->Items().Item(i);
      lignes.push_back(std::to_string(n->Level()) + "|" + n->Text() + "|" + std::to_string(n->StateIndex()));
    }
    return lignes;
  }
  // Returns the first row in display order whose caption matches exactly, or null. Rows with the
  // same caption all find the first one, which is why the test with three alike devices scans the
  // rows itself.
  TTreeNode* Noeud(const std::string& texte) {
    for (int i = 0; i < fenetre->TreeView->Items().Count(); ++i)
      if (fenetre->TreeView->Items().Item(i)->Text() == texte) return fenetre->TreeView->Items().Item(i);
    return nullptr;
  }
  // Selects the row before clicking, so the click handler reads the selection a user's click would
  // leave.
  void Cliquer(TTreeNode* n) {
    fenetre->TreeView->SetSelected(n);
    fenetre->TreeView->Click();
  }

  // Timers fire only when Avancer moves this clock.
  TFakeClock horloge;
};

}  // namespace

// Only "-Embedding" given first and spelt with exactly that case hides the window. Other
// spellings, or the switch placed after another argument, leave it shown.
TEST(MontrerAuDemarrage, OnlyAnExactFirstEmbeddingHidesTheWindow) {
  struct Cas {
    std::vector<std::string> arguments;
    bool montree;
  };
  const Cas cas[] = {
      {{}, true},
      {{"-Embedding"}, false},
      {{"-embedding"}, true},
      {{"-EMBEDDING"}, true},
      {{"/DEVICE:COM1", "-Embedding"}, true},
  };
  // PrintToString names the arguments of a failing case.
  for (const Cas& c : cas) EXPECT_EQ(MontrerAuDemarrage(c.arguments), c.montree) << testing::PrintToString(c.arguments);
}

// Before any connection the tree and status bar are hidden, and the memo holds only the version
// line.
TEST_F(Principale, StartsDisconnectedWithTheSettingsTheDevicesAndTheVersion) {
  Demarrer({});
  EXPECT_EQ(fenetre->Caption(), "Kalder Explorer");
  EXPECT_EQ(fenetre->Bouton->Caption(), "Connecter");
  EXPECT_EQ(fenetre->FLibelleArreter, "Arrêter");
  ASSERT_EQ(fenetre->Devices->Items().Count(), 2);
  EXPECT_EQ(fenetre->Devices->Items()[0], "COM1");
  EXPECT_EQ(fenetre->Devices->Items()[1], "COM10");
  ASSERT_EQ(fenetre->Memo->Lines().Count(), 1);
  EXPECT_EQ(fenetre->Memo->Lines()[0], "Kalder version " + VersionCourte());
  // The root's configuration file is the language file.
  EXPECT_EQ(fenetre->FKalder->NomFichierConfig, NomFichierLangue());
  EXPECT_EQ(FPreference->Simulation->GetText(), kOrve);
  EXPECT_EQ(FPreference->LBRegion->Caption(), "FR");
  EXPECT_FALSE(fenetre->ModeAutomation);
  EXPECT_FALSE(fenetre->TreeView->Visible());
  EXPECT_FALSE(fenetre->StatusBar->Visible());
  EXPECT_FALSE(fenetre->miDeconnecter->Enabled());
  // The window's texts went into the language file, ready to translate.
  EXPECT_EQ(FichierTraduction()->ReadString("TFPrincipale", "miDeconnecter", "?"), "Déconnecter");
}

// Unlike the showing rule, automation takes "-embedding" in any case. The country code is
// upper-cased, and the three-letter "ENG" leaves it empty.
TEST_F(Principale, CommandLineSwitches) {
  struct Cas {
    std::vector<std::string> arguments;
    bool automation;
    std::string pays;
  };
  const Cas cas[] = {
      {{"-embedding"}, true, ""},
      {{"/country:en"}, false, "EN"},
      {{"/COUNTRY:ENG"}, false, ""},
      {{"/COUNTRY:DE", "-Embedding"}, true, "DE"},
  };
  for (const Cas& c : cas) {
    Demarrer(c.arguments);
    EXPECT_EQ(fenetre->ModeAutomation, c.automation) << testing::PrintToString(c.arguments);
    EXPECT_EQ(fenetre->FCodePays, c.pays) << testing::PrintToString(c.arguments);
    // Each case starts its own program, so the previous window must be freed and the pointer
    // cleared first.
    delete fenetre;
    fenetre = nullptr;
  }
}

// The name is matched whatever its case and stored upper-cased. "com10" does not take COM1, and a
// name on no device, COM2, connects nothing.
TEST_F(Principale, DeviceSwitchMatchesTheWholeNameAndConnectsOnce) {
  for (const char* nom : {"COM1", "com10"}) {
    Demarrer({std::string("/DEVICE:") + nom});
    EXPECT_EQ(fenetre->FKalder->Device, UpperCase(nom));
    EXPECT_TRUE(fenetre->FKalder->Actif()) << nom;  // pressed once: still connecting
    EXPECT_EQ(fenetre->Bouton->Caption(), "Arrêter");
    delete fenetre;
    fenetre = nullptr;
  }
  Demarrer({"/DEVICE:COM2"});
  EXPECT_FALSE(fenetre->FKalder->Actif());
  EXPECT_EQ(fenetre->Bouton->Caption(), "Connecter");
}

// "co" begins both COM1 and COM10; the first in list order is taken.
TEST_F(Principale, DeviceSwitchTakesTheFirstDeviceItBegins) {
  // As "/DEVICE:Modem" takes "Modem USB".
  Demarrer({"/DEVICE:co"});
  EXPECT_EQ(fenetre->FKalder->Device, "COM1");
  EXPECT_TRUE(fenetre->FKalder->Actif());  // pressed once, not again for COM10
  EXPECT_EQ(fenetre->Bouton->Caption(), "Arrêter");
}

TEST_F(Principale, ConnectsInSimulationAndShowsTheTree) {
  Demarrer({"/DEVICE:COM1"});
  EXPECT_FALSE(fenetre->Bouton->Enabled() == false);
  // 300 ms lets the simulated device answer, so the tree can be built.
  Avancer(300);
  ASSERT_TRUE(fenetre->FKalder->Connecte());
  // Device rows have state index 3 and window entries state index 1.
  EXPECT_EQ(Arbre(), (std::vector<std::string>{"0|" + kOrve + "|3", "1|Cabine|1", "1|Courbes|1",
                                               "1|Fenêtre de la carte|1", "1|Mise à jour programme|1",
                                               "1|" + kGrille + "|1"}));
  EXPECT_TRUE(fenetre->TreeView->Visible());
  EXPECT_FALSE(fenetre->Memo->Visible());
  EXPECT_FALSE(fenetre->Panel->Visible());
  EXPECT_TRUE(fenetre->StatusBar->Visible());
  // The port and its speed.
  EXPECT_EQ(fenetre->StatusBar->SimpleText(), "COM1  9600b");
  EXPECT_TRUE(fenetre->miDeconnecter->Enabled());
  EXPECT_EQ(fenetre->Memo->Lines()[1], "Trouvé : " + kOrve);
  // Connecting showed no message box.
  EXPECT_TRUE(boites.empty());

  // The grid window opens from its entry, and closes with a second click.
  Cliquer(Noeud(kGrille));
  EXPECT_EQ(Noeud(kGrille)->StateIndex(), ETAT_OUVERTE);
  Cliquer(Noeud(kGrille));
  EXPECT_EQ(Noeud(kGrille)->StateIndex(), ETAT_FERMEE);

  fenetre->Bouton->Click();  // stop
  EXPECT_FALSE(fenetre->FKalder->Actif());
  EXPECT_EQ(fenetre->Bouton->Caption(), "Connecter");
  EXPECT_TRUE(fenetre->Memo->Visible());
  EXPECT_FALSE(fenetre->TreeView->Visible());
}

// The curves of a device from the tree; an empty curve window from the menu.
TEST_F(Principale, CurveWindowsOpenForTheNodeAndEmptyFromTheToolsMenu) {
  Demarrer({"/DEVICE:COM1"});
  Avancer(300);
  Cliquer(Noeud("Courbes"));
  // 500 ms lets the curve window take its measures.
  Avancer(500);
  auto* courbes = dynamic_cast<TFGraph*>(fenetre->FindComponent("FGraph"));
  ASSERT_NE(courbes, nullptr);
  EXPECT_NE(courbes->Noeud(), nullptr);
  EXPECT_EQ(courbes->NbMesures(), 4);
  EXPECT_TRUE(courbes->miCapturer->Visible());
  Cliquer(Noeud("Courbes"));
  Avancer(100);
  // A second click frees the window; FindComponent by name finds nothing after that.
  EXPECT_EQ(fenetre->FindComponent("FGraph"), nullptr);

  fenetre->miGraphiques->Click();
  Avancer(100);
  auto* vide = dynamic_cast<TFGraph*>(fenetre->FindComponent("FGraph"));
  ASSERT_NE(vide, nullptr);
  EXPECT_TRUE(vide->Visible());
  EXPECT_EQ(vide->Noeud(), nullptr);
  EXPECT_FALSE(vide->miCapturer->Visible());
  EXPECT_TRUE(boites.empty());
}

// A capture not saved is asked about before the program lets it go: quitting
// asks as the curve window's own close does (Enter keeps the program and the
// points); stopping the line, which must close the window, offers to save it
// (Enter saves). A script is not asked.
TEST_F(Principale, QuittingOrStoppingWithACaptureNotSavedAsksFirstUnlessAScriptDrivesTheProgram) {
  // Each case runs the program from start: connect, open the curves, capture, then quit or stop.
  enum Etape { Quitter, Arreter };
  const struct {
    const char* nom;
    Etape etape;
    bool automation;
    TModalResult reponse;
    TMsgDlgButtons parDefaut;  // 0: not asked
    bool fermee;
  } cas[] = {
      {"quit, Annuler", Quitter, false, mrCancel, mbCancel, false},
      {"quit, Non", Quitter, false, mrNo, mbCancel, true},
      {"quit by a script", Quitter, true, mrCancel, 0, true},
      {"Arrêter, Non", Arreter, false, mrNo, mbYes, true},
      {"Arrêter by a script", Arreter, true, mrCancel, 0, true},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    Demarrer({"/DEVICE:COM1"});
    Avancer(300);
    Cliquer(Noeud("Courbes"));
    Avancer(500);
    auto* courbes = dynamic_cast<TFGraph*>(fenetre->FindComponent("FGraph"));
    ASSERT_NE(courbes, nullptr);
    // While a modal form is up, time moves on in 100 ms steps, at most 300 times, until that form
    // has a result. A modal run such as the capture can end this way.
    PendantModal pendant([&](TForm* f) {
      for (int i = 0; i < 300 && f->ModalResult() == mrNone; ++i) Avancer(100);
    });
    courbes->Capturer();
    ASSERT_TRUE(courbes->TravailNonEnregistre());
    // Automation is set after the capture, so it changes only whether the question is asked.
    fenetre->ModeAutomation = c.automation;
    boites.clear();
    // Reset so that a case with no question keeps 0.
    parDefaut = 0;
    reponse = c.reponse;
    if (c.etape == Quitter)
      fenetre->miArretKalder->Click();
    else
      fenetre->Bouton->Click();
    Avancer(100);
    EXPECT_EQ(boites.size(), c.parDefaut ? 1u : 0u);
    EXPECT_EQ(parDefaut, c.parDefaut);
    // Quitting frees the settings window, so a null FPreference means the program closed.
    if (c.etape == Quitter) EXPECT_EQ(FPreference == nullptr, c.fermee);
    if (!c.fermee) {
      EXPECT_EQ(fenetre->FindComponent("FGraph"), courbes);
      EXPECT_TRUE(courbes->TravailNonEnregistre());
    } else if (c.etape == Arreter) {
      EXPECT_EQ(fenetre->FindComponent("FGraph"), nullptr);
    }
    delete fenetre;
    fenetre = nullptr;
  }
}

// The same entry opens the window, closes it and opens it again; then stopping frees it before the
// device node goes.
TEST_F(Principale, TreeClickOpensAndClosesTheWindowAndStoppingClosesItFirst) {
  EnregistrerFenetreEssai();
  Demarrer({"/DEVICE:COM1"});
  Avancer(300);
  TTreeNode* grille = Noeud(kGrille);
  ASSERT_NE(grille, nullptr);

  Cliquer(grille);
  ASSERT_EQ(FenetreEssai::Vivantes().size(), 1u);
  FenetreEssai* f = FenetreEssai::Vivantes()[0];
  EXPECT_EQ(grille->StateIndex(), ETAT_OUVERTE);
  EXPECT_EQ(f->Caption(), "0:" + kOrve);  // its device by address
  EXPECT_EQ(f->Owner(), fenetre);
  EXPECT_EQ(fenetre->WindowState(), wsMinimized);  // "TjVisible" is off
  // The node is sent by a posted message, so it is checked only after dispatch.
  DispatchPostedMessages();
  EXPECT_EQ(f->NoeudRecu, fenetre->FKalder->Enfant(0));

  Cliquer(grille);  // closes it
  DispatchPostedMessages();
  EXPECT_TRUE(FenetreEssai::Vivantes().empty());
  EXPECT_EQ(grille->StateIndex(), ETAT_FERMEE);
  EXPECT_EQ(fenetre->WindowState(), wsNormal);

  Cliquer(grille);
  ASSERT_EQ(FenetreEssai::Vivantes().size(), 1u);
  // The static outlives earlier tests and windows, so it is reset before the destruction being
  // checked.
  FenetreEssai::EnfantsALaFin() = -1;
  fenetre->Bouton->Click();  // stop: the window goes while its device's node still exists
  EXPECT_TRUE(FenetreEssai::Vivantes().empty());
  // 1: the device node was still the root's child when the window was destroyed; afterwards the
  // root is empty.
  EXPECT_EQ(FenetreEssai::EnfantsALaFin(), 1);
  EXPECT_EQ(fenetre->FKalder->NbEnfants(), 0);
}

// The keyboard goes through the real focused tree, so the program must be shown and active first.
TEST_F(Principale, EnterOnASelectedRowOpensItAsAClickDoes) {
  EnregistrerFenetreEssai();
  Demarrer({"/DEVICE:COM1"});
  Avancer(300);
  ASSERT_TRUE(ShowAndActivate(fenetre));
  ASSERT_TRUE(UserFocus(fenetre->TreeView));
  fenetre->TreeView->SetSelected(Noeud(kOrve));
  UserType(fenetre->TreeView, "\r");  // a device's row: nothing to open
  EXPECT_TRUE(FenetreEssai::Vivantes().empty());
  fenetre->TreeView->SetSelected(Noeud(kGrille));
  UserType(fenetre->TreeView, "\r");
  ASSERT_EQ(FenetreEssai::Vivantes().size(), 1u);
  EXPECT_EQ(Noeud(kGrille)->StateIndex(), ETAT_OUVERTE);
  EXPECT_TRUE(fenetre->FKalder->Connecte());
}

// Three lifts of one name on a bus, their rows alike in the tree: each
// window names its lift by its address.
TEST_F(Principale, EachWindowNamesItsDeviceByItsAddress) {
  EnregistrerFenetreEssai();
  Demarrer({"/DEVICE:COM1"}, "TK208:3");
  std::vector<TTreeNode*> grilles;
  auto trouver = [&] {
    grilles.clear();
    for (int i = 0; i < fenetre->TreeView->Items().Count(); ++i) {
      TTreeNode* n = fenetre->TreeView->Items().Item(i);
      if (n->Text() == kGrille && n->Parent() && StartsText("AXIOR", n->Parent()->Text())) grilles.push_back(n);
    }
    return grilles.size() == 3;
  };
  // Up to 60 steps of 500 ms, 30 s of fake time, for all three rows to appear.
  for (int i = 0; i < 60 && !trouver(); ++i) Avancer(500);
  ASSERT_EQ(grilles.size(), 3u);
  // The sample devices need this code before their windows open.
  DefinirCodeAcces("0000");
  std::vector<std::string> titres;
  for (TTreeNode* g : grilles) {
    EXPECT_EQ(g->Parent()->Text(), "AXIOR-V03 110203");  // the tree's captions stay
    Cliquer(g);
    ASSERT_NE(static_cast<TFicheArbre*>(g->Data)->Fenetre, nullptr);
    titres.push_back(static_cast<TFicheArbre*>(g->Data)->Fenetre->Caption());
  }
  // Sorted, because the click order follows the tree, not the addresses.
  std::sort(titres.begin(), titres.end());
  EXPECT_EQ(titres, (std::vector<std::string>{"0.1.1:AXIOR-V03 110203", "0.2.1:AXIOR-V03 110203",
                                              "0.3.1:AXIOR-V03 110203"}));
}

// Once the simulation is cleared, the next connection opens the real port; that fails, and the old
// simulator is freed rather than left on the root.
TEST_F(Principale, ClearingTheSimulationSettingUnplugsTheOldSimulator) {
  Demarrer({"/DEVICE:COM1"});
  Avancer(300);
  ASSERT_NE(fenetre->FKalder->Simu(), nullptr);
  fenetre->Bouton->Click();
  FPreference->Simulation->SetText("");
  fenetre->Bouton->Click();  // a real port now, which cannot be opened
  EXPECT_EQ(fenetre->FKalder->Simu(), nullptr);
  EXPECT_EQ(fenetre->FSimulateur, nullptr);
  EXPECT_FALSE(fenetre->FKalder->Actif());
  EXPECT_EQ(fenetre->Bouton->Caption(), "Connecter");
  EXPECT_TRUE(fenetre->Bouton->Enabled());
  EXPECT_GE(fenetre->Memo->Lines().Count(), 2);  // the port's message
}

// A modem line asks the phone book for the number: cancelled, no call is
// made, not even on the simulated line.
TEST_F(Principale, AModemLineCallsOnlyWhenThePhoneBookGivesANumber) {
  struct Cas {
    const char* nom;
    std::function<void(TFAnnuaire*)> repondre;
    bool connecte;
  } cas[] = {
      {"cancelled", [](TFAnnuaire* f) { UserClick(f->btAnnuler); }, false},
      {"a number",
       [](TFAnnuaire* f) {
         f->Combo->SetText("0476123456");
         UserClick(f->btOK);
       },
       true},
  };
  Demarrer({});
  // A device named like a modem, added to the list and selected.
  fenetre->Devices->Items().Add("Modem USB");
  fenetre->Devices->SetItemIndex(fenetre->Devices->Items().Count() - 1);
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    // The Repondeur gives each form shown to the lambda and records its caption in Formes; exactly
    // one form, the phone book, is expected.
    Repondeur repondeur({[&](TForm* f) {
      auto* annuaire = dynamic_cast<TFAnnuaire*>(f);
      ASSERT_NE(annuaire, nullptr);
      c.repondre(annuaire);
    }});
    fenetre->Bouton->Click();
    EXPECT_EQ(repondeur.Formes, std::vector<std::string>{"Saisie d'un numéro de téléphone"});
    Avancer(300);
    EXPECT_EQ(fenetre->FKalder->Actif(), c.connecte);
    EXPECT_EQ(fenetre->Bouton->Caption(), c.connecte ? "Arrêter" : "Connecter");
    EXPECT_TRUE(fenetre->Bouton->Enabled());
  }
}

namespace {

// A device that fails as soon as the root speaks to it.
class SimuEnPanne : public TSimu {
public:
  using TSimu::TSimu;
  // Any data sent to this device throws, so the connection fails inside the button's click.
  void Recevoir(const std::string&) override { throw Exception("ligne en panne"); }
};

}  // namespace

// Either way the button stays enabled and reads "Connecter". A user gets the exception's text in a
// box; a script gets the reply "!Ouvre" and no box.
TEST_F(Principale, AFailingConnectionLeavesTheButtonEnabledAndShowsTheError) {
  for (bool automation : {false, true}) {
    // No simulation at start, so the failing simulator set below is the only one.
    Demarrer(automation ? std::vector<std::string>{"-embedding"} : std::vector<std::string>{}, "");
    fenetre->FKalder->SetSimu(new SimuEnPanne(fenetre->FKalder, ""));
    fenetre->Devices->SetItemIndex(0);
    boites.clear();
    fenetre->Bouton->Click();
    EXPECT_TRUE(fenetre->Bouton->Enabled());
    EXPECT_EQ(fenetre->Bouton->Caption(), "Connecter");
    if (automation) {
      EXPECT_TRUE(boites.empty());
      EXPECT_EQ(fenetre->FResultat, "!Ouvre");
    } else {
      EXPECT_EQ(boites, std::vector<std::string>{"ligne en panne"});
    }
    delete fenetre;
    fenetre = nullptr;
  }
}

// In automation the reply ".Ferme" comes back at once, with no hang-up to wait for.
TEST_F(Principale, StoppingAModemLineWithNoCallStopsAtOnce) {
  Demarrer({"-embedding"});
  // Puts the port in TAPI mode, which makes it a modem line.
  fenetre->FKalder->Port()->SetTapiMode(tmOn);
  fenetre->DefinirEnLigne(true);  // as after a call that never started
  fenetre->Bouton->Click();
  EXPECT_EQ(fenetre->Bouton->Caption(), "Connecter");
  EXPECT_TRUE(fenetre->Bouton->Enabled());
  EXPECT_EQ(fenetre->FResultat, ".Ferme");
}

// The prefix goes right after the first colon, or at the start when there is none: "QEL12:0123456"
// becomes "QEL12:0,0123456", and "0123456" becomes "0,0123456".
TEST_F(Principale, ModemPrefixGoesAfterTheColon) {
  Demarrer({});
  FPreference->PrefixeModem->SetText("0,");
  struct Cas {
    std::string numero, compose;
  };
  const Cas cas[] = {{"QEL12:0123456", "QEL12:0,0123456"}, {"0123456", "0,0123456"}};
  for (const Cas& c : cas) {
    // Automation is set, and SurTapiDial takes its number from FNumero.
    fenetre->ModeAutomation = true;
    fenetre->FNumero = c.numero;
    std::string numero;
    fenetre->SurTapiDial(fenetre->FKalder, numero);
    EXPECT_EQ(numero, c.compose);
  }
}

namespace {

// A device node built by hand, with the windows of its definition file.
TNoeud* Appareil(TComponent* owner, TCustomNoeud* parent, const std::string& nom, int adresse,
                 const std::string& fiches = "") {
  auto* n = new TNoeud(owner, parent, nom, adresse);
  if (parent) parent->AjouterEnfant(n);
  if (!fiches.empty()) {
    std::string fichier = UserDataFolder() + "/programme/" + nom + ".kqd";
    // The lines become the "[Fiches]" section: one entry per window, class or form file = caption.
    WriteFileAtomic(fichier, "[Fiches]\n" + fiches);
    n->Definition = std::make_unique<TKqdFile>(fichier);
  }
  return n;
}

}  // namespace

// The tree is built from hand-made nodes instead of a connection, once by a user and once by a
// script.
TEST_F(Principale, TreeCaptionsAddressesAndWindowEntries) {
  Demarrer({});
  // The root's Config is set to the language file before the tree is built.
  fenetre->FKalder->Config = std::make_unique<TKqdFile>(NomFichierLangue());
  TComponent proprietaire(nullptr);
  TNoeud* racine = Appareil(&proprietaire, nullptr, "racine", -1);
  // Five entries: a class name written in lower case, a form file, an unknown key that gives no
  // row, a caption with no translation, and an empty caption.
  TNoeud* a = Appareil(&proprietaire, racine, "Zed", 2,
                       "tfgrille=%Grille\nEcran.dfm=Ecran\nInconnu=rien\nTFGraph=%Absent\nTFConc=\n");
  Appareil(&proprietaire, a, "Beta", 3);
  Appareil(&proprietaire, a, "Alpha", 1);
  TNoeud* b = Appareil(&proprietaire, racine, "Bix", 5);
  // A node with address -1 shows no row; its child Seul sits at level 1 under Bix, and its address
  // is skipped: "5.4".
  TNoeud* cache = Appareil(&proprietaire, b, "cache", -1);
  Appareil(&proprietaire, cache, "Seul", 4)->TypeNoeud = "Orlu";

  for (bool automation : {false, true}) {
    fenetre->ModeAutomation = automation;
    fenetre->FResultat.clear();
    fenetre->TreeView->Items().Clear();
    fenetre->ConstruireArbre(racine, nullptr, "");
    // Sorted by caption, so the expected rows do not depend on build order; FResultat keeps that
    // order.
    fenetre->TreeView->Items().AlphaSort();
    const std::string seul = automation ? "5.4:Seul" : "Seul";
    // "%Grille" became the grid entry's caption while "%Absent" stays as written; Alpha and Beta
    // show their address path under Zed, and Seul does so only in automation.
    EXPECT_EQ(Arbre(), (std::vector<std::string>{
                           "0|2:Zed|3", "1||1", "1|%Absent|1", "1|2.1:Alpha|3", "1|2.3:Beta|3", "1|Ecran|1",
                           "1|" + kGrille + "|1", "0|5:Bix|3", "1|" + seul + "|3"}))
        << "automation " << automation;
    if (automation) {
      // In automation, one ";Trouve address:name" per device, separated by "\r", in build order:
      // Zed, Beta, Alpha, Bix, Seul.
      EXPECT_EQ(fenetre->FResultat, ";Trouve 2:Zed\r;Trouve 2.3:Beta\r;Trouve 2.1:Alpha\r;Trouve 5:Bix\r;Trouve 5.4:Seul");
    }
  }
  auto* ecran = static_cast<TFicheArbre*>(Noeud("Ecran")->Data);
  EXPECT_EQ(ecran->Nom, "Ecran.dfm");
  // A form file's path is `dossier` plus its name; a class entry has an empty path.
  EXPECT_EQ(ecran->Chemin, dossier + "Ecran.dfm");
  EXPECT_EQ(ecran->Noeud, a);
  auto* grille = static_cast<TFicheArbre*>(Noeud(kGrille)->Data);
  EXPECT_EQ(grille->Nom, "TFGrille");
  EXPECT_EQ(grille->Chemin, "");
  // ChercherNoeud matches TypeNoeud whatever its case and looks through the hidden node; an
  // unknown type gives null.
  EXPECT_EQ(fenetre->ChercherNoeud(racine, "orlu"), cache->Enfant(0));
  EXPECT_EQ(fenetre->ChercherNoeud(racine, "Quorvane"), nullptr);
  // CouperNom keeps what comes before the dash and leaves a name with no dash as it is.
  EXPECT_EQ(CouperNom("Orve-V02"), "Orve");
  EXPECT_EQ(CouperNom("Orve"), "Orve");
  // Cleared while the hand-built nodes still exist, since the rows' data point at them.
  fenetre->TreeView->Items().Clear();
}

// Windows are saved under a key per device and reopen at the same place on the next connection;
// the trace window is saved too.
TEST_F(Principale, DesktopIsSavedAndRestoredPerDevice) {
  EnregistrerFenetreEssai();
  TRegistry reglages;
  reglages.OpenKey(CLE_KALDER, true);
  // With Trace on, the trace window exists from start, so its place can be saved.
  reglages.WriteInteger("Trace", 1);
  Demarrer({"/DEVICE:COM1"});
  Avancer(300);
  ASSERT_NE(fenetre->FTrace, nullptr);
  fenetre->FTrace->SetBounds(60, 70, 250, 150);
  // The desktop key ends with "Orve", the simulated device's name up to its dash.
  EXPECT_EQ(fenetre->CleBureau(), std::string(CLE_KALDER) + "\\Bureau\\Orve");
  // The window's own key: desktop key, device, then window class.
  const std::string cleFenetre = fenetre->CleBureau() + "\\Orve\\TFGrille";

  Cliquer(Noeud(kGrille));
  ASSERT_EQ(FenetreEssai::Vivantes().size(), 1u);
  FenetreEssai::Vivantes()[0]->SetBounds(40, 50, 300, 200);
  fenetre->EnregistrerBureau();
  TRegistry registre;
  ASSERT_TRUE(registre.OpenKey(cleFenetre, false));
  // 0 is the normal state.
  EXPECT_EQ(registre.ReadInteger("WindowState"), 0);
  EXPECT_EQ(registre.ReadInteger("Width"), 300);
  EXPECT_TRUE(registre.KeyExists(fenetre->CleBureau() + "\\TFPrincipale"));
  ASSERT_TRUE(registre.OpenKey(fenetre->CleBureau() + "\\TFTrace", false));
  EXPECT_EQ(registre.ReadInteger("Left"), 60);

  // Connected again: the window comes back by itself, where it was, and the
  // trace goes back where it was.
  fenetre->FTrace->SetBounds(300, 300, 250, 150);
  fenetre->Bouton->Click();
  // Stopping the line closes the device window.
  EXPECT_TRUE(FenetreEssai::Vivantes().empty());
  fenetre->Bouton->Click();
  // Connecting again reopens every window saved for the device.
  Avancer(300);
  ASSERT_EQ(FenetreEssai::Vivantes().size(), 1u);
  FenetreEssai* f = FenetreEssai::Vivantes()[0];
  EXPECT_EQ(Noeud(kGrille)->StateIndex(), ETAT_OUVERTE);
  EXPECT_EQ(f->Left(), 40);
  EXPECT_EQ(f->Top(), 50);
  EXPECT_EQ(f->Width(), 300);
  EXPECT_EQ(f->Height(), 200);
  EXPECT_EQ(fenetre->FTrace->Left(), 60);
  EXPECT_EQ(fenetre->FTrace->Top(), 70);

  // Saved maximised, restored maximised.
  f->SetWindowState(wsMaximized);
  fenetre->EnregistrerBureau();
  f->SetWindowState(wsNormal);
  fenetre->RestaurerFenetre(f);
  EXPECT_EQ(f->WindowState(), wsMaximized);

  // Saved with no window open: the device's key goes.
  Cliquer(Noeud(kGrille));
  DispatchPostedMessages();
  fenetre->EnregistrerBureau();
  // Saving with no device window open deletes the device's key instead of leaving a stale one.
  EXPECT_FALSE(registre.KeyExists(fenetre->CleBureau() + "\\Orve"));
}

// Opens the window from a saved place on the second screen to check that it lands there.
TEST_F(Principale, TwoScreensAWindowSavedWhereItsFormFilePutsItOpensThereAgain) {
  if (!OnTwoScreens()) GTEST_SKIP() << "needs two screens: run as two_screens.*";
  // On the second monitor, where its form file puts it too; the main window
  // is on the first.
  const Monitor second = SecondScreen();
  const int gauche = second.bounds.Left + 100, haut = second.bounds.Top + 50;
  EnregistrerFenetreEssai(Bounds(gauche, haut, 300, 200));
  Demarrer({"/DEVICE:COM1"});
  Avancer(300);
  TRegistry registre;
  ASSERT_TRUE(registre.OpenKey(fenetre->CleBureau() + "\\Orve\\TFGrille", true));
  // Saves the same place the form file gives, as if the desktop had been saved there.
  for (auto [nom, valeur] :
       {std::pair{"Left", gauche}, {"Top", haut}, {"Width", 300}, {"Height", 200}, {"WindowState", 0}})
    registre.WriteInteger(nom, valeur);

  // Connected again: the window the desktop saved opens where it was, not
  // on the monitor in use as a window with no place of its own.
  fenetre->Bouton->Click();
  fenetre->Bouton->Click();
  Avancer(300);
  ASSERT_EQ(FenetreEssai::Vivantes().size(), 1u);
  FenetreEssai* f = FenetreEssai::Vivantes()[0];
  EXPECT_EQ(f->Left(), gauche);
  EXPECT_EQ(f->Top(), haut);
  // The work area of the second screen, not the first.
  EXPECT_EQ(f->WorkArea(), second.workArea);
}

// With Identification "4711" on the device, the grid window opens only after that code is set.
TEST_F(Principale, AWindowNeedingAnAccessCodeOpensOnlyWithIt) {
  EnregistrerFenetreEssai();
  Demarrer({"-embedding", "/DEVICE:COM1"});
  Avancer(300);
  auto* appareil = dynamic_cast<TNoeud*>(fenetre->FKalder->Enfant(0));
  ASSERT_NE(appareil, nullptr);
  // The code the device now asks for.
  appareil->Identification = "4711";
  ASSERT_NE(Noeud("0:" + kOrve), nullptr);
  TTreeNode* grille = Noeud(kGrille);
  ASSERT_NE(grille, nullptr);

  fenetre->FResultat.clear();
  Cliquer(grille);  // no code loaded: refused, as a reply line
  EXPECT_EQ(grille->StateIndex(), ETAT_FERMEE);
  EXPECT_TRUE(FenetreEssai::Vivantes().empty());
  EXPECT_NE(fenetre->FResultat.find("Code d'acces non valide"), std::string::npos) << fenetre->FResultat;

  // The access code is shared program state: set here, then reset at the end so that later tests
  // start without one.
  DefinirCodeAcces("4711");
  Cliquer(grille);
  EXPECT_EQ(grille->StateIndex(), ETAT_OUVERTE);
  EXPECT_EQ(FenetreEssai::Vivantes().size(), 1u);
  // The main window is never shown in this test.
  EXPECT_FALSE(FenetreEssai::Vivantes()[0]->Visible());  // the main window is hidden: so is the device's
  DefinirCodeAcces("");
}

// Ctrl+Tab steps through the visible device windows; with none after the current one it goes back
// to the main window and restores it.
TEST_F(Principale, CtrlTabGoesToTheNextWindowThenBackToTheMainOne) {
  EnregistrerFenetreEssai();
  Demarrer({"/DEVICE:COM1"});
  Avancer(300);
  ASSERT_TRUE(ShowAndActivate(fenetre));
  Cliquer(Noeud(kGrille));
  ASSERT_EQ(FenetreEssai::Vivantes().size(), 1u);
  FenetreEssai* f = FenetreEssai::Vivantes()[0];
  ASSERT_TRUE(f->Visible());
  fenetre->SetWindowState(wsNormal);
  ASSERT_TRUE(ShowAndActivate(fenetre));

  UserPressKey(fenetre, VK_TAB, ssCtrl);
  EXPECT_TRUE(ProcessEventsUntil([&] { return f->Active(); }));
  EXPECT_EQ(fenetre->WindowState(), wsMinimized);  // "TjVisible" is off

  UserPressKey(f, VK_TAB, ssCtrl);  // no visible window after it: the main one
  EXPECT_TRUE(ProcessEventsUntil([&] { return fenetre->Active(); }));
  EXPECT_EQ(fenetre->WindowState(), wsNormal);
}

// Closing frees the settings and the simulator even while connected; deleting the main window then
// frees the open device window before the root.
TEST_F(Principale, ClosingFreesTheSettingsAndTheSimulatorWhileConnected) {
  EnregistrerFenetreEssai();
  Demarrer({"/DEVICE:COM1"});
  Avancer(300);
  Cliquer(Noeud(kGrille));
  ASSERT_EQ(FenetreEssai::Vivantes().size(), 1u);
  fenetre->Close();
  EXPECT_EQ(FPreference, nullptr);
  EXPECT_EQ(fenetre->FSimulateur, nullptr);
  EXPECT_EQ(fenetre->FKalder->Simu(), nullptr);
  delete fenetre;  // the open window goes first, then the root
  fenetre = nullptr;
  EXPECT_TRUE(FenetreEssai::Vivantes().empty());
  // 1: the device node was still attached when the device window went.
  EXPECT_EQ(FenetreEssai::EnfantsALaFin(), 1);
}

// The tray menu hides or shows the main window with its device windows; the settings window keeps
// its own visibility both ways.
TEST_F(Principale, TrayMenuHidesAndShowsTheProgramsWindowsButNotTheSettings) {
  EnregistrerFenetreEssai();
  Demarrer({"/DEVICE:COM1"});
  Avancer(300);
  fenetre->Show();
  Cliquer(Noeud(kGrille));
  ASSERT_EQ(FenetreEssai::Vivantes().size(), 1u);
  FenetreEssai* f = FenetreEssai::Vivantes()[0];
  FPreference->Show();

  fenetre->miCache->Click();
  EXPECT_FALSE(fenetre->Visible());
  EXPECT_FALSE(f->Visible());
  EXPECT_TRUE(FPreference->Visible());

  FPreference->Hide();
  fenetre->miMontre->Click();
  EXPECT_TRUE(fenetre->Visible());
  EXPECT_TRUE(f->Visible());
  EXPECT_FALSE(FPreference->Visible());
}

TEST_F(Principale, TheTraceSettingMakesAndFreesTheTraceWindowOnTheRoot) {
  // Clears the saved setting, so the program starts with no trace window.
  EcrireRegistre("Trace", "");
  Demarrer({});
  EXPECT_EQ(fenetre->FTrace, nullptr);
  FPreference->Trace->SetChecked(true);
  fenetre->AppliquerConfig();
  auto* trace = dynamic_cast<TFTrace*>(fenetre->FTrace);
  ASSERT_NE(trace, nullptr);
  EXPECT_EQ(trace->Noeud(), fenetre->FKalder);
  fenetre->AppliquerConfig();
  // Applying again with Trace still on keeps the same window.
  EXPECT_EQ(fenetre->FTrace, trace);  // one trace window at a time
  FPreference->Trace->SetChecked(false);
  fenetre->AppliquerConfig();
  EXPECT_EQ(fenetre->FTrace, nullptr);
}

// The trace is made at start but waits for the main window's Show.
TEST_F(Principale, TheSavedTraceSettingShowsTheTraceWithTheWindowAtStart) {
  TRegistry registre;
  registre.OpenKey(CLE_KALDER, true);
  registre.WriteInteger("Trace", 1);
  Demarrer({});
  ASSERT_NE(fenetre->FTrace, nullptr);
  EXPECT_FALSE(fenetre->FTrace->Visible());  // nothing shows before the main window
  fenetre->Show();
  EXPECT_TRUE(fenetre->FTrace->Visible());
  EXPECT_EQ(dynamic_cast<TFTrace*>(fenetre->FTrace)->Noeud(), fenetre->FKalder);
}

// Cabine opens a TKalderForm built from the board's form file, whose fields are filled from the
// simulated board.
TEST_F(Principale, TreeOpensTheBoardsFormFileWindowWithLiveValues) {
  Demarrer({"/DEVICE:COM1"});
  Avancer(300);
  ASSERT_TRUE(fenetre->FKalder->Connecte());
  TTreeNode* cabine = Noeud("Cabine");
  ASSERT_NE(cabine, nullptr);
  Cliquer(cabine);
  EXPECT_EQ(cabine->StateIndex(), ETAT_OUVERTE);
  auto* fiche = static_cast<TFicheArbre*>(cabine->Data);
  ASSERT_NE(fiche, nullptr);
  auto* kform = dynamic_cast<TKalderForm*>(fiche->Fenetre);
  ASSERT_NE(kform, nullptr);
  // 3000 ms lets the form read its values.
  Avancer(3000);
  auto* etat = dynamic_cast<TPanel*>(kform->FindComponent("edEtat"));
  ASSERT_NE(etat, nullptr);
  EXPECT_EQ(etat->Caption(), "Arrêt");  // read from the simulated board
  Cliquer(cabine);  // a second click closes it
  EXPECT_EQ(cabine->StateIndex(), ETAT_FERMEE);
}

// Each simulated device opens its own window class from its tree entry, and a named control shows
// a value read from the device.
TEST_F(Principale, TreeOpensEachDeviceWindowOnItsSimulatedDevice) {
  struct Cas {
    std::string simulation, entree, controle, valeur;
    bool (*classe)(TForm*);
  } cas[] = {
      {"ZRK-V01 050203", "Transmetteur et journaux", "CENTRALE", "5A 52 4B 01",
       [](TForm* f) { return dynamic_cast<TFBix*>(f) != nullptr; }},
      {"ZRW-V02 010103", "Station et entrées", "CENTRALE", "5A 52 57 02",
       [](TForm* f) { return dynamic_cast<TFOrlu*>(f) != nullptr; }},
      {"ZRT-V02 16/12/02 - 76123456", "Concentrateur et journal", "CENTRALE", "5A 52 54 02",
       [](TForm* f) { return dynamic_cast<TFConc*>(f) != nullptr; }},
      {"VEXA32-V01 12/03/2004", "Manœuvre et niveaux", "lbVersion", "32 (16 niveaux)",
       [](TForm* f) { return dynamic_cast<TFAscenseur*>(f) != nullptr; }},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.simulation);
    // Frees the previous case's window; on the first case it is null and delete does nothing.
    delete fenetre;
    Demarrer({"/DEVICE:COM1"}, c.simulation);
    Avancer(2000);
    DefinirCodeAcces("0000");  // the samples' identification word
    TTreeNode* n = Noeud(c.entree);
    ASSERT_NE(n, nullptr);
    Cliquer(n);
    auto* fiche = static_cast<TFicheArbre*>(n->Data);
    ASSERT_TRUE(fiche->Fenetre && c.classe(fiche->Fenetre));
    Avancer(5000);
    // The streamed message is evaluated only on failure, so front() is read only when the list is
    // not empty.
    EXPECT_TRUE(boites.empty()) << boites.front();
    auto* controle = dynamic_cast<TControl*>(fiche->Fenetre->FindComponent(c.controle));
    ASSERT_NE(controle, nullptr);
    EXPECT_EQ(controle->Caption(), c.valeur);
  }
}

// A parameter search on the connected tree and "Atteindre" open the device's window on the page
// holding the parameter.
TEST_F(Principale, TheParameterFoundIsShownInItsDevicesWindow) {
  Demarrer({"/DEVICE:COM1"}, "VEXA32-V01 12/03/2004");
  Avancer(2000);
  fenetre->miChercherParametre->Click();
  TFParametre* recherche = RechercheParametres();
  ASSERT_NE(recherche, nullptr);
  EXPECT_EQ(recherche->CBCarte->Items().Count(), 1);  // the connected tree only
  recherche->EDMotsCles->SetText("retour automatique");
  recherche->Chercher();
  ASSERT_TRUE(recherche->btAtteindre->Enabled());
  recherche->btAtteindre->Click();
  // The window is opened by a posted message.
  DispatchPostedMessages();
  Avancer(5000);
  auto* fiche = static_cast<TFicheArbre*>(Noeud("Manœuvre et niveaux")->Data);
  auto* ascenseur = dynamic_cast<TFAscenseur*>(fiche->Fenetre);
  ASSERT_NE(ascenseur, nullptr);
  // The page holding the parameter found.
  EXPECT_EQ(ascenseur->PageControl1->ActivePage()->Name(), "tsOptions");
  EXPECT_TRUE(boites.empty()) << boites.front();
}

// Settings that cannot be read or saved: the program starts with the
// defaults, says once which file and why, and leaves the file as it found it.
// Made of what root cannot get past either: a folder where the file is
// expected, a file where the settings folder is expected.
TEST_F(Principale, StartsWithTheDefaultsWhenTheSettingsCannotBeReadOrSavedAndSaysItOnce) {
  // The file that stands for the current user's registry; its folder is the settings folder.
  const std::string fichier = RegistryFileName(HKEY_CURRENT_USER);
  const std::string dossierReglages = ExtractFilePath(fichier);
  struct Cas {
    const char* quoi;
    std::function<void()> faire;
    std::string attendu;
    bool automation;
  };
  const std::string illisible = "Le fichier de réglages \"" + fichier + "\" ne peut pas être lu (" +
                                SystemErrorText(EISDIR) + ") : Kalder démarre avec les réglages par défaut";
  const Cas cas[] = {
      {"a folder", [&] { ForceDirectories(fichier); }, illisible, false},
      {"a file for the folder",
       [&] { WriteFileAtomic(dossierReglages.substr(0, dossierReglages.size() - 1), "x"); },
       "Le dossier des réglages \"" + dossierReglages + "\" ne peut pas être créé (" + SystemErrorText(ENOTDIR) +
           ") : les réglages changés ne dureront que jusqu'à la fin de Kalder.",
       false},
      {"a folder, automation", [&] { ForceDirectories(fichier); }, illisible, true},
  };
  for (const Cas& c : cas) {
    std::filesystem::remove_all(dossierReglages);
    // Read with no file present, so no settings are left over from an earlier case.
    TRegistry().KeyExists("Software");  // no file: nothing kept from before
    c.faire();
    boites.clear();
    Demarrer(c.automation ? std::vector<std::string>{"-Embedding"} : std::vector<std::string>{}, "");
    // Three rounds, so that messages posted by messages are handled too.
    for (int i = 0; i < 3; ++i) DispatchPostedMessages();

    std::vector<std::string> dites;
    for (int i = 0; i < fenetre->Memo->Lines().Count(); ++i)
      if (fenetre->Memo->Lines()[i].find("réglages") != std::string::npos) dites.push_back(fenetre->Memo->Lines()[i]);
    ASSERT_EQ(dites.size(), 1u) << c.quoi;
    EXPECT_NE(dites[0].find(c.attendu), std::string::npos) << dites[0];
    if (c.automation)
      EXPECT_TRUE(boites.empty()) << c.quoi;
    else
      EXPECT_EQ(boites, std::vector<std::string>{dites[0]}) << c.quoi;
    // Defaults, because nothing could be read.
    EXPECT_EQ(FPreference->TapiEssais->Value(), 3) << c.quoi;
    EXPECT_EQ(FPreference->TapiAttente->Value(), 60) << c.quoi;
    EXPECT_EQ(fenetre->Bouton->Caption(), "Connecter") << c.quoi;
    if (c.attendu == illisible) {
      // The folder put in the file's place is still there.
      EXPECT_TRUE(DirectoryExists(fichier)) << c.quoi;  // never written over
    }
    delete fenetre;
    fenetre = nullptr;
    // The path without its trailing separator, so a file put there is removed too.
    std::filesystem::remove_all(dossierReglages.substr(0, dossierReglages.size() - 1));
  }
}

// The menu item is enabled only for a serial port, and a second click brings back the one window
// it made.
TEST_F(Principale, FlashJov50IsForASerialLineAndItsWindowGoesBeforeTheRoot) {
  Demarrer({});
  fenetre->Devices->Items().Add("Modem USB");
  fenetre->Devices->SetItemIndex(fenetre->Devices->Items().Count() - 1);
  // Called by hand, so the menu's state follows the new selection.
  fenetre->DevicesChange(nullptr);
  EXPECT_FALSE(fenetre->miFlashJov50->Enabled());
  fenetre->Devices->SetItemIndex(fenetre->Devices->Items().IndexOf("COM1"));
  fenetre->DevicesChange(nullptr);
  EXPECT_TRUE(fenetre->miFlashJov50->Enabled());
  fenetre->miFlashJov50->Click();
  TFFlashNec* flash = nullptr;
  for (int i = 0; i < fenetre->ComponentCount(); ++i)
    if (auto* f = dynamic_cast<TFFlashNec*>(fenetre->Component(i))) flash = f;
  ASSERT_NE(flash, nullptr);
  EXPECT_TRUE(flash->Visible());
  // Port number taken from "COM1".
  EXPECT_EQ(flash->PortCom(), 1);
  fenetre->miFlashJov50->Click();  // the same window again, not a second one
  int fenetres = 0;
  for (int i = 0; i < fenetre->ComponentCount(); ++i) fenetres += dynamic_cast<TFFlashNec*>(fenetre->Component(i)) != nullptr;
  EXPECT_EQ(fenetres, 1);
  // Freed with the main window, while the root it borrowed from still exists.
}

TEST_F(Principale, TheTreeOpensTheFirmwareUpdateForTheDevice) {
  Demarrer({"/DEVICE:COM1"});
  Avancer(300);
  TTreeNode* entree = Noeud("Mise à jour programme");
  ASSERT_NE(entree, nullptr);
  Cliquer(entree);
  auto* fiche = static_cast<TFicheArbre*>(entree->Data);
  auto* flash = dynamic_cast<TFFlash*>(fiche->Fenetre);
  ASSERT_NE(flash, nullptr);
  Avancer(10);
  EXPECT_EQ(flash->Noeud(), fiche->Noeud);
  EXPECT_TRUE(flash->Visible());
}

// Quitting while a board is reprogrammed leaves it without a whole program:
// the user is asked first, by the update through the line and by a Jov50
// run alike; a script is not.
TEST_F(Principale, QuittingWhileABoardIsReprogrammedAsksFirstUnlessAScriptDrivesTheProgram) {
  struct Cas {
    const char* nom;
    bool automation;
    TModalResult reponse;
    bool demande;
    bool quitte;
  } cas[] = {
      {"the user stays", false, mrNo, true, false},
      {"the user quits", false, mrYes, true, true},
      {"a script quits", true, mrNo, false, true},
  };
  for (const Travail& t : Travaux())
    for (const Cas& c : cas) {
      SCOPED_TRACE(std::string(t.nom) + ", " + c.nom);
      Demarrer({"/DEVICE:COM1"});
      Avancer(300);
      // Accepts any box shown while the work starts.
      reponse = mrOk;
      ASSERT_TRUE((this->*t.commencer)());
      fenetre->ModeAutomation = c.automation;
      boites.clear();
      reponse = c.reponse;
      fenetre->miArretKalder->Click();
      ASSERT_EQ(boites.size(), c.demande ? 1u : 0u);
      if (c.demande) {
        EXPECT_NE(boites[0].find("la carte reste sans programme complet"), std::string::npos) << boites[0];
        EXPECT_EQ(parDefaut, mbNo) << "Enter would quit";
      }
      EXPECT_EQ(FPreference == nullptr, c.quitte);
      // The update is still under way after the question, whatever the answer.
      EXPECT_TRUE(fenetre->MiseAJourEnCours());
      delete fenetre;
      fenetre = nullptr;
      // Frees the Jov50 board before the next case builds a new one.
      carteNec.reset();
    }
}

// The tree closes an update under way only once the user said so, and the
// entry shows what stays open; stopping the connection cuts it short and
// says so.
TEST_F(Principale, AnUpdateUnderWayClosesFromTheTreeOnlyOnceAskedAndStoppingTellsIt) {
  const std::string sam = UserDataFolder() + "/orve.sam";
  EcrireFichierSam(sam, 0, "Carte Orve", {}, {{0x1000, std::string(4000, 'x')}});
  Demarrer({"/DEVICE:COM1"});
  Avancer(300);
  TTreeNode* entree = Noeud("Mise à jour programme");
  ASSERT_NE(entree, nullptr);
  auto* fiche = static_cast<TFicheArbre*>(entree->Data);
  Cliquer(entree);
  auto* flash = dynamic_cast<TFFlash*>(fiche->Fenetre);
  ASSERT_NE(flash, nullptr);
  flash->edFichier->SetText(sam);
  reponse = mrOk;
  flash->btProgrammerClick(nullptr);
  ASSERT_TRUE(flash->EnCours());

  // Another window of the device brought up (a search, a script) leaves it
  // be, and asks nothing.
  boites.clear();
  // Returns a window, yet the entry keeps the update's window and the update goes on.
  EXPECT_NE(fenetre->OuvrirFiche(fiche->Noeud, ClasseFiche("TFGrille"), true), nullptr);
  EXPECT_TRUE(boites.empty());
  EXPECT_EQ(fiche->Fenetre, flash);
  EXPECT_TRUE(flash->EnCours());

  reponse = mrNo;
  Cliquer(entree);
  EXPECT_EQ(boites.size(), 1u);
  EXPECT_EQ(fiche->Fenetre, flash);
  EXPECT_EQ(entree->StateIndex(), ETAT_OUVERTE);
  EXPECT_TRUE(flash->EnCours());

  boites.clear();
  reponse = mrYes;
  fenetre->Bouton->Click();  // stop, said yes to
  // The question first, then the error telling the link was closed.
  ASSERT_EQ(boites.size(), 2u);  // the question, the error
  EXPECT_EQ(boites[1].substr(0, boites[1].find('\n')), "Erreur de programmation (liaison fermée)");
  // The root's nodes go with the stopped line.
  EXPECT_EQ(fenetre->FKalder->NbEnfants(), 0);
}

// Stopping the line ("Arrêter", "Déconnecter") while a board is reprogrammed
// asks as quitting does: "Non" lets the update go on to its end, "Oui" cuts
// it and says so; a script is not asked.
TEST_F(Principale, StoppingTheLineWhileABoardIsReprogrammedAsksFirstUnlessAScriptDrivesTheProgram) {
  struct Etape {
    const char* nom;
    std::function<void()> faire;
  } etapes[] = {
      {"Arrêter", [&] { fenetre->Bouton->Click(); }},
      {"Déconnecter", [&] { fenetre->miDeconnecter->Click(); }},
  };
  struct Cas {
    const char* nom;
    bool automation;
    TModalResult reponse;
    bool demande;
    bool coupe;
  } cas[] = {
      {"the user goes on", false, mrNo, true, false},
      {"the user stops", false, mrYes, true, true},
      {"a script stops", true, mrNo, false, true},
  };
  for (const Travail& t : Travaux())
    for (const Etape& e : etapes)
      for (const Cas& c : cas) {
        SCOPED_TRACE(std::string(t.nom) + ", " + e.nom + ", " + c.nom);
        Demarrer({"/DEVICE:COM1"});
        Avancer(300);
        reponse = mrOk;
        ASSERT_TRUE((this->*t.commencer)());
        fenetre->ModeAutomation = c.automation;
        boites.clear();
        reponse = c.reponse;
        e.faire();
        const size_t questions = c.demande ? 1u : 0u;
        ASSERT_GE(boites.size(), questions);
        if (c.demande) {
          EXPECT_NE(boites[0].find("Couper la liaison ?"), std::string::npos) << boites[0];
          EXPECT_NE(boites[0].find("la carte reste sans programme complet"), std::string::npos) << boites[0];
        }
        // The line is still up exactly when the update was not cut.
        EXPECT_EQ(fenetre->FEnLigne, !c.coupe);
        EXPECT_EQ(fenetre->MiseAJourEnCours(), !c.coupe);
        if (c.coupe) {
          // Told, with what the board is left with.
          ASSERT_EQ(boites.size(), questions + 1);
          EXPECT_EQ(boites.back().rfind("Erreur de programmation", 0), 0u) << boites.back();
        } else {
          EXPECT_EQ(boites.size(), 1u);
          EXPECT_EQ(parDefaut, mbNo) << "Enter would cut the update";
          // Only an update through the line is waited for; a Jov50 run leaves miseAJour null.
          if (miseAJour) {
            // Up to 600000 ms of fake time, in 100 ms steps, for the update to end by itself.
            for (int ms = 0; ms < 600000 && fenetre->MiseAJourEnCours(); ms += 100) Avancer(100);
            EXPECT_EQ(boites.back(), "Programmation réssie !");
          }
        }
        delete fenetre;
        fenetre = nullptr;
        carteNec.reset();
      }
}

// "Flash Jov50" takes the root's line: during an update through that line it
// asks as stopping the line does; "Oui" stops the update and says why.
TEST_F(Principale, FlashJov50DuringAnUpdateThroughTheLineAsksFirst) {
  for (TModalResult r : {mrNo, mrYes}) {
    SCOPED_TRACE(r == mrYes ? "Oui" : "Non");
    Demarrer({"/DEVICE:COM1"});
    Avancer(300);
    reponse = mrOk;
    ASSERT_TRUE(CommencerMiseAJour());
    TFFlash* flash = miseAJour;
    // Brings the menu's state in line with the selected serial port.
    fenetre->DevicesChange(nullptr);
    ASSERT_TRUE(fenetre->miFlashJov50->Enabled());
    boites.clear();
    reponse = r;
    fenetre->miFlashJov50->Click();
    ASSERT_FALSE(boites.empty());
    EXPECT_NE(boites[0].find("Couper la liaison ?"), std::string::npos) << boites[0];
    bool jov50 = false;
    for (int i = 0; i < fenetre->ComponentCount(); ++i) jov50 |= dynamic_cast<TFFlashNec*>(fenetre->Component(i)) != nullptr;
    // The Jov50 window is made only once the line is given up.
    EXPECT_EQ(jov50, r == mrYes);
    EXPECT_EQ(flash->EnCours(), r != mrYes);
    if (r == mrYes) EXPECT_EQ(boites.back().substr(0, boites.back().find('\n')), "Erreur de programmation (liaison fermée)");
    delete fenetre;
    fenetre = nullptr;
  }
}

// The update window is open but not programming, and the Jov50 window is open but not running, so
// quitting asks nothing.
TEST_F(Principale, QuittingWithNoBoardBeingReprogrammedAsksNothing) {
  Demarrer({"/DEVICE:COM1"});
  Avancer(300);
  Cliquer(Noeud("Mise à jour programme"));
  fenetre->miFlashJov50->Click();
  reponse = mrNo;
  fenetre->miArretKalder->Click();
  EXPECT_TRUE(boites.empty());
  EXPECT_EQ(FPreference, nullptr);
}

namespace {

// The main-window fixture run once for each desktop palette.
class PrincipaleLisible : public Principale, public testing::WithParamInterface<TDesktopPalette> {};

// Connected, on a dark desktop and a light one: every row of the device
// tree, the button and the status bar read on what they are drawn on.
TEST_P(PrincipaleLisible, EveryTextReadsOnItsOwnBackground) {
  UseDesktopPalette(GetParam());
  Demarrer({"/DEVICE:COM1"});
  Avancer(300);
  ASSERT_TRUE(fenetre->FKalder->Connecte());
  ASSERT_TRUE(ShowAndActivate(fenetre));
  std::vector<TTextContrast> textes = TextContrasts(*fenetre);
  // At least six tree rows are measured, as many as the connected tree has.
  EXPECT_GE(std::count_if(textes.begin(), textes.end(),
                          [](const TTextContrast& t) { return t.control.rfind("TreeView[", 0) == 0; }),
            6);
  for (const TTextContrast& t : textes)
    if (t.enabled) EXPECT_GE(t.contrast, 4.5) << t.control << " \"" << t.text << "\"";
}

// One run for each palette in kBothPalettes, named by PaletteTestName.
INSTANTIATE_TEST_SUITE_P(Bureaux, PrincipaleLisible,
                         testing::ValuesIn(kBothPalettes), PaletteTestName);

}  // namespace
