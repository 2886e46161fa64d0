// The AT-command modem provider against a simulated modem on a
// pseudo-terminal: the command and result-code sequences, the hand-over of
// a data call to the port, hang-up, voice digits, and a concentrator
// detected through a data call.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <mutex>

#include "core/Quorvane.h"
#include "core/SimuQuorvane.h"
#include "link/LinkDispatcher.h"
#include "link/LinkTapi.h"
#include "platform/tapi/TapiModem.h"
#include "tests/core/EchangesSimules.h"
#include "tests/platform/tapi/SimulateurAuBout.h"
#include "tests/support/EventLoop.h"
#include "tests/support/ModemAT.h"
#include "tests/support/Processus.h"
#include "tests/support/PtyLine.h"

namespace {

// Shared by both fixtures, and listed as a base before their members: the pseudo-terminal numbered
// 7 and a single modem, "Test Modem" on COM7, exist before the simulated modem and the link
// objects built on them.
struct Modems {
  Modems() {
    modems.GuardMs = 20;
    modems.CommandTimeoutMs = 3000;
  }
  TPtyLine ligne{7};
  // "&K0" is sent as its own command, AT&K0, right after ATE0V1, as the command checks below show.
  TTapiModems modems{{{"Test Modem", "COM7", "&K0"}}};
};

struct ModemAT : testing::Test, Modems {
  ModemAT() {
    // The tests open the port themselves once the call is connected.
    port->SetAutoOpen(false);
    port->SetTapiMode(tmOn);
    tapi->ComPort = port;
    // With a single attempt, a failing result code ends the call without a second dial.
    tapi->MaxAttempts = 1;
    tapi->SetSelectedDevice("Test Modem");
    tapi->OnTapiLog = [this](TComponent*, TTapiLogCode c) { journal.push_back(c); };
  }
  ~ModemAT() override { tapi->OnTapiLog = nullptr; }
  // A call counts as over once the last logged code is the call finish.
  bool Fini() const { return !journal.empty() && journal.back() == ltapiCallFinish; }
  bool Vu(TTapiLogCode c) const { return std::find(journal.begin(), journal.end(), c) != journal.end(); }

  // The simulated modem on the other side of the pseudo-terminal; it records the commands it gets
  // and answers from Resultats.
  TModemAT modem{ligne};
  TComponent owner{nullptr};
  TLinkComPort* port = new TLinkComPort(&owner);
  TLinkTapiDevice* tapi = new TLinkTapiDevice(&owner);
  std::vector<TTapiLogCode> journal;
};

TEST_F(ModemAT, ResultCodesEndTheCall) {
  struct Cas {
    std::string code;
    int mode;
  } cas[] = {
      {"BUSY", 0},
      {"NO DIALTONE", int(LINEDISCONNECTMODE_NODIALTONE)},
      {"NO ANSWER", int(LINEDISCONNECTMODE_NOANSWER)},
      {"NO CARRIER", int(LINEDISCONNECTMODE_UNAVAIL)},
      {"ERROR", int(LINEDISCONNECTMODE_UNAVAIL)},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.code);
    journal.clear();
    // Resultats maps a dialled number to the result code the modem answers the dial with.
    modem.Resultats["555"] = c.code;
    tapi->Dial("555");
    ASSERT_TRUE(ProcessEventsUntil([this] { return Vu(ltapiDialFail) && Vu(ltapiCallFinish); }));
    // Of all these codes, only BUSY is logged as busy.
    EXPECT_EQ(Vu(ltapiBusy), c.code == "BUSY");
    EXPECT_FALSE(Vu(ltapiConnect));
    // A mode of 0, as for BUSY, leaves LastError unchecked.
    if (c.mode) {
      EXPECT_EQ(tapi->LastError(), c.mode);
    }
    // Each failure leaves the device with no call, so the next case in the loop can dial again.
    EXPECT_EQ(tapi->GetCallState(), 0);
  }
  // The modem is set up in the same order on every dial: ATE0V1, then the provider's extra string,
  // then ATD with the number.
  auto commandes = modem.Commandes();
  EXPECT_EQ(std::vector<std::string>(commandes.begin(), commandes.begin() + 3),
            (std::vector<std::string>{"ATE0V1", "AT&K0", "ATD555"}));
}

TEST_F(ModemAT, DataCallHandsTheLineToThePortAndHangsUpWithTheEscape) {
  tapi->Dial("0476123456");
  ASSERT_TRUE(ProcessEventsUntil([this] { return Vu(ltapiConnect); }));
  ASSERT_TRUE(port->Open());
  // In data mode, the bytes written to the port reach the modem's far side unchanged.
  port->PutString("\x13\x02" "50\x03");
  ASSERT_TRUE(ProcessEventsUntil([this] { return modem.Recues() == "\x13\x02" "50\x03"; }));

  // Hanging up a connected data call needs the escape "+++" before ATH, and it closes the port.
  tapi->CancelCall();
  ASSERT_TRUE(ProcessEventsUntil([this] { return Fini(); }));
  EXPECT_FALSE(port->Open());
  EXPECT_EQ(modem.Commandes(),
            (std::vector<std::string>{"ATE0V1", "AT&K0", "ATD0476123456", "+++", "ATH"}));
  EXPECT_EQ(journal, (std::vector<TTapiLogCode>{ltapiCallStart, ltapiDial, ltapiConnect, ltapiCancel, ltapiDrop,
                                                ltapiCallFinish}));
}

// NO CARRIER counts only in capitals, exactly, with CRLF before and after it, wherever the pieces
// are cut; the scanner keeps its state from one Feed to the next.
TEST(CarrierLossScanner, FindsTheFramedResultOnlyAcrossAnyPieces) {
  struct Cas {
    std::vector<std::string> morceaux;
    bool fin;
  } cas[] = {
      {{"\x02" "0142\x03", "\r\nNO CARRIER\r\n"}, true},
      {{"\r\nNO CAR", "RIER\r", "\n"}, true},
      {{"\x02" "0142\x03\r\nNO CARRIER\r\n\x13"}, true},
      // A device's answer that holds the letters by chance.
      {{"\x02NO CARRIER\x03"}, false},
      {{"NO CARRIER\r\n"}, false},
      {{"\r\nNO CARRIER"}, false},
      {{"\r\nNO CARRIERS\r\n"}, false},
      {{"\r\nno carrier\r\n"}, false},
  };
  for (const Cas& c : cas) {
    TCarrierLossScanner scanner;
    bool fin = false;
    // fin keeps only what the last piece returned, so each case ends on the piece that completes
    // the result.
    for (const std::string& m : c.morceaux) fin = scanner.Feed(m.data(), m.size());
    EXPECT_EQ(fin, c.fin) << testing::PrintToString(c.morceaux);
  }
  // One byte at a time.
  TCarrierLossScanner octets;
  bool fin = false;
  for (char ch : std::string("\x03\r\nNO CARRIER\r\n")) fin = octets.Feed(&ch, 1);
  EXPECT_TRUE(fin);
}

TEST_F(ModemAT, ADataCallEndsWhenTheCarrierGoesOrTheModemDoes) {
  for (bool debranche : {false, true}) {
    SCOPED_TRACE(debranche ? "modem pulled" : "NO CARRIER");
    journal.clear();
    tapi->Dial("0476123456");
    ASSERT_TRUE(ProcessEventsUntil([this] { return Vu(ltapiConnect) && port->Open(); }));
    // Only the commands sent after the connection are checked below.
    size_t avant = modem.Commandes().size();
    if (debranche) modem.Debrancher();
    else modem.PerdreLaPorteuse();
    ASSERT_TRUE(ProcessEventsUntil([this] { return Fini(); }, 2000));
    // Unlike a hang-up, no cancel is logged: the call ends from the modem's side.
    EXPECT_EQ(journal, (std::vector<TTapiLogCode>{ltapiCallStart, ltapiDial, ltapiConnect, ltapiDrop, ltapiCallFinish}));
    EXPECT_FALSE(port->Open());
    EXPECT_EQ(tapi->GetCallState(), 0);
    // A pulled modem takes no commands, so only the carrier case checks what was sent.
    if (debranche) continue;
    EXPECT_EQ(tapi->LastError(), int(LINEDISCONNECTMODE_NORMAL));
    // The modem on hook: the line cleared, then ATH; no escape.
    auto commandes = modem.Commandes();
    // After the lost carrier the modem is already in command mode, so ATH goes out alone.
    EXPECT_EQ(std::vector<std::string>(commandes.begin() + std::ptrdiff_t(avant), commandes.end()),
              std::vector<std::string>{"ATH"});
  }
}

TEST_F(ModemAT, HangingUpAModemAlreadyOnHookLeavesItsLineCleanForTheNextCall) {
  tapi->Dial("0476123456");
  ASSERT_TRUE(ProcessEventsUntil([this] { return Vu(ltapiConnect) && port->Open(); }));
  // On hook without a word: the escape lands in its command line.
  modem.PerdreLaPorteuse(false);
  tapi->CancelCall();
  ASSERT_TRUE(ProcessEventsUntil([this] { return Fini(); }, 10000));
  auto commandes = modem.Commandes();
  ASSERT_GE(commandes.size(), 2u);
  EXPECT_EQ(commandes[commandes.size() - 2], "+++");
  EXPECT_EQ(commandes.back(), "ATH");

  journal.clear();
  // The second call must reach the connected state and end like a first one.
  tapi->Dial("0476123456");
  ASSERT_TRUE(ProcessEventsUntil([this] { return Vu(ltapiConnect); }));
  tapi->CancelCall();
  ASSERT_TRUE(ProcessEventsUntil([this] { return Fini(); }, 10000));
}

// The descriptors of this process open on the device `appareil` (st_rdev):
// a pulled modem's name is gone, not its open descriptors.
int DescripteursSur(dev_t appareil) {
  int n = 0;
  DIR* d = opendir("/proc/self/fd");
  // Returns -1 when /proc cannot be read.
  if (!d) return -1;
  while (dirent* e = readdir(d)) {
    // stat follows each descriptor's link, so st_rdev is the device the descriptor is open on; the
    // "." entries are skipped.
    struct stat s {};
    if (e->d_name[0] != '.' && stat(("/proc/self/fd/" + std::string(e->d_name)).c_str(), &s) == 0 &&
        S_ISCHR(s.st_mode) && s.st_rdev == appareil)
      ++n;
  }
  closedir(d);
  return n;
}

TEST_F(ModemAT, EveryEndOfACallGivesTheModemBack) {
  enum Fin { Occupe, Annule, PorteusePerdue, Debranche };
  struct stat appareil {};
  ASSERT_EQ(stat(ligne.SlavePath().c_str(), &appareil), 0);
  // Counted before any call: the pseudo-terminal's own descriptors.
  const int avant = DescripteursSur(appareil.st_rdev);  // the line's own
  const char* const noms[] = {"busy", "hung up", "carrier lost", "modem pulled"};
  for (Fin fin : {Occupe, Annule, PorteusePerdue, Debranche}) {
    SCOPED_TRACE(noms[fin]);
    journal.clear();
    // Busy ends the call before any descriptor is opened on the modem; every other case connects
    // first.
    modem.Resultats["555"] = fin == Occupe ? "BUSY" : "CONNECT 9600";
    tapi->Dial("555");
    if (fin != Occupe) {
      ASSERT_TRUE(ProcessEventsUntil([this] { return Vu(ltapiConnect) && port->Open(); }));
      EXPECT_EQ(DescripteursSur(appareil.st_rdev), avant + 2);  // the modem's and the port's
      if (fin == Annule) tapi->CancelCall();
      else if (fin == PorteusePerdue) modem.PerdreLaPorteuse();
      else modem.Debrancher();
    }
    ASSERT_TRUE(ProcessEventsUntil([this] { return Vu(ltapiCallFinish); }, 10000));
    // Pulling the modem closes the line's own descriptor too.
    EXPECT_EQ(DescripteursSur(appareil.st_rdev), fin == Debranche ? 0 : avant);
  }
}

// A program started during a call (the editor for a file, say) gets
// nothing of the modem.
TEST_F(ModemAT, NoProgramStartedDuringACallHoldsTheModem) {
  tapi->Dial("0476123456");
  ASSERT_TRUE(ProcessEventsUntil([this] { return Vu(ltapiConnect) && port->Open(); }));
  std::string descripteurs;
  ASSERT_TRUE(Executer({"ls", "-l", "/proc/self/fd"}, descripteurs));
  // The listing is ls's own, as its link to /proc shows.
  EXPECT_NE(descripteurs.find(" -> /proc/"), std::string::npos) << descripteurs;  // its own listing
  // No descriptor of the started program points at the modem's terminal.
  EXPECT_EQ(descripteurs.find(" -> " + ligne.SlavePath() + "\n"), std::string::npos) << descripteurs;
  tapi->CancelCall();
  ASSERT_TRUE(ProcessEventsUntil([this] { return Fini(); }));
}

TEST_F(ModemAT, VoiceCallSendsTonesAndReadsShieldedDigits) {
  std::string chiffres;
  tapi->OnTapiDTMF = [&](TComponent*, char d, int) { chiffres += d; };
  // Voice mode adds AT+FCLASS=8 to the setup and ends the dialled number with ';', so the modem's
  // answer is keyed on "0476123456;".
  tapi->SetEnableVoice(true);
  modem.Resultats["0476123456;"] = "VCON";
  tapi->Dial("0476123456");
  ASSERT_TRUE(ProcessEventsUntil([this] { return Vu(ltapiConnect); }));
  // A voice call leaves the port closed.
  EXPECT_FALSE(port->Open());
  // Each character of the string goes out as its own tone in a single AT+VTS command, separated by
  // commas.
  tapi->SendTone("#007*");
  ASSERT_TRUE(ProcessEventsUntil([&] { return chiffres == "42"; }));
  tapi->CancelCall();
  ASSERT_TRUE(ProcessEventsUntil([this] { return Fini(); }));
  EXPECT_EQ(modem.Commandes(), (std::vector<std::string>{"ATE0V1", "AT&K0", "AT+FCLASS=8", "ATD0476123456;",
                                                        "AT+VTS=#,0,0,7,*", "ATH"}));
  // The handler captures a local string, so it is cleared before the test returns.
  tapi->OnTapiDTMF = nullptr;
}

// ---- the root through the modem

struct RacineModem : testing::Test, Modems, AppelSimule {
  // The pseudo-terminal and modem provider in Modems come before AppelSimule's root among the
  // bases.
  RacineModem() {
    racine->Device = "Test Modem";
    racine->OnTapiDial = [](TKalder*, std::string& n) { n = "0476123456"; };
    simu = new TSimuModemQuorvane(racine.get());
    bout = Bout(simu, false);
    // The simulator's answers are written back through the pseudo-terminal, so they travel the
    // modem's way to the root's port.
    bout->Send = [this](const std::string& octets) { ligne.Write(octets); };
    // What the modem passes on in data mode reaches the simulator in this thread.
    fenetre = AllocateHWnd([this](TMessage&) {
      std::string octets;
      {
        std::lock_guard<std::mutex> g(attente);
        octets.swap(arrivees);
      }
      if (!octets.empty()) bout->Received(octets);
    });
    // Appends what the modem passes on, clears it, and posts one message to wake the window; bytes
    // from several calls may be delivered by a single message.
    modem.Distant = [this](std::string& octets) {
      std::lock_guard<std::mutex> g(attente);
      arrivees += octets;
      octets.clear();
      PostMessage(fenetre, WM_USER, 0, 0);
      return std::string();
    };
  }
  ~RacineModem() override {
    // The modem is stopped before its window is freed, so no Distant call is left to post to a
    // freed window.
    modem.Arreter();
    DeallocateHWnd(fenetre);
  }
  TModemAT modem{ligne};
  TSimu* simu;
  std::unique_ptr<SimulateurAuBout> bout;
  std::mutex attente;
  std::string arrivees;
  HWND fenetre;
};

TEST_F(RacineModem, ConcentratorDetectedThroughADataCall) {
  ASSERT_TRUE(racine->Connecter()) << racine->Erreurs.Text();
  // The modem dialogue runs on its own; detection then needs time to pass.
  ASSERT_TRUE(ProcessEventsUntil([this] { return racine->NbEnfants() == 1; }));
  ASSERT_TRUE(Mener([this] { return connexions > 0; }, 60000));
  auto* conc = dynamic_cast<TQuorvane*>(racine->Enfant(0)->Enfant(0));
  ASSERT_NE(conc, nullptr);
  EXPECT_EQ(conc->NbEnfants(), 7);
  EXPECT_EQ(conc->Station(0)->AdresseAffichee, "76123456");
  // The root reports the port number of the pseudo-terminal, 7.
  EXPECT_EQ(racine->NumeroPortCom(), 7);
  racine->Deconnecter();
  ASSERT_TRUE(ProcessEventsUntil([this] { return !racine->Actif(); }));
  // Disconnecting from the root ends with ATH to the modem.
  EXPECT_EQ(modem.Commandes().back(), "ATH");
}

}  // namespace
