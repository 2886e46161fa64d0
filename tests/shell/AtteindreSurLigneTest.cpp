// "Atteindre" of the quick search brings the parameter's window up and
// closes the device's other windows, over a real line, as a script's grid
// command does: never a curve window whose capture was not saved.
#include <gtest/gtest.h>

#include <string>

#include "platform/forms/ComCtrls.h"
#include "platform/forms/StdCtrls.h"
#include "platform/rtl/Files.h"
#include "tests/shell/OperationsSurLigne.h"
#include "tests/support/PendantModal.h"
#include "windows/FGraphCaptures.h"
#include "windows/FParametres.h"
#include "windows/KalderForms.h"

namespace {

class Atteindre : public OperationsSurLigne {
protected:
  TFGraph* Courbes() {
    auto* graphe = dynamic_cast<TFGraph*>(fenetre->OuvrirFiche(Carte(), ClasseFiche("TFGraph"), false));
    if (graphe) EXPECT_TRUE(ProcessEventsUntil([&] { return graphe->NbMesures() > 0; }));
    return graphe;
  }
  // One capture of what the device streams, as the user takes it.
  void Capturer(TFGraph* graphe) {
    appareil->SetCourbe(AppareilSurLigne::Groupes({{1, 2, 3, 4}, {5, 6, 7, 8}}));
    PendantModal pendant([&](TForm* f) {
      EXPECT_TRUE(DansLeDialogue([&] { return f->ModalResult() != mrNone; })) << "the silence ends the capture";
    });
    graphe->Capturer();
    ASSERT_TRUE(pendant.Fait());
    ASSERT_EQ(graphe->NbCourbes(), 4);
  }
  // Searches the parameter in the main window's search and goes to it: its
  // device window comes up.
  void Aller(const std::string& parametre) {
    fenetre->ChercherParametre();
    TFParametre* recherche = RechercheParametres();
    ASSERT_NE(recherche, nullptr);
    recherche->CBNom->SetText(parametre);
    recherche->Chercher();
    ASSERT_TRUE(recherche->btAtteindre->Enabled());
    recherche->btAtteindre->Click();
    EXPECT_TRUE(ProcessEventsUntil([] { return Reste<TKalderForm>(); }));
  }
  // Whether the tree says the curve window is open.
  bool CourbesOuvertes() const {
    TTreeNodes& noeuds = fenetre->TreeView->Items();
    for (int i = 0; i < noeuds.Count(); ++i)
      if (noeuds.Item(i)->Text() == "Courbes") return noeuds.Item(i)->StateIndex() == ETAT_OUVERTE;
    return false;
  }
  // The user closes what is still open, letting an unsaved capture go.
  void FermerTout() {
    const TModalResult avant = reponse;
    reponse = mrNo;
    for (int i = ScreenFormCount() - 1; i >= 0; --i)
      if (TForm* f = ScreenForms(i); dynamic_cast<TKalderForm*>(f) || dynamic_cast<TFGraph*>(f)) f->Close();
    EXPECT_TRUE(ProcessEventsUntil([] { return !Reste<TKalderForm>() && !Reste<TFGraph>(); }));
    reponse = avant;
  }
};

}  // namespace

TEST_F(Atteindre, ClosesTheOtherWindowsButNeverACaptureNotSaved) {
  Ouvrir();
  DefinirCodeAcces(Carte()->Identification);  // the device's windows ask for its code
  struct Cas {
    const char* nom;
    bool enregistree;
    bool reste;
  } cas[] = {
      {"a capture never saved", false, true},
      {"a capture saved to a file", true, false},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    TFGraph* graphe = Courbes();
    ASSERT_NE(graphe, nullptr);
    Capturer(graphe);
    if (c.enregistree) ASSERT_TRUE(graphe->EcrireFichierCpc(UserDataFolder() + "/capture.cpc"));
    Aller("NbNiveaux");
    ASSERT_EQ(CourbesOuvertes(), c.reste);
    if (c.reste)
      EXPECT_EQ(graphe->NbCourbes(), 4) << "the capture is still on its chart";
    else
      EXPECT_TRUE(ProcessEventsUntil([] { return !Reste<TFGraph>(); }));
    FermerTout();
  }
}

// A script's grid command closes the other windows the same way.
TEST_F(Atteindre, AGridCommandLeavesACaptureNotSavedOpen) {
  Ouvrir();
  DefinirCodeAcces(Carte()->Identification);
  TFGraph* graphe = Courbes();
  ASSERT_NE(graphe, nullptr);
  Capturer(graphe);
  EXPECT_EQ(Derniere(Envoyer("LitParametres 0,NbNiveaux")).rfind(".LitParametres NbNiveaux=", 0), 0u);
  ASSERT_TRUE(CourbesOuvertes());
  EXPECT_EQ(graphe->NbCourbes(), 4);
}
