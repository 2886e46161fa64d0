// Every kind of window on a real X server under a real window manager
// (openbox, see with-window-manager.sh), handled the way a user handles it:
// dragged by its title bar, resized by its corner, maximised and restored by
// a double click on the title, minimised and brought back, closed from the
// title bar. After each step the window's bounds are the ones on the screen
// and the program still answers its messages.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/Traductions.h"
#include "platform/comm/ComPorts.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/StdCtrls.h"
#include "platform/win/Messages.h"
#include "platform/win/Registry.h"
#include "core/Registres.h"
#include "shell/Arbres.h"
#include "shell/FAnnuaires.h"
#include "shell/FPreferences.h"
#include "shell/FPrincipales.h"
#include "shell/FUtilisateurs.h"
#include "tests/support/EventLoop.h"
#include "tests/support/Installation.h"
#include "ui/FAbouts.h"
#include "windows/FDefauts.h"
#include "windows/FGrilleOptions.h"
#include "windows/FGrilles.h"

namespace {

const std::string kGrille = "Tableaux des paramètres et variables";

void Executer(const std::string& command) {
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// The user's hand on the window manager's frame.
struct Hand {
  static std::string Id(TForm* f) { return std::to_string(f->Widget()->winId()); }
  static QRect Frame(TForm* f) { return f->Widget()->frameGeometry(); }
  // A point of the title bar, left of its buttons.
  static QPoint Title(TForm* f) {
    QRect frame = Frame(f);
    QRect inside = f->Widget()->geometry();
    return {frame.left() + std::min(60, frame.width() / 4), frame.top() + (inside.top() - frame.top()) / 2};
  }
  // At a hand's pace: the window manager sees the press, then the motion.
  static void Drag(QPoint from, QPoint by) {
    auto at = [](int x, int y) { return " mousemove " + std::to_string(x) + " " + std::to_string(y) + " sleep 0.1"; };
    Executer("xdotool" + at(from.x(), from.y()) + " mousedown 1 sleep 0.1" + at(from.x() + 10, from.y() + 10) +
             at(from.x() + by.x() / 2, from.y() + by.y() / 2) + at(from.x() + by.x(), from.y() + by.y()) + " mouseup 1");
  }
  static void DoubleClick(QPoint at) {
    Executer("xdotool mousemove " + std::to_string(at.x()) + " " + std::to_string(at.y()) + " click --repeat 2 --delay 80 1");
  }
};

class WindowManager : public testing::Test {
protected:
  WindowManager() {
    CopierInstallation(dossier);
    InitialiserTraductions({"kalder", "/COUNTRY:FR"}, dossier);
    TComPortTable ports;
    ports.Build({}, {{1, "/nonexistent/ttyK1"}});
    SetComPortTable(ports);
    TRegistry registre;
    registre.DeleteKey(CLE_KALDER);
    registre.OpenKey(CLE_KALDER, true);
    registre.WriteString("Simulation", "Orve-V02 16/01/2003");
    registre.WriteString("DeviceID", "COM1");
    registre.WriteInteger("TjVisible", 1);
    registre.WriteInteger("Trace", 1);
    repondeur = AllocateHWnd([this](TMessage&) { ++reponses; });
    precedent = SetMessageBoxHook([](const TMessageBoxRequest&) { return mrOk; });
  }
  ~WindowManager() override {
    delete fenetre;
    DeallocateHWnd(repondeur);
    SetMessageBoxHook(precedent);
    TerminerTraductions();
  }

  void Demarrer() {
    ArgumentsProgramme = {"/DEVICE:COM1"};
    fenetre = new TFPrincipale(nullptr);
    fenetre->DoCreate();
    fenetre->Show();
    ASSERT_TRUE(ProcessEventsUntil([&] { return fenetre->FKalder->Connecte(); }, 20000));
    ASSERT_TRUE(Exposed(fenetre));
  }

  // The program handles a message posted now.
  bool Repond() {
    int avant = reponses;
    PostMessage(repondeur, WM_USER, 0, 0);
    return ProcessEventsUntil([&] { return reponses > avant; }, 5000);
  }

  static bool Exposed(TForm* f) {
    return ProcessEventsUntil([&] {
      QWidget* w = f->Widget();
      return w->isVisible() && w->frameGeometry() != w->geometry();  // framed by the window manager
    }, 10000);
  }

  // The form's bounds are the window's, as the window manager left it.
  static bool Follows(TForm* f) {
    QWidget* w = f->Widget();
    return f->Left() == w->x() && f->Top() == w->y() && f->Width() == w->width() && f->Height() == w->height();
  }

  TForm* Ouvrir(const std::string& entree) {
    TTreeNode* n = nullptr;
    for (int i = 0; i < fenetre->TreeView->Items().Count(); ++i)
      if (fenetre->TreeView->Items().Item(i)->Text() == entree) n = fenetre->TreeView->Items().Item(i);
    if (!n) return nullptr;
    fenetre->TreeView->SetSelected(n);
    fenetre->TreeView->Click();
    auto* fiche = static_cast<TFicheArbre*>(n->Data);
    return fiche ? fiche->Fenetre : nullptr;
  }

  // Moves, resizes, maximises, restores, minimises and restores the window
  // as a user does, checking after each step.
  void Manier(TForm* f, const std::string& quoi) {
    SCOPED_TRACE(quoi);
    ASSERT_TRUE(Exposed(f));
    // The user first brings it in front of the others, with room around it
    // on the screen for the hand.
    Executer("wmctrl -i -a " + Hand::Id(f));
    ASSERT_TRUE(ProcessEventsUntil([&] { return f->Active(); })) << "not activated";
    if (Hand::Frame(f).right() > 1000 || Hand::Frame(f).bottom() > 600 || Hand::Frame(f).top() < 20) {
      f->SetBounds(100, 60, std::min(f->Width(), 800), std::min(f->Height(), 500));
      ASSERT_TRUE(ProcessEventsUntil([&] { return Hand::Frame(f).topLeft() == QPoint(100, 60) && Follows(f); }))
          << "not placed by the program";
    }
    QRect avant = Hand::Frame(f);
    Hand::Drag(Hand::Title(f), {70, 50});
    EXPECT_TRUE(ProcessEventsUntil([&] { return Hand::Frame(f).topLeft() != avant.topLeft() && Follows(f); }))
        << "not moved from " << avant.x() << "," << avant.y();
    EXPECT_TRUE(Repond());

    bool redimensionnable = f->BorderStyle() == bsSizeable || f->BorderStyle() == bsSizeToolWin;
    int largeur = f->Width(), hauteur = f->Height();
    QRect cadre = Hand::Frame(f);
    Hand::Drag(cadre.bottomRight() - QPoint(2, 2), {90, 60});
    if (redimensionnable) {
      EXPECT_TRUE(ProcessEventsUntil([&] { return f->Width() > largeur && f->Height() > hauteur && Follows(f); }))
          << "not resized: frame " << cadre.x() << "," << cadre.y() << " " << cadre.width() << "x" << cadre.height()
          << " now " << f->Width() << "x" << f->Height();
    }
    EXPECT_TRUE(Repond());
    EXPECT_TRUE(Follows(f));

    if (f->BorderIcons() & biMaximize && redimensionnable) {
      Hand::DoubleClick(Hand::Title(f));
      EXPECT_TRUE(ProcessEventsUntil([&] { return f->WindowState() == wsMaximized && Follows(f); }))
          << "not maximised";
      EXPECT_GT(f->Width(), 1000);
      EXPECT_TRUE(Repond());
      Hand::DoubleClick(Hand::Title(f));
      EXPECT_TRUE(ProcessEventsUntil([&] { return f->WindowState() == wsNormal && f->Width() < 1000 && Follows(f); }))
          << "not restored";
    }

    Executer("xdotool windowminimize " + Hand::Id(f));
    EXPECT_TRUE(ProcessEventsUntil([&] { return f->WindowState() == wsMinimized; })) << "not minimised";
    EXPECT_TRUE(Repond());
    Executer("wmctrl -i -a " + Hand::Id(f));
    EXPECT_TRUE(ProcessEventsUntil([&] { return f->WindowState() == wsNormal && Exposed(f); })) << "not brought back";
    EXPECT_TRUE(Repond());
  }

  // Closes it with the title bar's close button, through the window manager.
  bool FermerParLeTitre(TForm* f) {
    Executer("wmctrl -i -c " + Hand::Id(f));
    return ProcessEventsUntil([&] {
      for (int i = 0; i < ScreenFormCount(); ++i)
        if (ScreenForms(i) == f) return !f->Visible();
      return true;  // freed
    }, 10000);
  }

  std::string dossier = UserDataFolder() + "/programme/";
  TFPrincipale* fenetre = nullptr;
  HWND repondeur = 0;
  int reponses = 0;
  TMessageBoxHook precedent;
};

}  // namespace

TEST_F(WindowManager, EveryKindOfWindowIsMovedResizedMaximisedMinimisedAndClosedFromItsTitleBar) {
  Demarrer();
  Manier(fenetre, "main window");

  struct Cas {
    const char* quoi;
    std::function<TForm*()> ouvrir;
  };
  const std::vector<Cas> cas = {
      {"trace", [&] { return fenetre->FTrace; }},
      {"device window from a form file", [&] { return Ouvrir("Cabine"); }},
      {"generated device window", [&] { return Ouvrir("Fenêtre de la carte"); }},
      {"parameter grid", [&] { return Ouvrir(kGrille); }},
      {"settings", [&] { return static_cast<TForm*>(FPreference); }},
      {"users", [&] { return static_cast<TForm*>(new TFUtilisateur(fenetre)); }},
      {"phone book", [&] { return static_cast<TForm*>(new TFAnnuaire(fenetre)); }},
      {"about box", [&] { return static_cast<TForm*>(new TFAbout(fenetre)); }},
      {"grid options dialog", [&] { return static_cast<TForm*>(new TFGrilleOption(fenetre)); }},
      {"fault list dialog", [&] { return static_cast<TForm*>(new TFDefaut(fenetre)); }},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.quoi);
    TForm* f = c.ouvrir();
    ASSERT_NE(f, nullptr);
    f->Show();
    Manier(f, c.quoi);
    EXPECT_TRUE(FermerParLeTitre(f));
    EXPECT_TRUE(Repond());
  }
  EXPECT_TRUE(Follows(fenetre));
}

TEST_F(WindowManager, TwoGridsOfOneClassLiveSideBySide) {
  Demarrer();
  TCustomNoeud* carte = fenetre->FKalder->Enfant(0);
  auto* premiere = new TFGrille(fenetre);
  auto* seconde = new TFGrille(fenetre);
  EXPECT_NE(premiere->Name(), seconde->Name());
  for (TFGrille* g : {premiere, seconde}) {
    PostMessage(g->Handle(), WM_OUVRIR, 0, reinterpret_cast<LPARAM>(carte));
    g->Show();
  }
  Manier(seconde, "second grid");
  Manier(premiere, "first grid");
  EXPECT_TRUE(FermerParLeTitre(seconde));
  EXPECT_TRUE(FermerParLeTitre(premiere));
  EXPECT_TRUE(Repond());
}

TEST_F(WindowManager, AnExceptionFromAHandlerIsShownAndTheProgramGoesOn) {
  Demarrer();
  SetMessageBoxHook(nullptr);  // the real box, on the screen
  TMessageExceptionHandler ancien = SetMessageExceptionHandler(&ShowException);
  auto* f = new TForm(fenetre);
  f->SetCaption("Essai");
  auto* bouton = new TButton(f);
  bouton->SetParent(f);
  bouton->SetBounds(20, 20, 120, 30);
  int clics = 0;
  bouton->OnClick = [&](TComponent*) {
    ++clics;
    throw Exception("Panne simulée");
  };
  f->Show();
  ASSERT_TRUE(Exposed(f));
  Executer("wmctrl -i -a " + Hand::Id(f));
  ASSERT_TRUE(ProcessEventsUntil([&] { return f->Active(); }));

  // The box is read and dismissed by the user, from inside its own loop.
  std::string vu;
  QTimer lecteur;
  QElapsedTimer depuisTouche;
  QObject::connect(&lecteur, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible()) return;
    vu = box->text().toStdString();
    // A key that reached the box before the window manager gave it the
    // focus is lost: pressed again while the same box is still up.
    if (depuisTouche.isValid() && depuisTouche.elapsed() < 1000) return;
    depuisTouche.start();
    box->activateWindow();
    Executer("xdotool key --window " + std::to_string(box->winId()) + " Return");
  });
  lecteur.start(50);
  // A click the window manager took for itself (the window still settling)
  // is clicked again, as a user would.
  for (int essai = 0; essai < 5 && clics == 0 && vu.empty(); ++essai) {
    TPoint centre = bouton->ClientToScreen({60, 15});
    Executer("xdotool mousemove " + std::to_string(centre.X) + " " + std::to_string(centre.Y) + " click 1");
    ProcessEventsUntil([&] { return clics > 0 || !vu.empty(); }, 3000);
  }
  EXPECT_EQ(clics, 1);
  EXPECT_TRUE(ProcessEventsUntil([&] { return !vu.empty() && !QApplication::activeModalWidget(); }, 15000));
  lecteur.stop();
  EXPECT_EQ(vu, "Panne simulée");
  EXPECT_TRUE(Repond());
  Manier(f, "window after the exception");
  SetMessageExceptionHandler(ancien);
}
