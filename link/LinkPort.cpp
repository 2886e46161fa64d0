/*
 * Runs a serial port component whose settings live in a private Impl and are pushed to a
 * dispatcher object that exists only while the port is open. Opening checks the port number,
 * builds the dispatcher (from a hook, or by TAPI mode), initialises the device, then replays the
 * stored settings under a force flag so that unchanged values still reach the new dispatcher.
 * Trigger notifications arrive as messages to a hidden window, which runs the handlers and counts
 * nested deliveries. A close made from inside a handler therefore only releases the dispatcher
 * once the outermost delivery has ended and a posted PortClosingMessage comes back. A shared life
 * flag lets deliveries, loss handling and the destructor stop touching a port that has been
 * destroyed, and registered users are told of open, closing and close, the most recently
 * registered first.
 */
#include "link/LinkPort.h"

#include <algorithm>
#include <exception>

#include "link/LinkDispatcher.h"
#include "link/LinkErrors.h"
#include "platform/comm/Comm.h"

namespace {

// A function-local static, so the prompt exists on first use; an empty dialog tests false at the
// call in ValidateComNumber, which then cannot prompt and fails instead.
TComSelectDialog& ComSelect() {
  static TComSelectDialog dialog;
  return dialog;
}

// Both On and Pause mean the dispatcher holds history data, so dump, abort and clear have
// something to act on only in these two states.
bool Running(TTraceLogState s) { return s == tlOn || s == tlPause; }

// A registered user. Each Register function fills exactly one of the three members, and the DoPort
// methods try them in the order Wnd, Method, Proc.
struct TPortUser {
  HWND Wnd = 0;
  TPortCallbackProc Proc;
  TPortCallback Method;
};

}  // namespace

// Replaces the prompt that ValidateComNumber shows when ComNumber is 0.
void SetComSelectDialog(TComSelectDialog dialog) { ComSelect() = std::move(dialog); }

struct TLinkCustomComPort::Impl {
  // Published properties.
  TDeviceLayer deviceLayer = dlWin32;
  // 0 means that no port has been chosen. ValidateComNumber then prompts, or fails with
  // ecNoPortSelected.
  uint16_t comNumber = 0;
  int baud = 19200;
  bool promptForPort = true;
  TParity parity = pNone;
  uint16_t dataBits = 8, stopBits = 1, inSize = 4096, outSize = 4096;
  // open mirrors the Open property, and becomes true only once OpenPort has finished replaying the
  // settings. autoOpen lets Need open the port on demand.
  bool autoOpen = true, open = false, dtr = true, rts = true;
  THWFlowOptionSet hw;
  TSWFlowOptions sw = swfNone;
  char xon = 17, xoff = 19;
  // 0 means unset. FillThresholds derives them from inSize when flow control is switched on.
  uint16_t bufferFull = 0, bufferResume = 0;
  // The character trace and the dispatch log: one kind of switch, twice.
  struct THistorySwitch {
    TTraceLogState state = tlOff;
    uint32_t size = 10000;
    std::string name;
    bool hex = true, allHex = false;
  };
  // The two histories differ only in their default file name; both start off, with 10000 as their
  // size.
  THistorySwitch trace{tlOff, 10000, "LINK.TRC"}, log{tlOff, 10000, "LINK.LOG"};
  bool useEventWord = true;
  uint16_t commNotificationLevel = 10;
  TTapiMode tapiMode = tmAuto;
  bool rs485 = false;

  TNotifyEvent onPortOpen, onPortClose, onModemStatus, onOutbuffFree, onOutbuffUsed, onOutSent;
  TPortLostEvent onPortLost;
  TTriggerEvent onTrigger;
  TTriggerAvailEvent onAvail;
  TTriggerDataEvent onData;
  TTriggerStatusEvent onStatus;
  TTriggerTimerEvent onTimer;
  TTriggerLineErrorEvent onLineError;

  // Unpublished state.
  TPortState state = TPortState::psClosed;
  // Present from CreateDispatcher until the close is finished. While the state is psClosing it can
  // still exist, because a trigger handler is running further up the stack.
  std::unique_ptr<TLinkBaseDispatcher> dispatcher;
  HWND wnd = 0;
  // -1 means no handle. A TAPI open needs a handle of 0 or more; otherwise it raises
  // ecNotOpenedByTapi.
  int comHandle = -1;
  uint8_t threadBoost = 0;
  uint16_t availLevel = 1;
  // Set during OpenPort's replay and by ReapplyFlow, so that each setter sends its value to the
  // dispatcher even when it equals the stored one.
  bool force = false;
  // openOnLoaded keeps an Open set during stream loading until Loaded runs. openWhileClosing keeps
  // an open asked for during a deferred close, which PortClosingMessage then carries out.
  bool openOnLoaded = false, openWhileClosing = false;
  // Filled by DonePort from the closing dispatcher; the next OpenPort restores it once and then
  // clears Valid.
  TTriggerSave saved;
  std::vector<TPortUser> users;
  TDispatcherFactory hook;
  int delivering = 0;  // trigger handlers running now (nested deliveries count)
  // False once the port is being destroyed: a handler that frees the port
  // must not have the delivery that called it touch the port afterwards.
  std::shared_ptr<bool> life = std::make_shared<bool>(true);

  // A port that is closing may still hold a dispatcher, so both the state and the pointer are
  // checked.
  bool IsOpen() const { return state == TPortState::psOpen && dispatcher; }
  static TLinkBaseDispatcher* Need(TLinkCustomComPort* port, bool checkLost);

  THistorySwitch& Switch(THistoryChannel c) { return c == THistoryChannel::Trace ? trace : log; }
  const THistorySwitch& Switch(THistoryChannel c) const { return c == THistoryChannel::Trace ? trace : log; }
  // The operations behind both histories' properties and methods.
  static void InitHistory(TLinkCustomComPort* port, THistoryChannel c, uint32_t size);
  static void WriteHistory(TLinkCustomComPort* port, THistoryChannel c, const std::string& name, bool hex,
                           bool append);
  static void SetHistoryState(TLinkCustomComPort* port, THistoryChannel c, TTraceLogState now,
                              void (TLinkBaseDispatcher::*op)(THistoryChannel));
  static void SetHistory(TLinkCustomComPort* port, THistoryChannel c, TTraceLogState value);
  static void SetHistorySize(TLinkCustomComPort* port, THistoryChannel c, uint32_t size);
  [[noreturn]] static void Lost(TLinkCustomComPort* port);
};

// ---- Life ----

TLinkCustomComPort::TLinkCustomComPort(TComponent* owner) : TLinkBaseComponent(owner), d_(std::make_unique<Impl>()) {}

// The life flag is cleared first. Window messages already queued and deliveries still unwinding
// then see the port as gone, and DonePort frees the dispatcher at once instead of deferring,
// because its delivering check also needs life to be true.
TLinkCustomComPort::~TLinkCustomComPort() {
  *d_->life = false;
  try {
    if (d_->state == TPortState::psOpen) DonePort();
  } catch (const std::exception&) {
    // A trace or log that cannot be written must not stop the port closing.
  }
  // A close that was deferred before destruction began is finished here, since the window
  // procedure will no longer handle PortClosingMessage once life is false.
  if (d_->state == TPortState::psClosing) {
    PortWindow(false);
    d_->dispatcher.reset();
    d_->state = TPortState::psClosed;
  }
  PortWindow(false);
}

// Copies settings, events and users. The open state, the dispatcher, the com handle, the thread
// boost and the avail level stay as they are on this port.
void TLinkCustomComPort::Assign(const TLinkCustomComPort& source) {
  const Impl& s = *source.d_;
  Impl& d = *d_;
  d.deviceLayer = s.deviceLayer;
  d.comNumber = s.comNumber;
  d.baud = s.baud;
  d.promptForPort = s.promptForPort;
  d.parity = s.parity;
  d.dataBits = s.dataBits;
  d.stopBits = s.stopBits;
  d.inSize = s.inSize;
  d.outSize = s.outSize;
  d.autoOpen = s.autoOpen;
  d.dtr = s.dtr;
  d.rts = s.rts;
  d.hw = s.hw;
  d.sw = s.sw;
  d.xon = s.xon;
  d.xoff = s.xoff;
  d.bufferFull = s.bufferFull;
  d.bufferResume = s.bufferResume;
  // The histories' settings, not whether they run.
  for (THistoryChannel c : {THistoryChannel::Trace, THistoryChannel::Log}) {
    // Each history keeps its own running state, so a trace running on this port is not stopped or
    // started by the copy.
    TTraceLogState running = d.Switch(c).state;
    d.Switch(c) = s.Switch(c);
    d.Switch(c).state = running;
  }
  d.useEventWord = s.useEventWord;
  d.commNotificationLevel = s.commNotificationLevel;
  d.tapiMode = s.tapiMode;
  d.rs485 = s.rs485;
  d.onPortOpen = s.onPortOpen;
  d.onPortClose = s.onPortClose;
  d.onPortLost = s.onPortLost;
  d.onTrigger = s.onTrigger;
  d.onAvail = s.onAvail;
  d.onData = s.onData;
  d.onStatus = s.onStatus;
  d.onTimer = s.onTimer;
  d.onLineError = s.onLineError;
  d.onModemStatus = s.onModemStatus;
  d.onOutbuffFree = s.onOutbuffFree;
  d.onOutbuffUsed = s.onOutbuffUsed;
  d.onOutSent = s.onOutSent;
  d.users = s.users;
  // Brings an open port's hidden window and dispatcher flags in line with the handlers just
  // copied.
  UpdateHandlerFlags();
}

// Carries out an Open that was set while loading. open is reset so that it reads false until
// OpenPort has succeeded, as Need expects.
void TLinkCustomComPort::Loaded() {
  TLinkBaseComponent::Loaded();
  if (d_->openOnLoaded) {
    d_->openOnLoaded = false;
    d_->open = false;
    SetOpen(true);
  }
}

TPortState TLinkCustomComPort::State() const { return d_->state; }
TLinkBaseDispatcher* TLinkCustomComPort::Dispatcher() const { return d_->dispatcher.get(); }
void TLinkCustomComPort::SetDispatcherHook(TDispatcherFactory hook) { d_->hook = std::move(hook); }

// ---- Opening and closing ----

bool TLinkCustomComPort::Open() const { return d_->open; }

// While loading, the value is only stored, for Loaded. An open asked for during a deferred close
// is queued, and asking to close cancels that queued open.
void TLinkCustomComPort::SetOpen(bool value) {
  Impl& d = *d_;
  if (Loading()) {
    d.open = value;
    d.openOnLoaded = value;
    return;
  }
  if (value) {
    if (d.state == TPortState::psClosing) {
      d.openWhileClosing = true;
      return;
    }
    if (d.state == TPortState::psOpen) return;
    OpenPort();
  } else {
    d.openWhileClosing = false;
    if (d.state == TPortState::psOpen) DonePort();
    else if (d.state == TPortState::psClosed) d.open = false;
  }
}

// With ComNumber 0, the port prompts if PromptForPort is set and a dialog is installed. A
// cancelled choice (still 0) falls through to ecNoPortSelected, which returns without raising
// while loading and leaves ComNumber at 0.
void TLinkCustomComPort::ValidateComNumber() {
  Impl& d = *d_;
  if (d.comNumber != 0) return;
  uint16_t chosen = 0;
  if (d.promptForPort && ComSelect() && ComSelect()(chosen) && chosen != 0) {
    d.comNumber = chosen;
    return;
  }
  CheckException(this, ecNoPortSelected);
}

// A hook that returns null falls back to the built-in choice. A device layer other than Win32
// gives ecNullApi, and while loading that leaves no dispatcher. TAPI mode On builds the TAPI
// dispatcher over comHandle.
void TLinkCustomComPort::CreateDispatcher() {
  Impl& d = *d_;
  if (d.hook) {
    d.dispatcher = d.hook(*this);
    if (d.dispatcher) return;
  }
  if (d.deviceLayer != dlWin32) {
    CheckException(this, ecNullApi);
    return;
  }
  if (d.tapiMode == tmOn)
    d.dispatcher = std::make_unique<TLinkTAPI32Dispatcher>(this, d.comHandle);
  else
    d.dispatcher = std::make_unique<TLinkWin32Dispatcher>(this);
}

// Builds the option bits from DTR, RTS and the two hardware handshakes and opens the device path,
// e.g. port 12 gives "\\.\COM12". Under TAPI the name is empty and the dispatcher works from the
// handle.
void TLinkCustomComPort::InitPort() {
  Impl& d = *d_;
  uint16_t options = uint16_t((d.dtr ? ipDTROn : 0) | (d.rts ? ipRTSOn : 0) |
                              (d.hw.Contains(hwfUseDTR) ? ipDTRHandshake : 0) |
                              (d.hw.Contains(hwfUseRTS) ? ipRTSHandshake : 0));
  std::string name = d.tapiMode == tmOn ? std::string() : "\\\\.\\COM" + std::to_string(d.comNumber);
  int r = d.dispatcher->InitPort(name, d.baud, uint8_t(d.parity), uint8_t(d.dataBits), uint8_t(d.stopBits),
                                 d.inSize, d.outSize, options);
  if (r == 0) return;
  std::string detail = CommLastErrorDetail();
  // The system's codes are turned into the link's own: access denied becomes ecAlreadyOpen
  // (-2008), and a missing file or path becomes ecBadId (-2001).
  if (r == -int(ERROR_ACCESS_DENIED)) r = ecAlreadyOpen;
  else if (r == -int(ERROR_FILE_NOT_FOUND) || r == -int(ERROR_PATH_NOT_FOUND)) r = ecBadId;
  // Without detail, the table's text is used. A permission failure uses the detail alone as the
  // message. Any other failure gets the table's text followed by the detail in brackets.
  if (detail.empty()) {
    CheckException(this, r);
  } else if (CommLastErrorIsPermission()) {
    CheckException(this, r, detail);
  } else {
    CheckException(this, r, ErrorMsg(r, detail));
  }
}

void TLinkCustomComPort::OpenPort() {
  Impl& d = *d_;
  // Under TAPI the call supplies the line, so no port number is asked for.
  if (d.tapiMode != tmOn) ValidateComNumber();
  CreateDispatcher();
  if (!d.dispatcher) return;  // loading: the error was not raised
  // Built from comNumber even under TAPI, where it may still be 0 ("COM0").
  d.dispatcher->DeviceName = "COM" + std::to_string(d.comNumber);
  try {
    if (d.tapiMode == tmOn) {
      if (d.comHandle < 0) CheckException(this, ecNotOpenedByTapi);
      // The call set the line up: take its settings as ours.
      TDCB dcb;
      // HandleState reads the line's current configuration into dcb. Any stop-bit setting other
      // than ONESTOPBIT is stored as 2.
      if (auto* tapi = dynamic_cast<TLinkTAPI32Dispatcher*>(d.dispatcher.get()); tapi && tapi->HandleState(dcb)) {
        d.baud = int(dcb.BaudRate);
        d.parity = TParity(dcb.Parity);
        d.dataBits = dcb.ByteSize;
        d.stopBits = dcb.StopBits == ONESTOPBIT ? 1 : 2;
        THWFlowOptionSet hw;
        if (dcb.fDtrControl == DTR_CONTROL_HANDSHAKE) hw.Include(hwfUseDTR);
        if (dcb.fRtsControl == RTS_CONTROL_HANDSHAKE) hw.Include(hwfUseRTS);
        if (dcb.fOutxDsrFlow) hw.Include(hwfRequireDSR);
        if (dcb.fOutxCtsFlow) hw.Include(hwfRequireCTS);
        d.hw = hw;
        // fInX and fOutX both set give swfBoth, one alone gives the matching direction, and
        // neither gives swfNone.
        d.sw = dcb.fInX && dcb.fOutX ? swfBoth : dcb.fInX ? swfReceive : dcb.fOutX ? swfTransmit : swfNone;
        d.xon = dcb.XonChar;
        d.xoff = dcb.XoffChar;
      }
    }
    InitPort();
  } catch (...) {
    // A failed set-up drops the dispatcher, so the port stays psClosed with nothing to clean up.
    d.dispatcher.reset();
    throw;
  }
  if (!d.dispatcher->Open()) {  // loading: the error was returned, not raised
    d.dispatcher.reset();
    return;
  }
  // The state is set before the replay, so that IsOpen holds and each setter below sends its
  // value. force makes them send it even when it is unchanged.
  d.state = TPortState::psOpen;
  UpdateHandlerFlags();
  d.force = true;
  try {
    // Under force, a stored tlOn starts a fresh history of the stored size. The histories come
    // first so that the settings sent after them are already recorded.
    SetTracing(d.trace.state);
    SetLogging(d.log.state);
    SetHWFlowOptions(d.hw);
    SetSWFlowOptions(d.sw);
    SetXOnChar(d.xon);
    SetXOffChar(d.xoff);
    SetTriggerAvailLevel(d.availLevel);
    SetDTR(d.dtr);
    SetRTS(d.rts);
    SetUseEventWord(d.useEventWord);
    // Comes after the flow options and RTS, so that RS485's removal of RTS/CTS flow and its
    // dropped RTS are what the device is left with.
    SetRS485Mode(d.rs485);
    SetThreadBoost(d.threadBoost);
  } catch (...) {
    // The port stays open with whatever was applied before the failure; force is cleared so that
    // later setters skip unchanged values again.
    d.force = false;
    throw;
  }
  d.force = false;
  d.open = true;
  if (d.saved.Valid) {
    d.dispatcher->RestoreTriggers(d.saved);
    d.saved.Valid = false;
  }
  DoPortOpen();
}

// Does nothing unless the port is open. The histories are dumped while the state is still psOpen,
// because SetHistory ignores every call once the state is psClosing.
void TLinkCustomComPort::DonePort() {
  Impl& d = *d_;
  if (d.state != TPortState::psOpen) return;
  // A running trace or log goes to its file on every close; a file error is
  // raised once the port is closed.
  std::exception_ptr error;
  try {
    SetTracing(tlDump);
  } catch (...) {
    error = std::current_exception();
  }
  try {
    SetLogging(tlDump);
  } catch (...) {
    // Only the first file error is kept and raised; a second one is dropped.
    if (!error) error = std::current_exception();
  }
  // psClosing is set before users are told, so I/O calls they make now return early instead of
  // reopening the port.
  d.state = TPortState::psClosing;
  DoPortClosing();
  // The triggers are saved before the dispatcher shuts down, so the next open can restore them.
  d.dispatcher->SaveTriggers(d.saved);
  // Threads are stopped and joined and the device closed here, at once.
  d.dispatcher->DonePort();
  if (d.delivering > 0 && *d.life) {
    // A handler of this port is still running further up the stack (maybe
    // in an event loop of its own): the dispatcher and the window go when
    // the outermost delivery has ended (PortClosingMessage).
  } else {
    PortWindow(false);
    d.dispatcher.reset();
    d.state = TPortState::psClosed;
    d.open = false;
  }
  // Sent in both cases. With a deferred close, Open stays true until PortClosingMessage finishes
  // it.
  DoPortClose();
  if (error) std::rethrow_exception(error);
}

// ---- The hidden window ----

void TLinkCustomComPort::PortWindow(bool Create) {
  // Create does nothing if a window already exists or there is no dispatcher. The lambda holds its
  // own copy of the life pointer, so it can test the flag after the Impl is gone.
  Impl& d = *d_;
  if (Create) {
    if (d.wnd || !d.dispatcher) return;
    d.wnd = AllocateHWnd([this, life = d.life](TMessage& m) {
      m.Result = 0;
      // The port has been destroyed, and d_ must not be read.
      if (!*life) return;
      Impl& d = *d_;
      switch (m.Msg) {
        case TriggerAvailMessage:
        case TriggerDataMessage:
        case TriggerTimerMessage:
        case TriggerStatusMessage: {
          // The message parameter names the dispatcher that posted it, so a message left over from
          // before a close and reopen is dropped.
          TLinkBaseDispatcher* disp = d.dispatcher.get();
          // Closing, or meant for a dispatcher that has gone: deliver nothing.
          if (d.state != TPortState::psOpen || !disp || !disp->Matches(m.LParam)) return;
          // started records whether a Begin call was made, so that EndDelivery is called only to
          // pair with one.
          bool started = false;
          ++d.delivering;
          // Runs on both normal and exceptional exit, so the count stays balanced. Only the
          // outermost delivery (the count back at 0) rechecks pending data or finishes a close.
          auto after = [&] {
            if (!*life) return;
            if (started) disp->EndDelivery();
            if (--d.delivering > 0) return;
            if (d.state == TPortState::psOpen && d.dispatcher.get() == disp) disp->CheckAvail();
            // Closed by a handler: the dispatcher and this window go once the
            // window procedure has returned.
            if (d.state == TPortState::psClosing) PostMessage(d.wnd, PortClosingMessage, 0, disp->MessageParam(0));
          };
          try {
            uint16_t data = TLinkBaseDispatcher::MessageData(m.LParam);
            uint16_t handle = uint16_t(m.WParam);
            // Checked again after each handler, since a handler can close or destroy the port.
            auto stillOpen = [&] { return *life && d.state == TPortState::psOpen; };
            switch (m.Msg) {
              case TriggerAvailMessage: {
                // A count of 0 means there is nothing left to report, so nothing is started and no
                // handler runs.
                uint32_t count = disp->BeginAvail();
                if (!count) break;
                started = true;
                // Clamped to 16 bits: 70000 waiting bytes are reported as 65535. The generic
                // OnTrigger receives the count both as handle and as data.
                uint16_t c = uint16_t(std::min<uint32_t>(count, 0xFFFF));
                DoTrigger(uint16_t(m.Msg), c, c);
                if (stillOpen()) DoTriggerAvail(c);
                break;
              }
              case TriggerDataMessage:
                disp->BeginDelivery(true);
                started = true;
                DoTrigger(uint16_t(m.Msg), handle, data);
                if (stillOpen()) DoTriggerData(handle);
                break;
              case TriggerTimerMessage:
                disp->BeginDelivery(false);
                started = true;
                DoTrigger(uint16_t(m.Msg), handle, data);
                if (stillOpen()) DoTriggerTimer(handle);
                break;
              case TriggerStatusMessage:
                disp->BeginDelivery(false);
                started = true;
                disp->StatusTriggerHandled(handle);
                DoTrigger(uint16_t(m.Msg), handle, data);
                if (stillOpen()) DoTriggerStatus(handle);
                if (!stillOpen()) break;
                // The low three bits of the handle choose the follow-up event. For example, 0x000A
                // & 7 = 2 selects the line-error event. Values 0, 6 and 7 fire only the generic
                // and status handlers.
                switch (handle & 7) {
                  case 1: DoTriggerModemStatus(); break;
                  case 2: {
                    uint16_t error = LineError();  // before LineBreak, which clears the break
                    DoTriggerLineError(error, LineBreak());
                    break;
                  }
                  case 3: DoTriggerOutbuffFree(); break;
                  case 4: DoTriggerOutbuffUsed(); break;
                  case 5: DoTriggerOutSent(); break;
                  default: break;
                }
                break;
            }
          } catch (...) {
            // Unwinds the delivery count before the handler's exception goes on up.
            after();
            throw;
          }
          after();
          return;
        }
        case PortClosingMessage:
          // Finishes a deferred close only once no delivery is running, and only for the
          // dispatcher that posted the message. An open queued during the close then runs.
          if (d.state == TPortState::psClosing && d.delivering == 0 && d.dispatcher &&
              d.dispatcher->Matches(m.LParam)) {
            PortWindow(false);
            d.dispatcher.reset();
            d.state = TPortState::psClosed;
            d.open = false;
            if (d.openWhileClosing) {
              d.openWhileClosing = false;
              OpenPort();
            }
          }
          return;
        case PortLostMessage:
          // Closes the port that lost its device, then reports ecCommNotOpen, unless a close
          // handler destroyed the port.
          if (d.state == TPortState::psOpen && d.dispatcher && d.dispatcher->Matches(m.LParam)) {
            DonePort();
            if (*life) DoPortLost(ecCommNotOpen);
          }
          return;
        default:
          return;
      }
    });
    d.dispatcher->RegisterWndTriggerHandler(d.wnd);
  } else {
    if (!d.wnd) return;
    if (d.dispatcher) d.dispatcher->DeregisterWndTriggerHandler(d.wnd);
    DeallocateHWnd(d.wnd);
    d.wnd = 0;
  }
}

// Only trigger handlers count; the open, close and lost handlers do not. A closed port is left
// alone, because OpenPort calls this again once it is open.
void TLinkCustomComPort::UpdateHandlerFlags() {
  Impl& d = *d_;
  bool wanted = d.onTrigger || d.onAvail || d.onData || d.onStatus || d.onTimer || d.onLineError ||
                d.onModemStatus || d.onOutbuffFree || d.onOutbuffUsed || d.onOutSent;
  if (!d.IsOpen()) return;
  // The window is created when a handler first needs it and is not removed here. The dispatcher is
  // passed 1 when handlers exist and 2 otherwise.
  if (wanted && !d.wnd) PortWindow(true);
  d.dispatcher->UpdateHandlerFlags(wanted ? 1 : 2);
}

// ---- Getting at the dispatcher ----

// The device went away under an open port: close it, tell the owner, and
// fail the call that found out.
void TLinkCustomComPort::Impl::Lost(TLinkCustomComPort* port) {
  // The pointer is copied first, because closing runs user handlers that may destroy the port and
  // its Impl.
  std::shared_ptr<bool> life = port->d_->life;
  port->SetOpen(false);
  if (*life) port->DoPortLost(ecCommNotOpen);
  // Thrown directly, not through CheckException, so it is raised even while loading.
  throw ECommNotOpen(ecCommNotOpen);
}

// The dispatcher for a call that needs one, opening the port first when
// AutoOpen allows; raises -2007 when there is none.
TLinkBaseDispatcher* TLinkCustomComPort::Impl::Need(TLinkCustomComPort* port, bool checkLost) {
  TLinkBaseDispatcher* disp = port->Dispatcher();
  // checkLost is true for output-side calls, which fail as soon as a loss is known. Input-side
  // calls pass false so that bytes already received can still be read.
  if (disp && checkLost && disp->LostError() && port->State() == TPortState::psOpen) Lost(port);
  // Auto-open applies only outside loading, with Open false and AutoOpen set. A failed open raises
  // from SetOpen.
  if (!disp && !port->Loading() && !port->Open() && port->AutoOpen()) {
    port->SetOpen(true);
    disp = port->Dispatcher();
  }
  // While loading this returns null without raising, and each caller then returns its empty value.
  if (!disp) CheckException(port, ecCommNotOpen);
  return disp;
}

// Writing to a closing port is dropped silently.
void TLinkCustomComPort::PutString(const std::string& S) {
  if (d_->state == TPortState::psClosing) return;
  TLinkBaseDispatcher* disp = Impl::Need(this, true);
  if (!disp) return;
  CheckException(this, disp->PutBlock(S.data(), uint32_t(S.size())));
}

char TLinkCustomComPort::GetChar() {
  if (d_->state == TPortState::psClosing) return '\0';
  TLinkBaseDispatcher* disp = Impl::Need(this, false);
  if (!disp) return '\0';
  char c = '\0';
  int r = disp->GetChar(c);
  // Bytes that came before the loss are still read; the loss shows once
  // they are gone.
  if (r == ecBufferIsEmpty && disp->LostError()) Impl::Lost(this);
  CheckException(this, r);
  // Any nonzero result gives '\0'. A negative result has already been raised above unless the port
  // is loading.
  return r == 0 ? c : '\0';
}

bool TLinkCustomComPort::CharReady() {
  if (d_->state == TPortState::psClosing) return false;
  TLinkBaseDispatcher* disp = Impl::Need(this, false);
  if (!disp) return false;
  bool ready = disp->CharReady();
  // An empty buffer on a lost device fails the call; until the buffer is empty, the loss stays
  // hidden.
  if (!ready && disp->LostError()) Impl::Lost(this);
  return ready;
}

// These queries give 0 while closing, or when there is no dispatcher while loading.
uint32_t TLinkCustomComPort::InBuffUsed() {
  if (d_->state == TPortState::psClosing) return 0;
  TLinkBaseDispatcher* disp = Impl::Need(this, false);
  return disp ? disp->InBuffUsed() : 0;
}

uint32_t TLinkCustomComPort::OutBuffUsed() {
  if (d_->state == TPortState::psClosing) return 0;
  TLinkBaseDispatcher* disp = Impl::Need(this, true);
  return disp ? disp->OutBuffUsed() : 0;
}

uint32_t TLinkCustomComPort::OutBuffFree() {
  if (d_->state == TPortState::psClosing) return 0;
  TLinkBaseDispatcher* disp = Impl::Need(this, true);
  return disp ? disp->OutBuffFree() : 0;
}

void TLinkCustomComPort::FlushInBuffer() {
  if (d_->state == TPortState::psClosing) return;
  if (TLinkBaseDispatcher* disp = Impl::Need(this, false)) CheckException(this, disp->FlushInBuffer());
}

void TLinkCustomComPort::FlushOutBuffer() {
  if (d_->state == TPortState::psClosing) return;
  if (TLinkBaseDispatcher* disp = Impl::Need(this, true)) CheckException(this, disp->FlushOutBuffer());
}

// Neither opens the port: a closed port reports 0 and false.
uint16_t TLinkCustomComPort::LineError() { return d_->IsOpen() ? d_->dispatcher->GetLineError() : 0; }
bool TLinkCustomComPort::LineBreak() { return d_->IsOpen() && d_->dispatcher->CheckLineBreak(); }

void TLinkCustomComPort::ProcessCommunications() {
  if (d_->state == TPortState::psClosing) return;
  if (TLinkBaseDispatcher* disp = Impl::Need(this, true)) CheckException(this, disp->ProcessCommunications());
}

// ---- Trace and log operations ----

namespace {
// The upper limit that InitHistory and SetHistorySize apply to the stored size.
uint32_t MaxHistorySize(THistoryChannel c) {
  return c == THistoryChannel::Trace ? TLinkTrace::MaxEntries : TLinkLog::MaxSize;
}
}  // namespace

// A size of 0 keeps the stored size; any other size is stored, clipped to the maximum. A log asked
// above TLinkLog::MaxSize is both stored and asked at the maximum. The state becomes On only when
// the dispatcher returns 0.
void TLinkCustomComPort::Impl::InitHistory(TLinkCustomComPort* port, THistoryChannel c, uint32_t size) {
  if (port->d_->state == TPortState::psClosing) return;
  TLinkBaseDispatcher* disp = Need(port, false);
  if (!disp) return;
  THistorySwitch& sw = port->d_->Switch(c);
  if (size) sw.size = std::min(size, MaxHistorySize(c));
  // A trace asked beyond its maximum is refused by the dispatcher, not cut.
  uint32_t asked = c == THistoryChannel::Trace && size ? size : sw.size;
  if (CheckException(port, disp->InitHistory(c, asked)) == 0) sw.state = tlOn;
}

void TLinkCustomComPort::Impl::WriteHistory(TLinkCustomComPort* port, THistoryChannel c, const std::string& name,
                                            bool hex, bool append) {
  if (port->d_->state == TPortState::psClosing) return;
  if (TLinkBaseDispatcher* disp = Need(port, false)) {
    THistorySwitch& sw = port->d_->Switch(c);
    // The history counts as stopped before the write, so it stays off even if writing the file
    // fails.
    sw.state = tlOff;
    CheckException(port, disp->WriteHistory(c, name, append, hex, sw.allHex));
  }
}

// The stored state changes even when no dispatcher is available while loading. A clear leaves the
// state as it was.
void TLinkCustomComPort::Impl::SetHistoryState(TLinkCustomComPort* port, THistoryChannel c, TTraceLogState now,
                                               void (TLinkBaseDispatcher::*op)(THistoryChannel)) {
  if (port->d_->state == TPortState::psClosing) return;
  if (TLinkBaseDispatcher* disp = Need(port, false)) (disp->*op)(c);
  if (now != tlClear) port->d_->Switch(c).state = now;
}

void TLinkCustomComPort::InitTracing(uint32_t Entries) { Impl::InitHistory(this, THistoryChannel::Trace, Entries); }
void TLinkCustomComPort::DumpTrace(const std::string& Name, bool InHex) {
  Impl::WriteHistory(this, THistoryChannel::Trace, Name, InHex, false);
}
void TLinkCustomComPort::AppendTrace(const std::string& Name, bool InHex) {
  Impl::WriteHistory(this, THistoryChannel::Trace, Name, InHex, true);
}
void TLinkCustomComPort::ClearTracing() {
  Impl::SetHistoryState(this, THistoryChannel::Trace, tlClear, &TLinkBaseDispatcher::ClearHistory);
}
void TLinkCustomComPort::AbortTracing() {
  Impl::SetHistoryState(this, THistoryChannel::Trace, tlOff, &TLinkBaseDispatcher::AbortHistory);
}
void TLinkCustomComPort::StartTracing() {
  Impl::SetHistoryState(this, THistoryChannel::Trace, tlOn, &TLinkBaseDispatcher::StartHistory);
}
void TLinkCustomComPort::StopTracing() {
  Impl::SetHistoryState(this, THistoryChannel::Trace, tlPause, &TLinkBaseDispatcher::StopHistory);
}

void TLinkCustomComPort::InitLogging(uint32_t Size) { Impl::InitHistory(this, THistoryChannel::Log, Size); }
void TLinkCustomComPort::DumpLog(const std::string& Name, bool InHex) {
  Impl::WriteHistory(this, THistoryChannel::Log, Name, InHex, false);
}
void TLinkCustomComPort::AppendLog(const std::string& Name, bool InHex) {
  Impl::WriteHistory(this, THistoryChannel::Log, Name, InHex, true);
}
void TLinkCustomComPort::ClearLogging() {
  Impl::SetHistoryState(this, THistoryChannel::Log, tlClear, &TLinkBaseDispatcher::ClearHistory);
}
void TLinkCustomComPort::AbortLogging() {
  Impl::SetHistoryState(this, THistoryChannel::Log, tlOff, &TLinkBaseDispatcher::AbortHistory);
}
void TLinkCustomComPort::StartLogging() {
  Impl::SetHistoryState(this, THistoryChannel::Log, tlOn, &TLinkBaseDispatcher::StartHistory);
}
void TLinkCustomComPort::StopLogging() {
  Impl::SetHistoryState(this, THistoryChannel::Log, tlPause, &TLinkBaseDispatcher::StopHistory);
}

// ---- Trace and log switches ----

void TLinkCustomComPort::Impl::SetHistory(TLinkCustomComPort* port, THistoryChannel c, TTraceLogState value) {
  // On a closed port only On or Off is stored, and any other value becomes Off: tlPause set while
  // closed is kept as tlOff.
  Impl& d = *port->d_;
  THistorySwitch& sw = d.Switch(c);
  if (d.state == TPortState::psClosing) return;
  if (!d.IsOpen()) {
    sw.state = value == tlOn ? tlOn : tlOff;
    return;
  }
  // On an open port, setting the current state again does nothing unless it is forced.
  if (value == sw.state && !d.force) return;
  TLinkBaseDispatcher* disp = d.dispatcher.get();
  TTraceLogState now = sw.state;
  // While forced (the open sequence) the history is not running yet.
  bool running = Running(now) && !d.force;
  switch (value) {
    case tlOn:
      // Resumes a paused history. Any other start, forced ones included, initialises a new history
      // and discards what was there.
      if (now == tlPause && !d.force) disp->StartHistory(c);
      else CheckException(port, disp->InitHistory(c, sw.size));
      sw.state = tlOn;
      break;
    case tlOff:
      if (running) disp->AbortHistory(c);
      sw.state = tlOff;
      break;
    case tlDump:
    case tlAppend:
      // Only a running history is written. It is marked Off before the write, as in WriteHistory.
      if (!running) break;
      sw.state = tlOff;
      CheckException(port, disp->WriteHistory(c, sw.name, value == tlAppend, sw.hex, sw.allHex));
      break;
    case tlClear:
      if (running) disp->ClearHistory(c);
      break;
    case tlPause:
      // Only a running history can be paused, and not during the forced replay.
      if (now == tlOn && !d.force) {
        disp->StopHistory(c);
        sw.state = tlPause;
      }
      break;
  }
}

void TLinkCustomComPort::SetTracing(TTraceLogState value) { Impl::SetHistory(this, THistoryChannel::Trace, value); }
void TLinkCustomComPort::SetLogging(TTraceLogState value) { Impl::SetHistory(this, THistoryChannel::Log, value); }

// Stored clipped to the maximum. A running or paused history is aborted and restarted at the new
// size, losing its contents, and comes back On.
void TLinkCustomComPort::Impl::SetHistorySize(TLinkCustomComPort* port, THistoryChannel c, uint32_t size) {
  Impl& d = *port->d_;
  THistorySwitch& sw = d.Switch(c);
  sw.size = std::min(size, MaxHistorySize(c));
  if (d.IsOpen() && Running(sw.state)) {
    d.dispatcher->AbortHistory(c);
    CheckException(port, d.dispatcher->InitHistory(c, sw.size));
    sw.state = tlOn;
  }
}

TTraceLogState TLinkCustomComPort::Tracing() const { return d_->trace.state; }
TTraceLogState TLinkCustomComPort::Logging() const { return d_->log.state; }
uint32_t TLinkCustomComPort::TraceSize() const { return d_->trace.size; }
uint32_t TLinkCustomComPort::LogSize() const { return d_->log.size; }
void TLinkCustomComPort::SetTraceSize(uint32_t value) { Impl::SetHistorySize(this, THistoryChannel::Trace, value); }
void TLinkCustomComPort::SetLogSize(uint32_t value) { Impl::SetHistorySize(this, THistoryChannel::Log, value); }

std::string TLinkCustomComPort::TraceName() const { return d_->trace.name; }
void TLinkCustomComPort::SetTraceName(const std::string& value) { d_->trace.name = value; }
bool TLinkCustomComPort::TraceHex() const { return d_->trace.hex; }
void TLinkCustomComPort::SetTraceHex(bool value) { d_->trace.hex = value; }
bool TLinkCustomComPort::TraceAllHex() const { return d_->trace.allHex; }
void TLinkCustomComPort::SetTraceAllHex(bool value) { d_->trace.allHex = value; }
std::string TLinkCustomComPort::LogName() const { return d_->log.name; }
void TLinkCustomComPort::SetLogName(const std::string& value) { d_->log.name = value; }
bool TLinkCustomComPort::LogHex() const { return d_->log.hex; }
void TLinkCustomComPort::SetLogHex(bool value) { d_->log.hex = value; }
bool TLinkCustomComPort::LogAllHex() const { return d_->log.allHex; }
void TLinkCustomComPort::SetLogAllHex(bool value) { d_->log.allHex = value; }

// ---- Line properties ----

TDeviceLayer TLinkCustomComPort::DeviceLayer() const { return d_->deviceLayer; }
// Changes are taken only when the port is fully closed; otherwise they are ignored without an
// error.
void TLinkCustomComPort::SetDeviceLayer(TDeviceLayer value) {
  if (d_->state != TPortState::psClosed || value == d_->deviceLayer) return;
  d_->deviceLayer = value;
  DeviceLayerChanged();
}

uint16_t TLinkCustomComPort::ComNumber() const { return d_->comNumber; }
// A closed port only stores the number. An open port is closed and reopened on the new number,
// with its triggers and history states carried over.
void TLinkCustomComPort::SetComNumber(uint16_t value) {
  Impl& d = *d_;
  if (value == d.comNumber) return;
  if (!d.IsOpen()) {
    d.comNumber = value;
    return;
  }
  TTriggerSave save;
  d.dispatcher->SaveTriggers(save);
  TTraceLogState tracing = d.trace.state, logging = d.log.state;
  SetOpen(false);
  d.comNumber = value;
  // Set while closed, so only On or Off survives, and the reopen replays it.
  SetTracing(tracing);
  SetLogging(logging);
  SetOpen(true);
  // If a running handler deferred the close, the reopen waits in openWhileClosing and the triggers
  // are not restored here.
  if (d.IsOpen()) d.dispatcher->RestoreTriggers(save);
}

int TLinkCustomComPort::Baud() const { return d_->baud; }
TParity TLinkCustomComPort::Parity() const { return d_->parity; }
uint16_t TLinkCustomComPort::DataBits() const { return d_->dataBits; }
uint16_t TLinkCustomComPort::StopBits() const { return d_->stopBits; }

// The four line settings are always sent together. Each setter stores its value first, so a closed
// port uses it at the next InitPort.
static void ApplyLine(TLinkCustomComPort* port, TLinkBaseDispatcher* disp) {
  if (port->State() == TPortState::psOpen && disp)
    CheckException(port, disp->SetLine(port->Baud(), uint8_t(port->Parity()), uint8_t(port->StopBits()),
                                       uint8_t(port->DataBits())));
}

void TLinkCustomComPort::SetBaud(int value) {
  d_->baud = value;
  ApplyLine(this, d_->dispatcher.get());
}
void TLinkCustomComPort::SetParity(TParity value) {
  d_->parity = value;
  ApplyLine(this, d_->dispatcher.get());
}
void TLinkCustomComPort::SetDataBits(uint16_t value) {
  d_->dataBits = value;
  ApplyLine(this, d_->dispatcher.get());
}
void TLinkCustomComPort::SetStopBits(uint16_t value) {
  d_->stopBits = value;
  ApplyLine(this, d_->dispatcher.get());
}

bool TLinkCustomComPort::PromptForPort() const { return d_->promptForPort; }
void TLinkCustomComPort::SetPromptForPort(bool value) { d_->promptForPort = value; }
bool TLinkCustomComPort::AutoOpen() const { return d_->autoOpen; }
void TLinkCustomComPort::SetAutoOpen(bool value) { d_->autoOpen = value; }

uint16_t TLinkCustomComPort::InSize() const { return d_->inSize; }
uint16_t TLinkCustomComPort::OutSize() const { return d_->outSize; }
// The flow thresholds are not recalculated for the new size.
void TLinkCustomComPort::SetInSize(uint16_t value) {
  d_->inSize = value;
  if (d_->IsOpen()) CheckException(this, d_->dispatcher->SetupQueues(d_->inSize, d_->outSize));
}
void TLinkCustomComPort::SetOutSize(uint16_t value) {
  d_->outSize = value;
  if (d_->IsOpen()) CheckException(this, d_->dispatcher->SetupQueues(d_->inSize, d_->outSize));
}

bool TLinkCustomComPort::DTR() const { return d_->dtr; }
void TLinkCustomComPort::SetDTR(bool value) {
  Impl& d = *d_;
  // Without force, an unchanged value is not sent. A closed port only stores it, and OpenPort
  // sends it later.
  if (value == d.dtr && !d.force) return;
  // Under handshake the driver owns the line: the property keeps its value.
  if (d.IsOpen() && CheckException(this, d.dispatcher->SetDTR(value)) == 1) return;
  d.dtr = value;
}

bool TLinkCustomComPort::RTS() const { return d_->rts; }
void TLinkCustomComPort::SetRTS(bool value) {
  Impl& d = *d_;
  if (value == d.rts && !d.force) return;
  if (d.IsOpen() && CheckException(this, d.dispatcher->SetRTS(value)) == 1) return;
  d.rts = value;
}

namespace {
// Missing thresholds from the receive queue size: full at num/den of it,
// resume at the complement.
void FillThresholds(uint16_t inSize, uint16_t& full, uint16_t& resume, unsigned fullTenths, unsigned den) {
  // The existing values are kept when they are nonzero and in range. With inSize 4096 and 9/10,
  // full = 36864/10 = 3686 and resume = 4096*1/10 = 409. With 3/4, full = 3072 and resume = 1024.
  if (full == 0 || full > inSize) full = uint16_t(inSize * fullTenths / den);
  if (resume == 0 || resume > full) resume = uint16_t(inSize * (den - fullTenths) / den);
}
}  // namespace

THWFlowOptionSet TLinkCustomComPort::HWFlowOptions() const { return d_->hw; }
// Thresholds are filled only when some option is set. The new set is stored only after the
// dispatcher accepts it, so a raised error leaves the old set.
void TLinkCustomComPort::SetHWFlowOptions(THWFlowOptionSet value) {
  Impl& d = *d_;
  if (value == d.hw && !d.force) return;
  if (!value.Empty()) FillThresholds(d.inSize, d.bufferFull, d.bufferResume, 9, 10);
  if (d.IsOpen()) CheckException(this, d.dispatcher->HWFlowOptionsSet(d.bufferFull, d.bufferResume, value.Bits()));
  d.hw = value;
  // RTS handshake or CTS flow cannot coexist with RS485, which is therefore turned off.
  if (value.Contains(hwfUseRTS) || value.Contains(hwfRequireCTS)) SetRS485Mode(false);
}

TSWFlowOptions TLinkCustomComPort::SWFlowOptions() const { return d_->sw; }
void TLinkCustomComPort::SetSWFlowOptions(TSWFlowOptions value) {
  Impl& d = *d_;
  if (value == d.sw && !d.force) return;
  // The thresholds are shared with hardware flow: if that already filled them with 3686 and 409 on
  // a 4096 queue, they stay, because both are nonzero and in range.
  if (value != swfNone) FillThresholds(d.inSize, d.bufferFull, d.bufferResume, 3, 4);
  if (d.IsOpen()) {
    // swfBoth, and any value not matched above, sends both directions.
    uint8_t options = value == swfReceive    ? sfReceiveFlow
                      : value == swfTransmit ? sfTransmitFlow
                                             : sfReceiveFlow | sfTransmitFlow;
    if (value == swfNone)
      d.dispatcher->SWFlowDisable();
    else
      CheckException(this, d.dispatcher->SWFlowOptionsSet(d.bufferFull, d.bufferResume, options));
  }
  d.sw = value;
}

char TLinkCustomComPort::XOnChar() const { return d_->xon; }
char TLinkCustomComPort::XOffChar() const { return d_->xoff; }
void TLinkCustomComPort::SetXOnChar(char value) {
  d_->xon = value;
  if (d_->IsOpen()) d_->dispatcher->SetXOnXOffChars(d_->xon, d_->xoff);
}
void TLinkCustomComPort::SetXOffChar(char value) {
  d_->xoff = value;
  if (d_->IsOpen()) d_->dispatcher->SetXOnXOffChars(d_->xon, d_->xoff);
}

uint16_t TLinkCustomComPort::BufferFull() const { return d_->bufferFull; }
uint16_t TLinkCustomComPort::BufferResume() const { return d_->bufferResume; }

// Re-sends the current flow options so that new thresholds reach the dispatcher. The previous
// force value is restored, since this can run inside OpenPort's replay.
static void ReapplyFlow(TLinkCustomComPort* port, bool& force) {
  bool was = force;
  force = true;
  try {
    port->SetHWFlowOptions(port->HWFlowOptions());
    port->SetSWFlowOptions(port->SWFlowOptions());
  } catch (...) {
    force = was;
    throw;
  }
  force = was;
}

// A value above InSize is replaced by 90% of it: with InSize 4096, 5000 becomes 3686.
void TLinkCustomComPort::SetBufferFull(uint16_t value) {
  d_->bufferFull = value > d_->inSize ? uint16_t(d_->inSize * 9 / 10) : value;
  ReapplyFlow(this, d_->force);
}
void TLinkCustomComPort::SetBufferResume(uint16_t value) {
  // A value above BufferFull becomes a tenth of it: with BufferFull 3686, 4000 becomes 368.
  // FillThresholds may still change it during the reapply.
  d_->bufferResume = value > d_->bufferFull ? uint16_t(d_->bufferFull / 10) : value;
  ReapplyFlow(this, d_->force);
}

// Always true; the setter ignores its argument.
bool TLinkCustomComPort::UseMSRShadow() const { return true; }
void TLinkCustomComPort::SetUseMSRShadow(bool) {}
bool TLinkCustomComPort::UseEventWord() const { return d_->useEventWord; }
void TLinkCustomComPort::SetUseEventWord(bool value) {
  d_->useEventWord = value;
  if (!d_->IsOpen()) return;
  if (value) d_->dispatcher->OptionsOn(ipUseEventWord);
  else d_->dispatcher->OptionsOff(ipUseEventWord);
}
uint16_t TLinkCustomComPort::CommNotificationLevel() const { return d_->commNotificationLevel; }
// CommNotificationLevel is only stored. TapiMode takes effect at the next OpenPort, through
// CreateDispatcher and InitPort.
void TLinkCustomComPort::SetCommNotificationLevel(uint16_t value) { d_->commNotificationLevel = value; }
TTapiMode TLinkCustomComPort::TapiMode() const { return d_->tapiMode; }
void TLinkCustomComPort::SetTapiMode(TTapiMode value) { d_->tapiMode = value; }

bool TLinkCustomComPort::RS485Mode() const { return d_->rs485; }
void TLinkCustomComPort::SetRS485Mode(bool value) {
  Impl& d = *d_;
  if (value == d.rs485 && !d.force) return;
  d.rs485 = value;
  // Removes RTS handshake and CTS flow, and drops RTS. The reduced set no longer contains those
  // options, so SetHWFlowOptions does not turn RS485 back off.
  if (value) {
    THWFlowOptionSet hw = d.hw;
    hw.Exclude(hwfUseRTS).Exclude(hwfRequireCTS);
    if (!(hw == d.hw)) SetHWFlowOptions(hw);
    SetRTS(false);
  }
  if (d.IsOpen()) d.dispatcher->SetRS485Mode(value);
}

int TLinkCustomComPort::ComHandle() const { return d_->comHandle; }
// Used only by an open in TAPI mode.
void TLinkCustomComPort::SetComHandle(int handle) { d_->comHandle = handle; }
uint8_t TLinkCustomComPort::ThreadBoost() const { return d_->threadBoost; }
// Like the avail level below: stored now, sent to an open dispatcher, and replayed by OpenPort.
void TLinkCustomComPort::SetThreadBoost(uint8_t boost) {
  d_->threadBoost = boost;
  if (d_->IsOpen()) d_->dispatcher->SetThreadBoost(boost);
}
uint16_t TLinkCustomComPort::TriggerAvailLevel() const { return d_->availLevel; }
void TLinkCustomComPort::SetTriggerAvailLevel(uint16_t level) {
  d_->availLevel = level;
  if (d_->IsOpen()) d_->dispatcher->SetTriggerAvailLevel(level);
}

// ---- Events ----

#define LINK_EVENT(Name, Type, field)                                                       \
  const Type& TLinkCustomComPort::Name() const { return d_->field; }                        \
  void TLinkCustomComPort::Set##Name(Type handler) {                                        \
    d_->field = std::move(handler);                                                         \
    UpdateHandlerFlags();                                                                   \
  }
// Each setter calls UpdateHandlerFlags, so setting the first trigger handler on an open port
// creates the hidden window.
LINK_EVENT(OnTrigger, TTriggerEvent, onTrigger)
LINK_EVENT(OnTriggerAvail, TTriggerAvailEvent, onAvail)
LINK_EVENT(OnTriggerData, TTriggerDataEvent, onData)
LINK_EVENT(OnTriggerStatus, TTriggerStatusEvent, onStatus)
LINK_EVENT(OnTriggerTimer, TTriggerTimerEvent, onTimer)
LINK_EVENT(OnTriggerLineError, TTriggerLineErrorEvent, onLineError)
LINK_EVENT(OnTriggerModemStatus, TNotifyEvent, onModemStatus)
LINK_EVENT(OnTriggerOutbuffFree, TNotifyEvent, onOutbuffFree)
LINK_EVENT(OnTriggerOutbuffUsed, TNotifyEvent, onOutbuffUsed)
LINK_EVENT(OnTriggerOutSent, TNotifyEvent, onOutSent)
#undef LINK_EVENT

const TNotifyEvent& TLinkCustomComPort::OnPortOpen() const { return d_->onPortOpen; }
// These handlers do not affect the window flags, which count only trigger handlers.
void TLinkCustomComPort::SetOnPortOpen(TNotifyEvent handler) { d_->onPortOpen = std::move(handler); }
const TNotifyEvent& TLinkCustomComPort::OnPortClose() const { return d_->onPortClose; }
void TLinkCustomComPort::SetOnPortClose(TNotifyEvent handler) { d_->onPortClose = std::move(handler); }
const TPortLostEvent& TLinkCustomComPort::OnPortLost() const { return d_->onPortLost; }
void TLinkCustomComPort::SetOnPortLost(TPortLostEvent handler) { d_->onPortLost = std::move(handler); }

// Runs before the specific handler for every trigger message.
void TLinkCustomComPort::DoTrigger(uint16_t Msg, uint16_t TriggerHandle, uint16_t Data) {
  if (d_->onTrigger) d_->onTrigger(this, Msg, TriggerHandle, Data);
}
void TLinkCustomComPort::DoTriggerAvail(uint16_t Count) {
  if (d_->onAvail) d_->onAvail(this, Count);
}
void TLinkCustomComPort::DoTriggerData(uint16_t TriggerHandle) {
  if (d_->onData) d_->onData(this, TriggerHandle);
}
void TLinkCustomComPort::DoTriggerStatus(uint16_t TriggerHandle) {
  if (d_->onStatus) d_->onStatus(this, TriggerHandle);
}
void TLinkCustomComPort::DoTriggerTimer(uint16_t TriggerHandle) {
  if (d_->onTimer) d_->onTimer(this, TriggerHandle);
}
void TLinkCustomComPort::DoTriggerLineError(uint16_t Error, bool LineBreak) {
  if (d_->onLineError) d_->onLineError(this, Error, LineBreak);
}
void TLinkCustomComPort::DoTriggerModemStatus() {
  if (d_->onModemStatus) d_->onModemStatus(this);
}
void TLinkCustomComPort::DoTriggerOutbuffFree() {
  if (d_->onOutbuffFree) d_->onOutbuffFree(this);
}
void TLinkCustomComPort::DoTriggerOutbuffUsed() {
  if (d_->onOutbuffUsed) d_->onOutbuffUsed(this);
}
void TLinkCustomComPort::DoTriggerOutSent() {
  if (d_->onOutSent) d_->onOutSent(this);
}
void TLinkCustomComPort::DoPortLost(int ErrorCode) {
  if (d_->onPortLost) d_->onPortLost(this, ErrorCode);
}

// ---- Users ----

void TLinkCustomComPort::RegisterUser(HWND wnd) { d_->users.push_back({wnd, {}, {}}); }
// Nothing prevents the same callback being registered twice, and each entry is then called.
void TLinkCustomComPort::RegisterUserCallback(TPortCallbackProc callback) {
  d_->users.push_back({0, std::move(callback), {}});
}
void TLinkCustomComPort::RegisterUserCallbackEx(TPortCallback callback) {
  d_->users.push_back({0, {}, std::move(callback)});
}
// Only window users can be removed. A wnd of 0 matches nothing, so callback users stay registered.
void TLinkCustomComPort::DeregisterUser(HWND wnd) {
  auto& u = d_->users;
  u.erase(std::remove_if(u.begin(), u.end(), [&](const TPortUser& x) { return x.Wnd && x.Wnd == wnd; }), u.end());
}

void TLinkCustomComPort::DoPortOpen() {
  // Iterates over a copy, so users that register or deregister during the notification do not
  // disturb it. The newest user is told first and the OnPortOpen handler last.
  auto users = d_->users;
  for (auto it = users.rbegin(); it != users.rend(); ++it) {
    if (it->Wnd) SendMessage(it->Wnd, PortOpenMessage, 0, 0);
    else if (it->Method) it->Method(this, ctOpen);
    else if (it->Proc) it->Proc(this, true);
  }
  if (d_->onPortOpen) d_->onPortOpen(this);
}

void TLinkCustomComPort::DoPortClosing() {
  auto users = d_->users;
  for (auto it = users.rbegin(); it != users.rend(); ++it) {
    // Only window and method users hear of the closing; plain procedure users are told only of
    // open and close.
    if (it->Wnd) SendMessage(it->Wnd, PortClosingMessage, 0, 0);
    else if (it->Method) it->Method(this, ctClosing);
  }
}

void TLinkCustomComPort::DoPortClose() {
  auto users = d_->users;
  for (auto it = users.rbegin(); it != users.rend(); ++it) {
    if (it->Wnd) SendMessage(it->Wnd, PortCloseMessage, 0, 0);
    else if (it->Method) it->Method(this, ctClosed);
    else if (it->Proc) it->Proc(this, false);
  }
  if (d_->onPortClose) d_->onPortClose(this);
}

// ---- Search ----

TLinkCustomComPort* SearchComPort(TComponent* C) {
  // Depth-first: each child's own components are searched before the next child, and the first
  // port found is returned. Null gives null.
  if (!C) return nullptr;
  for (int i = 0; i < C->ComponentCount(); ++i) {
    TComponent* c = C->Component(i);
    if (auto* port = dynamic_cast<TLinkCustomComPort*>(c)) return port;
    if (auto* found = SearchComPort(c)) return found;
  }
  return nullptr;
}
