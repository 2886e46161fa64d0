#include "windows/FGrilles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/Noeud.h"
#include "core/Pages.h"
#include "platform/forms/Dialogs.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Text.h"
#include "tests/core/InstallationSimulee.h"

namespace {

const std::string kOrve = "Orve-V02 16/01/2003";

struct FenetreGrille : testing::Test, InstallationSimulee {
  FenetreGrille() {
    ancien = SetMessageBoxHook([this](const TMessageBoxRequest& r) {
      messages.push_back(r.Text);
      return mrOk;
    });
    DefinirContexteGrilles({[this] { return automation; },
                            [this](const std::string& l) { reponses.push_back(l); },
                            [] { return false; }});
  }
  ~FenetreGrille() override {
    delete fenetre;
    DefinirContexteGrilles({});
    SetMessageBoxHook(ancien);
  }

  // Opened as the main window opens every window of the tree.
  void Ouvrir() {
    simu = CreerSimulateur(racine.get(), kOrve);
    ASSERT_TRUE(racine->Connecter());
    Avancer(300);
    ASSERT_GT(racine->NbEnfants(), 0);
    noeud = dynamic_cast<TNoeud*>(racine->Enfant(0));
    ASSERT_NE(noeud, nullptr);
    trames.clear();
    fenetre = static_cast<TFGrille*>(CreerFGrille(nullptr));
    PostMessage(fenetre->Handle(), WM_USER + 256, 0, reinterpret_cast<LPARAM>(noeud));
    Avancer(3000);
  }
  int Ecritures() const {
    return int(std::count_if(trames.begin(), trames.end(),
                             [](const std::string& t) { return t.rfind("\x02" "80", 0) == 0; }));
  }
  TGrille* Parametres() { return fenetre->Grilles.at(1); }
  int Ligne(TGrille* g, const std::string& nom) {
    for (int r = 1; r < g->Grille->RowCount(); ++r)
      if (Trim(g->Grille->Cells(1, r).substr(std::min<size_t>(1, g->Grille->Cells(1, r).size()))) == nom ||
          g->Grille->Cells(1, r) == nom)
        return r;
    return 0;
  }
  // Runs a grid command until it is answered (or the time runs out).
  std::vector<std::string> Commande(const std::string& ligne, int ms = 5000) {
    reponses.clear();
    fenetre->ExecuterCommande(ligne);
    for (int t = 0; t < ms && (reponses.empty() || reponses.back()[0] == ';'); t += 100) Avancer(100);
    return reponses;
  }

  TMessageBoxHook ancien;
  std::vector<std::string> messages;
  std::vector<std::string> reponses;
  bool automation = false;
  TSimu* simu = nullptr;
  TNoeud* noeud = nullptr;
  TFGrille* fenetre = nullptr;
};

TEST_F(FenetreGrille, OpensOneGridPerPageReadingOnlyAndShowsTheValues) {
  Ouvrir();
  ASSERT_EQ(fenetre->Grilles.size(), 2u);
  EXPECT_EQ(Ecritures(), 0);
  EXPECT_GT(trames.size(), 0u);
  EXPECT_TRUE(messages.empty());
  // The node has a fault variable: it is read too and shown in the status bar.
  EXPECT_NE(fenetre->ValeurDefaut, -1);
  EXPECT_FALSE(fenetre->TexteDefaut.empty());
  TGrille* p = Parametres();
  EXPECT_TRUE(p->EstParametres);
  EXPECT_FALSE(fenetre->Grilles[0]->EstParametres);
  // Two equal columns side by side.
  EXPECT_EQ(fenetre->Grilles[0]->Left(), 0);
  EXPECT_EQ(p->Left(), fenetre->Grilles[0]->Width());
  // Row 0 is the captions; rows are the node's listing of the page.
  auto* g = p->Grille;
  EXPECT_EQ(g->Cells(0, 0), "Adresse");
  EXPECT_EQ(g->Cells(3, 0), "type");
  TStringList liste;
  noeud->Lister(liste, p->Page->PremierBit, p->Page->DernierBit, false);
  EXPECT_EQ(g->RowCount(), liste.Count() + 1);
  int r = Ligne(p, "NbNiveaux");
  ASSERT_GT(r, 0);
  EXPECT_EQ(g->Cells(0, r), "0000");
  EXPECT_EQ(g->Cells(3, r), "D8");
  EXPECT_FALSE(g->Cells(2, r).empty());
  EXPECT_EQ(g->Cells(2, r), noeud->LireAffichage("NbNiveaux"));
  int o = Ligne(p, "Options");
  ASSERT_GT(o, 0);
  EXPECT_EQ(g->Cells(1, o), "+Options");
  EXPECT_EQ(g->Cells(2, o), noeud->LireTexte("Options"));
}

TEST_F(FenetreGrille, AnEditIsWrittenAndReadBack) {
  Ouvrir();
  TGrille* p = Parametres();
  auto* g = p->Grille;
  int r = Ligne(p, "NbNiveaux");
  std::string avant = noeud->LireTexte("NbNiveaux");
  std::string nouveau = avant == "7" ? "9" : "7";
  ASSERT_TRUE(g->FocusCell(2, r));
  ASSERT_TRUE(g->ShowEditor());
  ASSERT_EQ(g->Editor(), p->EditeurTexte);
  p->EditeurTexte->Edit()->SetText(nouveau);
  char enter = '\r';
  p->EditeurTexte->InplaceKeyPress(enter);
  trames.clear();
  Avancer(2000);
  EXPECT_GT(Ecritures(), 0);
  EXPECT_TRUE(messages.empty());
  // The device holds it, and the cell shows what was read back.
  EXPECT_EQ(StrToIntDef(noeud->LireTexte("NbNiveaux"), -1), StrToIntDef(nouveau, -2));
  EXPECT_EQ(g->Cells(2, r), noeud->LireAffichage("NbNiveaux"));
  EXPECT_FALSE(noeud->Modifie);
}

TEST_F(FenetreGrille, BinaryVariablesOpenIntoTheirNamedBitsAndClose) {
  Ouvrir();
  TGrille* p = Parametres();
  auto* g = p->Grille;
  int lignes = g->RowCount();
  int o = Ligne(p, "Options");
  p->Developper(o);
  EXPECT_EQ(g->Cells(1, o), "-Options");
  // Named bits only, in ascending order; bit 0 carries ".0".
  std::vector<std::pair<std::string, std::string>> attendus = {
      {"0006.0", " Anti-nuisance"}, {"0006.1", " Gong"}, {"0006.2", " Synthese vocale"},
      {"0006.3", " Double acces"},  {"0006.7", " Parking"}};
  ASSERT_EQ(g->RowCount(), lignes + 5);
  for (size_t k = 0; k < attendus.size(); ++k) {
    EXPECT_EQ(g->Cells(0, o + 1 + int(k)), attendus[k].first);
    EXPECT_EQ(g->Cells(1, o + 1 + int(k)), attendus[k].second);
    EXPECT_EQ(g->Cells(3, o + 1 + int(k)), "B1");
  }
  EXPECT_EQ(g->Cells(0, o + 6), "0007");
  EXPECT_EQ(g->Cells(2, o + 1), p->Page->GetBit(0x30) ? "1" : "0");
  // A search inside the bit names of a closed variable opens it.
  p->Reduire(o);
  EXPECT_EQ(g->Cells(1, o), "+Options");
  EXPECT_EQ(g->RowCount(), lignes);
  EXPECT_EQ(g->Cells(0, o + 1), "0007");
  EXPECT_EQ(p->Rechercher("gong", true), o);
  EXPECT_EQ(g->Row(), o + 2);
  EXPECT_EQ(p->Rechercher("0009", true), Ligne(p, "Code"));
  EXPECT_EQ(p->Rechercher("Tempo", false), Ligne(p, "Temporisation"));
  EXPECT_EQ(p->Rechercher("Inconnue", false), 0);
}

TEST_F(FenetreGrille, GridCommandsReplyWithTheirKeyword) {
  automation = true;
  Ouvrir();
  // What the grid shows once read, as the core renders it.
  auto valeur = [&](const std::string& nom) { return Trim(noeud->LireAffichage(nom)); };
  struct Cas {
    std::string commande;
    std::vector<std::string> reponses;
  } cas[] = {
      {"LitParametres 1,NbNiveaux,Code", {}},
      {"LitParametres 1,NbNiveaux,Inconnu", {";Parametre inconnu: Inconnu", "!LitParametres"}},
      {"LitParametres", {"!LitParametres"}},
      {"EcritParametres 1,Inconnu:3", {";Parametre inconnu: Inconnu", "!EcritParametres"}},
      {"LitVersFichier 1,Parametres,", {"!LitVersFichier"}},
      {"LitVersFichier 1,Absente," + dossier + "x.par", {"!LitVersFichier"}},
      {"LitVersFichier 1,Parametres," + dossier + "p.par", {".LitVersFichier"}},
  };
  for (auto& c : cas) {
    auto r = Commande(c.commande);
    if (c.reponses.empty())
      c.reponses = {".LitParametres NbNiveaux=" + valeur("NbNiveaux") + ",Code=" + valeur("Code")};
    EXPECT_EQ(r, c.reponses) << c.commande;
  }
  EXPECT_EQ(valeur("Code"), "12-34");  // the simulated device's, not the empty buffer's
  EXPECT_TRUE(FileExists(dossier + "p.par"));
  EXPECT_TRUE(fenetre->Commande.empty());
}

TEST_F(FenetreGrille, AWriteIsAnsweredWithItsReadBackOneAfterTheOther) {
  automation = true;
  Ouvrir();
  std::string n = noeud->LireTexte("NbNiveaux") == "6" ? "8" : "6";
  trames.clear();
  auto r = Commande("EcritParametres 1,NbNiveaux:" + n + ",NiveauPrincipal:2");
  std::string niveaux = Trim(noeud->LireAffichage("NbNiveaux"));
  EXPECT_EQ(r, (std::vector<std::string>{".EcritParametres NbNiveaux=" + niveaux + ",NiveauPrincipal=" +
                                         Trim(noeud->LireAffichage("NiveauPrincipal"))}));
  EXPECT_EQ(StrToIntDef(niveaux.substr(0, 2), -1), StrToIntDef(n, -2));
  EXPECT_EQ(StrToIntDef(noeud->LireTexte("NiveauPrincipal"), -1), 2);
  EXPECT_EQ(Ecritures(), 2);
}

TEST_F(FenetreGrille, ARefusedValueIsAnsweredAndLeavesNothingEdited) {
  automation = true;
  Ouvrir();
  trames.clear();
  auto r = Commande("EcritParametres 1,NbNiveaux:abc");
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0][0], ';');
  EXPECT_EQ(r[1], "!EcritParametres");
  EXPECT_FALSE(noeud->Modifie);
  EXPECT_EQ(Ecritures(), 0);
}

TEST_F(FenetreGrille, AFailedReadAnswersThePendingCommandsKeyword) {
  automation = true;
  Ouvrir();
  delete simu;  // the device falls silent
  simu = nullptr;
  auto r = Commande("EcritParametres 1,NbNiveaux:5", 30000);
  EXPECT_EQ(r, (std::vector<std::string>{"!EcritParametres"}));
  EXPECT_TRUE(fenetre->Commande.empty());
}

TEST_F(FenetreGrille, ACommandThatCannotBeAnsweredFailsAfterItsTimeLimit) {
  automation = true;
  Ouvrir();
  // Its page no longer shown, the parameter is never read: no answer can come.
  Parametres()->SetVisible(false);
  auto r = Commande("LitParametres 1,Code", 2 * int(fenetre->DelaiCommande));
  EXPECT_EQ(r, (std::vector<std::string>{"!LitParametres"}));
  EXPECT_TRUE(fenetre->Commande.empty());
}

}  // namespace
