// Every file the program writes for the user, into a folder it may not
// write in and onto a full disk: the user is told the file and the
// system's reason, no empty or partial file is left, and a file of that
// name already there is kept as it was.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/Lorim.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/Menus.h"
#include "platform/forms/Printers.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/RuntimeTexts.h"
#include "shell/FAnnuaires.h"
#include "shell/FJournals.h"
#include "shell/FSams.h"
#include "tests/shell/OperationsSurLigne.h"
#include "tests/support/DisquePlein.h"
#include "tests/support/PendantModal.h"
#include "tests/support/ReadOnlyFolder.h"
#include "tests/support/UserInput.h"
#include "ui/FMemos.h"
#include "windows/FGrilles.h"
#include "windows/KalderForms.h"

namespace {

// The names a folder holds, but the full disk's own filling and the lock
// files that a file replaced whole keeps beside it for good.
std::set<std::string> Contenu(const std::string& dossier) {
  std::set<std::string> noms;
  for (const auto& e : std::filesystem::directory_iterator(dossier)) {
    std::string nom = e.path().filename().string();
    if (nom != ".remplissage" && ExtractFileExt(nom) != ".lock") noms.insert(nom);
  }
  return noms;
}

class SortiesImpossibles : public OperationsSurLigne {
protected:
  // A save dialog answered with `chemin`.
  static TDialogHook Choisir(const std::string& chemin) {
    return SetDialogHook([chemin](TCommonDialog& d) {
      static_cast<TOpenDialog&>(d).FileName = chemin;
      return true;
    });
  }
  // The device's window of that class, opened from the tree unless it is
  // up already (opening one closes the other).
  template <class T>
  T* Fenetre(const std::string& classe, const std::function<bool(T*)>& prete) {
    DispatchPostedMessages();
    for (int i = 0; i < ScreenFormCount(); ++i)
      if (auto* f = dynamic_cast<T*>(ScreenForms(i)); f && f->Visible()) return f;
    fenetre->ModeAutomation = true;  // the line is opened as the bus opens it
    if (!fenetre->FKalder->Connecte()) Ouvrir();
    DefinirCodeAcces(Carte()->Identification);
    auto* f = dynamic_cast<T*>(fenetre->OuvrirFiche(Carte(), ClasseFiche(classe), false));
    EXPECT_NE(f, nullptr) << classe;
    if (f) EXPECT_TRUE(ProcessEventsUntil([&] { return prete(f); }));
    // Then the user at the desk: failures are told in boxes.
    fenetre->ModeAutomation = false;
    return f;
  }
  TFGrille* Grille() {
    TFGrille* g = Fenetre<TFGrille>("TFGrille", [](TFGrille* g) { return g->Grilles.size() > 1; });
    if (g) g->PageCourante = 1;
    return g;
  }
  // The curve window, holding a capture.
  TFGraph* Courbes() {
    TFGraph* g = Fenetre<TFGraph>("TFGraph", [](TFGraph* g) { return g->NbMesures() > 0; });
    const std::string capture = dossier + "capture.cpc";
    WriteFileAtomic(capture, "[Config]\nTitreCourbe=Essai\nMesures=1\nTitre=Vitesse\nUnite=m/s\nTemps=50,s\n"
                             "[Data]\n0=2\n1=4\n");
    if (g && g->NbCourbes() == 0) EXPECT_TRUE(g->Ouvrir(capture, false));
    return g;
  }
  // A step of the grid that reads the page first: its dialog left to end.
  void DansLaGrille(TMenuItem* article) {
    PendantModal pendant([&](TForm* f) { DansLeDialogue([&] { return f->ModalResult() != mrNone; }, 20000); });
    article->Click();
  }
};

struct Sortie {
  std::string nom;
  std::string extension;
  std::function<void(const std::string& chemin)> ecrire;
  // A recording goes into a file it makes as it runs: one that is there is
  // replaced from the start, as the user agreed in the save dialog.
  bool ancienGarde = true;
};

enum Lieu { dossierRefuse, disquePlein };

TEST_F(SortiesImpossibles, EachOutputTellsTheFileAndWhyAndLeavesNoFileBehind) {
  reponse = mrYes;  // a question before replacing a file is answered Yes: the write must fail by itself

  const std::vector<Sortie> sorties = {
      {"paramètres de la grille", ".par",
       [&](const std::string& chemin) {
         TFGrille* grille = Grille();
         grille->NomFichier = chemin;
         DansLaGrille(grille->pmCreerFichier);
       }},
      {"impression PDF de la grille", ".pdf",
       [&](const std::string& chemin) {
         Printer()->OutputFileName = chemin;
         DansLaGrille(Grille()->pmImprimer);
         Printer()->OutputFileName.clear();
       }},
      {"capture des courbes", ".cpc", [&](const std::string& chemin) { Courbes()->EcrireFichierCpc(chemin); }},
      {"image des courbes", ".bmp",
       [&](const std::string& chemin) {
         TDialogHook avant = Choisir(chemin);
         Courbes()->miEnregistrerImage->Click();
         SetDialogHook(avant);
       }},
      {"impression PDF des courbes", ".pdf",
       [&](const std::string& chemin) {
         Printer()->OutputFileName = chemin;
         Courbes()->miImprimer->Click();
         Printer()->OutputFileName.clear();
       }},
      {"enregistrement CAN", ".0",
       [&](const std::string& chemin) {
         TEnregistreurCan enregistreur;
         bool ecrit = enregistreur.Demarrer(chemin);
         for (size_t i = 0; ecrit && i < CAN_ENREGISTREMENTS_PAR_LOT; ++i)
           ecrit = enregistreur.Ajouter(std::string(CAN_TAILLE_ENREGISTREMENT, 'x'));
         if (ecrit) ecrit = enregistreur.Arreter();
         // The supervision window shows it in a box.
         if (!ecrit) boites.push_back(enregistreur.Erreur);
       },
       false},
      {"export du journal", ".txt",
       [&](const std::string& chemin) {
         TFJournal journal(nullptr);
         journal.ValueListEditor->Strings().Add("01/01/2026 10:00=Connexion");
         TDialogHook avant = Choisir(chemin);
         // Its failure goes to the program's handler, which shows it in a box.
         TMessageExceptionHandler rapport =
             SetMessageExceptionHandler([&](const std::exception& e) { boites.push_back(e.what()); });
         UserClick(journal.btExport);
         SetMessageExceptionHandler(rapport);
         SetDialogHook(avant);
       }},
      {"texte d'une fenêtre de liste", ".txt",
       [&](const std::string& chemin) {
         TFMemo liste(nullptr);
         liste.Memo->SetText("Erreur! adresse 0100");
         TDialogHook avant = Choisir(chemin);
         liste.btEnregistrerClick(nullptr);
         SetDialogHook(avant);
       }},
      {"fichier SAM", ".sam",
       [&](const std::string& chemin) {
         const std::string source = ChangeFileExt(chemin, ".mhx");
         TFSam encodeur(nullptr);
         encodeur.edSource->SetText(source);
         encodeur.edEquipement->SetText("Carte Orve");
         encodeur.btCreationClick(nullptr);
       }},
      {"annuaire", ".txt",
       [&](const std::string& chemin) {
         try {
           AjouterEntreeAnnuaire(chemin, "Orve=0123456789");
         } catch (const EFileError& e) {
           boites.push_back(e.Message());  // what the program's handler shows over the dialog
         }
       }},
      {"fiche générée", ".dfm",
       [&](const std::string& chemin) {
         // Its fallback, the user's data folder, is no better off.
         const std::string donnees = UserDataFolder();
         setenv("XDG_DATA_HOME", ExtractFilePath(chemin).c_str(), 1);
         TKalderForm* fiche = TKalderForm::CreerDepuisFichier(nullptr, chemin);
         fiche->Ouvrir(Carte());
         delete fiche;
         setenv("XDG_DATA_HOME", donnees.c_str(), 1);
       },
       false},  // a form file that is there is read, never generated anew
  };

  for (Lieu lieu : {dossierRefuse, disquePlein}) {
    const std::string raison = SystemErrorText(lieu == dossierRefuse ? EACCES : ENOSPC);
    for (size_t i = 0; i < sorties.size(); ++i) {
      const Sortie& s = sorties[i];
      SCOPED_TRACE(s.nom + (lieu == dossierRefuse ? ", folder that cannot be written" : ", full disk"));
      const std::string dossierSortie = dossier + "sorties/" + std::to_string(lieu) + "-" + std::to_string(i) + "/";
      ForceDirectories(dossierSortie);
      std::optional<DisquePlein> plein;
      if (lieu == disquePlein) {
        plein.emplace(dossierSortie);
        if (!plein->Impossible().empty()) GTEST_SKIP() << plein->Impossible();
      }
      const std::string ancien = dossierSortie + "ancien" + s.extension;
      const std::string nouveau = dossierSortie + "nouveau" + s.extension;
      WriteFileAtomic(ancien, "ancien contenu");
      // The user's data folder of a generated form: on the full disk, or
      // not to be made in the folder locked.
      if (lieu == disquePlein) ForceDirectories(dossierSortie + "kalder");
      // The SAM encoder's source, beside what it makes.
      WriteFileAtomic(dossierSortie + "nouveau.mhx", "S10500000102F7\r\nS9030000FC\r\n");
      WriteFileAtomic(dossierSortie + "ancien.mhx", "S10500000102F7\r\nS9030000FC\r\n");
      const std::set<std::string> avant = Contenu(dossierSortie);
      std::optional<ReadOnlyFolder> verrou;
      if (lieu == dossierRefuse) {
        verrou.emplace(dossierSortie);
        if (verrou->Writable()) GTEST_SKIP() << "the folder cannot be made read-only here";
      } else {
        plein->Remplir();
      }
      std::vector<std::string> chemins{nouveau};
      if (s.ancienGarde) chemins.push_back(ancien);
      for (const std::string& chemin : chemins) {
        SCOPED_TRACE(chemin);
        boites.clear();
        s.ecrire(chemin);
        DispatchPostedMessages();
        bool dit = false;
        for (const std::string& b : boites)
          dit = dit || (b.find(chemin) != std::string::npos && b.find(raison) != std::string::npos);
        EXPECT_TRUE(dit) << (boites.empty() ? "nothing said" : boites.back());
      }
      verrou.reset();
      EXPECT_EQ(Contenu(dossierSortie), avant);
      EXPECT_EQ(ReadFileBytes(ancien).value_or("?"), "ancien contenu");
    }
  }
}

}  // namespace
