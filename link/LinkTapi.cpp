/*
 * Drives telephony lines for outgoing modem or voice calls, hands the connected line's data handle
 * to a ComPort, and reports progress to a status display, a history log and event handlers.
 * InitTapi registers the application and EnumLineDevices lists the usable lines. Dial resets the
 * sequence and calls DialPrim, which opens a line through OpenLine and places the call. Results
 * then arrive through TapiLineCallback, which dispatches to the Line* handlers; call states drive
 * the port hand-over and HangupCall. HangupCall either arms the one-second retry timer or gives
 * the final report. User events are posted to a hidden window and raised from TapiWndProc, outside
 * the telephony callback.
 */
#include "link/LinkTapi.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fstream>

#include "link/LinkDispatcher.h"
#include "link/LinkErrors.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Text.h"
#include "platform/win/Registry.h"
#include "platform/win/Timers.h"

// Holds one value per running process, "$" plus its process ID in hex, storing that process's
// application handle.
const char* const TapiRegistryKey = "Software\\Brenmar\\Link\\TAPI";

namespace {

// A function-local static, so the dialog can be set before any component exists. While it is
// empty, SelectDeviceId raises ecTapiNoSelect whenever it would need to ask.
TTapiSelectDialog& SelectDialog() {
  static TTapiSelectDialog dialog;
  return dialog;
}

// Raises the link's exception for a failing telephony result.
void CheckTapi(const TComponent* component, int32_t result) {
  // Only negative results raise; zero and positive results pass through.
  if (result < 0) CheckException(component, TapiErrorToLinkCode(result));
}

// Keeps the low 32 bits as eight hex digits: pid 4660 gives "$00001234". InitTapi parses these
// names back to find stale entries.
std::string ProcessValueName(long pid) {
  char name[16];
  std::snprintf(name, sizeof name, "$%08lX", pid & 0xFFFFFFFFL);
  return name;
}

// The first unattached component of type T among c's, each before those it owns.
template <class T>
T* SearchUnattached(TComponent* c) {
  // Walks depth first, testing each component before its own children. Anything whose TapiDevice
  // is already set counts as attached and is passed over.
  if (!c) return nullptr;
  for (int i = 0; i < c->ComponentCount(); ++i) {
    TComponent* x = c->Component(i);
    if (auto* t = dynamic_cast<T*>(x); t && !t->TapiDevice()) return t;
    if (T* found = SearchUnattached<T>(x)) return found;
  }
  return nullptr;
}

// Keeps a flag set for the length of a scope.
struct TFlagScope {
  // The destructor resets the flag to false rather than to its earlier value. Each user therefore
  // checks that the flag is clear before entering, which makes the flag a guard against re-entry
  // that still holds when an exception leaves the scope.
  explicit TFlagScope(bool& flag) : flag_(flag) { flag_ = true; }
  ~TFlagScope() { flag_ = false; }
  bool& flag_;
};

}  // namespace

std::string TapiLogCodeName(TTapiLogCode code) {
  static const char* const names[] = {"ltapiNone",     "ltapiCallStart", "ltapiCallFinish", "ltapiDial",
                                      "ltapiAccept",   "ltapiAnswer",    "ltapiConnect",    "ltapiCancel",
                                      "ltapiDrop",     "ltapiBusy",      "ltapiDialFail",   "ltapiReceivedDigit"};
  // The names must follow the enum's order. Codes past ltapiReceivedDigit give an empty string.
  return code <= ltapiReceivedDigit ? names[code] : std::string();
}

void SetTapiSelectDialog(TTapiSelectDialog dialog) { SelectDialog() = std::move(dialog); }

// ---- TLinkTapiLog ----

TLinkTapiLog::TLinkTapiLog(TComponent* owner) : TComponent(owner) {}

// Detaching here clears the device's pointer to this log, so the device is not left pointing at a
// destroyed object.
TLinkTapiLog::~TLinkTapiLog() { SetTapiDevice(nullptr); }

// Keeps both sides of the link in step. device_ is set before SetTapiLog is called back, so that
// call's own SetTapiDevice(this) returns at the equality test and the recursion stops after one
// round.
void TLinkTapiLog::SetTapiDevice(TLinkCustomTapiDevice* device) {
  if (device_ == device) return;
  TLinkCustomTapiDevice* old = device_;
  device_ = nullptr;
  if (old && old->tapiLog_ == this) old->tapiLog_ = nullptr;
  device_ = device;
  if (device && device->tapiLog_ != this) device->SetTapiLog(this);
}

std::string TLinkTapiLog::LineText(TTapiLogCode code, const std::string& number) {
  switch (code) {
    case ltapiCallStart: return "call started";
    case ltapiCallFinish: return "call finished";
    case ltapiDial: return "  dialing " + number;
    case ltapiAccept: return "  accepting";
    case ltapiAnswer: return "  answering";
    case ltapiConnect: return "  connected";
    case ltapiCancel: return "  cancelled";
    case ltapiDrop: return "  dropped";
    case ltapiBusy: return "  busy";
    case ltapiDialFail: return "  dial failed";
    case ltapiReceivedDigit: return "  received digit";
    default: return "";
  }
}

std::string TLinkTapiLog::FileName() const {
  // A path starting with '/' is used as given. Any other path keeps only its file name, placed in
  // the user data folder: "logs\calls.txt" becomes that folder plus "calls.txt".
  if (TapiHistoryName.empty() || TapiHistoryName[0] == '/') return TapiHistoryName;
  std::string name = TapiHistoryName;
  size_t slash = name.find_last_of("\\/");
  if (slash != std::string::npos) name = name.substr(slash + 1);
  return IncludeTrailingPathDelimiter(UserDataFolder()) + name;
}

void TLinkTapiLog::UpdateLog(TTapiLogCode code) {
  // An empty history name turns logging off. ltapiNone and out-of-range codes write nothing.
  if (TapiHistoryName.empty() || code == ltapiNone || code > ltapiReceivedDigit) return;
  std::string path = FileName();
  ForceDirectories(ExtractFilePath(path));
  std::ofstream out(path, std::ios::app | std::ios::binary);
  // A file that cannot be opened drops the line without any error.
  if (!out) return;
  char stamp[64];
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  std::strftime(stamp, sizeof stamp, "%d/%m/%Y %H:%M:%S", &local);
  out << stamp << " : " << LineText(code, device_ ? device_->Number() : std::string()) << "\n";
  // The blank line after each call's finish separates calls in the file.
  if (code == ltapiCallFinish) out << "\n";
}

// ---- TLinkAbstractTapiStatus ----

TLinkAbstractTapiStatus::TLinkAbstractTapiStatus(TComponent* owner) : TComponent(owner) {}

TLinkAbstractTapiStatus::~TLinkAbstractTapiStatus() { SetTapiDevice(nullptr); }

// The same two-way handshake as TLinkTapiLog::SetTapiDevice, for the status display.
void TLinkAbstractTapiStatus::SetTapiDevice(TLinkCustomTapiDevice* device) {
  if (device_ == device) return;
  TLinkCustomTapiDevice* old = device_;
  device_ = nullptr;
  if (old && old->statusDisplay_ == this) old->statusDisplay_ = nullptr;
  device_ = device;
  if (device && device->statusDisplay_ != this) device->SetStatusDisplay(this);
}

// ---- TLinkCustomTapiDevice ----

TLinkCustomTapiDevice::TLinkCustomTapiDevice(TComponent* owner) : TLinkBaseComponent(owner) {
  // Attaches the first status display and log among the owner's components that no device has
  // claimed yet. If InitTapi fails, the device list stays empty.
  SetStatusDisplay(SearchUnattached<TLinkAbstractTapiStatus>(owner));
  SetTapiLog(SearchUnattached<TLinkTapiLog>(owner));
  if (InitTapi()) EnumLineDevices();
  window_ = AllocateHWnd([this](TMessage& m) { TapiWndProc(m); });
  // The timer ticks once a second and stays off until a retry is scheduled; countdown_ counts
  // these ticks.
  retryTimer_ = new TTimer(this);
  retryTimer_->SetEnabled(false);
  retryTimer_->SetInterval(1000);
  retryTimer_->SetOnTimer([this](TComponent*) { RetryTimerTick(); });
}

TLinkCustomTapiDevice::~TLinkCustomTapiDevice() {
  try {
    // A live line is hung up without retry before the application shuts down. Failures are
    // swallowed so the links below are still undone.
    if (callLineOpen_) HangupCall(true);
    ShutdownTapi();
  } catch (const std::exception&) {
    // Going away all the same.
  }
  SetStatusDisplay(nullptr);
  SetTapiLog(nullptr);
  DeallocateHWnd(window_);
}

void TLinkCustomTapiDevice::Loaded() {
  TLinkBaseComponent::Loaded();
  // With no port assigned, the owner's components are searched for one. A port in automatic mode
  // is switched to TAPI and kept closed, because the line supplies its handle only once a call
  // connects.
  if (!ComPort) ComPort = SearchComPort(Owner());
  if (ComPort && ComPort->TapiMode() == tmAuto) {
    ComPort->SetTapiMode(tmOn);
    ComPort->SetAutoOpen(false);
    ComPort->SetOpen(false);
  }
}

void TLinkCustomTapiDevice::SetSelectedDevice(const std::string& name) {
  selectedDevice_ = name;
  // With voice on, every new selection is checked. CheckVoiceSupport turns voice off and raises if
  // the line cannot carry it.
  if (enableVoice_) CheckVoiceSupport();
}

void TLinkCustomTapiDevice::SetEnableVoice(bool on) {
  enableVoice_ = on;
  if (on && !selectedDevice_.empty()) CheckVoiceSupport();
}

void TLinkCustomTapiDevice::SetFilterUnsupportedDevices(bool on) {
  // The list is rebuilt only when the setting actually changes.
  if (filter_ == on) return;
  filter_ = on;
  if (InitTapi()) EnumLineDevices();
}

// Same handshake as the log's: the old display's back pointer is cleared only if it still points
// here.
void TLinkCustomTapiDevice::SetStatusDisplay(TLinkAbstractTapiStatus* display) {
  if (statusDisplay_ == display) return;
  TLinkAbstractTapiStatus* old = statusDisplay_;
  statusDisplay_ = display;
  if (old && old->device_ == this) old->device_ = nullptr;
  if (display) display->SetTapiDevice(this);
}

void TLinkCustomTapiDevice::SetTapiLog(TLinkTapiLog* log) {
  if (tapiLog_ == log) return;
  TLinkTapiLog* old = tapiLog_;
  tapiLog_ = log;
  if (old && old->device_ == this) old->device_ = nullptr;
  if (log) log->SetTapiDevice(this);
}

bool TLinkCustomTapiDevice::InitTapi() {
  // Already initialized returns true. A nested call made while initializing returns false instead
  // of registering twice.
  if (app_) return true;
  if (initializing_) return false;
  TFlagScope running(initializing_);
  try {
    TRegistry reg;
    if (reg.OpenKey(TapiRegistryKey, true)) {
      // Entries of programs that ended without shutting down. Their line
      // applications died with them: each process has its own telephony
      // layer, so only the entry is left to clear.
      for (const std::string& name : reg.GetValueNames()) {
        // Only names of the form "$" plus hex digits are parsed, and a name with any trailing
        // non-hex character is skipped. The value for this process is kept; every other one is
        // deleted.
        if (name.size() < 2 || name[0] != '$') continue;
        char* end = nullptr;
        errno = 0;
        long pid = std::strtol(name.c_str() + 1, &end, 16);
        if (errno || !end || *end) continue;
        if (pid != long(getpid())) reg.DeleteValue(name);
      }
    }
    // A first LINEERR_REINIT pumps messages for five seconds and tries once more. Any other
    // failure raises through CheckTapi, which the catch below turns into a false result, since
    // app_ is already zero.
    bool reinitSeen = false;
    for (;;) {
      uint32_t devices = 0;
      int32_t r = lineInitialize(
          app_,
          [this](uint32_t device, uint32_t msg, uintptr_t instance, uintptr_t p1, uintptr_t p2, uintptr_t p3) {
            // A new line is told to this application only: no other program
            // has a say in our device count.
            if (msg == LINE_CREATE) instance = uintptr_t(this);
            TapiLineCallback(device, msg, instance, p1, p2, p3);
          },
          "kalder", devices);
      if (r == 0) {
        numDevs_ = devices;
        // deviceCount_ is seeded only the first time. Later growth comes from EnumLineDevices and
        // LineCreate, and they only ever raise it.
        if (deviceCount_ == 0) deviceCount_ = int(devices);
        break;
      }
      app_ = 0;
      if (r == LINEERR_REINIT && !reinitSeen) {
        reinitSeen = true;
        int64_t until = TimerClockMs() + 5000;
        while (TimerClockMs() < until) TapiProcessMessages(100);
        continue;
      }
      // LINEERR_REINIT a second time gives -13882; every failure ends here.
      CheckTapi(this, r);
      return false;
    }
    // Records this process's handle, so another process can delete the entry if this one ends
    // without ShutdownTapi.
    if (reg.OpenKey(std::string("\\") + TapiRegistryKey, true))
      reg.WriteInteger(ProcessValueName(long(getpid())), int(app_));
    line_ = 0;
    call_ = 0;
  } catch (const std::exception&) {
    // An exception after lineInitialize succeeded still counts as initialized. For example, a
    // failing registry write leaves app_ set and returns true.
    return app_ != 0;
  }
  return true;
}

bool TLinkCustomTapiDevice::ShutdownTapi() {
  if (!app_) return true;
  // After a shutdown has been done, a later call returns false without calling lineShutdown again.
  if (shutdownDone_) return false;
  shutdownDone_ = true;
  if (callLineOpen_) HangupCall(true);
  int32_t r = lineShutdown(app_);
  app_ = 0;
  try {
    TRegistry reg;
    // The entry is deleted before a failing shutdown result is raised, so app_ and the settings
    // are cleared either way.
    if (reg.OpenKey(TapiRegistryKey, false)) reg.DeleteValue(ProcessValueName(long(getpid())));
  } catch (const std::exception&) {
    // A settings file that cannot be saved must not keep the line open.
  }
  CheckTapi(this, r);
  // Returns true only when there was nothing to shut down. A real shutdown returns false or
  // raises.
  return false;
}

void TLinkCustomTapiDevice::EnumLineDevices() {
  // deviceList_ and deviceIds_ stay parallel: entry i of the name list has the line ID at index i.
  deviceList_.Clear();
  deviceIds_.clear();
  for (uint32_t id = 0; id < numDevs_; ++id) {
    uint32_t version = 0;
    LINEEXTENSIONID ext;
    if (lineNegotiateAPIVersion(app_, id, TAPI_VERSION_1_4, TAPI_VERSION_1_4, version, ext) != 0) continue;
    std::unique_ptr<LINEDEVCAPS> caps;
    // A failing capabilities query ends the whole scan, not just this device. apiVersion_ and
    // extensionID_ end up holding the last device that answered.
    if (lineGetDevCaps(app_, id, version, 0, caps) != 0 || !caps) break;
    apiVersion_ = version;
    extensionID_ = ext;
    // Unnamed lines are always dropped. With the filter on, data-modem lines are kept, voice-only
    // lines are kept only with a wave device, and every kept line must be able to make calls.
    bool keep = !caps->LineName.empty();
    if (keep && filter_) {
      if (caps->MediaModes & LINEMEDIAMODE_DATAMODEM) {
        keep = true;
      } else if (caps->MediaModes & LINEMEDIAMODE_AUTOMATEDVOICE) {
        // A voice-only line is of use only with a sound device; the wave
        // devices are asked for on the line opened for the question.
        keep = false;
        HLINE probe = 0;
        if (lineOpen(app_, id, probe, version, 0, 0, LINECALLPRIVILEGE_NONE, LINEMEDIAMODE_AUTOMATEDVOICE) == 0) {
          VARSTRING v;
          keep = lineGetID(probe, 0, 0, LINECALLSELECT_LINE, v, "wave/in") == 0 ||
                 lineGetID(probe, 0, 0, LINECALLSELECT_LINE, v, "wave/out") == 0;
          lineClose(probe);
        }
      } else {
        keep = false;
      }
      if (!(caps->LineFeatures & LINEFEATURE_MAKECALL)) keep = false;
    }
    if (keep) {
      deviceList_.Add(caps->LineName);
      deviceIds_.push_back(id);
    }
  }
  // The count never shrinks, even when fewer lines are listed.
  deviceCount_ = std::max(deviceCount_, int(numDevs_));
}

int TLinkCustomTapiDevice::DeviceIdFromName() {
  // Matches the exact line name and takes the first match, so a duplicate name always resolves to
  // the lowest ID. Returns -1 when no line matches. A failing capabilities query raises.
  for (uint32_t id = 0; id < numDevs_; ++id) {
    uint32_t version = 0;
    LINEEXTENSIONID ext;
    if (lineNegotiateAPIVersion(app_, id, TAPI_VERSION_1_4, TAPI_VERSION_1_4, version, ext) != 0) continue;
    std::unique_ptr<LINEDEVCAPS> caps;
    CheckTapi(this, lineGetDevCaps(app_, id, version, 0, caps));
    if (caps && caps->LineName == selectedDevice_) return int(id);
  }
  return -1;
}

uint32_t TLinkCustomTapiDevice::SelectDeviceId() {
  // Order of choice: the named line; then the only listed line when no name is set; then the
  // selection dialog. With list ["Modem A"] and deviceIds_ [2], an empty name selects "Modem A"
  // and returns 2.
  int id = DeviceIdFromName();
  if (id >= 0) return uint32_t(id);
  if (deviceList_.Count() == 1 && selectedDevice_.empty()) {
    // The listed line's own device ID: the list may have skipped others.
    selectedDevice_ = deviceList_[0];
    return deviceIds_[0];
  }
  // With both ShowTapiDevices and ShowPorts off, the user is never asked.
  if (!ShowTapiDevices && !ShowPorts) CheckException(this, ecTapiNoSelect);
  std::string chosen;
  // An empty dialog or a cancelled one both end in ecTapiNoSelect.
  if (!SelectDialog() || !SelectDialog()(chosen)) CheckException(this, ecTapiNoSelect);
  selectedDevice_ = chosen;
  id = DeviceIdFromName();
  if (id < 0) CheckException(this, ecTapiNoSelect);
  return uint32_t(id);
}

void TLinkCustomTapiDevice::OpenLine(bool open) {
  InitTapi();
  uint32_t media = enableVoice_ ? LINEMEDIAMODE_AUTOMATEDVOICE : LINEMEDIAMODE_DATAMODEM;
  // The device is chosen again even when the line is already open, so deviceIndex_ follows the
  // current selection.
  if (open) deviceIndex_ = int(SelectDeviceId());
  if (open == lineOpen_) return;
  if (!open) {
    // Closing goes through HangupCall without blocking retries, so a pending sequence can still
    // redial.
    HangupCall(false);
    return;
  }
  failureReported_ = false;
  uint32_t version = TAPI_VERSION_1_4;
  LINEEXTENSIONID ext;
  CheckTapi(this, lineNegotiateAPIVersion(app_, uint32_t(deviceIndex_), TAPI_VERSION_1_4, TAPI_VERSION_1_4,
                                          version, ext));
  // While dialing, the line asks for no privilege. Otherwise it takes owner privilege, which is
  // needed to be handed offered calls.
  uint32_t privilege = dialing_ ? LINECALLPRIVILEGE_NONE : LINECALLPRIVILEGE_OWNER;
  CheckTapi(this, lineOpen(app_, uint32_t(deviceIndex_), line_, version, 0, uintptr_t(this), privilege, media));
  // Set as soon as the line exists, so a failure in the status-message call below still leaves the
  // line for HangupCall to close. lineOpen_ is set only once everything has succeeded.
  callLineOpen_ = true;
  lineEverOpened_ = true;
  CheckTapi(this, lineSetStatusMessages(line_, 0x1FFFFFF, 0x1FF));
  lineOpen_ = true;
  // The call start is logged once per dial sequence: on the first attempt, not on retries.
  if (attempt_ == 1 || !dialing_) DoLog(ltapiCallStart);
}

void TLinkCustomTapiDevice::CheckDialState() {
  if (!ComPort) CheckException(this, ecPortNotAssigned);
  if (ComPort->TapiMode() == tmAuto) ComPort->SetTapiMode(tmOn);
  if (ComPort->TapiMode() != tmOn) CheckException(this, ecTapiNotSet);
  // A call that has any state, or a line that is still open, means busy.
  if (GetCallState() != 0 || callLineOpen_) CheckException(this, ecTapiBusy);
}

void TLinkCustomTapiDevice::Dial(const std::string& number) {
  CheckDialState();
  // A pending retry from an earlier sequence is stopped before the new sequence starts at attempt
  // 1.
  StopRetryTimer();
  attempt_ = 1;
  retryPending_ = true;
  number_ = number;
  DialPrim(false);
}

void TLinkCustomTapiDevice::DialPrim(bool passThrough) {
  // A line that is already open means a call is in progress, and nothing is done.
  if (callLineOpen_) return;
  InitTapi();
  dialing_ = true;
  try {
    OpenLine(true);
  } catch (const std::exception&) {
    // Without an open line there is no call to end: the sequence still
    // ends with its final report, so whoever waits for it stops waiting.
    retryPending_ = false;
    // The sequence always ends: an open line is hung up without retry; otherwise the final report
    // is given directly. The exception then continues to the caller.
    if (callLineOpen_) {
      HangupCall(true);
    } else {
      lineOpen_ = false;
      FinalReport(false);
    }
    throw;
  }
  LINECALLPARAMS params;
  params.BearerMode = passThrough ? LINEBEARERMODE_PASSTHROUGH : LINEBEARERMODE_VOICE;
  params.MediaMode = enableVoice_ ? LINEMEDIAMODE_AUTOMATEDVOICE : LINEMEDIAMODE_DATAMODEM;
  params.CallParamFlags = LINECALLPARAMFLAGS_IDLE;
  params.AddressMode = LINEADDRESSMODE_ADDRESSID;
  params.AddressID = 0;
  failureReported_ = false;
  DoLog(ltapiDial);
  // lineMakeCall returns a request ID, and WaitForReply turns it into the asynchronous result.
  int32_t r = WaitForReply(lineMakeCall(line_, call_, number_, 0, &params));
  if (r < 0) {
    const std::string detail = TapiLastErrorDetail();  // the modem held by another program, say
    lastError_ = r;
    DoLog(ltapiDialFail);
    retryPending_ = false;
    HangupCall(true);
    // With no OnTapiFail handler, the failure is raised carrying the detail. With one, teFail is
    // posted for TapiWndProc.
    if (!OnTapiFail) CheckException(this, ecTapiCallUnavail, ErrorMsg(ecTapiCallUnavail, detail));
    PostMessage(window_, TapiEventMessage, teFail, 0);
  }
}

int32_t TLinkCustomTapiDevice::WaitForReply(int32_t requestID) {
  // Returns 1 when a wait is already running, so nested callers see success.
  if (replyWaiting_) return 1;
  // Zero or negative results are not request IDs and are returned as they stand.
  if (requestID <= 0) return requestID;
  TFlagScope waiting(replyWaiting_);
  pendingRequest_ = requestID;
  replyResult_ = LINEERR_OPERATIONFAILED;
  replied_ = false;
  int64_t start = TimerClockMs();
  while (!replied_) {
    TapiProcessMessages(20);
    if (replied_) break;
    // If the line closes while waiting, 1 is returned, which callers treat as not failed.
    if (!callLineOpen_) return 1;
    // An unanswered request failed: counting it as done would report a call
    // that never was, or free a call that is still up.
    if (TimerClockMs() - start > ReplyTimeout) return LINEERR_OPERATIONFAILED;
  }
  return replyResult_;
}

int32_t TLinkCustomTapiDevice::WaitForIdle() {
  if (stateWaiting_) return 1;
  TFlagScope waiting(stateWaiting_);
  int64_t start = TimerClockMs();
  // Returns 0 once the idle state has arrived, 1 when nested or when the line closes, and 2 after
  // ReplyTimeout ms.
  while (lastCallState_ != LINECALLSTATE_IDLE) {
    TapiProcessMessages(20);
    if (lastCallState_ == LINECALLSTATE_IDLE) break;
    if (!callLineOpen_) return 1;
    if (TimerClockMs() - start > ReplyTimeout) return 2;
  }
  return 0;
}

void TLinkCustomTapiDevice::FinalReport(bool hadConnected) {
  // The all-zero status with Last set goes to the display only, because DoStatus does not pass an
  // all-zero status on to OnTapiStatus.
  DoStatus(false, true, 0, 0, 0, 0, 0);
  DoLog(ltapiCallFinish);
  if (!hadConnected) {
    DoLog(ltapiDialFail);
    PostMessage(window_, TapiEventMessage, teFail, 0);
  }
}

bool TLinkCustomTapiDevice::HangupCall(bool noRetry) {
  // Blocks re-entry from callbacks that run while the call is being dropped, such as an IDLE state
  // that itself calls HangupCall.
  if (hangingUp_) return true;
  // Read before the flags are cleared, so the final report knows whether the call ever connected.
  bool hadConnected = connected_;
  auto endDecision = [&](bool report) {
    if (noRetry) retryPending_ = false;
    // Retries until the attempts reach MaxAttempts. With a limit of 3, busy results on attempts 1
    // and 2 arm the timer, and on attempt 3 the final report follows.
    if (retryPending_ && attempt_ < MaxAttempts) {
      StartRetryTimer();
      return;
    }
    retryPending_ = false;
    if (report) FinalReport(hadConnected);
  };
  if (callLineOpen_) {
    hangingUp_ = true;
    try {
      bool portWasOpen = CloseTapiPort();
      if (call_) {
        // The call is dropped only while it has a state, and the wait for idle happens only when
        // the drop was accepted.
        if (GetCallState() != 0 && WaitForReply(lineDrop(call_, "")) >= 0) WaitForIdle();
        // Our layer hangs a call up that is still live when it is freed.
        lineDeallocateCall(call_);
      }
      if (line_) lineClose(line_);
      call_ = 0;
      line_ = 0;
      lineOpen_ = false;
      connected_ = false;
      callLineOpen_ = false;
      callInfo_.reset();
      // The port-close event is posted only if the port had been open.
      if (portWasOpen) PostMessage(window_, TapiEventMessage, tePortClose, 0);
      DoLog(ltapiDrop);
    } catch (const std::exception&) {
      // The end decision is made whatever failed on the way.
    }
    try {
      endDecision(true);
    } catch (...) {
      // The flags are cleared before rethrowing, so a failed report cannot block every later
      // hang-up.
      hangingUp_ = false;
      callLineOpen_ = false;
      throw;
    }
    hangingUp_ = false;
    callLineOpen_ = false;
  } else {
    // With no line open, a report is given only if a line has been opened at some point.
    endDecision(lineEverOpened_);
    call_ = 0;
    line_ = 0;
    lineOpen_ = false;
    connected_ = false;
    failureReported_ = false;
  }
  return true;
}

void TLinkCustomTapiDevice::StopRetryTimer() {
  if (retryTimer_) retryTimer_->SetEnabled(false);
}

void TLinkCustomTapiDevice::StartRetryTimer() {
  // One timer for the component's life: it is stopped, never freed inside
  // its own tick.
  retryTimer_->SetEnabled(false);
  // countdown_ is set in one-second ticks.
  countdown_ = RetryWait;
  retryTimer_->SetEnabled(true);
}

void TLinkCustomTapiDevice::RetryTimerTick() {
  try {
    --countdown_;
    // A call with a state stops the countdown. At zero the next attempt is dialed; before that, a
    // waiting status is shown on each tick.
    if (GetCallState() != 0) {
      StopRetryTimer();
    } else if (countdown_ <= 0) {
      StopRetryTimer();
      // retryPending_ is checked again, because a cancel can arrive between the last tick and the
      // redial.
      if (!retryPending_) return;  // cancelled in the last second
      ++attempt_;
      DialPrim(false);
    } else if (retryPending_) {
      DoStatus(false, false, 0, 32, 8, 0, 0);
    } else {
      StopRetryTimer();
    }
  } catch (const std::exception&) {
    // The failure has been logged and reported with the sequence's end; no
    // dialog from a timer (the program may run unattended).
  }
}

uint8_t TLinkCustomTapiDevice::GetCallState() {
  // Turns a single-bit call state into its bit index, so state 4 gives 2. No call, a failed query
  // and state 1 all give 0; a state that is not a single low bit gives 15.
  if (!call_) return 0;
  std::unique_ptr<LINECALLSTATUS> status;
  if (lineGetCallStatus(call_, status) != 0 || !status) return 0;
  for (uint8_t bit = 0; bit < 15; ++bit)
    if (status->CallState == (1u << bit)) return bit;
  return 15;
}

int TLinkCustomTapiDevice::GetCommHandle() {
  VARSTRING v;
  if (lineGetID(line_, 0, call_, LINECALLSELECT_CALL, v, "comm/datamodem") != 0 || v.String.size() < 4) return -1;
  uint32_t h = 0;
  // The handle is read little-endian from the first four bytes: bytes 10 02 00 00 give 0x210,
  // which is 528. A failed query or a string shorter than four bytes gives -1.
  for (int i = 0; i < 4; ++i) h |= uint32_t(uint8_t(v.String[size_t(i)])) << (8 * i);
  return int(h);
}

bool TLinkCustomTapiDevice::OpenTapiPort() {
  if (!ComPort) return true;
  try {
    // The port is closed before the line's handle is put in, then reopened and flushed. Any
    // exception gives false, which LineCallState treats as a failed dial.
    ComPort->SetOpen(false);
    ComPort->SetComHandle(GetCommHandle());
    ComPort->SetOpen(true);
    ComPort->FlushInBuffer();
    ComPort->FlushOutBuffer();
    if (ComPort->Dispatcher()) ComPort->Dispatcher()->DeviceName = selectedDevice_;
    PostMessage(window_, TapiEventMessage, tePortOpen, 0);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool TLinkCustomTapiDevice::CloseTapiPort() {
  if (!ComPort) return false;
  // Returns whether the port was open before. The handle is reset to -1 even when closing threw.
  bool wasOpen = ComPort->Open();
  try {
    ComPort->SetOpen(false);
  } catch (const std::exception&) {
    // The call is over either way; a port that fails to close is closed.
  }
  ComPort->SetComHandle(-1);
  return wasOpen;
}

int TLinkCustomTapiDevice::GetComNumber() {
  if (!InitTapi()) return 0;
  VARSTRING v;
  int32_t r;
  if (lineOpen_) {
    r = lineGetID(line_, 0, 0, LINECALLSELECT_LINE, v, "comm/datamodem/portname");
  } else {
    // Asked for a number only: the line is opened for the question alone,
    // without the logging and hang-up of a call, which would end the root's
    // session.
    int id;
    try {
      id = DeviceIdFromName();
    } catch (const std::exception&) {
      return 0;
    }
    // With no name set and exactly one listed line, that line is used.
    if (id < 0 && deviceIds_.size() == 1 && selectedDevice_.empty()) id = int(deviceIds_[0]);
    if (id < 0) return 0;
    HLINE probe = 0;
    if (lineOpen(app_, uint32_t(id), probe, TAPI_VERSION_1_4, 0, 0, LINECALLPRIVILEGE_NONE,
                 LINEMEDIAMODE_DATAMODEM) != 0)
      return 0;
    r = lineGetID(probe, 0, 0, LINECALLSELECT_LINE, v, "comm/datamodem/portname");
    lineClose(probe);
  }
  if (r != 0) return 0;
  // The name is cut to ten characters and at the first NUL, and its first three characters are
  // dropped: "COM12" gives 12. Names of three characters or fewer, or with no number after them,
  // give 0.
  std::string name = v.String.substr(0, 10);
  name = name.substr(0, name.find('\0'));
  if (name.size() <= 3) return 0;
  return StrToIntDef(name.substr(3), 0);
}

void TLinkCustomTapiDevice::CheckVoiceSupport() {
  HLINEAPP temp = 0;
  bool ok = false;
  try {
    uint32_t devices = 0;
    // Capabilities are queried through a separate temporary application handle, which is always
    // shut down below. SelectDeviceId may ask the user.
    if (lineInitialize(temp, &TLinkCustomTapiDevice::TapiLineCallback, "", devices) == 0) {
      InitTapi();
      uint32_t id = SelectDeviceId();
      uint32_t version = 0;
      LINEEXTENSIONID ext;
      if (lineNegotiateAPIVersion(temp, id, TAPI_VERSION_1_4, TAPI_VERSION_1_4, version, ext) == 0) {
        std::unique_ptr<LINEDEVCAPS> caps;
        ok = lineGetDevCaps(temp, id, version, 0, caps) == 0 && caps &&
             (caps->MediaModes & LINEMEDIAMODE_AUTOMATEDVOICE);
      }
    }
  } catch (const std::exception&) {
    ok = false;
  }
  if (temp) lineShutdown(temp);
  // Any failure, including an exception, turns voice off before raising.
  enableVoice_ = ok;
  if (!ok) CheckException(this, ecTapiVoiceNotSupported);
}

void TLinkCustomTapiDevice::StartDigitMonitor() {
  // A failed start raises only when no DTMF handler is set.
  if (lineMonitorDigits(call_, LINEDIGITMODE_DTMF) != 0 && !OnTapiDTMF) CheckException(this, ecTapiVoiceNotSupported);
}

void TLinkCustomTapiDevice::CancelCall() {
  DoLog(ltapiCancel);
  HangupCall(true);
}

void TLinkCustomTapiDevice::SendTone(const std::string& digits) {
  // Outside voice mode, tones are ignored without error.
  if (!enableVoice_) return;
  CheckTapi(this, lineGenerateDigits(call_, LINEDIGITMODE_DTMF, digits, 0));
}

void TLinkCustomTapiDevice::UpdateCallInfo() {
  std::unique_ptr<LINECALLINFO> info;
  // On failure, callInfo_ keeps its earlier value until HangupCall resets it.
  if (lineGetCallInfo(call_, info) == 0) callInfo_ = std::move(info);
}

void TLinkCustomTapiDevice::TapiLineCallback(uint32_t hDevice, uint32_t msg, uintptr_t instance, uintptr_t p1,
                                             uintptr_t p2, uintptr_t p3) {
  // instance carries the component pointer given to lineOpen. Lines opened with a zero instance,
  // like the probes in EnumLineDevices and GetComNumber, are ignored here.
  if (!instance) return;
  auto* self = reinterpret_cast<TLinkCustomTapiDevice*>(instance);
  int device = int(hDevice);
  try {
    switch (msg) {
      case LINE_CALLINFO: self->LineCallInfo(device, p1, p2, p3); break;
      case LINE_CALLSTATE: self->LineCallState(device, p1, p2, p3); break;
      case LINE_CLOSE: self->LineClose(device, p1, p2, p3); break;
      case LINE_GENERATE: self->LineGenerate(device, p1, p2, p3); break;
      case LINE_LINEDEVSTATE: self->LineDevState(device, p1, p2, p3); break;
      case LINE_MONITORDIGITS: self->LineMonitorDigits(device, p1, p2, p3); break;
      case LINE_MONITORMEDIA: self->LineMonitorMedia(device, p1, p2, p3); break;
      case LINE_MONITORTONE: self->LineMonitorTone(device, p1, p2, p3); break;
      case LINE_REPLY: self->LineReply(device, p1, p2, p3); break;
      case LINE_REQUEST: self->LineRequest(device, p1, p2, p3); break;
      case LINE_CREATE: self->LineCreate(device, p1, p2, p3); break;
      default: break;
    }
  } catch (const std::exception& e) {
    // No handler's exception escapes into the telephony layer; each goes to
    // HandleMessageException.
    HandleMessageException(e);
  }
}

void TLinkCustomTapiDevice::LineCallState(int Device, uintptr_t Param1, uintptr_t Param2, uintptr_t Param3) {
  uint32_t state = uint32_t(Param1);
  lastCallState_ = state;
  stateChanged_ = true;
  auto status = [&](bool first, bool last) {
    DoStatus(first, last, Device, int(LINE_CALLSTATE), int(Param1), int(Param2), int(Param3));
  };
  switch (state) {
    case LINECALLSTATE_IDLE:
      status(false, false);
      HangupCall(false);
      break;
    case LINECALLSTATE_OFFERING: {
      // Our providers offer no incoming calls; an offer is looked at and left.
      UpdateCallInfo();
      if (!callInfo_) CheckException(this, ecTapiUnexpected);
      uint32_t accepted = enableVoice_ ? 0x3A : 0x32;
      // An offer whose media mode shares no bit with the mask for the current mode is left alone.
      if (!(callInfo_->MediaMode & accepted)) break;
      // For call-state messages, the device argument is the call's handle.
      call_ = HCALL(Device);
      status(true, false);
      WaitForReply(lineAccept(call_, ""));
      DoLog(ltapiAccept);
      break;
    }
    case LINECALLSTATE_DIALTONE:
      status(true, false);
      break;
    case LINECALLSTATE_BUSY:
      DoLog(ltapiBusy);
      status(false, false);
      HangupCall(false);
      break;
    case LINECALLSTATE_SPECIALINFO:
      status(false, false);
      HangupCall(false);
      break;
    case LINECALLSTATE_CONNECTED: {
      // A repeated CONNECTED state is ignored once the call counts as connected.
      if (connected_) break;
      UpdateCallInfo();
      StopRetryTimer();
      // Voice calls have no data port to open.
      if (!enableVoice_ && !OpenTapiPort()) {
        // A paid call with no data path is no connection: end it as a
        // failed dial, without another attempt.
        lastError_ = ecTapiCallUnavail;
        status(false, false);
        DoLog(ltapiDialFail);
        retryPending_ = false;
        HangupCall(true);
        break;
      }
      connected_ = true;
      retryPending_ = false;
      if (enableVoice_) StartDigitMonitor();
      status(false, true);
      PostMessage(window_, TapiEventMessage, teConnect, 0);
      DoLog(ltapiConnect);
      break;
    }
    case LINECALLSTATE_DISCONNECTED:
      // The disconnect mode is kept as lastError_ for the caller.
      lastError_ = int(Param2);
      status(false, false);
      if (Param2 == LINEDISCONNECTMODE_BUSY) DoLog(ltapiBusy);
      HangupCall(false);
      break;
    default:
      status(false, false);
      break;
  }
}

void TLinkCustomTapiDevice::LineDevState(int Device, uintptr_t Param1, uintptr_t Param2, uintptr_t Param3) {
  switch (uint32_t(Param1)) {
    case LINEDEVSTATE_RINGING:
      DoStatus(false, false, Device, 8, int(Param1), int(Param2), int(Param3));
      // The call is answered once Param3 reaches AnswerOnRing and a call exists.
      if (Param3 >= AnswerOnRing && call_) {
        WaitForReply(lineAnswer(call_, ""));
        DoLog(ltapiAnswer);
      }
      break;
    case LINEDEVSTATE_OUTOFSERVICE:
    case LINEDEVSTATE_DISCONNECTED:
    case LINEDEVSTATE_MAINTENANCE:
      // A lost or unavailable device ends the call without retry.
      HangupCall(true);
      break;
    case LINEDEVSTATE_REINIT:
      // A zero Param2 asks for shutdown. Otherwise the wrapped message in Param2, with its first
      // parameter in Param3, is handled as if it had come directly.
      if (Param2 == 0) ShutdownTapi();
      else if (Param2 == LINE_LINEDEVSTATE) LineDevState(Device, Param3, 0, 0);
      else if (Param2 == LINE_CREATE) LineCreate(Device, Param3, 0, 0);
      break;
    default:
      break;
  }
}

void TLinkCustomTapiDevice::LineCallInfo(int Device, uintptr_t Param1, uintptr_t Param2, uintptr_t Param3) {
  UpdateCallInfo();
  if (Param1 & LINECALLINFOSTATE_CALLERID) {
    std::string id, name;
    if (callInfo_) {
      uint32_t flags = callInfo_->CallerIDFlags;
      auto special = [&](std::string& text) {
        if (flags & LINECALLPARTYID_BLOCKED) text = ErrorMsg(ecTapiCallerIdBlocked);
        else if (flags & LINECALLPARTYID_OUTOFAREA) text = ErrorMsg(ecTapiOutOfArea);
        else if (flags & LINECALLPARTYID_UNKNOWN) text = "Unknown";
        else if (flags & LINECALLPARTYID_UNAVAIL) text = "Unavailable";
        else return false;
        return true;
      };
      // With the address flag set, the raw caller ID is used. Otherwise blocked, out-of-area,
      // unknown and unavailable flags put a text in its place. The name goes through the same flag
      // checks.
      if (flags & LINECALLPARTYID_ADDRESS) id = callInfo_->CallerID;
      else if (!special(id)) id = callInfo_->CallerID;
      if (!special(name)) name = callInfo_->CallerIDName;
    }
    DoCallerID(Trim(id), Trim(name));
  }
  DoStatus(false, false, Device, int(LINE_CALLINFO), int(Param1), int(Param2), int(Param3));
}

void TLinkCustomTapiDevice::LineClose(int, uintptr_t, uintptr_t, uintptr_t) {
  // The line is gone: its handles are dead, but the call sequence ends as usual.
  HangupCall(true);
  // Cleared again after HangupCall, since the line's handles are no longer valid.
  line_ = 0;
  call_ = 0;
}

void TLinkCustomTapiDevice::LineCreate(int, uintptr_t Param1, uintptr_t, uintptr_t) {
  // Only a device the layer knows raises the count.
  uint32_t version = 0;
  LINEEXTENSIONID ext;
  if (!app_ || lineNegotiateAPIVersion(app_, uint32_t(Param1), TAPI_VERSION_1_4, TAPI_VERSION_1_4, version, ext) != 0)
    return;
  // Param1 is a new device ID: ID 4 with a count of 3 raises the count to 5.
  if (deviceCount_ <= int(Param1)) deviceCount_ = int(Param1) + 1;
  numDevs_ = std::max(numDevs_, uint32_t(Param1) + 1);
  EnumLineDevices();
}

void TLinkCustomTapiDevice::LineGenerate(int, uintptr_t, uintptr_t, uintptr_t) {}

void TLinkCustomTapiDevice::LineMonitorDigits(int, uintptr_t Param1, uintptr_t, uintptr_t) {
  // The digit is the low byte. DoDTMF drops NUL and space.
  DoDTMF(char(Param1 & 0xFF), 0);
  DoLog(ltapiReceivedDigit);
}

void TLinkCustomTapiDevice::LineMonitorMedia(int Device, uintptr_t Param1, uintptr_t Param2, uintptr_t Param3) {
  DoStatus(false, false, Device, int(LINE_MONITORMEDIA), int(Param1), int(Param2), int(Param3));
}

void TLinkCustomTapiDevice::LineMonitorTone(int Device, uintptr_t Param1, uintptr_t Param2, uintptr_t Param3) {
  DoStatus(false, false, Device, int(LINE_MONITORTONE), int(Param1), int(Param2), int(Param3));
}

void TLinkCustomTapiDevice::LineReply(int, uintptr_t Param1, uintptr_t Param2, uintptr_t) {
  // Replies to any request other than the one being waited for are ignored.
  if (int32_t(Param1) != pendingRequest_) return;
  replyResult_ = int32_t(uint32_t(Param2));
  replied_ = true;
}

void TLinkCustomTapiDevice::LineRequest(int Device, uintptr_t Param1, uintptr_t Param2, uintptr_t Param3) {
  DoStatus(false, false, Device, int(LINE_REQUEST), int(Param1), int(Param2), int(Param3));
}

void TLinkCustomTapiDevice::DoStatus(bool First, bool Last, int Device, int Message, int Param1, int Param2,
                                     int Param3) {
  if (statusDisplay_) statusDisplay_->UpdateDisplay(First, Last, Device, Message, Param1, Param2, Param3);
  // The display gets every status; OnTapiStatus gets it only if at least one value is non-zero.
  if (OnTapiStatus && (Message || Param1 || Param2 || Param3))
    OnTapiStatus(this, First, Last, Device, Message, Param1, Param2, Param3);
}

void TLinkCustomTapiDevice::DoLog(TTapiLogCode code) {
  if (tapiLog_) tapiLog_->UpdateLog(code);
  if (OnTapiLog) OnTapiLog(this, code);
}

void TLinkCustomTapiDevice::DoDTMF(char digit, int errorCode) {
  if (digit == '\0' || digit == ' ') return;
  if (OnTapiDTMF) OnTapiDTMF(this, digit, errorCode);
}

void TLinkCustomTapiDevice::DoCallerID(const std::string& id, const std::string& name) {
  if (OnTapiCallerID) OnTapiCallerID(this, id, name);
}

void TLinkCustomTapiDevice::TapiWndProc(TMessage& message) {
  if (message.Msg != TapiEventMessage) return;
  try {
    switch (message.WParam) {
      case teConnect:
        if (OnTapiConnect) OnTapiConnect(this);
        break;
      case tePortOpen:
        if (OnTapiPortOpen) OnTapiPortOpen(this);
        break;
      case tePortClose:
        if (OnTapiPortClose) OnTapiPortClose(this);
        break;
      case teFail:
        // teFail is delivered at most once, until OpenLine or DialPrim clears failureReported_ for
        // the next call.
        if (!failureReported_) {
          failureReported_ = true;
          if (OnTapiFail) OnTapiFail(this);
        }
        break;
      case teLineCreate:
        LineCreate(0, uintptr_t(message.LParam), 0, 0);
        break;
      default:
        break;
    }
  } catch (const std::exception& e) {
    HandleMessageException(e);
  }
}
