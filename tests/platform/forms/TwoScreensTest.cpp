// Windows on two monitors side by side (tests/support/TwoScreens.h), at
// each scale: each is kept on the monitor that holds most of it, else on the
// nearest, not on the primary; one with no place of its own opens on the
// monitor of the window the user works in. Places are given from the
// monitors Qt reports.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "platform/forms/Dialogs.h"
#include "platform/forms/Forms.h"
#include "tests/support/EventLoop.h"
#include "tests/support/TwoScreens.h"
#include "tests/support/UserInput.h"

namespace {

constexpr const char* kOneScreen = "needs two screens: run as two_screens.*";

// The frame Qt reports around a shown window.
TFrameMargins Frame(const TForm& f) {
  QRect outer = f.Widget()->frameGeometry(), inner = f.Widget()->geometry();
  return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
          outer.bottom() - inner.bottom()};
}

std::string Text(TRect r) {
  return std::to_string(r.Left) + "," + std::to_string(r.Top) + " " + std::to_string(r.Width()) + "x" +
         std::to_string(r.Height());
}

QRect Q(TRect r) { return QRect(r.Left, r.Top, r.Width(), r.Height()); }

std::string Text(QRect r) { return Text(Bounds(r.x(), r.y(), r.width(), r.height())); }

// The user works on one monitor; the other is the other. Work areas.
struct Desk {
  const char* what;
  TRect working, other;
};
std::vector<Desk> Desks() {
  TRect first = FirstScreen().workArea, second = SecondScreen().workArea;
  return {{"working on the second", second, first}, {"working on the first", first, second}};
}

// The window the user works in: active, in the middle of its monitor.
std::unique_ptr<TForm> Working(TRect monitor) {
  auto f = std::make_unique<TForm>(nullptr);
  f->SetCaption("Kalder Explorer");
  f->SetBounds(monitor.Left + monitor.Width() / 2 - 200, monitor.Top + 100, 400, 300);
  EXPECT_TRUE(ShowAndActivate(f.get()));
  return f;
}

// Wholly inside the monitor, centred on it (to a pixel) when asked.
bool On(QRect frame, TRect monitor, bool centred) {
  QPoint offset = frame.center() - Q(monitor).center();
  return Q(monitor).contains(frame) && (!centred || offset.manhattanLength() <= 2);
}

}  // namespace

TEST(TwoScreens, AWindowIsFittedToTheMonitorThatHoldsMostOfItElseToTheNearest) {
  if (!OnTwoScreens()) GTEST_SKIP() << kOneScreen;
  const Monitor a = FirstScreen(), b = SecondScreen();
  const struct {
    const char* what;
    TRect asked;
    bool movedOnceShown;  // else placed before it is shown (a saved place)
    TRect monitor;
  } cases[] = {
      {"placed on the second", Bounds(b.bounds.Left + 220, b.bounds.Top + 100, 400, 300), false, b.workArea},
      {"moved onto the second", Bounds(b.bounds.Left + 220, b.bounds.Top + 100, 400, 300), true, b.workArea},
      {"wider than a monitor, mostly on the second", Bounds(b.bounds.Left + 120, b.bounds.Top + 100, 1500, 300), false,
       b.workArea},
      {"moved there wider than a monitor", Bounds(b.bounds.Left + 120, b.bounds.Top + 100, 1500, 300), true,
       b.workArea},
      {"saved right of and below the second", Bounds(b.bounds.Right + 296, b.bounds.Bottom + 132, 400, 300), false,
       b.workArea},
      {"saved below the second, beside the first", Bounds(b.bounds.Left + 220, a.bounds.Bottom - 10, 400, 300), false,
       b.workArea},
      {"saved left of the first", Bounds(a.bounds.Left - 900, a.bounds.Top + 100, 400, 300), false, a.workArea},
      {"over the first's inner edge, mostly on the first", Bounds(a.bounds.Right - 280, a.bounds.Top + 100, 400, 300),
       false, a.workArea},
  };
  for (const auto& c : cases) {
    TForm f(nullptr);
    if (c.movedOnceShown) {
      f.Show();
      f.SetBounds(c.asked.Left, c.asked.Top, c.asked.Width(), c.asked.Height());
    } else {
      f.SetBounds(c.asked.Left, c.asked.Top, c.asked.Width(), c.asked.Height());
      f.Show();
    }
    // Frame and all inside that monitor, as little moved as it can be.
    auto expected = [&] { return FitInArea(c.asked, Frame(f), c.monitor); };
    EXPECT_TRUE(ProcessEventsUntil([&] { return f.BoundsRect() == expected(); }))
        << c.what << ": at " << Text(f.BoundsRect()) << ", not " << Text(expected());
  }
}

TEST(TwoScreens, AWindowCentredOnItsOwnerStaysOnTheOwnersMonitor) {
  if (!OnTwoScreens()) GTEST_SKIP() << kOneScreen;
  const TRect second = SecondScreen().workArea;
  TForm owner(nullptr);
  owner.SetBounds(second.Left + 120, second.Top + 200, 600, 400);
  owner.Show();
  TForm box(&owner);
  box.SetPosition(poOwnerFormCenter);
  box.SetBounds(0, 0, 320, 240);
  box.Show();
  auto centred = [&] { return box.Widget()->frameGeometry().center() == owner.Widget()->frameGeometry().center(); };
  EXPECT_TRUE(ProcessEventsUntil(centred)) << Text(box.BoundsRect()) << " over " << Text(owner.BoundsRect());
  EXPECT_EQ(owner.Left(), second.Left + 120);
  EXPECT_EQ(owner.Top(), second.Top + 200);
}

TEST(TwoScreens, AMessageBoxCentredOnItsWindowStaysOnThatWindowsMonitor) {
  if (!OnTwoScreens()) GTEST_SKIP() << kOneScreen;
  // Placed over the second's right edge, kept against it: a box wider than
  // the window is moved in there.
  const QRect second = Q(SecondScreen().workArea);
  TForm window(nullptr);
  window.SetBounds(second.right() - 250, second.top() + 300, 300, 200);
  window.Show();
  auto frameOf = [&] { return window.Widget()->frameGeometry(); };
  ASSERT_TRUE(ProcessEventsUntil([&] { return frameOf().right() == second.right(); }));
  QRect seen;
  QTimer::singleShot(0, [&] {
    QWidget* box = QApplication::activeModalWidget();
    if (!box) return;
    auto placed = [&] {
      seen = box->frameGeometry();
      return second.contains(seen) && seen.center().y() == frameOf().center().y();
    };
    ProcessEventsUntil(placed);
    box->close();
  });
  MessageDlgOver(&window, "Le paramètre demandé n'a pas été trouvé dans la fiche de cet appareil.", mtError, mbOK);
  EXPECT_TRUE(second.contains(seen)) << "box at " << seen.x() << "," << seen.y();
  EXPECT_EQ(seen.center().y(), frameOf().center().y());
  EXPECT_GT(seen.width(), frameOf().width());
}

TEST(TwoScreens, AWindowWithNoPlaceOfItsOwnOpensOnTheMonitorOfTheWindowItIsOpenedFrom) {
  if (!OnTwoScreens()) GTEST_SKIP() << kOneScreen;
  // Minimised as the main window is when a window opens from its tree: the
  // window manager then gives the focus to none, or to another of the
  // program's windows (on the other monitor).
  enum Opener { Shown, MinimisedFocusToNone, MinimisedFocusToAnother };
  struct {
    const char* what;
    TPosition position;
    TRect asked;  // Left and Top unset when empty
    bool centred;
    Opener opener;
  } cases[] = {
      {"centred on the screen", poScreenCenter, Bounds(0, 0, 400, 300), true, Shown},
      {"at a default place over its file's", poDefaultPosOnly, Bounds(30, 40, 400, 300), false, Shown},
      {"at a default place, larger than a monitor", poDefault, Bounds(0, 0, 1200, 790), false, Shown},
      {"placed by nobody", poDesigned, TRect{}, false, Shown},
      {"at a default place, the opener minimised", poDefaultPosOnly, Bounds(30, 40, 400, 300), false,
       MinimisedFocusToNone},
      {"at a default place, the opener minimised, the focus handed to the other monitor", poDefaultPosOnly,
       Bounds(30, 40, 400, 300), false, MinimisedFocusToAnother},
  };
  for (const Desk& d : Desks()) {
    // A window of the program on the other monitor, shown before.
    TForm elsewhere(nullptr);
    elsewhere.SetCaption("Trace");
    elsewhere.SetBounds(d.other.Left + 100, d.other.Top + 100, 300, 200);
    ASSERT_TRUE(ShowAndActivate(&elsewhere));
    auto working = Working(d.working);
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(d.what) + ", " + c.what);
      ASSERT_TRUE(ShowAndActivate(working.get()));
      if (c.opener != Shown) {
        working->SetWindowState(wsMinimized);
        // A window manager takes the focus from a minimised window; Qt's
        // offscreen platform has none to do it.
        QWidget* next = c.opener == MinimisedFocusToAnother ? elsewhere.Widget() : nullptr;
        QApplication::setActiveWindow(next);
        ASSERT_TRUE(ProcessEventsUntil([&] { return !working->Active() && QApplication::activeWindow() == next; }));
      }
      TForm f(working.get());
      if (c.asked.Width()) f.SetBounds(c.asked.Left, c.asked.Top, c.asked.Width(), c.asked.Height());
      f.SetPosition(c.position);
      f.Show();
      auto frame = [&] { return f.Widget()->frameGeometry(); };
      EXPECT_TRUE(ProcessEventsUntil([&] { return On(frame(), d.working, c.centred); })) << "at " << Text(frame());
      ASSERT_TRUE(ProcessEventsUntil([&] { return f.Active(); }));
      // Opened from it, the next one goes there too.
      TForm next(&f);
      next.SetPosition(poScreenCenter);
      next.Show();
      EXPECT_TRUE(ProcessEventsUntil([&] { return On(next.Widget()->frameGeometry(), d.working, true); }));
      working->SetWindowState(wsNormal);
    }
  }
}

TEST(TwoScreens, AWindowTheProgramShowsAsItMinimisesTheOneInUseIsTheOneInUseThen) {
  if (!OnTwoScreens()) GTEST_SKIP() << kOneScreen;
  for (const Desk& d : Desks()) {
    SCOPED_TRACE(d.what);
    auto working = Working(d.working);
    working->SetWindowState(wsMinimized);
    QApplication::setActiveWindow(nullptr);
    ASSERT_TRUE(ProcessEventsUntil([&] { return !working->Active(); }));
    // Shown by the program at its own place on the other monitor, made
    // active as it asked: the user works there now, and what opens from it
    // opens there.
    TForm shown(nullptr);
    shown.SetBounds(d.other.Left + 100, d.other.Top + 100, 400, 300);
    ASSERT_TRUE(ShowAndActivate(&shown));
    TForm next(&shown);
    next.SetPosition(poScreenCenter);
    next.Show();
    EXPECT_TRUE(ProcessEventsUntil([&] { return On(next.Widget()->frameGeometry(), d.other, true); }))
        << "at " << Text(next.Widget()->frameGeometry());
    working->SetWindowState(wsNormal);
  }
}

TEST(TwoScreens, AWindowPlacedByTheUserOrASavedDeskStaysOnItsMonitor) {
  if (!OnTwoScreens()) GTEST_SKIP() << kOneScreen;
  for (const Desk& d : Desks()) {
    SCOPED_TRACE(d.what);
    auto working = Working(d.working);
    auto stays = [](const TForm& f, QPoint at) {
      return ProcessEventsUntil([&] { return f.Widget()->frameGeometry().topLeft() == at; });
    };
    // Opened at a default place, then given the place a saved desk holds.
    TForm saved(working.get());
    saved.SetPosition(poDefaultPosOnly);
    saved.SetBounds(d.other.Left + 100, d.other.Top + 50, 400, 300);
    saved.Show();
    EXPECT_TRUE(stays(saved, QPoint(d.other.Left + 100, d.other.Top + 50)))
        << "at " << Text(saved.Widget()->frameGeometry());
    // Shown again after the user moved it to the other monitor.
    TForm moved(working.get());
    moved.SetPosition(poScreenCenter);
    moved.Show();
    moved.SetBounds(d.other.Left + 60, d.other.Top + 70, 400, 300);
    moved.Hide();
    ASSERT_TRUE(ShowAndActivate(working.get()));
    moved.Show();
    EXPECT_TRUE(stays(moved, QPoint(d.other.Left + 60, d.other.Top + 70)))
        << "at " << Text(moved.Widget()->frameGeometry());
  }
}

TEST(TwoScreens, ABoxCentredOnItsOwnerGoesOnTheOwnersMonitorNotTheActiveWindows) {
  if (!OnTwoScreens()) GTEST_SKIP() << kOneScreen;
  for (const Desk& d : Desks()) {
    SCOPED_TRACE(d.what);
    // Near the inner edge of the other monitor: the box, wider, would reach
    // over to the working one.
    TForm owner(nullptr);
    bool right = d.other.Left > d.working.Left;
    owner.SetBounds(right ? d.other.Left + 10 : d.other.Right - 310, d.other.Top + 200, 300, 200);
    owner.Show();
    auto working = Working(d.working);
    TForm box(&owner);
    box.SetPosition(poOwnerFormCenter);
    box.SetBounds(0, 0, 500, 150);
    box.Show();
    auto frame = [&] { return box.Widget()->frameGeometry(); };
    auto placed = [&] {
      return Q(d.other).contains(frame()) && frame().center().y() == owner.Widget()->frameGeometry().center().y();
    };
    EXPECT_TRUE(ProcessEventsUntil(placed)) << "at " << Text(frame());
  }
}

TEST(TwoScreens, AMessageBoxWithoutAWindowIsCentredOnTheActiveWindowsMonitor) {
  if (!OnTwoScreens()) GTEST_SKIP() << kOneScreen;
  for (const Desk& d : Desks()) {
    SCOPED_TRACE(d.what);
    auto working = Working(d.working);
    QRect seen;
    QTimer::singleShot(0, [&] {
      QWidget* box = QApplication::activeModalWidget();
      if (!box) return;
      ProcessEventsUntil([&] {
        seen = box->frameGeometry();
        return On(seen, d.working, true);
      });
      box->close();
    });
    ShowMessage("Valeur refusée");
    EXPECT_TRUE(On(seen, d.working, true)) << "box at " << Text(seen);
  }
}
