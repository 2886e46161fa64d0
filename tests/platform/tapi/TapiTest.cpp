// The telephony layer: what reaches the application and when, its handles,
// and its results as the link's error codes.
#include <gtest/gtest.h>

#include <unistd.h>

#include "link/LinkErrors.h"
#include "link/LinkTapiSel.h"
#include "platform/tapi/TapiLoopback.h"
#include "tests/support/EventLoop.h"

namespace {

// One callback as received: the line or call handle, the message and its first two parameters; the
// callback's other two parameters are not kept.
struct Message {
  uint32_t device, msg;
  uintptr_t p1, p2;
  bool operator==(const Message&) const = default;
};

struct Couche : testing::Test {
  // The constructor body runs after the loopback member exists, so lineInitialize finds the
  // loopback's line and reports their count in devices.
  Couche() {
    EXPECT_EQ(lineInitialize(app, [this](uint32_t d, uint32_t m, uintptr_t, uintptr_t p1, uintptr_t p2,
                                         uintptr_t) { recus.push_back({d, m, p1, p2}); },
                             "test", devices),
              0);
    EXPECT_EQ(lineOpen(app, 0, line, TAPI_VERSION_1_4, 0, 1, LINECALLPRIVILEGE_NONE, LINEMEDIAMODE_DATAMODEM), 0);
  }
  ~Couche() override { lineShutdown(app); }
  TTapiLoopback boucle;
  HLINEAPP app = 0;
  HLINE line = 0;
  uint32_t devices = 0;
  std::vector<Message> recus;
};

TEST_F(Couche, EventsArriveLaterInTheOrderTheyHappened) {
  EXPECT_EQ(devices, 1u);
  LINECALLPARAMS params;
  HCALL call = 0;
  // A positive result is the request's id; its reply and the call's states come later.
  int32_t requete = lineMakeCall(line, call, "123", 0, &params);
  ASSERT_GT(requete, 0);
  EXPECT_TRUE(recus.empty()) << "nothing from inside the call";
  // First comes the reply, with the request id as its parameter, then the call's states in order,
  // ending with CONNECTED.
  ASSERT_TRUE(ProcessEventsUntil([this] { return recus.size() == 5; }));
  EXPECT_EQ(recus, (std::vector<Message>{{0, LINE_REPLY, uintptr_t(requete), 0},
                                         {call, LINE_CALLSTATE, LINECALLSTATE_DIALTONE, 0},
                                         {call, LINE_CALLSTATE, LINECALLSTATE_DIALING, 0},
                                         {call, LINE_CALLSTATE, LINECALLSTATE_RINGBACK, 0},
                                         {call, LINE_CALLSTATE, LINECALLSTATE_CONNECTED, 0}}));

  // The data call's descriptor is a terminal the port can open.
  VARSTRING id;
  ASSERT_EQ(lineGetID(line, 0, call, LINECALLSELECT_CALL, id, "comm/datamodem"), 0);
  // The descriptor is read from the first three bytes, lowest first: the bytes 5, 0 and 0 give
  // descriptor 5.
  int fd = int(uint8_t(id.String[0]) | uint8_t(id.String[1]) << 8 | uint8_t(id.String[2]) << 16);
  EXPECT_TRUE(isatty(fd));

  recus.clear();
  // The drop is a request too: its reply arrives first, then the IDLE state.
  int32_t drop = lineDrop(call, "");
  ASSERT_TRUE(ProcessEventsUntil([this] { return recus.size() == 2; }));
  EXPECT_EQ(recus, (std::vector<Message>{{0, LINE_REPLY, uintptr_t(drop), 0},
                                         {call, LINE_CALLSTATE, LINECALLSTATE_IDLE, 0}}));
  // Once deallocated, the call's handle is refused everywhere with LINEERR_INVALCALLHANDLE.
  EXPECT_EQ(lineDeallocateCall(call), 0);
  std::unique_ptr<LINECALLSTATUS> status;
  EXPECT_EQ(lineGetCallStatus(call, status), LINEERR_INVALCALLHANDLE);
  EXPECT_EQ(lineDrop(call, ""), LINEERR_INVALCALLHANDLE);
}

TEST_F(Couche, NothingReachesAnApplicationThatShutDown) {
  LINECALLPARAMS params;
  HCALL call = 0;
  ASSERT_GT(lineMakeCall(line, call, "123", 0, &params), 0);
  // The fixture's destructor calls lineShutdown once more, after the application is already shut
  // down.
  lineShutdown(app);
  EXPECT_FALSE(boucle.CallUp()) << "its calls are hung up";
  // Posted after everything the call had queued, so handled after it.
  bool repere = false;
  HWND fenetre = AllocateHWnd([&](TMessage&) { repere = true; });
  PostMessage(fenetre, WM_USER, 0, 0);
  ASSERT_TRUE(ProcessEventsUntil([&] { return repere; }));
  DeallocateHWnd(fenetre);
  EXPECT_TRUE(recus.empty());
  // Shutting down also ends the line's handle.
  EXPECT_EQ(lineClose(line), LINEERR_INVALLINEHANDLE);
}

TEST_F(Couche, OneCallAtATimeOnALine) {
  LINECALLPARAMS params;
  HCALL call = 0, autre = 0;
  ASSERT_GT(lineMakeCall(line, call, "123", 0, &params), 0);
  // A second call on a busy line is refused at once with LINEERR_INUSE.
  EXPECT_EQ(lineMakeCall(line, autre, "456", 0, &params), LINEERR_INUSE);
  HLINE second = 0;
  // The same device cannot be opened twice.
  EXPECT_EQ(lineOpen(app, 0, second, TAPI_VERSION_1_4, 0, 1, LINECALLPRIVILEGE_NONE, LINEMEDIAMODE_DATAMODEM),
            LINEERR_ALLOCATED);
  // There is only one device, so id 7 does not exist.
  EXPECT_EQ(lineOpen(app, 7, second, TAPI_VERSION_1_4, 0, 1, LINECALLPRIVILEGE_NONE, LINEMEDIAMODE_DATAMODEM),
            LINEERR_BADDEVICEID);
}

TEST(TapiCodes, ResultsBecomeTheLinksCodesAndExceptions) {
  struct Cas {
    int32_t resultat;
    int code;
  } cas[] = {{0, 0},
             {LINEERR_ALLOCATED, -13801},
             {LINEERR_BADDEVICEID, -13802},
             {LINEERR_CALLUNAVAIL, -13805},
             {LINEERR_INVALCALLHANDLE, -13824},
             {LINEERR_STRUCTURETOOSMALL, -13877},
             {LINEERR_OPERATIONFAILED, -13872},
             {LINEERR_REINIT, -13882}};
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.code);
    // Each telephony result maps to one of the link's negative error codes, and 0 stays 0.
    EXPECT_EQ(TapiErrorToLinkCode(c.resultat), c.code);
    if (c.code) {
      // Each code has a message of its own.
      EXPECT_FALSE(ErrorMsg(c.code).empty());
    }
  }
  // CheckException turns each code into the exception matching it, whether the code is mapped from
  // a telephony result or given directly.
  EXPECT_THROW(CheckException(nullptr, TapiErrorToLinkCode(LINEERR_CALLUNAVAIL)), ETapiCallUnavail);
  EXPECT_THROW(CheckException(nullptr, TapiErrorToLinkCode(LINEERR_BADDEVICEID)), ETapiBadDeviceID);
  EXPECT_THROW(CheckException(nullptr, -13928), ETapiBusy);
  EXPECT_THROW(CheckException(nullptr, -13930), ETapiNoSelect);
  EXPECT_THROW(CheckException(nullptr, -13935), ETapiVoiceNotSupported);
}

TEST(TapiSelection, ListAndChoice) {
  // Two data lines that can place calls, one of them without a name.
  TTapiLoopback boucle({{"Modem A", "", LINEMEDIAMODE_DATAMODEM, LINEFEATURE_MAKECALL},
                        {"", "", LINEMEDIAMODE_DATAMODEM, LINEFEATURE_MAKECALL}});
  TDeviceSelection s;
  s.ShowTapiDevices = true;
  s.EnumDevices();
  ASSERT_EQ(s.DeviceList.Count(), 1) << "a line without a name adds nothing";
  // A direct port entry, added after the modem lines.
  s.DeviceList.Add("Direct to COM12");
  s.Mode = tmOff;
  s.ComNumber = 12;
  // With mode off and port 12, the initial choice is the direct entry, at index 1.
  EXPECT_EQ(s.InitialIndex(), 1);
  s.Choose("Modem A");
  // Choosing a modem line sets the mode to automatic and clears the port number.
  EXPECT_EQ(s.Mode, tmAuto);
  EXPECT_EQ(s.ComNumber, 0);
  EXPECT_EQ(s.InitialIndex(), 0);
  s.Choose("Direct to COM12");
  // Choosing the direct entry again sets the mode back to off and the port number back to 12.
  EXPECT_EQ(s.Mode, tmOff);
  EXPECT_EQ(s.ComNumber, 12);
  EXPECT_EQ(s.DeviceName, "Direct to COM12");
}

}  // namespace
