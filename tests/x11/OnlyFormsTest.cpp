// The program's windows on the desktop are its forms' and no other: after a
// window opened from the tree had the main window step aside and the window
// manager brought it back, no other widget of the program is shown, and a
// tool that maps every window of the program it finds (xdotool, as it
// brings minimised windows back) has the window manager frame none but the
// forms'. Run again on a dark desktop at a scale of 1.5, where Qt's GTK
// platform theme starts GTK under the program (with-window-manager.sh
// --sombre).
#include "tests/x11/WindowManager.h"

#include <QCoreApplication>
#include <algorithm>
#include <set>
#include <sstream>
#include <unistd.h>

#include "supervision/FSuperviseurs.h"
#include "supervision/SuperviseurSeries.h"
#include "windows/FMotDePasses.h"

namespace {

bool FenetreDeFiche(const std::string& id) {
  for (int i = 0; i < ScreenFormCount(); ++i)
    if (WId w = ScreenForms(i)->Widget()->internalWinId(); w && std::to_string(w) == id) return true;
  return false;
}

// The program's windows that are no form's, as a tool finds them: by the
// process id, by the program's name in their title.
std::set<std::string> AutresFenetres() {
  std::set<std::string> ids;
  std::string pid = std::to_string(getpid()), nom = QCoreApplication::applicationName().toStdString();
  std::istringstream trouvees(Read("xdotool search --pid " + pid + "; xdotool search --name '" + nom + "'"));
  for (std::string id; trouvees >> id;)
    if (!FenetreDeFiche(id)) ids.insert(id);
  return ids;
}

// What the window manager made of a window: listed among the windows it
// manages, or put inside a frame of its own.
bool PriseParLeGestionnaire(const std::string& id) {
  std::vector<std::string> liste = FenetresDuGestionnaire("_NET_CLIENT_LIST");
  std::string arbre = Read("xwininfo -tree -id " + id);
  size_t parent = arbre.find("Parent window id:");
  std::string ligne = parent == std::string::npos ? "" : arbre.substr(parent, arbre.find('\n', parent) - parent);
  bool encadree = ligne.find("(the root window)") == std::string::npos;
  return encadree || std::find(liste.begin(), liste.end(), id) != liste.end();
}

}  // namespace

class OnlyForms : public PrincipaleEcartee {};

TEST_F(OnlyForms, AreShownOrFramedOnceTheMainWindowIsBroughtBack) {
  Demarrer("TLorim:3");
  DefinirCodeAcces("0000");  // the sample modules' code
  auto* supervision = dynamic_cast<TFSuperviseur*>(Ouvrir("Supervision des ascenseurs (CAN)"));
  ASSERT_NE(supervision, nullptr);
  EXPECT_TRUE(ProcessEventsUntil([&] {
    return !supervision->Information && supervision->Superviseur && supervision->Superviseur->Visible();
  }, 30000));
  ASSERT_TRUE(ProcessEventsUntil([&] { return fenetre->WindowState() == wsMinimized; })) << "no step aside";

  // Brought back as xdotool brings a window back: every window of the
  // program it finds is mapped, the main window's too.
  std::set<std::string> autres = AutresFenetres();
  ASSERT_FALSE(autres.empty()) << "Qt's client leader at least";
  for (const std::string& id : autres) Executer("timeout 10 xdotool windowmap --sync " + id);
  Executer("xdotool windowmap " + Hand::Id(fenetre));
  ASSERT_TRUE(ProcessEventsUntil([&] { return fenetre->WindowState() == wsNormal && Exposed(fenetre); }))
      << "not brought back";
  EXPECT_TRUE(Repond());

  for (QWidget* w : QApplication::topLevelWidgets())
    EXPECT_TRUE(!w->isVisible() || FenetreDeFiche(std::to_string(w->internalWinId())))
        << w->metaObject()->className() << " shown, " << w->width() << "x" << w->height();
  for (const std::string& id : autres)
    EXPECT_FALSE(PriseParLeGestionnaire(id)) << Read("xwininfo -id " + id);
}
