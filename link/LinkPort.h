#pragma once
// The serial port component. Every byte the program exchanges with a lift
// controller over a cable or a modem passes through a TLinkComPort: it holds
// the line settings as properties, opens the port by creating a dispatcher
// (link/LinkDispatcher.h) that owns the device and three threads, and turns
// what the dispatcher sees into events that run in the thread that owns the
// port (the user-interface thread for the root's port).
//
// Events arrive through a hidden window of the port. The dispatcher's threads
// never wait for that thread: they post at most one "data arrived" message at
// a time, and the port counts what is waiting in the receive ring when it
// handles it, so OnTriggerAvail(CP, Count) always offers bytes that are there.
// A port with no trigger event assigned gets no window and no messages at all;
// it is read by polling CharReady and GetChar (the flashing thread does so, in
// a thread of its own). A port whose trigger events are assigned belongs to
// the user-interface thread, where its window lives.
//
// A port whose device goes away (adapter unplugged, far end of a
// pseudo-terminal closed) closes itself, at once when it has events, else at
// the next call: bytes that came before are still delivered, then OnPortClose
// and OnPortLost fire, and later calls raise -2007.
//
// Errors are raised as ELinkException and its descendants (link/LinkErrors.h)
// with the link's negative codes: -2007 when the port is not open, -3006 when
// a block does not fit the output ring, -3007 when nothing is waiting, ...
//
// Properties are a getter named as the property and a setter with "Set";
// events are OnX() and SetOnX(handler), an empty handler unassigns.
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>

#include "platform/rtl/Components.h"
#include "platform/win/Messages.h"
#include "platform/win/Timers.h"  // TNotifyEvent

class TLinkBaseDispatcher;

enum TDeviceLayer : uint8_t { dlWin32, dlWinsock };
enum TParity : uint8_t { pNone, pOdd, pEven, pMark, pSpace };
enum THWFlowOption : uint8_t { hwfUseDTR, hwfUseRTS, hwfRequireDSR, hwfRequireCTS };
enum TSWFlowOptions : uint8_t { swfNone, swfReceive, swfTransmit, swfBoth };
enum TTraceLogState : uint8_t { tlOff, tlOn, tlDump, tlAppend, tlClear, tlPause };
// tmOn: the port works on a handle a TAPI call opened (SetComHandle);
// tmOff: a direct line opened by number.
enum TTapiMode : uint8_t { tmNone = 0, tmAuto = 1, tmOn = 2, tmOff = 3 };

// A set of hardware handshake options, as the class library's sets are.
class THWFlowOptionSet {
public:
  constexpr THWFlowOptionSet() = default;
  constexpr THWFlowOptionSet(std::initializer_list<THWFlowOption> options) {
    for (auto o : options) bits_ |= uint8_t(1u << o);
  }
  constexpr bool Contains(THWFlowOption o) const { return (bits_ >> o) & 1u; }
  constexpr THWFlowOptionSet& Include(THWFlowOption o) { bits_ |= uint8_t(1u << o); return *this; }
  constexpr THWFlowOptionSet& Exclude(THWFlowOption o) { bits_ &= uint8_t(~(1u << o)); return *this; }
  constexpr bool Empty() const { return bits_ == 0; }
  // hwfUseDTR 1, hwfUseRTS 2, hwfRequireDSR 4, hwfRequireCTS 8: the
  // dispatcher's option bits.
  constexpr uint8_t Bits() const { return bits_; }
  static constexpr THWFlowOptionSet FromBits(uint8_t bits) {
    THWFlowOptionSet s;
    s.bits_ = bits & 0x0F;
    return s;
  }
  constexpr bool operator==(const THWFlowOptionSet&) const = default;

private:
  uint8_t bits_ = 0;
};

enum class TPortState : uint8_t { psClosed, psClosing, psOpen };

// Messages of the port's hidden window. lParam carries the data word in its
// low 16 bits, the dispatcher's index in the port list in the next 16 and the
// dispatcher's generation above them, so a message meant for a dispatcher
// that has since gone is recognised and dropped.
constexpr UINT TriggerAvailMessage = 0x7E01;
constexpr UINT TriggerDataMessage = 0x7E02;
constexpr UINT TriggerTimerMessage = 0x7E03;
constexpr UINT TriggerStatusMessage = 0x7E04;
constexpr UINT PortOpenMessage = 0x7E08;
constexpr UINT PortCloseMessage = 0x7E09;
constexpr UINT PortClosingMessage = 0x7E0A;
// The device went away under an open port (adapter unplugged, far end of a
// pseudo-terminal closed): wParam is the system error.
constexpr UINT PortLostMessage = 0x7E0B;

using TTriggerEvent =
    std::function<void(TComponent* CP, uint16_t Msg, uint16_t TriggerHandle, uint16_t Data)>;
using TTriggerAvailEvent = std::function<void(TComponent* CP, uint16_t Count)>;
using TTriggerDataEvent = std::function<void(TComponent* CP, uint16_t TriggerHandle)>;
using TTriggerStatusEvent = std::function<void(TComponent* CP, uint16_t TriggerHandle)>;
using TTriggerTimerEvent = std::function<void(TComponent* CP, uint16_t TriggerHandle)>;
using TTriggerLineErrorEvent = std::function<void(TComponent* CP, uint16_t Error, bool LineBreak)>;
// The port was lost while open; it is closed by the time this runs and
// ErrorCode is the link code later calls would raise (-2007).
using TPortLostEvent = std::function<void(TComponent* CP, int ErrorCode)>;

// Parties told about open, closing and close besides the events.
using TPortCallbackProc = std::function<void(TComponent* Port, bool Opening)>;
enum TPortCallbackType : uint8_t { ctOpen = 0, ctClosing = 1, ctClosed = 2 };
using TPortCallback = std::function<void(TComponent* Port, TPortCallbackType Type)>;

class TLinkBaseComponent : public TComponent {
public:
  explicit TLinkBaseComponent(TComponent* owner) : TComponent(owner) {}
  std::string Version() const { return "v1.00"; }
  void SetVersion(const std::string&) {}  // read-only in effect, as published
  // While loading (TComponent::Loading), Open := True only marks the port to
  // be opened by Loaded, and result codes are returned without raising
  // (CheckException).
};

class TLinkCustomComPort : public TLinkBaseComponent {
public:
  explicit TLinkCustomComPort(TComponent* owner);
  ~TLinkCustomComPort() override;

  // Copies every property, event and the user list of another port.
  virtual void Assign(const TLinkCustomComPort& source);
  void Loaded() override;

  // ---- Published properties (defaults in brackets) ----
  TDeviceLayer DeviceLayer() const;  // [dlWin32]; written only while closed
  void SetDeviceLayer(TDeviceLayer value);
  uint16_t ComNumber() const;  // [0]; while open: closed and opened on the new number
  void SetComNumber(uint16_t value);
  int Baud() const;  // [19200]
  void SetBaud(int value);
  bool PromptForPort() const;  // [true]
  void SetPromptForPort(bool value);
  TParity Parity() const;  // [pNone]
  void SetParity(TParity value);
  uint16_t DataBits() const;  // [8]
  void SetDataBits(uint16_t value);
  uint16_t StopBits() const;  // [1]
  void SetStopBits(uint16_t value);
  uint16_t InSize() const;  // [4096]
  void SetInSize(uint16_t value);
  uint16_t OutSize() const;  // [4096]; an open port keeps the output ring it got
  void SetOutSize(uint16_t value);
  bool AutoOpen() const;  // [true]: a call that needs the port opens it
  void SetAutoOpen(bool value);
  bool Open() const;  // [false]
  void SetOpen(bool value);
  bool DTR() const;  // [true]
  void SetDTR(bool value);
  bool RTS() const;  // [true]
  void SetRTS(bool value);
  THWFlowOptionSet HWFlowOptions() const;  // [{}]
  void SetHWFlowOptions(THWFlowOptionSet value);
  TSWFlowOptions SWFlowOptions() const;  // [swfNone]
  void SetSWFlowOptions(TSWFlowOptions value);
  char XOnChar() const;  // [17]
  void SetXOnChar(char value);
  char XOffChar() const;  // [19]
  void SetXOffChar(char value);
  uint16_t BufferFull() const;  // [0]
  void SetBufferFull(uint16_t value);
  uint16_t BufferResume() const;  // [0]
  void SetBufferResume(uint16_t value);

  TTraceLogState Tracing() const;  // [tlOff]
  void SetTracing(TTraceLogState value);
  uint32_t TraceSize() const;  // [10000] entries, at most 4,000,000
  void SetTraceSize(uint32_t value);
  std::string TraceName() const;  // ["LINK.TRC"]
  void SetTraceName(const std::string& value);
  bool TraceHex() const;  // [true]
  void SetTraceHex(bool value);
  bool TraceAllHex() const;  // [false]
  void SetTraceAllHex(bool value);
  TTraceLogState Logging() const;  // [tlOff]
  void SetLogging(TTraceLogState value);
  uint32_t LogSize() const;  // [10000] bytes, at most 16,000,000
  void SetLogSize(uint32_t value);
  // ["LINK.LOG"]. The names were Windows paths ("c:\Link.log" for the root's
  // port): a name that is not an absolute Linux path is written under the
  // user's data folder, $XDG_DATA_HOME/kalder/ + its last component.
  std::string LogName() const;
  void SetLogName(const std::string& value);
  bool LogHex() const;  // [true]
  void SetLogHex(bool value);
  bool LogAllHex() const;  // [false]
  void SetLogAllHex(bool value);

  bool UseMSRShadow() const;  // always true
  void SetUseMSRShadow(bool value);
  bool UseEventWord() const;  // [true]
  void SetUseEventWord(bool value);
  uint16_t CommNotificationLevel() const;  // [10], stored only
  void SetCommNotificationLevel(uint16_t value);
  TTapiMode TapiMode() const;  // [tmAuto]
  void SetTapiMode(TTapiMode value);
  bool RS485Mode() const;  // [false]
  void SetRS485Mode(bool value);

  // ---- Events ----
  const TNotifyEvent& OnPortOpen() const;
  void SetOnPortOpen(TNotifyEvent handler);
  const TNotifyEvent& OnPortClose() const;
  void SetOnPortClose(TNotifyEvent handler);
  const TPortLostEvent& OnPortLost() const;
  void SetOnPortLost(TPortLostEvent handler);
  const TTriggerEvent& OnTrigger() const;
  void SetOnTrigger(TTriggerEvent handler);
  // Assigning it while bytes already wait offers them at once (through the
  // event loop): nothing received before the handler existed is held back
  // until more bytes come.
  const TTriggerAvailEvent& OnTriggerAvail() const;
  void SetOnTriggerAvail(TTriggerAvailEvent handler);
  const TTriggerDataEvent& OnTriggerData() const;
  void SetOnTriggerData(TTriggerDataEvent handler);
  const TTriggerStatusEvent& OnTriggerStatus() const;
  void SetOnTriggerStatus(TTriggerStatusEvent handler);
  const TTriggerTimerEvent& OnTriggerTimer() const;
  void SetOnTriggerTimer(TTriggerTimerEvent handler);
  const TTriggerLineErrorEvent& OnTriggerLineError() const;
  void SetOnTriggerLineError(TTriggerLineErrorEvent handler);
  const TNotifyEvent& OnTriggerModemStatus() const;
  void SetOnTriggerModemStatus(TNotifyEvent handler);
  const TNotifyEvent& OnTriggerOutbuffFree() const;
  void SetOnTriggerOutbuffFree(TNotifyEvent handler);
  const TNotifyEvent& OnTriggerOutbuffUsed() const;
  void SetOnTriggerOutbuffUsed(TNotifyEvent handler);
  const TNotifyEvent& OnTriggerOutSent() const;
  void SetOnTriggerOutSent(TNotifyEvent handler);

  // ---- Operations (owner's thread) ----
  // Queues the bytes on the output ring in one block; nothing while closing.
  void PutString(const std::string& S);
  // The next received byte; '\0' while closing. Inside OnTriggerAvail every
  // handler of one notification sees the same bytes.
  char GetChar();
  bool CharReady();
  uint32_t InBuffUsed();
  uint32_t OutBuffUsed();
  uint32_t OutBuffFree();
  void FlushInBuffer();
  void FlushOutBuffer();
  // The pending line error (1 overflow, 2 overrun, 3 parity, 4 framing,
  // 9 break, 0 none) and whether a break was seen; 0/false while closed.
  uint16_t LineError();
  bool LineBreak();
  virtual void ProcessCommunications();

  void InitTracing(uint32_t Entries);
  void DumpTrace(const std::string& Name, bool InHex);
  void AppendTrace(const std::string& Name, bool InHex);
  void ClearTracing();
  void AbortTracing();
  void StartTracing();
  void StopTracing();
  void InitLogging(uint32_t Size);
  void DumpLog(const std::string& Name, bool InHex);
  void AppendLog(const std::string& Name, bool InHex);
  void ClearLogging();
  void AbortLogging();
  void StartLogging();
  void StopLogging();

  // ---- Unpublished state ----
  TPortState State() const;
  // The device a TAPI call opened; the port works on its own duplicate of it
  // with TapiMode tmOn. -1: none.
  int ComHandle() const;
  void SetComHandle(int handle);
  uint8_t ThreadBoost() const;
  void SetThreadBoost(uint8_t boost);
  // Waiting bytes from which OnTriggerAvail fires [1]; 0 switches it off.
  uint16_t TriggerAvailLevel() const;
  void SetTriggerAvailLevel(uint16_t level);
  // The dispatcher while open (or closing), else null.
  TLinkBaseDispatcher* Dispatcher() const;

  // Supplies the dispatcher instead of the device layer (tests: a fake line).
  using TDispatcherFactory = std::function<std::unique_ptr<TLinkBaseDispatcher>(TLinkCustomComPort& port)>;
  void SetDispatcherHook(TDispatcherFactory hook);

  // The user list (the program registers nobody; kept for completeness).
  void RegisterUser(HWND wnd);
  void RegisterUserCallback(TPortCallbackProc callback);
  void RegisterUserCallbackEx(TPortCallback callback);
  void DeregisterUser(HWND wnd);

protected:
  virtual void CreateDispatcher();
  virtual void DeviceLayerChanged() {}
  virtual void InitPort();
  virtual void PortWindow(bool Create);
  virtual void ValidateComNumber();
  virtual void DoTrigger(uint16_t Msg, uint16_t TriggerHandle, uint16_t Data);
  virtual void DoTriggerAvail(uint16_t Count);
  virtual void DoTriggerData(uint16_t TriggerHandle);
  virtual void DoTriggerStatus(uint16_t TriggerHandle);
  virtual void DoTriggerTimer(uint16_t TriggerHandle);
  virtual void UpdateHandlerFlags();
  virtual void DoTriggerLineError(uint16_t Error, bool LineBreak);
  virtual void DoTriggerModemStatus();
  virtual void DoTriggerOutbuffFree();
  virtual void DoTriggerOutbuffUsed();
  virtual void DoTriggerOutSent();
  virtual void DonePort();
  virtual void OpenPort();
  virtual void DoPortOpen();
  virtual void DoPortClosing();
  virtual void DoPortClose();
  virtual void DoPortLost(int ErrorCode);

private:
  struct Impl;
  std::unique_ptr<Impl> d_;
  friend struct Impl;
};

class TLinkComPort : public TLinkCustomComPort {
public:
  explicit TLinkComPort(TComponent* owner) : TLinkCustomComPort(owner) {}
};

// The port selection dialog (TComSelectForm, with the forms layer): asked for
// a port when one is opened with ComNumber 0 and PromptForPort set. True and
// the number when the user chose one. Without a dialog the open fails with
// -2011 as a cancelled dialog would.
using TComSelectDialog = std::function<bool(uint16_t& comNumber)>;
void SetComSelectDialog(TComSelectDialog dialog);

// The first port among the components C owns, each taken before those it
// owns; null when C is null or none is found.
TLinkCustomComPort* SearchComPort(TComponent* C);
