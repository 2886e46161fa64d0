// The port component on a real line: a pseudo-terminal whose master side
// plays the controller.
#include "link/LinkPort.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

#include "tests/support/PtyLine.h"
#include "link/LinkDispatcher.h"
#include "link/LinkErrors.h"
#include "link/LinkProbe.h"
#include "tests/support/EventLoop.h"

namespace {

// Number of the pseudo-terminal standing as a COM port; the ComNumber test also uses kCom + 1.
constexpr int kCom = 3;

// A port on COM3 (a pseudo-terminal) set up as the root sets up its own.
struct PtyPort : testing::Test {
  // The line is declared before the port, so COM3 exists when SetComNumber runs. Members are
  // destroyed in reverse order, so the port goes before the line.
  TPtyLine line{kCom};
  std::unique_ptr<TLinkComPort> port = std::make_unique<TLinkComPort>(nullptr);
  std::string received;

  // Set-up as the root does it: no auto-open, no telephony, no flow control and DTR low, so each
  // test opens the port explicitly.
  void SetUp() override {
    port->SetAutoOpen(false);
    port->SetTapiMode(tmOff);
    port->SetHWFlowOptions({});
    port->SetSWFlowOptions(swfNone);
    port->SetDTR(false);
    port->SetComNumber(kCom);
  }
  // The root's receive handler: takes exactly Count bytes.
  void ReadInHandler() {
    // Takes exactly the count offered; taking fewer leaves bytes to be offered again, as
    // BytesNotTakenAreOfferedAgain shows.
    port->SetOnTriggerAvail([this](TComponent*, uint16_t count) {
      for (int i = 0; i < count; ++i) received += port->GetChar();
    });
  }
  void Open() {
    port->SetOpen(true);
    ASSERT_EQ(port->State(), TPortState::psOpen);
  }
};

// The count includes "." and "..", and the descriptor opendir holds. It is only compared with
// another count taken the same way, so those extras cancel out.
size_t OpenDescriptors() {
  size_t n = 0;
  if (DIR* d = opendir("/proc/self/fd")) {
    while (readdir(d)) ++n;
    closedir(d);
  }
  return n;
}

// Waits, without running the event loop, until the port's threads have put
// `count` bytes in the ring: the notification for them is then queued and
// not yet handled.
bool RingHolds(TLinkCustomComPort& port, uint32_t count) {
  // Spins with yield, bounded at 2,000,000 tries, so a port that never fills the ring fails the
  // ASSERT instead of hanging.
  for (int i = 0; i < 2'000'000; ++i) {
    if (port.Dispatcher()->InBuffUsed() >= count) return true;
    std::this_thread::yield();
  }
  return false;
}

// Runs the event loop until everything posted so far has been handled.
void HandlePosted() {
  // The marker's message is posted last. Posted messages are handled in order, so when it arrives
  // everything posted before it has been handled.
  bool done = false;
  HWND marker = AllocateHWnd([&](TMessage&) { done = true; });
  PostMessage(marker, WM_USER, 0, 0);
  ProcessEventsUntil([&] { return done; });
  // Releases the marker so no callback capturing the local done outlives this frame.
  DeallocateHWnd(marker);
}

}  // namespace

// ---- Receiving ----

TEST_F(PtyPort, EveryByteArrivesOnceAndInOrderAcrossChunksAndRingWraps) {
  ReadInHandler();
  Open();
  const size_t total = 300'000;  // many times the 8192-byte ring
  TPtyStreamer streamer(line, total);
  // Allows up to 60 seconds. Comparing with Pattern catches any byte lost, repeated or out of
  // order, and the streamed size shows how far delivery got.
  ASSERT_TRUE(ProcessEventsUntil([&] { return received.size() >= total; }, 60000)) << received.size();
  EXPECT_EQ(received, TPtyStreamer::Pattern(total));
}

// The handler takes nothing until reading is set. The ring fills to RxRingSize, and the port must
// then stop reading the line instead of dropping bytes.
TEST_F(PtyPort, AFullRingHoldsTheSenderBackAndLosesNothing) {
  bool reading = false;
  port->SetOnTriggerAvail([&](TComponent*, uint16_t count) {
    if (!reading) return;  // takes nothing: the bytes stay
    for (int i = 0; i < count; ++i) received += port->GetChar();
  });
  Open();
  const size_t total = 40'000;
  TPtyStreamer streamer(line, total);
  ASSERT_TRUE(ProcessEventsUntil([&] { return port->InBuffUsed() == RxRingSize; }, 10000));
  EXPECT_LT(streamer.Sent.load(), total);  // the rest waits in the line
  reading = true;
  while (port->CharReady()) received += port->GetChar();
  ASSERT_TRUE(ProcessEventsUntil([&] { return received.size() >= total; }, 20000)) << received.size();
  EXPECT_EQ(received, TPtyStreamer::Pattern(total));
}

// Three bytes wait in the ring with no avail handler. Assigning the handler is expected to offer
// them without any new traffic.
TEST_F(PtyPort, BytesThatCameBeforeTheHandlerAreOfferedWhenItIsAssigned) {
  Open();
  ASSERT_TRUE(line.Write("abc"));
  ASSERT_TRUE(ProcessEventsUntil([&] { return port->InBuffUsed() == 3; }));
  ReadInHandler();
  EXPECT_TRUE(ProcessEventsUntil([&] { return received == "abc"; }));
}

// The handler takes one byte per offer.
TEST_F(PtyPort, BytesNotTakenAreOfferedAgainWithTheNextOnes) {
  std::vector<int> counts;
  port->SetOnTriggerAvail([&](TComponent*, uint16_t count) {
    counts.push_back(count);
    received += port->GetChar();  // one byte of those offered
  });
  Open();
  ASSERT_TRUE(line.Write("abcd"));
  ASSERT_TRUE(ProcessEventsUntil([&] { return counts.size() == 1; }));
  ASSERT_TRUE(line.Write("e"));
  ASSERT_TRUE(ProcessEventsUntil([&] { return counts.size() == 2; }));
  // "abcd" is offered as 4 and "a" taken. Then "e" arrives and the offer is 3 + 1 = 4 again,
  // leaving received as "ab".
  EXPECT_EQ(counts, (std::vector<int>{4, 4}));
  EXPECT_EQ(received, "ab");
}

// All 256 byte values, NUL and control characters included, must pass unchanged in each direction,
// so any translation on the line would show.
TEST_F(PtyPort, RawModePassesEveryByteValueBothWays) {
  std::string all;
  for (int i = 0; i < 256; ++i) all += char(i);
  ReadInHandler();
  Open();
  port->PutString(all);
  EXPECT_EQ(line.Read(256), all);
  ASSERT_TRUE(line.Write(all));
  ASSERT_TRUE(ProcessEventsUntil([&] { return received.size() >= 256; }));
  EXPECT_EQ(received, all);
}

TEST_F(PtyPort, APortWithoutEventsIsPolledFromItsOwnThread) {
  // As the flashing thread does: its own port, no owner, no events, opened
  // by the first write.
  TPtyDevice device(line, [](std::string& in, TPtyLine&) {
    // The device answers "ID\r" once "50" has arrived, then clears its input so it answers only
    // once.
    if (in.find("50") == std::string::npos) return std::string();
    in.clear();
    return std::string("ID\r");
  });
  std::string answer;
  // The port lives entirely inside this thread. Without an event loop, each pass either reads a
  // ready byte or calls ProcessCommunications to move data.
  std::thread flasher([&] {
    TLinkComPort own(nullptr);
    own.SetComNumber(kCom);
    own.SetBaud(9600);
    own.PutString("50");
    // The bound ends the thread if no answer ever comes, so join cannot hang.
    for (int i = 0; i < 5'000'000 && answer.size() < 3; ++i) {
      if (own.CharReady()) answer += own.GetChar();
      else own.ProcessCommunications();
    }
  });
  flasher.join();
  EXPECT_EQ(answer, "ID\r");
}

// ---- Closing ----

TEST_F(PtyPort, ClosingFromInsideTheHandlerCompletesAfterItReturns) {
  // Closing inside the handler only moves the port to psClosing, and GetChar then returns '\0'.
  // psClosed follows after the handler returns, even though the handler ran a nested event loop.
  bool closedEvent = false;
  TPortState inside = TPortState::psOpen;
  char afterClose = 'x';
  port->SetOnPortClose([&](TComponent*) { closedEvent = true; });
  port->SetOnTriggerAvail([&](TComponent*, uint16_t count) {
    for (int i = 0; i < count; ++i) received += port->GetChar();
    port->SetOpen(false);
    inside = port->State();
    afterClose = port->GetChar();  // nothing is delivered once closing
    HandlePosted();                // a handler may run an event loop (a message box)
  });
  Open();
  ASSERT_TRUE(line.Write("ok"));
  ASSERT_TRUE(ProcessEventsUntil([&] { return closedEvent; }));
  EXPECT_EQ(inside, TPortState::psClosing);
  EXPECT_EQ(afterClose, '\0');
  EXPECT_EQ(received, "ok");
  ASSERT_TRUE(ProcessEventsUntil([&] { return port->State() == TPortState::psClosed; }));
  EXPECT_FALSE(port->Open());
  // LiveCount 0 shows the dispatcher was freed, not just stopped.
  EXPECT_EQ(TLinkBaseDispatcher::LiveCount(), 0u);
}

// A close and a reopen requested inside the first offer leave the port open once the close
// completes. "b", written afterwards, must still follow "a".
TEST_F(PtyPort, OpeningWhileClosingReopensWhenTheCloseCompletes) {
  int calls = 0;
  port->SetOnTriggerAvail([&](TComponent*, uint16_t count) {
    for (int i = 0; i < count; ++i) received += port->GetChar();
    if (++calls == 1) {
      port->SetOpen(false);
      port->SetOpen(true);
    }
  });
  Open();
  ASSERT_TRUE(line.Write("a"));
  ASSERT_TRUE(ProcessEventsUntil([&] { return calls == 1 && port->State() == TPortState::psOpen; }));
  EXPECT_TRUE(port->Open());
  ASSERT_TRUE(line.Write("b"));
  EXPECT_TRUE(ProcessEventsUntil([&] { return received == "ab"; })) << received;
}

// The notification for "abc" is queued but unhandled when the port closes and reopens. When that
// stale notification is handled, it must not offer anything from the new ring.
TEST_F(PtyPort, ANotificationInFlightWhenThePortClosesDeliversNothing) {
  ReadInHandler();
  Open();
  ASSERT_TRUE(line.Write("abc"));
  // Ensures the bytes, and so the notification, exist before the close.
  ASSERT_TRUE(RingHolds(*port, 3));
  port->SetOpen(false);
  port->SetOpen(true);
  ASSERT_TRUE(line.Write("Z"));
  ASSERT_TRUE(ProcessEventsUntil([&] { return received.find('Z') != std::string::npos; }));
  EXPECT_EQ(received, "Z");  // neither the old bytes nor NULs for them
}

// Resets the port while a notification is queued; HandlePosted then runs the queue so the stale
// message reaches no handler.
TEST_F(PtyPort, DestroyingThePortWithEventsPendingDropsThem) {
  int calls = 0;
  port->SetOnTriggerAvail([&](TComponent*, uint16_t) { ++calls; });
  Open();
  ASSERT_TRUE(line.Write("abc"));
  ASSERT_TRUE(RingHolds(*port, 3));
  // Destroys the port while its notification is still posted.
  port.reset();
  HandlePosted();
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(TLinkBaseDispatcher::LiveCount(), 0u);
}

// The handler destroys the very port that is calling it.
TEST_F(PtyPort, DestroyingThePortFromItsOwnHandler) {
  port->SetOnTriggerAvail([&](TComponent*, uint16_t count) {
    for (int i = 0; i < count; ++i) received += port->GetChar();
    port.reset();
  });
  Open();
  ASSERT_TRUE(line.Write("x"));
  // Waits until the unique_ptr is empty, meaning the handler has run.
  ASSERT_TRUE(ProcessEventsUntil([&] { return !port; }));
  HandlePosted();
  EXPECT_EQ(received, "x");
  EXPECT_EQ(TLinkBaseDispatcher::LiveCount(), 0u);
}

// Checks that 300 open/close cycles under live traffic leave no dispatcher or file descriptor
// behind.
TEST_F(PtyPort, HundredsOfOpenAndCloseCyclesUnderTraffic) {
  ReadInHandler();
  size_t descriptors = OpenDescriptors();
  // A 2^40-byte stream never ends within the test, so traffic continues through every cycle.
  TPtyStreamer streamer(line, size_t(1) << 40);
  for (int cycle = 0; cycle < 300; ++cycle) {
    Open();
    size_t before = received.size();
    if (cycle % 10 == 0) {
      ASSERT_TRUE(ProcessEventsUntil([&] { return received.size() > before; }, 10000));
    }
    port->SetOpen(false);
    // SetOpen(false) outside a handler must reach psClosed at once.
    ASSERT_EQ(port->State(), TPortState::psClosed);
  }
  EXPECT_EQ(TLinkBaseDispatcher::LiveCount(), 0u);
  EXPECT_EQ(OpenDescriptors(), descriptors);
}

// ---- Opening ----

TEST_F(PtyPort, FailedOpensLeaveThePortClosed) {
  // A second descriptor on the slave side. It is locked only in the held-elsewhere case, to act as
  // another program.
  int held = open(line.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  struct Case {
    const char* what;
    uint16_t number;
    bool prompt;
    bool holdElsewhere;
    int code;
  } cases[] = {
      {"unknown port", 99, false, false, ecBadId},
      {"port held by another program", kCom, false, true, ecAlreadyOpen},
      {"number 0 without a prompt", 0, false, false, ecNoPortSelected},
      {"number 0 and no dialog to ask", 0, true, false, ecNoPortSelected},
  };
  for (const auto& c : cases) {
    port->SetComNumber(c.number);
    port->SetPromptForPort(c.prompt);
    if (c.holdElsewhere) {
      // LOCK_NB must succeed immediately; the port's open is then expected to fail with
      // ecAlreadyOpen.
      ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
    }
    try {
      port->SetOpen(true);
      ADD_FAILURE() << c.what << ": opened";
    } catch (const ELinkException& e) {
      EXPECT_EQ(e.ErrorCode, c.code) << c.what << ": " << e.what();
    }
    if (c.holdElsewhere) flock(held, LOCK_UN);
    // After each failure, State, Open() and LiveCount show nothing was left half-open.
    EXPECT_EQ(port->State(), TPortState::psClosed) << c.what;
    EXPECT_FALSE(port->Open()) << c.what;
    EXPECT_EQ(TLinkBaseDispatcher::LiveCount(), 0u) << c.what;
  }
  close(held);
}

TEST_F(PtyPort, ThePortDialogChoosesWhenTheNumberIsMissing) {
  // The installed dialog sets the number to kCom and returns true, so opening with number 0 and
  // PromptForPort picks COM3.
  SetComSelectDialog([](uint16_t& n) {
    n = kCom;
    return true;
  });
  port->SetComNumber(0);
  port->SetPromptForPort(true);
  Open();
  EXPECT_EQ(port->ComNumber(), kCom);
  // Clears the global dialog so later tests see none.
  SetComSelectDialog(nullptr);
}

// With AutoOpen off, PutString on a closed port throws ECommNotOpen. With it on, the same call
// opens the port and the bytes reach the master.
TEST_F(PtyPort, AutoOpenDecidesWhetherACallOpensThePort) {
  EXPECT_THROW(port->PutString("50"), ECommNotOpen);
  EXPECT_FALSE(port->Open());
  port->SetAutoOpen(true);
  port->PutString("50");
  EXPECT_TRUE(port->Open());
  EXPECT_EQ(line.Read(2), "50");
}

// In tmOn the port does not open the device itself. Without a handle SetOpen throws
// ENotOpenedByTapi; given one through SetComHandle, it uses that handle and reads back its 4800
// baud.
TEST_F(PtyPort, ALineATelephonyCallOpenedKeepsItsSettingsAndItsHandle) {
  port->SetTapiMode(tmOn);
  EXPECT_THROW(port->SetOpen(true), ENotOpenedByTapi);  // no handle yet
  EXPECT_EQ(port->State(), TPortState::psClosed);

  // Opens the slave and sets it raw at 4800, as the telephony layer would, before handing the
  // descriptor over.
  int call = open(line.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  termios t{};
  tcgetattr(call, &t);
  cfmakeraw(&t);
  cfsetspeed(&t, B4800);
  tcsetattr(call, TCSANOW, &t);
  port->SetComHandle(call);
  ReadInHandler();
  Open();
  EXPECT_EQ(port->Baud(), 4800);
  ASSERT_TRUE(line.Write("ok"));
  ASSERT_TRUE(ProcessEventsUntil([&] { return received == "ok"; }));
  port->SetOpen(false);
  EXPECT_NE(fcntl(call, F_GETFD), -1);  // still the telephony layer's
  close(call);
}

// ---- Sending ----

TEST_F(PtyPort, AStalledLineHoldsBytesAndRefusesWhatDoesNotFit) {
  // The ring is cut to 1024 bytes so it fills quickly once the driver's queue is full.
  port->SetOutSize(1024);
  Open();
  // The controller reads nothing: the driver's queue fills, then the ring.
  std::string sent;
  std::string pattern = TPtyStreamer::Pattern(1 << 22);
  while (sent.size() < pattern.size()) {
    uint32_t room = port->OutBuffFree();
    // Each write is exactly the free room, so it never throws. When no room frees within 300 ms,
    // the line counts as stalled and the loop stops.
    if (room == 0 && !ProcessEventsUntil([&] { return port->OutBuffFree() > 0; }, 300)) break;
    room = port->OutBuffFree();
    port->PutString(pattern.substr(sent.size(), room));
    sent += pattern.substr(sent.size(), room);
  }
  // Stopping short of 4,194,304 bytes shows the stall happened. A non-empty ring and a block one
  // byte too large throwing show that nothing was dropped.
  ASSERT_LT(sent.size(), pattern.size());
  EXPECT_GT(port->OutBuffUsed(), 0u);
  EXPECT_THROW(port->PutString(std::string(port->OutBuffFree() + 1, 'x')), EOutputBufferTooSmall);
  // The controller catches up: everything comes, once and in order.
  EXPECT_EQ(line.Read(sent.size(), 20000), sent);
}

// ---- A lost line ----

TEST_F(PtyPort, TheFarEndClosingMidAnswerIsReportedAndEndsTheThreads) {
  // Checks that losing the far end mid-answer reports the loss, closes the port and ends its
  // threads, while bytes already received are still delivered.
  int lostCode = 0;
  bool closed = false;
  port->SetOnPortLost([&](TComponent*, int code) { lostCode = code; });
  port->SetOnPortClose([&](TComponent*) { closed = true; });
  ReadInHandler();
  Open();
  port->PutString("50");
  ASSERT_EQ(line.Read(2), "50");
  // The controller dies halfway through its answer.
  ASSERT_TRUE(line.Write("HALF"));
  ASSERT_TRUE(RingHolds(*port, 4));
  line.CloseMaster();
  ASSERT_TRUE(ProcessEventsUntil([&] { return lostCode != 0; }));
  // The loss is reported as ecCommNotOpen and OnPortClose also runs. Afterwards the port is
  // closed, and writes throw.
  EXPECT_EQ(lostCode, ecCommNotOpen);
  EXPECT_TRUE(closed);
  EXPECT_EQ(received, "HALF");  // what came before the loss is still delivered
  EXPECT_EQ(port->State(), TPortState::psClosed);
  EXPECT_EQ(TLinkBaseDispatcher::LiveCount(), 0u);
  EXPECT_THROW(port->PutString("50"), ECommNotOpen);
}

// With no avail handler, the loss shows only in LostError while the two buffered bytes stay
// readable. Once they are read, CharReady throws and the port is closed.
TEST_F(PtyPort, APolledPortSeesTheLossOnceItsBytesAreRead) {
  Open();
  ASSERT_TRUE(line.Write("AB"));
  ASSERT_TRUE(RingHolds(*port, 2));
  line.CloseMaster();
  ASSERT_TRUE(ProcessEventsUntil([&] { return port->Dispatcher()->LostError() != 0; }));
  EXPECT_EQ(port->GetChar(), 'A');
  EXPECT_EQ(port->GetChar(), 'B');
  EXPECT_THROW(port->CharReady(), ECommNotOpen);
  EXPECT_EQ(port->State(), TPortState::psClosed);
  EXPECT_EQ(TLinkBaseDispatcher::LiveCount(), 0u);
}

// ---- Line settings ----

TEST_F(PtyPort, TheBaudSearchFindsADeviceThatAnswersOnlyAt2400) {
  // The device replies only while the slave speed is B2400. The loop tries rates from high to low,
  // waiting up to a second each, and stops at the first reply.
  TPtyDevice device(line, [](std::string& in, TPtyLine& l) {
    if (in.find("50") == std::string::npos) return std::string();
    in.clear();
    return l.SlaveSpeed() == B2400 ? std::string("ID\r") : std::string();
  });
  ReadInHandler();
  Open();
  int found = 0;
  for (int baud : {9600, 4800, 2400, 1200}) {
    port->SetBaud(baud);
    received.clear();
    port->PutString("50");
    if (ProcessEventsUntil([&] { return received == "ID\r"; }, 1000)) {
      found = baud;
      break;
    }
  }
  EXPECT_EQ(found, 2400);
}

// Each setter on the open port is checked against the slave's termios immediately, without running
// events, so changes must apply synchronously.
TEST_F(PtyPort, SettingsWrittenWhileOpenReachTheLine) {
  Open();
  EXPECT_EQ(line.SlaveSpeed(), B19200);
  port->SetBaud(4800);
  EXPECT_EQ(line.SlaveSpeed(), B4800);
  port->SetStopBits(2);
  EXPECT_TRUE(line.SlaveSettings().c_cflag & CSTOPB);
  port->SetSWFlowOptions(swfTransmit);
  EXPECT_TRUE(line.SlaveSettings().c_iflag & IXON);
  port->SetSWFlowOptions(swfNone);
  EXPECT_FALSE(line.SlaveSettings().c_iflag & (IXON | IXOFF));
  port->SetDTR(true);  // a pseudo-terminal has no DTR: carrying on is right
  EXPECT_TRUE(port->DTR());
}

// Changing ComNumber while open moves the port to the other pty and keeps it open, with its data
// trigger and tracing. "OK" on the new line fires the same handle.
TEST_F(PtyPort, ComNumberWrittenWhileOpenKeepsTriggersAndTrace) {
  TPtyLine other(kCom + 1);
  port->SetTracing(tlOn);
  Open();
  int handle = port->Dispatcher()->AddDataTrigger("OK", false);
  ASSERT_GT(handle, 0);
  std::vector<int> hits;
  port->SetOnTriggerData([&](TComponent*, uint16_t h) { hits.push_back(h); });
  port->SetComNumber(kCom + 1);
  ASSERT_EQ(port->State(), TPortState::psOpen);
  EXPECT_EQ(port->Tracing(), tlOn);
  ASSERT_TRUE(other.Write("xOKx"));
  ASSERT_TRUE(ProcessEventsUntil([&] { return !hits.empty(); }));
  EXPECT_EQ(hits.front(), handle);
}

// ---- Trace and log ----

TEST_F(PtyPort, ClosingWritesARunningTraceAndSwitchesItOff) {
  // The device replies "OK" to "50". Closing writes the trace and leaves Tracing at tlOff.
  TPtyDevice device(line, [](std::string& in, TPtyLine&) {
    if (in.find("50") == std::string::npos) return std::string();
    in.clear();
    return std::string("OK");
  });
  port->SetTracing(tlOn);  // written while closed: starts with the port
  ReadInHandler();
  Open();
  port->PutString("50");
  ASSERT_TRUE(ProcessEventsUntil([&] { return received == "OK"; }));
  port->SetOpen(false);
  EXPECT_EQ(port->Tracing(), tlOff);
  std::ifstream f(LinkFilePath("LINK.TRC"));
  std::stringstream text;
  text << f.rdbuf();
  // Exact file contents: one transmit entry and one receive entry, separated by a blank line.
  EXPECT_EQ(text.str(), "Transmit: 50\n\nReceive: OK\n");
}

TEST_F(PtyPort, ALogIsWrittenOnlyWhenLoggingRan) {
  // The same LinkFilePath result is used below both to test for the file and to read it.
  port->SetLogName("c:\\Link.log");
  Open();
  port->SetLogging(tlDump);  // as the root does on its way out
  // With logging never switched on, tlDump writes no file.
  EXPECT_FALSE(ExistFile(LinkFilePath("c:\\Link.log")));

  ReadInHandler();
  port->SetLogging(tlOn);
  ASSERT_TRUE(line.Write("hi"));
  ASSERT_TRUE(ProcessEventsUntil([&] { return received == "hi"; }));
  port->SetLogging(tlDump);
  std::ifstream f(LinkFilePath("c:\\Link.log"));
  std::stringstream text;
  text << f.rdbuf();
  // The dump holds the device name and one entry each for the two-byte read and the avail trigger,
  // with counts shown as eight digits.
  EXPECT_NE(text.str().find("Device: COM3\n"), std::string::npos);
  EXPECT_NE(text.str().find("Dispatch  ReadCom       00000002  hi"), std::string::npos) << text.str();
  EXPECT_NE(text.str().find("Trigger   Avail         00000002"), std::string::npos);
}

// ---- Probe ----

TEST_F(PtyPort, ThePortProbeListsPortsThatExistEvenWhenHeld) {
  // 0 and 99 are not ports. COM3 exists and stays listed while this port holds it open, both by
  // IsPortAvailable and in AvailableComPorts.
  EXPECT_FALSE(IsPortAvailable(0));
  EXPECT_FALSE(IsPortAvailable(99));
  EXPECT_TRUE(IsPortAvailable(kCom));
  Open();
  EXPECT_TRUE(IsPortAvailable(kCom));  // in use, but there
  auto ports = AvailableComPorts();
  EXPECT_NE(std::find(ports.begin(), ports.end(), kCom), ports.end());
}
