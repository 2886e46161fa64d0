// The AT-command modem provider against a simulated modem on a
// pseudo-terminal: the command and result-code sequences, the hand-over of
// a data call to the port, hang-up, voice digits, and a concentrator
// detected through a data call.
#include <gtest/gtest.h>

#include <mutex>

#include "core/Quorvane.h"
#include "core/SimuQuorvane.h"
#include "link/LinkDispatcher.h"
#include "link/LinkTapi.h"
#include "platform/tapi/TapiModem.h"
#include "tests/core/EchangesSimules.h"
#include "tests/platform/tapi/SimulateurAuBout.h"
#include "tests/support/EventLoop.h"
#include "tests/support/PtyLine.h"

namespace {

constexpr char DLE = 0x10;

// A Hayes modem: commands end with CR, ATD answers with the result code the
// test gave for the number (CONNECT 9600 by default), and after CONNECT the
// bytes are data until the escape. Runs in the line's device thread.
struct ModemSimule {
  explicit ModemSimule(TPtyLine& ligne)
      : device(ligne, [this](std::string& in, TPtyLine&) { return Repondre(in); }) {}

  std::string Repondre(std::string& in) {
    std::lock_guard<std::mutex> g(mutex);
    std::string out;
    if (donnees) {
      size_t echap = in.find("+++");
      std::string avant = in.substr(0, echap);
      in.erase(0, echap == std::string::npos ? in.size() : echap + 3);
      if (!avant.empty()) {
        recues += avant;
        if (versUI) versUI(avant);
      }
      if (echap == std::string::npos) return out;
      donnees = false;
      commandes.push_back("+++");
      out += "\r\nOK\r\n";
    }
    for (size_t cr; (cr = in.find('\r')) != std::string::npos;) {
      std::string c = in.substr(0, cr);
      in.erase(0, cr + 1);
      if (c.empty()) continue;
      commandes.push_back(c);
      if (c.rfind("ATD", 0) == 0) {
        std::string numero = c.substr(3);
        auto r = resultats.find(numero);
        std::string code = r == resultats.end() ? "CONNECT 9600" : r->second;
        out += "\r\n" + code + "\r\n";
        if (code.rfind("CONNECT", 0) == 0) {
          donnees = true;
          return out;
        }
      } else if (c.rfind("AT+VTS=", 0) == 0) {
        out += std::string("\r\nOK\r\n") + DLE + '4' + DLE + '2';
      } else {
        out += "\r\nOK\r\n";
      }
    }
    return out;
  }
  std::vector<std::string> Commandes() {
    std::lock_guard<std::mutex> g(mutex);
    return commandes;
  }

  std::mutex mutex;
  std::vector<std::string> commandes;
  std::map<std::string, std::string> resultats;
  std::string recues;
  bool donnees = false;
  std::function<void(const std::string&)> versUI;  // called in the device thread
  TPtyDevice device;
};

struct Modems {
  Modems() {
    modems.GuardMs = 20;
    modems.CommandTimeoutMs = 3000;
  }
  TPtyLine ligne{7};
  TTapiModems modems{{{"Test Modem", "COM7", "&K0"}}};
};

struct ModemAT : testing::Test, Modems {
  ModemAT() {
    port->SetAutoOpen(false);
    port->SetTapiMode(tmOn);
    tapi->ComPort = port;
    tapi->MaxAttempts = 1;
    tapi->SetSelectedDevice("Test Modem");
    tapi->OnTapiLog = [this](TComponent*, TTapiLogCode c) { journal.push_back(c); };
  }
  ~ModemAT() override { tapi->OnTapiLog = nullptr; }
  bool Fini() const { return !journal.empty() && journal.back() == ltapiCallFinish; }
  bool Vu(TTapiLogCode c) const { return std::find(journal.begin(), journal.end(), c) != journal.end(); }

  ModemSimule modem{ligne};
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
    modem.resultats["555"] = c.code;
    tapi->Dial("555");
    ASSERT_TRUE(ProcessEventsUntil([this] { return Vu(ltapiDialFail) && Vu(ltapiCallFinish); }));
    EXPECT_EQ(Vu(ltapiBusy), c.code == "BUSY");
    EXPECT_FALSE(Vu(ltapiConnect));
    if (c.mode) {
      EXPECT_EQ(tapi->LastError(), c.mode);
    }
    EXPECT_EQ(tapi->GetCallState(), 0);
  }
  auto commandes = modem.Commandes();
  EXPECT_EQ(std::vector<std::string>(commandes.begin(), commandes.begin() + 3),
            (std::vector<std::string>{"ATE0V1", "AT&K0", "ATD555"}));
}

TEST_F(ModemAT, DataCallHandsTheLineToThePortAndHangsUpWithTheEscape) {
  tapi->Dial("0476123456");
  ASSERT_TRUE(ProcessEventsUntil([this] { return Vu(ltapiConnect); }));
  ASSERT_TRUE(port->Open());
  port->PutString("\x13\x02" "50\x03");
  ASSERT_TRUE(ProcessEventsUntil([this] {
    std::lock_guard<std::mutex> g(modem.mutex);
    return modem.recues == "\x13\x02" "50\x03";
  }));

  tapi->CancelCall();
  ASSERT_TRUE(ProcessEventsUntil([this] { return Fini(); }));
  EXPECT_FALSE(port->Open());
  EXPECT_EQ(modem.Commandes(),
            (std::vector<std::string>{"ATE0V1", "AT&K0", "ATD0476123456", "+++", "ATH"}));
  EXPECT_EQ(journal, (std::vector<TTapiLogCode>{ltapiCallStart, ltapiDial, ltapiConnect, ltapiCancel, ltapiDrop,
                                                ltapiCallFinish}));
}

TEST_F(ModemAT, VoiceCallSendsTonesAndReadsShieldedDigits) {
  std::string chiffres;
  tapi->OnTapiDTMF = [&](TComponent*, char d, int) { chiffres += d; };
  tapi->SetEnableVoice(true);
  modem.resultats["0476123456;"] = "VCON";
  tapi->Dial("0476123456");
  ASSERT_TRUE(ProcessEventsUntil([this] { return Vu(ltapiConnect); }));
  EXPECT_FALSE(port->Open());
  tapi->SendTone("#007*");
  ASSERT_TRUE(ProcessEventsUntil([&] { return chiffres == "42"; }));
  tapi->CancelCall();
  ASSERT_TRUE(ProcessEventsUntil([this] { return Fini(); }));
  EXPECT_EQ(modem.Commandes(), (std::vector<std::string>{"ATE0V1", "AT&K0", "AT+FCLASS=8", "ATD0476123456;",
                                                        "AT+VTS=#,0,0,7,*", "ATH"}));
  tapi->OnTapiDTMF = nullptr;
}

// ---- the root through the modem

struct RacineModem : testing::Test, Modems, AppelSimule {
  RacineModem() {
    racine->Device = "Test Modem";
    racine->OnTapiDial = [](TKalder*, std::string& n) { n = "0476123456"; };
    simu = new TSimuModemQuorvane(racine.get());
    bout = Bout(simu, false);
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
    modem.versUI = [this](const std::string& octets) {
      std::lock_guard<std::mutex> g(attente);
      arrivees += octets;
      PostMessage(fenetre, WM_USER, 0, 0);
    };
  }
  ~RacineModem() override {
    modem.device.Stop();
    DeallocateHWnd(fenetre);
  }
  ModemSimule modem{ligne};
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
  EXPECT_EQ(racine->NumeroPortCom(), 7);
  racine->Deconnecter();
  ASSERT_TRUE(ProcessEventsUntil([this] { return !racine->Actif(); }));
  EXPECT_EQ(modem.Commandes().back(), "ATH");
}

}  // namespace
