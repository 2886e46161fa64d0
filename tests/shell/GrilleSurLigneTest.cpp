// The parameter grid window over a real line unplugged while one of its
// modal loops runs: the transfer dialog of a file transfer, a save or a
// print, the box after a failed write, the options dialog, the fault list
// and the box that offers the differences after a transfer.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/Traductions.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/FormLoader.h"
#include "platform/forms/Menus.h"
#include "platform/forms/Printers.h"
#include "platform/forms/StdCtrls.h"
#include "platform/rtl/Files.h"
#include "tests/shell/OperationsSurLigne.h"
#include "tests/support/PendantModal.h"
#include "windows/FDefauts.h"
#include "windows/FGrilleOptions.h"
#include "windows/FGrilles.h"
#include "windows/FGrillesTransferts.h"

namespace {

class GrilleSurLigne : public OperationsSurLigne {
protected:
  // The grid window opened from the tree, its pages built.
  TFGrille* OuvrirGrille() {
    auto* grille = OuvrirFenetre<TFGrille>("TFGrille");
    if (grille) EXPECT_TRUE(ProcessEventsUntil([&] { return grille->Grilles.size() > 1; }));
    return grille;
  }
  // The cable is pulled; true once the main window has met the loss.
  bool Debrancher() {
    appareil->Debrancher();
    return DansLeDialogue([&] { return !fenetre->FKalder->Actif(); }, 10000);
  }
  // Saves the parameter page as read from the device, through the window's
  // own save (its transfer dialog left to end by itself).
  void SauverParametres(TFGrille* grille, const std::string& nom) {
    grille->NomFichier = nom;
    grille->PageCourante = 1;
    PendantModal pendant([&](TForm* f) { DansLeDialogue([&] { return f->ModalResult() != mrNone; }, 20000); });
    grille->pmCreerFichier->Click();
    ASSERT_TRUE(pendant.Fait());
    ASSERT_TRUE(FileExists(nom));
  }
};

}  // namespace

TEST_F(GrilleSurLigne, UnpluggedDuringATransferDialogTheOperationEndsWithItsDevice) {
  TFGrille* grille = OuvrirGrille();
  ASSERT_NE(grille, nullptr);
  std::string fichier = dossier + "page.par", sauve = dossier + "sauve.par", pdf = dossier + "page.pdf";
  SauverParametres(grille, fichier);
  auto ancienDialogue = SetDialogHook([&](TCommonDialog& d) {
    static_cast<TOpenDialog&>(d).FileName = dynamic_cast<TSaveDialog*>(&d) ? sauve : fichier;
    return true;
  });
  Printer()->OutputFileName = pdf;
  struct Cas {
    const char* nom;
    TMenuItem* TFGrille::*article;
    // The step the device falls silent at, the cable pulled then.
    TFGrilleTransfert::TEtapeTransfert etape;
  } cas[] = {
      {"transfer all, cut while writing", &TFGrille::miTransfererTout, TFGrilleTransfert::epEcritureFichier},
      {"transfer the differences, cut while reading", &TFGrille::miTransfererDif,
       TFGrilleTransfert::epLectureInitiale},
      {"save", &TFGrille::pmCreerFichier, TFGrilleTransfert::epLectureInitiale},
      {"print", &TFGrille::pmImprimer, TFGrilleTransfert::epLectureInitiale},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    if (!grille) {
      NouvelAppareil();
      grille = OuvrirGrille();
      ASSERT_NE(grille, nullptr);
    }
    boites.clear();
    grille->PageCourante = 1;
    bool fermeSeul = false;
    PendantModal pendant([&](TForm* f) {
      auto* transfert = Premier<TFGrilleTransfert>(grille);
      ASSERT_NE(transfert, nullptr);
      ASSERT_TRUE(DansLeDialogue([&] { return transfert->Etat >= c.etape; }, 20000));
      appareil->Muet = true;
      ASSERT_TRUE(Debrancher());
      fermeSeul = f->ModalResult() != mrNone;
      // Still up, the user would cancel it.
      if (!fermeSeul) FormComponent<TButton>(f, "btAnnuler")->Click();
    });
    (grille->*c.article)->Click();
    grille = nullptr;
    EXPECT_TRUE(pendant.Fait());
    EXPECT_TRUE(fermeSeul) << "the dialog ends with its device";
    EXPECT_TRUE(ProcessEventsUntil([] { return !Reste<TFGrille>(); }));
    EXPECT_TRUE(LignePerdueDite());
    EXPECT_TRUE(boites.empty()) << boites.front();
    EXPECT_FALSE(FileExists(sauve));
    EXPECT_FALSE(FileExists(pdf));
  }
  Printer()->OutputFileName.clear();
  SetDialogHook(ancienDialogue);
}

// A box over the grid window, the line lost while it is up.
TEST_F(GrilleSurLigne, UnpluggedWhileAGridBoxIsUpTheWindowGoesAfterIt) {
  struct Cas {
    const char* nom;
    int message;
    // Brings the box up, then lets it go.
    std::function<void(TFGrille*)> lancer;
  } cas[] = {
      {"the differences after a transfer", 133,
       [](TFGrille* grille) { grille->MontrerDifferences(grille->Grilles.at(1)->Page, "0000|x"); }},
      {"a write the device did not answer", 131,
       [this](TFGrille* grille) {
         // Last: the user at the desk, no script any more, edits a value of
         // a device gone quiet.
         fenetre->ModeAutomation = false;
         appareil->Muet = true;
         TGrille* page = grille->Grilles.at(1);
         ASSERT_GT(page->Rechercher("NbNiveaux", true), 0);
         int ligne = page->Grille->Row();
         page->EcrireValeur(ligne, page->LireValeur(ligne));
         PostMessage(page->Handle(), WM_ECRIRE, 0, ligne);
         EXPECT_TRUE(ProcessEventsUntil([&] { return !boites.empty(); }, 20000));
       }},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    if (c.message != cas[0].message) NouvelAppareil();
    TFGrille* grille = OuvrirGrille();
    ASSERT_NE(grille, nullptr);
    boites.clear();
    std::unique_ptr<PendantModal> visionneuse;
    auto ancien = SetMessageBoxHook([&](const TMessageBoxRequest& r) {
      boites.push_back(r.Text);
      if (r.Text != MessageTraduit(c.message)) return mrOk;
      EXPECT_TRUE(Debrancher());
      // The list asked for is shown all the same.
      visionneuse = std::make_unique<PendantModal>([](TForm*) {});
      return mrYes;
    });
    c.lancer(grille);
    SetMessageBoxHook(ancien);
    EXPECT_EQ(boites, std::vector<std::string>{MessageTraduit(c.message)});
    EXPECT_TRUE(ProcessEventsUntil([] { return !Reste<TFGrille>(); }));
    EXPECT_TRUE(LignePerdueDite());
  }
}

// A dialog of the grid window, the line lost while it is up.
TEST_F(GrilleSurLigne, UnpluggedWhileAGridDialogIsUpTheWindowGoesAfterIt) {
  // The device's fault code read in decimal, with its labels: the list is offered.
  std::string definition = ReadFileBytes(dossier + "orve.kqd").value_or("");
  for (auto [avant, apres] : {std::pair{"[Kalder]\n", "[Kalder]\nDefaut=F803\n"}, {"H(@Defauts)", "D(@Defauts)"},
                              {"\n1F=", "\n031="}})
    definition = ReplaceAll(definition, avant, apres);
  WriteFileAtomic(dossier + "orve.kqd", definition);
  struct Cas {
    const char* nom;
    TMenuItem* TFGrille::*article;
    // The user's answer once the line is lost.
    std::function<void(TForm*)> repondre;
  } cas[] = {
      // Applied to the window still there.
      {"the options", &TFGrille::miPreferences,
       [](TForm* f) {
         auto* options = dynamic_cast<TFGrilleOption*>(f);
         ASSERT_NE(options, nullptr);
         options->btOK->Click();
       }},
      {"the fault list", &TFGrille::miListeDefauts, [](TForm* f) { EXPECT_NE(dynamic_cast<TFDefaut*>(f), nullptr); }},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    if (&c != cas) NouvelAppareil();
    TFGrille* grille = OuvrirGrille();
    ASSERT_NE(grille, nullptr);
    ASSERT_TRUE((grille->*c.article)->Visible());
    PendantModal pendant([&](TForm* f) {
      ASSERT_TRUE(Debrancher());
      c.repondre(f);
    });
    (grille->*c.article)->Click();
    EXPECT_TRUE(pendant.Fait());
    EXPECT_TRUE(ProcessEventsUntil([] { return !Reste<TFGrille>(); }));
    EXPECT_TRUE(LignePerdueDite());
  }
}
