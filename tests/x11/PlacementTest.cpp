// Where windows open on a real screen under a real window manager, at the
// screen size the runner gives (with-window-manager.sh --ecran): every
// window wholly inside the screen's work area, frame and status bar
// included; the player below or beside its supervision where the screen
// has room, else over it and in front; a supervision arranged within the
// work area a desktop's panel leaves; the desktop saved restored where it
// was left; Ctrl+Tab round every window.
#include "tests/x11/WindowManager.h"
#include "tests/x11/ServerFrames.h"

#include <QGuiApplication>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <tuple>
#include <utility>
#include <vector>

#include "core/Lorim.h"
#include "platform/forms/Menus.h"
#include "supervision/FLecteurs.h"
#include "supervision/FSuperviseurs.h"
#include "supervision/SuperviseurSeries.h"
#include "ui/TraductionsFormes.h"
#include "windows/FMotDePasses.h"

namespace {

QRect ZoneDeTravail() { return QGuiApplication::primaryScreen()->availableGeometry(); }

std::string Texte(QRect r) {
  return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
         std::to_string(r.height());
}

bool Devant(TForm* dessus, TForm* dessous) {
  // From the bottom of the stack to the top.
  std::vector<std::string> pile = FenetresDuGestionnaire("_NET_CLIENT_LIST_STACKING");
  auto rang = [&](TForm* f) { return std::find(pile.begin(), pile.end(), Hand::Id(f)) - pile.begin(); };
  return rang(dessus) < long(pile.size()) && rang(dessus) > rang(dessous);
}

class Placement : public PrincipaleEcartee {
protected:
  TForm* OuvrirDepuisArbre(const std::string& entree) {
    DefinirCodeAcces("0000");  // the sample modules' code
    TForm* f = Ouvrir(entree);
    EXPECT_NE(f, nullptr) << entree;
    return f;
  }

  // Framed by the window manager and wholly inside the work area, once it
  // has taken the size its contents give it.
  static ::testing::AssertionResult DansLEcran(TForm* f) {
    if (!Exposed(f)) return ::testing::AssertionFailure() << "never shown";
    auto dedans = [&] { return ZoneDeTravail().contains(ServerFrame(f->Widget())); };
    if (ProcessEventsUntil(dedans, 5000)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "frame " << Texte(ServerFrame(f->Widget())) << " outside the work area "
                                         << Texte(ZoneDeTravail());
  }
};

struct CasFenetre {
  const char* nom;
  const char* simulation;
  std::string entree;
};

void PrintTo(const CasFenetre& c, std::ostream* os) { *os << c.nom; }

class ChaqueFenetre : public Placement, public ::testing::WithParamInterface<CasFenetre> {};

TEST_P(ChaqueFenetre, OpensWhollyInsideTheScreen) {
  Demarrer(GetParam().simulation);
  EXPECT_TRUE(DansLEcran(fenetre)) << "main window";
  TForm* f = OuvrirDepuisArbre(GetParam().entree);
  ASSERT_NE(f, nullptr);
  // A supervision takes its size once its lifts are known.
  if (auto* s = dynamic_cast<TFSuperviseur*>(f))
    EXPECT_TRUE(ProcessEventsUntil([&] { return !s->Information && s->Superviseur && s->Superviseur->Visible(); }, 30000));
  EXPECT_TRUE(Repond());
  EXPECT_TRUE(DansLEcran(f));
}

const CasFenetre kFenetres[] = {
    {"Grille", "Orve-V02 16/01/2003", kGrille},
    {"Courbes", "Orve-V02 16/01/2003", "Courbes"},
    {"FenetreDeCarte", "Orve-V02 16/01/2003", "Fenêtre de la carte"},
    {"Bix", "ZRK-V01 050203", "Transmetteur et journaux"},
    {"GrilleDeModule", "ZRK-V01 050203", kGrille},
    {"Orlu", "ZRW-V02 010103", "Station et entrées"},
    {"Concentrateur", "ZRT-V02 16/12/02 - 76123456", "Concentrateur et journal"},
    {"Manoeuvre", "VEXA32-V01 12/03/2004", "Manœuvre et niveaux"},
    {"SupervisionBus", "TK208:3", "Supervision des ascenseurs"},
    {"SupervisionManoeuvre", "AXIOR-V03 110203", "Supervision"},
    {"SupervisionCan", "TLorim:3", "Supervision des ascenseurs (CAN)"},
};
INSTANTIATE_TEST_SUITE_P(Placement, ChaqueFenetre, ::testing::ValuesIn(kFenetres),
                         [](const ::testing::TestParamInfo<CasFenetre>& i) { return std::string(i.param.nom); });

// One after the other, each where the window manager finds room, or not.
TEST_F(Placement, TheWindowsOfADeviceOpenTogetherEachInsideTheScreen) {
  Demarrer();
  // The main window and the trace fill the screen but a strip at its foot,
  // where the window manager finds the most room.
  QRect zone = ZoneDeTravail();
  fenetre->SetBounds(zone.x(), zone.y(), zone.width() / 2, zone.height() - 300);
  fenetre->FTrace->SetBounds(zone.x() + zone.width() / 2, zone.y(), zone.width() / 2 - 10, zone.height() - 300);
  ASSERT_TRUE(ProcessEventsUntil([&] { return Hand::Frame(fenetre->FTrace).left() == zone.x() + zone.width() / 2; }));
  for (const char* entree : {kGrille.c_str(), "Courbes", "Cabine", "Fenêtre de la carte"}) {
    TForm* f = OuvrirDepuisArbre(entree);
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(Repond());
    EXPECT_TRUE(DansLEcran(f)) << entree;
  }
}

TEST_F(Placement, TheCurveWindowOfTheToolsMenuOpensInsideTheScreen) {
  Demarrer();
  int avant = ScreenFormCount();
  fenetre->miGraphiques->Click();
  ASSERT_TRUE(ProcessEventsUntil([&] { return ScreenFormCount() > avant && ScreenForms(avant)->Visible(); }));
  EXPECT_TRUE(DansLEcran(ScreenForms(avant)));
}

// Where the program has the window: its frame's place and its own size.
std::string Bornes(TForm* f) { return Texte(QRect(f->Left(), f->Top(), f->Width(), f->Height())); }

// Where the player is, seen from its supervision: "dessous", "droite",
// "gauche", or "dessus" where their frames overlap.
std::string Cote(QRect supervision, QRect lecteur) {
  if (supervision.intersects(lecteur)) return "dessus";
  if (lecteur.top() > supervision.bottom()) return "dessous";
  if (lecteur.left() > supervision.right()) return "droite";
  if (lecteur.right() < supervision.left()) return "gauche";
  return "au-dessus";
}

// A recording of one group of lifts heard giving their configuration, the
// served floors of every lift first, as the board sends them.
void EcrireGroupe(const std::string& nom, int ascenseurs) {
  std::ofstream f(nom, std::ios::binary);
  double date = 45000.5;  // a day the board could have written
  for (const char* trame : {"30%X80000%02X0000000000", "32%X87F00000000000000", "33%X8FE00000000000000"})
    for (int n = 0; n < ascenseurs; ++n) {
      char texte[32];
      std::snprintf(texte, sizeof texte, trame, n, 0x10 + n);
      std::string enregistrement;
      ASSERT_TRUE(EnregistrementCan(std::string("\x02" "07") + texte + "\x03", date, enregistrement)) << texte;
      f << enregistrement;
      date += 0.001 / 86400;
    }
  ASSERT_TRUE(f.good()) << nom;
}

class PlacementDuLecteur : public Placement {
protected:
  // The replay of a recording of the installation's folder, opened from the
  // main window's menu, once its lifts are known.
  TFSuperviseur* Rejouer(const std::string& fichier) {
    TDialogHook ancien = SetDialogHook([&](TCommonDialog& d) {
      static_cast<TOpenDialog&>(d).FileName = dossier + fichier;
      return true;
    });
    dynamic_cast<TMenuItem*>(fenetre->FindComponent("miAnalysePavori"))->Click();
    TFSuperviseur* s = nullptr;
    bool ouverte = ProcessEventsUntil([&] {
      for (int i = 0; i < ScreenFormCount() && !s; ++i) s = dynamic_cast<TFSuperviseur*>(ScreenForms(i));
      return s && s->Lecteur && s->Superviseur && s->Superviseur->Visible() && !s->Information;
    }, 20000);
    SetDialogHook(ancien);
    EXPECT_TRUE(ouverte) << fichier;
    return ouverte ? s : nullptr;
  }

  // The user puts the supervision there and changes its view: it lays itself
  // out again, and places its player again.
  static void Deplacer(TFSuperviseur* s, QRect bornes) {
    s->SetBounds(bornes.x(), bornes.y(), bornes.width(), bornes.height());
    s->cbMasques->Click();
  }

  // Both windows' frames, read from the X server once it has them where the
  // program put them: the supervision's, then the player's.
  static std::pair<QRect, QRect> Cadres(TFSuperviseur* s) {
    EXPECT_TRUE(ProcessEventsUntil([&] { return WhereItsBoundsSay(*s) && WhereItsBoundsSay(*s->Lecteur); }, 10000))
        << "supervision " << Bornes(s) << " framed at " << Texte(ServerFrame(s->Widget())) << ", player "
        << Bornes(s->Lecteur) << " framed at " << Texte(ServerFrame(s->Lecteur->Widget()));
    QRect supervision = ServerFrame(s->Widget()), lecteur = ServerFrame(s->Lecteur->Widget());
    EXPECT_TRUE(ZoneDeTravail().contains(supervision) && ZoneDeTravail().contains(lecteur))
        << Texte(supervision) << ", " << Texte(lecteur);
    return {supervision, lecteur};
  }
};

TEST_F(PlacementDuLecteur, ThePlayerGoesBelowOrBesideItsSupervisionWhereTheScreenHasRoom) {
  Demarrer();
  TFSuperviseur* s = Rejouer("ascenseurs-can.0");
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(Repond());
  // Where the supervision opens the screen has room for it below or beside.
  auto [supervision, lecteur] = Cadres(s);
  EXPECT_NE(Cote(supervision, lecteur), "dessus") << Texte(supervision) << ", " << Texte(lecteur);
  struct Cas {
    const char* ou;
    std::function<QRect(QRect zone, int largeur)> bornes;
    const char* cote;
  };
  const std::vector<Cas> cas = {
      {"at the top, room below", [](QRect z, int l) { return QRect(z.x() + 300, z.y(), l, 200); }, "dessous"},
      {"as tall as the screen, at its left edge", [](QRect z, int l) { return QRect(z.x(), z.y(), l, z.height()); },
       "droite"},
      {"as tall as the screen, at its right edge",
       [](QRect z, int l) { return QRect(z.x() + z.width() - l, z.y(), l, z.height()); }, "gauche"},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.ou);
    Deplacer(s, c.bornes(ZoneDeTravail(), s->Width()));
    std::tie(supervision, lecteur) = Cadres(s);
    EXPECT_EQ(Cote(supervision, lecteur), c.cote) << Texte(supervision) << ", " << Texte(lecteur);
  }
}

TEST_F(PlacementDuLecteur, ThePlayerGoesOverItsSupervisionOnlyWhereTheScreenHasNoRoomAndStaysInFront) {
  Demarrer();
  EcrireGroupe(dossier + "groupe.0", 16);
  TFSuperviseur* s = Rejouer("groupe.0");
  ASSERT_NE(s, nullptr);
  // As tall as the screen and in its middle, too wide to leave the player
  // room on either side.
  QRect z = ZoneDeTravail();
  Deplacer(s, QRect(z.x() + (z.width() - s->Width()) / 2, z.y(), s->Width(), z.height()));
  auto [supervision, lecteur] = Cadres(s);
  int place = lecteur.width() + 10;
  ASSERT_TRUE(supervision.left() - z.left() < place && z.right() - supervision.right() < place)
      << "room beside " << Texte(supervision);
  EXPECT_EQ(Cote(supervision, lecteur), "dessus") << Texte(supervision) << ", " << Texte(lecteur);
  EXPECT_TRUE(ProcessEventsUntil([&] { return Devant(s->Lecteur, s); }));
  // It stays in front of it even when the supervision is brought forward.
  Executer("wmctrl -i -a " + Hand::Id(s));
  EXPECT_TRUE(ProcessEventsUntil([&] { return s->Active(); }));
  EXPECT_TRUE(Repond());
  EXPECT_TRUE(ProcessEventsUntil([&] { return Devant(s->Lecteur, s); }));
}

TEST_F(PlacementDuLecteur, ASupervisionIsArrangedWithinTheWorkAreaNotTheWholeScreen) {
  // A desktop's panel along the right edge of the screen takes its width
  // off the work area.
  const int largeurPanneau = 300;
  QRect ecran = QGuiApplication::primaryScreen()->geometry();
  QWidget panneau;
  panneau.setWindowTitle("Panneau");
  panneau.setGeometry(ecran.right() - largeurPanneau, ecran.top(), largeurPanneau, ecran.height());
  panneau.show();
  ASSERT_TRUE(ProcessEventsUntil([&] { return panneau.windowHandle()->isExposed(); }));
  Executer("xprop -id " + std::to_string(panneau.winId()) + " -f _NET_WM_STRUT 32c -set _NET_WM_STRUT '0, " +
           std::to_string(Pixels(largeurPanneau)) + ", 0, 0'");
  ASSERT_TRUE(ProcessEventsUntil([&] { return ZoneDeTravail().width() == ecran.width() - largeurPanneau; }))
      << "work area " << Texte(ZoneDeTravail());
  Demarrer();
  EcrireGroupe(dossier + "groupe.0", 16);
  TFSuperviseur* s = Rejouer("groupe.0");
  ASSERT_NE(s, nullptr);
  // Wider than four fifths of the work area, it is given that much: on the
  // screen, and in its bounds once the window manager's answers are all in
  // (metacity may first report the size and place it had before).
  ASSERT_GT(s->Superviseur->LargeurVoulue, ZoneDeTravail().width());
  const int largeur = ZoneDeTravail().width() * 8 / 10;
  EXPECT_TRUE(ProcessEventsUntil([&] { return s->ClientWidth() == largeur && WhereItsBoundsSay(*s); }))
      << "client width " << s->ClientWidth() << " for " << largeur << ", bounds " << Bornes(s) << " framed at "
      << Texte(ServerFrame(s->Widget()));
  EXPECT_TRUE(DansLEcran(s));
}

TEST_F(Placement, AWindowSavedWhereTheScreenNoLongerReachesOpensInsideIt) {
  Demarrer();
  TForm* grille = OuvrirDepuisArbre(kGrille);
  ASSERT_TRUE(DansLEcran(grille));
  fenetre->EnregistrerBureau();
  // Saved on a larger screen, near its bottom right corner.
  QRect zone = ZoneDeTravail();
  TRegistry registre;
  ASSERT_TRUE(registre.OpenKey(CleGrille(fenetre, grille), false));
  registre.WriteInteger("Left", zone.right() - 100);
  registre.WriteInteger("Top", zone.bottom() - 60);
  grille = Reconnecter(fenetre);
  ASSERT_NE(grille, nullptr);
  EXPECT_TRUE(DansLEcran(grille));
}

TEST_F(WindowManager, TheDesktopSavedOpensWhereTheUserLeftIt) {
  Demarrer();
  TForm* grille = Ouvrir(kGrille);
  ASSERT_NE(grille, nullptr);
  ASSERT_TRUE(Exposed(grille));
  Executer("wmctrl -i -a " + Hand::Id(grille));
  ASSERT_TRUE(ProcessEventsUntil([&] { return grille->Active(); }));
  grille->SetBounds(120, 90, 700, 450);
  ASSERT_TRUE(ProcessEventsUntil([&] { return Hand::Frame(grille).topLeft() == QPoint(120, 90) && Follows(grille); }));
  QRect avant = Hand::Frame(grille);
  Hand::Drag(Hand::Title(grille), {150, 100});
  ASSERT_TRUE(ProcessEventsUntil([&] { return Hand::Frame(grille).topLeft() != avant.topLeft() && Follows(grille); }));
  QRect laissee = Hand::Frame(grille);
  QPoint laisseeAEcran = ServerFramePixels(grille->Widget()).topLeft();
  fenetre->EnregistrerBureau();

  grille = Reconnecter(fenetre);
  ASSERT_NE(grille, nullptr);
  ASSERT_TRUE(Exposed(grille));
  EXPECT_TRUE(ProcessEventsUntil([&] {
    return Hand::Frame(grille) == laissee && SameToOne(ServerFramePixels(grille->Widget()).topLeft(), laisseeAEcran);
  })) << "left at " << Texte(laissee) << ", opens at " << Texte(Hand::Frame(grille)) << " (screen pixels "
      << Texte(ServerFramePixels(grille->Widget())) << ")";
}

// A place saved in the program's units is the same place on the screen at
// any scale: its frame lands there to a screen pixel.
TEST_F(WindowManager, AWindowSavedOpensAtItsPlaceOnTheScreen) {
  Demarrer();
  TForm* grille = Ouvrir(kGrille);
  ASSERT_NE(grille, nullptr);
  ASSERT_TRUE(Exposed(grille));
  fenetre->EnregistrerBureau();
  const QPoint place(140, 110);
  TRegistry registre;
  ASSERT_TRUE(registre.OpenKey(CleGrille(fenetre, grille), false));
  registre.WriteInteger("Left", place.x());
  registre.WriteInteger("Top", place.y());

  grille = Reconnecter(fenetre);
  ASSERT_NE(grille, nullptr);
  ASSERT_TRUE(Exposed(grille));
  EXPECT_TRUE(ProcessEventsUntil([&] {
    return SameToOne(ServerFramePixels(grille->Widget()).topLeft(), Pixels(place)) && Follows(grille);
  })) << "saved at " << place.x() << "," << place.y() << ", its frame on the screen at "
      << Texte(ServerFramePixels(grille->Widget())) << " (screen pixels, scale " << Scale() << ")";
}

TEST_F(WindowManager, AWindowSavedWhereItsFormFilePutsItOpensThereAgain) {
  Demarrer();
  // The grid's form file puts it at 0,0, where the main window is: the
  // window manager would place it elsewhere.
  fenetre->SetBounds(0, 0, 400, 300);
  ASSERT_TRUE(ProcessEventsUntil([&] { return Hand::Frame(fenetre).topLeft() == QPoint(0, 0) && Follows(fenetre); }));
  TForm* grille = Ouvrir(kGrille);
  ASSERT_NE(grille, nullptr);
  ASSERT_TRUE(Exposed(grille));
  fenetre->EnregistrerBureau();
  TRegistry registre;
  ASSERT_TRUE(registre.OpenKey(CleGrille(fenetre, grille), false));
  registre.WriteInteger("Left", 0);
  registre.WriteInteger("Top", 0);

  grille = Reconnecter(fenetre);
  ASSERT_NE(grille, nullptr);
  ASSERT_TRUE(Exposed(grille));
  EXPECT_TRUE(ProcessEventsUntil([&] { return Hand::Frame(grille).topLeft() == QPoint(0, 0) && Follows(grille); }))
      << "opens at " << Texte(Hand::Frame(grille));
}

TEST_F(WindowManager, CtrlTabGoesRoundEveryOpenWindow) {
  Demarrer();
  TForm* grille = Ouvrir(kGrille);
  ASSERT_NE(grille, nullptr);
  int avant = ScreenFormCount();
  fenetre->miGraphiques->Click();  // a curve window of the tools menu, no device
  ASSERT_TRUE(ProcessEventsUntil([&] { return ScreenFormCount() > avant; }));
  TForm* courbes = ScreenForms(avant);
  for (TForm* f : {static_cast<TForm*>(fenetre), grille, courbes, fenetre->FTrace}) ASSERT_TRUE(Exposed(f));

  // From the curve window, round every window of the program and back.
  Executer("wmctrl -i -a " + Hand::Id(courbes));
  ASSERT_TRUE(ProcessEventsUntil([&] { return courbes->Active(); }));
  std::vector<TForm*> vues;
  for (int i = 0; i < 6 && (vues.empty() || vues.back() != courbes); ++i) {
    TForm* active = ActiveForm();
    Executer("xdotool key --clearmodifiers ctrl+Tab");
    ASSERT_TRUE(ProcessEventsUntil([&] { return ActiveForm() && ActiveForm() != active; }))
        << "Ctrl+Tab " << i + 1 << " left the keyboard where it was";
    vues.push_back(ActiveForm());
  }
  for (TForm* f : {static_cast<TForm*>(fenetre), grille, courbes, fenetre->FTrace})
    EXPECT_NE(std::find(vues.begin(), vues.end(), f), vues.end()) << NomClasseForme(f) << " never reached";
  EXPECT_EQ(vues.back(), courbes);
}

}  // namespace
