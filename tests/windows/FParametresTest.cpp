/*
 * Checks the parameter search window and the path from a found parameter to the device window
 * showing it. AfficherRechercheParametres keeps a single search window, reachable through
 * RechercheParametres and owned by its opener; a new call replaces the old one. Going to a
 * parameter posts a message to the device window, which acts only when DispatchPostedMessages
 * runs: it shows the right page or asks what to do. DeposerParametre and RetirerParametre carry
 * the parameter through the LPARAM of that message.
 */
#include "windows/FParametres.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/Noeud.h"
#include "platform/forms/ComCtrls.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/ExtCtrls.h"
#include "platform/forms/StdCtrls.h"
#include "platform/win/Messages.h"
#include "windows/ContexteFenetres.h"
#include "windows/FModules.h"
#include "tests/core/InstallationSimulee.h"

namespace {

// Message boxes are recorded and answered with reponse, No by default. The destructor frees the
// device window before the opener and clears any window context a test installed.
struct Recherche : testing::Test, InstallationSimulee {
  Recherche() {
    ancien = SetMessageBoxHook([this](const TMessageBoxRequest& r) {
      messages.push_back(r.Text);
      return reponse;
    });
  }
  ~Recherche() override {
    delete fenetre;
    delete proprietaire;
    DefinirContexteFenetres({});
    SetMessageBoxHook(ancien);
  }
  // The same opening steps as the module window tests, without a PC clock.
  TFBix* OuvrirBix() {
    CreerSimulateur(racine.get(), "ZRK-V01 050203");
    EXPECT_TRUE(racine->Connecter());
    Avancer(1000);
    fenetre = new TFBix(nullptr);
    fenetre->Ouvrir(dynamic_cast<TNoeud*>(racine->Enfant(0)));
    Avancer(3000);
    return fenetre;
  }

  TMessageBoxHook ancien;
  TModalResult reponse = mrNo;
  std::vector<std::string> messages;
  TForm* proprietaire = nullptr;
  TFBix* fenetre = nullptr;
};

TEST_F(Recherche, FindsAParameterInEveryDefinitionFile) {
  proprietaire = new TForm(nullptr);
  // With no node, the search offers more than ten device types and hides the node-only controls.
  TFParametre* f = AfficherRechercheParametres(nullptr, proprietaire, dossier + "Kalder.kqd");
  ASSERT_EQ(f, RechercheParametres());
  EXPECT_FALSE(f->PInitialisation->Visible());
  EXPECT_FALSE(f->btAtteindre->Enabled());
  EXPECT_FALSE(f->PAdrPC->Visible());
  EXPECT_GT(f->CBCarte->Items().Count(), 10);
  EXPECT_NE(f->CBCarte->Items().IndexOf("ZRT (CONCENTRATEUR QUORVANE)"), -1);

  // Mixed case and a double blank between the keywords still find the one parameter.
  f->EDMotsCles->SetText("télésurveillance  ALARME");
  f->Chercher();
  EXPECT_EQ(f->LbResultat->Caption(), "1 paramètre(s) trouvé(s)");
  EXPECT_TRUE(f->btAtteindre->Enabled());
  EXPECT_TRUE(f->PAdrPC->Visible());
  EXPECT_EQ(f->PAdrPC->Caption(), "F808");
  EXPECT_EQ(f->PAdrJov->Caption(), "0006");  // from the first writable variable, F802
  EXPECT_EQ(f->CBCarte->Text(), "ZRT (CONCENTRATEUR QUORVANE)");
  ASSERT_TRUE(f->Trouve);
  EXPECT_EQ(f->Trouve->TypeNoeud, "ZRT");
  EXPECT_EQ(f->Trouve->Nom, "NumeroCentre");

  // Two results: nothing to go to.
  f->EDMotsCles->SetText("centre");
  // Two or more results leave Trouve null, so there is nothing to go to.
  f->Chercher();
  EXPECT_GT(f->CBNom->Items().Count(), 0);
  EXPECT_FALSE(f->btAtteindre->Enabled());
  EXPECT_FALSE(f->Trouve);
}

TEST_F(Recherche, TheSearchWindowGoesWithItsOpenerAndIsReplacedByTheNext) {
  proprietaire = new TForm(nullptr);
  bool premiereDetruite = false;
  AfficherRechercheParametres(nullptr, proprietaire, dossier + "Kalder.kqd")->OnDestroy = [&](TComponent*) {
    premiereDetruite = true;
  };
  // The second call frees the first window, as its OnDestroy shows.
  TFParametre* seconde = AfficherRechercheParametres(nullptr, proprietaire, dossier + "Kalder.kqd");
  EXPECT_TRUE(premiereDetruite);
  EXPECT_EQ(RechercheParametres(), seconde);
  EXPECT_TRUE(seconde->Visible());
  // The opener holds the second window only: the first left its list when it was freed.
  std::vector<TFParametre*> tenues;
  for (int i = 0; i < proprietaire->ComponentCount(); ++i)
    if (auto* r = dynamic_cast<TFParametre*>(proprietaire->Component(i))) tenues.push_back(r);
  EXPECT_EQ(tenues, std::vector<TFParametre*>{seconde});
  // Freeing the opener frees the search window it holds and clears RechercheParametres.
  delete proprietaire;
  proprietaire = nullptr;
  EXPECT_EQ(RechercheParametres(), nullptr);
}

TEST_F(Recherche, GoingToTheParameterShowsItInTheDeviceWindowEvenWhenTheSearchIsGone) {
  TFBix* f = OuvrirBix();
  f->Pages->SetActivePage(f->pStat);
  // Searching from a device window offers only the types present in its tree.
  TFParametre* r = AfficherRechercheParametres(f->Noeud, f, "");
  EXPECT_EQ(r->CBCarte->Items().Count(), 1);  // one device type in this tree
  r->CBNom->SetText("NumeroSecours");
  r->Chercher();
  ASSERT_TRUE(r->btAtteindre->Enabled());
  r->btAtteindre->Click();
  // The search window is freed before the posted message is handled, so going to the parameter
  // must not need it.
  delete r;
  EXPECT_EQ(RechercheParametres(), nullptr);
  DispatchPostedMessages();
  // pgTSV is the page holding NumeroSecours.
  EXPECT_EQ(f->Pages->ActivePage(), f->pgTSV);
  EXPECT_TRUE(messages.empty());
}

TEST_F(Recherche, AParameterOfAnotherDeviceTypeIsNotShownAtTheSameAddress) {
  TFBix* f = OuvrirBix();
  f->Pages->SetActivePage(f->pStat);
  // Orve's F802 is a bit field; the Bix has its own F802.
  EnvoyerParametre(f->Handle(), {"Orve", "Entrees", "F802"});
  DispatchPostedMessages();
  EXPECT_EQ(f->Pages->ActivePage(), f->pStat);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("autre type"), std::string::npos);
}

TEST_F(Recherche, AParameterWithoutControlIsOfferedInTheGrid) {
  TFBix* f = OuvrirBix();
  std::string demandee;
  TNoeud* noeud = nullptr;
  // The second context callback is asked for a window class on a node; it records the request and
  // opens nothing.
  DefinirContexteFenetres({nullptr, [&](TNoeud* n, const std::string& classe) -> TForm* {
                             noeud = n;
                             demandee = classe;
                             return nullptr;
                           }});
  EnvoyerParametre(f->Handle(), {"ZRK", "Scrutation", "F821"});
  DispatchPostedMessages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("Paramètre non trouvé"), std::string::npos);
  // With reponse at No, the grid is not requested.
  EXPECT_TRUE(demandee.empty());  // answered No
  reponse = mrYes;
  EnvoyerParametre(f->Handle(), {"ZRK", "Scrutation", "F821"});
  DispatchPostedMessages();
  // Answering Yes asks for a TFGrille on the window's node.
  EXPECT_EQ(demandee, "TFGrille");
  EXPECT_EQ(noeud, f->Noeud);
}

TEST(BoiteParametres, AParameterIsTakenOnceAndTheOldestGiveWay) {
  // A parameter can be taken out only once.
  LPARAM a = DeposerParametre({"ZRK", "A", "F800"});
  auto p = RetirerParametre(a);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->Nom, "A");
  EXPECT_FALSE(RetirerParametre(a));
  LPARAM premier = DeposerParametre({"ZRK", "B", "F801"});
  // After 40 more deposits, the first one can no longer be taken out.
  for (int i = 0; i < 40; ++i) DeposerParametre({"ZRK", "C", "F802"});
  EXPECT_FALSE(RetirerParametre(premier));
}

}  // namespace
