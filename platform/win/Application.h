#pragma once
// The application object, as far as the message layer needs it: whether the
// quit message has been processed, asking for it, and running what is
// pending. The forms layer grows it.
#include <atomic>

class TApplication {
public:
  // The quit message has been processed: the program is on its way out, and
  // loops of its own should stop.
  bool Terminated() const { return terminated_.load(); }
  // Posts the quit message (exit code 0).
  void Terminate();
  // Handles the Qt events and window messages pending now, without waiting
  // for more. User-interface thread only.
  void ProcessMessages();

  // Called by the message layer when it dispatches the quit message.
  void QuitMessageProcessed() { terminated_.store(true); }

private:
  std::atomic<bool> terminated_{false};
};

extern TApplication* Application;
