// A desk with two monitors on a real X server under a real window manager:
// the runner's --moniteurs makes them RandR monitors of one screen, as a
// desk's graphics card has them, at the scale --echelle gives. A window
// opened from the tree lands on the monitor the user works on, whichever
// it is. Run as two_screens.*; elsewhere there is one monitor, and it skips.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <cstdio>
#include <sstream>
#include <string>

#include "tests/support/TwoScreens.h"
#include "tests/x11/ServerFrames.h"
#include "tests/x11/WindowManager.h"

namespace {

// The monitor Qt calls by this name, in screen pixels, as the X server has
// it (RandR); empty if it has none such.
QRect MonitorPixels(const QString& name) {
  std::istringstream monitors(Read("xrandr --listmonitors"));
  // " 0: +*kalder0 2560/677x1600/423+0+0  screen"
  for (std::string line; std::getline(monitors, line);) {
    char found[64];
    int width, height, x, y;
    if (std::sscanf(line.c_str(), " %*d: %63s %d/%*dx%d/%*d+%d+%d", found, &width, &height, &x, &y) == 5 &&
        std::string(found).substr(std::string(found).find_first_not_of("+*")) == name.toStdString())
      return QRect(x, y, width, height);
  }
  return {};
}

std::string Text(QRect r) {
  return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
         std::to_string(r.height());
}

class TwoScreens : public WindowManager, public testing::WithParamInterface<bool> {
protected:
  TwoScreens() {
    // The main window stays as the grid opens, or steps aside for it (as
    // most technicians have it): then the user works on its monitor still.
    TRegistry registre;
    registre.OpenKey(CLE_KALDER, false);
    registre.WriteInteger("TjVisible", GetParam() ? 1 : 0);
  }
};

TEST_P(TwoScreens, TheGridOpenedFromTheTreeLandsOnTheMonitorInUse) {
  if (!OnTwoScreens()) GTEST_SKIP() << "needs two monitors: run as two_screens.*";
  Demarrer();
  for (bool second : {true, false}) {
    const QScreen* screen = QGuiApplication::screens().at(0);
    for (const QScreen* s : QGuiApplication::screens())
      if ((s != QGuiApplication::primaryScreen()) == second) screen = s;
    SCOPED_TRACE(second ? "working on the second" : "working on the first");
    const TRect area = (second ? SecondScreen() : FirstScreen()).workArea;
    const QRect monitor = MonitorPixels(screen->name());
    ASSERT_FALSE(monitor.isEmpty()) << "no RandR monitor " << screen->name().toStdString();

    fenetre->SetBounds(area.Left + 100, area.Top + 80, 400, 300);
    ASSERT_TRUE(ProcessEventsUntil([&] { return monitor.contains(ServerFramePixels(fenetre->Widget())); }))
        << "main window at " << Text(ServerFramePixels(fenetre->Widget()));
    Executer("wmctrl -i -a " + Hand::Id(fenetre));
    ASSERT_TRUE(ProcessEventsUntil([&] { return fenetre->Active(); }));

    TForm* grille = Ouvrir(kGrille);
    ASSERT_NE(grille, nullptr);
    ASSERT_TRUE(Exposed(grille));
    EXPECT_TRUE(ProcessEventsUntil([&] {
      return monitor.contains(ServerFramePixels(grille->Widget())) && Follows(grille);
    })) << "grid at " << Text(ServerFramePixels(grille->Widget())) << " (screen pixels), monitor " << Text(monitor);
    ASSERT_TRUE(FermerParLeTitre(grille));
    fenetre->SetWindowState(wsNormal);
  }
}

INSTANTIATE_TEST_SUITE_P(MainWindow, TwoScreens, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& i) { return i.param ? "Stays" : "StepsAside"; });

}  // namespace
