// The program in a Wayland session of its own, as GNOME starts one
// (with-window-manager.sh --gestionnaire=mutter): started with no platform
// chosen, it runs on X11 through the session's Xwayland and places its
// windows as everywhere else; on Wayland, chosen by the user
// (--plateforme=wayland), it starts and works, says once that the desktop
// places the windows, and keeps the places saved before rather than write
// ones it cannot know.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QWindow>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <string>

#include "platform/win/Registry.h"
#include "tests/support/Processus.h"
#include "tests/x11/WindowManager.h"

namespace {

// What the message list says about it.
const std::string kBureauPlace = "c'est le bureau qui les place";

int Fois(const std::string& texte, const std::string& quoi) {
  int n = 0;
  for (size_t at = texte.find(quoi); at != std::string::npos; at = texte.find(quoi, at + 1)) ++n;
  return n;
}

class SessionWayland : public WindowManager {
protected:
  void SetUp() override {
    if (const char* raison = std::getenv("KALDER_SANS_WAYLAND")) GTEST_SKIP() << raison;
    ASSERT_NE(std::getenv("WAYLAND_DISPLAY"), nullptr) << "not in a Wayland session";
  }
  int AvisBureauPlace() const { return Fois(fenetre->Memo->Lines().Text(), kBureauPlace); }
};

// The grid's place as the program started by the user has it on the X
// server, once that window shows there.
QRect GrilleDuProgramme(pid_t programme) {
  std::istringstream ids(
      Read("xdotool search --all --onlyvisible --pid " + std::to_string(programme) + " --name '^0:Orve-V02'"));
  for (std::string id; std::getline(ids, id);)
    if (QRect cadre = ServerFrame(id); cadre.isValid()) return cadre;
  return {};
}

TEST_F(SessionWayland, TheProgramRunsOnX11ThroughXwaylandAndReopensTheSavedDeskInPlace) {
  // The tests' own application is made as the program's is.
  EXPECT_EQ(QGuiApplication::platformName().toStdString(), "xcb") << "X11 not chosen";
  Demarrer();
  EXPECT_EQ(AvisBureauPlace(), 0);
  TForm* grille = Ouvrir(kGrille);
  ASSERT_NE(grille, nullptr);
  ASSERT_TRUE(Exposed(grille));
  grille->SetBounds(140, 110, 700, 450);
  ASSERT_TRUE(ProcessEventsUntil([&] { return Hand::Frame(grille).topLeft() == QPoint(140, 110) && Follows(grille); }))
      << "placed at " << Decrire(Hand::Frame(grille));
  fenetre->EnregistrerBureau();
  delete fenetre;
  fenetre = nullptr;

  // The program as the user starts it, having chosen no platform: it
  // connects and reopens the desk saved.
  unsetenv("QT_QPA_PLATFORM");
  setenv("KALDER_COM1", "/nonexistent/ttyK1", 1);
  int sortie = -1;
  pid_t programme = LancerAvecSortie({KALDER_PROGRAMME, "/DEVICE:COM1"}, sortie, true);
  ASSERT_GT(programme, 0);
  QRect cadre;
  // Should it fail, the program ends with the test.
  ASSERT_TRUE(ProcessEventsUntil([&] { return (cadre = GrilleDuProgramme(programme)).isValid(); }, 30000))
      << "its grid never showed on the X server: the program did not run on X11";
  EXPECT_TRUE(ProcessEventsUntil([&] { return (cadre = GrilleDuProgramme(programme)).topLeft() == QPoint(140, 110); }))
      << "saved at 140,110, opens at " << Decrire(cadre);
  kill(programme, SIGTERM);
  int statut = 0;
  if (!ProcessEventsUntil([&] { return waitpid(programme, &statut, WNOHANG) == programme; }, 10000)) {
    kill(programme, SIGKILL);
    waitpid(programme, &statut, 0);
  }
  close(sortie);
}

class WaylandChoisi : public SessionWayland {
protected:
  // Shown by the compositor: it has given the window its first frame.
  static bool Affichee(TForm* f) {
    return ProcessEventsUntil([&] {
      QWindow* w = f->Widget()->windowHandle();
      return f->Visible() && w && w->isExposed();
    }, 10000);
  }
  // Started, connected, the grid of the device open.
  TForm* OuvrirLaGrille() {
    Connecter();
    EXPECT_EQ(QGuiApplication::platformName().toStdString(), "wayland") << "not the user's choice";
    EXPECT_TRUE(Affichee(fenetre));
    TForm* grille = Ouvrir(kGrille);
    EXPECT_TRUE(grille && Affichee(grille));
    return grille;
  }
};

TEST_F(WaylandChoisi, TheProgramStartsStaysUpAndSaysOnceThatTheDesktopPlacesTheWindows) {
  TForm* grille = OuvrirLaGrille();
  ASSERT_NE(grille, nullptr);
  EXPECT_TRUE(Repond());
  EXPECT_EQ(AvisBureauPlace(), 1) << fenetre->Memo->Lines().Text();
  // The line stopped and connected again, the grid closed and opened again:
  // still up, and said no second time.
  fenetre->EnregistrerBureau();
  grille = Reconnecter(fenetre);
  ASSERT_NE(grille, nullptr);
  EXPECT_TRUE(Affichee(grille));
  EXPECT_TRUE(Repond());
  EXPECT_EQ(AvisBureauPlace(), 1) << fenetre->Memo->Lines().Text();
}

// Where the compositor draws no title bar (mutter), Qt's Wayland client
// draws it, and only with its GL buffer integration loaded: the windows keep
// theirs, to be moved and closed as everywhere else.
TEST_F(WaylandChoisi, TheWindowsHaveATitleBar) {
  TForm* grille = OuvrirLaGrille();
  ASSERT_NE(grille, nullptr);
  for (TForm* f : {static_cast<TForm*>(fenetre), grille})
    EXPECT_GT(f->Widget()->windowHandle()->frameMargins().top(), 0) << f->Name() << " has no title bar";
}

TEST_F(WaylandChoisi, SavingTheDeskKeepsThePlacesSavedBeforeAndWritesTheSize) {
  TForm* grille = OuvrirLaGrille();
  ASSERT_NE(grille, nullptr);
  fenetre->EnregistrerBureau();
  // Saved where the user left it in an X11 session.
  TRegistry registre;
  ASSERT_TRUE(registre.OpenKey(CleGrille(fenetre, grille), false));
  registre.WriteInteger("Left", 140);
  registre.WriteInteger("Top", 110);
  ASSERT_NE(QPoint(grille->Left(), grille->Top()), QPoint(140, 110)) << "the grid reads as where it was saved";
  grille->SetBounds(grille->Left(), grille->Top(), 650, 420);
  ASSERT_TRUE(ProcessEventsUntil([&] { return grille->Width() == 650 && grille->Height() == 420; }));

  fenetre->EnregistrerBureau();
  ASSERT_TRUE(registre.OpenKey(CleGrille(fenetre, grille), false));
  EXPECT_EQ(registre.ReadInteger("Left"), 140);
  EXPECT_EQ(registre.ReadInteger("Top"), 110);
  EXPECT_EQ(registre.ReadInteger("Width"), 650);
  EXPECT_EQ(registre.ReadInteger("Height"), 420);
}

}  // namespace
