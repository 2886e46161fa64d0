// The journal window beside another copy of the program that logs entries.
#include "shell/FJournals.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Registres.h"
#include "platform/forms/Dialogs.h"
#include "platform/rtl/Files.h"
#include "shell/Journal.h"
#include "tests/support/Processus.h"
#include "tests/support/UserInput.h"

namespace {

const std::string kMartin = "01/02/26, 10:00=Ecriture Martin";

std::vector<std::string> Lignes(const std::string& texte) {
  TStringList l;
  l.SetText(texte);
  return {l.begin(), l.end()};
}

std::vector<std::string> Lignes(TValueListEditor* grille) {
  std::vector<std::string> l;
  for (int i = 0; i < grille->Strings().Count(); ++i) l.push_back(grille->Strings()[i]);
  return l;
}

// An entry the other copy logs, in a process of its own.
void JournaliserAilleurs(const std::string& evenement) {
  EXPECT_TRUE(TAutreCopie([&] { NoterAuJournal(evenement, "Autre"); }).Attendre());
}

}  // namespace

// "Importer" with no file chosen writes the grid back: the grid is the
// journal read again, so the other copy's entries stay, whenever logged.
TEST(TFJournal, ImportWithoutAFileKeepsWhatAnotherCopyLogged) {
  enum Quand { AvantOuverture, FenetreOuverte, ApresImport };
  const struct {
    const char* nom;
    Quand quand;
  } cas[] = {{"before the window opened", AvantOuverture},
             {"while it was open", FenetreOuverte},
             {"after the import", ApresImport}};
  TDialogHook ancien = SetDialogHook([](TCommonDialog&) { return false; });
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    EcrireRegistre("Journal", kMartin + "\r");
    if (c.quand == AvantOuverture) JournaliserAilleurs("Avant");
    TFJournal j(nullptr);
    j.FormShow(&j);
    if (c.quand == FenetreOuverte) JournaliserAilleurs("Pendant");
    UserClick(j.btImport);
    if (c.quand == ApresImport) JournaliserAilleurs("Apres");

    std::vector<std::string> journal = Lignes(LireRegistre("Journal"));
    ASSERT_EQ(journal.size(), 2u);
    EXPECT_EQ(journal[0], kMartin);
    const char* evenement[] = {"Avant", "Pendant", "Apres"};
    EXPECT_NE(journal[1].find(std::string("=") + evenement[c.quand] + " Autre"), std::string::npos) << journal[1];
    // The grid shows what it wrote.
    std::vector<std::string> attendu = journal;
    if (c.quand == ApresImport) attendu.pop_back();
    EXPECT_EQ(Lignes(j.ValueListEditor), attendu);
  }
  SetDialogHook(ancien);
}

// "Effacer" empties the journal for good: only once the user said yes, Enter
// answering no; otherwise the grid and the settings keep every entry.
TEST(TFJournal, EffacerEmptiesTheJournalOnlyOnceTheUserSaysYes) {
  const struct {
    const char* nom;
    TModalResult reponse;
    bool efface;
  } cas[] = {{"Non", mrNo, false}, {"box closed", mrCancel, false}, {"Oui", mrYes, true}};
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    EcrireRegistre("Journal", kMartin + "\r");
    std::vector<TMessageBoxRequest> questions;
    TMessageBoxHook ancien = SetMessageBoxHook([&](const TMessageBoxRequest& r) {
      questions.push_back(r);
      return c.reponse;
    });
    TFJournal j(nullptr);
    j.FormShow(&j);
    UserClick(j.btEfface);
    SetMessageBoxHook(ancien);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].Type, mtConfirmation);
    EXPECT_EQ(questions[0].DefaultButton, mbNo) << "Enter would empty the journal";
    const std::vector<std::string> avant{kMartin};
    EXPECT_EQ(Lignes(j.ValueListEditor), c.efface ? std::vector<std::string>{} : avant);
    EXPECT_EQ(Lignes(LireRegistre("Journal")), c.efface ? std::vector<std::string>{} : avant);
  }
}

// A name typed without its extension: the file written is the one with
// ".txt", which the save dialog did not ask about. It is asked about here,
// Enter keeping it.
TEST(TFJournal, ExportingOverAFileTheDialogDidNotNameAsksFirst) {
  EcrireRegistre("Journal", kMartin + "\r");
  const std::string dossier = IncludeTrailingPathDelimiter(UserDataFolder());
  ForceDirectories(dossier);
  const std::string fichier = dossier + "journal.txt";
  const struct {
    const char* nom;
    TModalResult reponse;
    bool remplace;
  } cas[] = {{"Non", mrNo, false}, {"Oui", mrYes, true}};
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    WriteFileAtomic(fichier, "autre chose");
    std::vector<TMessageBoxRequest> questions;
    TMessageBoxHook ancienneBoite = SetMessageBoxHook([&](const TMessageBoxRequest& r) {
      questions.push_back(r);
      return c.reponse;
    });
    TDialogHook ancien = SetDialogHook([&](TCommonDialog& d) {
      static_cast<TOpenDialog&>(d).FileName = dossier + "journal";
      return true;
    });
    TFJournal j(nullptr);
    j.FormShow(&j);
    UserClick(j.btExport);
    SetDialogHook(ancien);
    SetMessageBoxHook(ancienneBoite);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].Text, "Le fichier " + fichier + " existe déjà. Le remplacer ?");
    EXPECT_EQ(questions[0].DefaultButton, mbNo) << "Enter would replace it";
    EXPECT_EQ(ReadFileBytes(fichier).value_or(""), c.remplace ? kMartin + "\r\n" : "autre chose");
  }
}

// Importing a file replaces the journal: entries there go only once the user
// said yes, Enter keeping them; an empty journal has nothing to lose.
TEST(TFJournal, ImportingOverEntriesAsksFirst) {
  const std::string dossier = IncludeTrailingPathDelimiter(UserDataFolder());
  ForceDirectories(dossier);
  const std::string fichier = dossier + "importe.txt";
  const std::string importee = "03/04/26, 08:15=Ouverture Durand";
  WriteFileAtomic(fichier, importee + "\r\n");
  const struct {
    const char* nom;
    std::string journal;
    TModalResult reponse;
    bool demande;
    bool remplace;
  } cas[] = {{"Non", kMartin + "\r", mrNo, true, false},
             {"Oui", kMartin + "\r", mrYes, true, true},
             {"empty journal", "", mrNo, false, true}};
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    EcrireRegistre("Journal", c.journal);
    std::vector<TMessageBoxRequest> questions;
    TMessageBoxHook ancienneBoite = SetMessageBoxHook([&](const TMessageBoxRequest& r) {
      questions.push_back(r);
      return c.reponse;
    });
    TDialogHook ancien = SetDialogHook([&](TCommonDialog& d) {
      static_cast<TOpenDialog&>(d).FileName = fichier;
      return true;
    });
    TFJournal j(nullptr);
    j.FormShow(&j);
    const std::vector<std::string> avant = Lignes(j.ValueListEditor);
    UserClick(j.btImport);
    SetDialogHook(ancien);
    SetMessageBoxHook(ancienneBoite);
    ASSERT_EQ(questions.size(), c.demande ? 1u : 0u);
    if (c.demande) {
      EXPECT_NE(questions[0].Text.find(fichier), std::string::npos) << questions[0].Text;
      EXPECT_EQ(questions[0].DefaultButton, mbNo) << "Enter would replace the journal";
    }
    const std::vector<std::string> attendu = c.remplace ? std::vector<std::string>{importee} : avant;
    EXPECT_EQ(Lignes(j.ValueListEditor), attendu);
    EXPECT_EQ(Lignes(LireRegistre("Journal")), attendu);
  }
}
