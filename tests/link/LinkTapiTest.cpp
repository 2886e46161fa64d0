// The modem device on the loopback telephony provider: what the root and a
// user see of a call sequence, in order, with the retry wait on a fake clock.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "link/LinkDispatcher.h"
#include "link/LinkErrors.h"
#include "link/LinkTapi.h"
#include "platform/tapi/TapiLoopback.h"
#include "platform/win/Timers.h"
#include "tests/support/EventLoop.h"

namespace {

// Sends back whatever it gets, and keeps it.
struct Echo : TTapiLoopbackPeer {
  explicit Echo(std::string* seen) : seen_(seen) {}
  void Received(const std::string& bytes) override {
    *seen_ += bytes;
    // Send may be unset, and then the bytes are only recorded in seen_.
    if (Send) Send(bytes);
  }
  std::string* seen_;
};

// Each test gets a loopback provider whose peers echo and record into peerSaw, a port switched to
// TAPI mode on, and a device on the line named "Loopback Modem". The device's log codes and events
// go by name into journal, so tests compare their exact order.
struct TapiCall : testing::Test {
  TapiCall() {
    // The number and the voice flag are ignored; every call gets a fresh Echo that writes into
    // peerSaw.
    loop.PeerFactory = [this](const std::string&, bool) { return std::make_unique<Echo>(&peerSaw); };
    port->SetAutoOpen(false);
    port->SetTapiMode(tmOn);
    tapi->ComPort = port;
    tapi->SetSelectedDevice("Loopback Modem");
    // Log codes are stored under their names, so entries such as "ltapiDial" sit in one list with
    // the event names pushed by the handlers below.
    tapi->OnTapiLog = [this](TComponent*, TTapiLogCode c) { journal.push_back(TapiLogCodeName(c)); };
    tapi->OnTapiConnect = [this](TComponent*) { journal.push_back("OnTapiConnect"); };
    tapi->OnTapiPortOpen = [this](TComponent*) { journal.push_back("OnTapiPortOpen"); };
    tapi->OnTapiPortClose = [this](TComponent*) { journal.push_back("OnTapiPortClose"); };
    tapi->OnTapiFail = [this](TComponent*) { journal.push_back("OnTapiFail"); };
    // Only status events with message 32 and first parameter 8 are counted.
    // FailingNumberIsDialledMaxAttemptsTimes expects one of them per second of each retry wait.
    tapi->OnTapiStatus = [this](TComponent*, bool, bool, int, int message, int p1, int, int) {
      if (message == 32 && p1 == 8) ++waitingSeconds;
    };
  }
  ~TapiCall() override {
    // The device hangs up on its way out: nobody is listening by then.
    tapi->OnTapiLog = nullptr;
    tapi->OnTapiDTMF = nullptr;
    tapi->OnTapiStatus = nullptr;
  }
  // Counts whole-entry matches only, so "ltapiDial" does not count "ltapiDialFail".
  int Count(const std::string& what) const { return int(std::count(journal.begin(), journal.end(), what)); }
  // Seconds pass on the fake clock, one timer tick at a time, each followed
  // by what it caused in the telephony layer.
  void Wait(int seconds) {
    for (int s = 0; s < seconds; ++s) {
      // One step is 1000 on the fake clock. With RetryWait set to 60, a retry therefore needs 60
      // steps, which is why tests call Wait(59) and then Wait(1).
      clock.Advance(1000);
      DispatchPostedMessages();
    }
  }

  TFakeClock clock;
  // The provider is declared before the device, so its lines are there when TLinkTapiDevice is
  // built: TapiLines reads DeviceList straight after construction.
  TTapiLoopback loop;
  TComponent owner{nullptr};
  // port and tapi are created with owner and are not deleted by the fixture.
  TLinkComPort* port = new TLinkComPort(&owner);
  TLinkTapiDevice* tapi = new TLinkTapiDevice(&owner);
  std::vector<std::string> journal;
  std::string peerSaw;
  int waitingSeconds = 0;
};

using Journal = std::vector<std::string>;

TEST_F(TapiCall, DataCallConnectsOnTheCallsDescriptorAndEndsOnCancel) {
  tapi->Dial("0476123456");
  ASSERT_TRUE(ProcessEventsUntil([this] { return Count("OnTapiConnect") == 1; }));
  // The port is opened on the call before OnTapiConnect fires, so a handler of that event finds it
  // open.
  EXPECT_EQ(journal, (Journal{"ltapiCallStart", "ltapiDial", "ltapiConnect", "OnTapiPortOpen", "OnTapiConnect"}));
  EXPECT_EQ(tapi->GetCallState(), 8);
  ASSERT_TRUE(port->Open());
  // The dispatcher opened on the call carries the line's name, not a COM port name.
  EXPECT_EQ(port->Dispatcher()->DeviceName, "Loopback Modem");

  // The data path runs through the call, both ways.
  std::string got;
  // Each trigger hands over n waiting bytes. The echo peer sends everything back, so got fills
  // with what was put out.
  port->SetOnTriggerAvail([&](TComponent*, uint16_t n) {
    for (int i = 0; i < n; ++i) got += port->GetChar();
  });
  // The literal is split in two because "\x0250" would be read as one hex escape taking every hex
  // digit after \x.
  port->PutString("\x02" "50\x03");
  ASSERT_TRUE(ProcessEventsUntil([&] { return got == "\x02" "50\x03"; }));
  EXPECT_EQ(peerSaw, "\x02" "50\x03");

  journal.clear();
  tapi->CancelCall();
  ASSERT_TRUE(ProcessEventsUntil([this] { return Count("OnTapiPortClose") == 1; }));
  // A cancel is logged first, then the drop and the end of the sequence, and the port closes last.
  EXPECT_EQ(journal, (Journal{"ltapiCancel", "ltapiDrop", "ltapiCallFinish", "OnTapiPortClose"}));
  EXPECT_FALSE(port->Open());
  EXPECT_EQ(tapi->GetCallState(), 0);
  // Besides the state going back to 0, the loopback line itself is down after the cancel.
  EXPECT_FALSE(loop.CallUp());
}

TEST_F(TapiCall, RemoteHangUpEndsTheSequenceWithoutAnotherAttempt) {
  tapi->Dial("0476123456");
  ASSERT_TRUE(ProcessEventsUntil([this] { return Count("OnTapiConnect") == 1; }));
  journal.clear();
  loop.HangUpRemote();
  ASSERT_TRUE(ProcessEventsUntil([this] { return Count("OnTapiPortClose") == 1; }));
  // A remote hang-up logs no ltapiCancel. The two minutes waited afterwards bring no second number
  // into Dialled.
  EXPECT_EQ(journal, (Journal{"ltapiDrop", "ltapiCallFinish", "OnTapiPortClose"}));
  Wait(120);
  EXPECT_EQ(loop.Dialled.size(), 1u);
}

// Failing calls: each attempt logs ltapiDial; between two, RetryWait seconds
// with one status event per waiting second; then one final report.
TEST_F(TapiCall, FailingNumberIsDialledMaxAttemptsTimes) {
  struct Case {
    TLoopbackScript script;
    int attempts;
    // One ltapiBusy per attempt for Busy and none for the other scripts, so the expected total is
    // busy times attempts.
    int busy;  // ltapiBusy per attempt
  } cases[] = {
      {TLoopbackScript::Busy, 3, 1},
      {TLoopbackScript::Busy, 1, 1},
      {TLoopbackScript::NoAnswer, 2, 0},
      {TLoopbackScript::NoDialtone, 2, 0},
  };
  for (const Case& c : cases) {
    // Tags failures with the script's enum value times ten plus the attempt count, so the two Busy
    // cases (3 and 1 attempts) can be told apart.
    SCOPED_TRACE(int(c.script) * 10 + c.attempts);
    // The fixture is shared by every case in the loop, so the journal, the counter and the list of
    // dialled numbers start empty each time.
    journal.clear();
    waitingSeconds = 0;
    loop.Dialled.clear();
    loop.Script("555", c.script);
    tapi->MaxAttempts = uint16_t(c.attempts);
    tapi->RetryWait = 60;
    tapi->Dial("555");
    // The drop of the first attempt starts the first retry wait.
    ASSERT_TRUE(ProcessEventsUntil([this] { return Count("ltapiDrop") == 1; }));
    // Example with 3 attempts: a takes 1 and 2. After 59 seconds Dialled still holds a numbers;
    // the 60th second brings the next dial and its drop. That gives 3 dials in all.
    for (int a = 1; a < c.attempts; ++a) {
      Wait(59);
      EXPECT_EQ(int(loop.Dialled.size()), a) << "not before the wait is over";
      Wait(1);
      ASSERT_TRUE(ProcessEventsUntil([&] { return Count("ltapiDrop") == a + 1; }));
    }
    ASSERT_TRUE(ProcessEventsUntil([this] { return Count("OnTapiFail") == 1; }));
    EXPECT_EQ(int(loop.Dialled.size()), c.attempts);
    EXPECT_EQ(Count("ltapiDial"), c.attempts);
    EXPECT_EQ(Count("ltapiCallStart"), 1);
    EXPECT_EQ(Count("ltapiBusy"), c.busy * c.attempts);
    // With 3 attempts this is 118. The second that starts each retry brings no counted status.
    EXPECT_EQ(waitingSeconds, 59 * (c.attempts - 1));
    EXPECT_EQ(Count("ltapiCallFinish"), 1);
    // The dial failure is reported once, at the end of the whole sequence, not after each attempt.
    EXPECT_EQ(Count("ltapiDialFail"), 1);
    EXPECT_EQ(Count("ltapiConnect"), 0);
    EXPECT_EQ(journal.back(), "OnTapiFail");
    EXPECT_EQ(tapi->GetCallState(), 0);
  }
}

TEST_F(TapiCall, CancelDuringTheRetryWaitEndsTheSequence) {
  loop.Script("555", TLoopbackScript::Busy);
  tapi->Dial("555");
  ASSERT_TRUE(ProcessEventsUntil([this] { return Count("ltapiDrop") == 1; }));
  // Ten seconds into the 60-second wait, so the retry has not fired yet.
  Wait(10);
  tapi->CancelCall();
  ASSERT_TRUE(ProcessEventsUntil([this] { return Count("OnTapiFail") == 1; }));
  // The cancel comes after the first drop and still ends with ltapiDialFail and OnTapiFail. The
  // two minutes waited afterwards show the retry timer is gone.
  EXPECT_EQ(journal, (Journal{"ltapiCallStart", "ltapiDial", "ltapiBusy", "ltapiDrop", "ltapiCancel",
                              "ltapiCallFinish", "ltapiDialFail", "OnTapiFail"}));
  Wait(120);
  EXPECT_EQ(loop.Dialled.size(), 1u);
  EXPECT_EQ(Count("OnTapiFail"), 1);
}

TEST_F(TapiCall, MakeCallFailingAtOnce) {
  loop.Script("555", TLoopbackScript::FailAtOnce);
  // Without OnTapiFail the caller hears of it through the exception.
  TNotifyEvent onFail = std::move(tapi->OnTapiFail);
  tapi->OnTapiFail = nullptr;
  EXPECT_THROW(tapi->Dial("555"), ETapiCallUnavail);
  // ltapiDialFail is logged twice: once for the failed attempt, before its drop, and once as the
  // final report after ltapiCallFinish.
  EXPECT_EQ(journal, (Journal{"ltapiCallStart", "ltapiDial", "ltapiDialFail", "ltapiDrop", "ltapiCallFinish",
                              "ltapiDialFail"}));
  // The line's error code stays readable after the exception.
  EXPECT_EQ(tapi->LastError(), LINEERR_CALLUNAVAIL);

  // With OnTapiFail assigned, that event tells it, once.
  tapi->OnTapiFail = onFail;
  journal.clear();
  // With the event assigned, Dial returns instead of throwing.
  tapi->Dial("555");
  ASSERT_TRUE(ProcessEventsUntil([this] { return Count("OnTapiFail") == 1; }));
  EXPECT_EQ(Count("ltapiCallFinish"), 1);
  Wait(120);
  EXPECT_EQ(Count("OnTapiFail"), 1);
  // One entry per Dial: neither call that failed at once led to another attempt in the two minutes
  // waited.
  EXPECT_EQ(loop.Dialled.size(), 2u);
}

TEST_F(TapiCall, MakeCallNeverAnsweredIsAFailure) {
  loop.Script("555", TLoopbackScript::NeverReply);
  tapi->MaxAttempts = 1;
  // Time runs out while the device waits for the reply.
  HWND horloger = AllocateHWnd([this](TMessage&) { clock.Advance(tapi->ReplyTimeout + 1); });
  PostMessage(horloger, WM_USER, 0, 0);
  tapi->Dial("555");
  DeallocateHWnd(horloger);
  ASSERT_TRUE(ProcessEventsUntil([this] { return Count("OnTapiFail") == 1; }));
  EXPECT_EQ(Count("ltapiConnect"), 0);
  EXPECT_EQ(Count("ltapiCallFinish"), 1);
  EXPECT_EQ(tapi->GetCallState(), 0);
  // No reply in time leaves no call up and the port closed.
  EXPECT_FALSE(port->Open());
}

TEST_F(TapiCall, PortThatCannotOpenOnTheCallIsADialFailure) {
  // Every attempt to build a dispatcher throws, so the port cannot open on the call that was made.
  port->SetDispatcherHook([](TLinkCustomComPort&) -> std::unique_ptr<TLinkBaseDispatcher> {
    throw ELinkException(ecNotOpenedByTapi);
  });
  tapi->MaxAttempts = 3;
  tapi->Dial("0476123456");
  ASSERT_TRUE(ProcessEventsUntil([this] { return Count("OnTapiFail") == 1; }));
  EXPECT_EQ(Count("OnTapiConnect"), 0);
  EXPECT_EQ(Count("ltapiConnect"), 0);
  EXPECT_EQ(Count("ltapiCallFinish"), 1);
  EXPECT_EQ(tapi->GetCallState(), 0);
  // Even with three attempts allowed, this failure ends the sequence after one dial. The call is
  // dropped rather than left up.
  EXPECT_FALSE(loop.CallUp()) << "the paid call is dropped";
  Wait(120);
  EXPECT_EQ(loop.Dialled.size(), 1u);
}

TEST_F(TapiCall, LineGoneBeforeTheNextAttemptStillEndsTheSequenceOnce) {
  // A second provider with one line. Its line reaches DeviceList through events, which is why the
  // test waits for it.
  auto extra = std::make_unique<TTapiLoopback>(std::vector<TTapiLineInfo>{
      {"Extra", "", LINEMEDIAMODE_DATAMODEM, LINEFEATURE_MAKECALL}});
  ASSERT_TRUE(ProcessEventsUntil([this] { return tapi->DeviceList().IndexOf("Extra") >= 0; }));
  extra->Script("555", TLoopbackScript::Busy);
  tapi->SetSelectedDevice("Extra");
  tapi->Dial("555");
  ASSERT_TRUE(ProcessEventsUntil([this] { return Count("ltapiDrop") == 1; }));
  // Destroying the provider removes its line during the retry wait.
  extra.reset();
  Wait(60);  // the retry finds no line, and no dialog to choose one
  ASSERT_TRUE(ProcessEventsUntil([this] { return Count("OnTapiFail") == 1; }));
  EXPECT_EQ(Count("ltapiCallFinish"), 1);
  EXPECT_EQ(Count("ltapiDialFail"), 1);
  // Nothing is left scheduled after the final report.
  EXPECT_FALSE(tapi->RetryPending());
}

TEST_F(TapiCall, DialRefusals) {
  tapi->Dial("0476123456");
  ASSERT_TRUE(ProcessEventsUntil([this] { return Count("OnTapiConnect") == 1; }));
  // A second Dial while a call is up is refused.
  EXPECT_THROW(tapi->Dial("0476123456"), ETapiBusy);
  tapi->CancelCall();

  // The checks are met one at a time. Voice enabled without a port gives EPortNotAssigned.
  tapi->ComPort = nullptr;
  tapi->SetEnableVoice(true);
  EXPECT_THROW(tapi->Dial("1"), EPortNotAssigned);
  tapi->SetEnableVoice(false);
  tapi->ComPort = port;
  port->SetTapiMode(tmOff);
  // A port with TAPI mode off gives ETapiNotSet.
  EXPECT_THROW(tapi->Dial("1"), ETapiNotSet);
  port->SetTapiMode(tmAuto);
  tapi->SetSelectedDevice("No Such Modem");
  // Both dialogs are turned off, so an unknown device throws instead of asking the user to choose.
  tapi->ShowTapiDevices = tapi->ShowPorts = false;
  EXPECT_THROW(tapi->Dial("1"), ETapiNoSelect);
  // The refused Dial still switched the port from tmAuto to tmOn.
  EXPECT_EQ(port->TapiMode(), tmOn);
}

// ---- voice calls

struct Unit : TTapiLoopbackPeer {
  // Replies "#0042*" to whatever digits it hears, and sends 14 digits as soon as the call
  // connects.
  explicit Unit(std::string* heard) : heard_(heard) {}
  void Received(const std::string& digits) override {
    *heard_ += digits;
    if (Send) Send("#0042*");
  }
  void Connected() override { Send("12345678020340"); }
  std::string* heard_;
};

struct TapiVoiceCall : TapiCall {
  TapiVoiceCall() {
    // The factory fails the test if the call reaches the peer as a data call.
    loop.PeerFactory = [this](const std::string&, bool voice) {
      EXPECT_TRUE(voice);
      return std::make_unique<Unit>(&peerSaw);
    };
    tapi->OnTapiDTMF = [this](TComponent*, char d, int) { digits += d; };
    tapi->SetEnableVoice(true);
  }
  std::string digits;
};

TEST_F(TapiVoiceCall, DigitsGoOutAsTonesAndComeBackThroughOnTapiDTMF) {
  ASSERT_TRUE(tapi->EnableVoice());
  tapi->Dial("0476123456");
  // Each of the 14 digits sent on connect comes through OnTapiDTMF and is logged as
  // ltapiReceivedDigit.
  ASSERT_TRUE(ProcessEventsUntil([this] { return digits == "12345678020340"; }));
  EXPECT_FALSE(port->Open()) << "a voice call leaves the port alone";
  EXPECT_EQ(Count("ltapiReceivedDigit"), 14);
  tapi->SendTone("#007*");
  // SendTone reaches the peer before it returns: peerSaw is checked with no event loop run.
  EXPECT_EQ(peerSaw, "#007*");
  // 14 digits plus the 6 of the reply gives 20.
  ASSERT_TRUE(ProcessEventsUntil([this] { return digits.size() == 20; }));
  EXPECT_EQ(digits.substr(14), "#0042*");

  // A space or a zero is no digit, but still a report.
  tapi->LineMonitorDigits(0, ' ', LINEDIGITMODE_DTMF, 0);
  tapi->LineMonitorDigits(0, 0, LINEDIGITMODE_DTMF, 0);
  EXPECT_EQ(digits.size(), 20u);
  // 20 digits plus the two reports just made gives 22, while digits stays at 20.
  EXPECT_EQ(Count("ltapiReceivedDigit"), 22);
}

TEST_F(TapiVoiceCall, ToneAndVoiceChecks) {
  tapi->SetEnableVoice(false);
  tapi->SendTone("#1*");  // no voice call: nothing, and no error
  EXPECT_EQ(loop.DigitsSent, "");

  // The data-only provider exists only within this scope. Its line takes data calls but not voice.
  TTapiLoopback dataOnly({{"Data Only", "", LINEMEDIAMODE_DATAMODEM, LINEFEATURE_MAKECALL}});
  tapi->SetSelectedDevice("Data Only");
  EXPECT_THROW(tapi->SetEnableVoice(true), ETapiVoiceNotSupported);
  // The refused switch leaves voice off.
  EXPECT_FALSE(tapi->EnableVoice());
}

// ---- lines, history

TEST(TapiLines, ListKeepsUsableLinesWithTheirDeviceIDs) {
  // By default only lines with the data modem media mode and the make-call feature, and a name,
  // are listed. Of these five, that is "Modem COM12" (device 2) and "Long Port" (device 4).
  TTapiLoopback loop({{"Voice Only", "", LINEMEDIAMODE_AUTOMATEDVOICE, LINEFEATURE_MAKECALL},
                      {"No Dialling", "", LINEMEDIAMODE_DATAMODEM, 0},
                      {"Modem COM12", "COM12", LINEMEDIAMODE_DATAMODEM, LINEFEATURE_MAKECALL},
                      {"", "", LINEMEDIAMODE_DATAMODEM, LINEFEATURE_MAKECALL},
                      {"Long Port", "COM1234567890", LINEMEDIAMODE_DATAMODEM, LINEFEATURE_MAKECALL}});
  TComponent owner(nullptr);
  auto* tapi = new TLinkTapiDevice(&owner);
  ASSERT_EQ(tapi->DeviceList().Count(), 2);
  EXPECT_EQ(tapi->DeviceList()[0], "Modem COM12");
  EXPECT_EQ(tapi->DeviceIdOf(0), 2u);
  EXPECT_EQ(tapi->DeviceIdOf(1), 4u);
  tapi->SetFilterUnsupportedDevices(false);
  // Without the filter, four lines are listed: the five minus the one with no name.
  EXPECT_EQ(tapi->DeviceList().Count(), 4);

  tapi->SetSelectedDevice("Modem COM12");
  EXPECT_EQ(tapi->GetComNumber(), 12);
  tapi->SetSelectedDevice("Long Port");
  // "COM1234567890" cut to 10 bytes is "COM1234567", which gives 1234567.
  EXPECT_EQ(tapi->GetComNumber(), 1234567) << "the name is cut to 10 bytes";
  tapi->SetSelectedDevice("Voice Only");
  // A line with no port name gives 0.
  EXPECT_EQ(tapi->GetComNumber(), 0);

  // A line announced that the layer does not have changes nothing.
  int before = tapi->DeviceCount();
  // Device 1000 does not exist in the provider, so nothing is added.
  tapi->LineCreate(0, 1000, 0, 0);
  EXPECT_EQ(tapi->DeviceCount(), before);
}

TEST_F(TapiCall, HistoryFileHasALinePerStepOfTheCall) {
  // history is created with owner and is deleted by hand at the end of the test.
  auto* history = new TLinkTapiLog(&owner);
  history->TapiHistoryName = "calls.his";
  tapi->SetTapiLog(history);
  EXPECT_EQ(history->TapiDevice(), tapi);
  tapi->Dial("0476123456");
  ASSERT_TRUE(ProcessEventsUntil([this] { return Count("OnTapiConnect") == 1; }));
  tapi->CancelCall();
  std::ifstream in(history->FileName());
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);)
    lines.push_back(line.empty() ? line : line.substr(line.find(" : ") + 3));
  EXPECT_EQ(lines, (Journal{"call started", "  dialing 0476123456", "  connected", "  cancelled", "  dropped",
                            "call finished", ""}));

  history->TapiHistoryName = "";
  // With an empty file name, UpdateLog neither writes nor throws.
  history->UpdateLog(ltapiCallStart);  // nothing written, nothing raised
  delete history;
  // Deleting the log detaches it from the device.
  EXPECT_EQ(tapi->TapiLog(), nullptr);
}

}  // namespace
