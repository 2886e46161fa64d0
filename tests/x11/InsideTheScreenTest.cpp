// A window is kept wholly inside the screen's work area, frame included,
// wherever its own bounds would put it: when it is shown, when the program
// moves or resizes it, and once the window manager has framed it. Read from
// the X server, at the screen size the runner gives.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/forms/Forms.h"
#include "tests/support/EventLoop.h"
#include "tests/x11/ServerFrames.h"

namespace {

QRect Zone() { return QGuiApplication::primaryScreen()->availableGeometry(); }

std::string Describe(const QRect& r) {
  return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
         std::to_string(r.height());
}

std::string Describe(const TForm& f) { return Describe(QRect(f.Left(), f.Top(), f.Width(), f.Height())); }

// Framed where its bounds say and wholly inside the work area.
::testing::AssertionResult StaysInside(TForm& f) {
  if (ProcessEventsUntil([&] { return WhereItsBoundsSay(f) && Zone().contains(ServerFrame(f.Widget())); }, 10000))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "frame " << Describe(ServerFrame(f.Widget())) << ", bounds "
                                       << Describe(f) << ", work area " << Describe(Zone());
}

std::unique_ptr<TForm> Window(QRect bounds, TPosition position) {
  auto f = std::make_unique<TForm>(nullptr);
  f->SetCaption("Fenêtre");
  f->SetBounds(bounds.x(), bounds.y(), bounds.width(), bounds.height());
  f->SetPosition(position);
  return f;
}

}  // namespace

TEST(PlacementInsideTheScreen, AWindowOpensAndStaysWhollyInsideTheScreen) {
  struct Cas {
    const char* what;
    TPosition position;
    std::function<QRect(QRect zone)> bounds;
    bool onceShown;  // the program sets them once the window is shown
  };
  const std::vector<Cas> cases = {
      {"its own place past the bottom right corner", poDesigned,
       [](QRect z) { return QRect(z.right() - 100, z.bottom() - 60, 400, 300); }, false},
      {"its own place past the top left corner", poDesigned,
       [](QRect z) { return QRect(z.left() - 200, z.top() - 150, 400, 300); }, false},
      {"taller than the screen", poDesigned,
       [](QRect z) { return QRect(z.left() + 100, z.top() + 50, 500, z.height() + 200); }, false},
      {"larger than the screen, placed by the window manager", poDefault,
       [](QRect z) { return QRect(0, 0, z.width() + 100, z.height() + 200); }, false},
      {"moved past the bottom right corner once shown", poDesigned,
       [](QRect z) { return QRect(z.right() - 100, z.bottom() - 60, 400, 300); }, true},
      {"made taller than the screen once shown", poDesigned,
       [](QRect z) { return QRect(z.left() + 100, z.top() + 50, 500, z.height() + 200); }, true},
  };
  // As in the program, another window is framed already: the frame a new
  // one will get is known when it is shown.
  std::unique_ptr<TForm> other = Window({100, 100, 300, 200}, poDesigned);
  other->Show();
  ASSERT_TRUE(StaysInside(*other));
  for (const Cas& c : cases) {
    SCOPED_TRACE(c.what);
    QRect bounds = c.bounds(Zone());
    std::unique_ptr<TForm> f = Window(c.onceShown ? QRect(200, 150, 300, 200) : bounds, c.position);
    f->Show();
    QRect mapped = ServerWindow(f->Widget());
    EXPECT_TRUE(Zone().contains(mapped)) << "mapped at " << Describe(mapped) << ", then moved";
    if (c.onceShown) {
      ASSERT_TRUE(StaysInside(*f));
      f->SetBounds(bounds.x(), bounds.y(), bounds.width(), bounds.height());
    }
    EXPECT_TRUE(StaysInside(*f));
  }
}

TEST(PlacementInsideTheScreen, TheFirstWindowIsPulledInOnceItsFrameIsKnown) {
  // No window of the program framed yet: shown, its own rectangle fits in
  // the bottom right corner, and the frame the window manager then puts
  // round it would stick out.
  QRect z = Zone();
  std::unique_ptr<TForm> f = Window({z.x() + z.width() - 400, z.y() + z.height() - 300, 400, 300}, poDesigned);
  f->Show();
  EXPECT_TRUE(StaysInside(*f));
}
