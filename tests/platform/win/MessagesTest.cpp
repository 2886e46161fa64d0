#include "platform/win/Messages.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <csignal>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/win/Application.h"
#include "tests/support/EventLoop.h"

namespace {

bool InUiThread() {
  return QThread::currentThread() == QCoreApplication::instance()->thread();
}

// A hidden window that keeps what it receives; Result = WParam * 2.
class MessagesTest : public ::testing::Test {
protected:
  void SetUp() override {
    wnd = AllocateHWnd([this](TMessage& m) {
      if (!InUiThread()) ++offThread;
      got.push_back(m);
      m.Result = LRESULT(m.WParam * 2);
    });
  }
  void TearDown() override { DeallocateHWnd(wnd); }

  std::vector<UINT> Received() const {
    std::vector<UINT> msgs;
    for (auto& m : got) msgs.push_back(m.Msg);
    return msgs;
  }

  HWND wnd = 0;
  std::vector<TMessage> got;
  int offThread = 0;
};

TEST_F(MessagesTest, PostsFromManyThreadsArriveInOrderInTheUiThread) {
  constexpr int kThreads = 4, kEach = 500;
  std::vector<std::thread> posters;
  for (int t = 0; t < kThreads; ++t)
    posters.emplace_back([this, t] {
      for (int i = 0; i < kEach; ++i) ASSERT_TRUE(PostMessage(wnd, WM_USER, WPARAM(t), LPARAM(i)));
    });
  for (auto& p : posters) p.join();

  ASSERT_TRUE(ProcessEventsUntil([&] { return got.size() == size_t(kThreads * kEach); }));
  EXPECT_EQ(offThread, 0);
  std::map<WPARAM, LPARAM> next;
  for (auto& m : got) {
    EXPECT_EQ(m.LParam, next[m.WParam]) << "from thread " << m.WParam;
    next[m.WParam] = m.LParam + 1;
  }
}

TEST_F(MessagesTest, AFloodOfMessagesLetsQtEventsThrough) {
  // Each message posts the next; Qt's own events must get a turn long
  // before the chain ends.
  int handled = 0;
  HWND chain = AllocateHWnd([&](TMessage& m) {
    if (++handled < 10000) PostMessage(m.WParam, WM_USER, m.WParam, 0);
  });
  PostMessage(chain, WM_USER, chain, 0);
  int handledWhenQtRan = -1;
  QTimer::singleShot(0, [&] { handledWhenQtRan = handled; });
  ASSERT_TRUE(ProcessEventsUntil([&] { return handledWhenQtRan >= 0; }));
  EXPECT_LE(handledWhenQtRan, 2);
  DeallocateHWnd(chain);
}

TEST_F(MessagesTest, ABurstOfPostsCostsOneWakeUp) {
  // Counts the custom events the application delivers while the burst drains.
  struct Counter : QObject {
    int custom = 0;
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() >= QEvent::User) ++custom;
      return false;
    }
  } counter;
  for (int i = 0; i < 1000; ++i) PostMessage(wnd, WM_USER, 0, i);
  QCoreApplication::instance()->installEventFilter(&counter);
  ASSERT_TRUE(ProcessEventsUntil([&] { return got.size() == 1000; }));
  QCoreApplication::instance()->removeEventFilter(&counter);
  EXPECT_EQ(counter.custom, 1);
}

TEST_F(MessagesTest, ADeallocatedWindowGetsNothingAndItsHandleStaysDead) {
  int deadGot = 0;
  HWND dead = AllocateHWnd([&](TMessage&) { ++deadGot; });
  ASSERT_TRUE(PostMessage(dead, WM_USER, 1, 0));
  ASSERT_TRUE(PostMessage(wnd, WM_USER, 2, 0));
  DeallocateHWnd(dead);

  ASSERT_TRUE(ProcessEventsUntil([&] { return got.size() == 1; }));
  EXPECT_EQ(deadGot, 0);
  EXPECT_FALSE(IsWindow(dead));
  EXPECT_FALSE(PostMessage(dead, WM_USER, 0, 0));
  EXPECT_EQ(SendMessage(dead, WM_USER, 0, 0), 0);
  LRESULT r = 0;
  EXPECT_FALSE(SendMessageTimeout(dead, WM_USER, 0, 0, 1000, &r));
  bool workerSent = true;
  std::thread([&] { workerSent = SendMessageTimeout(dead, WM_USER, 0, 0, 1000, &r); }).join();
  EXPECT_FALSE(workerSent);

  HWND fresh = AllocateHWnd([](TMessage&) {});
  EXPECT_NE(fresh, dead);
  DeallocateHWnd(fresh);
}

TEST_F(MessagesTest, AWindowMayDeallocateItselfInItsProcedure) {
  // The captured text lives in the method; reading it after deallocating
  // shows the method outlived the call.
  std::string seen;
  HWND self = 0;
  self = AllocateHWnd([&, text = std::string(64, 'x')](TMessage&) {
    DeallocateHWnd(self);
    seen = text;
  });
  PostMessage(self, WM_USER, 0, 0);
  PostMessage(self, WM_USER, 0, 0);  // dropped: the window is gone by then
  PostMessage(wnd, WM_USER, 0, 0);
  ASSERT_TRUE(ProcessEventsUntil([&] { return got.size() == 1; }));
  EXPECT_EQ(seen, std::string(64, 'x'));
  EXPECT_FALSE(IsWindow(self));
}

TEST_F(MessagesTest, AnExceptionFromAProcedureIsReportedAndTheQueueGoesOn) {
  std::vector<std::string> reported;
  SetMessageExceptionHandler([&](const std::exception& e) { reported.push_back(e.what()); });
  HWND thrower = AllocateHWnd([](TMessage&) { throw std::runtime_error("bad message"); });
  PostMessage(thrower, WM_USER, 0, 0);
  PostMessage(wnd, WM_USER, 0, 0);
  // A sender in another thread cannot get the exception; it is reported too.
  std::thread sender([&] { SendMessageTimeout(thrower, WM_USER, 0, 0, 3000, nullptr); });

  bool bothReported = ProcessEventsUntil([&] { return got.size() == 1 && reported.size() == 2; });
  sender.join();
  ASSERT_TRUE(bothReported);
  EXPECT_EQ(reported, (std::vector<std::string>{"bad message", "bad message"}));
  DeallocateHWnd(thrower);
  SetMessageExceptionHandler(nullptr);
}

TEST_F(MessagesTest, SendFromAWorkerReturnsTheResult) {
  std::atomic<bool> done = false;
  LRESULT timeoutResult = 0, plainResult = 0;
  bool ok = false;
  std::thread worker([&] {
    ok = SendMessageTimeout(wnd, WM_USER, 21, 0, 3000, &timeoutResult);
    plainResult = SendMessage(wnd, WM_USER, 5, 0);
    done = true;
  });
  bool finished = ProcessEventsUntil([&] { return done.load(); });
  worker.join();
  ASSERT_TRUE(finished);
  EXPECT_TRUE(ok);
  EXPECT_EQ(timeoutResult, 42);
  EXPECT_EQ(plainResult, 10);
  EXPECT_EQ(offThread, 0);
}

TEST_F(MessagesTest, SendTimesOutWhileTheUiThreadIsBusyAndIsHandledLater) {
  // The UI thread is blocked in join() for as long as the worker waits, so
  // the message cannot be handled in time.
  bool ok = true;
  std::thread([&] {
    LRESULT r = 0;
    ok = SendMessageTimeout(wnd, WM_USER, 1, 0, 50, &r);
  }).join();
  EXPECT_FALSE(ok);
  EXPECT_TRUE(got.empty());

  ASSERT_TRUE(ProcessEventsUntil([&] { return got.size() == 1; }));
  EXPECT_EQ(got[0].WParam, 1u);
}

TEST_F(MessagesTest, SentMessagesGoAheadOfPostedOnes) {
  PostMessage(wnd, WM_USER + 1, 0, 0);
  PostMessage(wnd, WM_USER + 2, 0, 0);
  // A zero time-out queues the message and returns at once, while the UI
  // thread is not processing.
  std::thread([&] { SendMessageTimeout(wnd, WM_USER + 3, 0, 0, 0, nullptr); }).join();
  ASSERT_TRUE(ProcessEventsUntil([&] { return got.size() == 3; }));
  EXPECT_EQ(Received(), (std::vector<UINT>{WM_USER + 3, WM_USER + 1, WM_USER + 2}));
}

TEST_F(MessagesTest, TheQuitMessageEndsTheEventLoopAndWhatFollowsWaits) {
  PostMessage(wnd, WM_USER + 1, 0, 0);
  PostQuitMessage(3);
  PostMessage(wnd, WM_USER + 2, 0, 0);
  EXPECT_FALSE(Application->Terminated());

  QEventLoop loop;
  QTimer::singleShot(5000, &loop, [&] { loop.exit(-99); });  // guard against a hang only
  EXPECT_EQ(loop.exec(), 3);
  EXPECT_TRUE(Application->Terminated());
  EXPECT_EQ(Received(), (std::vector<UINT>{WM_USER + 1}));
  MSG next;
  ASSERT_TRUE(PeekMessage(next, false));
  EXPECT_EQ(next.message, WM_USER + 2u);
}

// The link's way of handling one message while it waits: a quit message it
// takes is posted again, so the main loop still ends.
bool PumpOneMessage() {
  MSG msg;
  if (!PeekMessage(msg, true)) return false;
  if (msg.message == WM_QUIT) {
    PostQuitMessage(int(msg.wParam));
    return false;
  }
  DispatchMessage(msg);
  return true;
}

TEST_F(MessagesTest, AOneMessagePumpLeavesTheQuitMessageQueued) {
  PostMessage(wnd, WM_USER + 1, 0, 0);
  PostQuitMessage(7);
  PostMessage(wnd, WM_USER + 2, 0, 0);

  EXPECT_TRUE(PumpOneMessage());
  EXPECT_EQ(Received(), (std::vector<UINT>{WM_USER + 1}));
  MSG peeked;
  ASSERT_TRUE(PeekMessage(peeked, false));
  EXPECT_EQ(peeked.message, WM_QUIT);
  EXPECT_FALSE(PumpOneMessage());
  EXPECT_FALSE(Application->Terminated());

  QEventLoop loop;
  QTimer::singleShot(5000, &loop, [&] { loop.exit(-99); });  // guard against a hang only
  EXPECT_EQ(loop.exec(), 7);
  EXPECT_TRUE(Application->Terminated());
  EXPECT_EQ(Received(), (std::vector<UINT>{WM_USER + 1, WM_USER + 2}));
  EXPECT_FALSE(PeekMessage(peeked, false));
}

TEST_F(MessagesTest, ProcessMessagesInsideAProcedureDispatchesTheRest) {
  // The first message's procedure processes messages itself, as a modal
  // wait would; the two behind it must not wait for it to return.
  size_t seenInside = 0;
  HWND waiter = AllocateHWnd([&](TMessage&) {
    Application->ProcessMessages();
    seenInside = got.size();
  });
  PostMessage(waiter, WM_USER, 0, 0);
  PostMessage(wnd, WM_USER, 0, 0);
  PostMessage(wnd, WM_USER, 0, 0);
  ASSERT_TRUE(ProcessEventsUntil([&] { return got.size() == 2; }));
  EXPECT_EQ(seenInside, 2u);
  DeallocateHWnd(waiter);
}

}  // namespace

// The session ending (SIGTERM) ends the program through its own quit, so
// what it saves on the way out is saved.
TEST(TerminationSignal, EndsTheProgramThroughItsQuitMessage) {
  Application->QuitOnTerminationSignals();
  ASSERT_FALSE(Application->Terminated());
  ::raise(SIGTERM);
  EXPECT_TRUE(ProcessEventsUntil([] {
    DispatchPostedMessages();
    return Application->Terminated();
  }));
}
