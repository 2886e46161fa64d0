#pragma once
// The application object: whether the quit message has been processed,
// asking for it, running what is pending, the main form and the program's
// loop.
#include <atomic>
#include <functional>
#include <string>

class TForm;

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
  // The same, waiting at most maxMs for something to come when nothing is
  // pending: the building block of the waits that keep the program
  // responsive. User-interface thread only.
  void HandleMessage(int maxMs);
  // SIGTERM, SIGINT and SIGHUP (the session ending, Ctrl+C) end the program
  // as its own quit command does, so what it saves at the end is saved.
  // User-interface thread, once, after the Qt application exists.
  void QuitOnTerminationSignals();

  // Called by the message layer when it dispatches the quit message.
  void QuitMessageProcessed() { terminated_.store(true); }

  // The program's main window: the first form made with CreateForm. Closing
  // it ends Run.
  TForm* MainForm() const { return mainForm_; }
  void SetMainForm(TForm* form) { mainForm_ = form; }
  std::string Title;
  std::string HelpFile;
  // False keeps the main form hidden when Run starts (automation server).
  bool ShowMainForm = true;
  // Shows the main form (unless ShowMainForm is off) and runs the event
  // loop until the quit message; returns its exit code. The forms layer
  // sets how a form is shown and what is freed at the end.
  int Run();
  std::function<void(TForm*)> ShowFormHook;
  std::function<void()> AfterRunHook;

private:
  std::atomic<bool> terminated_{false};
  TForm* mainForm_ = nullptr;
};

extern TApplication* Application;
