#pragma once
// The serial calls the link was written against (a device control block,
// purge, escape functions, comm errors and modem status, Windows error
// numbers), on Linux termios, modem-control ioctls and poll.
//
// An open port is a TCommDevice. The link's threads wait on PollHandle() with
// poll(2): readable when input waits, POLLHUP/POLLERR when the device is gone
// (adapter unplugged, far end of a pseudo-terminal closed). Tests put a fake
// device behind the same interface to show modem lines and line errors that a
// pseudo-terminal cannot.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// ---- Windows error numbers, as the link reports and maps them ----
constexpr uint32_t ERROR_SUCCESS = 0;
constexpr uint32_t ERROR_INVALID_FUNCTION = 1;
constexpr uint32_t ERROR_FILE_NOT_FOUND = 2;
constexpr uint32_t ERROR_PATH_NOT_FOUND = 3;
constexpr uint32_t ERROR_TOO_MANY_OPEN_FILES = 4;
constexpr uint32_t ERROR_ACCESS_DENIED = 5;
constexpr uint32_t ERROR_INVALID_HANDLE = 6;
constexpr uint32_t ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr uint32_t ERROR_GEN_FAILURE = 31;
constexpr uint32_t ERROR_NOT_SUPPORTED = 50;
constexpr uint32_t ERROR_INVALID_PARAMETER = 87;
constexpr uint32_t ERROR_OPERATION_ABORTED = 995;
constexpr uint32_t ERROR_IO_DEVICE = 1117;
constexpr uint32_t ERROR_DEVICE_NOT_CONNECTED = 1167;

// The calling thread's last error, as GetLastError kept it.
uint32_t GetLastError();
void SetLastError(uint32_t error);
// A readable line about the last failure of CommOpen in this thread (the
// device path and what went wrong), "" when there is nothing to add.
std::string CommLastErrorDetail();
// Whether that failure was the system refusing the user the device: its
// detail then says all the user needs.
bool CommLastErrorIsPermission();
uint32_t WinErrorFromErrno(int error);
// The system's text for a Windows error number, "" when it has none. Texts
// end with "\r\n" as the system's own do.
std::string SysErrorMessage(uint32_t error);

// ---- Device control block ----
constexpr uint8_t NOPARITY = 0, ODDPARITY = 1, EVENPARITY = 2, MARKPARITY = 3, SPACEPARITY = 4;
constexpr uint8_t ONESTOPBIT = 0, ONE5STOPBITS = 1, TWOSTOPBITS = 2;
constexpr uint8_t DTR_CONTROL_DISABLE = 0, DTR_CONTROL_ENABLE = 1, DTR_CONTROL_HANDSHAKE = 2;
constexpr uint8_t RTS_CONTROL_DISABLE = 0, RTS_CONTROL_ENABLE = 1, RTS_CONTROL_HANDSHAKE = 2,
                  RTS_CONTROL_TOGGLE = 3;

struct TDCB {
  uint32_t BaudRate = 9600;
  bool fBinary = true;
  bool fParity = false;  // check parity on input
  bool fOutxCtsFlow = false;
  bool fOutxDsrFlow = false;
  uint8_t fDtrControl = DTR_CONTROL_ENABLE;
  bool fDsrSensitivity = false;
  bool fTXContinueOnXoff = true;
  bool fOutX = false;  // obey XOFF/XON from the peer
  bool fInX = false;   // send XOFF/XON for our own receive side
  bool fNull = false;
  uint8_t fRtsControl = RTS_CONTROL_ENABLE;
  uint16_t XonLim = 0;
  uint16_t XoffLim = 0;
  uint8_t ByteSize = 8;
  uint8_t Parity = NOPARITY;
  uint8_t StopBits = ONESTOPBIT;
  char XonChar = 17;
  char XoffChar = 19;
  bool operator==(const TDCB&) const = default;
};

// EscapeCommFunction
constexpr uint32_t SETXOFF = 1, SETXON = 2, SETRTS = 3, CLRRTS = 4, SETDTR = 5, CLRDTR = 6,
                   SETBREAK = 8, CLRBREAK = 9;
// PurgeComm
constexpr uint32_t PURGE_TXABORT = 1, PURGE_RXABORT = 2, PURGE_TXCLEAR = 4, PURGE_RXCLEAR = 8;
// GetCommModemStatus
constexpr uint32_t MS_CTS_ON = 0x10, MS_DSR_ON = 0x20, MS_RING_ON = 0x40, MS_RLSD_ON = 0x80;
// ClearCommError
constexpr uint32_t CE_RXOVER = 1, CE_OVERRUN = 2, CE_RXPARITY = 4, CE_FRAME = 8, CE_BREAK = 16;

struct TComStat {
  uint32_t cbInQue = 0;   // bytes waiting in the driver
  uint32_t cbOutQue = 0;  // bytes the driver has still to send
};

// One open serial device. Every call may come from any of the link's threads;
// the device keeps no state that two of them change at once (the link holds
// its line lock around settings).
class TCommDevice {
public:
  virtual ~TCommDevice() = default;

  // What poll(2) waits on: POLLIN when bytes wait, POLLOUT when writing can
  // go on, POLLHUP/POLLERR when the device is gone.
  virtual int PollHandle() const = 0;
  // Where the device is ("/dev/ttyUSB0"), for messages.
  virtual std::string Path() const = 0;

  // Up to `size` bytes without blocking: the count, 0 when nothing waits,
  // -1 on failure (LastError: ERROR_DEVICE_NOT_CONNECTED when the device is
  // gone).
  virtual long Read(void* buffer, size_t size) = 0;
  // As many bytes as the driver takes now (0 when its queue is full), -1 on
  // failure. Two pieces so that a wrapped ring goes out in one call.
  virtual long Write(const void* first, size_t firstSize, const void* second = nullptr,
                     size_t secondSize = 0) = 0;

  virtual bool GetState(TDCB& dcb) = 0;
  virtual bool SetState(const TDCB& dcb) = 0;
  // Driver queue sizes: Linux keeps its own; accepted and remembered.
  virtual bool Setup(uint32_t inSize, uint32_t outSize) = 0;
  // DTR/RTS/break. A line the device has not got (a pseudo-terminal) is not
  // an error: the call succeeds and changes nothing.
  virtual bool Escape(uint32_t function) = 0;
  virtual bool Purge(uint32_t flags) = 0;
  // The CE_ errors seen since the last call, and the queue counts.
  virtual uint32_t ClearError(TComStat* stat) = 0;
  virtual bool GetModemStatus(uint32_t& status) = 0;
  // Half-duplex RS-485: the driver drives RTS while sending. Not supported
  // counts as done.
  virtual bool SetRS485(bool on) = 0;
  // Blocks until the driver has sent what it holds or timeoutMs passes.
  virtual bool Drain(unsigned timeoutMs) = 0;
};

// Opens "COMn", "\\.\COMn" (through the COM number table, platform/comm/
// ComPorts.h) or a device path, exclusively: another holder of the port
// (through flock or an exclusive open) gives ERROR_ACCESS_DENIED, an unknown
// name ERROR_FILE_NOT_FOUND. No program started later inherits it. The
// device starts in raw mode (every byte value passes, no flow control, no
// echo). Null on failure, with SetLastError and CommLastErrorDetail.
std::unique_ptr<TCommDevice> CommOpen(const std::string& name);
// The same on a descriptor another layer opened (the telephony layer's data
// call): the device works on its own duplicate.
std::unique_ptr<TCommDevice> CommOpenHandle(int handle);
