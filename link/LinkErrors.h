#pragma once
// The link's result codes and their texts, and the exceptions they raise.
//
// Every operation of the serial and modem link returns 0 or a negative code;
// positive numbers name status texts (the dispatch log takes its column and
// event names from them). CheckException turns a negative code into the
// exception of its class. The classes come from one table below: a group per
// kind of failure, under ELinkException.
#include <cstdint>
#include <string>

#include "platform/rtl/Exceptions.h"

class TComponent;

class ELinkException : public Exception {
public:
  // ErrorCode := code, message := ErrorMsg of it.
  explicit ELinkException(int code);
  // ErrorCode := 0.
  explicit ELinkException(const std::string& message);
  // A code with a message that says more than the table's text (which
  // device, why).
  ELinkException(int code, const std::string& message);
  int ErrorCode = 0;
};

// The run-time library's file and device error (codes -2 to -162); ErrorCode
// holds the positive number.
class EInOutError : public Exception {
public:
  EInOutError(int code, const std::string& message) : Exception(message), ErrorCode(code) {}
  int ErrorCode = 0;
};

// X(Class, Parent). Fax and INI codes have no class of their own in the
// system and raise their group.
#define LINK_EXCEPTION_CLASSES(X) \
  X(EGeneral, ELinkException) \
  X(EOpenComm, ELinkException) \
  X(ESerialIO, ELinkException) \
  X(EModem, ELinkException) \
  X(ETrigger, ELinkException) \
  X(EProtocol, ELinkException) \
  X(EINI, ELinkException) \
  X(EFax, ELinkException) \
  X(ETapi, ELinkException) \
  X(ERas, ELinkException) \
  X(EBadArgument, EGeneral) \
  X(EGotQuitMsg, EGeneral) \
  X(EBufferTooBig, EGeneral) \
  X(EPortNotAssigned, EGeneral) \
  X(EInternal, EGeneral) \
  X(EModemNotAssigned, EGeneral) \
  X(EPhonebookNotAssigned, EGeneral) \
  X(ECannotUseWithWinSock, EGeneral) \
  X(EBadId, EOpenComm) \
  X(EBaudRate, EOpenComm) \
  X(EByteSize, EOpenComm) \
  X(EDefault, EOpenComm) \
  X(EHardware, EOpenComm) \
  X(EMemory, EOpenComm) \
  X(ECommNotOpen, EOpenComm) \
  X(EAlreadyOpen, EOpenComm) \
  X(ENoHandles, EOpenComm) \
  X(ENoTimers, EOpenComm) \
  X(ENoPortSelected, EOpenComm) \
  X(ENotOpenedByTapi, EOpenComm) \
  X(ENullApi, ESerialIO) \
  X(ERegisterHandlerFailed, ESerialIO) \
  X(EPutBlockFail, ESerialIO) \
  X(EGetBlockFail, ESerialIO) \
  X(EOutputBufferTooSmall, ESerialIO) \
  X(EBufferIsEmpty, ESerialIO) \
  X(ETracingNotEnabled, ESerialIO) \
  X(ELoggingNotEnabled, ESerialIO) \
  X(EBaseAddressNotSet, ESerialIO) \
  X(EModemNotStarted, EModem) \
  X(EModemBusy, EModem) \
  X(EModemNotDialing, EModem) \
  X(ENotDialing, EModem) \
  X(EAlreadyDialing, EModem) \
  X(EModemNotResponding, EModem) \
  X(EModemRejectedCommand, EModem) \
  X(EModemStatusMismatch, EModem) \
  X(ENoMoreTriggers, ETrigger) \
  X(ETriggerTooLong, ETrigger) \
  X(EBadTriggerHandle, ETrigger) \
  X(ETapiAllocated, ETapi) \
  X(ETapiBadDeviceID, ETapi) \
  X(ETapiBearerModeUnavail, ETapi) \
  X(ETapiCallUnavail, ETapi) \
  X(ETapiCompletionOverrun, ETapi) \
  X(ETapiConferenceFull, ETapi) \
  X(ETapiDialBilling, ETapi) \
  X(ETapiDialDialtone, ETapi) \
  X(ETapiDialPrompt, ETapi) \
  X(ETapiDialQuiet, ETapi) \
  X(ETapiIncompatibleApiVersion, ETapi) \
  X(ETapiIncompatibleExtVersion, ETapi) \
  X(ETapiIniFileCorrupt, ETapi) \
  X(ETapiInUse, ETapi) \
  X(ETapiInvalAddress, ETapi) \
  X(ETapiInvalAddressID, ETapi) \
  X(ETapiInvalAddressMode, ETapi) \
  X(ETapiInvalAddressState, ETapi) \
  X(ETapiInvalAppHandle, ETapi) \
  X(ETapiInvalAppName, ETapi) \
  X(ETapiInvalBearerMode, ETapi) \
  X(ETapiInvalCallComplMode, ETapi) \
  X(ETapiInvalCallHandle, ETapi) \
  X(ETapiInvalCallParams, ETapi) \
  X(ETapiInvalCallPrivilege, ETapi) \
  X(ETapiInvalCallSelect, ETapi) \
  X(ETapiInvalCallState, ETapi) \
  X(ETapiInvalCallStatelist, ETapi) \
  X(ETapiInvalCard, ETapi) \
  X(ETapiInvalCompletionID, ETapi) \
  X(ETapiInvalConfCallHandle, ETapi) \
  X(ETapiInvalConsultCallHandle, ETapi) \
  X(ETapiInvalCountryCode, ETapi) \
  X(ETapiInvalDeviceClass, ETapi) \
  X(ETapiInvalDeviceHandle, ETapi) \
  X(ETapiInvalDialParams, ETapi) \
  X(ETapiInvalDigitList, ETapi) \
  X(ETapiInvalDigitMode, ETapi) \
  X(ETapiInvalDigits, ETapi) \
  X(ETapiInvalExtVersion, ETapi) \
  X(ETapiInvalGroupID, ETapi) \
  X(ETapiInvalLineHandle, ETapi) \
  X(ETapiInvalLineState, ETapi) \
  X(ETapiInvalLocation, ETapi) \
  X(ETapiInvalMediaList, ETapi) \
  X(ETapiInvalMediaMode, ETapi) \
  X(ETapiInvalMessageID, ETapi) \
  X(ETapiInvalParam, ETapi) \
  X(ETapiInvalParkID, ETapi) \
  X(ETapiInvalParkMode, ETapi) \
  X(ETapiInvalPointer, ETapi) \
  X(ETapiInvalPrivSelect, ETapi) \
  X(ETapiInvalRate, ETapi) \
  X(ETapiInvalRequestMode, ETapi) \
  X(ETapiInvalTerminalID, ETapi) \
  X(ETapiInvalTerminalMode, ETapi) \
  X(ETapiInvalTimeout, ETapi) \
  X(ETapiInvalTone, ETapi) \
  X(ETapiInvalToneList, ETapi) \
  X(ETapiInvalToneMode, ETapi) \
  X(ETapiInvalTransferMode, ETapi) \
  X(ETapiLineMapperFailed, ETapi) \
  X(ETapiNoConference, ETapi) \
  X(ETapiNoDevice, ETapi) \
  X(ETapiNoDriver, ETapi) \
  X(ETapiNoMem, ETapi) \
  X(ETapiNoRequest, ETapi) \
  X(ETapiNotOwner, ETapi) \
  X(ETapiNotRegistered, ETapi) \
  X(ETapiOperationFailed, ETapi) \
  X(ETapiOperationUnavail, ETapi) \
  X(ETapiRateUnavail, ETapi) \
  X(ETapiResourceUnavail, ETapi) \
  X(ETapiRequestOverrun, ETapi) \
  X(ETapiStructureTooSmall, ETapi) \
  X(ETapiTargetNotFound, ETapi) \
  X(ETapiTargetSelf, ETapi) \
  X(ETapiUninitialized, ETapi) \
  X(ETapiUserUserInfoTooBig, ETapi) \
  X(ETapiReinit, ETapi) \
  X(ETapiAddressBlocked, ETapi) \
  X(ETapiBillingRejected, ETapi) \
  X(ETapiInvalFeature, ETapi) \
  X(ETapiNoMultipleInstance, ETapi) \
  X(ETapiBusy, ETapi) \
  X(ETapiNotSet, ETapi) \
  X(ETapiNoSelect, ETapi) \
  X(ETapiLoadFail, ETapi) \
  X(ETapiGetAddrFail, ETapi) \
  X(ETapiVoiceNotSupported, ETapi) \
  X(ETapiWaveFail, ETapi) \
  X(ETapiTranslateFail, ETapi) \
  X(ERasLoadFail, ERas)

#define LINK_DECLARE_EXCEPTION(Class, Parent) \
  class Class : public Parent {             \
  public:                                   \
    using Parent::Parent;                   \
  };
LINK_EXCEPTION_CLASSES(LINK_DECLARE_EXCEPTION)
#undef LINK_DECLARE_EXCEPTION

// Codes the link itself returns.
constexpr int ecOK = 0;
constexpr int ecFileNotFound = -2;
constexpr int ecPathNotFound = -3;
constexpr int ecAccessDenied = -5;
constexpr int ecOutOfMemory = -8;
constexpr int ecBadHandle = -1001;
constexpr int ecBadArgument = -1002;
constexpr int ecBadId = -2001;
constexpr int ecCommNotOpen = -2007;
constexpr int ecAlreadyOpen = -2008;
constexpr int ecNoPortSelected = -2011;
constexpr int ecNotOpenedByTapi = -2012;
constexpr int ecNullApi = -3001;
constexpr int ecNotSupported = -3002;
constexpr int ecPutBlockFail = -3004;
constexpr int ecOutputBufferTooSmall = -3006;
constexpr int ecBufferIsEmpty = -3007;
constexpr int ecBaseAddressNotSet = -3010;
constexpr int ecPortNotAssigned = -1005;
constexpr int ecTapiCallUnavail = -13805;
constexpr int ecTapiBusy = -13928;
constexpr int ecTapiNotSet = -13929;
constexpr int ecTapiNoSelect = -13930;
constexpr int ecTapiUnexpected = -13934;
constexpr int ecTapiVoiceNotSupported = -13935;
constexpr int ecTapiCallerIdBlocked = -13937;
constexpr int ecTapiOutOfArea = -13938;
constexpr int ecNoMoreTriggers = -5001;
constexpr int ecTriggerTooLong = -5002;
constexpr int ecBadTriggerHandle = -5003;

// Numbers of the dispatch log's names.
constexpr int lkKindBase = 15001;     // + kind: "Dispatch", "Trigger", ...
constexpr int lkSubKindBase = 15100;  // + sub-kind: "ReadCom", "WriteCom", ...
constexpr int lkColumns1 = 15501;
constexpr int lkColumns2 = 15502;
constexpr int lkModemBitBase = 15601;  // "DCTS ", "DDSR ", ... one per status bit

// The text of a number (the sign does not matter; the code is taken as a
// 16-bit value first); a number the table lacks gets the system's text for
// it, on one line; "" when neither has one. At most 255 characters.
std::string ErrorMsg(int code);
// The same followed by what the system said of the failure, in brackets
// ("... (/dev/ttyACM0 est utilisé par un autre programme)"); the text alone
// when `detail` is "".
std::string ErrorMsg(int code, const std::string& detail);
// Returns code. A negative code raises its exception, unless the component
// is being loaded from a stream.
int CheckException(const TComponent* component, int code);
// The same with a message of our own in place of the table's text.
int CheckException(const TComponent* component, int code, const std::string& message);

// The table, for tests and the log: records sorted by absolute number.
struct TLinkMessage {
  int MessageNumber;
  const char* MessageString;
  void (*Raise)(int code, const std::string& message);  // null: no class of its own
};
const TLinkMessage* LinkMessageTable(size_t& count);
