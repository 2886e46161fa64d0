/*
 * Tests the base supervision panel with lifts built by hand: grouping by NumeroGroupe in Arranger,
 * what Afficher shows from a state record, how keypad clicks turn into OnAppelCabine and
 * OnAppelPalier requests, and the width of the start-count caption. Each test adds lifts through
 * the fixture, sets options, and calls Arranger before reading the layout. Keypad values are floor
 * + 1, with negative values for down buttons.
 */
#include "supervision/Superviseurs.h"

#include <gtest/gtest.h>

namespace {

// A panel of lifts made by hand, as a feeder makes them.
struct Panneau : testing::Test {
  // Numbers lifts from 1 and gives them every floor served, up calls on all floors but the top and
  // down calls on all but the bottom. With 8 floors the top floor is 7, up calls cover 0-6 and
  // down calls cover 1-7.
  TAscenseur* Ajouter(int groupe, int nbEtages) {
    auto* a = new TAscenseur(&panneau);
    a->Numero = panneau.NbAscenseurs() + 1;
    a->NumeroGroupe = groupe;
    TParametresAscenseur config;
    config.NbEtages = nbEtages;
    config.EtageHaut = nbEtages - 1;
    for (int f = 0; f < nbEtages; ++f) {
      MettreEtage(config.DesserviA, f, true);
      MettreEtage(config.MonteeA, f, f < nbEtages - 1);
      MettreEtage(config.DescenteA, f, f > 0);
    }
    a->AppliquerConfiguration(config);
    panneau.AjouterAscenseur(a);
    return a;
  }
  // The panel has no parent and is owned by the fixture.
  TSuperviseur panneau{nullptr};
};

}  // namespace

TEST_F(Panneau, LiftsGatherByGroupNumberAndALiftAloneHasItsOwn) {
  TAscenseur* a = Ajouter(3, 6);
  // Group -1 keeps this lift on its own.
  Ajouter(-1, 4);
  TAscenseur* c = Ajouter(3, 9);
  panneau.SetOptions(0x8707);
  panneau.Arranger();
  // Group 3 gathers a and c, and the lone lift gets the second group.
  ASSERT_EQ(panneau.NbGroupes(), 2);
  EXPECT_EQ(panneau.Groupe(0)->Numero, 3);
  EXPECT_EQ(panneau.Groupe(0)->Ascenseurs, (std::vector<TAscenseur*>{a, c}));
  // The group takes the larger floor count of its lifts, 9 rather than 6.
  EXPECT_EQ(panneau.Groupe(0)->NbEtages, 9);
  EXPECT_EQ(panneau.Groupe(1)->Numero, -1);
  EXPECT_FALSE(panneau.SeulementSeuls);
  // The lifts of a group share its floor rows.
  EXPECT_EQ(a->HautEtage(0), c->HautEtage(0));
  EXPECT_GT(panneau.LargeurVoulue, panneau.Groupe(0)->Width());
}

TEST_F(Panneau, ACarOutsideTheFloorsIsHidden) {
  TAscenseur* a = Ajouter(-1, 8);
  panneau.SetOptions(0x8707);
  panneau.Arranger();
  struct Cas {
    int etage;
    bool visible;
    const char* texte;
  } cas[] = {{2, true, "2"}, {-1, false, ""}, {8, false, ""}, {7, true, "7"}};
  for (const Cas& c : cas) {
    TEtatAscenseur e = a->Etat;
    e.Etage = c.etage;
    a->Afficher(e);
    EXPECT_EQ(a->Cabine->Visible(), c.visible) << c.etage;
    EXPECT_EQ(a->lbNiveau->Caption(), c.texte) << c.etage;
    // Only the shaft label at the car's own floor is hidden.
    for (int i = 0; i < 8; ++i) EXPECT_EQ(a->Gaine->Label(i).Visible, i != c.etage) << c.etage << " " << i;
  }
}

TEST_F(Panneau, StateLabelAndButtonsFollowTheRecord) {
  TAscenseur* a = Ajouter(-1, 8);
  int changements = 0;
  panneau.OnChangementEtat = [&](TAscenseur*) { ++changements; };
  panneau.SetOptions(0x8707);
  panneau.Arranger();
  TEtatAscenseur e = a->Etat;
  e.Mode = maDefaut;
  e.Defaut = 5;
  MettreEtage(e.AppelsCabineA, 2, true);
  MettreEtage(e.PalierMonteeA, 1, true);
  a->Afficher(e);
  panneau.Groupe(0)->AfficherPaliers();
  // The fault number is shown on three digits, so 5 becomes "005".
  EXPECT_EQ(a->lbMode->Caption(), "Défaut (005)");
  EXPECT_EQ(changements, 1);
  // Floor 2 is lit at value 3, and floor 3 at value 4 is not.
  EXPECT_EQ(a->ClavierA->Image(3, false), isCab1);
  EXPECT_EQ(a->ClavierA->Image(4, false), isCab0);
  EXPECT_EQ(a->ClavierA->Image(4, true), isCab1);  // pressed
  // Up call at floor 1 shows at value 2. Value -2, down at floor 1, stays unlit.
  EXPECT_EQ(panneau.Groupe(0)->PalierA->Image(2, false), isPalM1);
  EXPECT_EQ(panneau.Groupe(0)->PalierA->Image(-2, false), isPalD0);

  MettreEtage(e.Feux, 2, true);
  a->Afficher(e);
  EXPECT_EQ(a->ClavierA->Image(3, false), isFeux);  // fire wins over a lit button
  e.Mode = maDeconnecte;
  a->Afficher(e);
  EXPECT_FALSE(a->PersoPeinture());
  // The disconnected state is a second change, so the count goes to 2.
  EXPECT_EQ(changements, 2);
}

TEST_F(Panneau, ClicksBecomeRequestsOnlyUnderTheirOptions) {
  TAscenseur* a = Ajouter(-1, 8);
  std::vector<int> cabine, palier;
  panneau.OnAppelCabine = [&](TAscenseur*&, bool coteA, int etage) { cabine.push_back(coteA ? etage : -etage); };
  panneau.OnAppelPalier = [&](TMultiplex*&, bool, int etage, bool montee) { palier.push_back(montee ? etage : -etage); };
  // Car clicks are turned off here, so the first click must give no request.
  panneau.SetOptions(0x8707 & ~opClicCabine);
  panneau.Arranger();
  auto cliquer = [](TClavier* k, int valeur) {
    for (const auto& b : k->Boutons())
      if (b.Valeur == valeur) k->OnMouseDown(k, mbLeft, 0, b.R.Left + 1, b.R.Top + 1);
  };
  cliquer(a->ClavierA, 3);
  EXPECT_TRUE(cabine.empty());
  panneau.SetOptions(0x8707);
  cliquer(a->ClavierA, 3);
  // -5 is the down button of floor 4, so the landing request gets floor 4 going down, recorded as
  // -4.
  cliquer(panneau.Groupe(0)->PalierA, -5);
  EXPECT_EQ(cabine, std::vector<int>{2});
  EXPECT_EQ(palier, std::vector<int>{-4});
  // The pressed landing button keeps its keypad value.
  EXPECT_EQ(panneau.Groupe(0)->PalierA->Enfonce, -5);
}

TEST_F(Panneau, TheColumnIsWideEnoughForTheStartCountCaption) {
  TAscenseur* a = Ajouter(-1, 8);
  panneau.LibelleDemarrages = "Nombre de démarrages";
  // Bit 0x8 is added to the usual options, with the caption text set, before the layout.
  panneau.SetOptions(0x8707 | 0x8);
  panneau.Arranger();
  TLabel* legende = nullptr;
  for (int i = 0; i < a->ControlCount(); ++i)
    if (auto* l = dynamic_cast<TLabel*>(a->Controls(i)); l && l->Caption() == panneau.LibelleDemarrages)
      legende = l;
  ASSERT_NE(legende, nullptr);
  // A 1x1 bitmap gives a canvas on which the caption is measured in the label's own font.
  TBitmap mesure(1, 1);
  mesure.Canvas().Font.Assign(legende->Font());
  EXPECT_GE(legende->Width(), mesure.Canvas().TextWidth(legende->Caption()));
  EXPECT_LE(legende->Left() + legende->Width(), a->Width()) << "within its column";
}
