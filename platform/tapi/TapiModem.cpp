#include "platform/tapi/TapiModem.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <QTimer>
#include <atomic>
#include <cerrno>
#include <deque>

#include "platform/comm/ComPorts.h"
#include "platform/rtl/Text.h"
#include "platform/win/Registry.h"

namespace {

const char* const kLinesKey = "Software\\Brenmar\\Link\\TAPI";
constexpr char DLE = 0x10;
const std::string kNoCarrier = "\r\nNO CARRIER\r\n";

// The device a port reads a modem's data call through: the modem's own,
// with the NO CARRIER that ends the call noted as it passes.
class TModemDataDevice : public TCommDevice {
public:
  TModemDataDevice(std::unique_ptr<TCommDevice> device, std::shared_ptr<std::atomic<bool>> noCarrier)
      : device_(std::move(device)), noCarrier_(std::move(noCarrier)) {}
  int PollHandle() const override { return device_->PollHandle(); }
  std::string Path() const override { return device_->Path(); }
  long Read(void* buffer, size_t size) override {
    long n = device_->Read(buffer, size);
    if (n > 0 && scanner_.Feed(static_cast<const char*>(buffer), size_t(n))) noCarrier_->store(true);
    return n;
  }
  long Write(const void* first, size_t firstSize, const void* second, size_t secondSize) override {
    return device_->Write(first, firstSize, second, secondSize);
  }
  bool GetState(TDCB& dcb) override { return device_->GetState(dcb); }
  bool SetState(const TDCB& dcb) override { return device_->SetState(dcb); }
  bool Setup(uint32_t inSize, uint32_t outSize) override { return device_->Setup(inSize, outSize); }
  bool Escape(uint32_t function) override { return device_->Escape(function); }
  bool Purge(uint32_t flags) override { return device_->Purge(flags); }
  uint32_t ClearError(TComStat* stat) override { return device_->ClearError(stat); }
  bool GetModemStatus(uint32_t& status) override { return device_->GetModemStatus(status); }
  bool SetRS485(bool on) override { return device_->SetRS485(on); }
  bool Drain(unsigned timeoutMs) override { return device_->Drain(timeoutMs); }

private:
  std::unique_ptr<TCommDevice> device_;
  std::shared_ptr<std::atomic<bool>> noCarrier_;
  TCarrierLossScanner scanner_;  // the reading thread's alone
};

class TModemCall : public TTapiProviderCall {
public:
  TModemCall(const TTapiModems& owner, const TModemLineConfig& config) : owner_(owner), config_(config) {
    timer_.setSingleShot(true);
    QObject::connect(&timer_, &QTimer::timeout, [this] { TimedOut(); });
    QObject::connect(&watch_, &QTimer::timeout, [this] { Watch(); });
  }
  ~TModemCall() override {
    // Freed while still up: the modem is told to hang up before the port goes.
    if (fd_ >= 0 && phase_ != Phase::Idle) {
      DropDtr();
      Write("ATH\r");
    }
    Close();
  }

  int32_t Dial(const std::string& number, uint32_t mediaMode) override {
    voice_ = (mediaMode & LINEMEDIAMODE_AUTOMATEDVOICE) != 0;
    number_ = number;
    // The modem is held as a serial line is: ours alone for the call, and
    // no program we start inherits it.
    device_ = CommOpen(config_.Port);
    if (!device_) {
      FailureDetail = CommLastErrorDetail();
      return LINEERR_RESOURCEUNAVAIL;
    }
    fd_ = device_->PollHandle();
    // What the modem said before this call is no answer to its commands.
    device_->Purge(PURGE_TXCLEAR | PURGE_RXCLEAR);
    TDCB dcb;  // 8 data bits, no parity, DTR on
    dcb.BaudRate = 115200;
    device_->SetState(dcb);
    notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { ReadModem(); });
    commands_.push_back("ATE0V1");
    if (!Trim(config_.Init).empty()) {
      std::string init = Trim(config_.Init);
      commands_.push_back(StartsText("AT", init) ? init : "AT" + init);
    }
    if (voice_) commands_.push_back("AT+FCLASS=8");
    phase_ = Phase::Init;
    NextCommand();
    return 0;
  }

  void Drop() override {
    timer_.stop();
    commands_.clear();
    switch (phase_) {
      case Phase::Idle:
        State(LINECALLSTATE_IDLE, 0);
        return;
      case Phase::OnHook:
        notifier_->setEnabled(true);
        HangOnCleanLine();
        return;
      case Phase::Connected:
        if (!voice_) {
          notifier_->setEnabled(true);
          if (DropDtr()) {
            Hang();
          } else {
            // No DTR to drop: back to command mode with the escape.
            phase_ = Phase::Escape;
            QTimer::singleShot(owner_.GuardMs, [this, alive = alive_] {
              if (!*alive || phase_ != Phase::Escape) return;
              // Gone on hook before the watch could tell: no escape then.
              if (noCarrier_->load()) {
                HangOnCleanLine();
                return;
              }
              Write("+++");
              timer_.start(owner_.GuardMs + owner_.CommandTimeoutMs);
            });
          }
          return;
        }
        Hang();
        return;
      default:
        // Dialling or setting up: any character stops the modem, then ATH.
        Write("\r");
        Hang();
        return;
    }
  }

  int CommHandle() const override { return !voice_ && phase_ == Phase::Connected ? fd_ : -1; }

  std::unique_ptr<TCommDevice> OpenDataDevice() override {
    std::unique_ptr<TCommDevice> device = CommOpenHandle(CommHandle());
    if (!device) return nullptr;
    return std::make_unique<TModemDataDevice>(std::move(device), noCarrier_);
  }

  int32_t GenerateDigits(const std::string& digits) override {
    if (!voice_ || phase_ != Phase::Connected) return LINEERR_INVALCALLSTATE;
    std::string list;
    for (char d : digits) {
      if (!list.empty()) list += ',';
      list += d;
    }
    tones_.push_back(list);
    if (!busyTones_) SendTones();
    return 0;
  }

  int32_t MonitorDigits(bool) override { return voice_ ? 0 : LINEERR_INVALMEDIAMODE; }

private:
  // OnHook: the call ended by the modem's own doing; it waits for the
  // application's drop.
  enum class Phase { Init, Dialing, Connected, OnHook, Escape, Hanging, Idle };

  void State(uint32_t state, uint32_t mode) {
    if (Events) Events->CallState(state, mode);
  }

  bool DropDtr() {
    int bits = TIOCM_DTR;
    return ioctl(fd_, TIOCMBIC, &bits) == 0;
  }

  void Write(const std::string& text) {
    size_t done = 0;
    while (fd_ >= 0 && done < text.size()) {
      ssize_t n = ::write(fd_, text.data() + done, text.size() - done);
      if (n > 0) done += size_t(n);
      else if (n < 0 && errno != EAGAIN && errno != EINTR) break;
    }
  }

  void NextCommand() {
    if (commands_.empty()) {
      phase_ = Phase::Dialing;
      State(LINECALLSTATE_DIALTONE, 0);
      State(LINECALLSTATE_DIALING, 0);
      Write("ATD" + number_ + (voice_ ? ";\r" : "\r"));
      State(LINECALLSTATE_PROCEEDING, 0);
      timer_.start(owner_.DialTimeoutMs);
      return;
    }
    std::string command = commands_.front();
    commands_.pop_front();
    Write(command + "\r");
    timer_.start(owner_.CommandTimeoutMs);
  }

  void Hang() {
    phase_ = Phase::Hanging;
    Write("ATH\r");
    timer_.start(owner_.CommandTimeoutMs);
  }

  // A modem in command mode that a call's data (frames, an escape) may have
  // reached since it hung up: CR ends that line before "ATH".
  void HangOnCleanLine() {
    Write("\r");
    Hang();
  }

  void Ended(uint32_t state, uint32_t mode) {
    timer_.stop();
    phase_ = Phase::Idle;
    State(state, mode);
  }

  // The signs that a connected data call is over: the modem's NO CARRIER in
  // the data, the device gone, the carrier detect dropped.
  void Watch() {
    if (phase_ != Phase::Connected || voice_) {
      watch_.stop();
      return;
    }
    pollfd p{fd_, 0, 0};
    if (::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL))) {
      Close();
      Ended(LINECALLSTATE_DISCONNECTED, LINEDISCONNECTMODE_UNAVAIL);
      return;
    }
    if (!noCarrier_->load() && !(watchDcd_ && !Dcd())) return;
    watch_.stop();
    // The port still reads the line until the call is dropped, which hands
    // it back to the modem.
    phase_ = Phase::OnHook;
    State(LINECALLSTATE_DISCONNECTED, LINEDISCONNECTMODE_NORMAL);
  }

  // Whether the carrier detect is on; false where the port cannot tell.
  bool Dcd() const {
    int bits = 0;
    return ioctl(fd_, TIOCMGET, &bits) == 0 && (bits & TIOCM_CD);
  }

  void TimedOut() {
    switch (phase_) {
      case Phase::Init:
      case Phase::Dialing:
        Write("\r");
        Ended(LINECALLSTATE_DISCONNECTED, phase_ == Phase::Init ? LINEDISCONNECTMODE_UNAVAIL
                                                                : LINEDISCONNECTMODE_NOANSWER);
        break;
      case Phase::Escape:
        // No OK: the modem may have been in command mode already, with the
        // escape in its line.
        HangOnCleanLine();
        break;
      case Phase::Hanging:
        // A modem that does not answer is hung up as far as we can tell.
        Close();
        Ended(LINECALLSTATE_IDLE, 0);
        break;
      default:
        break;
    }
  }

  void SendTones() {
    if (tones_.empty()) {
      busyTones_ = false;
      return;
    }
    busyTones_ = true;
    Write("AT+VTS=" + tones_.front() + "\r");
    tones_.pop_front();
  }

  void ReadModem() {
    char buffer[256];
    for (;;) {
      ssize_t n = ::read(fd_, buffer, sizeof buffer);
      if (n <= 0) break;
      for (ssize_t i = 0; i < n; ++i) Byte(buffer[i]);
      // Once connected for data the port component reads the line.
      if (phase_ == Phase::Connected && !voice_) break;
    }
  }

  void Byte(char c) {
    if (phase_ == Phase::Connected && !voice_) return;  // data now belongs to the port
    if (dle_) {
      dle_ = false;
      Shielded(c);
      return;
    }
    if (c == DLE && voice_ && phase_ == Phase::Connected) {
      dle_ = true;
      return;
    }
    if (c == '\r' || c == '\n') {
      std::string line = Trim(text_);
      text_.clear();
      if (!line.empty()) Result(line);
      return;
    }
    text_ += c;
  }

  // A DLE-shielded report of the voice mode.
  void Shielded(char c) {
    if ((c >= '0' && c <= '9') || c == '*' || c == '#' || (c >= 'A' && c <= 'D')) {
      if (Events) Events->Digit(c);
    } else if (c == 'b') {
      Ended(LINECALLSTATE_DISCONNECTED, LINEDISCONNECTMODE_BUSY);
    } else if (c == 'l' || c == 'L') {
      // Loop current lost: the far end hung up.
      Ended(LINECALLSTATE_DISCONNECTED, LINEDISCONNECTMODE_NORMAL);
    }
  }

  void Result(const std::string& line) {
    std::string code = UpperCase(line);
    switch (phase_) {
      case Phase::Init:
        if (code == "OK") {
          timer_.stop();
          NextCommand();
        } else if (code == "ERROR") {
          Ended(LINECALLSTATE_DISCONNECTED, LINEDISCONNECTMODE_UNAVAIL);
        }
        break;
      case Phase::Dialing:
        if (StartsText("CONNECT", code) || (voice_ && (code == "VCON" || code == "OK"))) {
          timer_.stop();
          phase_ = Phase::Connected;
          if (!voice_) {
            // The data now belongs to the port component, reading the same
            // line; the end of the call is watched from here on.
            notifier_->setEnabled(false);
            noCarrier_->store(false);
            // A port that reports the carrier detect, and has it, says when it goes.
            watchDcd_ = Dcd();
            watch_.start(owner_.WatchMs);
          }
          State(LINECALLSTATE_CONNECTED, 0);
        } else if (code == "BUSY") {
          timer_.stop();
          phase_ = Phase::Idle;
          State(LINECALLSTATE_BUSY, 0);
        } else if (code == "NO DIALTONE" || code == "NO DIAL TONE") {
          Ended(LINECALLSTATE_DISCONNECTED, LINEDISCONNECTMODE_NODIALTONE);
        } else if (code == "NO ANSWER") {
          Ended(LINECALLSTATE_DISCONNECTED, LINEDISCONNECTMODE_NOANSWER);
        } else if (code == "NO CARRIER") {
          Ended(LINECALLSTATE_DISCONNECTED, LINEDISCONNECTMODE_UNAVAIL);
        } else if (code == "ERROR") {
          Ended(LINECALLSTATE_DISCONNECTED, LINEDISCONNECTMODE_UNAVAIL);
        }
        break;
      case Phase::Connected:
        // Voice command mode: the answers to AT+VTS, and the end of the call.
        if (code == "OK" || code == "ERROR") {
          if (busyTones_) {
            if (Events) Events->Generated(code == "OK" ? 0 : LINEERR_OPERATIONFAILED);
            SendTones();
          }
        } else if (code == "NO CARRIER") {
          Ended(LINECALLSTATE_DISCONNECTED, LINEDISCONNECTMODE_NORMAL);
        }
        break;
      case Phase::Escape:
        if (code == "OK") Hang();
        else if (code == "NO CARRIER") HangOnCleanLine();
        break;
      case Phase::Hanging:
        // An ERROR answers what stood in the command line before "ATH".
        if (code == "OK" || code == "NO CARRIER") Ended(LINECALLSTATE_IDLE, 0);
        break;
      case Phase::OnHook:
      case Phase::Idle:
        break;
    }
  }

  void Close() {
    timer_.stop();
    watch_.stop();
    notifier_.reset();
    device_.reset();
    fd_ = -1;
    *alive_ = false;
  }

  const TTapiModems& owner_;
  TModemLineConfig config_;
  bool voice_ = false;
  std::string number_;
  std::unique_ptr<TCommDevice> device_;
  int fd_ = -1;  // device_'s, -1 while there is none
  Phase phase_ = Phase::Idle;
  std::deque<std::string> commands_;
  std::deque<std::string> tones_;
  bool busyTones_ = false;
  bool dle_ = false;
  std::string text_;
  std::unique_ptr<QSocketNotifier> notifier_;
  QTimer timer_;
  QTimer watch_;
  bool watchDcd_ = false;
  // Set by the port's reading thread when the modem's NO CARRIER goes by.
  std::shared_ptr<std::atomic<bool>> noCarrier_ = std::make_shared<std::atomic<bool>>(false);
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace

bool TCarrierLossScanner::Feed(const char* bytes, size_t size) {
  if (seen_) return true;
  tail_.append(bytes, size);
  seen_ = tail_.find(kNoCarrier) != std::string::npos;
  // Only the end that may begin the text is kept.
  if (tail_.size() >= kNoCarrier.size()) tail_.erase(0, tail_.size() - (kNoCarrier.size() - 1));
  return seen_;
}

std::vector<TModemLineConfig> ReadModemLines() {
  std::vector<TModemLineConfig> lines;
  try {
    TRegistry reg;
    if (!reg.OpenKeyReadOnly(kLinesKey)) return lines;
    for (const std::string& name : reg.GetKeyNames()) {
      TRegistry line;
      if (!line.OpenKeyReadOnly(std::string(kLinesKey) + "\\" + name)) continue;
      TModemLineConfig c{name, line.ReadString("Port"), line.ReadString("Init")};
      if (!c.Port.empty()) lines.push_back(c);
    }
  } catch (const std::exception&) {
    // Unreadable settings configure no line.
  }
  return lines;
}

void WriteModemLine(const TModemLineConfig& line) {
  TRegistry reg;
  if (!reg.OpenKey(std::string(kLinesKey) + "\\" + line.Name, true)) return;
  reg.WriteString("Port", line.Port);
  reg.WriteString("Init", line.Init);
}

TTapiModems::TTapiModems(std::vector<TModemLineConfig> lines) : lines_(std::move(lines)) {
  TapiRegisterProvider(this);
}

TTapiModems::~TTapiModems() { TapiUnregisterProvider(this); }

std::vector<TTapiLineInfo> TTapiModems::Lines() const {
  std::vector<TTapiLineInfo> out;
  for (const auto& l : lines_) {
    int n = ComNumberFromName(l.Port);
    out.push_back({l.Name, n > 0 ? "COM" + std::to_string(n) : std::string(),
                   LINEMEDIAMODE_DATAMODEM | LINEMEDIAMODE_AUTOMATEDVOICE, LINEFEATURE_MAKECALL});
  }
  return out;
}

std::unique_ptr<TTapiProviderCall> TTapiModems::NewCall(size_t index, int32_t& error) {
  if (index >= lines_.size()) {
    error = LINEERR_BADDEVICEID;
    return nullptr;
  }
  return std::make_unique<TModemCall>(*this, lines_[index]);
}
