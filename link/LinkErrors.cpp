/*
 * Turns the library's integer result codes into texts and exceptions. One table pairs each code
 * with its text and, for many codes, a function that throws the matching exception class. Sorted
 * builds a copy of that table once, ordered by absolute value, and Find binary-searches the copy,
 * so ErrorMsg and Raise share one lookup. ErrorMsg falls back to the operating system's text for
 * numbers the table lacks, flattened by OneLine. CheckException is what callers hand a result to:
 * a negative code raises unless the component is loading, and any other code comes back unchanged.
 */
#include "link/LinkErrors.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <new>
#include <vector>

#include "platform/comm/Comm.h"
#include "platform/rtl/Components.h"

// The text comes from ErrorMsg, so ELinkException(-2007) carries the table text for -2007 with
// ErrorCode -2007. The string-only form below leaves ErrorCode at 0, and the last form keeps both
// the code and the caller's text.
ELinkException::ELinkException(int code) : Exception(ErrorMsg(code)), ErrorCode(code) {}
ELinkException::ELinkException(const std::string& message) : Exception(message), ErrorCode(0) {}
ELinkException::ELinkException(int code, const std::string& message) : Exception(message), ErrorCode(code) {}

namespace {

// One instantiation per exception class. Its address is the third field of a table entry, and
// Raise calls it through that pointer with the code and the text to throw. Every instantiation
// throws, so a call to one never returns to Raise.
template <class E>
void R(int code, const std::string& message) {
  throw E(code, message);
}

// Source order follows the ranges; the lookup sorts a copy by absolute value.
// Texts the system's documentation did not keep for the ranges nothing here
// raises (protocols, INI database, fax) are ours.
const TLinkMessage kMessages[] = {
    {0, "OK", nullptr},
    {-1001, "Bad handle passed to com function", nullptr},
    {-1002, "Bad argument passed to function", R<EBadArgument>},
    {-1003, "Got quit message", R<EGotQuitMsg>},
    {-1004, "Terminal buffer greater than 65521", R<EBufferTooBig>},
    {ecPortNotAssigned, "ComPort component not assigned", R<EPortNotAssigned>},
    {-1006, "Internal error creating window class", R<EInternal>},
    {-1007, "Modem component not assigned", R<EModemNotAssigned>},
    {-1008, "Phonebook component not assigned", R<EPhonebookNotAssigned>},
    {-1009, "Component not compatible with WinSock", R<ECannotUseWithWinSock>},
    {-2, "File not found", nullptr},
    {-3, "Path not found", nullptr},
    {-4, "Too many open files", nullptr},
    {-5, "File access denied", nullptr},
    {-6, "Invalid file handle", nullptr},
    {-8, "Insufficient memory", nullptr},
    {-15, "Invalid drive", nullptr},
    {-18, "No more files", nullptr},
    {-100, "Attempt to read beyond end of file", nullptr},
    {-101, "Disk is full", nullptr},
    {-102, "File/device not assigned", nullptr},
    {-103, "File/device not open", nullptr},
    {-104, "File/device not open for input", nullptr},
    {-105, "File/device not open for output", nullptr},
    {-150, "Disk is write-protected", nullptr},
    {-151, "Unknown disk unit", nullptr},
    {-152, "Drive is not ready", nullptr},
    {-153, "Unknown command", nullptr},
    {-154, "Data error", nullptr},
    {-155, "Bad request structure length", nullptr},
    {-156, "Seek error", nullptr},
    {-157, "Unknown media type", nullptr},
    {-158, "Disk sector not found", nullptr},
    {-159, "Printer is out of paper", nullptr},
    {-160, "Device write error", nullptr},
    {-161, "Device read error", nullptr},
    {-162, "General failure", nullptr},
    {-2001, "ie_BadId - Specified comport doesn't exist", R<EBadId>},
    {-2002, "ie_Baudrate - unsupported baud rate", R<EBaudRate>},
    {-2003, "ie_Bytesize - invalid byte size", R<EByteSize>},
    {-2004, "ie_Default - error in default parameters", R<EDefault>},
    {-2005, "ie_Hardware - Specified comport in use", R<EHardware>},
    {-2006, "ie_Memory - unable to allocate queues", R<EMemory>},
    {-2007, "ie_NOpen - device not open", R<ECommNotOpen>},
    {-2008, "ie_Open - device already open", R<EAlreadyOpen>},
    {-2009, "No more handles, can't open port", R<ENoHandles>},
    {-2010, "No timers available", R<ENoTimers>},
    {-2011, "The ComNumber property of the TLinkComPort has not been set", R<ENoPortSelected>},
    {-2012, "Comport was not opened by Tapi", R<ENotOpenedByTapi>},
    {-3001, "No device layer specified", R<ENullApi>},
    {-3002, "Function not supported by driver", nullptr},
    {-3003, "EnableCommNotification failed", R<ERegisterHandlerFailed>},
    {-3004, "Failed to put entire block", R<EPutBlockFail>},
    {-3005, "Failed to get entire block", R<EGetBlockFail>},
    {-3006, "Output buffer too small for block", R<EOutputBufferTooSmall>},
    {-3007, "Buffer is empty", R<EBufferIsEmpty>},
    {-3008, "Tracing not enabled", R<ETracingNotEnabled>},
    {-3009, "Logging not enabled", R<ELoggingNotEnabled>},
    {-3010, "Base address not set", R<EBaseAddressNotSet>},
    {-4001, "StartModem has not been called", R<EModemNotStarted>},
    {-4002, "Modem is busy elsewhere", R<EModemBusy>},
    {-4003, "Modem is not currently dialing", R<EModemNotDialing>},
    {-4004, "Dialer is not dialing", R<ENotDialing>},
    {-4005, "Dialer is already dialing", R<EAlreadyDialing>},
    {-4006, "Modem is not responding", R<EModemNotResponding>},
    {-4007, "Invalid command sent to modem", R<EModemRejectedCommand>},
    {-4008, "Wrong modem status requested", R<EModemStatusMismatch>},
    {-4009, "Device not selected", nullptr},
    {-4010, "Called number is busy", nullptr},
    {-4011, "No dialtone", nullptr},
    {-4012, "No carrier", nullptr},
    {-4013, "No answer", nullptr},
    {-4014, "Modem Initialization Failure", nullptr},
    {-4015, "Failed to Login", nullptr},
    {-4016, "Minor Server Error", nullptr},
    {-4017, "Fatal Server Error", nullptr},
    {-4020, "Modem not found", nullptr},
    {-4021, "Invalid modemcap file", nullptr},
    {-5001, "No more trigger slots", R<ENoMoreTriggers>},
    {-5002, "Data trigger too long", R<ETriggerTooLong>},
    {-5003, "Bad trigger handle", R<EBadTriggerHandle>},
    {-13801, "Already allocated", R<ETapiAllocated>},
    {-13802, "Bad device ID", R<ETapiBadDeviceID>},
    {-13803, "Bearer mode unavailable", R<ETapiBearerModeUnavail>},
    {ecTapiCallUnavail, "Call unavailable", R<ETapiCallUnavail>},
    {-13806, "Completion overrun", R<ETapiCompletionOverrun>},
    {-13807, "Conference full", R<ETapiConferenceFull>},
    {-13808, "Dial failed", R<ETapiDialBilling>},
    {-13809, "Dial failed, no dialtone", R<ETapiDialDialtone>},
    {-13810, "Dial failed", R<ETapiDialPrompt>},
    {-13811, "Dial failed", R<ETapiDialQuiet>},
    {-13812, "Incompatible API version", R<ETapiIncompatibleApiVersion>},
    {-13813, "Incompatible EXT version", R<ETapiIncompatibleExtVersion>},
    {-13814, "INI file corrupt", R<ETapiIniFileCorrupt>},
    {-13815, "Resource in use", R<ETapiInUse>},
    {-13816, "Invalid address", R<ETapiInvalAddress>},
    {-13817, "Invalid address ID", R<ETapiInvalAddressID>},
    {-13818, "Invalid address mode", R<ETapiInvalAddressMode>},
    {-13819, "Invalid address state", R<ETapiInvalAddressState>},
    {-13820, "Invalid application handle", R<ETapiInvalAppHandle>},
    {-13821, "Invalid Application name", R<ETapiInvalAppName>},
    {-13822, "Invalid bearer mode", R<ETapiInvalBearerMode>},
    {-13823, "Invalid call completion mode", R<ETapiInvalCallComplMode>},
    {-13824, "Invalid call handle", R<ETapiInvalCallHandle>},
    {-13825, "Invalid call parameters", R<ETapiInvalCallParams>},
    {-13826, "Invalid call privilege", R<ETapiInvalCallPrivilege>},
    {-13827, "Invalid call select", R<ETapiInvalCallSelect>},
    {-13828, "Invalid call state", R<ETapiInvalCallState>},
    {-13829, "Invalid call state list", R<ETapiInvalCallStatelist>},
    {-13830, "Invalid card", R<ETapiInvalCard>},
    {-13831, "Invalid completion ID", R<ETapiInvalCompletionID>},
    {-13832, "Invalid conference call handle", R<ETapiInvalConfCallHandle>},
    {-13833, "Invalid consultation call handle", R<ETapiInvalConsultCallHandle>},
    {-13834, "Invalid country code", R<ETapiInvalCountryCode>},
    {-13835, "Invalid device class", R<ETapiInvalDeviceClass>},
    {-13836, "Invalid device handle", R<ETapiInvalDeviceHandle>},
    {-13837, "Invalid dial params", R<ETapiInvalDialParams>},
    {-13838, "Invalid digit list", R<ETapiInvalDigitList>},
    {-13839, "Invalid digit mode", R<ETapiInvalDigitMode>},
    {-13840, "Invalid digits", R<ETapiInvalDigits>},
    {-13841, "Invalid ext version", R<ETapiInvalExtVersion>},
    {-13842, "Invalid group ID", R<ETapiInvalGroupID>},
    {-13843, "Invalid line handle", R<ETapiInvalLineHandle>},
    {-13844, "Invalid line state", R<ETapiInvalLineState>},
    {-13845, "Invalid location", R<ETapiInvalLocation>},
    {-13846, "Invalid media list", R<ETapiInvalMediaList>},
    {-13847, "Invalid media mode", R<ETapiInvalMediaMode>},
    {-13848, "Invalid message ID", R<ETapiInvalMessageID>},
    {-13850, "Invalid parameter", R<ETapiInvalParam>},
    {-13851, "Invalid park ID", R<ETapiInvalParkID>},
    {-13852, "Invalid park mode", R<ETapiInvalParkMode>},
    {-13853, "Invalid pointer", R<ETapiInvalPointer>},
    {-13854, "Invalid privilege select", R<ETapiInvalPrivSelect>},
    {-13855, "Invalid rate", R<ETapiInvalRate>},
    {-13856, "Invalid request mode", R<ETapiInvalRequestMode>},
    {-13857, "Invalid terminal ID", R<ETapiInvalTerminalID>},
    {-13858, "Invalid terminal mode", R<ETapiInvalTerminalMode>},
    {-13859, "Invalid timeout", R<ETapiInvalTimeout>},
    {-13860, "Invalid tone", R<ETapiInvalTone>},
    {-13861, "Invalid tone list", R<ETapiInvalToneList>},
    {-13862, "Invalid tone mode", R<ETapiInvalToneMode>},
    {-13863, "Invalid transfer mode", R<ETapiInvalTransferMode>},
    {-13864, "Line mapper failed", R<ETapiLineMapperFailed>},
    {-13865, "No conference", R<ETapiNoConference>},
    {-13866, "No device", R<ETapiNoDevice>},
    {-13867, "No driver", R<ETapiNoDriver>},
    {-13868, "No memory", R<ETapiNoMem>},
    {-13869, "No request", R<ETapiNoRequest>},
    {-13870, "Not owner", R<ETapiNotOwner>},
    {-13871, "Not registered", R<ETapiNotRegistered>},
    {-13872, "Operation failed", R<ETapiOperationFailed>},
    {-13873, "Operation unavailable", R<ETapiOperationUnavail>},
    {-13874, "Rate unavailable", R<ETapiRateUnavail>},
    {-13875, "Resource unavailable", R<ETapiResourceUnavail>},
    {-13876, "Request overrun", R<ETapiRequestOverrun>},
    {-13877, "Structure too small", R<ETapiStructureTooSmall>},
    {-13878, "Target not found", R<ETapiTargetNotFound>},
    {-13879, "Target is self", R<ETapiTargetSelf>},
    {-13880, "Uninitialized", R<ETapiUninitialized>},
    {-13881, "User info too big", R<ETapiUserUserInfoTooBig>},
    {-13882, "Reinit failed", R<ETapiReinit>},
    {-13883, "Address blocked", R<ETapiAddressBlocked>},
    {-13884, "Billing rejected", R<ETapiBillingRejected>},
    {-13885, "Invalid feature", R<ETapiInvalFeature>},
    {-13886, "No multiple instance", R<ETapiNoMultipleInstance>},
    {ecTapiBusy, "TAPI already open, dialing or answering", R<ETapiBusy>},
    {ecTapiNotSet, "TapiMode not set in TLinkComPort", R<ETapiNotSet>},
    {ecTapiNoSelect, "No TAPI device selected", R<ETapiNoSelect>},
    {-13931, "Failed to find/load TAPI.DLL", R<ETapiLoadFail>},
    {-13932, "Failed to get TAPI address", R<ETapiGetAddrFail>},
    {ecTapiUnexpected, "Unexpected TAPI error", nullptr},
    {ecTapiVoiceNotSupported, "TAPI device does not support voice extensions", R<ETapiVoiceNotSupported>},
    {-13936, "TAPI wave file error", R<ETapiWaveFail>},
    {ecTapiCallerIdBlocked, "Caller ID Blocked", nullptr},
    {ecTapiOutOfArea, "Out of Area Call", nullptr},
    {-13939, "The selected file is not a wave file", nullptr},
    {-13940, "Unable to read wave file data", nullptr},
    {-13941, "Unsupported wave format", nullptr},
    {-13942, "Unable to translate address", R<ETapiTranslateFail>},
    {-13943, "Wave device in use", nullptr},
    {-13944, "Wave file already exists", nullptr},
    {-13945, "No wave data available", nullptr},
    {-13950, "Voice over IP not available (requires Windows 2000 and above)", nullptr},
    {-13951, "Remote was busy", nullptr},
    {-13952, "Destination address bad", nullptr},
    {-13953, "Remote did not answer", nullptr},
    {-13954, "Cancelled", nullptr},
    {-13955, "Remote rejected the call", nullptr},
    {-13956, "General failure", nullptr},
    {-13957, "ITTapi interface failure", nullptr},
    {-13958, "H.323 line not found", nullptr},
    {-13959, "Event notify failure", nullptr},
    {-13980, "Failed to find/load RASAPI32.DLL", R<ERasLoadFail>},

    // Data packets
    {-5501, "Packet start condition not valid", nullptr},
    {-5502, "Packet end condition not valid", nullptr},
    {-5503, "Packet size out of range", nullptr},
    {-5504, "Packet timed out", nullptr},
    {-5505, "Packet is disabled", nullptr},
    {-5506, "Packet buffer too small", nullptr},
    // File transfer protocols
    {-6001, "Protocol: initialization failed", nullptr},
    {-6002, "Protocol: invalid protocol type", nullptr},
    {-6003, "Protocol: transfer already in progress", nullptr},
    {-6004, "Protocol: no file name given", nullptr},
    {-6005, "Protocol: file already exists", nullptr},
    {-6006, "Protocol: cancel requested", R<EProtocol>},
    {-6007, "Protocol: remote cancelled the transfer", nullptr},
    {-6008, "Protocol: too many errors", R<EProtocol>},
    {-6009, "Protocol: sequence error", R<EProtocol>},
    {-6010, "Protocol: block check error", nullptr},
    {-6011, "Protocol: timed out waiting for the remote", nullptr},
    {-6012, "Protocol: file size mismatch", nullptr},
    {-6013, "Protocol: disk full", nullptr},
    {-6014, "Protocol: cannot open the file", nullptr},
    {-6015, "Protocol: unexpected end of file", nullptr},
    {-6016, "Protocol: invalid header", nullptr},
    // INI database
    {-7001, "Database: key too long", R<EINI>},
    {-7002, "Database: data too large", R<EINI>},
    {-7003, "Database: internal error", R<EInternal>},
    {-7004, "Database: field not found", R<EINI>},
    {-7005, "Database: too many fields", R<EINI>},
    {-7006, "Database: internal error", R<EInternal>},
    {-7007, "Database: duplicate key", R<EINI>},
    {-7008, "Database: record not found", R<EINI>},
    {-7009, "Database: not prepared", R<EINI>},
    {-7010, "Database: invalid field type", R<EINI>},
    {-7011, "Database: no fields defined", R<EINI>},
    {-7012, "Database: internal error", R<EInternal>},
    {-7013, "Database: field already exists", R<EINI>},
    {-7014, "Database: cannot open the file", nullptr},
    // State machine and speech engine
    {-7500, "State machine: no start state", nullptr},
    {-7501, "State machine: state machine is already running", nullptr},
    {-7502, "Speech engine not available", nullptr},
    // Fax, printer driver, SMS
    {-8001, "Fax: bad format", R<EFax>},
    {-8002, "Fax: bad printer driver", R<EFax>},
    {-8003, "Fax: bad font file", R<EFax>},
    {-8004, "Fax: no printer driver", R<EFax>},
    {-8005, "Fax: not a fax file", R<EFax>},
    {-8006, "Fax: initialization failed", R<EFax>},
    {-8007, "Fax: training failed", R<EFax>},
    {-8008, "Fax: page error", R<EFax>},
    {-8009, "Fax: remote disconnected", R<EFax>},
    {-8010, "Fax: no fax modem", R<EFax>},
    {-8500, "SMS: message refused", nullptr},
    // Status texts
    {4101, "Modem: initializing", nullptr},
    {4102, "Modem: dialing", nullptr},
    {4103, "Modem: waiting for an answer", nullptr},
    {4104, "Modem: connected", nullptr},
    {4105, "Modem: hanging up", nullptr},
    {4200, "", nullptr},
    {4600, "", nullptr},
    {4630, "", nullptr},
    {4660, "", nullptr},
    {4725, "", nullptr},
    {4726, "", nullptr},
    {4727, "", nullptr},
    {4728, "", nullptr},
    {4730, "", nullptr},
    {9001, "Link Library Error", nullptr},
    {9002, "Network library not found", nullptr},
    {9003, "Network library version not supported", nullptr},
    {9004, "Network library could not start", nullptr},
    {9005, "Network library entry point missing", nullptr},
    {9006, "Network library already started", nullptr},
    {9007, "Network library not started", nullptr},
    {10000, "", nullptr},
    {10004, "Interrupted system call", nullptr},
    {10009, "Bad file number", nullptr},
    {10013, "Permission denied", nullptr},
    {10014, "Bad address", nullptr},
    {10022, "Invalid argument", nullptr},
    {10024, "Too many open files", nullptr},
    {10035, "Operation would block", nullptr},
    {10036, "Operation now in progress", nullptr},
    {10037, "Operation already in progress", nullptr},
    {10038, "Socket operation on non-socket", nullptr},
    {10039, "Destination address required", nullptr},
    {10040, "Message too long", nullptr},
    {10041, "Protocol wrong type for socket", nullptr},
    {10042, "Bad protocol option", nullptr},
    {10043, "Protocol not supported", nullptr},
    {10044, "Socket type not supported", nullptr},
    {10045, "Operation not supported on socket", nullptr},
    {10046, "Protocol family not supported", nullptr},
    {10047, "Address family not supported by protocol family", nullptr},
    {10048, "Address already in use", nullptr},
    {10049, "Can't assign requested address", nullptr},
    {10050, "Network is down", nullptr},
    {10051, "Network is unreachable", nullptr},
    {10052, "Net dropped connection or reset", nullptr},
    {10053, "Software caused connection abort", nullptr},
    {10054, "Connection reset by peer", nullptr},
    {10055, "No buffer space available", nullptr},
    {10056, "Socket is already connected", nullptr},
    {10057, "Socket is not connected", nullptr},
    {10058, "Can't send after socket shutdown", nullptr},
    {10059, "Too many references, can't splice", nullptr},
    {10060, "Connection timed out", nullptr},
    {10061, "Connection refused", nullptr},
    {10062, "Too many levels of symbolic links", nullptr},
    {10063, "File name too long", nullptr},
    {10064, "Host is down", nullptr},
    {10065, "No route to host", nullptr},
    {10066, "Directory not empty", nullptr},
    {10067, "Too many processes", nullptr},
    {10068, "Too many users", nullptr},
    {10069, "Disc quota exceeded", nullptr},
    {10070, "Stale NFS file handle", nullptr},
    {10071, "Too many levels of remote in path", nullptr},
    {10091, "Network subsystem is unusable", nullptr},
    {10092, "WinSock DLL cannot support this application", nullptr},
    {10093, "WinSock not initialized", nullptr},
    {10101, "Disconnect", nullptr},
    {11001, "Host not found", nullptr},
    {11002, "Non-authoritative host not found", nullptr},
    {11003, "Non-recoverable error", nullptr},
    {11004, "Valid name, no data record of requested type", nullptr},
    {13501, "TAPI: line idle", nullptr},
    {13502, "TAPI: offering", nullptr},
    {13503, "TAPI: accepted", nullptr},
    {13504, "TAPI: dial tone", nullptr},
    {13505, "TAPI: dialing", nullptr},
    {13506, "TAPI: ringback", nullptr},
    {13507, "TAPI: busy", nullptr},
    {13508, "TAPI: special info", nullptr},
    {13509, "TAPI: connected", nullptr},
    {13510, "TAPI: proceeding", nullptr},
    {13511, "TAPI: on hold", nullptr},
    {13512, "TAPI: conferenced", nullptr},
    {13513, "TAPI: on hold pending conference", nullptr},
    {13514, "TAPI: on hold pending transfer", nullptr},
    {13515, "TAPI: disconnected", nullptr},
    {13516, "TAPI: unknown", nullptr},
    // Dispatch log names
    {15001, "No event", nullptr},
    {15002, "Dispatch", nullptr},
    {15003, "Trigger", nullptr},
    {15004, "Error", nullptr},
    {15005, "Thread", nullptr},
    {15006, "TrigAllc", nullptr},
    {15007, "TrigDisp", nullptr},
    {15008, "TrgHdAlc", nullptr},
    {15009, "TrgHdDsp", nullptr},
    {15010, "TrDatChg", nullptr},
    {15011, "Telnet", nullptr},
    {15012, "Fax", nullptr},
    {15013, "XModem", nullptr},
    {15014, "YModem", nullptr},
    {15015, "ZModem", nullptr},
    {15016, "Kermit", nullptr},
    {15017, "Ascii", nullptr},
    {15018, "BPlus", nullptr},
    {15019, "Packet", nullptr},
    {15020, "User", nullptr},
    {15021, "Script", nullptr},
    {15100, "", nullptr},
    {15101, "ReadCom", nullptr},
    {15102, "WriteCom", nullptr},
    {15103, "Line status", nullptr},
    {15104, "Modem status", nullptr},
    {15105, "Avail", nullptr},
    {15106, "Timer", nullptr},
    {15107, "Data", nullptr},
    {15108, "Status", nullptr},
    {15109, "Start", nullptr},
    {15110, "Exit", nullptr},
    {15111, "Sleep", nullptr},
    {15112, "Wake", nullptr},
    {15113, "Data", nullptr},
    {15114, "Timer", nullptr},
    {15115, "Status", nullptr},
    {15116, "Avail", nullptr},
    {15117, "Window", nullptr},
    {15118, "Procedure", nullptr},
    {15119, "Method", nullptr},
    {15501, "Time      Type      SubType       Data      OtherData", nullptr},
    {15502, "--------  --------  ------------  --------  ---------", nullptr},
    {15601, "DCTS ", nullptr},
    {15602, "DDSR ", nullptr},
    {15603, "TERI ", nullptr},
    {15604, "DDCD ", nullptr},
    {15605, "CTS ", nullptr},
    {15606, "DSR ", nullptr},
    {15607, "RI ", nullptr},
    {15608, "DCD ", nullptr},
};

// Built on the first call and kept for the rest of the process. A function-local static is
// initialized once, even when several threads arrive together. The stable sort keeps source order
// among entries whose numbers share an absolute value, which decides which of them Find reaches
// first.
const std::vector<TLinkMessage>& Sorted() {
  static const std::vector<TLinkMessage> sorted = [] {
    // Copies the whole table, so kMessages itself keeps its source order; only the copy is
    // searched or handed out.
    std::vector<TLinkMessage> v(std::begin(kMessages), std::end(kMessages));
    std::stable_sort(v.begin(), v.end(), [](const TLinkMessage& a, const TLinkMessage& b) {
      // Comparing absolute values puts 0 first, then -2, -3 and so on, and files the positive
      // status, socket and log codes among the negative ones by size. For example, 4101 sorts
      // between -4021 and -5001.
      return std::abs(a.MessageNumber) < std::abs(b.MessageNumber);
    });
    return v;
  }();
  return sorted;
}

// Expects a non-negative number and matches it against absolute values, so -2007 and 2007 find the
// same entry; a caller that cares about the sign checks it itself, as Raise does. lower_bound
// gives the first entry not below the number, and the equality test turns a near miss into null.
// Find(3004) lands on the -3004 entry; Find(1) lands on -2 and returns null.
const TLinkMessage* Find(int number) {
  const auto& v = Sorted();
  auto it = std::lower_bound(v.begin(), v.end(), number,
                             [](const TLinkMessage& m, int n) { return std::abs(m.MessageNumber) < n; });
  return it != v.end() && std::abs(it->MessageNumber) == number ? &*it : nullptr;
}

// The system's text on one line: control characters become blanks and runs
// of blanks one blank.
std::string OneLine(std::string text) {
  // Caps the text at 255 characters before cleaning, so a long system text is cut rather than
  // wrapped.
  if (text.size() > 255) text.resize(255);
  // Tabs, carriage returns and line feeds are all below 32 and become blanks. Bytes of 128 and
  // above compare as unsigned, so they are kept.
  for (char& c : text)
    if ((unsigned char)c < 32) c = ' ';
  std::string out;
  // A blank is dropped only when the output already ends in one. So "a\r\n b" becomes "a   b" in
  // the loop above and "a b" here. A single leading or trailing blank can remain.
  for (char c : text)
    if (!(c == ' ' && !out.empty() && out.back() == ' ')) out += c;
  return out;
}

// A null component counts as not loading, so CheckException without a component always raises on a
// negative code.
bool Loading(const TComponent* component) {
  return component && component->Loading();
}

// Never returns: every path ends in a throw. It is reached only from CheckException, and only with
// a negative code. Codes from -2 to -162 form the table's first range of file and device errors.
void Raise(int code, const std::string* message) {
  if (code <= -2 && code >= -162) {
    // ecOutOfMemory is compared only after the range test, so it turns into std::bad_alloc only if
    // it lies within -2 to -162. Any message given is dropped on this path.
    if (code == ecOutOfMemory) throw std::bad_alloc();
    // EInOutError takes the number made positive. Without a message, -5 is thrown as 5 with "File
    // access denied".
    throw EInOutError(-code, message ? *message : ErrorMsg(code));
  }
  // Since the code is negative here, -code is the positive absolute value Find wants. The sign
  // check stops an entry with the same absolute value but the other sign from raising. The entry's
  // raiser throws its class with the caller's message, or with the table text when there is none.
  // For example, -5003 throws EBadTriggerHandle with "Bad trigger handle".
  const TLinkMessage* m = Find(-code);
  if (m && m->MessageNumber == code && m->Raise) m->Raise(code, message ? *message : ErrorMsg(code));
  // Codes without an entry or without a raiser, such as -1001 or -3002, end here. With a message
  // they become a plain ELinkException that keeps the code. Without one, the string-only
  // constructor is used, so ErrorCode is 0 and the text is the fixed one below.
  if (message) throw ELinkException(code, *message);
  throw ELinkException("Link exception");
}

}  // namespace

// The cast keeps the low 16 bits as a signed value before taking the absolute value. So -2007 and
// 2007 both look up 2007, and 70000 is looked up as 4464. Table entries win over the system:
// ErrorMsg(5) is "File access denied" from the -5 entry. An entry whose text is empty yields an
// empty string, not the system text. Only numbers absent from the table, such as 1, go to
// SysErrorMessage and OneLine.
std::string ErrorMsg(int code) {
  int number = std::abs(int(int16_t(code)));
  if (const TLinkMessage* m = Find(number)) return m->MessageString;
  return OneLine(SysErrorMessage(uint32_t(number)));
}

// Appends the detail in parentheses only when there is one: ErrorMsg(-3004, "COM3") gives "Failed
// to put entire block (COM3)", and an empty detail gives the plain text.
std::string ErrorMsg(int code, const std::string& detail) {
  return detail.empty() ? ErrorMsg(code) : ErrorMsg(code) + " (" + detail + ")";
}

// Returns every result unchanged, so a caller can write return CheckException(this, code). Zero
// and positive results, such as the 1 that SetDTR returns under handshake, never raise. A negative
// result raises through Raise unless the component is loading; then the code comes back and the
// caller has to deal with it.
int CheckException(const TComponent* component, int code) {
  if (code < 0 && !Loading(component)) Raise(code, nullptr);
  return code;
}

// Same rule, but the caller's message replaces the table text in whatever is thrown. That includes
// EInOutError for -2 to -162; std::bad_alloc is the one exception that drops it.
int CheckException(const TComponent* component, int code, const std::string& message) {
  if (code < 0 && !Loading(component)) Raise(code, &message);
  return code;
}

// The pointer points into the function-local static built by Sorted, so it stays valid for the
// rest of the process. Entries come in order of absolute value, not in the source order of
// kMessages. count is set before the pointer is returned.
const TLinkMessage* LinkMessageTable(size_t& count) {
  count = Sorted().size();
  return Sorted().data();
}
