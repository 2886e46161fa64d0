/*
 * Carries out the line functions of Tapi.h over one process-wide TLayer that holds the registered
 * providers and the applications, lines and calls, keyed by handles from one counter. lineMakeCall
 * asks a provider for a TTapiProviderCall and pairs it with a TCallSink, and everything the
 * provider reports goes through that sink into the layer's event queue. Each queued event posts
 * one message to a hidden window made on the first Queue. Deliver then takes the oldest event and
 * hands it to the owning application's callback, dropping it when that application or call is
 * gone. Closing a line forgets its calls, and shutting an application down closes its lines.
 */
#include "platform/tapi/Tapi.h"

#include <algorithm>
#include <deque>
#include <map>

#include "platform/tapi/TapiModem.h"
#include "platform/win/Application.h"
#include "platform/win/Messages.h"

namespace {

// Posted to the layer's hidden window, one per queued event.
constexpr UINT TapiDeliverMessage = WM_USER + 0x7B0;

// One pending callback: App picks the callback and the rest are its arguments. Device carries the
// call handle for call events and 0 for LINE_REPLY and LINE_CREATE, whose P1 is the request ID or
// the device ID.
struct TEvent {
  HLINEAPP App;
  uint32_t Device, Msg;
  uintptr_t Instance, P1, P2, P3;
};

struct TApp {
  LINECALLBACK Callback;
};

// An open line: Provider and Index locate it among that provider's Lines(), and Info is the copy
// taken at lineOpen.
struct TLine {
  HLINEAPP App;
  uint32_t DeviceID;
  uintptr_t Instance;
  uint32_t Privileges;
  uint32_t MediaModes;
  TTapiProvider* Provider;
  size_t Index;
  TTapiLineInfo Info;
};

struct TCall;

// Turns a call's provider reports into queued callbacks. It keeps the call's handle rather than
// the record, so a report arriving after the call is forgotten finds no call and is dropped.
class TCallSink : public TTapiCallEvents {
public:
  explicit TCallSink(HCALL call) : call_(call) {}
  void CallState(uint32_t state, uint32_t mode) override;
  void Digit(char digit) override;
  void Generated(int32_t result) override;

private:
  HCALL call_;
};

struct TCall {
  HLINE Line;
  std::unique_ptr<TCallSink> Sink;
  std::unique_ptr<TTapiProviderCall> Provider;
  // Stays idle until the provider's first report; lineDrop skips Drop while the call is idle.
  uint32_t State = LINECALLSTATE_IDLE;
  uint32_t Mode = 0;
  // Set only by a successful lineMonitorDigits; Deliver drops digit events while it is false.
  bool Monitoring = false;
  LINECALLINFO Info;
};

struct TLayer {
  std::vector<TTapiProvider*> providers;
  std::map<HLINEAPP, TApp> apps;
  std::map<HLINE, TLine> lines;
  std::map<HCALL, TCall> calls;
  std::deque<TEvent> events;
  HWND window = 0;
  // Shared by applications, lines and calls, so no two handles of any kind are equal. Starting at
  // 0x100 means 0 is never an application handle, which lineMakeCall relies on to mute a reply.
  uint32_t nextHandle = 0x100;
  // Pre-incremented, so the first request ID is 1 and request IDs stay positive, apart from the
  // negative error results.
  uint32_t nextRequest = 0;
  std::string lastDetail;  // of the last lineMakeCall
};

// Made on first use and shared by every function here.
TLayer& Layer() {
  static TLayer layer;
  return layer;
}

TCall* FindCall(HCALL call);

void Deliver(TMessage& m) {
  TLayer& l = Layer();
  // Each posted message stands for one event, so each message delivers the oldest one. An event
  // whose application has shut down is dropped here.
  if (m.Msg != TapiDeliverMessage || l.events.empty()) return;
  TEvent e = l.events.front();
  l.events.pop_front();
  auto app = l.apps.find(e.App);
  if (app == l.apps.end() || !app->second.Callback) return;
  // Digits count from the moment the application monitors them, which it
  // may ask for in answer to the connected state queued just before.
  if (e.Msg == LINE_MONITORDIGITS) {
    TCall* c = FindCall(e.Device);
    if (!c || !c->Monitoring) return;
  }
  LINECALLBACK callback = app->second.Callback;  // the callback may shut the application down
  callback(e.Device, e.Msg, e.Instance, e.P1, e.P2, e.P3);
}

// std::deque keeps references to its elements valid across push_back, so a caller holding the
// returned event can still change it after later events are queued.
TEvent& Queue(const TEvent& e) {
  TLayer& l = Layer();
  if (!l.window) l.window = AllocateHWnd(Deliver);
  l.events.push_back(e);
  PostMessage(l.window, TapiDeliverMessage, 0, 0);
  return l.events.back();
}

// The provider and index of a device ID; false when there is no such line.
bool FindDevice(uint32_t deviceID, TTapiProvider*& provider, size_t& index, TTapiLineInfo& info) {
  // Device IDs run across providers in order: with providers of 2 and 3 lines, ID 3 fails 3 < 2 on
  // the first, then gives the second provider with index 3 - 2 = 1.
  uint32_t first = 0;
  for (TTapiProvider* p : Layer().providers) {
    auto lines = p->Lines();
    if (deviceID < first + lines.size()) {
      provider = p;
      index = deviceID - first;
      info = lines[index];
      return true;
    }
    first += uint32_t(lines.size());
  }
  return false;
}

uint32_t DeviceCount() {
  uint32_t n = 0;
  for (TTapiProvider* p : Layer().providers) n += uint32_t(p->Lines().size());
  return n;
}

TCall* FindCall(HCALL call) {
  auto it = Layer().calls.find(call);
  return it == Layer().calls.end() ? nullptr : &it->second;
}

TLine* LineOf(const TCall& c) {
  auto it = Layer().lines.find(c.Line);
  return it == Layer().lines.end() ? nullptr : &it->second;
}

void TCallSink::CallState(uint32_t state, uint32_t mode) {
  TCall* c = FindCall(call_);
  if (!c) return;
  c->State = state;
  c->Mode = mode;
  // Every state seen is ORed in: dialling (0x10) then connected (0x100) leaves CallStates at
  // 0x110.
  c->Info.CallStates |= state;
  if (TLine* line = LineOf(*c))
    Queue({line->App, call_, LINE_CALLSTATE, line->Instance, state, mode, LINECALLPRIVILEGE_OWNER});
}

void TCallSink::Digit(char digit) {
  TCall* c = FindCall(call_);
  if (!c) return;
  if (TLine* line = LineOf(*c))
    Queue({line->App, call_, LINE_MONITORDIGITS, line->Instance, uint8_t(digit), LINEDIGITMODE_DTMF, 0});
}

void TCallSink::Generated(int32_t result) {
  TCall* c = FindCall(call_);
  if (!c) return;
  // LINEGENERATETERM_DONE (1) or _CANCEL (2)
  if (TLine* line = LineOf(*c))
    Queue({line->App, call_, LINE_GENERATE, line->Instance, uintptr_t(result == 0 ? 1 : 2), 0, 0});
}

void ForgetCall(HCALL call) {
  TLayer& l = Layer();
  auto it = l.calls.find(call);
  if (it == l.calls.end()) return;
  // Taken out of the table first: a provider hanging up in its destructor
  // reports to a call that no longer exists, and that report is dropped.
  std::unique_ptr<TTapiProviderCall> provider = std::move(it->second.Provider);
  std::unique_ptr<TCallSink> sink = std::move(it->second.Sink);
  l.calls.erase(it);
  // The provider is destroyed here while sink, which goes at the end of the scope, still exists,
  // so the provider's Events pointer stays valid through its destructor.
  provider.reset();
}

}  // namespace

int TapiErrorToLinkCode(int32_t result) {
  if (result == 0) return 0;
  // LINEERR_INUSE (0x8000000F) keeps low bits 15 and gives -13815.
  return -(13800 + int(uint32_t(result) & 0x7FFFFFFFu));
}

int32_t lineInitialize(HLINEAPP& lineApp, LINECALLBACK callback, const std::string&, uint32_t& numDevs) {
  TLayer& l = Layer();
  // The modems of the settings join the providers the first time.
  static std::unique_ptr<TTapiModems> configured;
  // Static, so the settings are read at most once per run even when they name no lines, and the
  // modems live for the rest of the run.
  static bool read = false;
  if (!read) {
    read = true;
    auto lines = ReadModemLines();
    if (!lines.empty()) configured = std::make_unique<TTapiModems>(std::move(lines));
  }
  // Each initialisation gets a new handle, even with the same callback; numDevs counts the lines
  // of every provider registered so far.
  lineApp = l.nextHandle++;
  l.apps[lineApp] = TApp{std::move(callback)};
  numDevs = DeviceCount();
  return 0;
}

int32_t lineShutdown(HLINEAPP lineApp) {
  TLayer& l = Layer();
  if (!l.apps.count(lineApp)) return LINEERR_INVALAPPHANDLE;
  // The handles are collected first because lineClose erases from the map being walked.
  std::vector<HLINE> mine;
  for (auto& [h, line] : l.lines)
    if (line.App == lineApp) mine.push_back(h);
  for (HLINE h : mine) lineClose(h);
  l.apps.erase(lineApp);
  return 0;
}

int32_t lineNegotiateAPIVersion(HLINEAPP lineApp, uint32_t deviceID, uint32_t apiLowVersion,
                                uint32_t apiHighVersion, uint32_t& apiVersion, LINEEXTENSIONID& extensionID) {
  if (!Layer().apps.count(lineApp)) return LINEERR_INVALAPPHANDLE;
  TTapiProvider* p;
  size_t index;
  TTapiLineInfo info;
  if (!FindDevice(deviceID, p, index, info)) return LINEERR_BADDEVICEID;
  // Only 1.4 is offered: the range 0x10000..0x20000 gives 1.4, while 0x20000..0x30000 fails.
  if (apiLowVersion > TAPI_VERSION_1_4 || apiHighVersion < TAPI_VERSION_1_4) return LINEERR_INCOMPATIBLEAPIVERSION;
  apiVersion = TAPI_VERSION_1_4;
  extensionID = LINEEXTENSIONID{};
  return 0;
}

int32_t lineGetDevCaps(HLINEAPP lineApp, uint32_t deviceID, uint32_t apiVersion, uint32_t,
                       std::unique_ptr<LINEDEVCAPS>& caps) {
  caps.reset();
  if (!Layer().apps.count(lineApp)) return LINEERR_INVALAPPHANDLE;
  if (apiVersion != TAPI_VERSION_1_4) return LINEERR_INCOMPATIBLEAPIVERSION;
  TTapiProvider* p;
  size_t index;
  TTapiLineInfo info;
  if (!FindDevice(deviceID, p, index, info)) return LINEERR_BADDEVICEID;
  caps = std::make_unique<LINEDEVCAPS>();
  caps->LineName = info.Name;
  caps->ProviderInfo = info.PortName;
  caps->PermanentLineID = deviceID;
  caps->MediaModes = info.MediaModes;
  caps->LineFeatures = info.LineFeatures;
  return 0;
}

int32_t lineOpen(HLINEAPP lineApp, uint32_t deviceID, HLINE& line, uint32_t apiVersion, uint32_t,
                 uintptr_t callbackInstance, uint32_t privileges, uint32_t mediaModes, const LINECALLPARAMS*) {
  TLayer& l = Layer();
  if (!l.apps.count(lineApp)) return LINEERR_INVALAPPHANDLE;
  if (apiVersion != TAPI_VERSION_1_4) return LINEERR_INCOMPATIBLEAPIVERSION;
  TLine rec{lineApp, deviceID, callbackInstance, privileges, mediaModes, nullptr, 0, {}};
  if (!FindDevice(deviceID, rec.Provider, rec.Index, rec.Info)) return LINEERR_BADDEVICEID;
  // Every requested mode must be on the line: asking for 0x30 (data modem and fax) on a 0x10 line
  // gives 0x10 != 0x30 and fails.
  if ((mediaModes & rec.Info.MediaModes) != mediaModes) return LINEERR_INVALMEDIAMODE;
  // One call at a time on a modem: a line whose device another application
  // has open for a call is in use.
  for (auto& [h, other] : l.lines)
    if (other.DeviceID == deviceID && other.Provider == rec.Provider) return LINEERR_ALLOCATED;
  line = l.nextHandle++;
  l.lines[line] = rec;
  return 0;
}

int32_t lineClose(HLINE line) {
  TLayer& l = Layer();
  if (!l.lines.count(line)) return LINEERR_INVALLINEHANDLE;
  std::vector<HCALL> mine;
  for (auto& [h, c] : l.calls)
    if (c.Line == line) mine.push_back(h);
  // Every call on the line is forgotten, its provider call included, before the line record goes.
  for (HCALL h : mine) ForgetCall(h);
  l.lines.erase(line);
  return 0;
}

int32_t lineSetStatusMessages(HLINE line, uint32_t, uint32_t) {
  return Layer().lines.count(line) ? 0 : LINEERR_INVALLINEHANDLE;
}

int32_t lineMakeCall(HLINE line, HCALL& call, const std::string& destAddress, uint32_t,
                     const LINECALLPARAMS* callParams) {
  TLayer& l = Layer();
  l.lastDetail.clear();
  auto it = l.lines.find(line);
  if (it == l.lines.end()) return LINEERR_INVALLINEHANDLE;
  TLine& rec = it->second;
  // Only a call that is not idle blocks a new one; an idle call the application has not
  // deallocated yet does not.
  for (auto& [h, c] : l.calls)
    if (c.Line == line && c.State != LINECALLSTATE_IDLE) return LINEERR_INUSE;
  uint32_t media = callParams ? callParams->MediaMode : LINEMEDIAMODE_INTERACTIVEVOICE;
  int32_t error = 0;
  std::unique_ptr<TTapiProviderCall> provider = rec.Provider->NewCall(rec.Index, error);
  // A provider that fails without setting error gives LINEERR_RESOURCEUNAVAIL.
  if (!provider) return error ? error : LINEERR_RESOURCEUNAVAIL;
  HCALL h = l.nextHandle++;
  // The record and its sink exist before Dial, so states that Dial reports already find the call.
  TCall& c = l.calls[h];
  c.Line = line;
  c.Sink = std::make_unique<TCallSink>(h);
  c.Info.Line = line;
  c.Info.LineDeviceID = rec.DeviceID;
  c.Info.BearerMode = callParams ? callParams->BearerMode : LINEBEARERMODE_VOICE;
  c.Info.MediaMode = media;
  c.Info.DisplayableAddress = destAddress;
  c.Provider = std::move(provider);
  c.Provider->Events = c.Sink.get();
  uint32_t request = ++l.nextRequest;
  // The reply goes ahead of every state the dialling reports.
  TEvent* reply = &Queue({rec.App, 0, LINE_REPLY, rec.Instance, request, 0, 0});
  int32_t r = c.Provider->Dial(destAddress, media);
  // On failure the error is returned at once and no request ID ever reaches the application; with
  // HoldReply the call is kept but its reply is never delivered.
  if (r != 0 || c.Provider->HoldReply) reply->App = 0;  // an application 0 gets nothing
  if (r != 0) {
    l.lastDetail = c.Provider->FailureDetail;
    ForgetCall(h);
    return r;
  }
  call = h;
  // The LINE_REPLY whose P1 is this ID reaches the callback later through the event loop.
  return int32_t(request);
}

std::string TapiLastErrorDetail() { return Layer().lastDetail; }

int32_t lineAccept(HCALL call, const std::string&) {
  return FindCall(call) ? LINEERR_OPERATIONUNAVAIL : LINEERR_INVALCALLHANDLE;
}

int32_t lineAnswer(HCALL call, const std::string&) {
  return FindCall(call) ? LINEERR_OPERATIONUNAVAIL : LINEERR_INVALCALLHANDLE;
}

int32_t lineDrop(HCALL call, const std::string&) {
  TCall* c = FindCall(call);
  if (!c) return LINEERR_INVALCALLHANDLE;
  TLine* line = LineOf(*c);
  if (!line) return LINEERR_INVALCALLHANDLE;
  uint32_t request = ++Layer().nextRequest;
  Queue({line->App, 0, LINE_REPLY, line->Instance, request, 0, 0});
  // An idle call gets only the reply; a live one is hung up, and the provider reports the idle
  // state later.
  if (c->State != LINECALLSTATE_IDLE) c->Provider->Drop();
  return int32_t(request);
}

int32_t lineDeallocateCall(HCALL call) {
  if (!FindCall(call)) return LINEERR_INVALCALLHANDLE;
  ForgetCall(call);
  return 0;
}

int32_t lineGetID(HLINE line, uint32_t, HCALL call, uint32_t select, VARSTRING& deviceID,
                  const std::string& deviceClass) {
  TLayer& l = Layer();
  // Cleared first, so every error result leaves it empty.
  deviceID.String.clear();
  const TLine* rec = nullptr;
  const TCall* c = nullptr;
  if (select == LINECALLSELECT_CALL) {
    c = FindCall(call);
    if (!c) return LINEERR_INVALCALLHANDLE;
    rec = LineOf(*c);
  } else if (select == LINECALLSELECT_LINE) {
    auto it = l.lines.find(line);
    if (it != l.lines.end()) rec = &it->second;
    if (!rec) return LINEERR_INVALLINEHANDLE;
  } else {
    return LINEERR_INVALCALLSELECT;
  }
  if (!rec) return LINEERR_INVALLINEHANDLE;
  if (deviceClass == "comm/datamodem") {
    // The descriptor belongs to a call, so selecting by line cannot give it.
    if (!c) return LINEERR_INVALCALLSELECT;
    int fd = c->Provider->CommHandle();
    if (fd < 0) return LINEERR_INVALCALLSTATE;
    uint32_t v = uint32_t(fd);
    // Little-endian: descriptor 7 gives the bytes 07 00 00 00, followed by the line's name and a
    // zero.
    for (int i = 0; i < 4; ++i) deviceID.String += char((v >> (8 * i)) & 0xFF);
    deviceID.String += rec->Info.Name;
    deviceID.String += '\0';
    return 0;
  }
  if (deviceClass == "comm/datamodem/portname") {
    if (rec->Info.PortName.empty()) return LINEERR_OPERATIONUNAVAIL;
    deviceID.String = rec->Info.PortName + '\0';
    return 0;
  }
  // The wave classes are known but have no device here; any other class is invalid.
  if (deviceClass == "wave/in" || deviceClass == "wave/out") return LINEERR_NODEVICE;
  return LINEERR_INVALDEVICECLASS;
}

int32_t lineGenerateDigits(HCALL call, uint32_t digitMode, const std::string& digits, uint32_t) {
  TCall* c = FindCall(call);
  if (!c) return LINEERR_INVALCALLHANDLE;
  if (digitMode != LINEDIGITMODE_DTMF) return LINEERR_INVALDIGITMODE;
  if (c->State != LINECALLSTATE_CONNECTED) return LINEERR_INVALCALLSTATE;
  for (char d : digits)
    if (!std::isdigit(uint8_t(d)) && d != '*' && d != '#' && !(d >= 'A' && d <= 'D')) return LINEERR_INVALDIGITS;
  return c->Provider->GenerateDigits(digits);
}

int32_t lineMonitorDigits(HCALL call, uint32_t digitModes) {
  TCall* c = FindCall(call);
  if (!c) return LINEERR_INVALCALLHANDLE;
  if (digitModes != 0 && digitModes != LINEDIGITMODE_DTMF) return LINEERR_INVALDIGITMODE;
  int32_t r = c->Provider->MonitorDigits(digitModes != 0);
  // Changed only when the provider accepts, so digit delivery follows what the provider really
  // does; 0 turns monitoring off.
  if (r == 0) c->Monitoring = digitModes != 0;
  return r;
}

int32_t lineGetCallInfo(HCALL call, std::unique_ptr<LINECALLINFO>& info) {
  info.reset();
  TCall* c = FindCall(call);
  if (!c) return LINEERR_INVALCALLHANDLE;
  // A copy of the record, so the caller's structure does not follow later states.
  info = std::make_unique<LINECALLINFO>(c->Info);
  return 0;
}

int32_t lineGetCallStatus(HCALL call, std::unique_ptr<LINECALLSTATUS>& status) {
  status.reset();
  TCall* c = FindCall(call);
  if (!c) return LINEERR_INVALCALLHANDLE;
  status = std::make_unique<LINECALLSTATUS>();
  status->CallState = c->State;
  status->CallStateMode = c->Mode;
  status->CallPrivilege = LINECALLPRIVILEGE_OWNER;
  return 0;
}

void TapiRegisterProvider(TTapiProvider* provider) {
  TLayer& l = Layer();
  auto& p = l.providers;
  // Registering the same provider twice does nothing.
  if (std::find(p.begin(), p.end(), provider) != p.end()) return;
  uint32_t first = DeviceCount();
  p.push_back(provider);
  // Applications already running hear of the new lines.
  uint32_t last = DeviceCount();
  for (auto& [app, rec] : l.apps)
    for (uint32_t id = first; id < last; ++id) Queue({app, 0, LINE_CREATE, 0, id, 0, 0});
}

void TapiUnregisterProvider(TTapiProvider* provider) {
  TLayer& l = Layer();
  std::vector<HLINE> gone;
  for (auto& [h, line] : l.lines)
    if (line.Provider == provider) gone.push_back(h);
  // Its lines are closed first, so no call keeps a provider call from it; the IDs of providers
  // registered after it then shift down.
  for (HLINE h : gone) lineClose(h);
  l.providers.erase(std::remove(l.providers.begin(), l.providers.end(), provider), l.providers.end());
}

std::unique_ptr<TCommDevice> TapiOpenCallDevice(int handle) {
  for (auto& [h, c] : Layer().calls)
    if (c.Provider && handle >= 0 && c.Provider->CommHandle() == handle) return c.Provider->OpenDataDevice();
  return CommOpenHandle(handle);
}

// One turn of the application's message loop, waiting at most maxMs.
void TapiProcessMessages(int maxMs) { Application->HandleMessage(maxMs); }
