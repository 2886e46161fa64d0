/*
 * Implements a fake serial line shared by a test and a port. The test changes the shared state
 * under its mutex through Receive, SetModemLines and AddErrors, and each change then writes to a
 * wake pipe. The device reports that pipe as its poll handle, so a port thread waiting on it wakes
 * up, and each Read empties the pipe and takes the queued input. UseFakeLine installs a dispatcher
 * hook, so every device the port opens uses this same state.
 */
#include "FakeLine.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>

TFakeLineState::TFakeLineState() {
  int fds[2];
  // Non-blocking, so the drain loop in Read stops when the pipe is empty instead of blocking.
  if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
    wakeRead = fds[0];
    wakeWrite = fds[1];
  }
}

TFakeLineState::~TFakeLineState() {
  close(wakeRead);
  close(wakeWrite);
}

// The result is discarded: if the pipe is full, it is already readable, which is all a wake needs.
void TFakeLineState::Kick() { (void)!write(wakeWrite, "!", 1); }

void TFakeLineState::Receive(const std::string& bytes) {
  {
    std::lock_guard lock(mutex);
    input += bytes;
  }
  Kick();
}

void TFakeLineState::SetModemLines(uint32_t lines) {
  {
    std::lock_guard lock(mutex);
    modemLines = lines;
  }
  Kick();
}

void TFakeLineState::AddErrors(uint32_t e) {
  {
    std::lock_guard lock(mutex);
    errors |= e;
  }
  Kick();
}

std::string TFakeLineState::Written() {
  std::lock_guard lock(mutex);
  return written;
}

long TFakeDevice::Read(void* buffer, size_t size) {
  char sink[64];
  // Empties every pending wake byte so the handle stops being readable until the next change.
  while (read(s_->wakeRead, sink, sizeof sink) > 0) {
  }
  std::lock_guard lock(s_->mutex);
  // Returns at most size bytes and keeps the rest queued for the next Read; it returns 0 when
  // nothing is queued.
  size_t n = std::min(size, s_->input.size());
  std::memcpy(buffer, s_->input.data(), n);
  s_->input.erase(0, n);
  return long(n);
}

long TFakeDevice::Write(const void* first, size_t firstSize, const void* second, size_t secondSize) {
  std::lock_guard lock(s_->mutex);
  // With acceptWrites off, the write takes nothing and returns 0, like a driver that has stopped
  // taking bytes.
  if (!s_->acceptWrites) return 0;
  s_->written.append(static_cast<const char*>(first), firstSize);
  if (secondSize) s_->written.append(static_cast<const char*>(second), secondSize);
  return long(firstSize + secondSize);
}

bool TFakeDevice::GetState(TDCB& dcb) {
  std::lock_guard lock(s_->mutex);
  dcb = s_->dcb;
  return true;
}

bool TFakeDevice::SetState(const TDCB& dcb) {
  std::lock_guard lock(s_->mutex);
  s_->dcb = dcb;
  return true;
}

bool TFakeDevice::Escape(uint32_t function) {
  std::lock_guard lock(s_->mutex);
  s_->escapes.push_back(function);
  return true;
}

uint32_t TFakeDevice::ClearError(TComStat* stat) {
  std::lock_guard lock(s_->mutex);
  // The status reports the queued input as the received count and 0 as the queue to send.
  if (stat) *stat = {uint32_t(s_->input.size()), 0};
  uint32_t e = s_->errors;
  // Errors are reported once; the next call returns 0 until AddErrors adds more.
  s_->errors = 0;
  return e;
}

bool TFakeDevice::GetModemStatus(uint32_t& status) {
  std::lock_guard lock(s_->mutex);
  status = s_->modemLines;
  return true;
}

std::shared_ptr<TFakeLineState> UseFakeLine(TLinkCustomComPort& port) {
  auto state = std::make_shared<TFakeLineState>();
  // Each dispatcher holds a copy of the shared pointer, so the state lives as long as the test,
  // the hook or any device still holds it.
  port.SetDispatcherHook([state](TLinkCustomComPort& p) { return std::make_unique<TFakeDispatcher>(&p, state); });
  // A port still set to COM number 0 is given 1; a port that already has a number keeps it.
  if (port.ComNumber() == 0) port.SetComNumber(1);
  return state;
}
