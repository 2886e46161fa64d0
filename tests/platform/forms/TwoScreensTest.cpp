// Windows on two monitors side by side (tests/support/TwoScreens.h): each
// is kept on the monitor that holds most of it, else on the nearest, not on
// the primary.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <string>

#include "platform/forms/Dialogs.h"
#include "platform/forms/Forms.h"
#include "tests/support/EventLoop.h"
#include "tests/support/TwoScreens.h"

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

}  // namespace

TEST(TwoScreens, AWindowIsFittedToTheMonitorThatHoldsMostOfItElseToTheNearest) {
  if (!OnTwoScreens()) GTEST_SKIP() << kOneScreen;
  struct {
    const char* what;
    TRect asked;
    bool movedOnceShown;  // else placed before it is shown (a saved place)
    TRect monitor;
  } cases[] = {
      {"placed on the second", Bounds(1500, 100, 400, 300), false, kScreenB},
      {"moved onto the second", Bounds(1500, 100, 400, 300), true, kScreenB},
      {"wider than a monitor, mostly on the second", Bounds(1400, 100, 1500, 300), false, kScreenB},
      {"moved there wider than a monitor", Bounds(1400, 100, 1500, 300), true, kScreenB},
      {"saved right of and below the second", Bounds(2600, 900, 400, 300), false, kScreenB},
      {"saved below the second, beside the first", Bounds(1500, 790, 400, 300), false, kScreenB},
      {"saved left of the first", Bounds(-900, 100, 400, 300), false, kScreenA},
      {"across both, mostly on the first", Bounds(1000, 100, 400, 300), false, kScreenA},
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
  TForm owner(nullptr);
  owner.SetBounds(1400, 200, 600, 400);
  owner.Show();
  TForm box(&owner);
  box.SetPosition(poOwnerFormCenter);
  box.SetBounds(0, 0, 320, 240);
  box.Show();
  auto centred = [&] { return box.Widget()->frameGeometry().center() == owner.Widget()->frameGeometry().center(); };
  EXPECT_TRUE(ProcessEventsUntil(centred)) << Text(box.BoundsRect()) << " over " << Text(owner.BoundsRect());
  EXPECT_EQ(owner.Left(), 1400);
  EXPECT_EQ(owner.Top(), 200);
}

TEST(TwoScreens, AMessageBoxCentredOnItsWindowStaysOnThatWindowsMonitor) {
  if (!OnTwoScreens()) GTEST_SKIP() << kOneScreen;
  // Against the second's right edge: a box wider than it is moved in there.
  TForm window(nullptr);
  window.SetBounds(2000, 300, 300, 200);
  window.Show();
  auto frameOf = [&] { return window.Widget()->frameGeometry(); };
  ASSERT_TRUE(ProcessEventsUntil([&] { return frameOf().right() == kScreenB.Right - 1; }));
  const QRect second(kScreenB.Left, kScreenB.Top, kScreenB.Width(), kScreenB.Height());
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
