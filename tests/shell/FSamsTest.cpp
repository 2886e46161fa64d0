/*
 * Drives the SAM encoder window through its button handlers against a real S-record source written
 * into the user data folder, with message boxes and the editor launcher swapped for recorders by
 * the fixture. Analysis fills the block memo from the source; creation reads the memo, the options
 * field and the device name, writes the SAM file beside the source and may pass it to the editor.
 * The fixture's reponse decides the answer to a replace question, and parDefaut keeps the button
 * Enter would pick. The last test reaches the same window from the preferences form's button.
 */
#include "shell/FSams.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "platform/rtl/Files.h"
#include "shell/FPreferences.h"
#include "tests/support/PendantModal.h"
#include "tests/support/UserInput.h"

namespace {

// 0x1000: 00 01 02 03, 0x1004: 04 05 06 07, 0x2000: AA BB.
const char* kSource =
    "S00600004844521B\r\n"
    "S107100000010203E2\r\n"
    "S107100404050607CE\r\n"
    "S1052000AABB75\r\n"
    "S9030000FC\r\n";

// Each case gets a freshly written source and hooks that record instead of showing anything; the
// destructor puts the previous message box hook back, so later tests see the usual boxes.
struct Encodeur : testing::Test {
  Encodeur() {
    ForceDirectories(dossier);
    WriteFileAtomic(source, kSource);
    // Each case starts with no SAM file, whichever ran before in the process.
    std::remove(sam.c_str());
    // Every box text is kept in messages; a confirmation answers with reponse and records its
    // default button, and any other box answers mrOk.
    ancien = SetMessageBoxHook([this](const TMessageBoxRequest& r) {
      messages.push_back(r.Text);
      if (r.Type == mtConfirmation) parDefaut = r.DefaultButton;
      return r.Type == mtConfirmation ? reponse : mrOk;
    });
    // Stands in for the text editor: it only records the file it was asked to open and reports
    // success, so no program is started.
    fenetre.OuvrirEditeur = [this](const std::string& f, std::function<void()>) {
      ouverts.push_back(f);
      return true;
    };
    fenetre.edSource->SetText(source);
  }
  ~Encodeur() override { SetMessageBoxHook(ancien); }
  // Copies the block memo's lines one by one so that whole lists can be compared with EXPECT_EQ.
  std::vector<std::string> Memo() {
    std::vector<std::string> l;
    for (int i = 0; i < fenetre.mmBlocs->Lines().Count(); ++i) l.push_back(fenetre.mmBlocs->Lines()[i]);
    return l;
  }

  std::string dossier = UserDataFolder() + "/sources/";
  std::string source = dossier + "jov.mhx";
  std::string sam = dossier + "jov.sam";
  TFSam fenetre{nullptr};
  TMessageBoxHook ancien;
  std::vector<std::string> messages;
  std::vector<std::string> ouverts;
  // mrNo by default, so a replace question in a case that does not set it keeps the old file.
  TModalResult reponse = mrNo;
  TMsgDlgButtons parDefaut = 0;  // of the last question
};

// The exact text the window shows after a successful write, used to check both its wording and its
// order among the messages.
std::string Cree(const std::string& sam) { return "Le fichier SAM " + sam + " a été créé."; }

}  // namespace

TEST_F(Encodeur, TheAnalysisListsTheBlocksOfTheSource) {
  // The options field starts at four hex zeros before anything is clicked.
  EXPECT_EQ(fenetre.edOptions->Text(), "0000");
  fenetre.btAnalyseClick(nullptr);
  // The records at 0x1000 and 0x1004 touch, so they merge into one inclusive range 0x1000..0x1007;
  // the two bytes at 0x2000 give 0x2000..0x2001.
  EXPECT_EQ(Memo(), (std::vector<std::string>{"// Liste des blocs à garder", "00001000 00001007", "00002000 00002001"}));
  EXPECT_TRUE(messages.empty());
}

// The runtime's own file errors reach the user in the program's French.
TEST_F(Encodeur, ASourceThatCannotBeReadIsSaidInFrenchAndTheListStays) {
  struct Cas {
    std::string source;
    std::string message;
  } cas[] = {
      {"", "Aucun fichier n'est choisi"},
      {dossier + "absent.mhx", "Impossible d'ouvrir le fichier \"" + dossier + "absent.mhx\" : le fichier n'existe pas"},
      {dossier, "Impossible de lire le fichier \"" + dossier + "\" : c'est un dossier"},
  };
  // A good analysis first fills the memo, so each failing one afterwards can be shown to leave it
  // as it was.
  fenetre.btAnalyseClick(nullptr);
  const std::vector<std::string> liste = Memo();
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.source);
    messages.clear();
    fenetre.edSource->SetText(c.source);
    fenetre.btAnalyseClick(nullptr);
    // Exactly one box per unreadable source: an empty path, a file that does not exist, and a
    // folder.
    EXPECT_EQ(messages, std::vector<std::string>{c.message});
    EXPECT_EQ(Memo(), liste);
  }
}

TEST_F(Encodeur, TheFileKeepsOnlyTheRangesLeftInTheMemoAndOpensInTheEditor) {
  // The memo is cut down to the middle four bytes, so only 02 03 04 05 of the first contiguous
  // block must reach the file.
  fenetre.mmBlocs->Lines().SetText("// Liste des blocs à garder\n00001002 00001005\n");
  fenetre.edOptions->SetText("12ab");
  fenetre.edEquipement->SetText("Jov50");
  fenetre.cbBlocNotes->SetChecked(true);
  fenetre.btCreationClick(nullptr);
  EXPECT_EQ(messages, std::vector<std::string>{Cree(sam)});
  EXPECT_EQ(Memo(), (std::vector<std::string>{"// Liste des blocs à garder", "00001002 00001005"}));
  uint16_t options = 0;
  std::string equipement;
  TBlocsSam blocs;
  LireFichierSam(sam, options, equipement, blocs);
  // The four characters typed as options are read as hexadecimal, giving 0x12AB.
  EXPECT_EQ(options, 0x12AB);
  EXPECT_EQ(equipement, "Jov50");
  EXPECT_EQ(blocs, (TBlocsSam{{0x1002, std::string("\x02\x03\x04\x05")}}));
  // The first 19 bytes of the file are the kept range in its memo form, behind ';' and ended by a
  // carriage return.
  EXPECT_EQ(ReadFileBytes(sam)->substr(0, 19), ";00001002 00001005\r");
  EXPECT_EQ(ouverts, std::vector<std::string>{sam});
}

TEST_F(Encodeur, WhatCannotBeEncodedIsReportedAndNoFileIsWritten) {
  struct Cas {
    const char* source;
    const char* options;
    const char* memo;
    std::string message;
  } cas[] = {
      {"S107100000010203E3\r\n", "0000", "", "Le fichier " + source + " ne peut pas être utilisé : CRC non valide !"},
      {kSource, "1G", "", ""},
      {kSource, "10000", "", "Options : 10000"},
      {kSource, "0000", "1000\n", "Ligne 1 illisible"},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.options);
    messages.clear();
    WriteFileAtomic(source, c.source);
    fenetre.edOptions->SetText(c.options);
    fenetre.mmBlocs->Lines().SetText(c.memo);
    fenetre.btCreationClick(nullptr);
    ASSERT_EQ(messages.size(), 1u);
    if (!c.message.empty()) {
      EXPECT_EQ(messages[0], c.message);
    }
    EXPECT_FALSE(FileExists(sam));
  }
}

TEST_F(Encodeur, AnEditorThatCannotStartIsReported) {
  fenetre.OuvrirEditeur = [](const std::string&, std::function<void()>) { return false; };
  fenetre.cbBlocNotes->SetChecked(true);
  fenetre.btCreationClick(nullptr);
  // A failed editor launch comes after the write, so the file stays and the success message is
  // shown first.
  EXPECT_TRUE(FileExists(sam));
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0], Cree(sam));
  EXPECT_EQ(messages[1], "L'éditeur de texte ne peut pas être lancé.");
}

// A SAM file already beside the source is written over only once the user
// said so; Enter keeps it.
TEST_F(Encodeur, AnExistingSamFileIsReplacedOnlyOnceTheUserSaysSo) {
  const std::string ancienFichier = "fichier d'avant";
  struct Cas {
    const char* nom;
    TModalResult reponse;
    bool remplace;
  } cas[] = {{"Non", mrNo, false}, {"box closed", mrCancel, false}, {"Oui", mrYes, true}};
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    WriteFileAtomic(sam, ancienFichier);
    messages.clear();
    reponse = c.reponse;
    fenetre.btCreationClick(nullptr);
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages[0], "Le fichier " + sam + " existe déjà. Le remplacer ?");
    // Enter must keep the existing file: the question's default button is No.
    EXPECT_EQ(parDefaut, mbNo) << "Enter would replace it";
    EXPECT_EQ(*ReadFileBytes(sam) == ancienFichier, !c.remplace);
    // Closing the box (mrCancel) is taken like No; only Yes writes, and is then followed by the
    // success message.
    EXPECT_EQ(messages.size(), c.remplace ? 2u : 1u);
    if (c.remplace) EXPECT_EQ(messages.back(), Cree(sam));
  }
}

TEST(EncodeurPreferences, TheSettingsButtonOpensTheEncoder) {
  TFPreference preferences(nullptr);
  EXPECT_TRUE(preferences.Button1->Enabled());
  std::string titre;
  // Called for each modal form shown while Button1Click runs; only the encoder window's caption is
  // kept.
  PendantModal pendant([&](TForm* f) {
    if (dynamic_cast<TFSam*>(f)) titre = f->Caption();
  });
  preferences.Button1Click(nullptr);
  EXPECT_EQ(titre, "Création d'un fichier SAM");
}
