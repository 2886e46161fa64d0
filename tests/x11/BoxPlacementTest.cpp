// Where message boxes and small dialogs land on a real X server under a
// real window manager (see with-window-manager.sh): once framed at
// their real size, centred on the window they are shown over (or on the
// screen), and never outside the screen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/forms/Dialogs.h"
#include "tests/support/EventLoop.h"
#include "tests/x11/ServerFrames.h"
#include "ui/InputQuerys.h"

namespace {

QRect Available() { return QGuiApplication::primaryScreen()->availableGeometry(); }

// Where a window's frame goes, from the work area and the frame's size
// (each window manager draws its own).
using Place = std::function<QPoint(QRect area, QSize frame)>;

Place At(QPoint at) {
  return [at](QRect area, QSize) { return area.topLeft() + at; };
}

// Shows a window of that size (inside its frame) with its frame's top-left
// corner at the place given, once the frame is known.
std::unique_ptr<TForm> Window(const Place& place, QSize size) {
  auto f = std::make_unique<TForm>(nullptr);
  f->SetCaption("Fenêtre");
  f->SetBounds(Available().x() + 100, Available().y() + 100, size.width(), size.height());
  f->Show();
  EXPECT_TRUE(ProcessEventsUntil([&] { return Framed(f->Widget()); }, 10000)) << "window not framed";
  QPoint at = place(Available(), ServerFrame(f->Widget()).size());
  f->SetBounds(at.x(), at.y(), size.width(), size.height());
  EXPECT_TRUE(
      ProcessEventsUntil([&] { return Framed(f->Widget()) && SameToOne(ServerFrame(f->Widget()).topLeft(), at); }, 10000))
      << "window not placed at " << at.x() << "," << at.y();
  return f;
}

// Runs `show`, which shows a modal box or dialog, and gives the frame that
// box had on the screen once the window manager had framed it and it had
// stopped moving; the box is then closed as from its title bar.
QRect FrameOfModal(const std::function<void()>& show) {
  QRect seen, last;
  int same = 0;
  QTimer reader;
  QObject::connect(&reader, &QTimer::timeout, [&] {
    QWidget* box = QApplication::activeModalWidget();
    if (!box || !Framed(box)) return;
    if (ServerFrame(box) != last) {
      last = ServerFrame(box);
      same = 0;
      return;
    }
    // Still for half a second: on a loaded machine the window manager and
    // the box's own correction may come late.
    if (++same < 5) return;
    seen = last;
    box->close();
  });
  reader.start(100);
  show();
  return seen;
}

std::string Describe(const QRect& r) {
  return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
         std::to_string(r.height());
}

const std::string kLongText =
    "Erreur de programmation : le programme original a été effacé et le système ne fonctionne plus, "
    "vous devez essayer à nouveau la programmation de la carte avant de remettre l'ascenseur en service "
    "et de quitter la machinerie.";

}  // namespace

TEST(BoxPlacement, ABoxLandsCentredOnItsWindowAndInsideTheScreen) {
  struct Cas {
    const char* what;
    Place at;        // the window's frame, or nowhere: the box is on the screen
    QSize size;
    std::string text;
    bool centred;    // false: the screen's edge moves the box in
  };
  const std::vector<Cas> cases = {
      {"window in the middle", At({440, 250}), {400, 300}, "Paramètre non trouvé.", true},
      {"long text, a box wider than its window", At({520, 320}), {240, 120}, kLongText, true},
      {"window in the bottom right corner",
       [](QRect area, QSize frame) { return area.bottomRight() + QPoint(1, 1) - QPoint(frame.width(), frame.height()); },
       {270, 130}, kLongText, false},
      {"window in the top left corner", At({4, 4}), {200, 120}, kLongText, false},
      {"no window: centred on the screen", {}, {}, "Ligne coupée.", true},
  };
  for (const Cas& c : cases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<TForm> window = c.size.isEmpty() ? nullptr : Window(c.at, c.size);
    QRect box = FrameOfModal([&] { MessageDlgOver(window.get(), c.text, mtError, mbOK); });
    ASSERT_TRUE(box.isValid()) << "no box seen";
    QRect over = window ? ServerFrame(window->Widget()) : Available();
    EXPECT_TRUE(Available().contains(box)) << "box " << Describe(box) << " leaves the screen";
    if (c.centred) {
      QPoint offset = box.center() - over.center();
      EXPECT_LE(std::abs(offset.x()), 2) << "box " << Describe(box) << " over " << Describe(over);
      EXPECT_LE(std::abs(offset.y()), 2) << "box " << Describe(box) << " over " << Describe(over);
    }
  }
}

TEST(BoxPlacement, TheTextPromptLandsCentredOnItsWindow) {
  std::unique_ptr<TForm> window = Window(At({300, 200}), {600, 400});
  std::string texte = "12";
  QRect dialog = FrameOfModal([&] { DemanderTexte(window.get(), "Rechercher", "Texte à rechercher :", texte); });
  ASSERT_TRUE(dialog.isValid()) << "no dialog seen";
  QPoint offset = dialog.center() - ServerFrame(window->Widget()).center();
  EXPECT_LE(std::abs(offset.x()), 2) << Describe(dialog);
  EXPECT_LE(std::abs(offset.y()), 2) << Describe(dialog);
}

TEST(BoxPlacement, AFormCentredOnTheScreenOrItsOwnerIsCentredTitleBarIncluded) {
  std::unique_ptr<TForm> owner = Window(At({200, 150}), {700, 500});
  for (TPosition position : {poScreenCenter, poOwnerFormCenter}) {
    SCOPED_TRACE(position == poScreenCenter ? "screen" : "owner");
    TForm dialog(owner.get());
    dialog.SetBorderStyle(bsDialog);
    dialog.SetCaption("Code d'accès");
    dialog.SetBounds(0, 0, 300, 160);
    dialog.SetPosition(position);
    QRect frame = FrameOfModal([&] { dialog.ShowModal(); });
    ASSERT_TRUE(frame.isValid()) << "no dialog seen";
    QRect over = position == poScreenCenter ? Available() : ServerFrame(owner->Widget());
    QPoint offset = frame.center() - over.center();
    EXPECT_LE(std::abs(offset.x()), 2) << Describe(frame) << " over " << Describe(over);
    EXPECT_LE(std::abs(offset.y()), 2) << Describe(frame) << " over " << Describe(over);
  }
}
