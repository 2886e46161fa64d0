/*
 * Runs one serial port for its owner. The Win32 dispatcher's three threads read the device into a
 * fixed receive ring, write an output ring to it and watch for hang-ups, while the owner's thread
 * takes bytes, queues blocks and sets triggers. Events reach the registered windows as posted
 * messages whose lParam carries a generation and a slot in a process-wide port list, so a message
 * from an earlier port is told apart. rxLock_ guards the receive ring and delivery flags, outLock_
 * the output ring, lineLock_ the line settings, windows and triggers, and historyLock_ the trace
 * and log. InitPort comes before all else, and DonePort undoes it.
 */
#include "link/LinkDispatcher.h"

#include <poll.h>
#include <sched.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>

#include "link/LinkErrors.h"
#include "link/LinkPort.h"
#include "platform/tapi/Tapi.h"

namespace {

// ---- The process's port list ----
std::mutex listLock;
// Slots of the live dispatchers. A freed slot holds null and is reused, and each slot's index goes
// into every message its port posts.
std::vector<TLinkBaseDispatcher*> portList;
// Incremented for each dispatcher made, so a reused slot gets a new generation.
uint32_t lastGeneration = 0;

// ---- eventfd helpers ----
int NewEvent() { return eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK); }
// Adds one to the eventfd counter. It retries only when interrupted; any other failure of the
// nonblocking write is dropped.
void SetEvent(int fd) {
  uint64_t one = 1;
  while (write(fd, &one, sizeof one) < 0 && errno == EINTR) {
  }
}
// One read empties the whole counter, so many SetEvent calls wake a waiter only once. On an empty
// counter the nonblocking read fails and returns.
void ResetEvent(int fd) {
  uint64_t value;
  while (read(fd, &value, sizeof value) < 0 && errno == EINTR) {
  }
}
void CloseEvent(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}
// Retries only on EINTR, each time with the full timeout. The caller reads revents itself.
void PollRetry(pollfd* fds, nfds_t n, int timeoutMs) {
  while (poll(fds, n, timeoutMs) < 0 && errno == EINTR) {
  }
}

// Stored baud values that name a rate by index, as the line settings of the
// old drivers did.
uint32_t TranslateBaud(uint32_t baud) {
  // Example: 0xFF17 is index 7 of the table, which gives 14400 baud. 0xFF19 is index 9, which
  // holds 0 and leaves the rate as it is. A value outside both ranges is already a rate.
  if (baud == 0xFEFF) return 115200;
  if (baud >= 0xFF10 && baud <= 0xFF27) {
    static const uint32_t rates[] = {110,  300,  600,    1200,  2400,  4800,  9600, 14400,
                                     19200, 0,   0,      38400, 0,     0,     0,    56000,
                                     0,    0,    0,      128000, 0,    0,     0,    256000};
    return rates[baud - 0xFF10];  // 0: keep the current rate
  }
  return baud;
}

// The local time as day/month/two-digit year, hour:minute:second, used for the log file's header.
std::string NowText() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%d/%m/%y, %H:%M:%S", &tm);
  return buf;
}

}  // namespace

// ---- Data trigger search ----

// Every partial match in progress is followed, so "aab" is found in "aaab"
// and a string found clears them all (the next match starts after it).
bool TDataTrigger::Feed(uint8_t byte) {
  // An empty pattern never fires. Each byte advances every partial match it continues, and it
  // starts a new one when it equals the first character.
  if (Match.empty()) return false;
  // Match was upper-cased by AddDataTrigger, so the byte is upper-cased too.
  if (IgnoreCase) byte = uint8_t(std::toupper(byte));
  std::vector<uint16_t> next;
  for (uint16_t p : Progress)
    if (uint8_t(Match[p]) == byte) next.push_back(uint16_t(p + 1));
  // Example: Match "aab" fed "aaab". After "aa", Progress is {2,1}. The third 'a' fails at 2,
  // takes 1 to 2 and starts 1 again. Then 'b' takes 2 to 3, which equals the size, so it is a hit.
  if (uint8_t(Match[0]) == byte) next.push_back(1);
  Progress.clear();
  for (uint16_t p : next) {
    // A completed match drops every other partial match, so an occurrence overlapping it is not
    // reported.
    if (p == Match.size()) {
      Hit = true;
      Progress.clear();
      return true;
    }
    if (std::find(Progress.begin(), Progress.end(), p) == Progress.end()) Progress.push_back(p);
  }
  return false;
}

void TDataTrigger::Reset() {
  Progress.clear();
  Hit = false;
}

// ---- TLinkBaseDispatcher ----

TLinkBaseDispatcher::TLinkBaseDispatcher(TLinkCustomComPort* owner) : owner_(owner) {
  // Under the list lock, takes the first null slot or appends one. The slot's index and the new
  // generation then identify this port in MessageParam.
  std::lock_guard lock(listLock);
  generation_ = ++lastGeneration;
  auto slot = std::find(portList.begin(), portList.end(), nullptr);
  if (slot == portList.end()) slot = portList.insert(portList.end(), this);
  *slot = this;
  index_ = uint16_t(slot - portList.begin());
}

// Frees the slot only if it still holds this dispatcher, then trims trailing nulls. Nulls in the
// middle of the list stay there for reuse.
TLinkBaseDispatcher::~TLinkBaseDispatcher() {
  std::lock_guard lock(listLock);
  if (index_ < portList.size() && portList[index_] == this) portList[index_] = nullptr;
  while (!portList.empty() && portList.back() == nullptr) portList.pop_back();
}

size_t TLinkBaseDispatcher::LiveCount() {
  std::lock_guard lock(listLock);
  return size_t(std::count_if(portList.begin(), portList.end(), [](auto* d) { return d != nullptr; }));
}

LPARAM TLinkBaseDispatcher::MessageParam(uint16_t data) const {
  // Example: generation 3, index 2 and data 0x41 give 0x0000000300020041. The generation sits in
  // bits 32–63, the index in bits 16–31 and the data in bits 0–15.
  return LPARAM((uint64_t(generation_) << 32) | (uint64_t(index_) << 16) | data);
}

// The data bits are ignored. A message belongs to this port only when both generation and slot
// match, so one posted by an earlier dispatcher in the same slot is refused.
bool TLinkBaseDispatcher::Matches(LPARAM lParam) const {
  uint64_t v = uint64_t(lParam);
  return uint32_t(v >> 32) == generation_ && uint16_t(v >> 16) == index_;
}

uint32_t TLinkBaseDispatcher::TimeSinceOpen() const { return uint32_t(LinkTimeGetTime() - openedAt_); }

void TLinkBaseDispatcher::LogEvent(uint8_t kind, uint8_t sub, uint32_t data, const void* bytes, uint32_t length) {
  // Checked before and again under the lock. The first test skips locking while logging is off;
  // the second keeps an entry out once AbortHistory or WriteHistory has turned logging off
  // meanwhile.
  if (!logOn_) return;
  std::lock_guard lock(historyLock_);
  if (logOn_) log_.Add(kind, sub, TimeSinceOpen(), data, bytes, length);
}

void TLinkBaseDispatcher::TraceBytes(char kind, const uint8_t* bytes, size_t length) {
  if (!traceOn_) return;
  std::lock_guard lock(historyLock_);
  if (!traceOn_) return;
  for (size_t i = 0; i < length; ++i) trace_.Add(kind, bytes[i]);
}

// The window list is copied under lineLock_ and the messages are posted outside it, so posting
// holds no lock.
void TLinkBaseDispatcher::Post(UINT msg, WPARAM wParam, uint16_t data) {
  std::vector<HWND> windows;
  {
    std::lock_guard lock(lineLock_);
    windows = windows_;
  }
  for (HWND w : windows) PostMessage(w, msg, wParam, MessageParam(data));
}

// ---- Opening and closing ----

int TLinkBaseDispatcher::InitPort(const std::string& name, int baud, uint8_t parity, uint8_t dataBits,
                                  uint8_t stopBits, uint16_t inSize, uint16_t outSize, uint16_t options) {
  // A -8 from OpenCom passes through unchanged; any other failure becomes the negated last system
  // error.
  int r = OpenCom(name, inSize, outSize);
  if (r < 0) return r == -8 ? -8 : -int(GetLastError());
  if (!device_->Setup(inSize, outSize)) {
    int e = -int(GetLastError());
    CloseCom();
    return e;
  }
  inSize_ = inSize;
  // At least one byte, so the modulo arithmetic of the output ring never divides by zero.
  outSize_ = std::max<uint16_t>(outSize, 1);
  {
    std::lock_guard lock(rxLock_);
    // The receive ring is always RxRingSize bytes, whatever inSize asks. inSize only sizes the
    // driver queue and bounds the flow-control limits.
    rx_.assign(RxRingSize, 0);
    rxWritten_ = rxRead_ = rxNoted_ = 0;
    availPosted_ = inDelivery_ = peekMode_ = false;
    peek_ = offered_ = 0;
  }
  {
    std::lock_guard lock(outLock_);
    out_.assign(outSize_, 0);
    outWritten_ = outSent_ = 0;
    dataWritten_ = false;
  }
  {
    std::lock_guard lock(lineLock_);
    options_ = options;
    // A handshake option leaves that line to the driver. Otherwise the line is set now from the
    // ipDTROn or ipRTSOn bit.
    dtrHandshake_ = options & ipDTRHandshake;
    rtsHandshake_ = options & ipRTSHandshake;
    wantDTR_ = options & ipDTROn;
    wantRTS_ = options & ipRTSOn;
    if (!dtrHandshake_) device_->Escape(wantDTR_ ? SETDTR : CLRDTR);
    if (!rtsHandshake_) device_->Escape(wantRTS_ ? SETRTS : CLRRTS);
    timers_.clear();
    data_.clear();
    status_.clear();
    nextHandle_ = 1;
    periodic_ = false;
    uint32_t lines = 0;
    device_->GetModemStatus(lines);
    // Only the high four bits are kept, so the change bits start clear.
    modemStatus_ = uint8_t(lines & 0xF0);
    // SetLine times its drain from baud_, so DefaultBaud stands in until SetLine applies a rate.
    baud_ = DefaultBaud;
  }
  availLevel_ = 0;
  // A failed SetLine undoes the open: the device is closed and both rings are released. No thread
  // has started yet.
  r = SetLine(baud, parity, stopBits, dataBits);
  if (r != 0) {
    CloseCom();
    CloseDispatcher();
    return r;
  }
  {
    std::lock_guard lock(lineLock_);
    // Errors the driver collected before this point are read and dropped.
    device_->ClearError(nullptr);
    lineErrors_ = 0;
  }
  {
    std::lock_guard lock(historyLock_);
    trace_.Discard();
    log_.Discard();
    traceOn_ = logOn_ = false;
  }
  // Log times count from here.
  openedAt_ = LinkTimeGetTime();
  lost_ = 0;
  // The threads start last, once every ring and setting they read is in place.
  StartDispatcher();
  return 0;
}

void TLinkBaseDispatcher::DonePort() {
  // Does nothing when the port was never opened or is already closed.
  if (!device_) return;
  // The rings are flushed before the threads stop, which wakes a writer waiting for room. The
  // rings are freed only when no delivery is in progress, since the owner may still be reading
  // them.
  FlushOutBuffer();
  FlushInBuffer();
  StopDispatcher();
  CloseCom();
  if (!InDelivery()) CloseDispatcher();
}

void TLinkBaseDispatcher::CloseDispatcher() {
  {
    std::lock_guard lock(rxLock_);
    rx_.clear();
    rxWritten_ = rxRead_ = rxNoted_ = 0;
  }
  std::lock_guard lock(outLock_);
  out_.clear();
  outWritten_ = outSent_ = 0;
}

void TLinkBaseDispatcher::ReportLost(uint32_t error) {
  uint32_t expected = 0;
  // Only the first loss counts: the compare-exchange from 0 lets one caller through. An error of 0
  // is stored as ERROR_DEVICE_NOT_CONNECTED, so lost_ stays non-zero.
  if (!lost_.compare_exchange_strong(expected, error ? error : ERROR_DEVICE_NOT_CONNECTED)) return;
  // kill_ and the two wake-ups release the dispatch and output threads. Then one PortLostMessage
  // goes to every registered window.
  kill_ = true;
  RoomAvailable();
  OutputQueued();
  Post(PortLostMessage, lost_.load(), 0);
}

// ---- Line ----

int TLinkBaseDispatcher::ApplyState(TDCB& dcb) {
  // Callers hold lineLock_. The DTR and RTS modes are always recomputed from the flags, so every
  // caller's DCB keeps that choice. RS-485 mode outranks both RTS handshaking and wantRTS_.
  dcb.fDtrControl = dtrHandshake_ ? DTR_CONTROL_HANDSHAKE : wantDTR_ ? DTR_CONTROL_ENABLE : DTR_CONTROL_DISABLE;
  dcb.fRtsControl = rs485_           ? RTS_CONTROL_TOGGLE
                    : rtsHandshake_ ? RTS_CONTROL_HANDSHAKE
                    : wantRTS_      ? RTS_CONTROL_ENABLE
                                    : RTS_CONTROL_DISABLE;
  if (!device_->SetState(dcb)) return -int(GetLastError());
  return 0;
}

int TLinkBaseDispatcher::SetLine(int baud, uint8_t parity, uint8_t stopBits, uint8_t dataBits) {
  if (!device_) return ecCommNotOpen;
  TDCB dcb, old;
  uint32_t oldBaud;
  {
    std::lock_guard lock(lineLock_);
    if (!device_->GetState(dcb)) return -int(GetLastError());
    old = dcb;
    oldBaud = baud_;
  }
  // Raw bytes, no parity check or DSR sensitivity, transmission goes on
  // after XOFF, NULs kept.
  dcb.fBinary = true;
  dcb.fParity = false;
  dcb.fDsrSensitivity = false;
  dcb.fTXContinueOnXoff = true;
  dcb.fNull = false;
  if (baud < 0) return -int(ERROR_INVALID_PARAMETER);
  // A translated 0 keeps the port's current rate.
  if (uint32_t b = TranslateBaud(uint32_t(baud)); b != 0) dcb.BaudRate = b;
  // These values leave a field as it is: parity 5, data bits 9, stop bits 3.
  if (parity != 5) dcb.Parity = parity;
  if (dataBits != 9) dcb.ByteSize = dataBits;
  if (stopBits != 3) {
    // Stop bits 0 count as 1, and anything above 2 counts as 2. Two stop bits with 5 data bits
    // become one and a half.
    uint8_t stop = stopBits == 0 ? 1 : std::min<uint8_t>(stopBits, 2);
    dcb.StopBits = stop == 1 ? ONESTOPBIT : dcb.ByteSize == 5 ? ONE5STOPBITS : TWOSTOPBITS;
  }
  // Nothing is drained or applied when no framing field differs from the port's current state.
  if (dcb.BaudRate == old.BaudRate && dcb.Parity == old.Parity && dcb.ByteSize == old.ByteSize &&
      dcb.StopBits == old.StopBits && dcb.fBinary == old.fBinary && dcb.fParity == old.fParity &&
      dcb.fNull == old.fNull)
    return 0;

  // Let what was sent at the old settings leave the line first: the output
  // ring, then the driver's queue (at most 10 s together, as before), then
  // two character times for the last one to leave the shift register.
  bool sentSomething;
  {
    std::unique_lock lock(outLock_);
    // Tells whether anything was queued since the port opened (outWritten_ counts every byte), not
    // whether bytes are waiting now.
    sentSomething = outWritten_ != 0;
    // Wakes early when the ring is drained, on kill or on loss. A timeout simply goes on.
    outDrained_.wait_for(lock, std::chrono::seconds(10),
                         [&] { return outSent_ == outWritten_ || kill_.load() || lost_.load(); });
  }
  if (sentSomething && !lost_) {
    device_->Drain(10000);
    // Example: 8 data bits, no parity, one stop bit at 9600 baud. bits is 10, so the character
    // time is 10 × 1041 = 10410 units of 100 ns. The wait is 2 × 10410 × 9 / 10 = 18738 units,
    // rounded up to 2 ms.
    unsigned bits = old.ByteSize + 2 + (old.Parity != NOPARITY ? 1 : 0) + (old.StopBits != ONESTOPBIT ? 1 : 0);
    uint64_t charTime100ns = uint64_t(bits) * (10'000'000 / std::max<uint32_t>(oldBaud, 1));
    uint64_t wait100ns = 2 * charTime100ns * 9 / 10;
    // Short waits are doubled. At 115200 baud the character time is 10 × 86 = 860 units, and 1548
    // falls below 10000, so 3096 is used, rounded up to 1 ms.
    if (wait100ns < 10'000) wait100ns = 2 * charTime100ns * 18 / 10;
    std::this_thread::sleep_for(std::chrono::milliseconds((wait100ns + 9'999) / 10'000));
  }
  std::lock_guard lock(lineLock_);
  int r = ApplyState(dcb);
  // baud_ changes only when the device took the new state.
  if (r == 0) baud_ = dcb.BaudRate;
  return r;
}

void TLinkBaseDispatcher::GetLine(int& baud, uint8_t& parity, uint8_t& stopBits, uint8_t& dataBits) {
  TDCB dcb;
  {
    std::lock_guard lock(lineLock_);
    // Without a device, the fields come from a default-built TDCB.
    if (device_) device_->GetState(dcb);
  }
  baud = int(dcb.BaudRate);
  parity = dcb.Parity;
  // Any stop-bit setting other than one reads back as 2, one and a half included.
  stopBits = dcb.StopBits == ONESTOPBIT ? 1 : 2;
  dataBits = dcb.ByteSize;
}

int TLinkBaseDispatcher::SetDTR(bool on) {
  std::lock_guard lock(lineLock_);
  // Returns 1 and changes nothing while DTR handshaking owns the line. Otherwise the wish is
  // stored even without a device, and ApplyState reuses it later.
  if (dtrHandshake_) return 1;
  wantDTR_ = on;
  if (device_ && !device_->Escape(on ? SETDTR : CLRDTR)) return ecBadArgument;
  return 0;
}

int TLinkBaseDispatcher::SetRTS(bool on) {
  std::lock_guard lock(lineLock_);
  // Returns 1 while RTS handshaking or RS-485 mode owns the line. Otherwise it stores the wish
  // just as SetDTR does.
  if (rtsHandshake_ || rs485_) return 1;
  wantRTS_ = on;
  if (device_ && !device_->Escape(on ? SETRTS : CLRRTS)) return ecBadArgument;
  return 0;
}

int TLinkBaseDispatcher::HWFlowOptionsSet(uint16_t bufferFull, uint16_t bufferResume, uint8_t options) {
  // bufferFull must be at least bufferResume and at most the input queue size. This is checked
  // before any lock is taken.
  if (bufferFull < bufferResume || bufferFull > inSize_) return ecBadArgument;
  std::lock_guard lock(lineLock_);
  if (!device_) return ecCommNotOpen;
  TDCB dcb;
  if (!device_->GetState(dcb)) return -int(GetLastError());
  dtrHandshake_ = options & hfUseDTR;
  // RS-485 mode keeps the RTS handshake flag set.
  rtsHandshake_ = (options & hfUseRTS) || rs485_;
  // XoffLim counts free room: a full level of 3000 with inSize_ 4096 gives 1096.
  dcb.XoffLim = uint16_t(inSize_ - bufferFull);
  dcb.XonLim = bufferResume;
  dcb.fOutxDsrFlow = options & hfRequireDSR;
  dcb.fOutxCtsFlow = options & hfRequireCTS;
  return ApplyState(dcb);
}

int TLinkBaseDispatcher::SWFlowOptionsSet(uint16_t bufferFull, uint16_t bufferResume, uint8_t options) {
  if (bufferFull < bufferResume || bufferFull > inSize_) return ecBadArgument;
  std::lock_guard lock(lineLock_);
  if (!device_) return ecCommNotOpen;
  TDCB dcb;
  if (!device_->GetState(dcb)) return -int(GetLastError());
  dcb.fOutX = options & sfTransmitFlow;
  dcb.fInX = options & sfReceiveFlow;
  // The limits change only when receive flow is on. With either direction on, XON and XOFF are
  // reset to 17 and 19, so call SetXOnXOffChars afterwards to keep other characters.
  if (dcb.fInX) {
    dcb.XoffLim = uint16_t(inSize_ - bufferFull);
    dcb.XonLim = bufferResume;
  }
  if (dcb.fOutX || dcb.fInX) {
    dcb.XonChar = 17;
    dcb.XoffChar = 19;
  }
  return ApplyState(dcb);
}

void TLinkBaseDispatcher::SWFlowDisable() {
  std::lock_guard lock(lineLock_);
  TDCB dcb;
  if (!device_ || !device_->GetState(dcb)) return;
  dcb.fOutX = dcb.fInX = false;
  ApplyState(dcb);
}

void TLinkBaseDispatcher::SetXOnXOffChars(char xon, char xoff) {
  std::lock_guard lock(lineLock_);
  TDCB dcb;
  if (!device_ || !device_->GetState(dcb)) return;
  dcb.XonChar = xon;
  dcb.XoffChar = xoff;
  ApplyState(dcb);
}

void TLinkBaseDispatcher::GetFlowOptions(uint8_t& hw, uint8_t& sw, char& xon, char& xoff) {
  std::lock_guard lock(lineLock_);
  TDCB dcb;
  if (device_) device_->GetState(dcb);
  // Rebuilt from the device state, not from the flags. With RS-485 on, RTS reads back as toggle,
  // so hfUseRTS is absent even though rtsHandshake_ is set.
  hw = uint8_t((dcb.fDtrControl == DTR_CONTROL_HANDSHAKE ? hfUseDTR : 0) |
               (dcb.fRtsControl == RTS_CONTROL_HANDSHAKE ? hfUseRTS : 0) | (dcb.fOutxDsrFlow ? hfRequireDSR : 0) |
               (dcb.fOutxCtsFlow ? hfRequireCTS : 0));
  sw = uint8_t((dcb.fOutX ? sfTransmitFlow : 0) | (dcb.fInX ? sfReceiveFlow : 0));
  xon = dcb.XonChar;
  xoff = dcb.XoffChar;
}

int TLinkBaseDispatcher::SetupQueues(uint16_t inSize, uint16_t outSize) {
  if (!device_) return ecCommNotOpen;
  inSize_ = inSize;  // the output ring keeps the size it got at open
  return device_->Setup(inSize, outSize) ? 0 : -int(GetLastError());
}

void TLinkBaseDispatcher::RefreshModemStatus() {
  uint32_t lines = 0;
  if (!device_ || !device_->GetModemStatus(lines)) return;
  // The current high bits are compared with the last ones seen. Each change of CTS, DSR or DCD
  // sets its delta flag, and RING going from on to off sets ringSeen_, which keeps msTrailingRI
  // set until GetModemStatus clears it. Callers hold lineLock_.
  uint8_t now = uint8_t(lines & 0xF0), before = modemStatus_ & 0xF0;
  uint8_t changes = 0;
  if ((now ^ before) & MS_CTS_ON) changes |= msDeltaCTS;
  if ((now ^ before) & MS_DSR_ON) changes |= msDeltaDSR;
  if ((now ^ before) & MS_RLSD_ON) changes |= msDeltaDCD;
  if ((before & MS_RING_ON) && !(now & MS_RING_ON)) ringSeen_ = true;
  if (ringSeen_) changes |= msTrailingRI;
  // Delta bits accumulate across calls until a reader clears them.
  modemStatus_ = uint8_t(now | (modemStatus_ & 0x0F) | changes);
}

void TLinkBaseDispatcher::RefreshLineErrors() {
  // Errors are ORed in, so each one stays until a reader clears it. Only the low five bits are
  // kept.
  if (device_) lineErrors_ |= uint16_t(device_->ClearError(nullptr) & 0x1F);
}

uint8_t TLinkBaseDispatcher::GetModemStatus() {
  std::lock_guard lock(lineLock_);
  RefreshModemStatus();
  uint8_t result = modemStatus_;
  // Reading clears the change flags, so the next call reports only changes made after this one.
  modemStatus_ &= 0xF0;
  ringSeen_ = false;
  return result;
}

uint16_t TLinkBaseDispatcher::GetLineError() {
  std::lock_guard lock(lineLock_);
  RefreshLineErrors();
  uint16_t e = lineErrors_;
  // Reading clears every error except break, which stays for CheckLineBreak. With several errors
  // pending, only the first is returned, in this order: buffer, overrun, parity, framing, break.
  lineErrors_ &= CE_BREAK;
  if (e & CE_RXOVER) return leBuffer;
  if (e & CE_OVERRUN) return leOverrun;
  if (e & CE_RXPARITY) return leParity;
  if (e & CE_FRAME) return leFraming;
  if (e & CE_BREAK) return leBreak;
  return leNone;
}

bool TLinkBaseDispatcher::CheckLineBreak() {
  std::lock_guard lock(lineLock_);
  RefreshLineErrors();
  bool seen = lineErrors_ & CE_BREAK;
  lineErrors_ &= uint16_t(~CE_BREAK);
  return seen;
}

void TLinkBaseDispatcher::SetRS485Mode(bool on) {
  std::lock_guard lock(lineLock_);
  // Stored even while closed. With a device open, ApplyState switches RTS to toggle at once.
  rs485_ = on;
  if (!device_) return;
  TDCB dcb;
  if (device_->GetState(dcb)) ApplyState(dcb);
}

void TLinkBaseDispatcher::SetThreadBoost(uint8_t boost) {
  std::lock_guard lock(lineLock_);
  threadBoost_ = boost;
}

// ---- Data ----

int TLinkBaseDispatcher::PutBlock(const void* data, uint32_t length) {
  bool queued;
  uint32_t lost = 0;
  {
    std::lock_guard lock(outLock_);
    if (out_.empty()) return ecCommNotOpen;
    uint64_t used = outWritten_ - outSent_;
    // All or nothing: a block larger than the free room is refused whole. Example: with outSize_
    // 1024 and 1000 bytes waiting, a 25-byte block is refused.
    if (length > outSize_ - used) return ecOutputBufferTooSmall;
    auto bytes = static_cast<const uint8_t*>(data);
    size_t at = size_t(outWritten_ % outSize_);
    size_t first = std::min<size_t>(length, outSize_ - at);
    std::memcpy(out_.data() + at, bytes, first);
    // The copy wraps: with outSize_ 1024, at 1020 and length 10, 4 bytes go to the end of the ring
    // and 6 to its start.
    std::memcpy(out_.data(), bytes + first, length - first);
    outWritten_ += length;
    dataWritten_ = dataWritten_ || length > 0;
    // With nothing queued or being written, the block goes to the driver at
    // once, without waking the output thread (a frame then leaves one thread
    // switch sooner); what the driver does not take is left to that thread.
    if (used == 0 && !outInFlight_ && device_ && length > 0 && !lost_) {
      long n = device_->Write(out_.data() + at, first, out_.data(), length - first);
      if (n > 0) outSent_ += uint64_t(n);
      // A write error is reported only after outLock_ is released, because ReportLost posts
      // messages and takes lineLock_.
      if (n < 0) lost = GetLastError();
    }
    queued = outSent_ != outWritten_;
    if (!queued) outDrained_.notify_all();
  }
  if (lost) ReportLost(lost);
  else if (queued) OutputQueued();
  // Logged and traced whole even when nothing has gone out yet.
  LogEvent(dtDispatch, dstWriteCom, length, data, length);
  TraceBytes('T', static_cast<const uint8_t*>(data), length);
  return 0;
}

bool TLinkBaseDispatcher::NextOutput(const uint8_t*& first, size_t& firstSize, const uint8_t*& second,
                                     size_t& secondSize, uint64_t& mark) {
  std::lock_guard lock(outLock_);
  uint64_t used = outWritten_ - outSent_;
  if (used == 0 || out_.empty()) return false;
  size_t at = size_t(outSent_ % outSize_);
  firstSize = std::min<size_t>(size_t(used), outSize_ - at);
  secondSize = size_t(used) - firstSize;
  first = out_.data() + at;
  second = out_.data();
  mark = outFlushes_;
  outInFlight_ = true;
  return true;
}

void TLinkBaseDispatcher::OutputSent(uint64_t mark, size_t count) {
  std::lock_guard lock(outLock_);
  outInFlight_ = false;
  // A flush while the run was being written already counted it gone.
  if (mark == outFlushes_) outSent_ += count;
  if (outSent_ == outWritten_) outDrained_.notify_all();
}

int TLinkBaseDispatcher::GetChar(char& c) {
  bool room = false;
  {
    std::lock_guard lock(rxLock_);
    if (rx_.empty()) return ecCommNotOpen;
    // During a peek delivery, bytes are only looked at: peek_ advances while rxRead_ stays, and
    // EndDelivery decides what is consumed.
    if (peekMode_) {
      if (rxRead_ + peek_ >= rxWritten_) return ecBufferIsEmpty;
      c = char(rx_[(rxRead_ + peek_) % RxRingSize]);
      ++peek_;
    } else {
      if (rxRead_ == rxWritten_) return ecBufferIsEmpty;
      // Reading from a full ring frees room the dispatch thread may be waiting for, so that thread
      // is woken after the lock is released.
      room = rxWritten_ - rxRead_ == RxRingSize;
      c = char(rx_[rxRead_ % RxRingSize]);
      ++rxRead_;
    }
  }
  if (room) RoomAvailable();
  TraceBytes('R', reinterpret_cast<const uint8_t*>(&c), 1);
  return 0;
}

int TLinkBaseDispatcher::PeekChar(char& c, uint32_t n) {
  std::lock_guard lock(rxLock_);
  if (rx_.empty()) return ecCommNotOpen;
  // n counts from the byte GetChar would return next, in either mode, and nothing moves.
  uint64_t at = rxRead_ + (peekMode_ ? peek_ : 0) + n;
  if (at >= rxWritten_) return ecBufferIsEmpty;
  c = char(rx_[at % RxRingSize]);
  return 0;
}

uint32_t TLinkBaseDispatcher::InBuffUsed() {
  std::lock_guard lock(rxLock_);
  // Bytes already peeked count as gone.
  return uint32_t(rxWritten_ - rxRead_) - (peekMode_ ? peek_ : 0);
}

bool TLinkBaseDispatcher::CharReady() { return InBuffUsed() > 0; }

uint32_t TLinkBaseDispatcher::OutBuffUsed() {
  std::lock_guard lock(outLock_);
  return uint32_t(outWritten_ - outSent_);
}

uint32_t TLinkBaseDispatcher::OutBuffFree() {
  std::lock_guard lock(outLock_);
  // 0 while the port is closed.
  return out_.empty() ? 0 : outSize_ - uint32_t(outWritten_ - outSent_);
}

int TLinkBaseDispatcher::FlushInBuffer() {
  int r = 0;
  // The driver is purged first. A purge failure is returned, but the ring is emptied anyway.
  if (device_ && !device_->Purge(PURGE_RXABORT | PURGE_RXCLEAR)) r = -int(GetLastError());
  {
    std::lock_guard lock(rxLock_);
    if (peekMode_)
      peek_ = uint32_t(rxWritten_ - rxRead_);  // all offered counts as taken
    else
      rxRead_ = rxWritten_;
    // rxNoted_ catches up, so CheckAvail offers nothing until new bytes arrive.
    rxNoted_ = rxWritten_;
  }
  {
    std::lock_guard lock(lineLock_);
    // Partial trigger matches are dropped, since the bytes they began on are gone.
    for (auto& t : data_) t.Progress.clear();
  }
  // Wakes the dispatch thread in case the ring had been full.
  RoomAvailable();
  return r;
}

int TLinkBaseDispatcher::FlushOutBuffer() {
  {
    std::lock_guard lock(outLock_);
    // Everything queued counts as sent. The new flush count makes OutputSent ignore a run the
    // output thread was writing.
    outSent_ = outWritten_;
    ++outFlushes_;
    // Wakes SetLine's drain wait.
    outDrained_.notify_all();
  }
  int r = 0;
  if (device_ && !device_->Purge(PURGE_TXABORT | PURGE_TXCLEAR)) r = -int(GetLastError());
  OutputQueued();  // a writer waiting for room must see the ring empty
  return r;
}

// ---- Reading and notifications ----

bool TLinkBaseDispatcher::RxRoom() {
  std::lock_guard lock(rxLock_);
  // False while the port is closed, so the dispatch thread then stops polling for input.
  return !rx_.empty() && rxWritten_ - rxRead_ < RxRingSize;
}

bool TLinkBaseDispatcher::ReadStep() {
  // Reads until the driver has nothing left, the ring is full or the device fails; it returns
  // false only on a read error. Each read asks for no more than the ring's free room, and the
  // buffer is as large as the ring, so the copy always fits.
  uint8_t buffer[RxRingSize];
  for (;;) {
    uint32_t room;
    {
      std::lock_guard lock(rxLock_);
      if (rx_.empty()) return true;
      room = RxRingSize - uint32_t(rxWritten_ - rxRead_);
    }
    if (room == 0) return true;  // the driver keeps the rest until there is room
    // The device is read without rxLock_, so the owner's thread can take bytes meanwhile.
    long n = device_->Read(buffer, room);
    if (n < 0) return false;
    if (n == 0) return true;
    {
      std::lock_guard lock(rxLock_);
      size_t at = size_t(rxWritten_ % RxRingSize);
      size_t first = std::min<size_t>(size_t(n), RxRingSize - at);
      std::memcpy(rx_.data() + at, buffer, first);
      std::memcpy(rx_.data(), buffer + first, size_t(n) - first);
      rxWritten_ += uint64_t(n);
    }
    LogEvent(dtDispatch, dstReadCom, uint32_t(n), buffer, uint32_t(n));
    // Triggers see the bytes only once they are in the ring, so the owner handling a trigger
    // message finds them there.
    ScanData(buffer, size_t(n));
  }
}

void TLinkBaseDispatcher::ScanData(const uint8_t* bytes, size_t length) {
  std::vector<std::pair<uint16_t, uint16_t>> hits;  // handle, length
  {
    std::lock_guard lock(lineLock_);
    if (data_.empty()) return;
    // Each byte is fed to every trigger, newest first, so triggers completing on the same byte are
    // reported newest first.
    for (size_t i = 0; i < length; ++i)
      for (auto it = data_.rbegin(); it != data_.rend(); ++it)
        if (it->Feed(bytes[i])) {
          // Hit is cleared at once, since the message carries the event.
          it->Hit = false;
          hits.emplace_back(it->Handle, uint16_t(it->Match.size()));
        }
  }
  // Post takes lineLock_ itself, so messages go out only after the scan's lock is released.
  for (auto [handle, size] : hits) {
    LogEvent(dtTrigger, dstData, handle);
    Post(TriggerDataMessage, handle, size);
  }
}

void TLinkBaseDispatcher::CheckAvail() {
  uint32_t used;
  {
    std::lock_guard lock(rxLock_);
    uint16_t level = availLevel_;
    used = uint32_t(rxWritten_ - rxRead_);
    // Only one TriggerAvailMessage is outstanding at a time. Nothing is posted while one is
    // unanswered, during a delivery, while delivery is off, with level 0, below the level, or when
    // no byte arrived since the last offer (rxNoted_).
    if (!deliveryOn_ || rx_.empty() || availPosted_ || inDelivery_ || level == 0 || used < level ||
        rxWritten_ <= rxNoted_)
      return;
    availPosted_ = true;
  }
  std::vector<HWND> windows;
  {
    std::lock_guard lock(lineLock_);
    windows = windows_;
  }
  bool posted = false;
  // used is the count at check time; BeginAvail counts again.
  for (HWND w : windows) posted = PostMessage(w, TriggerAvailMessage, used, MessageParam(0)) || posted;
  // If no window took the message, the flag is cleared so a later check can try again.
  if (!posted) {
    std::lock_guard lock(rxLock_);
    availPosted_ = false;
  }
}

// Clears the posted flag and checks the level against the ring as it is now. If the level is still
// met, it starts a peek delivery of every waiting byte; 0 means nothing was offered. A delivery
// started here blocks further offers until EndDelivery.
uint32_t TLinkBaseDispatcher::BeginAvail() {
  uint32_t used;
  {
    std::lock_guard lock(rxLock_);
    availPosted_ = false;
    used = uint32_t(rxWritten_ - rxRead_);
    uint16_t level = availLevel_;
    if (rx_.empty() || inDelivery_ || used == 0 || level == 0 || used < level) return 0;
    rxNoted_ = rxWritten_;
    inDelivery_ = peekMode_ = true;
    peek_ = 0;
    offered_ = used;
  }
  LogEvent(dtTrigger, dstAvail, used);
  return used;
}

// Starts a delivery outside the avail trigger. offered_ is 0, so in peek mode EndDelivery always
// reports everything taken.
void TLinkBaseDispatcher::BeginDelivery(bool peek) {
  std::lock_guard lock(rxLock_);
  inDelivery_ = true;
  peekMode_ = peek;
  peek_ = offered_ = 0;
}

bool TLinkBaseDispatcher::EndDelivery() {
  bool all, room = false;
  {
    std::lock_guard lock(rxLock_);
    // all is false when peek mode took fewer bytes than were offered. Example: 100 offered and 60
    // read with GetChar: rxRead_ advances by 60, 40 stay in the ring, and false is returned.
    all = !peekMode_ || peek_ >= offered_;
    if (peekMode_) {
      // Room is signalled only when the ring was full and something was taken.
      room = rxWritten_ - rxRead_ == RxRingSize && peek_ > 0;
      // Clamped so rxRead_ never passes rxWritten_.
      rxRead_ += std::min<uint64_t>(peek_, rxWritten_ - rxRead_);
    }
    inDelivery_ = peekMode_ = false;
    peek_ = offered_ = 0;
  }
  if (room) RoomAvailable();
  return all;
}

bool TLinkBaseDispatcher::InDelivery() {
  std::lock_guard lock(rxLock_);
  return inDelivery_;
}

void TLinkBaseDispatcher::RegisterWndTriggerHandler(HWND wnd) {
  {
    std::lock_guard lock(lineLock_);
    // A window already registered changes nothing.
    if (std::find(windows_.begin(), windows_.end(), wnd) != windows_.end()) return;
    windows_.push_back(wnd);
    // Any registration turns delivery on, whatever portWantsDelivery_ says.
    deliveryOn_ = true;
  }
  {
    std::lock_guard lock(rxLock_);
    rxNoted_ = rxRead_;  // what waits now has not been offered to this window
  }
  LogEvent(dtTriggerHandlerAlloc, dstWndHandler, uint32_t(wnd));
  CheckAvail();
}

void TLinkBaseDispatcher::DeregisterWndTriggerHandler(HWND wnd) {
  {
    std::lock_guard lock(lineLock_);
    auto it = std::find(windows_.begin(), windows_.end(), wnd);
    if (it == windows_.end()) return;
    windows_.erase(it);
    // With one window left, delivery stays on only if the port asked for it; with two or more
    // windows it stays on.
    deliveryOn_ = !windows_.empty() && (portWantsDelivery_ || windows_.size() >= 2);
  }
  LogEvent(dtTriggerHandlerDispose, dstWndHandler, uint32_t(wnd));
}

// update 1 sets the port's request and turns delivery on; 2 clears it and keeps delivery only with
// two or more windows; any other value recomputes. Without windows, delivery is always off.
void TLinkBaseDispatcher::UpdateHandlerFlags(int update) {
  bool was, on;
  {
    std::lock_guard lock(lineLock_);
    if (update == 1) portWantsDelivery_ = true;
    if (update == 2) portWantsDelivery_ = false;
    bool some = windows_.size() >= 2;
    on = update == 1 ? true : update == 2 ? some : (some || portWantsDelivery_);
    on = on && !windows_.empty();
    // exchange returns the previous state, so the rest runs only on an off-to-on change.
    was = deliveryOn_.exchange(on);
  }
  if (on && !was) {
    // Bytes that came while nobody listened are offered now, not when more
    // arrive.
    {
      std::lock_guard lock(rxLock_);
      rxNoted_ = rxRead_;
    }
    CheckAvail();
  }
}

void TLinkBaseDispatcher::SetTriggerAvailLevel(uint16_t level) {
  availLevel_ = level;
  LogEvent(dtTriggerDataChange, dstAvailTrigger, level);
  // Checked at once, so bytes already waiting at the new level are offered without waiting for
  // more.
  CheckAvail();
}

// ---- Triggers ----

uint16_t TLinkBaseDispatcher::NewHandle(uint8_t kind) {
  // A handle holds a counter in its upper bits and the kind in the low three bits; 0 means none
  // are left. Example: nextHandle_ 5 with kind 2 gives 5 << 3 | 2 = 42. The counter stops below
  // 0x1FFF, so one InitPort allows at most 8190 handles.
  if (nextHandle_ >= 0x1FFF) return 0;
  return uint16_t((nextHandle_++ << 3) | kind);
}

int TLinkBaseDispatcher::AddDataTrigger(const std::string& match, bool ignoreCase) {
  // Both empty and over-long patterns give ecTriggerTooLong.
  if (match.empty() || match.size() > MaxTriggerLen) return ecTriggerTooLong;
  std::lock_guard lock(lineLock_);
  uint16_t handle = NewHandle(0);
  if (!handle) return ecNoMoreTriggers;
  TDataTrigger t;
  t.Handle = handle;
  t.IgnoreCase = ignoreCase;
  t.Match = match;
  // Stored upper-cased, and Feed upper-cases each byte to match.
  if (ignoreCase)
    for (char& c : t.Match) c = char(std::toupper((unsigned char)c));
  data_.push_back(std::move(t));
  return handle;
}

int TLinkBaseDispatcher::AddTimerTrigger() {
  std::lock_guard lock(lineLock_);
  uint16_t handle = NewHandle(0);
  if (!handle) return ecNoMoreTriggers;
  // Starts inactive until SetTimerTrigger activates it.
  timers_.push_back({handle, {}, 0, false});
  return handle;
}

int TLinkBaseDispatcher::SetTimerTrigger(uint16_t handle, uint64_t ticks, bool activate) {
  {
    std::lock_guard lock(lineLock_);
    auto t = std::find_if(timers_.begin(), timers_.end(), [&](auto& x) { return x.Handle == handle; });
    if (t == timers_.end()) return ecBadTriggerHandle;
    t->Ticks = ticks;
    NewTimer(t->Timer, ticks);
    t->Active = activate;
    // Set without looking at activate; PeriodicNeeded clears it again once no trigger is active.
    periodic_ = true;
  }
  // Wakes the dispatch thread so its next poll uses the 50 ms timeout.
  WakeDispatch();
  return 0;
}

int TLinkBaseDispatcher::AddStatusTrigger(TStatusTriggerKind kind) {
  if (kind < stModem || kind > stOutSent) return ecBadArgument;
  std::lock_guard lock(lineLock_);
  // The kind is coded into the handle itself.
  uint16_t handle = NewHandle(kind);
  if (!handle) return ecNoMoreTriggers;
  status_.push_back({handle, 0, false, false});
  return handle;
}

int TLinkBaseDispatcher::SetStatusTrigger(uint16_t handle, uint16_t value, bool activate) {
  {
    std::lock_guard lock(lineLock_);
    auto t = std::find_if(status_.begin(), status_.end(), [&](auto& x) { return x.Handle == handle; });
    if (t == status_.end()) return ecBadTriggerHandle;
    // For a modem trigger, Value's low byte is the expected status and its high byte the bits to
    // watch (see FireStatusTrigger).
    t->Value = value;
    t->Active = activate;
    periodic_ = true;
  }
  WakeDispatch();
  return 0;
}

int TLinkBaseDispatcher::RemoveTrigger(uint16_t handle) {
  std::lock_guard lock(lineLock_);
  auto drop = [&](auto& list) {
    auto it = std::find_if(list.begin(), list.end(), [&](const auto& t) { return t.Handle == handle; });
    if (it == list.end()) return false;
    list.erase(it);
    return true;
  };
  // Searches data, then timer, then status triggers; the first list holding the handle loses it.
  if (drop(data_) || drop(timers_) || drop(status_)) return 0;
  return ecBadTriggerHandle;
}

void TLinkBaseDispatcher::StatusTriggerHandled(uint16_t handle) {
  std::lock_guard lock(lineLock_);
  // Clears Pending so the trigger can fire again; until then it is skipped.
  for (auto& t : status_)
    if (t.Handle == handle) t.Pending = false;
}

bool TLinkBaseDispatcher::PeriodicNeeded() {
  // Read without the lock as a quick test. It stays set until a check under the lock finds no
  // active timer or status trigger.
  if (!periodic_) return false;
  std::lock_guard lock(lineLock_);
  bool any = std::any_of(timers_.begin(), timers_.end(), [](auto& t) { return t.Active; }) ||
             std::any_of(status_.begin(), status_.end(), [](auto& t) { return t.Active; });
  periodic_ = any;
  return any;
}

// Fires at most one status trigger per call, the first in list order, and marks it pending;
// DispatchStep repeats the call until none fires. Modem status and line errors are refreshed at
// most once per call.
bool TLinkBaseDispatcher::FireStatusTrigger() {
  uint16_t handle = 0, data = 0;
  {
    std::lock_guard lock(lineLock_);
    bool modem = false, line = false;
    for (auto& t : status_) {
      if (!t.Active || t.Pending) continue;
      bool fire = false;
      switch (t.Kind()) {
        case stModem:
          if (!modem) RefreshModemStatus(), modem = true;
          // Fires when a watched bit differs from its expected value. Example: Value 0x1010
          // watches bit 0x10 and expects it set; status 0x00 gives (0x10 ^ 0x00) & 0x10 = 0x10, so
          // it fires.
          fire = ((t.Value & 0xFF) ^ modemStatus_) & (t.Value >> 8);
          data = modemStatus_;
          break;
        case stLine:
          if (!line) RefreshLineErrors(), line = true;
          // Fires on any line error in Value's mask. The errors are not cleared here.
          fire = t.Value & lineErrors_;
          data = lineErrors_;
          break;
        case stOutBuffFree: {
          // OutBuffFree, OutBuffUsed and the stOutSent case take outLock_ while lineLock_ is held,
          // so here lineLock_ comes first.
          uint32_t free = OutBuffFree();
          fire = free >= t.Value;
          data = uint16_t(free);
          break;
        }
        case stOutBuffUsed: {
          uint32_t used = OutBuffUsed();
          fire = used <= t.Value;
          data = uint16_t(used);
          break;
        }
        case stOutSent: {
          std::lock_guard out(outLock_);
          // dataWritten_ is set by PutBlock and consumed here, so the trigger fires once per batch
          // of writes.
          fire = dataWritten_;
          dataWritten_ = false;
          break;
        }
        default: break;
      }
      if (fire) {
        t.Pending = true;
        handle = t.Handle;
        break;
      }
    }
  }
  if (!handle) return false;
  LogEvent(dtTrigger, dstStatus, handle);
  Post(TriggerStatusMessage, handle, data);
  return true;
}

bool TLinkBaseDispatcher::FireTimerTrigger() {
  uint16_t handle = 0;
  {
    std::lock_guard lock(lineLock_);
    // Fires one expired timer per call and deactivates it, so it fires once until SetTimerTrigger
    // activates it again.
    for (auto& t : timers_)
      if (t.Active && TimerExpired(t.Timer)) {
        t.Active = false;
        handle = t.Handle;
        break;
      }
  }
  if (!handle) return false;
  LogEvent(dtTrigger, dstTimer, handle);
  Post(TriggerTimerMessage, handle, 0);
  return true;
}

void TLinkBaseDispatcher::DispatchStep() {
  // Reads first. On loss, it offers what came and reports the loss; otherwise it fires status and
  // timer triggers, then offers the bytes.
  bool present = ReadStep();
  if (!present || hangup_) {
    // What arrived before the hang-up is still offered.
    CheckAvail();
    // A hang-up with the device still readable reports ERROR_DEVICE_NOT_CONNECTED; a read failure
    // reports the system error.
    ReportLost(present ? ERROR_DEVICE_NOT_CONNECTED : GetLastError());
    return;
  }
  if (periodic_) {
    while (FireStatusTrigger()) {
    }
    while (FireTimerTrigger()) {
    }
  }
  CheckAvail();
}

void TLinkBaseDispatcher::SaveTriggers(TTriggerSave& save) {
  std::lock_guard lock(lineLock_);
  save.Valid = true;
  save.AvailLevel = availLevel_;
  save.NextHandle = nextHandle_;
  save.Timers = timers_;
  save.Data = data_;
  save.Status = status_;
  // Pending is dropped in the copy, so restored status triggers can fire again.
  for (auto& t : save.Status) t.Pending = false;
}

void TLinkBaseDispatcher::RestoreTriggers(const TTriggerSave& save) {
  {
    std::lock_guard lock(lineLock_);
    // The counter never goes back, so new handles do not repeat saved ones.
    nextHandle_ = std::max(nextHandle_, save.NextHandle);
    timers_ = save.Timers;
    data_ = save.Data;
    status_ = save.Status;
    // Active timers restart their full period from now.
    for (auto& t : timers_)
      if (t.Active) NewTimer(t.Timer, t.Ticks);
    periodic_ = true;
  }
  WakeDispatch();
  // Applied last and outside lineLock_; it also checks waiting bytes at once.
  SetTriggerAvailLevel(save.AvailLevel);
}

// ---- Trace and log ----

std::atomic<bool>& TLinkBaseDispatcher::HistoryOn(THistoryChannel channel) {
  return channel == THistoryChannel::Trace ? traceOn_ : logOn_;
}

int TLinkBaseDispatcher::InitHistory(THistoryChannel channel, uint32_t size) {
  std::lock_guard lock(historyLock_);
  int r = 0;
  if (channel == THistoryChannel::Trace)
    r = trace_.Init(size);  // refuses a size beyond its maximum
  else
    log_.Init(std::min(size, TLinkLog::MaxSize));
  // The log takes any size, capped at TLinkLog::MaxSize. Only the trace can refuse a size, and
  // recording then stays off.
  if (r == 0) HistoryOn(channel) = true;
  return r;
}

int TLinkBaseDispatcher::WriteHistory(THistoryChannel channel, const std::string& name, bool append, bool hex,
                                      bool allHex) {
  std::string text;
  {
    std::lock_guard lock(historyLock_);
    if (channel == THistoryChannel::Trace) {
      text = trace_.Text(hex, allHex);
      // The text is built and the buffer discarded under the lock; the file is written afterwards,
      // without it. Recording stops in every case.
      trace_.Discard();
    } else {
      // An empty log writes no file, not even its header.
      if (log_.Allocated() && !log_.Entries().empty())
        text = TLinkLog::Header(DeviceName, NowText()) + log_.Text(hex, allHex);
      log_.Discard();
    }
    HistoryOn(channel) = false;
  }
  // Nothing to write counts as success.
  if (text.empty()) return 0;
  return WriteLinkFile(LinkFilePath(name), text, append);
}

void TLinkBaseDispatcher::ClearHistory(THistoryChannel channel) {
  std::lock_guard lock(historyLock_);
  if (channel == THistoryChannel::Trace)
    trace_.Clear();
  else
    log_.Clear();
}

void TLinkBaseDispatcher::AbortHistory(THistoryChannel channel) {
  std::lock_guard lock(historyLock_);
  if (channel == THistoryChannel::Trace)
    trace_.Discard();
  else
    log_.Discard();
  HistoryOn(channel) = false;
}

void TLinkBaseDispatcher::StartHistory(THistoryChannel channel) {
  std::lock_guard lock(historyLock_);
  // Turns on only a channel whose buffer is allocated.
  HistoryOn(channel) = channel == THistoryChannel::Trace ? trace_.Allocated() : log_.Allocated();
}

void TLinkBaseDispatcher::StopHistory(THistoryChannel channel) {
  std::lock_guard lock(historyLock_);
  HistoryOn(channel) = false;
}

std::string TLinkBaseDispatcher::TraceText(bool hex, bool allHex) {
  std::lock_guard lock(historyLock_);
  return trace_.Text(hex, allHex);
}

std::vector<TLinkLog::Entry> TLinkBaseDispatcher::LogEntries() {
  std::lock_guard lock(historyLock_);
  // Returns a copy taken under the lock.
  return log_.Entries();
}

// ---- TLinkWin32Dispatcher ----

TLinkWin32Dispatcher::TLinkWin32Dispatcher(TLinkCustomComPort* owner) : TLinkBaseDispatcher(owner) {}

TLinkWin32Dispatcher::~TLinkWin32Dispatcher() {
  // DonePort returns at once without a device, so the threads are stopped and the device closed
  // here as well. Both calls do nothing when already done.
  DonePort();
  StopDispatcher();
  CloseCom();
}

std::unique_ptr<TCommDevice> TLinkWin32Dispatcher::OpenDevice(const std::string& name) { return CommOpen(name); }

int TLinkWin32Dispatcher::OpenCom(const std::string& name, uint16_t, uint16_t) {
  device_ = OpenDevice(name);
  // Returns the device's poll descriptor, or -1 when the open failed; InitPort turns -1 into the
  // negated last error.
  return device_ ? device_->PollHandle() : -1;
}

int TLinkWin32Dispatcher::CloseCom() {
  device_.reset();
  return 0;
}

int TLinkWin32Dispatcher::ProcessCommunications() {
  // Only yields the processor, since the threads do the work.
  sched_yield();
  return 0;
}

void TLinkWin32Dispatcher::RoomAvailable() {
  // A no-op after StopDispatcher, when the descriptor is -1.
  if (roomFd_ >= 0) SetEvent(roomFd_);
}

void TLinkWin32Dispatcher::WakeDispatch() {
  if (comFd_ >= 0) SetEvent(comFd_);
}

void TLinkWin32Dispatcher::OutputQueued() {
  if (outFd_ >= 0) SetEvent(outFd_);
  // After a loss, the kill event is set too, so the com thread leaves its wait.
  if (kill_ && killFd_ >= 0) SetEvent(killFd_);
}

void TLinkWin32Dispatcher::Boost(std::atomic<int>& tid, int boost) {
  int t = tid.load();
  // Raising priority needs CAP_SYS_NICE; without it the threads keep the
  // normal one, which is what the program asks for by default anyway.
  if (t > 0) setpriority(PRIO_PROCESS, id_t(t), -boost);
}

void TLinkWin32Dispatcher::SetThreadBoost(uint8_t boost) {
  TLinkBaseDispatcher::SetThreadBoost(boost);
  Boost(comTid_, boost);
  Boost(dispatchTid_, boost);
  Boost(outputTid_, boost);
}

void TLinkWin32Dispatcher::StartDispatcher() {
  // Throws while threads from an earlier start have not been stopped.
  if (started_) throw ELinkException("Dispatcher already started");
  killFd_ = NewEvent();
  comFd_ = NewEvent();
  roomFd_ = NewEvent();
  outFd_ = NewEvent();
  kill_ = false;
  hangup_ = false;
  started_ = true;
  // running_ counts the live threads; each one decrements it as it ends.
  running_ = 3;
  // The threads start only after every descriptor and flag they read is set.
  com_ = std::thread(&TLinkWin32Dispatcher::ComThread, this);
  dispatch_ = std::thread(&TLinkWin32Dispatcher::DispatchThread, this);
  output_ = std::thread(&TLinkWin32Dispatcher::OutputThread, this);
}

void TLinkWin32Dispatcher::StopDispatcher() {
  if (!started_) return;
  // The threads never wait for the owner's thread, so they end as soon as
  // they see the signal; no lock is held while joining them.
  kill_ = true;
  SetEvent(killFd_);
  if (com_.joinable()) com_.join();
  if (dispatch_.joinable()) dispatch_.join();
  if (output_.joinable()) output_.join();
  // The descriptors are closed only after all three threads have joined, since each thread polls
  // them.
  CloseEvent(killFd_);
  CloseEvent(comFd_);
  CloseEvent(roomFd_);
  CloseEvent(outFd_);
  started_ = false;
}

// On Linux the wait for received bytes is the poll on the port, and the
// thread that reads is the one that waits: the dispatch thread. The com
// thread keeps the rest of what the port reports: a hang-up or a device
// error, which it hands to the dispatch thread (the bytes that came before
// still go to the owner, then the loss).
void TLinkWin32Dispatcher::ComThread() {
  comTid_ = int(gettid());
  const int device = device_->PollHandle();
  while (!kill_) {
    // With no events requested, poll still reports POLLHUP, POLLERR and POLLNVAL, so the thread
    // waits only for those or for the kill event.
    pollfd fds[2] = {{device, 0, 0}, {killFd_, POLLIN, 0}};
    PollRetry(fds, 2, -1);
    if (kill_) break;
    if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
      hangup_ = true;
      // Wakes the dispatch thread, which reads what remains and then reports the loss.
      SetEvent(comFd_);
      break;
    }
  }
  comTid_ = 0;
  --running_;
}

void TLinkWin32Dispatcher::DispatchThread() {
  dispatchTid_ = int(gettid());
  const int device = device_->PollHandle();
  while (!kill_) {
    // With the ring full the bytes stay in the driver (its flow control then
    // holds the sender back) until the owner has taken some.
    short wanted = RxRoom() ? POLLIN : 0;
    pollfd fds[4] = {{device, wanted, 0}, {comFd_, POLLIN, 0}, {roomFd_, POLLIN, 0}, {killFd_, POLLIN, 0}};
    // With an active timer or status trigger, the poll times out every 50 ms so they get checked;
    // otherwise it waits for input, a wake-up or the end.
    PollRetry(fds, 4, PeriodicNeeded() ? 50 : -1);
    if (kill_) break;
    // The wake-ups are consumed here, so one signal does not make the next poll return at once.
    if (fds[1].revents) ResetEvent(comFd_);
    if (fds[2].revents) ResetEvent(roomFd_);
    if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) hangup_ = true;
    // DispatchStep runs after every wake, timeout included, whichever descriptor woke the poll.
    DispatchStep();
    if (LostError()) break;
  }
  dispatchTid_ = 0;
  --running_;
}

void TLinkWin32Dispatcher::OutputThread() {
  outputTid_ = int(gettid());
  const int device = device_->PollHandle();
  while (!kill_) {
    const uint8_t *first, *second;
    size_t firstSize, secondSize;
    uint64_t mark;
    if (!NextOutput(first, firstSize, second, secondSize, mark)) {
      pollfd fds[2] = {{outFd_, POLLIN, 0}, {killFd_, POLLIN, 0}};
      PollRetry(fds, 2, -1);
      // Reset after the wait: a signal set before the poll still wakes it, because the counter
      // stays set until read.
      ResetEvent(outFd_);
      continue;
    }
    long n = device_->Write(first, firstSize, second, secondSize);
    // A negative count is recorded as 0 bytes sent.
    OutputSent(mark, size_t(std::max(n, 0L)));
    // After a partial write, the loop goes straight back for the rest.
    if (n > 0) continue;
    if (n < 0) {
      ReportLost(GetLastError());
      break;
    }
    // The driver's queue is full (a stalled line, flow control): wait for
    // room, a flush or the end.
    pollfd fds[3] = {{device, POLLOUT, 0}, {outFd_, POLLIN, 0}, {killFd_, POLLIN, 0}};
    // New data or a flush also wakes this wait, so the loop reads the ring again.
    PollRetry(fds, 3, -1);
    if (fds[1].revents) ResetEvent(outFd_);
  }
  outputTid_ = 0;
  --running_;
}

// ---- TLinkTAPI32Dispatcher ----

TLinkTAPI32Dispatcher::TLinkTAPI32Dispatcher(TLinkCustomComPort* owner, int comHandle)
    : TLinkWin32Dispatcher(owner), comHandle_(comHandle) {}

std::unique_ptr<TCommDevice> TLinkTAPI32Dispatcher::OpenDevice(const std::string&) {
  if (comHandle_ < 0) {
    // With no call handle, the open fails with error code 2007, which InitPort returns negated.
    SetLastError(2007);
    return nullptr;
  }
  // The call's provider watches its data for the end of the call.
  return TapiOpenCallDevice(comHandle_);
}

bool TLinkTAPI32Dispatcher::HandleState(TDCB& dcb) {
  // Reads the state through a second device on the same handle, which is dropped when the call
  // returns.
  auto device = CommOpenHandle(comHandle_);
  return device && device->GetState(dcb);
}
