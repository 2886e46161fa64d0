/*
 * Checks the phone-book dialog TFAnnuaire and its helpers. DemanderNumero runs the dialog modally
 * while a Repondeur plays the user's clicks, and the register value "NumTel" keeps the last text
 * typed. A new number can be named through a second prompt, which appends it to the file. The
 * fixture writes three unsorted entries before each test, and one test appends entries from two
 * processes at once. AjouterPrefixeModem is checked on its own.
 */
#include "shell/FAnnuaires.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/rtl/Files.h"
#include "core/Registres.h"
#include "tests/shell/Repondeur.h"
#include "tests/support/PendantModal.h"
#include "tests/support/Processus.h"
#include "tests/support/UserInput.h"

namespace {

class Annuaire : public testing::Test {
protected:
  // The entries are written out of order and one name is lowercase, so the tests can show that the
  // list is sorted without regard to case.
  void SetUp() override {
    ForceDirectories(ExtractFilePath(fichier));
    WriteFileAtomic(fichier, "Zeta=0299887766\nagence=QEL0042:0145\nBeta=0311223344\n");
  }
  std::string fichier = FichierAnnuaire();
};

// Types `texte` into the combo of a new dialog, then OK; the dialog's number.
std::string Choisir(const std::string& texte, bool annuaire, std::vector<Repondeur::Action> ensuite = {}) {
  // The typing step goes first, so the actions in `ensuite` answer the dialogs that open after OK,
  // such as the prompt for a new entry's name.
  ensuite.insert(ensuite.begin(), [&](TForm* f) {
    Premier<TComboBox>(f)->SetText(texte);
    UserClick(static_cast<TFAnnuaire*>(f)->btOK);
  });
  Repondeur repondeur(ensuite);
  // Starts as "inchangé" so that a dialog that never sets the number shows up in the result.
  std::string numero = "inchangé";
  EXPECT_TRUE(DemanderNumero(nullptr, annuaire, numero));
  return numero;
}

}  // namespace

TEST_F(Annuaire, LivesInTheUsersDataFolder) {
  EXPECT_EQ(fichier, IncludeTrailingPathDelimiter(UserDataFolder()) + "kalder/PhoneBook.ini");
}

TEST_F(Annuaire, OffersTheSortedNamesAndTheLastText) {
  EcrireRegistre("NumTel", "0600000000");
  TFAnnuaire f(nullptr);
  EXPECT_EQ(f.Caption(), "Saisie d'un numéro de téléphone");
  EXPECT_EQ(f.lbNumero->Caption(), "Numéro de téléphone ou identification:");
  // The combo lists names rather than numbers, sorted regardless of case (agence, Beta, Zeta), and
  // its text starts as the last NumTel. Numero stays empty until OK.
  EXPECT_EQ(f.Combo->Items().Text(), "agence\nBeta\nZeta\n");
  EXPECT_EQ(f.Combo->GetText(), "0600000000");
  EXPECT_EQ(f.Numero, "");
}

// The last number comes selected: what the user types replaces it, never
// runs on after it.
TEST_F(Annuaire, ANumberTypedReplacesTheLastOne) {
  EcrireRegistre("NumTel", "0476123456");
  Repondeur repondeur({[](TForm* f) {
    auto* annuaire = static_cast<TFAnnuaire*>(f);
    UserType(annuaire->Combo, "0612345678");
    UserClick(annuaire->btOK);
  }});
  std::string numero;
  ASSERT_TRUE(DemanderNumero(nullptr, false, numero));
  EXPECT_EQ(numero, "0612345678");
  EXPECT_EQ(LireRegistre("NumTel"), "0612345678");
}

TEST_F(Annuaire, ANameDialsItsNumberAndANumberDialsAsTyped) {
  struct Cas {
    std::string texte, numero;
  };
  const Cas cas[] = {
      {"Beta", "0311223344"},
      {"beta", "0311223344"},
      {"agence", "QEL0042:0145"},
      {"0299887766", "0299887766"},
      {"0177", "0177"},  // Annuaire off: no new entry offered
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.texte);
    EXPECT_EQ(Choisir(c.texte, false), c.numero);
    // The register keeps the text as typed, whether name or number, while the return value is the
    // resolved number. For example, "beta" gives 0311223344 but stores "beta".
    EXPECT_EQ(LireRegistre("NumTel"), c.texte);
  }
  // With Annuaire off, the file is never rewritten.
  EXPECT_EQ(ReadFileBytes(fichier).value_or(""), "Zeta=0299887766\nagence=QEL0042:0145\nBeta=0311223344\n");
  // A known number is not offered either, with Annuaire on.
  EXPECT_EQ(Choisir("0299887766", true), "0299887766");
}

TEST_F(Annuaire, ANewNumberCanBeNamedAndTheFileIsRewrittenSortedWithItLast) {
  std::string titre, invite, initial;
  auto garder = [&](TForm* f) {
    titre = f->Caption();
    initial = Premier<TEdit>(f)->Text();
    invite = Premier<TLabel>(f)->Caption();
    UserClick(Premier<TButton>(f, 0));  // keeps the initial text
  };
  // Accepting the prompt's initial text stores it as the name. The old entries are rewritten
  // sorted, and the new one goes last.
  EXPECT_EQ(Choisir("0177", true, {garder}), "0177");
  EXPECT_EQ(titre, "Ajout d'une entrée");
  EXPECT_EQ(invite, "Enregistrement dans l'annuaire");
  EXPECT_EQ(initial, "Saisir ici l'identification du transmetteur");
  EXPECT_EQ(ReadFileBytes(fichier).value_or(""),
            "agence=QEL0042:0145\nBeta=0311223344\nZeta=0299887766\n"
            "Saisir ici l'identification du transmetteur=0177\n");

  // Named in the prompt, then found by that name next time.
  auto nommer = [](TForm* f) {
    auto* e = Premier<TEdit>(f);
    e->SetText("  Garage  ");
    UserClick(Premier<TButton>(f, 0));
  };
  EXPECT_EQ(Choisir("0188", true, {nommer}), "0188");
  // "  Garage  " is later found by "garage", so a lookup ignores both the surrounding spaces and
  // the case.
  EXPECT_EQ(Choisir("garage", true), "0188");

  // Cancelled, blank or holding "=": nothing added.
  auto annuler = [](TForm* f) { UserClick(Premier<TButton>(f, 1)); };
  auto blanc = [](TForm* f) {
    Premier<TEdit>(f)->SetText("  ");
    UserClick(Premier<TButton>(f, 0));
  };
  // Cancelling (button 1), a blank name, and a name holding "=" each still return the typed number
  // and leave the file unchanged. Only the "=" case shows a message box.
  std::string avant = ReadFileBytes(fichier).value_or("");
  EXPECT_EQ(Choisir("0199", true, {annuler}), "0199");
  EXPECT_EQ(Choisir("0199", true, {blanc}), "0199");
  BoitesNotees boites;
  auto egal = [](TForm* f) {
    Premier<TEdit>(f)->SetText("a=b");
    UserClick(Premier<TButton>(f, 0));
  };
  EXPECT_EQ(Choisir("0199", true, {egal}), "0199");
  EXPECT_EQ(boites.Textes.size(), 1u);
  EXPECT_EQ(ReadFileBytes(fichier).value_or(""), avant);
}

// Two copies of the program each ask for a number, both dialogs open on the
// phone book as it was; each adds an entry.
TEST_F(Annuaire, AnEntryIsAddedToTheFileAsItIsThenWhicheverCopyIsFirst) {
  struct Cas {
    const char* ordre;
    bool bDabord;
    std::string fichier;
  };
  const Cas cas[] = {
      {"B then A", true,
       "agence=QEL0042:0145\nBeta=0311223344\nGarage=0177\nZeta=0299887766\nChantier=0188\n"},
      {"A then B", false,
       "agence=QEL0042:0145\nBeta=0311223344\nChantier=0188\nZeta=0299887766\nGarage=0177\n"},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.ordre);
    // SetUp is called again so each order starts from the same three entries.
    SetUp();
    TFAnnuaire a(nullptr), b(nullptr);
    auto ajouter = [](TFAnnuaire& f, const std::string& numero, const std::string& nom) {
      f.Annuaire = true;
      f.Combo->SetText(numero);
      Repondeur r({[&](TForm* d) {
        Premier<TEdit>(d)->SetText(nom);
        UserClick(Premier<TButton>(d, 0));
      }});
      UserClick(f.btOK);
      EXPECT_EQ(f.Numero, numero);
    };
    for (TFAnnuaire* f : c.bDabord ? std::vector{&b, &a} : std::vector{&a, &b}) {
      if (f == &b)
        ajouter(b, "0177", "Garage");
      else
        ajouter(a, "0188", "Chantier");
    }
    // Whichever dialog adds second rewrites the file as it is at that moment, not as it was when
    // that dialog opened. In "B then A", Garage is sorted in among the old entries and Chantier
    // goes last.
    EXPECT_EQ(ReadFileBytes(fichier).value_or(""), c.fichier);
  }
}

// A child process and the parent each append 20 entries at the same time. The dialog must then
// load 3 + 40 lines, so no entry is lost.
TEST_F(Annuaire, TwoProcessesAddingEntriesAtOnceLoseNone) {
  constexpr int kChacun = 20;
  auto ajouterTout = [&](const std::string& nom) {
    for (int i = 0; i < kChacun; ++i) AjouterEntreeAnnuaire(fichier, nom + std::to_string(i) + "=0" + std::to_string(i));
  };
  TAutreCopie enfant([&] { ajouterTout("enfant"); });
  ajouterTout("parent");
  ASSERT_TRUE(enfant.Attendre());
  TFAnnuaire f(nullptr);
  EXPECT_EQ(f.Lignes.size(), size_t(3 + 2 * kChacun));
}

// This test runs without the fixture, so the file must not exist yet. The ASSERT guards that
// before anything is created.
TEST(AnnuaireVide, AMissingFileIsAnEmptyPhoneBookAndAnEntryCreatesIt) {
  std::string fichier = FichierAnnuaire();
  ASSERT_FALSE(FileExists(fichier));
  TFAnnuaire f(nullptr);
  EXPECT_EQ(f.Combo->Items().Count(), 0);
  f.Annuaire = true;
  f.Combo->SetText("0155");
  Repondeur r({[](TForm* d) {
    Premier<TEdit>(d)->SetText("Chantier");
    UserClick(Premier<TButton>(d, 0));
  }});
  UserClick(f.btOK);
  EXPECT_EQ(f.Numero, "0155");
  EXPECT_EQ(ReadFileBytes(fichier).value_or(""), "Chantier=0155\n");
}

TEST(AnnuaireVide, CancelLeavesTheNumberUnchosen) {
  Repondeur r({[](TForm* f) { UserClick(static_cast<TFAnnuaire*>(f)->btAnnuler); }});
  std::string numero = "avant";
  // Cancel makes DemanderNumero return false and leaves the caller's number as it was.
  EXPECT_FALSE(DemanderNumero(nullptr, true, numero));
  EXPECT_EQ(numero, "avant");
}

TEST(PrefixeModem, GoesRightAfterTheFirstColonElseInFront) {
  struct Cas {
    const char* numero;
    const char* prefixe;
    const char* attendu;
  };
  // The prefix goes only after the first colon (the second colon in "QEL0042:01:45" stays).
  // Without a colon it goes in front. An empty prefix changes nothing, and an empty number stays
  // empty.
  const Cas cas[] = {
      {"0145", "0,", "0,0145"},
      {"QEL0042:0145", "0,", "QEL0042:0,0145"},
      {"QEL0042:01:45", "9", "QEL0042:901:45"},
      {"0145", "", "0145"},
      {"", "0,", ""},
  };
  for (const Cas& c : cas) EXPECT_EQ(AjouterPrefixeModem(c.numero, c.prefixe), c.attendu) << c.numero;
}
