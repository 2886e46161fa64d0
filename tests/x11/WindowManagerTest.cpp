// Every kind of window on a real X server under a real window manager (see
// with-window-manager.sh), handled the way a user handles it: dragged by its
// title bar, resized by its corner, maximised and restored as by the title
// bar's button, minimised (where the window manager allows it) and brought
// back, closed from the title bar. After each step the window's bounds are
// the ones on the screen and the program still answers its messages.
#include "tests/x11/WindowManager.h"

#include <QElapsedTimer>
#include <QMessageBox>
#include <QTimer>
#include <vector>

#include "platform/forms/StdCtrls.h"
#include "shell/FAnnuaires.h"
#include "shell/FPreferences.h"
#include "shell/FUtilisateurs.h"
#include "ui/FAbouts.h"
#include "windows/FDefauts.h"
#include "windows/FGrilleOptions.h"
#include "windows/FGrilles.h"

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

// Enter, typed on a real X server into a box that asks something and names
// no default, answers the way out: a slip destroys nothing.
TEST(QuestionBoxes, EnterAnswersNoOrCancel) {
  struct Cas {
    TMsgDlgButtons boutons;
    TModalResult attendu;
  } cas[] = {{mbYes | mbNo, mrNo}, {mbOKCancel, mrCancel}};
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.boutons);
    QTimer lecteur;
    QElapsedTimer depuisTouche;
    QObject::connect(&lecteur, &QTimer::timeout, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box || !box->isVisible()) return;
      // A key that reached the box before it had the focus is lost: pressed
      // again while the same box is still up.
      if (depuisTouche.isValid() && depuisTouche.elapsed() < 1000) return;
      depuisTouche.start();
      box->activateWindow();
      Executer("xdotool key --window " + std::to_string(box->winId()) + " Return");
    });
    lecteur.start(50);
    TModalResult reponse = MessageDlg("Le fichier orve.kqd existe déjà. Le remplacer ?", mtConfirmation, c.boutons);
    lecteur.stop();
    EXPECT_EQ(reponse, c.attendu);
  }
}
