// What a pseudo-terminal cannot show (modem lines, line errors, a driver
// that stops taking bytes), the triggers, and the settings rules, on a fake
// line behind the port.
#include <gtest/gtest.h>

#include "FakeLine.h"
#include "link/LinkDispatcher.h"
#include "link/LinkErrors.h"
#include "link/LinkPort.h"
#include "tests/support/EventLoop.h"

namespace {

// Fixture: an ownerless port whose line is swapped for a fake by UseFakeLine before any test opens
// it. The shared line state lets a test inject modem lines, errors and received bytes, and inspect
// writes, escapes and the DCB.
struct FakePort : testing::Test {
  TLinkComPort port{nullptr};
  std::shared_ptr<TFakeLineState> line = UseFakeLine(port);
  // ASSERT inside a void helper only returns from Open; gtest records the failure, but the calling
  // test carries on.
  void Open() {
    port.SetOpen(true);
    ASSERT_EQ(port.State(), TPortState::psOpen);
  }
};

}  // namespace

TEST_F(FakePort, ModemLinesAndLineErrorsReachTheirEvents) {
  std::vector<uint16_t> messages;
  int modem = 0;
  std::vector<std::pair<uint16_t, bool>> lineErrors;
  port.SetOnTrigger([&](TComponent*, uint16_t msg, uint16_t, uint16_t) { messages.push_back(msg); });
  port.SetOnTriggerModemStatus([&](TComponent*) { ++modem; });
  port.SetOnTriggerLineError([&](TComponent*, uint16_t e, bool brk) { lineErrors.emplace_back(e, brk); });
  Open();
  TLinkBaseDispatcher& d = *port.Dispatcher();
  // The test expects the low three bits of a status trigger handle to equal its kind, here
  // stModem.
  int cts = d.AddStatusTrigger(stModem);
  ASSERT_EQ(cts & 7, stModem);
  // Fires while CTS differs from "off".
  ASSERT_EQ(d.SetStatusTrigger(uint16_t(cts), uint16_t(MS_CTS_ON << 8), true), 0);
  int errors = d.AddStatusTrigger(stLine);
  // The line trigger is armed for framing, break and overrun, which covers both errors injected
  // below.
  ASSERT_EQ(d.SetStatusTrigger(uint16_t(errors), CE_FRAME | CE_BREAK | CE_OVERRUN, true), 0);

  line->SetModemLines(MS_CTS_ON | MS_DSR_ON);
  // Waits on the modem-status callback specifically; by then the generic OnTrigger must have seen
  // TriggerStatusMessage first.
  ASSERT_TRUE(ProcessEventsUntil([&] { return modem > 0; }));
  EXPECT_EQ(messages.front(), TriggerStatusMessage);
  d.SetStatusTrigger(uint16_t(cts), 0, false);
  // The 0xF0 mask keeps only the bits being compared, so any other bits GetModemStatus reports
  // alongside cannot affect the check.
  EXPECT_EQ(d.GetModemStatus() & 0xF0, MS_CTS_ON | MS_DSR_ON);

  // Errors are injected one at a time and each is awaited, so the events arrive in a known order:
  // framing without the break flag, then break with it set.
  line->AddErrors(CE_FRAME);
  ASSERT_TRUE(ProcessEventsUntil([&] { return lineErrors.size() == 1; }));
  line->AddErrors(CE_BREAK);
  ASSERT_TRUE(ProcessEventsUntil([&] { return lineErrors.size() == 2; }));
  EXPECT_EQ(lineErrors[0], std::make_pair(leFraming, false));
  EXPECT_EQ(lineErrors[1], std::make_pair(leBreak, true));
}

// With break, framing and overrun set together, the port is expected to report overrun first, then
// break. Nothing more is reported once LineBreak has consumed the break.
TEST_F(FakePort, LineErrorsAreReportedWorstFirstAndBreakApart) {
  Open();
  line->AddErrors(CE_BREAK | CE_FRAME | CE_OVERRUN);
  EXPECT_EQ(port.LineError(), leOverrun);
  EXPECT_EQ(port.LineError(), leBreak);  // the break stays until LineBreak reads it
  EXPECT_TRUE(port.LineBreak());
  EXPECT_FALSE(port.LineBreak());
  EXPECT_EQ(port.LineError(), leNone);
}

// The first read clears whatever changes opening produced, so the next read holds only what
// SetModemLines caused.
TEST_F(FakePort, ModemStatusCarriesTheChangesSinceItWasLastRead) {
  Open();
  TLinkBaseDispatcher& d = *port.Dispatcher();
  d.GetModemStatus();
  line->SetModemLines(MS_DSR_ON | MS_RING_ON);
  // DSR rising shows as msDeltaDSR, while a ring starting adds no change bit. msTrailingRI appears
  // only on the read after the ring drops, and a read with no changes returns the bare line state.
  EXPECT_EQ(d.GetModemStatus(), MS_DSR_ON | MS_RING_ON | msDeltaDSR);
  line->SetModemLines(MS_DSR_ON);
  EXPECT_EQ(d.GetModemStatus(), MS_DSR_ON | msTrailingRI);  // the ring ended
  EXPECT_EQ(d.GetModemStatus(), MS_DSR_ON);
}

TEST_F(FakePort, ABlockOfExactlyTheFreeRoomFillsTheRingAndOneMoreIsRefused) {
  port.SetOutSize(100);
  line->acceptWrites = false;  // the driver takes nothing
  Open();
  // Because the driver takes nothing, every byte stays in the 100-byte ring. Queuing 60 leaves 40
  // free, a 41-byte block is refused whole, and exactly 40 then fills it to 0 free.
  port.PutString(std::string(60, 'a'));
  EXPECT_EQ(port.OutBuffFree(), 40u);
  try {
    port.PutString(std::string(41, 'b'));
    ADD_FAILURE();
  } catch (const EOutputBufferTooSmall& e) {
    EXPECT_EQ(e.ErrorCode, ecOutputBufferTooSmall);
  }
  EXPECT_EQ(port.OutBuffUsed(), 60u);  // nothing of it was queued
  port.PutString(std::string(40, 'c'));
  EXPECT_EQ(port.OutBuffFree(), 0u);
  EXPECT_EQ(port.OutBuffUsed(), 100u);
  // FlushOutBuffer discards the queued bytes, giving back all 100.
  port.FlushOutBuffer();
  EXPECT_EQ(port.OutBuffFree(), 100u);
}

// Many blocks of varying size through a 64-byte ring must reach the line byte for byte.
TEST_F(FakePort, BytesQueuedReachTheLineInOrderAcrossTheRingsEnd) {
  port.SetOutSize(64);
  Open();
  std::string all;
  for (int i = 0; i < 40; ++i) {
    // Sizes cycle from 1 to 37 and letters from A to Z, so block boundaries wrap the ring at
    // shifting offsets. For example, i = 36 gives 37 bytes of 'K'.
    std::string block(1 + i % 37, char('A' + i % 26));
    // Waits for the writer to drain enough room, since a block larger than OutBuffFree throws, as
    // the previous test shows.
    ASSERT_TRUE(ProcessEventsUntil([&] { return port.OutBuffFree() >= block.size(); }));
    port.PutString(block);
    all += block;
  }
  ASSERT_TRUE(ProcessEventsUntil([&] { return line->Written().size() == all.size(); }));
  EXPECT_EQ(line->Written(), all);
}

// With hwfUseDTR set, SetDTR(true) on the open port leaves DTR false. RTS is not under handshake,
// so SetRTS still reaches the line as a CLRRTS escape.
TEST_F(FakePort, ALineUnderHandshakeKeepsItsValue) {
  port.SetDTR(false);
  port.SetHWFlowOptions({hwfUseDTR});
  Open();
  port.SetDTR(true);
  EXPECT_FALSE(port.DTR());
  port.SetRTS(false);  // RTS is not under handshake
  EXPECT_FALSE(port.RTS());
  // The fake's mutex guards escapes and dcb against the port's threads while the test reads them.
  std::lock_guard lock(line->mutex);
  EXPECT_EQ(line->escapes.back(), CLRRTS);
  EXPECT_EQ(line->dcb.fDtrControl, DTR_CONTROL_HANDSHAKE);
}

// A data trigger's handle must reach both OnTriggerData and the generic OnTrigger. The data
// handler drains the received bytes itself.
TEST_F(FakePort, DataTriggersFireOnTheirString) {
  std::vector<std::tuple<uint16_t, uint16_t, uint16_t>> triggers;
  std::vector<uint16_t> data;
  std::string seen;
  port.SetOnTrigger([&](TComponent*, uint16_t msg, uint16_t h, uint16_t d) { triggers.emplace_back(msg, h, d); });
  port.SetOnTriggerData([&](TComponent*, uint16_t h) {
    data.push_back(h);
    while (port.CharReady()) seen += port.GetChar();
  });
  Open();
  // Passing true lets "ok" match the received "OK". A string one byte over MaxTriggerLen is
  // refused with the return code ecTriggerTooLong rather than an exception.
  int ok = port.Dispatcher()->AddDataTrigger("ok", true);
  ASSERT_GT(ok, 0);
  EXPECT_EQ(port.Dispatcher()->AddDataTrigger(std::string(MaxTriggerLen + 1, 'x'), false), ecTriggerTooLong);
  line->Receive("xxOKyy");
  ASSERT_TRUE(ProcessEventsUntil([&] { return !data.empty(); }));
  EXPECT_EQ(data.front(), ok);
  // The generic event carries the data message, the handle and a third value of 2 for this
  // two-byte match.
  EXPECT_EQ(triggers.front(), std::make_tuple(TriggerDataMessage, uint16_t(ok), uint16_t(2)));
  // The second removal finds no trigger and returns ecBadTriggerHandle instead of throwing.
  EXPECT_EQ(port.Dispatcher()->RemoveTrigger(uint16_t(ok)), 0);
  EXPECT_EQ(port.Dispatcher()->RemoveTrigger(uint16_t(ok)), ecBadTriggerHandle);
}

// Arms a timer trigger with 1 and true, then waits for its event.
TEST_F(FakePort, TimerTriggersFireOnceWhenDue) {
  std::vector<uint16_t> fired;
  port.SetOnTriggerTimer([&](TComponent*, uint16_t h) { fired.push_back(h); });
  Open();
  int t = port.Dispatcher()->AddTimerTrigger();
  // When checked, fired holds exactly the one handle.
  ASSERT_EQ(port.Dispatcher()->SetTimerTrigger(uint16_t(t), 1, true), 0);
  ASSERT_TRUE(ProcessEventsUntil([&] { return !fired.empty(); }));
  EXPECT_EQ(fired, std::vector<uint16_t>{uint16_t(t)});
  // An unknown handle is reported with ecBadTriggerHandle.
  EXPECT_EQ(port.Dispatcher()->SetTimerTrigger(999, 1, true), ecBadTriggerHandle);
}

// A data trigger and TriggerAvailLevel set while open survive SetOpen(false). After reopening, the
// level reads back as 5 and the same handle fires on "OK".
TEST_F(FakePort, TriggersSurviveACloseAndComeBackAtTheNextOpen) {
  std::vector<uint16_t> data;
  port.SetOnTriggerData([&](TComponent*, uint16_t h) { data.push_back(h); });
  Open();
  int ok = port.Dispatcher()->AddDataTrigger("OK", false);
  port.SetTriggerAvailLevel(5);
  port.SetOpen(false);
  Open();
  EXPECT_EQ(port.Dispatcher()->TriggerAvailLevel(), 5);
  line->Receive("OK");
  ASSERT_TRUE(ProcessEventsUntil([&] { return !data.empty(); }));
  EXPECT_EQ(data.front(), ok);
}

// "aab" in "aaab" needs a partial match kept across a mismatch. "abab" in "abababab" fires at the
// fourth and eighth bytes but not the sixth, because a hit restarts matching.
TEST(DataTrigger, FollowsEveryPartialMatch) {
  struct Case {
    const char* match;
    const char* input;
    const char* hits;  // '^' under the byte that completes the string
  } cases[] = {
      {"OK", "xxOKyyOK", "   ^   ^"},
      {"aab", "aaab", "   ^"},
      {"abab", "abababab", "   ^   ^"},  // a match clears the others
      {"\r\n", "A\r\r\nB", "   ^ "},
      {"x", "xxx", "^^^"},
  };
  for (const auto& c : cases) {
    // A fresh trigger per case. Feed returns true on the byte that completes Match.
    TDataTrigger t;
    t.Match = c.match;
    std::string hits;
    for (const char* p = c.input; *p; ++p) hits += t.Feed(uint8_t(*p)) ? '^' : ' ';
    EXPECT_EQ(hits, c.hits) << c.match << " in " << c.input;
  }
}

// ---- Settings that need no line ----

TEST(PortSettings, FlowControlFillsInMissingThresholds) {
  // Missing thresholds are filled from the flow options: 3686 and 409 with hardware flow, 3072 and
  // 1024 with software flow. Out-of-range values are replaced as well.
  struct Case {
    THWFlowOptionSet hw;
    TSWFlowOptions sw;
    uint16_t full, resume;
  } cases[] = {
      {{hwfUseRTS}, swfNone, 3686, 409},
      {{}, swfBoth, 3072, 1024},
      {{hwfRequireCTS, hwfUseDTR}, swfNone, 3686, 409},
  };
  for (const auto& c : cases) {
    TLinkComPort port(nullptr);
    port.SetHWFlowOptions(c.hw);
    port.SetSWFlowOptions(c.sw);
    EXPECT_EQ(port.BufferFull(), c.full);
    EXPECT_EQ(port.BufferResume(), c.resume);
  }
  TLinkComPort port(nullptr);
  // 5000 exceeds InSize, so BufferFull falls back to 3686. A resume of 4000 then exceeds that, so
  // BufferResume becomes 368.
  port.SetBufferFull(5000);  // above InSize
  EXPECT_EQ(port.BufferFull(), 3686);
  port.SetBufferResume(4000);  // above BufferFull
  EXPECT_EQ(port.BufferResume(), 368);
}

// RS485 mode drops hwfUseRTS from the options and lowers RTS. Setting hardware options afterwards
// switches RS485 off again.
TEST(PortSettings, RS485GivesUpRTSHandshake) {
  TLinkComPort port(nullptr);
  port.SetHWFlowOptions({hwfUseRTS, hwfUseDTR});
  port.SetRS485Mode(true);
  EXPECT_EQ(port.HWFlowOptions(), THWFlowOptionSet{hwfUseDTR});
  EXPECT_FALSE(port.RTS());
  port.SetHWFlowOptions({hwfRequireCTS});
  EXPECT_FALSE(port.RS485Mode());
}

// Defaults of a fresh port, plus limits: trace sizes are clamped to 4,000,000 and log sizes to
// 16,000,000. On a closed port only tlOn and tlOff are kept.
TEST(PortSettings, DefaultsAndLimits) {
  TLinkComPort port(nullptr);
  EXPECT_EQ(port.Baud(), 19200);
  EXPECT_EQ(port.TapiMode(), tmAuto);
  EXPECT_EQ(port.TraceName(), "LINK.TRC");
  EXPECT_EQ(port.Version(), "v1.00");
  port.SetTraceSize(5'000'000);
  EXPECT_EQ(port.TraceSize(), 4'000'000u);
  port.SetLogSize(20'000'000);
  EXPECT_EQ(port.LogSize(), 16'000'000u);
  port.SetTracing(tlPause);  // closed: only on and off are kept
  EXPECT_EQ(port.Tracing(), tlOff);
  port.SetTracing(tlOn);
  EXPECT_EQ(port.Tracing(), tlOn);
}

// While loading, SetOpen(true) is held back; Loaded performs the open.
TEST(PortSettings, OpenWhileLoadingWaitsForLoaded) {
  TLinkComPort port(nullptr);
  auto line = UseFakeLine(port);
  port.BeginLoading();
  port.SetOpen(true);
  EXPECT_EQ(port.State(), TPortState::psClosed);
  port.Loaded();
  EXPECT_EQ(port.State(), TPortState::psOpen);
}

// Ownership tree: root owns panel and, after it, a second port; panel owns inner.
TEST(SearchComPort, TakesEachComponentBeforeThoseItOwns) {
  TComponent root(nullptr);
  auto* panel = new TComponent(&root);
  auto* inner = new TLinkComPort(panel);
  new TLinkComPort(&root);
  // inner is found before root's later child, so the search takes each child's subtree in turn.
  EXPECT_EQ(SearchComPort(&root), inner);
  EXPECT_EQ(SearchComPort(nullptr), nullptr);
  // Searching from inner finds nothing, so the starting component itself is not a candidate.
  EXPECT_EQ(SearchComPort(inner), nullptr);
}
