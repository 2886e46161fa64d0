#pragma once
// Window handles and window messages, as the program had them on Windows.
//
// One user-interface thread runs the Qt event loop and owns every window.
// A window here is a handle in one table with a window procedure (a method
// that takes a TMessage); a hidden window (AllocateHWnd) is nothing more, and
// forms will get their handles from the same table.
//
// Posted messages go into one first-in, first-out queue shared by all windows
// and are dispatched in the user-interface thread from inside the Qt event
// loop: a poster wakes the loop with one Qt event (never more than one pending
// at a time), and each wake-up dispatches the messages that were queued when
// it began, so paint and timer events still get their turn under a flood.
// Messages sent from other threads are handled ahead of posted ones.
#include <cstdint>
#include <exception>
#include <functional>

using HWND = uintptr_t;  // 0: no window
using UINT = uint32_t;
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;
using UINT_PTR = uintptr_t;

constexpr UINT WM_NULL = 0;
constexpr UINT WM_CLOSE = 0x10;
constexpr UINT WM_QUIT = 0x12;
constexpr UINT WM_TIMER = 0x113;
constexpr UINT WM_HOTKEY = 0x312;
constexpr UINT WM_USER = 0x400;

struct TMessage {
  UINT Msg = 0;
  WPARAM WParam = 0;
  LPARAM LParam = 0;
  LRESULT Result = 0;
};

using TWndMethod = std::function<void(TMessage&)>;

// A new window whose messages go to `method`. User-interface thread only.
// Handles count up and are never reused while the process runs, so a stale
// handle can never reach a window created later.
HWND AllocateHWnd(TWndMethod method);
// Destroys the window: messages still queued for it are dropped, its timers
// are killed. Safe from inside the window's own procedure (the method stays
// alive until that call returns). User-interface thread only.
void DeallocateHWnd(HWND wnd);
// Puts `method` in the place of the window's procedure and returns the one
// it replaces (null when wnd is not a window): a subclass calls the returned
// procedure for what it does not handle itself. User-interface thread only.
TWndMethod SetWindowProc(HWND wnd, TWndMethod method);
// Any thread.
bool IsWindow(HWND wnd);

// Queues the message for the window; any thread. False when the handle is
// not (or no longer) a window. A null handle queues a message for no window,
// as Windows does for the thread; only WM_QUIT means anything there.
bool PostMessage(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam);

// In the user-interface thread: calls the window procedure at once. From
// another thread: queues the message ahead of posted ones and waits until
// the user-interface thread has handled it. 0 for a dead window.
LRESULT SendMessage(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam);

// SendMessage that gives up after timeoutMs: false when the message was not
// handled in time or the window is dead (or died before its turn). A message
// that timed out stays queued and may still be handled later; its result is
// then dropped.
bool SendMessageTimeout(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam, unsigned timeoutMs,
                        LRESULT* result);

// Queues WM_QUIT (WParam = exitCode). Dispatching it sets
// Application->Terminated() and makes the Qt event loops return exitCode.
void PostQuitMessage(int exitCode);

struct MSG {
  HWND hwnd = 0;
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
};

// The oldest posted message, taken off the queue when `remove`; false when
// none is queued. Messages sent from other threads and waiting are handled
// first, as Windows does. User-interface thread only.
bool PeekMessage(MSG& msg, bool remove);
// Hands one message to its window's procedure (dropped when the window is
// gone) and returns the procedure's result. WM_QUIT ends the loop as above.
// An exception from the procedure reaches the caller.
LRESULT DispatchMessage(const MSG& msg);

// Dispatches the messages queued now (after the sent ones waiting), as the
// event loop would: stops after WM_QUIT, reports exceptions. For loops that
// process messages themselves. User-interface thread only.
void DispatchPostedMessages();

// Where an exception that escaped a window procedure while the event loop
// dispatched a message (or a timer fired) is reported, so that it never
// unwinds through Qt. An empty handler restores the default, which prints
// the message to stderr. Returns the handler that was in place.
using TMessageExceptionHandler = std::function<void(const std::exception&)>;
TMessageExceptionHandler SetMessageExceptionHandler(TMessageExceptionHandler handler);
// Reports an exception through that handler; for code that runs window
// procedures on the event loop's behalf (timers, forms).
void HandleMessageException(const std::exception& e);
// The same for the exception being handled now (inside a catch block),
// whatever its type.
void ReportCurrentException();
