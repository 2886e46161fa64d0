#include "supervision/FSuperviseurs.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "core/Dexul.h"
#include "core/Noeud.h"
#include "core/SimulateursBus.h"
#include "platform/forms/Dialogs.h"
#include "supervision/SuperviseurSeries.h"
#include "tests/core/InstallationSimulee.h"
#include "tests/support/UserInput.h"
#include "tests/support/forms/TextContrast.h"
#include "windows/KalderForms.h"

namespace {

// The sample installation with a simulated line, and the supervision window
// opened on the link the way the main window does it.
class Supervision : public testing::Test, public InstallationSimulee {
protected:
  ~Supervision() override { delete fenetre; }

  TNoeud* Connecter(const std::string& simulation) {
    if (!simu) simu = CreerSimulateur(racine.get(), simulation);
    EXPECT_TRUE(racine->Connecter());
    Avancer(5000);
    EXPECT_EQ(connexions, 1);
    return racine->NbEnfants() ? dynamic_cast<TNoeud*>(racine->Enfant(0)) : nullptr;
  }

  void Ouvrir(TCustomNoeud* lien) {
    fenetre = new TFSuperviseur(nullptr);
    fenetre->SetCaption("0:AXIOR");
    fenetre->Ouvrir(lien);
    ASSERT_TRUE(Attendre([&] { return fenetre->Superviseur->Affiche(); }));
  }

  bool Attendre(const std::function<bool()>& condition, int maxMs = 20000) {
    for (int fait = 0; fait < maxMs && !condition(); fait += 100) Avancer(100);
    return condition();
  }

  TAscenseurSerie* Ascenseur(int i) { return static_cast<TAscenseurSerie*>(fenetre->Superviseur->Ascenseur(i)); }

  // A mouse press and release on the button of that value, as the user's.
  static void Cliquer(TClavier* clavier, int valeur, TShiftState shift = 0) {
    for (const auto& b : clavier->Boutons()) {
      if (b.Valeur != valeur) continue;
      clavier->OnMouseDown(clavier, mbLeft, shift, b.R.Left + 8, b.R.Top + 8);
      clavier->OnMouseUp(clavier, mbLeft, shift, b.R.Left + 8, b.R.Top + 8);
      return;
    }
    ADD_FAILURE() << "no button " << valeur;
  }

  TSimu* simu = nullptr;
  TFSuperviseur* fenetre = nullptr;
};

// A lift whose fire floors cannot be read.
class SimuSansFeux : public TSimuAscenseur {
public:
  using TSimuAscenseur::TSimuAscenseur;
  void Recevoir(const std::string& trame) override {
    if (trame.find("FF09") != std::string::npos) return;
    TSimuAscenseur::Recevoir(trame);
  }
};

// A lift whose status answers lose their first digit once `Abimer` is set.
class SimuEtatAbime : public TSimuAscenseur {
public:
  using TSimuAscenseur::TSimuAscenseur;
  void Recevoir(const std::string& trame) override {
    TSimuAscenseur::Recevoir(trame);
    size_t stx = trame.find('\x02');
    if (Abimer && stx != std::string::npos && trame.compare(stx + 1, 2, "10") == 0) Reponse.erase(1, 1);
  }
  bool Abimer = false;
};

}  // namespace

TEST_F(Supervision, ACarCallOnAPlainControllerLightsAndIsAnswered) {
  TNoeud* noeud = Connecter(TSimuAscenseur::MODELE);
  ASSERT_NE(noeud, nullptr);
  Ouvrir(noeud);
  ASSERT_EQ(fenetre->Superviseur->NbAscenseurs(), 1);
  TAscenseurSerie* a = Ascenseur(0);
  EXPECT_EQ(a->NbEtages, 8);
  EXPECT_EQ(fenetre->Information, nullptr);  // gone once the configuration is read
  auto* sim = static_cast<TSimuAscenseur*>(simu);
  // (The simulated lift takes call codes 4 to 7 as its test commands.)
  ASSERT_TRUE(Attendre([&] { return a->Etat.Etage == sim->Niveau && !a->Etat.Mouvement && sim->Niveau != 3; }));

  size_t avant = trames.size();
  Cliquer(a->ClavierA, 4);  // floor index 3
  EXPECT_TRUE(Etage(a->Etat.AppelsCabineA, 3));
  EXPECT_EQ(a->ClavierA->Image(4, false), isCab1);
  ASSERT_TRUE(Attendre([&] { return std::find(trames.begin() + long(avant), trames.end(), "\x02" "4003\x03") != trames.end(); }));
  ASSERT_TRUE(Attendre([&] { return a->Etat.Etage == 3 && a->Etat.PorteAOuverte; }));
  EXPECT_TRUE(a->Cabine->Visible());
  EXPECT_EQ(a->lbNiveau->Caption(), "3");
  ASSERT_TRUE(Attendre([&] { return !Etage(a->Etat.AppelsCabineA, 3); }));
  EXPECT_EQ(a->ClavierA->Image(4, false), isCab0);

  // Landing calls are sent by Q controllers only: this one gets nothing.
  avant = trames.size();
  Cliquer(fenetre->Superviseur->Groupe(0)->PalierA, 3);
  Avancer(1000);
  for (size_t i = avant; i < trames.size(); ++i) EXPECT_EQ(trames[i].find("\x02" "4000"), std::string::npos);
}

TEST_F(Supervision, ABusInstallationShowsItsLiftsSideBySide) {
  TNoeud* dexul = Connecter("TK208:3");
  ASSERT_NE(dynamic_cast<TDexul*>(dexul), nullptr);
  Ouvrir(dexul);
  TSuperviseurSerie* s = fenetre->Superviseur;
  ASSERT_EQ(s->NbAscenseurs(), 3);
  ASSERT_EQ(s->NbGroupes(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(Ascenseur(i)->Numero, i + 1);
    EXPECT_NE(dynamic_cast<TAscenseurBus*>(Ascenseur(i)), nullptr);
    if (i) {
      EXPECT_GE(s->Groupe(i)->Left(), s->Groupe(i - 1)->Left() + s->Groupe(i - 1)->Width());
    }
  }
  EXPECT_TRUE(fenetre->miDiag->Visible());
  EXPECT_TRUE(fenetre->cbK208->Visible());
  EXPECT_GE(fenetre->ClientWidth(), s->LargeurVoulue - 10);

  TAscenseurSerie* deux = Ascenseur(1);
  auto* sim = static_cast<TSimuK208*>(simu)->Ascenseurs[2];
  ASSERT_TRUE(Attendre([&] { return deux->Etat.Etage == sim->Niveau && sim->Niveau != 2; }));
  Cliquer(deux->ClavierA, 3);
  EXPECT_TRUE(Etage(deux->Etat.AppelsCabineA, 2));
  ASSERT_TRUE(Attendre([&] { return deux->Etat.Etage == 2 && deux->Etat.PorteAOuverte; }));
  ASSERT_TRUE(Attendre([&] { return !Etage(deux->Etat.AppelsCabineA, 2); }));

  // Relays and inputs of the stations: a click on a relay switches it.
  fenetre->cbK208Click(fenetre);
  auto* bus = static_cast<TAscenseurBus*>(Ascenseur(0));
  ASSERT_NE(bus->lbRelais[0], nullptr);
  EXPECT_EQ(bus->lbRelais[0]->Caption(), "Rel1");
  bus->lbRelais[0]->Click();
  EXPECT_TRUE(bus->Relais1);
  const std::string releve = std::string("\x01") + "10#\x02" "4001\x03\x04";
  ASSERT_TRUE(Attendre([&] { return std::find(trames.begin(), trames.end(), releve) != trames.end(); }));
  Avancer(1000);
  EXPECT_TRUE(bus->Relais1);  // the station answered it on
  EXPECT_EQ(bus->lbRelais[0]->Font().Color(), clRed);
}

// A bus whose stations' answers to the relay command lose their first digit.
class SimuRelaisAbimes : public TSimuK208 {
public:
  using TSimuK208::TSimuK208;
  void Recevoir(const std::string& trame) override {
    TSimuK208::Recevoir(trame);
    size_t stx = trame.find('\x02');
    if (trame[0] != '\x01' || stx == std::string::npos || trame.compare(stx + 1, 2, "40") != 0) return;
    TSimu* station = Stations[size_t(trame[1] - '0')];
    if (station->Reponse.size() > 2) station->Reponse.erase(1, 1);
  }
};

TEST_F(Supervision, ARelayAnswerThatLostADigitChangesNoRelay) {
  simu = new SimuRelaisAbimes(racine.get(), "TK208:3");
  racine->SetSimu(simu);
  TNoeud* dexul = Connecter("TK208:3");
  ASSERT_NE(dynamic_cast<TDexul*>(dexul), nullptr);
  Ouvrir(dexul);
  fenetre->cbK208Click(fenetre);
  auto* bus = static_cast<TAscenseurBus*>(Ascenseur(0));
  ASSERT_NE(bus->lbRelais[0], nullptr);
  bus->lbRelais[0]->Click();
  ASSERT_TRUE(bus->Relais1);
  // "01" without its first digit would read as 10: relay 1 off. Three polls,
  // each frame sent twice.
  auto releves = [&] {
    return std::count_if(trames.begin(), trames.end(),
                         [](const std::string& t) { return t.rfind("\x01" "10#\x02" "40", 0) == 0; });
  };
  ASSERT_TRUE(Attendre([&] { return releves() >= 6; }));
  EXPECT_TRUE(bus->Relais1);
  EXPECT_EQ(bus->lbRelais[0]->Font().Color(), clRed);
}

TEST_F(Supervision, TheReadProgressTitleNamesTheLiftsStillReading) {
  struct Cas {
    std::string titre;
    std::vector<std::pair<int, bool>> ascenseurs;
    std::string attendu;
  } cas[] = {
      {"Bus: 1 (2) ", {{1, true}, {2, false}}, "Bus: 1 (2) "},
      {"Bus: ancien", {{1, true}, {2, true}}, "Bus: 1 2 "},
      {"Supervision", {{0, false}}, "Supervision : (0) "},
  };
  for (const Cas& c : cas) EXPECT_EQ(TitreLecture(c.titre, c.ascenseurs), c.attendu);
}

TEST_F(Supervision, ArrangingNeverGrowsPastEightyPercentOfTheScreen) {
  const TRect ecran = Rect(0, 0, 1024, 768);
  TPlacement p = PlacementArrange({400, 300, 500, 540}, 500, 540, 3000, 2000, ecran);
  EXPECT_EQ(p.ClientWidth, 819);
  EXPECT_EQ(p.ClientHeight, 614);
  EXPECT_EQ(p.Left, 1024 - 819);
  EXPECT_EQ(p.Top, 768 - 614);
  // A small panel: the window fits it, never shorter than it was.
  p = PlacementArrange({10, 10, 500, 540}, 500, 540, 300, 300, ecran);
  EXPECT_EQ(p.ClientWidth, 300);
  EXPECT_EQ(p.ClientHeight, 540);
  // On a second monitor, right of the first and lower: kept on that one.
  p = PlacementArrange({1500, 50, 500, 540}, 500, 540, 3000, 2000, Rect(1024, 100, 2304, 900));
  EXPECT_EQ(p.ClientWidth, 1024);
  EXPECT_EQ(p.ClientHeight, 640);
  EXPECT_EQ(p.Left, 2304 - 1024);
  EXPECT_EQ(p.Top, 100);
}

TEST_F(Supervision, ATopFloorBeyondSixtyFourIsClampedAndReportedOnce) {
  TNoeud* noeud = Connecter(TSimuAscenseur::MODELE);
  static_cast<TSimuAscenseur*>(simu)->Page2[4] = char(200);
  infos.clear();
  Ouvrir(noeud);
  EXPECT_EQ(Ascenseur(0)->NbEtages, 64);
  long n = std::count_if(infos.begin(), infos.end(),
                         [](const std::string& t) { return t.find("niveau haut 200") != std::string::npos; });
  EXPECT_EQ(n, 1);
}

TEST_F(Supervision, AForbiddenFloorIsWrittenWhenTheCarStopsAndKeepsFloorsAboveThoseKnown) {
  TNoeud* noeud = Connecter(TSimuAscenseur::MODELE);
  auto* sim = static_cast<TSimuAscenseur*>(simu);
  sim->Page2[0x11] = char(0x0F);  // the controller serves more than the lift shows
  Ouvrir(noeud);
  TSuperviseurSerie* s = fenetre->Superviseur;
  s->SetOptions(s->Options() | opInterdits | opColonneInterdits);
  TMultiplex* groupe = s->Groupe(0);
  ASSERT_NE(groupe->ColonneInterdits, nullptr);
  Cliquer(groupe->ColonneInterdits, 3);  // without Ctrl: nothing
  EXPECT_FALSE(Ascenseur(0)->EcritureEnAttente);
  Cliquer(groupe->ColonneInterdits, 3, ssCtrl);
  EXPECT_TRUE(Ascenseur(0)->EcritureEnAttente);
  ASSERT_TRUE(Attendre([&] { return uint8_t(sim->Page2[0x16]) == 0xFA; }));  // the last set written
  EXPECT_EQ(uint8_t(sim->Page2[0x10]), 0xFB);
  EXPECT_EQ(uint8_t(sim->Page2[0x11]), 0x0F);
  EXPECT_EQ(uint8_t(sim->Page2[0x13]), 0x7B);
  ASSERT_TRUE(Attendre([&] { return Etage(groupe->Interdits(), 2); }));
  EXPECT_EQ(groupe->ColonneInterdits->Image(3, false), isInterdit);
}

// A car that runs between floors 2 and 5 and never arrives.
class SimuEnMarche : public TSimuAscenseur {
public:
  explicit SimuEnMarche(TKalder* owner) : TSimuAscenseur(owner) {
    Niveau = 2;
    Cible = 5;
    EtatMouvement = 1;
    DecompteMs = 1 << 30;
  }
};

// A forbidden floor chosen while the car runs waits for it to stop: the
// window closed before then writes nothing, and says so.
TEST_F(Supervision, AForbiddenFloorStillWaitingForTheCarIsToldAtTheCloseAndNotWritten) {
  simu = new SimuEnMarche(racine.get());
  racine->SetSimu(simu);
  TNoeud* noeud = Connecter(TSimuAscenseur::MODELE);
  Ouvrir(noeud);
  TSuperviseurSerie* s = fenetre->Superviseur;
  s->SetOptions(s->Options() | opInterdits | opColonneInterdits);
  ASSERT_NE(s->Groupe(0)->ColonneInterdits, nullptr);
  Cliquer(s->Groupe(0)->ColonneInterdits, 3, ssCtrl);
  Avancer(3000);
  ASSERT_TRUE(Ascenseur(0)->EcritureEnAttente) << "the car stopped";
  const std::string avant = simu->Page2;
  std::vector<std::string> boites;
  TMessageBoxHook ancien = SetMessageBoxHook([&](const TMessageBoxRequest& r) {
    boites.push_back(r.Text);
    return mrOk;
  });
  bool fermer = true;
  fenetre->OnCloseQuery(fenetre, fermer);
  SetMessageBoxHook(ancien);
  ASSERT_EQ(boites.size(), 1u);
  EXPECT_EQ(boites[0], "Étages interdits de l'ascenseur " + Ascenseur(0)->lbTitre->Caption() +
                          " : la cabine ne s'est pas arrêtée, rien n'a été écrit.");
  Avancer(3000);
  EXPECT_EQ(simu->Page2, avant);
}

TEST_F(Supervision, AFailingFireReadIsRetriedAndTheStateGoesOn) {
  simu = new SimuSansFeux(racine.get());
  racine->SetSimu(simu);
  TNoeud* noeud = Connecter(TSimuAscenseur::MODELE);
  Ouvrir(noeud);
  TSuperviseurSerie* s = fenetre->Superviseur;
  s->SetOptions(s->Options() | opFeux);
  ASSERT_TRUE(Attendre([&] {
    return std::count_if(trames.begin(), trames.end(),
                         [](const std::string& t) { return t.find("FF09") != std::string::npos; }) >= 2;
  }));
  // A fault appears: the state follows although the fire floors were never read.
  static_cast<TSimuAscenseur*>(simu)->CodeDefaut = 31;
  ASSERT_TRUE(Attendre([&] { return Ascenseur(0)->Etat.Mode == maDefaut; }));
}

TEST_F(Supervision, ALiftWithAFaultShowsItsFaultText) {
  TNoeud* noeud = Connecter(TSimuAscenseur::MODELE);
  Ouvrir(noeud);
  TAscenseurSerie* a = Ascenseur(0);
  static_cast<TSimuAscenseur*>(simu)->CodeDefaut = 31;
  ASSERT_TRUE(Attendre([&] { return a->Etat.Defaut == 31; }));
  EXPECT_EQ(a->lbMode->Hint(), "Défaut porte");
  EXPECT_TRUE(a->lbMode->ShowHint());
  EXPECT_EQ(a->lbMode->Caption(), "Défaut (031)");
  static_cast<TSimuAscenseur*>(simu)->CodeDefaut = 0;
  ASSERT_TRUE(Attendre([&] { return a->Etat.Defaut == 0; }));
  EXPECT_FALSE(a->lbMode->ShowHint());
}

TEST_F(Supervision, ASilentLiftIsShownDisconnectedAfterSixFailedAnswers) {
  TNoeud* noeud = Connecter(TSimuAscenseur::MODELE);
  Ouvrir(noeud);
  TAscenseurSerie* a = Ascenseur(0);
  racine->SetSimu(nullptr);  // the line goes quiet
  ASSERT_TRUE(Attendre([&] { return a->NbErreurs == 5; }));
  EXPECT_NE(a->Etat.Mode, maDeconnecte);
  ASSERT_TRUE(Attendre([&] { return a->Etat.Mode == maDeconnecte; }));
  EXPECT_FALSE(a->PersoPeinture());
  racine->SetSimu(simu);
  ASSERT_TRUE(Attendre([&] { return a->Etat.Mode == maNormal; }));
}

TEST_F(Supervision, AStatusAnswerThatLostADigitIsNeverShownAsAState) {
  auto* sim = new SimuEtatAbime(racine.get(), TSimuAscenseur::MODELE);
  simu = sim;
  racine->SetSimu(simu);
  Ouvrir(Connecter(TSimuAscenseur::MODELE));
  TAscenseurSerie* a = Ascenseur(0);
  sim->CodeDefaut = 31;
  ASSERT_TRUE(Attendre([&] { return a->Etat.Defaut == 31; }));
  // Thirteen digits of a seven-byte status: padded, they would read as fault
  // 112 on a lift that answers. Each is damaged: the lift ends disconnected.
  sim->Abimer = true;
  ASSERT_TRUE(Attendre([&] { return a->Etat.Mode == maDeconnecte; }));
  EXPECT_EQ(a->Etat.Defaut, 31);
  sim->Abimer = false;
  ASSERT_TRUE(Attendre([&] { return a->Etat.Mode != maDeconnecte; }));
}

TEST_F(Supervision, TheBusDiagnosticsHaveACellForEveryStation) {
  TSuperviseurSerie panneau(nullptr);
  TDiagBus diag(nullptr, &panneau);
  diag.RemplirGrille(0, DEXUL_NB_STATIONS - 1);
  EXPECT_EQ(diag.Cellule(0), "00");
  EXPECT_EQ(diag.Cellule(48), "48");
  EXPECT_EQ(diag.Cellule(49), "");
}

TEST_F(Supervision, ArrangingAgainFromItsOwnEventRunsOnceMoreNotInside) {
  TSuperviseurSerie panneau(nullptr);
  int appels = 0, profondeur = 0, profondeurMax = 0;
  panneau.OnArranged = [&](TComponent*) {
    ++appels;
    profondeurMax = std::max(profondeurMax, ++profondeur);
    if (appels == 1) panneau.Arranger();
    --profondeur;
  };
  panneau.Arranger();
  EXPECT_EQ(appels, 2);
  EXPECT_EQ(profondeurMax, 1);
  EXPECT_FALSE(panneau.Arrangeant());
}

namespace {

class SupervisionLisible : public Supervision, public testing::WithParamInterface<TDesktopPalette> {};

// The lifts of a bus line drawn on a dark desktop and a light one: each
// text of the drawing (its labels, floor names, edits) reads on what it is
// drawn on.
TEST_P(SupervisionLisible, EveryTextReadsOnItsOwnBackground) {
  UseDesktopPalette(GetParam());
  Ouvrir(Connecter("TK208:3"));
  ASSERT_TRUE(ShowAndActivate(fenetre));
  std::vector<TTextContrast> textes = TextContrasts(*fenetre);
  EXPECT_FALSE(textes.empty());
  for (const TTextContrast& t : textes) {
    // An unlit indicator is grey on purpose: it reads as off.
    if (!t.enabled || t.source->Font().Color() == clGray) continue;
    EXPECT_GE(t.contrast, 4.5) << t.control << " \"" << t.text << "\"";
  }
}

INSTANTIATE_TEST_SUITE_P(Bureaux, SupervisionLisible,
                         testing::ValuesIn(kBothPalettes), PaletteTestName);

}  // namespace
