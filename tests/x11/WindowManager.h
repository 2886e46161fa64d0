#pragma once
// The program on a real X server under a real window manager (any that
// follows the EWMH, see with-window-manager.sh): a user's hand on the window
// manager's frames, and a fixture that starts the main window on a
// simulated line.
#include <gtest/gtest.h>

#include <QApplication>
#include <QRect>
#include <QScreen>
#include <QWidget>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "core/Registres.h"
#include "core/Traductions.h"
#include "platform/comm/ComPorts.h"
#include "platform/forms/Dialogs.h"
#include "platform/win/Messages.h"
#include "platform/win/Registry.h"
#include "shell/Arbres.h"
#include "shell/FPrincipales.h"
#include "tests/support/EventLoop.h"
#include "tests/support/Installation.h"
#include "tests/x11/ServerFrames.h"
#include "windows/FMotDePasses.h"

inline const std::string kGrille = "Tableaux des paramètres et variables";

inline void Executer(const std::string& command) {
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// The user's hand on the window manager's frame.
struct Hand {
  static std::string Id(TForm* f) { return std::to_string(f->Widget()->winId()); }
  // The window's frame on the screen, as the X server has it.
  static QRect Frame(TForm* f) { return ServerFrame(f->Widget()); }
  // A point of the title bar, left of its buttons, in screen pixels (as the
  // hand's points all are).
  static QPoint Title(TForm* f) {
    QRect frame = ServerFramePixels(f->Widget());
    QRect inside = ServerWindowPixels(f->Widget());
    return {frame.left() + std::min(Pixels(60), frame.width() / 4), frame.top() + (inside.top() - frame.top()) / 2};
  }
  // At a hand's pace: the window manager sees the press, then the motion,
  // by that much in the program's units.
  static void Drag(QPoint from, QPoint by) {
    by = Pixels(by);
    auto at = [](int x, int y) { return " mousemove " + std::to_string(x) + " " + std::to_string(y) + " sleep 0.1"; };
    Executer("xdotool" + at(from.x(), from.y()) + " mousedown 1 sleep 0.1" + at(from.x() + 10, from.y() + 10) +
             at(from.x() + by.x() / 2, from.y() + by.y() / 2) + at(from.x() + by.x(), from.y() + by.y()) + " mouseup 1");
  }
  // The frame's bottom right corner, where a drag resizes the window: on
  // the frame's border where it has one, else just outside the frame, where
  // window managers that draw none (metacity) keep an unseen one.
  static QPoint Corner(TForm* f) {
    QRect frame = ServerFramePixels(f->Widget()), inside = ServerWindowPixels(f->Widget());
    return frame.bottom() - inside.bottom() >= 3 ? frame.bottomRight() - QPoint(2, 2) : frame.bottomRight() + QPoint(3, 3);
  }
  // The window manager's own actions, asked as the title bar's buttons ask
  // them (_NET_WM_STATE): a double click on the title does not maximise
  // under every window manager (fluxbox shades).
  static void Maximise(TForm* f, bool on) {
    Executer("wmctrl -i -r " + Id(f) + " -b " + (on ? "add" : "remove") + ",maximized_vert,maximized_horz");
  }
  // What the window manager lets the user do with the window
  // (_NET_WM_ACTION_MINIMIZE...): not every one minimises a dialog.
  static bool Allows(TForm* f, const std::string& action) {
    return Read("xprop -id " + Id(f) + " _NET_WM_ALLOWED_ACTIONS").find("_NET_WM_ACTION_" + action) != std::string::npos;
  }
};

// The windows the window manager keeps in a list of the root window
// (_NET_CLIENT_LIST, _NET_CLIENT_LIST_STACKING), by their ids in decimal.
inline std::vector<std::string> FenetresDuGestionnaire(const std::string& liste) {
  std::vector<std::string> ids;
  std::string s = Read("xprop -root " + liste);
  for (size_t i = s.find("0x"); i != std::string::npos; i = s.find("0x", i + 1))
    ids.push_back(std::to_string(std::stoul(s.substr(i), nullptr, 16)));
  return ids;
}

// The grid's key in the desktop saved for the device.
inline std::string CleGrille(TFPrincipale* f, TForm* grille) {
  for (int i = 0; i < f->TreeView->Items().Count(); ++i) {
    TTreeNode* n = f->TreeView->Items().Item(i);
    auto* fiche = static_cast<TFicheArbre*>(n->Data);
    if (n->StateIndex() != ETAT_GROUPE && fiche && fiche->Fenetre == grille)
      return f->CleBureau() + "\\" + CouperNom(n->Parent()->Text()) + "\\" + fiche->Nom;
  }
  return "";
}

// Stops the line and connects again: the desktop saved for the device
// opens again, and the grid with it.
inline TForm* Reconnecter(TFPrincipale* f) {
  f->BoutonClick(nullptr);
  EXPECT_TRUE(ProcessEventsUntil([&] { return !f->FKalder->Connecte(); }, 10000));
  f->BoutonClick(nullptr);
  EXPECT_TRUE(ProcessEventsUntil([&] { return f->FKalder->Connecte(); }, 20000));
  TForm* grille = nullptr;
  ProcessEventsUntil([&] {
    for (int i = 0; i < f->TreeView->Items().Count() && !grille; ++i)
      if (auto* fiche = static_cast<TFicheArbre*>(f->TreeView->Items().Item(i)->Data);
          f->TreeView->Items().Item(i)->StateIndex() != ETAT_GROUPE && fiche && fiche->Fenetre &&
          fiche->Nom == "TFGrille")
        grille = fiche->Fenetre;
    return grille != nullptr;
  }, 10000);
  return grille;
}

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

  // The simulated device on COM1 is the one named (an Orve board unless said).
  void Demarrer(const std::string& simulation = "Orve-V02 16/01/2003") {
    Connecter(simulation);
    ASSERT_TRUE(Exposed(fenetre));
  }
  // The main window shown and connected, on whatever platform.
  void Connecter(const std::string& simulation = "Orve-V02 16/01/2003") {
    TRegistry registre;
    registre.OpenKey(CLE_KALDER, false);
    registre.WriteString("Simulation", simulation);
    ArgumentsProgramme = {"/DEVICE:COM1"};
    fenetre = new TFPrincipale(nullptr);
    fenetre->DoCreate();
    fenetre->Show();
    ASSERT_TRUE(ProcessEventsUntil([&] { return fenetre->FKalder->Connecte(); }, 20000));
  }

  // The program handles a message posted now.
  bool Repond() {
    int avant = reponses;
    PostMessage(repondeur, WM_USER, 0, 0);
    return ProcessEventsUntil([&] { return reponses > avant; }, 5000);
  }

  // Framed by the window manager, which has published its frame, and Qt
  // knows it too.
  static bool Exposed(TForm* f) {
    return ProcessEventsUntil([&] {
      QWidget* w = f->Widget();
      return Framed(w) && w->frameGeometry() != w->geometry();
    }, 10000);
  }

  static std::string Decrire(int x, int y, int w, int h) {
    return std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(w) + "x" + std::to_string(h);
  }
  static std::string Decrire(TForm* f) { return Decrire(f->Left(), f->Top(), f->Width(), f->Height()); }
  static std::string Decrire(QRect r) { return Decrire(r.x(), r.y(), r.width(), r.height()); }

  // The form's bounds are the window's, as the window manager left it: as
  // the X server has it (Qt may keep a frame it noted before the window
  // manager drew another, as when it maximises the window).
  static bool Follows(TForm* f) { return WhereItsBoundsSay(*f); }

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
        << "not moved from " << Decrire(avant) << ": " << Decrire(f) << " for a frame at "
        << Decrire(ServerFrame(f->Widget()));
    EXPECT_TRUE(Repond());

    bool redimensionnable = f->BorderStyle() == bsSizeable || f->BorderStyle() == bsSizeToolWin;
    int largeur = f->Width(), hauteur = f->Height();
    QRect cadre = Hand::Frame(f);
    Hand::Drag(Hand::Corner(f), {90, 60});
    if (redimensionnable) {
      // Until the window manager has had the drag's last step the window
      // is part way, and more of its moves are on their way.
      QPoint attendue(cadre.width() + 90, cadre.height() + 60);
      EXPECT_TRUE(ProcessEventsUntil([&] {
        QRect now = Hand::Frame(f);
        return SameToOne(QPoint(now.width(), now.height()), attendue) && f->Width() > largeur &&
               f->Height() > hauteur && Follows(f);
      })) << "not resized: frame " << Decrire(cadre) << " now " << Decrire(f) << " for a frame at "
          << Decrire(ServerFrame(f->Widget()));
    }
    EXPECT_TRUE(Repond());
    // The window manager may still be at work on a window it does not let
    // the hand resize: the bounds catch up with where it leaves it.
    EXPECT_TRUE(ProcessEventsUntil([&] { return Follows(f); }))
        << Decrire(f) << " for a frame at " << Decrire(ServerFrame(f->Widget()));

    if (f->BorderIcons() & biMaximize && redimensionnable) {
      // The state may come before the size, or after it.
      Hand::Maximise(f, true);
      EXPECT_TRUE(ProcessEventsUntil([&] { return f->WindowState() == wsMaximized && f->Width() > 1000 && Follows(f); }))
          << "not maximised: " << Decrire(f) << " for a frame at " << Decrire(ServerFrame(f->Widget()));
      EXPECT_TRUE(Repond());
      Hand::Maximise(f, false);
      EXPECT_TRUE(ProcessEventsUntil([&] { return f->WindowState() == wsNormal && f->Width() < 1000 && Follows(f); }))
          << "not restored: " << Decrire(f) << " for a frame at " << Decrire(ServerFrame(f->Widget()))
          << (f->WindowState() == wsNormal ? "" : ", not in the normal state");
    }

    if (Hand::Allows(f, "MINIMIZE")) {
      Executer("xdotool windowminimize " + Hand::Id(f));
      EXPECT_TRUE(ProcessEventsUntil([&] { return f->WindowState() == wsMinimized; })) << "not minimised";
      EXPECT_TRUE(Repond());
      Executer("wmctrl -i -a " + Hand::Id(f));
      EXPECT_TRUE(ProcessEventsUntil([&] { return f->WindowState() == wsNormal && Exposed(f); })) << "not brought back";
      EXPECT_TRUE(Repond());
    }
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

// As a technician has it: the main window steps aside for a device window.
class PrincipaleEcartee : public WindowManager {
protected:
  PrincipaleEcartee() {
    TRegistry registre;
    registre.OpenKey(CLE_KALDER, false);
    registre.WriteInteger("TjVisible", 0);
  }
  ~PrincipaleEcartee() override { DefinirCodeAcces(""); }
};

