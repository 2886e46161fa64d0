/*
 * Drives the NEC board programming window end to end against a simulated board on COM43, through
 * its buttons, keys and window messages. The fixture installs a message-box hook that records
 * every box, lets a test react while one is up, and answers confirmations from `reponse`. Tests
 * wait on the event loop for the window to destroy itself, which clears `fenetre`. Across the
 * tests, the root's port is expected closed while the window holds it and open again once the
 * window has gone.
 */
#include "shell/FFlashNecs.h"

#include <gtest/gtest.h>

#include "core/Kalder.h"
#include "link/LinkPort.h"
#include "platform/rtl/Files.h"
#include "tests/support/CarteNec.h"
#include "tests/support/EventLoop.h"
#include "tests/support/UserInput.h"

namespace {

constexpr int kPort = 43;

// Two bytes at 0x0100 and the end record.
const std::string kHex = ":020100000102FA\r\n:00000001FF\r\n";

struct FenetreFlashNec : testing::Test {
  FenetreFlashNec() {
    // The folder is created before the window exists, which `FichierLog()` may rely on.
    ForceDirectories(UserDataFolder() + "/kalder");
    WriteFileAtomic(nom, kHex);
    // Every box is recorded before `QuandMessage` runs, so a reaction sees the box already in
    // `messages`; any box other than a confirmation gets `mrOk`.
    ancien = SetMessageBoxHook([this](const TMessageBoxRequest& r) {
      messages.push_back(r);
      if (QuandMessage) QuandMessage(r);
      return r.Type == mtConfirmation ? reponse : mrOk;
    });
    // The root is owned here, while the window only borrows it, so the root outlives every window
    // a test opens.
    racine.reset(CreerNoeud<TKalder>(nullptr));
  }
  ~FenetreFlashNec() override {
    // Deleting a null pointer does nothing, so this is harmless once the window has destroyed
    // itself through `OnDestroy`.
    delete fenetre;
    SetMessageBoxHook(ancien);
  }
  // The root's line is open on the board's port, as after a connection.
  void LigneOuverte() {
    racine->Port()->SetComNumber(kPort);
    racine->SetPortOuvert(true);
  }
  void Ouvrir(const std::string& device = "COM1") {
    fenetre = new TFFlashNec(nullptr, racine.get(), device);
    // Clearing `fenetre` on destruction lets tests wait for `fenetre == nullptr` and keeps the
    // destructor from deleting the window a second time.
    fenetre->OnDestroy = [this](TComponent*) { fenetre = nullptr; };
    fenetre->Show();
    fenetre->edFichier->SetText(nom);
  }
  void Programmer() { fenetre->btProgrammerClick(nullptr); }
  // A run started on `carte`, caught programming: the board holds back its
  // answer to the first data frame.
  bool ProgrammationRetenue(TCarteNec& carte) {
    carte.RetenirDonnees(1);
    LigneOuverte();
    Ouvrir();
    Programmer();
    // Returns false if the board has not held the frame back within 20 s, so callers `ASSERT_TRUE`
    // on it before acting mid-run.
    return ProcessEventsUntil([&] { return carte.DonneesRetenues(); }, 20000);
  }
  bool Message(const std::string& debut) {
    // Matches by prefix (`rfind(debut, 0) == 0`), so a message carrying a reason after a newline
    // still counts. Boxes from earlier in the test also count, which is why tests clear `messages`
    // before a second run.
    return ProcessEventsUntil(
        [&] {
          for (const auto& m : messages)
            if (m.Text.rfind(debut, 0) == 0) return true;
          return false;
        },
        30000);
  }
  // Gives an empty string when no box has been shown, so the comparisons never read past the end
  // of `messages`.
  std::string Dernier() const { return messages.empty() ? "" : messages.back().Text; }

  std::unique_ptr<TKalder> racine;
  TFFlashNec* fenetre = nullptr;
  std::string nom = UserDataFolder() + "/jov50.hex";
  TMessageBoxHook ancien;
  std::vector<TMessageBoxRequest> messages;
  std::function<void(const TMessageBoxRequest&)> QuandMessage;
  // To "Abandonner ?": the user confirms unless a test says otherwise.
  TModalResult reponse = mrYes;
};

// Every way the user closes the window.
struct Fermeture {
  const char* nom;
  std::function<void(TFFlashNec*)> fermer;
};
const Fermeture kFermetures[] = {
    {"Abandon", [](TFFlashNec* f) { f->btAbandon->Click(); }},
    {"Esc", [](TFFlashNec* f) { UserPressKey(f->edFichier, VK_ESCAPE, {}); }},
    {"title bar", [](TFFlashNec* f) { SendMessage(f->Handle(), WM_CLOSE, 0, 0); }},
};

}  // namespace

// The window takes the root's port number (43) and closes the root's line as soon as it opens; the
// line reopens only after the window goes.
TEST_F(FenetreFlashNec, ARunBorrowsTheRootsPortAndGivesItBackAtTheEnd) {
  TCarteNec carte(kPort);
  LigneOuverte();
  // The log is emptied first so its first and last lines come from this run only.
  WriteFileAtomic(TFFlashNec::FichierLog(), "");
  Ouvrir();
  EXPECT_EQ(fenetre->PortCom(), kPort);
  EXPECT_FALSE(racine->PortOuvert());
  Programmer();
  EXPECT_EQ(messages.at(0).Text, "Placer le cavalier et resetter la JOV50");
  EXPECT_TRUE(Message("Programmation complète"));
  EXPECT_TRUE(ProcessEventsUntil([&] { return fenetre == nullptr; }));
  EXPECT_TRUE(racine->PortOuvert());
  std::string recu = carte.Recu();
  // The board receives a 512-byte image: the two bytes from the file sit at 0x100, and the byte
  // after them reads 0xFF.
  ASSERT_EQ(recu.size(), 512u);
  EXPECT_EQ(recu.substr(0x100, 3), std::string("\x01\x02\xFF", 3));
  TStringList log;
  log.LoadFromFile(TFFlashNec::FichierLog());
  ASSERT_GT(log.Count(), 2);
  EXPECT_EQ(log[0], "COM43");
  EXPECT_EQ(log[log.Count() - 1], "**** TERMINE ****");
}

TEST_F(FenetreFlashNec, ProgressIsShownWhileTheBoardErases) {
  TCarteNec carte(kPort);
  carte.RetenirEffacement();
  LigneOuverte();
  Ouvrir();
  Programmer();
  ASSERT_TRUE(ProcessEventsUntil([&] { return fenetre->lbEtat->Caption() == "Effacement en cours"; }, 20000));
  // With the erase held, the bar must still reach 6, so progress moves during the erase and not
  // only once it is done.
  EXPECT_TRUE(ProcessEventsUntil([&] { return fenetre->ProgressBar->Position() >= 6; }, 20000));
  carte.RelacherEffacement();
  EXPECT_TRUE(Message("Programmation complète"));
}

TEST_F(FenetreFlashNec, CancellingDuringTheEraseLogsItClosesAndGivesThePortBack) {
  TCarteNec carte(kPort);
  carte.RetenirEffacement();
  LigneOuverte();
  WriteFileAtomic(TFFlashNec::FichierLog(), "");
  Ouvrir();
  Programmer();
  ASSERT_TRUE(ProcessEventsUntil([&] { return carte.EffacementEnCours(); }, 20000));
  // `reponse` is still `mrYes` here, so any question this raises is confirmed.
  fenetre->btAbandonClick(nullptr);
  EXPECT_TRUE(ProcessEventsUntil([&] { return fenetre == nullptr; }));
  EXPECT_TRUE(racine->PortOuvert());
  TStringList log;
  log.LoadFromFile(TFFlashNec::FichierLog());
  EXPECT_EQ(log[log.Count() - 1], "**** INTERROMPU ****");
}

TEST_F(FenetreFlashNec, ClosingWhileTheThreadRunsStopsItBeforeThePortComesBack) {
  TCarteNec carte(kPort);
  carte.RetenirEffacement();
  LigneOuverte();
  Ouvrir();
  Programmer();
  ASSERT_TRUE(ProcessEventsUntil([&] { return carte.EffacementEnCours(); }, 20000));
  fenetre->Close();
  // The port is checked straight after `Close()` returns, before any event is processed, so
  // closing gives it back synchronously.
  EXPECT_TRUE(racine->PortOuvert());
  EXPECT_TRUE(ProcessEventsUntil([&] { return fenetre == nullptr; }));
  // The thread went no further than the erase.
  carte.RelacherEffacement();
  // Released only after the window is gone: had the thread still run, a later command would follow
  // the erase in `Commandes()`.
  EXPECT_EQ(carte.Commandes().back(), TCarteNec::EFFACEMENT);
}

TEST_F(FenetreFlashNec, EachFaultIsReportedAndTheWindowIsReadyForAnotherRun) {
  using P = TCarteNec::TPanne;
  TCarteNec carte(kPort);
  carte.PanneCommande(TCarteNec::VERSION, P::MauvaiseReponse);
  LigneOuverte();
  Ouvrir();
  Programmer();
  ASSERT_TRUE(Message("Erreur de programmation"));
  EXPECT_EQ(Dernier(), "Erreur de programmation\nLa carte ne répond pas (version)");
  EXPECT_TRUE(ProcessEventsUntil([&] { return fenetre->btProgrammer->Enabled(); }));
  // After a fault the window keeps the port for another run, so the root's line stays closed.
  EXPECT_FALSE(racine->PortOuvert());
  // Once more: the fault was for the first version query only.
  messages.clear();
  Programmer();
  EXPECT_TRUE(Message("Programmation complète"));
  EXPECT_TRUE(ProcessEventsUntil([&] { return fenetre == nullptr; }));
  EXPECT_TRUE(racine->PortOuvert());
}

TEST_F(FenetreFlashNec, AFileThatCannotBeProgrammedIsReportedWithItsNameAndReason) {
  TCarteNec carte(kPort);
  WriteFileAtomic(nom, ":00000001FF\r\n");
  LigneOuverte();
  Ouvrir();
  Programmer();
  ASSERT_TRUE(Message("Fichier non compatible"));
  // A file holding only the end record is refused before any command reaches the board.
  EXPECT_EQ(Dernier(), "Fichier non compatible\n(" + nom + ")\nAucune donnée à programmer");
  EXPECT_TRUE(carte.Commandes().empty());
}

TEST_F(FenetreFlashNec, WithoutAPortTheRunEndsInAFlashErrorAndNoLogIsWritten) {
  std::remove(TFFlashNec::FichierLog().c_str());
  bool demande = false;
  // Records whether the window asks for a port; returning true would accept the dialog.
  SetComSelectDialog([&](uint16_t&) { return demande = true; });
  Ouvrir("");
  EXPECT_EQ(fenetre->PortCom(), 0);
  Programmer();
  ASSERT_TRUE(Message("Erreur de programmation"));
  // The error must carry a reason after its first line.
  EXPECT_NE(Dernier(), "Erreur de programmation\n");
  delete fenetre;
  SetComSelectDialog(nullptr);
  EXPECT_FALSE(demande);
  // No port means no log file is even created, since the old one was removed first.
  EXPECT_FALSE(FileExists(TFFlashNec::FichierLog()));
  EXPECT_FALSE(racine->PortOuvert());
}

TEST_F(FenetreFlashNec, ThePortNumberComesFromTheDeviceWhenTheRootsLineIsClosed) {
  Ouvrir("COM7");
  EXPECT_EQ(fenetre->PortCom(), 7);
  delete fenetre;
  // With the root's line closed, only a name of the form COMn gives a number; any other device
  // name gives 0.
  Ouvrir("TAPI modem");
  EXPECT_EQ(fenetre->PortCom(), 0);
}

TEST_F(FenetreFlashNec, AfterAnyFaultTheRootsPortIsOpenAgainOnceTheWindowGoes) {
  using P = TCarteNec::TPanne;
  struct Cas {
    std::function<void(TCarteNec&)> panne;
    std::string message;
  } cas[] = {
      {[](TCarteNec& c) { c.PanneCommande(TCarteNec::RESET, P::Muette); },
       "Erreur de programmation\nLa carte ne répond pas (reset)"},
      {[](TCarteNec& c) { c.PanneCommande(TCarteNec::FREQUENCE, P::MauvaiseReponse); },
       "Erreur de programmation\nLa carte ne répond pas (fréquence)"},
      {[](TCarteNec& c) { c.PanneDonnees(1, P::MauvaiseReponse); },
       "Erreur de programmation\nLa carte ne répond pas (données à 0100)"},
  };
  // Two data records, so `PanneDonnees(1)` faults the first data frame, and the message names its
  // address 0100.
  WriteFileAtomic(nom, ":020100000102FA\r\n:0201FF000304F7\r\n:00000001FF\r\n");
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.message);
    TCarteNec carte(kPort);
    c.panne(carte);
    messages.clear();
    LigneOuverte();
    Ouvrir();
    Programmer();
    ASSERT_TRUE(Message("Erreur de programmation"));
    EXPECT_EQ(Dernier(), c.message);
    // While the window stays up after a fault, it still holds the port.
    EXPECT_FALSE(racine->PortOuvert());
    fenetre->Close();
    EXPECT_TRUE(ProcessEventsUntil([&] { return fenetre == nullptr; }));
    EXPECT_TRUE(racine->PortOuvert());
    // Closed again because `LigneOuverte` reopens it in the next case, and the next check must see
    // the window reopen it.
    racine->SetPortOuvert(false);
  }
}

// Abandoning mid-run leaves the board without a whole program: asked first,
// by every way the user closes the window; "Non" lets the run end, "Oui"
// stops it and says so before the window goes.
TEST_F(FenetreFlashNec, ClosingWhileTheBoardIsProgrammedAsksFirstAndOnceConfirmedSaysItsProgramIsIncomplete) {
  WriteFileAtomic(TFFlashNec::FichierLog(), "");
  // Six rounds: each way of closing, answered first "Non" and then "Oui"; the log is emptied only
  // once.
  for (const Fermeture& f : kFermetures)
    for (TModalResult r : {mrNo, mrYes}) {
      SCOPED_TRACE(std::string(f.nom) + (r == mrYes ? ", Oui" : ", Non"));
      TCarteNec carte(kPort);
      ASSERT_TRUE(ProgrammationRetenue(carte));
      ASSERT_EQ(fenetre->Etat(), flProgrammation);
      messages.clear();
      reponse = r;
      bool ouverteAuMessage = false;
      QuandMessage = [&](const TMessageBoxRequest& m) {
        // Notes whether the window was still showing when the error box came, so the error is told
        // before the window goes.
        if (m.Type == mtError) ouverteAuMessage = fenetre && fenetre->Visible();
      };
      f.fermer(fenetre);
      ASSERT_FALSE(messages.empty());
      EXPECT_EQ(messages[0].Type, mtConfirmation);
      EXPECT_NE(messages[0].Text.find("le programme de l'appareil est effacé"), std::string::npos) << messages[0].Text;
      // Default "Non" means pressing Enter keeps the run going.
      EXPECT_EQ(messages[0].DefaultButton, mbNo) << "Enter would abandon";
      if (r == mrNo) {
        EXPECT_EQ(messages.size(), 1u);
        ASSERT_NE(fenetre, nullptr);
        EXPECT_TRUE(fenetre->EnCours());
        carte.RelacherDonnees();
        EXPECT_TRUE(Message("Programmation complète"));
        EXPECT_TRUE(ProcessEventsUntil([&] { return fenetre == nullptr; }));
        // The full 512 bytes arrive, so "Non" lost nothing.
        EXPECT_EQ(carte.Recu().size(), 512u);
      } else {
        ASSERT_EQ(messages.size(), 2u);  // asked once, then told
        EXPECT_EQ(messages[1].Type, mtError);
        EXPECT_EQ(messages[1].Text,
                  "Erreur de programmation\nProgrammation abandonnée : le programme de la carte est incomplet.\nLa "
                  "carte ne fonctionnera plus jusqu'à une nouvelle programmation.");
        EXPECT_TRUE(ouverteAuMessage);
        EXPECT_TRUE(ProcessEventsUntil([&] { return fenetre == nullptr; }));
        TStringList log;
        log.LoadFromFile(TFFlashNec::FichierLog());
        EXPECT_EQ(log[log.Count() - 1], "**** INTERROMPU ****");
      }
      QuandMessage = nullptr;
      EXPECT_TRUE(racine->PortOuvert());
      // Reset so the next round's `LigneOuverte` starts from a closed line.
      racine->SetPortOuvert(false);
    }
}

TEST_F(FenetreFlashNec, ClosingWithNoRunUnderWayAsksNothing) {
  // A "Non" answer would keep the window open, so the wait below fails if any question is asked.
  reponse = mrNo;
  for (const Fermeture& f : kFermetures) {
    SCOPED_TRACE(f.nom);
    Ouvrir();
    f.fermer(fenetre);
    EXPECT_TRUE(ProcessEventsUntil([&] { return fenetre == nullptr; }));
  }
  // After a run that failed.
  TCarteNec carte(kPort);
  carte.PanneCommande(TCarteNec::VERSION, TCarteNec::TPanne::MauvaiseReponse);
  LigneOuverte();
  Ouvrir();
  Programmer();
  ASSERT_TRUE(Message("Erreur de programmation"));
  ASSERT_TRUE(ProcessEventsUntil([&] { return fenetre->btProgrammer->Enabled(); }));
  size_t avant = messages.size();
  fenetre->btAbandon->Click();
  EXPECT_TRUE(ProcessEventsUntil([&] { return fenetre == nullptr; }));
  // Nothing new is shown, so a failed run leaves nothing to abandon.
  EXPECT_EQ(messages.size(), avant);
  for (const auto& m : messages) EXPECT_NE(m.Type, mtConfirmation) << m.Text;
}

// The run may end while the question is up: the question closes by itself,
// "Oui" then abandons nothing, and the window says how it ended.
TEST_F(FenetreFlashNec, ARunThatEndsWhileAskedIsToldAsItEnded) {
  TCarteNec carte(kPort);
  ASSERT_TRUE(ProgrammationRetenue(carte));
  bool fermee = false;
  // Runs inside the box: the board is released and the run finishes while the question is still
  // up.
  QuandMessage = [&](const TMessageBoxRequest& m) {
    if (m.Type != mtConfirmation) return;
    carte.RelacherDonnees();
    EXPECT_TRUE(ProcessEventsUntil([&] { return fenetre->Etat() == flTermine; }));
    // `Moot` reports whether the question no longer applies; the hook then answers `mrYes`, the
    // default, and nothing is abandoned.
    fermee = m.Moot && m.Moot();
  };
  messages.clear();
  fenetre->btAbandon->Click();
  EXPECT_TRUE(fermee) << "the question stays up over a run that ended";
  EXPECT_TRUE(Message("Programmation complète"));
  EXPECT_TRUE(ProcessEventsUntil([&] { return fenetre == nullptr; }));
  // Only the question and the completion appear, and no abandon error.
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[1].Text, "Programmation complète");
  EXPECT_EQ(carte.Recu().size(), 512u);
}
