#pragma once
// The TAPI device component: places and ends modem calls on a telephony
// line chosen by name (platform/tapi/Tapi.h), and hands a connected data
// call's descriptor to a TLinkComPort, which then carries the call's data as
// it carries a direct line. With EnableVoice it places a voice call instead:
// digits go out with SendTone and every DTMF digit detected comes back
// through OnTapiDTMF. A call that fails or finds the line busy is dialled
// again after RetryWait seconds, MaxAttempts times in all.
//
// Every step is reported as a log code and a status event. The user events
// that follow a connection, a port change or a failure are posted to a
// hidden window and run after the telephony callback has returned, so
// OnTapiPortOpen always comes before OnTapiConnect, and both after
// ltapiConnect was logged. ltapiCallFinish marks the end of every call
// sequence, whatever happened.
//
// Waits for the telephony layer's replies process the event loop (callbacks,
// timers and user actions run inside them); flags keep that re-entrancy
// harmless. Everything runs in the user-interface thread.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "link/LinkPort.h"
#include "platform/rtl/Components.h"
#include "platform/rtl/StringLists.h"
#include "platform/tapi/Tapi.h"
#include "platform/win/Messages.h"

class TLinkCustomTapiDevice;
class TTimer;

// The automation replies are made from these names; keep their order.
enum TTapiLogCode : uint8_t {
  ltapiNone,
  ltapiCallStart,
  ltapiCallFinish,
  ltapiDial,
  ltapiAccept,
  ltapiAnswer,
  ltapiConnect,
  ltapiCancel,
  ltapiDrop,
  ltapiBusy,
  ltapiDialFail,
  ltapiReceivedDigit,
};
// "ltapiCallStart" for ltapiCallStart, ...
std::string TapiLogCodeName(TTapiLogCode code);

enum TWaveMessage : uint8_t { waPlayOpen, waPlayDone, waPlayClose, waRecordOpen, waDataReady, waRecordClose };

using TTapiStatusEvent = std::function<void(TComponent* CP, bool First, bool Last, int Device, int Message,
                                            int Param1, int Param2, int Param3)>;
using TTapiLogEvent = std::function<void(TComponent* CP, TTapiLogCode Log)>;
using TTapiDTMFEvent = std::function<void(TComponent* CP, char Digit, int ErrorCode)>;
using TTapiCallerIDEvent = std::function<void(TComponent* CP, const std::string& ID, const std::string& IDName)>;
using TTapiWaveNotify = std::function<void(TComponent* CP, TWaveMessage Msg)>;
using TTapiWaveSilence = std::function<void(TComponent* CP, bool& StopRecording, bool& Hangup)>;

// Posted to the device's hidden window. wParam:
constexpr UINT TapiEventMessage = 0x7EB5;
constexpr WPARAM teConnect = 0, tePortOpen = 1, tePortClose = 2, teFail = 3, teLineCreate = 4;

// The history file: one line per log code (the call history list).
class TLinkTapiLog : public TComponent {
public:
  explicit TLinkTapiLog(TComponent* owner);
  ~TLinkTapiLog() override;
  // Relative names go to the user's data folder. Empty: nothing is written.
  std::string TapiHistoryName = "LINKTAPI.HIS";
  TLinkCustomTapiDevice* TapiDevice() const { return device_; }
  void SetTapiDevice(TLinkCustomTapiDevice* device);
  void UpdateLog(TTapiLogCode code);
  // The text of a history line after the date and time (without them), "" for none.
  static std::string LineText(TTapiLogCode code, const std::string& number);
  // The file UpdateLog writes to.
  std::string FileName() const;

private:
  friend class TLinkCustomTapiDevice;
  TLinkCustomTapiDevice* device_ = nullptr;
};

// The base of a call progress display: it receives every status event. The
// window itself comes with the forms layer; CreateDisplay and DestroyDisplay
// are where a descendant makes and frees it.
class TLinkAbstractTapiStatus : public TComponent {
public:
  explicit TLinkAbstractTapiStatus(TComponent* owner);
  ~TLinkAbstractTapiStatus() override;
  TLinkCustomTapiDevice* TapiDevice() const { return device_; }
  void SetTapiDevice(TLinkCustomTapiDevice* device);
  std::string Caption = "Call Progress";
  bool Visible = false;
  // First marks the start of a call, Last its end.
  virtual void UpdateDisplay(bool First, bool Last, int Device, int Message, int Param1, int Param2,
                             int Param3) = 0;

protected:
  virtual void CreateDisplay() {}
  virtual void DestroyDisplay() {}

private:
  friend class TLinkCustomTapiDevice;
  TLinkCustomTapiDevice* device_ = nullptr;
};

// Asked for a line when SelectedDevice names none (the device selection
// form, with the forms layer). True with the chosen name; without a dialog
// the choice fails as a cancelled dialog would (-13930).
using TTapiSelectDialog = std::function<bool(std::string& lineName)>;
void SetTapiSelectDialog(TTapiSelectDialog dialog);

class TLinkCustomTapiDevice : public TLinkBaseComponent {
public:
  explicit TLinkCustomTapiDevice(TComponent* owner);
  ~TLinkCustomTapiDevice() override;

  void Loaded() override;

  // ---- Published properties ----
  const std::string& SelectedDevice() const { return selectedDevice_; }
  // With EnableVoice set, checks that the line takes voice calls (-13935).
  void SetSelectedDevice(const std::string& name);
  bool EnableVoice() const { return enableVoice_; }
  // True checks the selected line (when one is named): -13935 and False when it has no voice.
  void SetEnableVoice(bool on);
  bool FilterUnsupportedDevices() const { return filter_; }
  void SetFilterUnsupportedDevices(bool on);
  TLinkCustomComPort* ComPort = nullptr;
  TLinkAbstractTapiStatus* StatusDisplay() const { return statusDisplay_; }
  void SetStatusDisplay(TLinkAbstractTapiStatus* display);
  TLinkTapiLog* TapiLog() const { return tapiLog_; }
  void SetTapiLog(TLinkTapiLog* log);
  uint8_t AnswerOnRing = 2;
  uint16_t RetryWait = 60;   // seconds
  uint16_t MaxAttempts = 3;  // the first included
  bool ShowTapiDevices = true;
  bool ShowPorts = true;
  // How long a request may stay unanswered by the telephony layer before it
  // counts as failed (ms, on the timers' clock).
  int ReplyTimeout = 30000;

  TTapiStatusEvent OnTapiStatus;
  TTapiLogEvent OnTapiLog;
  TNotifyEvent OnTapiPortOpen;
  TNotifyEvent OnTapiPortClose;
  TNotifyEvent OnTapiConnect;
  TNotifyEvent OnTapiFail;
  TTapiDTMFEvent OnTapiDTMF;
  TTapiCallerIDEvent OnTapiCallerID;
  TTapiWaveNotify OnTapiWaveNotify;    // never fired: no wave files here
  TTapiWaveSilence OnTapiWaveSilence;  // never fired

  // ---- Operations ----
  // Starts a call sequence; returns when the first make-call was answered.
  // Raises -1005 without ComPort, -13929 when its TapiMode is not tmOn (tmAuto
  // is switched), -13928 while a call is up, -13930 when no line can be
  // chosen, -13805 when the dial fails and OnTapiFail is unassigned, and the
  // errors of opening the line.
  void Dial(const std::string& number);
  // Logs ltapiCancel and hangs up, without a further attempt.
  void CancelCall();
  // Voice calls only; otherwise nothing. A telephony error is raised.
  void SendTone(const std::string& digits);
  // 0 without a call, else the bit index of the call state (0 idle, 6 busy,
  // 8 connected, 14 disconnected, 15 any other).
  uint8_t GetCallState();
  // The serial port number of the selected line's modem, 0 when unknown.
  int GetComNumber();

  // The usable lines by name, each with its device ID.
  const TStringList& DeviceList() const { return deviceList_; }
  uint32_t DeviceIdOf(int listIndex) const { return deviceIds_.at(size_t(listIndex)); }
  int DeviceCount() const { return deviceCount_; }
  const std::string& Number() const { return number_; }
  int LastError() const { return lastError_; }
  int Attempt() const { return attempt_; }
  bool RetryPending() const { return retryPending_; }
  HLINEAPP LineApp() const { return app_; }
  const LINECALLINFO* CallInfo() const { return callInfo_.get(); }

  // Handlers of the telephony messages (Device, Param1..3 as they came).
  virtual void LineCallInfo(int Device, uintptr_t Param1, uintptr_t Param2, uintptr_t Param3);
  virtual void LineCallState(int Device, uintptr_t Param1, uintptr_t Param2, uintptr_t Param3);
  virtual void LineClose(int Device, uintptr_t Param1, uintptr_t Param2, uintptr_t Param3);
  virtual void LineCreate(int Device, uintptr_t Param1, uintptr_t Param2, uintptr_t Param3);
  virtual void LineDevState(int Device, uintptr_t Param1, uintptr_t Param2, uintptr_t Param3);
  virtual void LineGenerate(int Device, uintptr_t Param1, uintptr_t Param2, uintptr_t Param3);
  virtual void LineMonitorDigits(int Device, uintptr_t Param1, uintptr_t Param2, uintptr_t Param3);
  virtual void LineMonitorMedia(int Device, uintptr_t Param1, uintptr_t Param2, uintptr_t Param3);
  virtual void LineMonitorTone(int Device, uintptr_t Param1, uintptr_t Param2, uintptr_t Param3);
  virtual void LineReply(int Device, uintptr_t Param1, uintptr_t Param2, uintptr_t Param3);
  virtual void LineRequest(int Device, uintptr_t Param1, uintptr_t Param2, uintptr_t Param3);

protected:
  bool InitTapi();
  bool ShutdownTapi();
  void EnumLineDevices();
  int DeviceIdFromName();
  uint32_t SelectDeviceId();
  void OpenLine(bool open);
  void DialPrim(bool passThrough);
  int32_t WaitForReply(int32_t requestID);
  int32_t WaitForIdle();
  bool HangupCall(bool noRetry);
  void StartRetryTimer();
  void RetryTimerTick();
  bool OpenTapiPort();
  bool CloseTapiPort();
  int GetCommHandle();
  void CheckVoiceSupport();
  void StartDigitMonitor();
  void CheckDialState();
  void UpdateCallInfo();
  void DoStatus(bool First, bool Last, int Device, int Message, int Param1, int Param2, int Param3);
  void DoLog(TTapiLogCode code);
  void DoDTMF(char digit, int errorCode);
  void DoCallerID(const std::string& id, const std::string& name);
  void TapiWndProc(TMessage& message);

private:
  friend class TLinkTapiLog;
  friend class TLinkAbstractTapiStatus;
  static void TapiLineCallback(uint32_t hDevice, uint32_t msg, uintptr_t instance, uintptr_t p1, uintptr_t p2,
                               uintptr_t p3);
  void FinalReport(bool hadConnected);
  void StopRetryTimer();

  HLINEAPP app_ = 0;
  uint32_t numDevs_ = 0;
  uint32_t apiVersion_ = 0;
  LINEEXTENSIONID extensionID_;
  HLINE line_ = 0;
  HCALL call_ = 0;
  int deviceIndex_ = -1;
  TTimer* retryTimer_ = nullptr;
  int32_t pendingRequest_ = 0;
  int32_t replyResult_ = 0;
  bool replied_ = false;
  uint32_t lastCallState_ = 0;
  bool stateChanged_ = false;
  bool callLineOpen_ = false;
  bool lineEverOpened_ = false;
  bool initializing_ = false;
  bool connected_ = false;
  bool hangingUp_ = false;
  bool shutdownDone_ = false;
  bool retryPending_ = false;
  bool failureReported_ = false;
  bool replyWaiting_ = false;
  bool stateWaiting_ = false;
  bool dialing_ = false;
  bool lineOpen_ = false;
  int countdown_ = 0;
  uint16_t attempt_ = 0;
  TStringList deviceList_;
  std::vector<uint32_t> deviceIds_;
  int deviceCount_ = 0;
  std::string number_;
  std::unique_ptr<LINECALLINFO> callInfo_;
  int lastError_ = 0;
  HWND window_ = 0;
  std::string selectedDevice_;
  bool enableVoice_ = false;
  bool filter_ = true;
  TLinkAbstractTapiStatus* statusDisplay_ = nullptr;
  TLinkTapiLog* tapiLog_ = nullptr;
};

class TLinkTapiDevice : public TLinkCustomTapiDevice {
public:
  explicit TLinkTapiDevice(TComponent* owner) : TLinkCustomTapiDevice(owner) {}
};

// The registry key where modem lines are configured and where each running
// program records its line application.
extern const char* const TapiRegistryKey;  // "Software\Brenmar\Link\TAPI"
