#pragma once
// A telephony provider with nothing behind it but the test that drives it.
//
// A data call that connects gets a pseudo-terminal: the caller's port works
// on the slave side (the call's comm handle), and the peer the factory made
// for the number sees on the master side what the port sends and answers
// through Send. A voice call connects to a peer that receives the digits
// the caller generates and sends digits back, which the caller's monitor
// reports. Scripts per number stand for the telephone network's ways of
// failing.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/tapi/Tapi.h"

enum class TLoopbackScript {
  Answer,      // dial tone, dialing, ringback, connected
  Busy,        // dial tone, dialing, busy
  NoAnswer,    // dial tone, dialing, ringback, disconnected (no answer)
  NoDialtone,  // disconnected (no dial tone)
  FailAtOnce,  // the make-call request fails synchronously (LINEERR_CALLUNAVAIL)
  NeverReply,  // the make-call request is never answered
};

class TTapiLoopbackPeer {
public:
  virtual ~TTapiLoopbackPeer() = default;
  // What the caller sent: bytes of a data call, digits of a voice call.
  virtual void Received(const std::string& bytes) = 0;
  // The call is connected and Send works: a unit may announce itself.
  virtual void Connected() {}
  // Set by the provider when the call connects: bytes or digits to the caller.
  std::function<void(const std::string&)> Send;
};

class TTapiLoopback : public TTapiProvider {
public:
  // Registers itself with the layer; one data and voice line "Loopback Modem" by default.
  explicit TTapiLoopback(std::vector<TTapiLineInfo> lines = {});
  ~TTapiLoopback() override;

  std::vector<TTapiLineInfo> Lines() const override { return lines_; }
  std::unique_ptr<TTapiProviderCall> NewCall(size_t index, int32_t& error) override;

  // Numbers without a script are answered.
  void Script(const std::string& number, TLoopbackScript script) { scripts_[number] = script; }
  TLoopbackScript ScriptOf(const std::string& number) const;

  using TPeerFactory = std::function<std::unique_ptr<TTapiLoopbackPeer>(const std::string& number, bool voice)>;
  TPeerFactory PeerFactory;

  // The far end hangs up the call that is connected (nothing without one).
  void HangUpRemote();
  // Every number dialled, in order.
  std::vector<std::string> Dialled;
  // Digits generated on voice calls, in order.
  std::string DigitsSent;
  // Whether a call is up (not idle).
  bool CallUp() const { return current_ != nullptr; }

private:
  friend class TLoopbackCall;
  std::vector<TTapiLineInfo> lines_;
  std::map<std::string, TLoopbackScript> scripts_;
  class TLoopbackCall* current_ = nullptr;
};
