/*
 * Serial port access on Linux behind a Windows-style communications interface. TTermiosDevice
 * wraps a tty file descriptor and maps DCB settings, escape functions, purge flags, error counters
 * and modem lines onto termios2 and ioctls. It reports failures as Windows error codes in a
 * per-thread last-error slot, beside a per-thread text detail. CommOpen resolves a COM name
 * through ComPortDevice; OpenPath then opens it non-blocking, checks it is a tty, locks it
 * exclusively and sets raw mode. CommOpenHandle wraps a duplicate of a lent descriptor without
 * locking it or changing its settings.
 */
#include "platform/comm/Comm.h"

#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/uio.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/comm/ComPorts.h"
#include "platform/rtl/RuntimeTexts.h"

// termios2 carries any baud rate (BOTHER). glibc's <termios.h> does not
// declare it, and the kernel's header clashes with glibc's, so the structure
// is spelled out here as the kernel defines it.
struct termios2 {
  tcflag_t c_iflag, c_oflag, c_cflag, c_lflag;
  cc_t c_line;
  // The kernel's count of control characters, not glibc's NCCS.
  cc_t c_cc[19];
  speed_t c_ispeed, c_ospeed;
};
#ifndef BOTHER
#define BOTHER 0010000
#endif
#ifndef TCGETS2
// _IOR and _IOW encode the structure's size in the request number, so the layout above must match
// the kernel's.
#define TCGETS2 _IOR('T', 0x2A, struct termios2)
#define TCSETS2 _IOW('T', 0x2B, struct termios2)
#endif

namespace {

// Per thread, so each thread reads the error of its own last call.
thread_local uint32_t lastError = 0;
thread_local std::string lastDetail;
// Set only when open itself fails with EACCES or EPERM.
thread_local bool lastPermission = false;

// Each open tells of its own failure only.
void ForgetLastDetail() {
  lastDetail.clear();
  lastPermission = false;
}

// Used both for EBUSY at open and for a failed flock.
constexpr TTextPair kInUse = {"%s est utilisé par un autre programme", "%s is in use by another program"};
constexpr TTextPair kSystemReason = {"%s : %s", "%s: %s"};

struct SpeedCode {
  uint32_t baud;
  speed_t code;
};
constexpr SpeedCode kSpeeds[] = {
    {50, B50},         {75, B75},         {110, B110},       {134, B134},       {150, B150},
    {200, B200},       {300, B300},       {600, B600},       {1200, B1200},     {1800, B1800},
    {2400, B2400},     {4800, B4800},     {9600, B9600},     {19200, B19200},   {38400, B38400},
    {57600, B57600},   {115200, B115200}, {230400, B230400}, {460800, B460800}, {500000, B500000},
    {576000, B576000}, {921600, B921600}, {1000000, B1000000}, {1152000, B1152000},
    {1500000, B1500000}, {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000},
    {3500000, B3500000}, {4000000, B4000000}};

// 0 means Linux has no constant for the rate; SetState then uses BOTHER.
speed_t CodeOf(uint32_t baud) {
  for (const auto& s : kSpeeds)
    if (s.baud == baud) return s.code;
  return 0;
}
// 0 for a code not in the table; GetState then falls back to c_ospeed.
uint32_t BaudOf(speed_t code) {
  for (const auto& s : kSpeeds)
    if (s.code == code) return s.baud;
  return 0;
}

// ioctl results that mean "this device has no such thing" (a pseudo-terminal
// has no modem lines, no error counters, no RS-485).
bool NotSupported(int e) { return e == ENOTTY || e == EINVAL || e == EOPNOTSUPP; }

// mutex_ is taken by GetState, SetState, ClearError and SetRS485 around shadow_, counters_ and
// rs485_.
class TTermiosDevice final : public TCommDevice {
public:
  // exclusive: we opened the device and hold its lock (not a borrowed
  // descriptor, whose lock and mode belong to the layer that lent it).
  TTermiosDevice(int fd, std::string path, bool exclusive)
      : fd_(fd), path_(std::move(path)), exclusive_(exclusive) {}
  ~TTermiosDevice() override {
    if (exclusive_) {
      // An exclusive tty stays exclusive while anyone holds it (the master of
      // a pseudo-terminal does): give the flag back before letting go.
      ioctl(fd_, TIOCNXCL);
      flock(fd_, LOCK_UN);
    }
    // The descriptor is closed in every case; for a borrowed one it is only the duplicate.
    close(fd_);
  }

  // raw: start from the raw base; a borrowed descriptor keeps its settings.
  bool Init(bool raw) {
    // The baseline for ClearError, so only errors after the open are reported. A device with no
    // counters simply leaves it zeroed.
    ReadCounters(&counters_);
    if (!raw) return true;
    termios t{};
    if (tcgetattr(fd_, &t) != 0) return Fail(errno);
    // Raw base: every byte value passes in both directions, nothing echoed,
    // no signals, no flow control until asked for.
    t.c_iflag &= ~tcflag_t(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF |
                           IXANY | INPCK | IUCLC | IMAXBEL);
    t.c_oflag &= ~tcflag_t(OPOST);
    t.c_lflag &= ~tcflag_t(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    // CREAD turns the receiver on; CLOCAL ignores carrier detect, so a line without carrier still
    // reads.
    t.c_cflag |= CREAD | CLOCAL;
    t.c_cflag &= ~tcflag_t(CRTSCTS);
    // A read returns as soon as one byte is there; with O_NONBLOCK an empty queue gives EAGAIN
    // instead.
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    // Fail always returns false, so a failed tcsetattr yields false with the error recorded.
    return tcsetattr(fd_, TCSANOW, &t) == 0 || Fail(errno);
  }

  int PollHandle() const override { return fd_; }
  std::string Path() const override { return path_; }

  // Returns the bytes read, 0 when nothing is waiting (wait on PollHandle), or -1 with the last
  // error set. EINTR is retried.
  long Read(void* buffer, size_t size) override {
    for (;;) {
      ssize_t n = read(fd_, buffer, size);
      if (n > 0) return long(n);
      if (n == 0) {  // end of file on a tty: it hung up
        SetLastError(ERROR_DEVICE_NOT_CONNECTED);
        return -1;
      }
      if (errno == EINTR) continue;
      if (errno == EAGAIN) return 0;
      // EIO is what a tty whose device went away returns.
      SetLastError(errno == EIO ? ERROR_DEVICE_NOT_CONNECTED : WinErrorFromErrno(errno));
      return -1;
    }
  }

  // Both buffers go out in one writev. The result may be partial: the bytes the queue took, or 0
  // when it is full.
  long Write(const void* first, size_t firstSize, const void* second, size_t secondSize) override {
    iovec v[2] = {{const_cast<void*>(first), firstSize}, {const_cast<void*>(second), secondSize}};
    // A second buffer of size 0 is left out.
    int count = secondSize ? 2 : 1;
    for (;;) {
      ssize_t n = writev(fd_, v, count);
      if (n >= 0) return long(n);
      if (errno == EINTR) continue;
      if (errno == EAGAIN) return 0;
      SetLastError(errno == EIO ? ERROR_DEVICE_NOT_CONNECTED : WinErrorFromErrno(errno));
      return -1;
    }
  }

  // Before any SetState, fields that termios does not carry come from the default shadow_.
  bool GetState(TDCB& dcb) override {
    std::lock_guard lock(mutex_);
    // Once we have set the line, what we set is the truth: the device is
    // ours alone, and some drivers keep less than they are given (a
    // pseudo-terminal always reports 8 bits, no parity).
    if (shadowSet_) {
      dcb = shadow_;
      return true;
    }
    termios2 t{};
    if (ioctl(fd_, TCGETS2, &t) != 0) return Fail(errno);
    dcb = shadow_;
    // With BOTHER, c_ospeed holds the rate itself; otherwise the code is looked up, and an unknown
    // code also falls back to c_ospeed.
    dcb.BaudRate = (t.c_cflag & CBAUD) == BOTHER ? t.c_ospeed : BaudOf(t.c_cflag & CBAUD);
    if (dcb.BaudRate == 0) dcb.BaudRate = t.c_ospeed;
    switch (t.c_cflag & CSIZE) {
      case CS5: dcb.ByteSize = 5; break;
      case CS6: dcb.ByteSize = 6; break;
      case CS7: dcb.ByteSize = 7; break;
      default: dcb.ByteSize = 8; break;
    }
    if (!(t.c_cflag & PARENB))
      dcb.Parity = NOPARITY;
    else if (t.c_cflag & CMSPAR)
      dcb.Parity = (t.c_cflag & PARODD) ? MARKPARITY : SPACEPARITY;
    else
      dcb.Parity = (t.c_cflag & PARODD) ? ODDPARITY : EVENPARITY;
    // One CSTOPB bit stands for both: with 5-bit bytes it reads as 1.5 stop bits.
    dcb.StopBits = (t.c_cflag & CSTOPB) ? (dcb.ByteSize == 5 ? ONE5STOPBITS : TWOSTOPBITS) : ONESTOPBIT;
    dcb.fParity = (t.c_iflag & INPCK) != 0;
    dcb.fOutX = (t.c_iflag & IXON) != 0;
    dcb.fInX = (t.c_iflag & IXOFF) != 0;
    dcb.XonChar = char(t.c_cc[VSTART]);
    dcb.XoffChar = char(t.c_cc[VSTOP]);
    bool crtscts = (t.c_cflag & CRTSCTS) != 0;
    dcb.fOutxCtsFlow = crtscts;
    // Without CRTSCTS, RTS is reported as enabled, whatever the line's actual level.
    dcb.fRtsControl = crtscts ? RTS_CONTROL_HANDSHAKE : RTS_CONTROL_ENABLE;
    return true;
  }

  bool SetState(const TDCB& dcb) override {
    if (dcb.ByteSize < 5 || dcb.ByteSize > 8 || dcb.Parity > SPACEPARITY || dcb.StopBits > TWOSTOPBITS ||
        dcb.BaudRate == 0) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return false;
    }
    std::lock_guard lock(mutex_);
    termios2 t{};
    if (ioctl(fd_, TCGETS2, &t) != 0) return Fail(errno);
    // Starts from the current settings and clears every field set below, so that no earlier bit
    // lingers while other flags are kept.
    t.c_cflag &= ~tcflag_t(CBAUD | CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
    t.c_cflag |= CREAD | CLOCAL;
    speed_t code = CodeOf(dcb.BaudRate);
    // Rates Linux has no constant for (the Windows 14400, 56000, 128000,
    // 256000) go to the driver as they are.
    t.c_cflag |= code ? code : BOTHER;
    t.c_ispeed = t.c_ospeed = dcb.BaudRate;
    // With CIBAUD clear, the input rate follows the output rate.
    t.c_cflag &= ~tcflag_t(CIBAUD);
    static const tcflag_t sizes[] = {CS5, CS6, CS7, CS8};
    // The range check above keeps the index in 0..3; ByteSize 7 picks CS7.
    t.c_cflag |= sizes[dcb.ByteSize - 5];
    switch (dcb.Parity) {
      case ODDPARITY: t.c_cflag |= PARENB | PARODD; break;
      case EVENPARITY: t.c_cflag |= PARENB; break;
      case MARKPARITY: t.c_cflag |= PARENB | CMSPAR | PARODD; break;
      case SPACEPARITY: t.c_cflag |= PARENB | CMSPAR; break;
      default: break;
    }
    // Both 1.5 and 2 stop bits map to CSTOPB, termios's only choice.
    if (dcb.StopBits != ONESTOPBIT) t.c_cflag |= CSTOPB;
    // Linux ties CTS output flow and RTS input flow together in one flag.
    if (dcb.fOutxCtsFlow || dcb.fRtsControl == RTS_CONTROL_HANDSHAKE) t.c_cflag |= CRTSCTS;
    t.c_iflag &= ~tcflag_t(IXON | IXOFF | IXANY | INPCK | PARMRK | IGNPAR);
    if (dcb.fOutX) t.c_iflag |= IXON;
    if (dcb.fInX) t.c_iflag |= IXOFF;
    // INPCK checks parity on input and IGNPAR drops bytes with parity or framing errors.
    if (dcb.fParity) t.c_iflag |= INPCK | IGNPAR;
    t.c_cc[VSTART] = cc_t(dcb.XonChar);
    t.c_cc[VSTOP] = cc_t(dcb.XoffChar);
    if (ioctl(fd_, TCSETS2, &t) != 0) return Fail(errno);
    // shadow_ is updated only after the driver accepted the settings.
    shadow_ = dcb;
    shadowSet_ = true;
    // DTR and RTS follow their control modes as SetCommState does.
    SetLine(TIOCM_DTR, dcb.fDtrControl != DTR_CONTROL_DISABLE);
    if (dcb.fRtsControl == RTS_CONTROL_ENABLE || dcb.fRtsControl == RTS_CONTROL_DISABLE)
      SetLine(TIOCM_RTS, dcb.fRtsControl == RTS_CONTROL_ENABLE);
    // RTS_CONTROL_TOGGLE is carried out by the kernel's RS-485 mode, which raises RTS while
    // sending.
    ApplyRS485Locked(dcb.fRtsControl == RTS_CONTROL_TOGGLE);
    return true;
  }

  // Accepts any queue sizes and changes nothing.
  bool Setup(uint32_t, uint32_t) override { return true; }

  bool Escape(uint32_t function) override {
    switch (function) {
      case SETDTR: return SetLine(TIOCM_DTR, true);
      case CLRDTR: return SetLine(TIOCM_DTR, false);
      case SETRTS: return SetLine(TIOCM_RTS, true);
      case CLRRTS: return SetLine(TIOCM_RTS, false);
      // A device without break support counts as success.
      case SETBREAK: return ioctl(fd_, TIOCSBRK) == 0 || NotSupported(errno) || Fail(errno);
      case CLRBREAK: return ioctl(fd_, TIOCCBRK) == 0 || NotSupported(errno) || Fail(errno);
      // tcflow suspends (TCOOFF) or resumes (TCOON) output.
      case SETXOFF: return tcflow(fd_, TCOOFF) == 0 || Fail(errno);
      case SETXON: return tcflow(fd_, TCOON) == 0 || Fail(errno);
      default: SetLastError(ERROR_INVALID_PARAMETER); return false;
    }
  }

  bool Purge(uint32_t flags) override {
    bool tx = flags & (PURGE_TXABORT | PURGE_TXCLEAR), rx = flags & (PURGE_RXABORT | PURGE_RXCLEAR);
    if (!tx && !rx) return true;
    // Abort and clear flags both flush. Example: PURGE_RXCLEAR alone gives TCIFLUSH.
    return tcflush(fd_, tx && rx ? TCIOFLUSH : tx ? TCOFLUSH : TCIFLUSH) == 0 || Fail(errno);
  }

  uint32_t ClearError(TComStat* stat) override {
    if (stat) {
      int n = 0;
      // A queue size that cannot be read is reported as 0.
      stat->cbInQue = ioctl(fd_, FIONREAD, &n) == 0 ? uint32_t(n) : 0;
      n = 0;
      stat->cbOutQue = ioctl(fd_, TIOCOUTQ, &n) == 0 ? uint32_t(n) : 0;
    }
    serial_icounter_struct now{};
    // Without counters, as on a pseudo-terminal, no error is reported and the baseline stays.
    if (!ReadCounters(&now)) return 0;
    std::lock_guard lock(mutex_);
    uint32_t errors = 0;
    // buf_overrun counts the driver buffer overflowing, and overrun counts the hardware receiver
    // losing bytes.
    if (now.buf_overrun != counters_.buf_overrun) errors |= CE_RXOVER;
    if (now.overrun != counters_.overrun) errors |= CE_OVERRUN;
    if (now.parity != counters_.parity) errors |= CE_RXPARITY;
    if (now.frame != counters_.frame) errors |= CE_FRAME;
    if (now.brk != counters_.brk) errors |= CE_BREAK;
    // The baseline moves on, so each error is reported only once.
    counters_ = now;
    return errors;
  }

  bool GetModemStatus(uint32_t& status) override {
    int lines = 0;
    status = 0;
    // A device without modem lines reports success with every status bit clear.
    if (ioctl(fd_, TIOCMGET, &lines) != 0) return NotSupported(errno) || Fail(errno);
    if (lines & TIOCM_CTS) status |= MS_CTS_ON;
    if (lines & TIOCM_DSR) status |= MS_DSR_ON;
    if (lines & TIOCM_RI) status |= MS_RING_ON;
    // Carrier detect is what the Windows interface calls RLSD.
    if (lines & TIOCM_CD) status |= MS_RLSD_ON;
    return true;
  }

  bool SetRS485(bool on) override {
    std::lock_guard lock(mutex_);
    return ApplyRS485Locked(on);
  }

  // Returns true once the output queue is empty, or when its size cannot be read, and false at the
  // deadline.
  bool Drain(unsigned timeoutMs) override {
    // tcdrain may wait for ever on a line held by flow control; the queue is
    // watched instead, at the pace the line empties it.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      int n = 0;
      if (ioctl(fd_, TIOCOUTQ, &n) != 0 || n <= 0) return true;
      if (std::chrono::steady_clock::now() >= deadline) return false;
      uint32_t baud = shadow_.BaudRate ? shadow_.BaudRate : 9600;
      // About 10 bits a byte: 960 bytes at 9600 baud give 1,000,000 µs, capped below at 20 ms; the
      // wait is never under 500 µs. A rate of 0 counts as 9600.
      auto wait = std::chrono::microseconds(std::max<int64_t>(500, int64_t(n) * 10'000'000 / baud));
      std::this_thread::sleep_for(std::min<std::chrono::microseconds>(wait, std::chrono::milliseconds(20)));
    }
  }

private:
  // Always false, so "call() == 0 || Fail(errno)" yields the result and records the error.
  bool Fail(int e) {
    SetLastError(e == EIO ? ERROR_DEVICE_NOT_CONNECTED : WinErrorFromErrno(e));
    return false;
  }
  bool SetLine(int line, bool on) {
    // TIOCMBIS raises and TIOCMBIC lowers the given modem line bits; a device without them counts
    // as success.
    if (ioctl(fd_, on ? TIOCMBIS : TIOCMBIC, &line) == 0) return true;
    return NotSupported(errno) || Fail(errno);
  }
  bool ReadCounters(serial_icounter_struct* c) { return ioctl(fd_, TIOCGICOUNT, c) == 0; }
  bool ApplyRS485Locked(bool on) {
    // rs485_ starts false, so turning RS-485 off on a fresh device makes no ioctl.
    if (on == rs485_) return true;
    serial_rs485 conf{};
    if (on) conf.flags = SER_RS485_ENABLED | SER_RS485_RTS_ON_SEND;
    // A device without RS-485 still records the requested state, so the ioctl is not retried.
    if (ioctl(fd_, TIOCSRS485, &conf) != 0 && !NotSupported(errno)) return Fail(errno);
    rs485_ = on;
    return true;
  }

  int fd_;
  std::string path_;
  bool exclusive_;
  std::mutex mutex_;
  TDCB shadow_;  // what termios cannot hold: DSR flow, thresholds, control modes
  // Until the first SetState, GetState reads the settings from the driver.
  bool shadowSet_ = false;
  serial_icounter_struct counters_{};
  bool rs485_ = false;
};

std::unique_ptr<TCommDevice> OpenPath(const std::string& path) {
  ForgetLastDetail();
  // O_NONBLOCK keeps open from waiting for carrier, and O_NOCTTY keeps the port from becoming the
  // process's controlling terminal.
  int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    int e = errno;
    SetLastError(WinErrorFromErrno(e));
    lastPermission = e == EACCES || e == EPERM;
    if (lastPermission)
      lastDetail = RuntimeText({"Accès refusé à %s : l'utilisateur n'est pas dans le groupe 'dialout'",
                                "Permission denied on %s: the user is not in the 'dialout' group"},
                               {path});
    else if (e == EBUSY)
      lastDetail = RuntimeText(kInUse, {path});
    else
      lastDetail = RuntimeText(kSystemReason, {path, SystemErrorText(e)});
    return nullptr;
  }
  // Every refusal after a successful open closes the descriptor and leaves both the error and the
  // detail set.
  auto refuse = [&](uint32_t error, const std::string& detail) -> std::unique_ptr<TCommDevice> {
    close(fd);
    SetLastError(error);
    lastDetail = detail;
    return nullptr;
  };
  if (!isatty(fd)) return refuse(ERROR_FILE_NOT_FOUND,
                  RuntimeText({"%s n'est pas un port série", "%s is not a serial port"}, {path}));
  // Two programs on one line garble each other's frames: the port is ours
  // alone, as a Windows port is. flock is what other Linux tools honour;
  // TIOCEXCL keeps out those that do not look.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0)
    return refuse(ERROR_ACCESS_DENIED, RuntimeText(kInUse, {path}));
  // A real TIOCEXCL failure releases the flock before the descriptor is closed.
  if (ioctl(fd, TIOCEXCL) != 0 && !NotSupported(errno)) {
    int e = errno;
    flock(fd, LOCK_UN);
    return refuse(WinErrorFromErrno(e), RuntimeText(kSystemReason, {path, SystemErrorText(e)}));
  }
  // exclusive is true, so the destructor gives back TIOCEXCL and the flock.
  auto device = std::make_unique<TTermiosDevice>(fd, path, true);
  if (!device->Init(true)) {
    // The error from Init is kept while the device is destroyed, which unlocks and closes it.
    uint32_t e = GetLastError();
    lastDetail = RuntimeText({"%s refuse les réglages de ligne série", "%s refuses serial settings"}, {path});
    device.reset();
    SetLastError(e);
    return nullptr;
  }
  // Clears any error left from earlier calls.
  SetLastError(ERROR_SUCCESS);
  return device;
}

}  // namespace

uint32_t GetLastError() { return lastError; }
void SetLastError(uint32_t error) { lastError = error; }
std::string CommLastErrorDetail() { return lastDetail; }
bool CommLastErrorIsPermission() { return lastPermission; }

// Example: EBUSY, and the EWOULDBLOCK of a held flock, become ERROR_ACCESS_DENIED, as for a
// Windows port in use.
uint32_t WinErrorFromErrno(int e) {
  switch (e) {
    case 0: return ERROR_SUCCESS;
    case ENOENT: case ENODEV: case ENXIO: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: case ENAMETOOLONG: return ERROR_PATH_NOT_FOUND;
    case EMFILE: case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case EACCES: case EPERM: case EBUSY: case EWOULDBLOCK: return ERROR_ACCESS_DENIED;
    case EBADF: return ERROR_INVALID_HANDLE;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    case ENOTTY: case EOPNOTSUPP: return ERROR_NOT_SUPPORTED;
    case EIO: return ERROR_DEVICE_NOT_CONNECTED;
    case EINTR: return ERROR_OPERATION_ABORTED;
    default: return ERROR_GEN_FAILURE;
  }
}

// In the program's language, as a Windows of that language words them.
std::string SysErrorMessage(uint32_t error) {
  // Each text ends in CRLF; codes not listed give an empty string.
  auto said = [](TTextPair text) { return RuntimeText(text) + "\r\n"; };
  switch (error) {
    case ERROR_SUCCESS: return said({"L'opération a réussi.", "The operation completed successfully."});
    case ERROR_INVALID_FUNCTION: return said({"Fonction incorrecte.", "Incorrect function."});
    case ERROR_FILE_NOT_FOUND:
      return said({"Le fichier spécifié est introuvable.", "The system cannot find the file specified."});
    case ERROR_PATH_NOT_FOUND:
      return said({"Le chemin d'accès spécifié est introuvable.", "The system cannot find the path specified."});
    case ERROR_TOO_MANY_OPEN_FILES:
      return said({"Le système ne peut pas ouvrir le fichier.", "The system cannot open the file."});
    case ERROR_ACCESS_DENIED: return said({"Accès refusé.", "Access is denied."});
    case ERROR_INVALID_HANDLE: return said({"Descripteur non valide.", "The handle is invalid."});
    case ERROR_NOT_ENOUGH_MEMORY:
      return said({"Espace de stockage insuffisant pour traiter cette commande.",
                   "Not enough storage is available to process this command."});
    case ERROR_GEN_FAILURE:
      return said({"Un périphérique attaché au système ne fonctionne pas correctement.",
                   "A device attached to the system is not functioning."});
    case ERROR_NOT_SUPPORTED: return said({"Cette demande n'est pas prise en charge.", "The request is not supported."});
    case ERROR_INVALID_PARAMETER: return said({"Paramètre incorrect.", "The parameter is incorrect."});
    case ERROR_OPERATION_ABORTED:
      return said({"L'opération d'entrée/sortie a été abandonnée en raison de l'arrêt d'un thread\r\nou à la "
                   "demande d'une application.",
                   "The I/O operation has been aborted because of either a thread exit\r\nor an application "
                   "request."});
    case ERROR_IO_DEVICE:
      return said({"La demande n'a pas pu être exécutée en raison d'une erreur de périphérique d'E/S.",
                   "The request could not be performed because of an I/O device error."});
    case ERROR_DEVICE_NOT_CONNECTED:
      return said({"Le périphérique n'est pas connecté.", "The device is not connected."});
    default: return {};
  }
}

std::unique_ptr<TCommDevice> CommOpen(const std::string& name) {
  ForgetLastDetail();
  std::string path = name;
  // "COM3", "com3" and "\\.\COM3" all go through ComPortDevice, so KALDER_COM3=/dev/pts/7 opens
  // /dev/pts/7. Any other name is opened as a path.
  if (int n = ComNumberFromName(name); n > 0) {
    path = ComPortDevice(n);
    if (path.empty()) {
      SetLastError(ERROR_FILE_NOT_FOUND);
      lastDetail = RuntimeText({"COM%s n'est pas un port série connu", "COM%s is not a known serial port"},
                               {std::to_string(n)});
      return nullptr;
    }
  }
  return OpenPath(path);
}

std::unique_ptr<TCommDevice> CommOpenHandle(int handle) {
  ForgetLastDetail();
  if (handle < 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // A duplicate, so that destroying the device closes only the copy and never the lender's
  // descriptor.
  int fd = fcntl(handle, F_DUPFD_CLOEXEC, 0);
  if (fd < 0) {
    SetLastError(WinErrorFromErrno(errno));
    return nullptr;
  }
  // The flag is shared with the lender's descriptor; the telephony layer
  // reads through the link once the call carries data.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  if (!isatty(fd)) {
    close(fd);
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // exclusive is false, so no lock is taken or given back. Init(false) only reads the counters and
  // keeps the lender's line settings.
  auto device = std::make_unique<TTermiosDevice>(fd, "handle " + std::to_string(handle), false);
  device->Init(false);
  return device;
}
