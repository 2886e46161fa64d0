/*
 * Implements the loopback provider's calls, which act out each dialled number's script by
 * reporting call states synchronously through Events. An answered call asks PeerFactory for a far
 * end. A data call opens a pseudo-terminal: the slave becomes the comm handle, and a notifier on
 * the master passes what the port writes to the peer, whose Send writes back into the master. A
 * voice call relays generated digits to the peer and turns the peer's digits into Digit events.
 * The owner's current_ points at the connected call for HangUpRemote and CallUp, and Drop,
 * HangUpRemote and the destructor each clear it.
 */
#include "platform/tapi/TapiLoopback.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cerrno>
#include <cstdlib>

class TLoopbackCall : public TTapiProviderCall {
public:
  explicit TLoopbackCall(TTapiLoopback& owner) : owner_(owner) {}
  ~TLoopbackCall() override {
    Close();
    // The owner must not keep a freed call as current, or its HangUpRemote would reach freed
    // memory.
    if (owner_.current_ == this) owner_.current_ = nullptr;
  }

  int32_t Dial(const std::string& number, uint32_t mediaMode) override {
    owner_.Dialled.push_back(number);
    // A media mode of LINEMEDIAMODE_DATAMODEM alone gives a data call with a pseudo-terminal.
    voice_ = (mediaMode & LINEMEDIAMODE_AUTOMATEDVOICE) != 0;
    switch (owner_.ScriptOf(number)) {
      case TLoopbackScript::FailAtOnce:
        return LINEERR_CALLUNAVAIL;
      case TLoopbackScript::NeverReply:
        HoldReply = true;
        return 0;
      case TLoopbackScript::NoDialtone:
        State(LINECALLSTATE_DISCONNECTED, LINEDISCONNECTMODE_NODIALTONE);
        return 0;
      case TLoopbackScript::Busy:
        State(LINECALLSTATE_DIALTONE, 0);
        State(LINECALLSTATE_DIALING, 0);
        State(LINECALLSTATE_BUSY, 0);
        return 0;
      case TLoopbackScript::NoAnswer:
        State(LINECALLSTATE_DIALTONE, 0);
        State(LINECALLSTATE_DIALING, 0);
        State(LINECALLSTATE_RINGBACK, 0);
        State(LINECALLSTATE_DISCONNECTED, LINEDISCONNECTMODE_NOANSWER);
        return 0;
      case TLoopbackScript::Answer:
        break;
    }
    State(LINECALLSTATE_DIALTONE, 0);
    State(LINECALLSTATE_DIALING, 0);
    State(LINECALLSTATE_RINGBACK, 0);
    // A failed connect still returns 0, because the failure reaches the caller as a disconnect
    // state.
    if (!Connect(number)) {
      State(LINECALLSTATE_DISCONNECTED, LINEDISCONNECTMODE_UNAVAIL);
      return 0;
    }
    // This is set before CONNECTED is reported, so a handler of that state already sees CallUp
    // true.
    owner_.current_ = this;
    State(LINECALLSTATE_CONNECTED, 0);
    // The peer is told last, once Send is set and the state has gone out, so anything it announces
    // reaches a connected call.
    if (peer_) peer_->Connected();
    return 0;
  }

  void Drop() override {
    Close();
    if (owner_.current_ == this) owner_.current_ = nullptr;
    State(LINECALLSTATE_IDLE, 0);
  }

  void HangUpRemote() {
    Close();
    if (owner_.current_ == this) owner_.current_ = nullptr;
    State(LINECALLSTATE_DISCONNECTED, LINEDISCONNECTMODE_NORMAL);
  }

  // A voice call, or a data call without a pseudo-terminal, gives -1.
  int CommHandle() const override { return voice_ ? -1 : slave_; }

  int32_t GenerateDigits(const std::string& digits) override {
    // Digits go only to a voice call with a peer, and generation is reported complete at once with
    // result 0.
    if (!voice_ || !peer_) return LINEERR_INVALCALLSTATE;
    owner_.DigitsSent += digits;
    peer_->Received(digits);
    if (Events) Events->Generated(0);
    return 0;
  }

  int32_t MonitorDigits(bool) override { return voice_ ? 0 : LINEERR_INVALMEDIAMODE; }

private:
  void State(uint32_t state, uint32_t mode) {
    if (Events) Events->CallState(state, mode);
  }

  bool Connect(const std::string& number) {
    // With no factory, or a null peer, the call still connects, with nothing at the far end.
    if (owner_.PeerFactory) peer_ = owner_.PeerFactory(number, voice_);
    if (voice_) {
      if (peer_)
        peer_->Send = [this](const std::string& digits) {
          // Each character becomes one Digit event, so "12#" gives three.
          for (char d : digits)
            if (Events) Events->Digit(d);
        };
      return true;
    }
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    // Whatever was opened before a failure stays in master_ and slave_ for Close to release.
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return false;
    const char* name = ptsname(master_);
    slave_ = name ? ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK) : -1;
    if (slave_ < 0) return false;
    termios t{};
    tcgetattr(slave_, &t);
    // Raw mode keeps the pseudo-terminal from altering or echoing the bytes between port and peer.
    cfmakeraw(&t);
    cfsetspeed(&t, B9600);
    tcsetattr(slave_, TCSANOW, &t);
    notifier_ = std::make_unique<QSocketNotifier>(master_, QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { ReadMaster(); });
    if (peer_)
      peer_->Send = [this](const std::string& bytes) {
        size_t done = 0;
        // The master is non-blocking, so EAGAIN and EINTR retry, other errors stop, and a closed
        // call (master_ -1) stops too.
        while (master_ >= 0 && done < bytes.size()) {
          ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
          if (n > 0) done += size_t(n);
          else if (n < 0 && errno != EAGAIN && errno != EINTR) break;
        }
      };
    return true;
  }

  void ReadMaster() {
    char buffer[512];
    for (;;) {
      // The loop drains the non-blocking master until a read returns nothing, then falls out.
      ssize_t n = ::read(master_, buffer, sizeof buffer);
      if (n > 0) {
        if (peer_) peer_->Received(std::string(buffer, size_t(n)));
        continue;
      }
      // EIO: nobody has the slave open right now (between two port opens).
      if (n < 0 && errno == EIO && notifier_) notifier_->setEnabled(false);
      break;
    }
  }

  void Close() {
    // The notifier goes before the descriptors close, and Send is cleared before the peer is
    // freed, so no callback reaches a closed call.
    notifier_.reset();
    if (peer_) peer_->Send = nullptr;
    peer_.reset();
    if (master_ >= 0) ::close(master_);
    if (slave_ >= 0) ::close(slave_);
    master_ = slave_ = -1;
  }

  TTapiLoopback& owner_;
  bool voice_ = false;
  int master_ = -1;
  int slave_ = -1;
  std::unique_ptr<QSocketNotifier> notifier_;
  std::unique_ptr<TTapiLoopbackPeer> peer_;
};

TTapiLoopback::TTapiLoopback(std::vector<TTapiLineInfo> lines) : lines_(std::move(lines)) {
  // An empty list gets one default line for both data and voice.
  if (lines_.empty())
    lines_.push_back({"Loopback Modem", "", LINEMEDIAMODE_DATAMODEM | LINEMEDIAMODE_AUTOMATEDVOICE,
                      LINEFEATURE_MAKECALL});
  TapiRegisterProvider(this);
}

TTapiLoopback::~TTapiLoopback() { TapiUnregisterProvider(this); }

std::unique_ptr<TTapiProviderCall> TTapiLoopback::NewCall(size_t index, int32_t& error) {
  // The error is set only for a bad index, and the result is then null.
  if (index >= lines_.size()) {
    error = LINEERR_BADDEVICEID;
    return nullptr;
  }
  return std::make_unique<TLoopbackCall>(*this);
}

TLoopbackScript TTapiLoopback::ScriptOf(const std::string& number) const {
  auto it = scripts_.find(number);
  return it == scripts_.end() ? TLoopbackScript::Answer : it->second;
}

void TTapiLoopback::HangUpRemote() {
  if (current_) current_->HangUpRemote();
}
