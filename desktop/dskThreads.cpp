/*
 * Runs component work and timer ticks on worker threads, and hands to the user-interface thread
 * whatever must happen there. A worker queues a task in TdskSynchroniseur and posts a private
 * message to the component's hidden window. The window procedure runs the queued tasks and settles
 * each task's promise, while the worker polls the matching future. After the work, the thread
 * component posts an end message. The user-interface thread then joins, reports any captured
 * exception and fires OnTerminate, then OnFinish. The timer thread waits on a condition variable
 * between ticks.
 */
#include "desktop/dskThreads.h"

#include <cxxabi.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "platform/forms/Dialogs.h"
#include "platform/rtl/Numbers.h"
#include "platform/win/Threads.h"

namespace {

// Both ids lie above WM_USER, so they stay private to the hidden window.
constexpr UINT WM_FINI = WM_USER + 1;        // the work has ended
constexpr UINT WM_SYNCHRONISE = WM_USER + 2;  // a synchronized call waits

std::string NomClasse(const std::exception& e) {
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> nom(abi::__cxa_demangle(typeid(e).name(), nullptr, nullptr, &status),
                                             std::free);
  // Falls back to the raw typeid name when demangling fails; std::free releases the demangler's
  // buffer.
  return status == 0 && nom ? nom.get() : typeid(e).name();
}

void AppliquerPriorite(TThreadPriority priorite) {
  // Raising it needs a privilege: without one the thread runs at normal priority.
  if (priorite != tpNormal) SetCurrentThreadPriority(int(priorite));
}

}  // namespace

void TdskSynchroniseur::Executer(HWND fenetre, UINT message, std::function<void()> travail,
                                 const std::atomic<bool>& abandon) {
  // Shared ownership keeps the promise alive even after Abandonner clears the queue.
  auto tache = std::make_shared<Tache>();
  tache->Travail = std::move(travail);
  std::future<void> fait = tache->Fin.get_future();
  {
    std::lock_guard lock(mutex_);
    // Once abandoned, the work is neither queued nor run, and the call returns at once.
    if (abandonne_) return;
    taches_.push_back(tache);
  }
  PostMessage(fenetre, message, 0, 0);
  // The user-interface thread may be the one waiting for this worker to
  // end: the wait gives up when the component goes.
  while (fait.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready)
    if (abandon) return;
  // Rethrows, in the worker, any exception the work raised on the user-interface thread.
  fait.get();
}

void TdskSynchroniseur::Traiter() {
  std::deque<std::shared_ptr<Tache>> taches;
  {
    std::lock_guard lock(mutex_);
    // The queue is swapped out under the lock and run outside it, so workers can keep queueing
    // meanwhile.
    taches.swap(taches_);
  }
  for (auto& t : taches) {
    try {
      t->Travail();
      t->Fin.set_value();
    } catch (...) {
      t->Fin.set_exception(std::current_exception());
    }
  }
}

void TdskSynchroniseur::Abandonner() {
  std::lock_guard lock(mutex_);
  abandonne_ = true;
  // Dropped tasks never run; a worker waiting on one leaves through its abandon flag, which both
  // callers set before this call.
  taches_.clear();
}

void TdskSynchroniseur::Reprendre() {
  std::lock_guard lock(mutex_);
  abandonne_ = false;
}

std::string dskThreadExceptionText(const std::string& threadName, const std::string& className,
                                   const std::string& message) {
  return Format("Thread %s raised exception class %s with message \"%s\".", {threadName, className, message});
}

TdskCustomThreadComponent::TdskCustomThreadComponent(TComponent* owner) : TdskComponent(owner) {
  handle_ = AllocateHWnd([this](TMessage& m) { WndProc(m); });
}

TdskCustomThreadComponent::~TdskCustomThreadComponent() {
  // Terminate must come first: it releases a worker blocked in Synchronize, so the join below can
  // return.
  Terminate();
  synchro_.Abandonner();
  if (thread_.joinable()) thread_.join();
  DeallocateHWnd(handle_);
}

void TdskCustomThreadComponent::SetSuspended(bool suspended) {
  // Only starting does anything; true is ignored, and a running thread is not started twice.
  if (suspended || running_) return;
  // Assigning to a still-joinable std::thread would call std::terminate.
  if (thread_.joinable()) thread_.join();
  terminated_ = false;
  exception_ = nullptr;
  running_ = true;
  thread_ = std::thread([this] { Run(); });
}

int TdskCustomThreadComponent::WaitFor() {
  if (thread_.joinable()) thread_.join();
  return ReturnValue;
}

void TdskCustomThreadComponent::Synchronize(const std::function<void()>& work) {
  // terminated_ doubles as the abandon flag, so Terminate frees a worker waiting here.
  synchro_.Executer(handle_, WM_SYNCHRONISE, work, terminated_);
}

void TdskCustomThreadComponent::Run() {
  AppliquerPriorite(Priority);
  try {
    if (OnExecute) {
      if (Synchronized)
        Synchronize([this] { OnExecute(this); });
      else
        OnExecute(this);
    }
  } catch (...) {
    // Reported by the user-interface thread: no window from a worker.
    exception_ = std::current_exception();
  }
  // The end message is posted even after an exception.
  PostMessage(handle_, WM_FINI, 0, 0);
}

void TdskCustomThreadComponent::WndProc(TMessage& message) {
  if (message.Msg == WM_SYNCHRONISE) synchro_.Traiter();
  if (message.Msg != WM_FINI) return;
  if (thread_.joinable()) thread_.join();
  running_ = false;
  // Exchanging the pointer ensures each exception is reported only once.
  if (std::exception_ptr e = std::exchange(exception_, nullptr)) {
    try {
      std::rethrow_exception(e);
    } catch (const std::exception& ex) {
      if (OnException)
        OnException(this, ex);
      else
        ShowMessage(dskThreadExceptionText(Name(), NomClasse(ex), ex.what()));
    } catch (...) {
      // Exceptions not derived from std::exception skip OnException and show class "unknown".
      ShowMessage(dskThreadExceptionText(Name(), "unknown", ""));
    }
  }
  // running_ is already false here, so these handlers may call Start again.
  if (OnTerminate) OnTerminate(this);
  if (OnFinish) OnFinish(this);
}

// ---------------------------------------------------------------------------

TdskCustomThreadTimer::TdskCustomThreadTimer(TComponent* owner) : TdskComponent(owner) {
  handle_ = AllocateHWnd([this](TMessage& m) {
    if (m.Msg == WM_SYNCHRONISE) synchro_.Traiter();
  });
}

TdskCustomThreadTimer::~TdskCustomThreadTimer() {
  Stop();
  DeallocateHWnd(handle_);
}

void TdskCustomThreadTimer::SetInterval(unsigned ms) {
  interval_ = ms;
  // Wakes Run, whose predicate sees the changed interval and restarts the wait.
  event_.notify_all();
}

void TdskCustomThreadTimer::SetEnabled(bool enabled) {
  // Repeated sets are ignored, so at most one timer thread exists.
  if (enabled == enabled_) return;
  enabled_ = enabled;
  if (!enabled) {
    Stop();
    return;
  }
  stop_ = false;
  arret_ = false;
  // Allows tasks to be queued again after an earlier Stop.
  synchro_.Reprendre();
  thread_ = std::thread([this] { Run(); });
}

void TdskCustomThreadTimer::Stop() {
  {
    std::lock_guard lock(mutex_);
    // Set under the mutex, so Run cannot check stop_ and then miss the notify.
    stop_ = true;
  }
  // Frees the timer thread if it is waiting on a synchronized tick.
  arret_ = true;
  synchro_.Abandonner();
  event_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void TdskCustomThreadTimer::Run() {
  AppliquerPriorite(Priority);
  std::unique_lock lock(mutex_);
  while (!stop_) {
    // A change of interval starts the wait over.
    unsigned attente = interval_;
    // The predicate wins on stop or a changed interval, and the loop rechecks. If 1000 changes to
    // 250 at 600 ms, a fresh 250 ms wait begins. A timeout means a tick.
    if (event_.wait_for(lock, std::chrono::milliseconds(attente), [&] { return stop_ || interval_ != attente; }))
      continue;
    // Unlocked during the tick so Stop can take the mutex; the tick's duration adds to the period.
    lock.unlock();
    if (OnTimer) {
      std::function<void()> tic = [this] { OnTimer(this); };
      try {
        if (Synchronized)
          synchro_.Executer(handle_, WM_SYNCHRONISE, tic, arret_);
        else
          tic();
      } catch (const std::exception& e) {
        // Shown by the user-interface thread; the timer goes on.
        std::string texte = dskThreadExceptionText(Name(), NomClasse(e), e.what());
        // The message box also goes through the queue, so it is dropped while the timer stops.
        synchro_.Executer(handle_, WM_SYNCHRONISE, [texte] { ShowMessage(texte); }, arret_);
      }
    }
    lock.lock();
  }
}
