#pragma once
// The port dispatcher: owns an open serial device for one port component,
// the receive ring that its threads fill and the owner's thread empties, the
// output ring that a writer thread drains, line and modem status, flow
// control, triggers, and the trace and dispatch log.
//
// Threads (TLinkWin32Dispatcher starts them), each blocked in poll on the
// device and eventfds, never sleeping in a loop:
//  - the dispatch thread waits for bytes on the device, reads them into the
//    receive ring, runs the triggers and posts notifications (it also wakes
//    every 50 ms while a timer or status trigger is active);
//  - the com thread watches for what the device reports besides data: a
//    hang-up or an error;
//  - the output thread writes the output ring to the device, and when the
//    driver's queue is full waits in poll for room. The owner's PutString
//    writes a block itself when nothing is queued before it.
// None of them ever waits for the owner's thread. A notification is a posted
// window message; for received bytes there is at most one pending, and the
// owner counts the ring when it handles it (BeginAvail). A hang-up or an I/O
// error on the device is the port lost: the threads end and the owner is told
// (PortLostMessage); later calls fail with -2007.
//
// Locks: the receive lock (receive ring and delivery state), the output lock
// (output ring), the line lock (settings, status, triggers, handlers) and a
// history lock for the trace and log, which is taken last and alone. No lock
// is held while a thread blocks, and stopping takes none: it signals, joins,
// and closes the device last.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "link/LinkTrace.h"
#include "link/LinkUtils.h"
#include "platform/comm/Comm.h"
#include "platform/win/Messages.h"

class TLinkCustomComPort;

constexpr uint32_t RxRingSize = 8192;
constexpr uint32_t DefaultBaud = 115200;

// InitPort options.
constexpr uint16_t ipDTROn = 1, ipRTSOn = 2, ipUseEventWord = 4, ipDTRHandshake = 16, ipRTSHandshake = 32;
// Hardware flow options (the port's THWFlowOptionSet bits).
constexpr uint8_t hfUseDTR = 1, hfUseRTS = 2, hfRequireDSR = 4, hfRequireCTS = 8;
// Software flow options.
constexpr uint8_t sfTransmitFlow = 1, sfReceiveFlow = 2;
// Status trigger kinds, kept in the low three bits of their handles.
enum TStatusTriggerKind : uint8_t {
  stNotActive = 0, stModem = 1, stLine = 2, stOutBuffFree = 3, stOutBuffUsed = 4, stOutSent = 5
};
// Modem status byte: lines in the high nibble, their changes in the low one.
constexpr uint8_t msDeltaCTS = 0x01, msDeltaDSR = 0x02, msTrailingRI = 0x04, msDeltaDCD = 0x08;
// GetLineError results.
constexpr uint16_t leNone = 0, leBuffer = 1, leOverrun = 2, leParity = 3, leFraming = 4, leBreak = 9;
// Data trigger strings are at most this long.
constexpr size_t MaxTriggerLen = 21;

// Data trigger search: feeds one byte to a trigger's progress counters and
// says whether the string is complete. Pure, so tables of bytes test it.
struct TDataTrigger {
  uint16_t Handle = 0;
  std::string Match;
  bool IgnoreCase = false;
  std::vector<uint16_t> Progress;  // one per position of Match
  bool Hit = false;
  bool Feed(uint8_t byte);
  void Reset();
};

struct TTimerTrigger {
  uint16_t Handle = 0;
  EventTimer Timer;
  uint64_t Ticks = 0;
  bool Active = false;
};

struct TStatusTrigger {
  uint16_t Handle = 0;
  uint16_t Value = 0;
  bool Active = false;   // switched on by SetStatusTrigger
  bool Pending = false;  // posted, not yet handled by the owner
  TStatusTriggerKind Kind() const { return TStatusTriggerKind(Handle & 7); }
};

// What survives a close: the avail level and the three trigger lists.
struct TTriggerSave {
  bool Valid = false;
  uint16_t AvailLevel = 0;
  uint16_t NextHandle = 1;
  std::vector<TTimerTrigger> Timers;
  std::vector<TDataTrigger> Data;
  std::vector<TStatusTrigger> Status;
};

class TLinkBaseDispatcher {
public:
  explicit TLinkBaseDispatcher(TLinkCustomComPort* owner);
  virtual ~TLinkBaseDispatcher();
  TLinkBaseDispatcher(const TLinkBaseDispatcher&) = delete;
  TLinkBaseDispatcher& operator=(const TLinkBaseDispatcher&) = delete;

  TLinkCustomComPort* Owner() const { return owner_; }
  // Slot in the process's port list, and a number no other dispatcher of
  // this process ever had: both travel in every notification.
  uint16_t Index() const { return index_; }
  uint32_t Generation() const { return generation_; }
  LPARAM MessageParam(uint16_t data) const;
  bool Matches(LPARAM lParam) const;
  static uint16_t MessageData(LPARAM lParam) { return uint16_t(lParam & 0xFFFF); }
  // Dispatchers alive now (for tests).
  static size_t LiveCount();

  std::string DeviceName;  // "COM3", for the log
  bool Open() const { return device_ != nullptr; }

  // ---- Opening and closing ----
  // options: ipDTROn, ipRTSOn, ipDTRHandshake, ipRTSHandshake. 0 or a code.
  int InitPort(const std::string& name, int baud, uint8_t parity, uint8_t dataBits, uint8_t stopBits,
               uint16_t inSize, uint16_t outSize, uint16_t options);
  // Flush, stop the threads, close the device. Inside a delivery the rings
  // stay until the dispatcher is freed, so the running handler reads nothing
  // stale and nothing freed.
  void DonePort();
  // The system error that lost the port (0 while the device is there).
  uint32_t LostError() const { return lost_.load(); }

  // ---- Line ----
  // Baud 0, parity 5, stop bits 3, data bits 9 keep the current setting.
  int SetLine(int baud, uint8_t parity, uint8_t stopBits, uint8_t dataBits);
  void GetLine(int& baud, uint8_t& parity, uint8_t& stopBits, uint8_t& dataBits);
  // 1 when the line is under hardware handshake (nothing done), -1002 on
  // failure, else 0.
  int SetDTR(bool on);
  int SetRTS(bool on);
  int HWFlowOptionsSet(uint16_t bufferFull, uint16_t bufferResume, uint8_t options);
  int SWFlowOptionsSet(uint16_t bufferFull, uint16_t bufferResume, uint8_t options);
  void SWFlowDisable();
  void SetXOnXOffChars(char xon, char xoff);
  void GetFlowOptions(uint8_t& hw, uint8_t& sw, char& xon, char& xoff);
  int SetupQueues(uint16_t inSize, uint16_t outSize);
  uint8_t GetModemStatus();
  uint16_t GetLineError();
  bool CheckLineBreak();
  void SetRS485Mode(bool on);
  virtual void SetThreadBoost(uint8_t boost);
  void OptionsOn(uint16_t bits) { options_ |= bits; }
  void OptionsOff(uint16_t bits) { options_ &= uint16_t(~bits); }
  uint16_t Options() const { return options_; }

  // ---- Data ----
  // 0, -3004, -3006 (longer than the free room; nothing queued).
  int PutBlock(const void* data, uint32_t length);
  int GetChar(char& c);
  int PeekChar(char& c, uint32_t n);
  bool CharReady();
  uint32_t InBuffUsed();
  uint32_t OutBuffUsed();
  uint32_t OutBuffFree();
  uint32_t OutSize() const { return outSize_; }
  int FlushInBuffer();
  int FlushOutBuffer();

  // ---- Notifications ----
  void RegisterWndTriggerHandler(HWND wnd);
  void DeregisterWndTriggerHandler(HWND wnd);
  // 0: delivery when some handler exists or the port wants it; 1: the port
  // wants it; 2: the port does not.
  virtual void UpdateHandlerFlags(int update);
  bool DeliveryOn() const { return deliveryOn_.load(); }
  void SetTriggerAvailLevel(uint16_t level);
  uint16_t TriggerAvailLevel() const { return availLevel_.load(); }
  // Posts the data-arrived notification when bytes wait that were not
  // offered yet and none is pending. Any thread.
  void CheckAvail();
  // The owner's side of a delivery. BeginAvail counts what waits now and
  // enters peek mode (every handler of one notification sees the same
  // bytes); 0 when there is nothing to offer. EndDelivery takes what the
  // handlers read and says whether they took all that was offered.
  uint32_t BeginAvail();
  void BeginDelivery(bool peek);
  bool EndDelivery();
  bool InDelivery();
  void StatusTriggerHandled(uint16_t handle);

  // ---- Triggers ----
  int AddDataTrigger(const std::string& match, bool ignoreCase);
  int AddTimerTrigger();
  int SetTimerTrigger(uint16_t handle, uint64_t ticks, bool activate);
  int AddStatusTrigger(TStatusTriggerKind kind);
  int SetStatusTrigger(uint16_t handle, uint16_t value, bool activate);
  int RemoveTrigger(uint16_t handle);
  void SaveTriggers(TTriggerSave& save);
  void RestoreTriggers(const TTriggerSave& save);

  // ---- Trace and log ----
  // The two histories are one kind of channel: the named operations below
  // are the two faces of these.
  int InitHistory(THistoryChannel channel, uint32_t size);
  int WriteHistory(THistoryChannel channel, const std::string& name, bool append, bool hex, bool allHex);
  void ClearHistory(THistoryChannel channel);
  void AbortHistory(THistoryChannel channel);
  void StartHistory(THistoryChannel channel);
  void StopHistory(THistoryChannel channel);

  int InitTracing(uint32_t entries) { return InitHistory(THistoryChannel::Trace, entries); }
  int DumpTrace(const std::string& name, bool inHex, bool allHex) {
    return WriteHistory(THistoryChannel::Trace, name, false, inHex, allHex);
  }
  int AppendTrace(const std::string& name, bool inHex, bool allHex) {
    return WriteHistory(THistoryChannel::Trace, name, true, inHex, allHex);
  }
  void ClearTracing() { ClearHistory(THistoryChannel::Trace); }
  void AbortTracing() { AbortHistory(THistoryChannel::Trace); }
  void StartTracing() { StartHistory(THistoryChannel::Trace); }
  void StopTracing() { StopHistory(THistoryChannel::Trace); }
  int InitLogging(uint32_t size) { return InitHistory(THistoryChannel::Log, size); }
  int DumpLog(const std::string& name, bool inHex, bool allHex) {
    return WriteHistory(THistoryChannel::Log, name, false, inHex, allHex);
  }
  int AppendLog(const std::string& name, bool inHex, bool allHex) {
    return WriteHistory(THistoryChannel::Log, name, true, inHex, allHex);
  }
  void ClearLogging() { ClearHistory(THistoryChannel::Log); }
  void AbortLogging() { AbortHistory(THistoryChannel::Log); }
  void StartLogging() { StartHistory(THistoryChannel::Log); }
  void StopLogging() { StopHistory(THistoryChannel::Log); }
  // For tests: the histories as they would be written.
  std::string TraceText(bool hex, bool allHex);
  std::vector<TLinkLog::Entry> LogEntries();

  virtual int ProcessCommunications() = 0;

protected:
  // The operating system's serial calls (TLinkWin32Dispatcher).
  virtual int OpenCom(const std::string& name, uint16_t inSize, uint16_t outSize) = 0;
  virtual int CloseCom() = 0;
  virtual void StartDispatcher() = 0;
  virtual void StopDispatcher() = 0;
  virtual void CloseDispatcher();

  // Steps the threads run.
  // Reads what waits into the ring; false when the device is gone.
  bool ReadStep();
  // Modem lines, line errors, status, timer and data triggers, notification.
  void DispatchStep();
  // Whether the dispatch thread must look again within 50 ms without an
  // event (a timer or status trigger is active).
  bool PeriodicNeeded();
  // The next run of the output ring to write: up to two pieces; false when
  // the ring is empty. `mark` identifies the ring's state for OutputSent.
  bool NextOutput(const uint8_t*& first, size_t& firstSize, const uint8_t*& second, size_t& secondSize,
                  uint64_t& mark);
  void OutputSent(uint64_t mark, size_t count);
  bool RxRoom();
  void ReportLost(uint32_t error);

  std::unique_ptr<TCommDevice> device_;
  std::atomic<bool> kill_{false};
  std::atomic<bool> hangup_{false};
  // Wakes the com thread when the receive ring has room again.
  virtual void RoomAvailable() {}
  // Wakes the output thread.
  virtual void OutputQueued() {}
  // Wakes the dispatch thread (the triggers changed: it may have to look
  // again sooner).
  virtual void WakeDispatch() {}
  uint16_t inSize_ = 4096;
  uint16_t outSize_ = 4096;

private:
  void Post(UINT msg, WPARAM wParam, uint16_t data);
  void LogEvent(uint8_t kind, uint8_t sub, uint32_t data, const void* bytes = nullptr, uint32_t length = 0);
  void TraceBytes(char kind, const uint8_t* bytes, size_t length);
  uint32_t TimeSinceOpen() const;
  void RefreshModemStatus();
  void RefreshLineErrors();
  bool FireStatusTrigger();
  bool FireTimerTrigger();
  void ScanData(const uint8_t* bytes, size_t length);
  int ApplyState(TDCB& dcb);
  std::atomic<bool>& HistoryOn(THistoryChannel channel);
  uint16_t NewHandle(uint8_t kind);

  TLinkCustomComPort* owner_;
  uint16_t index_ = 0;
  uint32_t generation_ = 0;
  uint16_t options_ = 0;
  uint64_t openedAt_ = 0;

  // Receive ring: totals written and read; positions are totals modulo the
  // ring size, so full and empty can never be confused.
  std::mutex rxLock_;
  std::vector<uint8_t> rx_;
  uint64_t rxWritten_ = 0, rxRead_ = 0;
  uint64_t rxNoted_ = 0;  // rxWritten_ when bytes were last offered
  bool availPosted_ = false;
  bool inDelivery_ = false, peekMode_ = false;
  uint32_t peek_ = 0, offered_ = 0;
  std::atomic<uint16_t> availLevel_{0};

  // Output ring.
  std::mutex outLock_;
  std::condition_variable outDrained_;
  std::vector<uint8_t> out_;
  uint64_t outWritten_ = 0, outSent_ = 0;
  uint64_t outFlushes_ = 0;
  bool outInFlight_ = false;  // the output thread is writing a run
  bool dataWritten_ = false;

  // Line state, triggers, handlers.
  std::mutex lineLock_;
  uint32_t baud_ = DefaultBaud;
  bool wantDTR_ = true, wantRTS_ = true, dtrHandshake_ = false, rtsHandshake_ = false;
  bool rs485_ = false;
  uint8_t threadBoost_ = 0;
  uint8_t modemStatus_ = 0;
  bool ringSeen_ = false;
  uint16_t lineErrors_ = 0;
  std::vector<HWND> windows_;
  bool portWantsDelivery_ = false;
  std::atomic<bool> deliveryOn_{false};
  uint16_t nextHandle_ = 1;
  std::vector<TTimerTrigger> timers_;
  std::vector<TDataTrigger> data_;
  std::vector<TStatusTrigger> status_;
  std::atomic<bool> periodic_{false};

  std::mutex historyLock_;
  TLinkTrace trace_;
  TLinkLog log_;
  std::atomic<bool> traceOn_{false}, logOn_{false};  // read without the lock on the hot paths

  std::atomic<uint32_t> lost_{0};
};

// The dispatcher on the operating system's serial calls (termios here; the
// name is the one the system gave its Windows dispatcher).
class TLinkWin32Dispatcher : public TLinkBaseDispatcher {
public:
  explicit TLinkWin32Dispatcher(TLinkCustomComPort* owner);
  ~TLinkWin32Dispatcher() override;
  int ProcessCommunications() override;
  void SetThreadBoost(uint8_t boost) override;
  bool ThreadsRunning() const { return running_.load() > 0; }

  // The probe's use: open and close without threads. The result is the
  // descriptor (>= 0) or -1 with GetLastError set.
  int OpenCom(const std::string& name, uint16_t inSize, uint16_t outSize) override;
  int CloseCom() override;

protected:
  // The device behind a name; tests give a fake one.
  virtual std::unique_ptr<TCommDevice> OpenDevice(const std::string& name);
  void StartDispatcher() override;
  void StopDispatcher() override;
  void RoomAvailable() override;
  void OutputQueued() override;
  void WakeDispatch() override;

private:
  void ComThread();
  void DispatchThread();
  void OutputThread();
  void Boost(std::atomic<int>& tid, int boost);

  int killFd_ = -1, comFd_ = -1, roomFd_ = -1, outFd_ = -1;
  std::thread com_, dispatch_, output_;
  std::atomic<int> running_{0};
  std::atomic<int> comTid_{0}, dispatchTid_{0}, outputTid_{0};
  bool started_ = false;
};

// The same on a descriptor a telephony call opened: the dispatcher works on
// its own duplicate of it.
class TLinkTAPI32Dispatcher : public TLinkWin32Dispatcher {
public:
  TLinkTAPI32Dispatcher(TLinkCustomComPort* owner, int comHandle);
  // The line settings of the handle before the port is set up on it.
  bool HandleState(TDCB& dcb);

protected:
  std::unique_ptr<TCommDevice> OpenDevice(const std::string& name) override;

private:
  int comHandle_;
};
