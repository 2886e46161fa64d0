#pragma once
// Thread components: a thread whose work is an event of the component, and a
// timer that ticks in a thread of its own. What the user interface must see
// (the end of the thread, an exception of the work, a synchronized event)
// reaches it in the user-interface thread, through the component's hidden
// window; the worker never touches a window itself.
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "desktop/dskTrayIcons.h"
#include "platform/win/Messages.h"

// Runs functions of a worker in the user-interface thread: the worker
// queues one and posts `message` to the component's hidden window, whose
// procedure calls Traiter; an exception of the function reaches the worker.
class TdskSynchroniseur {
public:
  void Executer(HWND fenetre, UINT message, std::function<void()> travail, const std::atomic<bool>& abandon);
  void Traiter();
  // The component stops: nothing more runs, waiting workers give up
  // (until Reprendre).
  void Abandonner();
  void Reprendre();

private:
  struct Tache {
    std::function<void()> Travail;
    std::promise<void> Fin;
  };
  std::mutex mutex_;
  std::deque<std::shared_ptr<Tache>> taches_;
  bool abandonne_ = false;
};

enum TThreadPriority { tpIdle, tpLowest, tpLower, tpNormal, tpHigher, tpHighest, tpTimeCritical };

// An exception of the work, handed to the user-interface thread.
using TdskThreadExceptionEvent = std::function<void(TComponent* sender, const std::exception& e)>;

// The text of the box shown for an exception nobody handled.
std::string dskThreadExceptionText(const std::string& threadName, const std::string& className,
                                   const std::string& message);

class TdskCustomThreadComponent : public TdskComponent {
public:
  explicit TdskCustomThreadComponent(TComponent* owner);
  // Asks the work to end and waits for it.
  ~TdskCustomThreadComponent() override;

  TThreadPriority Priority = tpNormal;
  int ReturnValue = 0;
  // Runs OnExecute through the user-interface thread (the worker waits).
  bool Synchronized = false;
  // Setting it to false starts the work (again once it has finished).
  bool Suspended() const { return !running_; }
  void SetSuspended(bool suspended);
  void Start() { SetSuspended(false); }
  void Terminate() { terminated_ = true; }
  bool Terminated() const { return terminated_; }
  // Waits for the work to end; ReturnValue.
  int WaitFor();

  // In the worker (or, Synchronized, the user-interface thread).
  TNotifyEvent OnExecute;
  // In the user-interface thread; without it a message box tells.
  TdskThreadExceptionEvent OnException;
  // In the user-interface thread once the work has ended: OnTerminate, then OnFinish.
  TNotifyEvent OnTerminate;
  TNotifyEvent OnFinish;

  // Runs `work` in the user-interface thread while the worker waits.
  void Synchronize(const std::function<void()>& work);

private:
  void Run();
  void WndProc(TMessage& message);
  HWND handle_ = 0;
  std::thread thread_;
  std::atomic<bool> running_{false};
  std::atomic<bool> terminated_{false};
  std::exception_ptr exception_;
  TdskSynchroniseur synchro_;
};

class TdskThreadComponent : public TdskCustomThreadComponent {
public:
  using TdskCustomThreadComponent::TdskCustomThreadComponent;
};

// Calls OnTimer every Interval ms in its own thread while Enabled.
class TdskCustomThreadTimer : public TdskComponent {
public:
  explicit TdskCustomThreadTimer(TComponent* owner);
  ~TdskCustomThreadTimer() override;

  unsigned Interval() const { return interval_; }
  void SetInterval(unsigned ms);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  TThreadPriority Priority = tpNormal;
  // Runs OnTimer through the user-interface thread (the timer thread waits).
  bool Synchronized = false;
  TNotifyEvent OnTimer;

private:
  void Run();
  void Stop();
  HWND handle_ = 0;
  std::atomic<unsigned> interval_{1000};
  bool enabled_ = false;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable event_;
  bool stop_ = false;
  std::atomic<bool> arret_{false};
  TdskSynchroniseur synchro_;
};

class TdskThreadTimer : public TdskCustomThreadTimer {
public:
  using TdskCustomThreadTimer::TdskCustomThreadTimer;
};
