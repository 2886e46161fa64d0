/*
 * Tests a thread component, a thread timer and how each reports back to the interface thread. Each
 * test runs in the interface thread and pumps events until the callbacks it waits for have run.
 * The work thread, or the interface thread when Synchronized is set, runs OnExecute and OnTimer;
 * OnTerminate, OnFinish and exception reporting always come back to the interface thread. Boites
 * catches message boxes so that an unhandled exception can be checked by its text and by the
 * thread that showed it.
 */
#include "desktop/dskThreads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/forms/Dialogs.h"
#include "platform/rtl/Exceptions.h"
#include "tests/support/EventLoop.h"

namespace {

// Records the text and calling thread of each message box, and puts the previous hook back on
// destruction.
struct Boites {
  Boites() {
    precedent = SetMessageBoxHook([this](const TMessageBoxRequest& r) {
      textes.push_back(r.Text);
      fils.push_back(std::this_thread::get_id());
      return mrOk;
    });
  }
  ~Boites() { SetMessageBoxHook(precedent); }
  std::vector<std::string> textes;
  std::vector<std::thread::id> fils;
  TMessageBoxHook precedent;
};

}  // namespace

TEST(ThreadComponent, TheWorkRunsInItsThreadAndItsEndReachesTheInterfaceThread) {
  const auto ui = std::this_thread::get_id();
  // Both modes run through the same checks; only the thread that runs OnExecute changes.
  for (bool synchronise : {false, true}) {
    TdskThreadComponent fil(nullptr);
    EXPECT_TRUE(fil.Suspended());
    fil.Synchronized = synchronise;
    std::thread::id travail, fin;
    std::vector<std::string> ordre;
    fil.OnExecute = [&](TComponent*) {
      travail = std::this_thread::get_id();
      fil.ReturnValue = 7;
    };
    fil.OnTerminate = [&](TComponent*) { ordre.push_back("terminate"); fin = std::this_thread::get_id(); };
    fil.OnFinish = [&](TComponent*) { ordre.push_back("finish"); };
    fil.SetSuspended(false);
    ASSERT_TRUE(ProcessEventsUntil([&] { return ordre.size() == 2; }));
    EXPECT_EQ(travail == ui, synchronise);
    // Whatever the mode, OnTerminate runs in the interface thread.
    EXPECT_EQ(fin, ui);
    EXPECT_EQ(ordre, (std::vector<std::string>{"terminate", "finish"}));
    // WaitFor returns the ReturnValue that OnExecute set, and the component goes back to suspended
    // afterwards.
    EXPECT_EQ(fil.WaitFor(), 7);
    EXPECT_TRUE(fil.Suspended());
  }
}

TEST(ThreadComponent, AnExceptionOfTheWorkIsToldInTheInterfaceThread) {
  const auto ui = std::this_thread::get_id();
  Boites boites;
  TdskThreadComponent fil(nullptr);
  fil.SetName("Fil");
  bool fini = false;
  // With no OnException handler, the exception becomes one message box naming the component, the
  // exception class and the message.
  fil.OnExecute = [](TComponent*) { throw EConvertError("pas un nombre"); };
  fil.OnFinish = [&](TComponent*) { fini = true; };
  fil.Start();
  ASSERT_TRUE(ProcessEventsUntil([&] { return fini; }));
  ASSERT_EQ(boites.textes.size(), 1u);
  EXPECT_EQ(boites.textes[0], "Thread Fil raised exception class EConvertError with message \"pas un nombre\".");
  EXPECT_EQ(boites.fils[0], ui);

  // With a handler: it gets the exception, in the same thread, and no box.
  std::string recue;
  std::thread::id ou;
  fil.OnException = [&](TComponent*, const std::exception& e) {
    recue = e.what();
    ou = std::this_thread::get_id();
  };
  fini = false;
  // The same component is started a second time; fini is reset first so the wait below is for this
  // run.
  fil.Start();
  ASSERT_TRUE(ProcessEventsUntil([&] { return fini; }));
  EXPECT_EQ(recue, "pas un nombre");
  EXPECT_EQ(ou, ui);
  // The box count stays at 1, because the handler replaced the box.
  EXPECT_EQ(boites.textes.size(), 1u);
}

TEST(ThreadComponent, FreedWhileItsWorkWaitsForTheInterfaceThreadItEnds) {
  auto* fil = new TdskThreadComponent(nullptr);
  std::atomic<bool> commence{false};
  fil->OnExecute = [&](TComponent* f) {
    commence = true;
    // Synchronize waits for the interface thread, which is blocked in this test and never pumps
    // events.
    static_cast<TdskThreadComponent*>(f)->Synchronize([] {});
  };
  fil->Start();
  while (!commence) std::this_thread::yield();
  delete fil;  // must not wait for ever on the synchronized call
}

TEST(ThreadTimer, TicksInItsThreadOrThroughTheInterfaceThreadUntilDisabled) {
  const auto ui = std::this_thread::get_id();
  for (bool synchronise : {false, true}) {
    TdskThreadTimer minuterie(nullptr);
    EXPECT_FALSE(minuterie.Enabled());
    // The timer starts disabled with a 1000 ms interval; 5 ms keeps the test short.
    EXPECT_EQ(minuterie.Interval(), 1000u);
    minuterie.SetInterval(5);
    minuterie.Synchronized = synchronise;
    std::atomic<int> tics{0};
    std::atomic<bool> dansUi{false};
    minuterie.OnTimer = [&](TComponent*) {
      if (std::this_thread::get_id() == ui) dansUi = true;
      ++tics;
    };
    minuterie.SetEnabled(true);
    ASSERT_TRUE(ProcessEventsUntil([&] { return tics >= 3; }));
    minuterie.SetEnabled(false);  // the thread has ended when it returns
    // Ticks run in the interface thread only when Synchronized is set.
    EXPECT_EQ(dansUi, synchronise);
  }
}
