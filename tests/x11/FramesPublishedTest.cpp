// A window the program placed before the window manager had framed it goes
// to its place once the window manager publishes its frame
// (_NET_FRAME_EXTENTS), even when that comes after the window was shown and
// exposed and no move tells it, and goes back to it when another frame is
// published: played by a window manager that publishes
// its frames only when asked (with-window-manager.sh --gestionnaire=tardif;
// under any other the case is skipped).
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/forms/Dialogs.h"
#include "platform/forms/Forms.h"
#include "tests/support/EventLoop.h"
#include "tests/x11/ServerFrames.h"

namespace {

std::string Describe(const QRect& r) {
  return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
         std::to_string(r.height());
}

bool UnderTheLateWindowManager() {
  std::string check = Read("xprop -root _NET_SUPPORTING_WM_CHECK");
  size_t id = check.find("0x");
  return id != std::string::npos &&
         Read("xprop -id " + check.substr(id, check.find_first_of(" \n", id) - id) + " _NET_WM_NAME")
                 .find("\"tardif\"") != std::string::npos;
}

// Shown by the window manager (which then hears what the test asks of it).
bool Exposed(QWidget* w) { return w->windowHandle() && w->windowHandle()->isExposed(); }

// Asks the window manager to draw that frame round the window and publish it.
void AskFrame(QWidget* w, const std::vector<uint32_t>& extents) {
  xcb_connection_t* c = qApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
  const char name[] = "_KALDER_CADRE";
  xcb_intern_atom_reply_t* atom =
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
  ASSERT_NE(atom, nullptr);
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, xcb_window_t(w->winId()), atom->atom, XCB_ATOM_CARDINAL, 32,
                      uint32_t(extents.size()), extents.data());
  xcb_flush(c);
  std::free(atom);
}

}  // namespace

TEST(FramesPublished, AWindowPlacedBeforeItWasFramedGoesToItsPlaceWhenTheFrameIsPublishedLate) {
  if (!UnderTheLateWindowManager()) GTEST_SKIP() << "needs with-window-manager.sh --gestionnaire=tardif";
  struct Cas {
    const char* what;
    std::vector<std::vector<uint32_t>> frames;  // one after the other: left, right, top, bottom
  };
  const std::vector<Cas> cases = {
      {"a title bar and a border, then a thicker frame", {{1, 1, 20, 4}, {5, 5, 30, 5}}},
      {"no frame drawn", {{0, 0, 0, 0}}},
  };
  for (const Cas& c : cases) {
    SCOPED_TRACE(c.what);
    TForm f(nullptr);
    f.SetCaption("Fenêtre");
    f.SetBounds(140, 110, 400, 300);
    f.Show();
    // Shown and exposed inside a frame nobody has told of yet.
    ASSERT_TRUE(ProcessEventsUntil([&] { return Exposed(f.Widget()); }, 10000));
    ASSERT_EQ(ServerWindow(f.Widget()), QRect(140, 110, 400, 300));
    for (const std::vector<uint32_t>& frame : c.frames) {
      AskFrame(f.Widget(), frame);
      EXPECT_TRUE(ProcessEventsUntil([&] {
        return ServerWindow(f.Widget()).topLeft() == QPoint(140 + int(frame[0]), 110 + int(frame[2])) &&
               WhereItsBoundsSay(f);
      }, 10000)) << "frame at " << Describe(ServerFrame(f.Widget())) << ", bounds " << f.Left() << "," << f.Top();
    }
  }
}

TEST(FramesPublished, AMessageBoxIsCentredOnItsWindowOnceTheWindowManagerPublishesThatItDrawsNoFrame) {
  if (!UnderTheLateWindowManager()) GTEST_SKIP() << "needs with-window-manager.sh --gestionnaire=tardif";
  const std::vector<uint32_t> none = {0, 0, 0, 0};
  TForm window(nullptr);
  window.SetCaption("Fenêtre");
  window.SetBounds(300, 200, 600, 400);
  window.Show();
  ASSERT_TRUE(ProcessEventsUntil([&] { return Exposed(window.Widget()); }, 10000));
  AskFrame(window.Widget(), none);
  ASSERT_TRUE(ProcessEventsUntil([&] { return WhereItsBoundsSay(window); }, 10000))
      << "frame at " << Describe(ServerFrame(window.Widget())) << ", bounds " << window.Left() << "," << window.Top()
      << " " << window.Width() << "x" << window.Height();

  // The box takes its final size once shown (its text grows), and only then
  // is its frame, a zero one, published.
  QRect seen;
  QSize shown;
  bool published = false;
  QTimer reader;
  QObject::connect(&reader, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !Exposed(box)) return;
    if (shown.isEmpty()) {
      shown = box->size();
      box->setText(box->text() + "\nLa ligne a été coupée pendant la lecture des paramètres de la carte.");
      return;
    }
    if (!published) {
      QSize now = ServerWindow(box).size();
      if (now == shown || now != box->size()) return;  // not grown on the screen yet
      published = true;
      AskFrame(box, none);
      return;
    }
    QPoint offset = ServerFrame(box).center() - ServerFrame(window.Widget()).center();
    if (std::abs(offset.x()) > 2 || std::abs(offset.y()) > 2) return;
    seen = ServerFrame(box);
    box->close();
  });
  reader.start(50);
  QTimer giveUp;
  giveUp.setSingleShot(true);
  QObject::connect(&giveUp, &QTimer::timeout, [] {
    if (QWidget* box = QApplication::activeModalWidget()) box->close();
  });
  giveUp.start(10000);
  MessageDlgOver(&window, "Ligne coupée.", mtError, mbOK);
  EXPECT_TRUE(seen.isValid()) << "the box never came centred on " << Describe(ServerFrame(window.Widget()));
}
