#pragma once
// The telephony line functions the link calls, on providers of our own.
//
// Linux has no TAPI, so this layer gives the program the line functions it
// used (initialise, negotiate, capabilities, open, make a call, drop, digits,
// call state and information, the comm handle of a call) with the same
// parameters and results: 0, a positive request ID answered later by
// LINE_REPLY, or a negative LINEERR_* value. Variable-size structures become
// plain structures that the getters fill.
//
// Every callback reaches the application later, through the event loop, in
// the order the events happened, never from inside the call that caused it.
// Everything here runs in the user-interface thread.
//
// Lines come from providers (TTapiProvider): AT-command modems on serial
// ports (platform/tapi/TapiModem.h; the lines configured in the settings are
// registered at the first lineInitialize) and a loopback for tests
// (platform/tapi/TapiLoopback.h). Device IDs number the lines of every
// registered provider in registration order; a line keeps its ID while no
// provider registered before it goes away. Applications already initialised
// hear of lines registered later through LINE_CREATE.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/comm/Comm.h"

using HLINEAPP = uint32_t;
using HLINE = uint32_t;
using HCALL = uint32_t;

// Messages of the line callback.
constexpr uint32_t LINE_CALLINFO = 1;
constexpr uint32_t LINE_CALLSTATE = 2;
constexpr uint32_t LINE_CLOSE = 3;
constexpr uint32_t LINE_GENERATE = 7;
constexpr uint32_t LINE_LINEDEVSTATE = 8;
constexpr uint32_t LINE_MONITORDIGITS = 9;
constexpr uint32_t LINE_MONITORMEDIA = 10;
constexpr uint32_t LINE_MONITORTONE = 11;
constexpr uint32_t LINE_REPLY = 12;
constexpr uint32_t LINE_REQUEST = 13;
constexpr uint32_t LINE_CREATE = 19;

constexpr uint32_t LINECALLSTATE_IDLE = 0x1;
constexpr uint32_t LINECALLSTATE_OFFERING = 0x2;
constexpr uint32_t LINECALLSTATE_ACCEPTED = 0x4;
constexpr uint32_t LINECALLSTATE_DIALTONE = 0x8;
constexpr uint32_t LINECALLSTATE_DIALING = 0x10;
constexpr uint32_t LINECALLSTATE_RINGBACK = 0x20;
constexpr uint32_t LINECALLSTATE_BUSY = 0x40;
constexpr uint32_t LINECALLSTATE_SPECIALINFO = 0x80;
constexpr uint32_t LINECALLSTATE_CONNECTED = 0x100;
constexpr uint32_t LINECALLSTATE_PROCEEDING = 0x200;
constexpr uint32_t LINECALLSTATE_ONHOLD = 0x400;
constexpr uint32_t LINECALLSTATE_DISCONNECTED = 0x4000;
constexpr uint32_t LINECALLSTATE_UNKNOWN = 0x8000;

constexpr uint32_t LINEDISCONNECTMODE_NORMAL = 0x1;
constexpr uint32_t LINEDISCONNECTMODE_UNKNOWN = 0x2;
constexpr uint32_t LINEDISCONNECTMODE_REJECT = 0x4;
constexpr uint32_t LINEDISCONNECTMODE_BUSY = 0x20;
constexpr uint32_t LINEDISCONNECTMODE_NOANSWER = 0x40;
constexpr uint32_t LINEDISCONNECTMODE_UNAVAIL = 0x800;
constexpr uint32_t LINEDISCONNECTMODE_NODIALTONE = 0x1000;

constexpr uint32_t LINEMEDIAMODE_UNKNOWN = 0x2;
constexpr uint32_t LINEMEDIAMODE_INTERACTIVEVOICE = 0x4;
constexpr uint32_t LINEMEDIAMODE_AUTOMATEDVOICE = 0x8;
constexpr uint32_t LINEMEDIAMODE_DATAMODEM = 0x10;
constexpr uint32_t LINEMEDIAMODE_G3FAX = 0x20;

constexpr uint32_t LINEBEARERMODE_VOICE = 0x1;
constexpr uint32_t LINEBEARERMODE_PASSTHROUGH = 0x40;
constexpr uint32_t LINEDIGITMODE_PULSE = 0x1;
constexpr uint32_t LINEDIGITMODE_DTMF = 0x2;
constexpr uint32_t LINECALLSELECT_LINE = 0x1;
constexpr uint32_t LINECALLSELECT_ADDRESS = 0x2;
constexpr uint32_t LINECALLSELECT_CALL = 0x4;
constexpr uint32_t LINECALLPRIVILEGE_NONE = 0x1;
constexpr uint32_t LINECALLPRIVILEGE_MONITOR = 0x2;
constexpr uint32_t LINECALLPRIVILEGE_OWNER = 0x4;
constexpr uint32_t LINEFEATURE_MAKECALL = 0x8;
constexpr uint32_t LINECALLPARAMFLAGS_IDLE = 0x2;
constexpr uint32_t LINEADDRESSMODE_ADDRESSID = 0x1;

constexpr uint32_t LINEDEVSTATE_RINGING = 0x2;
constexpr uint32_t LINEDEVSTATE_OUTOFSERVICE = 0x8;
constexpr uint32_t LINEDEVSTATE_DISCONNECTED = 0x80;
constexpr uint32_t LINEDEVSTATE_MAINTENANCE = 0x100;
constexpr uint32_t LINEDEVSTATE_REINIT = 0x40000;

constexpr uint32_t LINECALLINFOSTATE_CALLERID = 0x8000;
constexpr uint32_t LINECALLPARTYID_BLOCKED = 0x1;
constexpr uint32_t LINECALLPARTYID_OUTOFAREA = 0x2;
constexpr uint32_t LINECALLPARTYID_ADDRESS = 0x8;
constexpr uint32_t LINECALLPARTYID_UNKNOWN = 0x20;
constexpr uint32_t LINECALLPARTYID_UNAVAIL = 0x40;

// Results, as 32-bit values with the top bit set; as int32_t they are negative.
constexpr int32_t LineErr(uint32_t low) { return int32_t(0x80000000u | low); }
constexpr int32_t LINEERR_ALLOCATED = LineErr(0x01);
constexpr int32_t LINEERR_BADDEVICEID = LineErr(0x02);
constexpr int32_t LINEERR_CALLUNAVAIL = LineErr(0x05);
constexpr int32_t LINEERR_INCOMPATIBLEAPIVERSION = LineErr(0x0C);
constexpr int32_t LINEERR_INUSE = LineErr(0x0F);
constexpr int32_t LINEERR_INVALAPPHANDLE = LineErr(0x14);
constexpr int32_t LINEERR_INVALCALLHANDLE = LineErr(0x18);
constexpr int32_t LINEERR_INVALCALLSELECT = LineErr(0x1B);
constexpr int32_t LINEERR_INVALCALLSTATE = LineErr(0x1C);
constexpr int32_t LINEERR_INVALDEVICECLASS = LineErr(0x23);
constexpr int32_t LINEERR_INVALDIGITMODE = LineErr(0x27);
constexpr int32_t LINEERR_INVALDIGITS = LineErr(0x28);
constexpr int32_t LINEERR_INVALLINEHANDLE = LineErr(0x2B);
constexpr int32_t LINEERR_INVALMEDIAMODE = LineErr(0x2F);
constexpr int32_t LINEERR_INVALPARAM = LineErr(0x32);
constexpr int32_t LINEERR_NODEVICE = LineErr(0x42);
constexpr int32_t LINEERR_NODRIVER = LineErr(0x43);
constexpr int32_t LINEERR_NOMEM = LineErr(0x44);
constexpr int32_t LINEERR_OPERATIONFAILED = LineErr(0x48);
constexpr int32_t LINEERR_OPERATIONUNAVAIL = LineErr(0x49);
constexpr int32_t LINEERR_RESOURCEUNAVAIL = LineErr(0x4B);
constexpr int32_t LINEERR_STRUCTURETOOSMALL = LineErr(0x4D);
constexpr int32_t LINEERR_UNINITIALIZED = LineErr(0x50);
constexpr int32_t LINEERR_REINIT = LineErr(0x52);

// The API version the program asks for: 1.4.
constexpr uint32_t TAPI_VERSION_1_4 = 0x10004;

// The link's code of a result: 0 stays 0, r becomes -(13800 + low 31 bits),
// so LINEERR_CALLUNAVAIL gives -13805.
int TapiErrorToLinkCode(int32_t result);

// (hDevice, dwMsg, dwCallbackInstance, dwParam1, dwParam2, dwParam3)
using LINECALLBACK = std::function<void(uint32_t hDevice, uint32_t msg, uintptr_t instance, uintptr_t param1,
                                        uintptr_t param2, uintptr_t param3)>;

struct LINEEXTENSIONID {
  uint32_t ID[4] = {0, 0, 0, 0};
};

struct LINEDEVCAPS {
  std::string LineName;  // without a terminating zero
  std::string ProviderInfo;
  uint32_t PermanentLineID = 0;
  uint32_t MediaModes = 0;
  uint32_t LineFeatures = 0;
};

struct LINECALLPARAMS {
  uint32_t BearerMode = LINEBEARERMODE_VOICE;
  uint32_t MediaMode = LINEMEDIAMODE_DATAMODEM;
  uint32_t CallParamFlags = 0;
  uint32_t AddressMode = LINEADDRESSMODE_ADDRESSID;
  uint32_t AddressID = 0;
};

struct LINECALLINFO {
  HLINE Line = 0;
  uint32_t LineDeviceID = 0;
  uint32_t BearerMode = 0;
  uint32_t MediaMode = 0;
  uint32_t CallStates = 0;
  uint32_t CallerIDFlags = 0;
  std::string CallerID;
  std::string CallerIDName;
  std::string DisplayableAddress;  // the number dialled
};

struct LINECALLSTATUS {
  uint32_t CallState = 0;
  uint32_t CallStateMode = 0;
  uint32_t CallPrivilege = 0;
};

// The string lineGetID gives (VARSTRING): "comm/datamodem" gives the call's
// descriptor as 4 bytes (little-endian) followed by the device's name;
// "comm/datamodem/portname" the port name ("COM5") and its zero.
struct VARSTRING {
  std::string String;
};

int32_t lineInitialize(HLINEAPP& lineApp, LINECALLBACK callback, const std::string& appName, uint32_t& numDevs);
int32_t lineShutdown(HLINEAPP lineApp);
int32_t lineNegotiateAPIVersion(HLINEAPP lineApp, uint32_t deviceID, uint32_t apiLowVersion,
                                uint32_t apiHighVersion, uint32_t& apiVersion, LINEEXTENSIONID& extensionID);
int32_t lineGetDevCaps(HLINEAPP lineApp, uint32_t deviceID, uint32_t apiVersion, uint32_t extVersion,
                       std::unique_ptr<LINEDEVCAPS>& caps);
int32_t lineOpen(HLINEAPP lineApp, uint32_t deviceID, HLINE& line, uint32_t apiVersion, uint32_t extVersion,
                 uintptr_t callbackInstance, uint32_t privileges, uint32_t mediaModes,
                 const LINECALLPARAMS* callParams = nullptr);
int32_t lineClose(HLINE line);
int32_t lineSetStatusMessages(HLINE line, uint32_t lineStates, uint32_t addressStates);
// Asynchronous: a request ID, then LINE_REPLY. The call handle is written at
// once and is valid when the reply says 0.
int32_t lineMakeCall(HLINE line, HCALL& call, const std::string& destAddress, uint32_t countryCode,
                     const LINECALLPARAMS* callParams);
// A readable line about why the last lineMakeCall failed at once (the
// provider's FailureDetail), "" when there is nothing to add.
std::string TapiLastErrorDetail();
// Incoming calls are not offered by our providers: both give LINEERR_OPERATIONUNAVAIL.
int32_t lineAccept(HCALL call, const std::string& userUserInfo);
int32_t lineAnswer(HCALL call, const std::string& userUserInfo);
// Asynchronous: a request ID, then LINE_REPLY and the idle state.
int32_t lineDrop(HCALL call, const std::string& userUserInfo);
int32_t lineDeallocateCall(HCALL call);
int32_t lineGetID(HLINE line, uint32_t addressID, HCALL call, uint32_t select, VARSTRING& deviceID,
                  const std::string& deviceClass);
// Asynchronous completion is reported by LINE_GENERATE; the result is 0 or an error.
int32_t lineGenerateDigits(HCALL call, uint32_t digitMode, const std::string& digits, uint32_t duration);
int32_t lineMonitorDigits(HCALL call, uint32_t digitModes);
int32_t lineGetCallInfo(HCALL call, std::unique_ptr<LINECALLINFO>& info);
int32_t lineGetCallStatus(HCALL call, std::unique_ptr<LINECALLSTATUS>& status);

// ---- Providers ----

// What a provider reports about a call; the layer queues each report and
// delivers it to the application later.
class TTapiCallEvents {
public:
  virtual ~TTapiCallEvents() = default;
  // A new call state (LINECALLSTATE_*) with its mode (the disconnect mode
  // for LINECALLSTATE_DISCONNECTED).
  virtual void CallState(uint32_t state, uint32_t mode) = 0;
  // A digit detected on a monitored voice call.
  virtual void Digit(char digit) = 0;
  // The end of a lineGenerateDigits (0 done, else a LINEERR_*).
  virtual void Generated(int32_t result) = 0;
};

// One call on a provider's line. The provider reports through Events, never
// from inside the call that caused the report would matter: the layer
// defers everything anyway.
class TTapiProviderCall {
public:
  virtual ~TTapiProviderCall() = default;
  // Starts dialling; 0, or an error that fails the make-call request at once.
  virtual int32_t Dial(const std::string& number, uint32_t mediaMode) = 0;
  // Hangs up; the provider ends with LINECALLSTATE_IDLE.
  virtual void Drop() = 0;
  // The descriptor carrying a connected data call, -1 when there is none.
  virtual int CommHandle() const = 0;
  // The device a port reads the call's data through (on its own duplicate
  // of CommHandle): a provider that learns the end of a call from its data
  // watches what passes there.
  virtual std::unique_ptr<TCommDevice> OpenDataDevice() { return CommOpenHandle(CommHandle()); }
  virtual int32_t GenerateDigits(const std::string& digits) = 0;
  virtual int32_t MonitorDigits(bool on) = 0;
  TTapiCallEvents* Events = nullptr;
  // Set by Dial when the make-call request is never to be answered (a
  // provider that lost its device in the middle of the request).
  bool HoldReply = false;
  // Set by a Dial that fails: what the user is to be told of it (the
  // device held by another program), "" when the error says all.
  std::string FailureDetail;
};

struct TTapiLineInfo {
  std::string Name;
  std::string PortName;  // "COM5", or "" when the line is not on a serial port
  uint32_t MediaModes = LINEMEDIAMODE_DATAMODEM;
  uint32_t LineFeatures = LINEFEATURE_MAKECALL;
};

class TTapiProvider {
public:
  virtual ~TTapiProvider() = default;
  virtual std::vector<TTapiLineInfo> Lines() const = 0;
  // A new call on line `index` (of this provider's lines); null with an error in `error`.
  virtual std::unique_ptr<TTapiProviderCall> NewCall(size_t index, int32_t& error) = 0;
};

// Providers are looked at in registration order. The layer does not own
// them: a provider stays alive while registered.
void TapiRegisterProvider(TTapiProvider* provider);
void TapiUnregisterProvider(TTapiProvider* provider);

// The device for a port on the descriptor "comm/datamodem" gave: that of
// the call it carries (OpenDataDevice), or a plain one on the descriptor.
// Null with SetLastError when it cannot be opened.
std::unique_ptr<TCommDevice> TapiOpenCallDevice(int handle);

// Runs pending events and window messages, waiting at most maxMs for one to
// come: the building block of the waits that keep the program responsive.
void TapiProcessMessages(int maxMs);
