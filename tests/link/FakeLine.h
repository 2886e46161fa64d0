#pragma once
// A serial line with what a pseudo-terminal cannot show: modem lines, line
// errors, a driver that stops taking bytes. The port gets it through its
// dispatcher hook; the test drives it from its side.
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "link/LinkDispatcher.h"
#include "link/LinkPort.h"

struct TFakeLineState {
  std::mutex mutex;
  std::string input;       // bytes the port will read
  std::string written;     // bytes the port wrote
  bool acceptWrites = true;
  uint32_t modemLines = 0;  // MS_CTS_ON, ...
  uint32_t errors = 0;      // CE_ bits until the next ClearError
  std::vector<uint32_t> escapes;
  TDCB dcb;
  int wakeRead = -1, wakeWrite = -1;  // a pipe: readable when something happened

  TFakeLineState();
  ~TFakeLineState();
  // Wakes the port's threads as a line event would.
  void Kick();
  void Receive(const std::string& bytes);
  void SetModemLines(uint32_t lines);
  void AddErrors(uint32_t errors);
  std::string Written();
};

class TFakeDevice : public TCommDevice {
public:
  explicit TFakeDevice(std::shared_ptr<TFakeLineState> state) : s_(std::move(state)) {}
  int PollHandle() const override { return s_->wakeRead; }
  std::string Path() const override { return "fake"; }
  long Read(void* buffer, size_t size) override;
  long Write(const void* first, size_t firstSize, const void* second, size_t secondSize) override;
  bool GetState(TDCB& dcb) override;
  bool SetState(const TDCB& dcb) override;
  bool Setup(uint32_t, uint32_t) override { return true; }
  bool Escape(uint32_t function) override;
  bool Purge(uint32_t) override { return true; }
  uint32_t ClearError(TComStat* stat) override;
  bool GetModemStatus(uint32_t& status) override;
  bool SetRS485(bool) override { return true; }
  bool Drain(unsigned) override { return true; }

private:
  std::shared_ptr<TFakeLineState> s_;
};

class TFakeDispatcher : public TLinkWin32Dispatcher {
public:
  TFakeDispatcher(TLinkCustomComPort* owner, std::shared_ptr<TFakeLineState> state)
      : TLinkWin32Dispatcher(owner), s_(std::move(state)) {}

protected:
  std::unique_ptr<TCommDevice> OpenDevice(const std::string&) override { return std::make_unique<TFakeDevice>(s_); }

private:
  std::shared_ptr<TFakeLineState> s_;
};

// Puts the fake line behind a port.
std::shared_ptr<TFakeLineState> UseFakeLine(TLinkCustomComPort& port);
