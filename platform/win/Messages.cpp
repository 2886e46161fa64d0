#include "Messages.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QThread>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <unordered_map>

#include "platform/rtl/RuntimeTexts.h"
#include "platform/win/Application.h"
#include "platform/win/Timers.h"

namespace {

// A message sent from another thread, shared by the sender and the queue: a
// sender that gave up no longer waits, but the user-interface thread may
// still handle the message and must find somewhere to put the result.
struct SentMessage {
  MSG msg;
  std::mutex mutex;
  std::condition_variable done_cv;
  bool done = false;
  bool handled = false;  // the procedure ran and returned normally
  LRESULT result = 0;
};

void Drain(bool fromWake);

// Lives in the user-interface thread; the wake-up event posted to it runs
// the drain inside the Qt event loop.
class Pump : public QObject {
public:
  static QEvent::Type WakeType() {
    static const auto type = QEvent::Type(QEvent::registerEventType());
    return type;
  }

protected:
  bool event(QEvent* e) override {
    if (e->type() != WakeType()) return QObject::event(e);
    Drain(true);
    return true;
  }
};

struct State {
  std::mutex mutex;
  std::unordered_map<HWND, std::shared_ptr<TWndMethod>> windows;
  HWND lastHandle = 0;
  std::deque<MSG> posted;
  std::deque<std::shared_ptr<SentMessage>> sent;
  Pump* pump = nullptr;
  bool wakePending = false;  // a wake-up event is queued in Qt and not yet run
  TMessageExceptionHandler exceptionHandler;
};

State& S() {
  static State state;
  return state;
}

// With S().mutex held. The pump is made on first need, from whichever thread
// that is, and handed to the user-interface thread; it goes with the
// application object (whose pending events go with it too).
void EnsurePumpLocked() {
  State& s = S();
  if (s.pump) return;
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return;
  s.pump = new Pump;
  if (s.pump->thread() != app->thread()) s.pump->moveToThread(app->thread());
  QObject::connect(app, &QObject::destroyed, [] {
    State& s = S();
    std::lock_guard lock(s.mutex);
    delete s.pump;
    s.pump = nullptr;
    s.wakePending = false;
  });
}

// With S().mutex held. At most one wake-up is ever pending in Qt, so a flood
// of messages costs one Qt event per drain, not one each.
void WakeLocked() {
  State& s = S();
  EnsurePumpLocked();
  if (s.wakePending || !s.pump) return;
  s.wakePending = true;
  QCoreApplication::postEvent(s.pump, new QEvent(Pump::WakeType()));
}

bool IsUiThread() {
  QCoreApplication* app = QCoreApplication::instance();
  return !app || QThread::currentThread() == app->thread();
}

std::shared_ptr<TWndMethod> FindWindow(HWND wnd) {
  State& s = S();
  std::lock_guard lock(s.mutex);
  auto it = s.windows.find(wnd);
  return it == s.windows.end() ? nullptr : it->second;
}

// Calls the window's procedure; false when there is no such window. The
// local reference keeps the method alive should the procedure deallocate
// its own window.
bool Deliver(HWND wnd, TMessage& m) {
  std::shared_ptr<TWndMethod> method = FindWindow(wnd);
  if (!method) return false;
  if (*method) (*method)(m);
  return true;
}


// Handles every message other threads are waiting on. The senders cannot
// receive an exception, so it is reported here.
void HandleSentMessages() {
  State& s = S();
  for (;;) {
    std::shared_ptr<SentMessage> sm;
    {
      std::lock_guard lock(s.mutex);
      if (s.sent.empty()) return;
      sm = s.sent.front();
      s.sent.pop_front();
    }
    TMessage m{sm->msg.message, sm->msg.wParam, sm->msg.lParam, 0};
    bool handled = false;
    try {
      handled = Deliver(sm->msg.hwnd, m);
    } catch (...) {
      ReportCurrentException();
    }
    {
      std::lock_guard lock(sm->mutex);
      sm->done = true;
      sm->handled = handled;
      sm->result = m.Result;
    }
    sm->done_cv.notify_all();
  }
}

// Run by the wake-up event, or directly (fromWake false) while another
// drain may be part-way through, from a procedure that processes messages.
void Drain(bool fromWake) {
  State& s = S();
  size_t budget;
  {
    std::lock_guard lock(s.mutex);
    if (fromWake) s.wakePending = false;
    budget = s.posted.size();
  }
  // Only what was queued when the drain began: whatever comes meanwhile
  // posts a new wake-up, which Qt runs after the events already waiting.
  for (;;) {
    HandleSentMessages();
    if (budget == 0) break;
    MSG msg;
    {
      std::lock_guard lock(s.mutex);
      if (s.posted.empty()) break;
      msg = s.posted.front();
      s.posted.pop_front();
    }
    --budget;
    try {
      DispatchMessage(msg);
    } catch (...) {
      ReportCurrentException();
    }
    // As a Windows message loop does, stop at the quit message; what is left
    // waits for whichever loop runs next.
    if (msg.message == WM_QUIT) break;
  }
  std::lock_guard lock(s.mutex);
  if (!s.posted.empty() || !s.sent.empty()) WakeLocked();
}

void Quit(int exitCode) {
  Application->QuitMessageProcessed();
  QCoreApplication::exit(exitCode);
}

// Sends from a thread other than the user-interface one; timeoutMs < 0
// waits for as long as it takes.
bool SendFromOtherThread(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam, long long timeoutMs,
                         LRESULT* result) {
  auto sm = std::make_shared<SentMessage>();
  sm->msg = MSG{wnd, msg, wParam, lParam};
  {
    State& s = S();
    std::lock_guard lock(s.mutex);
    if (!s.windows.count(wnd)) return false;
    s.sent.push_back(sm);
    WakeLocked();
  }
  std::unique_lock lock(sm->mutex);
  auto isDone = [&] { return sm->done; };
  if (timeoutMs < 0)
    sm->done_cv.wait(lock, isDone);
  else if (!sm->done_cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), isDone))
    return false;
  if (!sm->handled) return false;
  if (result) *result = sm->result;
  return true;
}

}  // namespace

HWND AllocateHWnd(TWndMethod method) {
  State& s = S();
  std::lock_guard lock(s.mutex);
  HWND wnd = ++s.lastHandle;
  s.windows.emplace(wnd, std::make_shared<TWndMethod>(std::move(method)));
  EnsurePumpLocked();
  // Messages queued before there was an event loop to wake get their turn now.
  if (!s.posted.empty() || !s.sent.empty()) WakeLocked();
  return wnd;
}

void DeallocateHWnd(HWND wnd) {
  {
    State& s = S();
    std::lock_guard lock(s.mutex);
    if (!s.windows.erase(wnd)) return;
  }
  KillWindowTimers(wnd);
}

TWndMethod SetWindowProc(HWND wnd, TWndMethod method) {
  State& s = S();
  std::lock_guard lock(s.mutex);
  auto it = s.windows.find(wnd);
  if (it == s.windows.end()) return nullptr;
  TWndMethod previous = *it->second;
  // A new cell: a call running the old procedure keeps it alive.
  it->second = std::make_shared<TWndMethod>(std::move(method));
  return previous;
}

bool IsWindow(HWND wnd) {
  State& s = S();
  std::lock_guard lock(s.mutex);
  return s.windows.count(wnd) != 0;
}

bool PostMessage(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  State& s = S();
  std::lock_guard lock(s.mutex);
  if (wnd != 0 && !s.windows.count(wnd)) return false;
  s.posted.push_back(MSG{wnd, msg, wParam, lParam});
  WakeLocked();
  return true;
}

LRESULT SendMessage(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (IsUiThread()) {
    TMessage m{msg, wParam, lParam, 0};
    Deliver(wnd, m);
    return m.Result;
  }
  LRESULT result = 0;
  SendFromOtherThread(wnd, msg, wParam, lParam, -1, &result);
  return result;
}

bool SendMessageTimeout(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam, unsigned timeoutMs,
                        LRESULT* result) {
  if (IsUiThread()) {
    TMessage m{msg, wParam, lParam, 0};
    if (!Deliver(wnd, m)) return false;
    if (result) *result = m.Result;
    return true;
  }
  return SendFromOtherThread(wnd, msg, wParam, lParam, timeoutMs, result);
}

void PostQuitMessage(int exitCode) {
  PostMessage(0, WM_QUIT, WPARAM(exitCode), 0);
}

bool PeekMessage(MSG& msg, bool remove) {
  HandleSentMessages();
  State& s = S();
  std::lock_guard lock(s.mutex);
  if (s.posted.empty()) return false;
  msg = s.posted.front();
  if (remove) s.posted.pop_front();
  return true;
}

LRESULT DispatchMessage(const MSG& msg) {
  if (msg.message == WM_QUIT) {
    Quit(int(msg.wParam));
    return 0;
  }
  TMessage m{msg.message, msg.wParam, msg.lParam, 0};
  Deliver(msg.hwnd, m);
  return m.Result;
}

void DispatchPostedMessages() {
  Drain(false);
}

TMessageExceptionHandler SetMessageExceptionHandler(TMessageExceptionHandler handler) {
  State& s = S();
  std::lock_guard lock(s.mutex);
  std::swap(s.exceptionHandler, handler);
  return handler;
}

void ReportCurrentException() {
  try {
    throw;
  } catch (const std::exception& e) {
    HandleMessageException(e);
  } catch (...) {
    HandleMessageException(std::runtime_error(RuntimeText({"erreur inconnue", "unknown exception"})));
  }
}

void HandleMessageException(const std::exception& e) {
  TMessageExceptionHandler handler;
  {
    State& s = S();
    std::lock_guard lock(s.mutex);
    handler = s.exceptionHandler;
  }
  // Whatever happens here must not unwind into the Qt event loop either.
  try {
    if (handler) {
      handler(e);
      return;
    }
  } catch (...) {
    // The handler itself failed: say it on stderr below rather than unwind.
  }
  std::fprintf(stderr, "Kalder: exception in a window procedure: %s\n", e.what());
}
