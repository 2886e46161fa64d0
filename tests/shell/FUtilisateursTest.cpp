/*
 * Tests the user list editor, the password check guarding it and the journal window, all against
 * values stored under the program's registry key. Users are stored as lines of salted password
 * hash, '=' and name; the editor shows a mask in place of each hash and writes hashes only when OK
 * is clicked. Two editors opened on the same stored list are checked to merge on OK only what each
 * of them changed, in either order, and to refuse a merge that would give two users one name or
 * one password. The journal window shows, exports, imports (replacing) and clears the stored
 * journal through hooked file dialogs and message boxes.
 */
#include "shell/FUtilisateurs.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>

#include "platform/rtl/Files.h"
#include "platform/win/Messages.h"
#include "platform/win/Registry.h"
#include "shell/FJournals.h"
#include "core/Registres.h"
#include "tests/shell/Repondeur.h"
#include "tests/support/PendantModal.h"
#include "tests/support/UserInput.h"

namespace {

// The refusal text expected when a password other than the administrator's is typed.
const std::string kRefus116 = "Vous n'êtes pas autorisé à exécuter cette commande !";

// Hashes a password the way the stored list holds it, so that tests can seed the registry with
// known users.
std::string Hache(const std::string& motDePasse) { return HacherMotDePasse(motDePasse, 2); }

// Types a name and a password into the editor's fields and clicks Add, as a user would.
void Saisir(TFUtilisateur& f, const std::string& nom, const std::string& motDePasse) {
  f.edNom->SetText(nom);
  f.edMotDePasse->SetText(motDePasse);
  UserClick(f.btAjouter);
}

// Reads the grid's rows as text lines in the form "shown password=name".
std::vector<std::string> Lignes(TValueListEditor* grille) {
  std::vector<std::string> l;
  for (int i = 0; i < grille->Strings().Count(); ++i) l.push_back(grille->Strings()[i]);
  return l;
}

}  // namespace

TEST(TFUtilisateur, ShowsAPlaceholderAndStoresSaltedHashes) {
  // One user stored hashed and one stored in clear text as an older list would have it; both must
  // show as masked rows.
  EcrireRegistre("Utilisateurs", Hache("Chef1") + "=Martin\r\nvieux=Ancien\r\n");
  TFUtilisateur f(nullptr);
  EXPECT_EQ(f.Caption(), "Gestion des utilisateurs");
  EXPECT_EQ(Lignes(f.ValueListEditor), (std::vector<std::string>{"********=Martin", "********=Ancien"}));
  EXPECT_EQ(f.edMotDePasse->PasswordChar(), '*');

  BoitesNotees boites;
  Saisir(f, "Dupont", "Porte7");
  // Adding a name already in the list gives it a new password instead of a second row, so the grid
  // keeps three rows.
  Saisir(f, "Ancien", "Neuf");  // an existing name: a new password
  EXPECT_TRUE(boites.Textes.empty());
  EXPECT_EQ(Lignes(f.ValueListEditor),
            (std::vector<std::string>{"********=Martin", "********=Ancien", "********=Dupont"}));
  // Editing a row's name in the grid is taken into account on OK.
  f.ValueListEditor->Strings().Put(0, "********=Martin Chef");  // renamed in the grid
  UserClick(f.btOK);
  EXPECT_EQ(f.ModalResult(), mrOk);

  std::string texte = LireRegistre("Utilisateurs");
  // No password typed or formerly stored in clear may appear in the stored text, since each is
  // replaced by its hash.
  for (const char* clair : {"Chef1", "vieux", "Porte7", "Neuf"}) EXPECT_EQ(texte.find(clair), std::string::npos) << clair;
  auto liste = AnalyserUtilisateurs(texte);
  ASSERT_EQ(liste.size(), 3u);
  EXPECT_EQ(liste[0].Nom, "Martin Chef");
  EXPECT_TRUE(VerifierMotDePasse("Chef1", liste[0].MotDePasse));
  EXPECT_TRUE(VerifierMotDePasse("Neuf", liste[1].MotDePasse));
  // Ancien's new password replaced the old one, so the old one no longer verifies.
  EXPECT_FALSE(VerifierMotDePasse("vieux", liste[1].MotDePasse));
  EXPECT_TRUE(VerifierMotDePasse("Porte7", liste[2].MotDePasse));
  for (const TUtilisateur& u : liste) EXPECT_TRUE(EstHache(u.MotDePasse));
}

TEST(TFUtilisateur, RefusesSharedPasswordsAndTextsThatBreakTheList) {
  struct Cas {
    const char* nom;
    std::string utilisateur, motDePasse;
  };
  const Cas cas[] = {
      {"password of another user", "Dupont", "Chef1"},
      {"'=' in the name", "Du=pont", "x1"},
      {"line break in the name", "Du\npont", "x1"},
      {"'=' in the password", "Dupont", "a=b"},
      {"line break in the password", "Dupont", "a\rb"},
      {"empty name", " ", "x1"},
      {"empty password", "Dupont", ""},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    // The registry is reset for each case so that a wrongly accepted user from one case cannot
    // affect the next.
    EcrireRegistre("Utilisateurs", Hache("Chef1") + "=Martin\r\n");
    TFUtilisateur f(nullptr);
    BoitesNotees boites;
    Saisir(f, c.utilisateur, c.motDePasse);
    EXPECT_EQ(boites.Textes.size(), 1u);
    // A refusal shows exactly one box and leaves only Martin in the editor's list; a name of one
    // space counts as empty.
    EXPECT_EQ(f.Utilisateurs.size(), 1u);
  }
  // A name typed in the grid is checked on OK.
  TFUtilisateur f(nullptr);
  // A '=' in a name edited in the grid would split the stored line, so OK refuses it, the window
  // stays open and the registry keeps the old name.
  f.ValueListEditor->Strings().Put(0, "********=Mar=tin");
  BoitesNotees boites;
  UserClick(f.btOK);
  EXPECT_EQ(boites.Textes.size(), 1u);
  EXPECT_EQ(f.ModalResult(), mrNone);
  EXPECT_EQ(AnalyserUtilisateurs(LireRegistre("Utilisateurs"))[0].Nom, "Martin");
}

TEST(TFUtilisateur, RemovesAUserByName) {
  EcrireRegistre("Utilisateurs", Hache("a1") + "=Martin\r\n" + Hache("b2") + "=Dupont\r\n");
  TFUtilisateur f(nullptr);
  f.edNom->SetText("Dupont");
  UserClick(f.btSupprimer);
  EXPECT_EQ(Lignes(f.ValueListEditor), std::vector<std::string>{"********=Martin"});
  BoitesNotees boites;
  f.edNom->SetText("Personne");
  // Removing a name that is not in the list shows one box.
  UserClick(f.btSupprimer);
  EXPECT_EQ(boites.Textes.size(), 1u);
}

// ---- Two copies of the program, each with its editor open on one list ----

namespace {

using Action = std::function<void(TFUtilisateur&)>;

// Renames in the grid, as a user typing over a name would, every row whose text is the mask, '='
// and the old name.
void Renommer(TFUtilisateur& f, const std::string& ancien, const std::string& nouveau) {
  for (int i = 0; i < f.ValueListEditor->Strings().Count(); ++i)
    if (f.ValueListEditor->Strings()[i] == std::string(kMasqueMotDePasse) + "=" + ancien)
      f.ValueListEditor->Strings().Put(i, std::string(kMasqueMotDePasse) + "=" + nouveau);
}

void Supprimer(TFUtilisateur& f, const std::string& nom) {
  f.edNom->SetText(nom);
  UserClick(f.btSupprimer);
}

// Names as read back from the registry, in their stored order.
std::vector<std::string> NomsStockes() {
  std::vector<std::string> noms;
  for (const TUtilisateur& u : AnalyserUtilisateurs(LireRegistre("Utilisateurs"))) noms.push_back(u.Nom);
  return noms;
}

// The stored hash for that name, or "(none)" when no user has it, so that a missing user fails the
// verification that follows.
std::string MotDePasseStocke(const std::string& nom) {
  for (const TUtilisateur& u : AnalyserUtilisateurs(LireRegistre("Utilisateurs")))
    if (u.Nom == nom) return u.MotDePasse;
  return "(none)";
}

// The shared starting list for the two-editor tests: Martin, Lenoir and Blanc, each with a known
// password.
const std::string kTroisUtilisateurs = Hache("Chef1") + "=Martin\r\n" + Hache("l1") + "=Lenoir\r\n" + Hache("b1") + "=Blanc\r\n";

}  // namespace

TEST(TFUtilisateur, EachEditorStoresOnlyWhatWasChangedInItWhicheverOkComesFirst) {
  struct Cas {
    const char* nom;
    Action b, a;
    // Expected stored names after B's OK then A's, and after A's OK then B's; additions are
    // appended in the order the OKs arrive.
    std::vector<std::string> bPuisA, aPuisB;  // the names stored, in each order
  };
  const Cas cas[] = {
      {"both add a user", [](TFUtilisateur& f) { Saisir(f, "Dupont", "Porte7"); },
       [](TFUtilisateur& f) { Saisir(f, "Durand", "Clef9"); },
       {"Martin", "Lenoir", "Blanc", "Dupont", "Durand"}, {"Martin", "Lenoir", "Blanc", "Durand", "Dupont"}},
      {"one removes, the other adds", [](TFUtilisateur& f) { Supprimer(f, "Lenoir"); },
       [](TFUtilisateur& f) { Saisir(f, "Durand", "Clef9"); },
       {"Martin", "Blanc", "Durand"}, {"Martin", "Blanc", "Durand"}},
      {"each removes another user", [](TFUtilisateur& f) { Supprimer(f, "Lenoir"); },
       [](TFUtilisateur& f) { Supprimer(f, "Blanc"); }, {"Martin"}, {"Martin"}},
      {"one renames, the other gives the same user a password",
       [](TFUtilisateur& f) { Renommer(f, "Lenoir", "Lenoir Jean"); },
       [](TFUtilisateur& f) { Saisir(f, "Lenoir", "Neuf5"); },
       {"Martin", "Lenoir Jean", "Blanc"}, {"Martin", "Lenoir Jean", "Blanc"}},
      {"one removes a user the other renames: the rename puts it back",
       [](TFUtilisateur& f) { Supprimer(f, "Blanc"); }, [](TFUtilisateur& f) { Renommer(f, "Blanc", "Blanche"); },
       {"Martin", "Lenoir", "Blanche"}, {"Martin", "Lenoir"}},
      {"both add the same name: the last OK gives its password", [](TFUtilisateur& f) { Saisir(f, "Dupont", "p1"); },
       [](TFUtilisateur& f) { Saisir(f, "Dupont", "p2"); },
       {"Martin", "Lenoir", "Blanc", "Dupont"}, {"Martin", "Lenoir", "Blanc", "Dupont"}},
      {"one changes nothing", [](TFUtilisateur& f) { Saisir(f, "Dupont", "Porte7"); }, [](TFUtilisateur&) {},
       {"Martin", "Lenoir", "Blanc", "Dupont"}, {"Martin", "Lenoir", "Blanc", "Dupont"}},
  };
  for (const Cas& c : cas) {
    for (bool bDabord : {true, false}) {
      SCOPED_TRACE(std::string(c.nom) + (bDabord ? ", B then A" : ", A then B"));
      EcrireRegistre("Utilisateurs", kTroisUtilisateurs);
      // Both editors load the list before either OK, so each sees the state before the other's
      // change.
      TFUtilisateur a(nullptr), b(nullptr);
      BoitesNotees boites;
      for (TFUtilisateur* f : bDabord ? std::vector{&b, &a} : std::vector{&a, &b}) {
        (f == &a ? c.a : c.b)(*f);
        UserClick(f->btOK);
        EXPECT_EQ(f->ModalResult(), mrOk);
      }
      // None of these merges may raise a box: every pair of changes is compatible.
      EXPECT_EQ(boites.Textes, std::vector<std::string>{});
      EXPECT_EQ(NomsStockes(), bDabord ? c.bPuisA : c.aPuisB);
    }
  }
  // The password given and the name changed in the two editors both hold.
  EcrireRegistre("Utilisateurs", kTroisUtilisateurs);
  TFUtilisateur a(nullptr), b(nullptr);
  // B renames Lenoir and stores it first; A, still showing Lenoir, then gives that same user a
  // password, which must land on Lenoir Jean.
  Renommer(b, "Lenoir", "Lenoir Jean");
  UserClick(b.btOK);
  Saisir(a, "Lenoir", "Neuf5");
  UserClick(a.btOK);
  EXPECT_TRUE(VerifierMotDePasse("Neuf5", MotDePasseStocke("Lenoir Jean")));
  // Martin, touched by neither editor, keeps the original password.
  EXPECT_TRUE(VerifierMotDePasse("Chef1", MotDePasseStocke("Martin")));
}

TEST(TFUtilisateur, WhatAnotherEditorStoredMeanwhileCannotBeSharedAndAnUnchangedOkWritesNothing) {
  struct Cas {
    const char* nom;
    Action b, a;
    std::string refus;
  };
  const Cas cas[] = {
      {"the same password for two new users", [](TFUtilisateur& f) { Saisir(f, "Dupont", "Porte7"); },
       [](TFUtilisateur& f) { Saisir(f, "Durand", "Porte7"); },
       "Ce mot de passe est déjà celui d'un autre utilisateur."},
      {"two users renamed alike", [](TFUtilisateur& f) { Renommer(f, "Lenoir", "Dupont"); },
       [](TFUtilisateur& f) { Renommer(f, "Blanc", "Dupont"); }, "Deux utilisateurs portent le nom Dupont."},
  };
  for (const Cas& c : cas) {
    for (bool bDabord : {true, false}) {
      SCOPED_TRACE(std::string(c.nom) + (bDabord ? ", B then A" : ", A then B"));
      EcrireRegistre("Utilisateurs", kTroisUtilisateurs);
      TFUtilisateur a(nullptr), b(nullptr);
      // Both editors are loaded and changed before either OK; premier stores first and second must
      // then be refused.
      TFUtilisateur& premier = bDabord ? b : a;
      TFUtilisateur& second = bDabord ? a : b;
      c.b(b);
      c.a(a);
      UserClick(premier.btOK);
      const std::string avant = LireRegistre("Utilisateurs");
      BoitesNotees boites;
      UserClick(second.btOK);
      EXPECT_EQ(boites.Textes, std::vector<std::string>{c.refus});
      EXPECT_EQ(second.ModalResult(), mrNone);
      // The refused OK leaves the window open and the stored list exactly as the first OK wrote
      // it.
      EXPECT_EQ(LireRegistre("Utilisateurs"), avant);
    }
  }
  EcrireRegistre("Utilisateurs", kTroisUtilisateurs);
  TFUtilisateur a(nullptr), b(nullptr);
  Saisir(b, "Dupont", "Porte7");
  UserClick(b.btOK);
  // The whole registry file is read after B's OK, so A's unchanged OK can be shown to write
  // nothing at all, not even an identical value.
  const std::string apresB = ReadFileBytes(RegistryFileName(HKEY_CURRENT_USER)).value_or("(none)");
  UserClick(a.btOK);
  EXPECT_EQ(a.ModalResult(), mrOk);
  EXPECT_EQ(ReadFileBytes(RegistryFileName(HKEY_CURRENT_USER)).value_or("(none)"), apresB);

  // Without any user stored, an untouched OK does not store an empty list.
  TRegistry registre;
  ASSERT_TRUE(registre.OpenKey(CLE_KALDER, false));
  // With no Utilisateurs value at all, an untouched OK must not create one.
  registre.DeleteValue("Utilisateurs");
  TFUtilisateur vide(nullptr);
  UserClick(vide.btOK);
  EXPECT_EQ(vide.ModalResult(), mrOk);
  EXPECT_FALSE(registre.ValueExists("Utilisateurs"));

  // A list from an older version, passwords in clear, is stored hashed all the same.
  EcrireRegistre("Utilisateurs", "vieux=Ancien\r\n");
  TFUtilisateur ancien(nullptr);
  UserClick(ancien.btOK);
  EXPECT_TRUE(EstHache(MotDePasseStocke("Ancien")));
  EXPECT_TRUE(VerifierMotDePasse("vieux", MotDePasseStocke("Ancien")));
}

TEST(GererUtilisateurs, OnlyTheAdministratorsExactPasswordOpensTheEditor) {
  // Builds a modal-form answer that types the given password into the form's first edit and clicks
  // its first button.
  auto repondre = [](const char* motDePasse) {
    return [motDePasse](TForm* f) {
      UserType(Premier<TEdit>(f), motDePasse);
      UserClick(Premier<TButton>(f, 0));
    };
  };
  struct Cas {
    const char* nom;
    const char* reponse;
    bool ouvert;
  };
  const Cas cas[] = {
      {"administrator", "Chef1", true},
      {"other case", "chef1", false},
      {"other user", "dupont", false},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    EcrireRegistre("Utilisateurs", Hache("Chef1") + "=Martin\r\n" + Hache("dupont") + "=Dupont\r\n");
    BoitesNotees boites;
    // The second answer closes the editor if it opens by mistake.
    Repondeur repondeur({repondre(c.reponse), [](TForm* f) { f->SetModalResult(mrCancel); }});
    // With users stored, the password form is shown first and the editor only after the right
    // password.
    GererUtilisateurs();
    std::vector<std::string> formes = {"Mot de passe"};
    if (c.ouvert) formes.push_back("Gestion des utilisateurs");
    EXPECT_EQ(repondeur.Formes, formes);
    EXPECT_EQ(boites.Textes, c.ouvert ? std::vector<std::string>{} : std::vector<std::string>{kRefus116});
  }
}

TEST(GererUtilisateurs, WithoutUsersOpensTheEditorAtOnce) {
  {
    Repondeur repondeur({[](TForm* f) { f->SetModalResult(mrCancel); }});
    GererUtilisateurs();
    // With no user stored, no password is asked: the editor opens at once.
    EXPECT_EQ(repondeur.Formes, std::vector<std::string>{"Gestion des utilisateurs"});
  }
  // The main window's editor when it has one, the stored list shown afresh:
  // what was left without OK is gone.
  TFUtilisateur editeur(nullptr);
  Saisir(editeur, "Dupont", "Porte7");
  // The global editor is reused when set; it is reset right after the call because editeur lives
  // only in this test.
  FUtilisateur = &editeur;
  TForm* montre = nullptr;
  int lignes = -1;
  Repondeur repondeur({[&](TForm* f) {
    montre = f;
    lignes = editeur.ValueListEditor->RowCount();
    f->SetModalResult(mrCancel);
  }});
  GererUtilisateurs();
  FUtilisateur = nullptr;
  EXPECT_EQ(montre, &editeur);
  // Dupont was added without OK, so reloading the stored list leaves the grid empty and nothing
  // stored.
  EXPECT_EQ(lignes, 0);
  EXPECT_EQ(LireRegistre("Utilisateurs"), "");
}

TEST(TFJournal, ShowsExportsImportsAndClearsTheJournal) {
  // Journal entries are stored as "date, time=text" lines ended by a bare carriage return.
  EcrireRegistre("Journal", "01/02/26, 10:00=Ecriture Martin\r01/02/26, 11:30=Effacement Dupont\r");
  TFJournal j(nullptr);
  EXPECT_EQ(j.Caption(), "Journal");
  j.FormShow(&j);
  const std::vector<std::string> entrees = {"01/02/26, 10:00=Ecriture Martin", "01/02/26, 11:30=Effacement Dupont"};
  EXPECT_EQ(Lignes(j.ValueListEditor), entrees);

  std::string dossier = IncludeTrailingPathDelimiter(UserDataFolder());
  ForceDirectories(dossier);
  // Each import over the journal is said yes to.
  std::vector<std::string> questions;
  // Every question asked by the journal window is answered Yes, so an import over the journal and
  // the clear both go ahead.
  TMessageBoxHook ancienneBoite = SetMessageBoxHook([&](const TMessageBoxRequest& r) {
    questions.push_back(r.Text);
    return mrYes;
  });
  std::string choisi;
  bool confirme = true;
  std::string filtre, extension;
  // Both the export and the import dialogs are answered here: the filter and default extension are
  // recorded, choisi is given as the file, and confirme decides whether the dialog succeeds.
  TDialogHook ancien = SetDialogHook([&](TCommonDialog& d) {
    auto& o = static_cast<TOpenDialog&>(d);
    filtre = o.Filter;
    extension = o.DefaultExt;
    o.FileName = choisi;
    return confirme;
  });

  // The chosen name has no extension; the default "txt" is added, giving export.txt.
  choisi = dossier + "export";
  UserClick(j.btExport);
  EXPECT_EQ(filtre, "*.txt|*.txt");
  EXPECT_EQ(extension, "txt");
  EXPECT_EQ(ReadFileBytes(dossier + "export.txt").value_or("?"),
            "01/02/26, 10:00=Ecriture Martin\r\n01/02/26, 11:30=Effacement Dupont\r\n");

  // Import replaces, it does not append.
  std::ofstream(dossier + "autre.txt") << "03/04/26, 08:15=Ouverture Durand\n";
  choisi = dossier + "autre.txt";
  UserClick(j.btImport);
  // The imported file replaces both the grid and the stored journal; the previous entries are
  // gone.
  EXPECT_EQ(Lignes(j.ValueListEditor), std::vector<std::string>{"03/04/26, 08:15=Ouverture Durand"});
  EXPECT_EQ(LireRegistre("Journal"), "03/04/26, 08:15=Ouverture Durand\r");

  // A file that is not text (a picture chosen by mistake) is refused by name,
  // the journal kept; a journal written in Windows-1252 is read as such.
  {
    std::vector<std::string> erreurs;
    TMessageExceptionHandler ancienRapport =
        SetMessageExceptionHandler([&](const std::exception& e) { erreurs.push_back(e.what()); });
    // A binary file with a .txt name: its name must appear in the single reported error, and
    // nothing is changed.
    std::ofstream(dossier + "photo.txt", std::ios::binary) << std::string("BM6\0\0\0\x36\0\0\0(\0", 12);
    choisi = dossier + "photo.txt";
    UserClick(j.btImport);
    ASSERT_EQ(erreurs.size(), 1u);
    EXPECT_NE(erreurs[0].find(choisi), std::string::npos) << erreurs[0];
    EXPECT_EQ(Lignes(j.ValueListEditor), std::vector<std::string>{"03/04/26, 08:15=Ouverture Durand"});
    EXPECT_EQ(LireRegistre("Journal"), "03/04/26, 08:15=Ouverture Durand\r");
    erreurs.clear();

    std::ofstream(dossier + "ancien.txt", std::ios::binary) << "03/04/26, 08:15=Ouverture Durand\r\n"
                                                               "03/04/26, 08:16=Ecriture r\xE9glage\r\n";
    choisi = dossier + "ancien.txt";
    UserClick(j.btImport);
    // The byte E9 of a Windows-1252 file is stored as the UTF-8 é.
    EXPECT_EQ(LireRegistre("Journal"), "03/04/26, 08:15=Ouverture Durand\r03/04/26, 08:16=Ecriture r\u00E9glage\r");

    // Saved by Notepad as "Unicode" (UTF-16 with its byte order mark), in
    // either byte order.
    for (bool petitBout : {true, false}) {
      SCOPED_TRACE(petitBout ? "little-endian" : "big-endian");
      std::string unicode = petitBout ? "\xFF\xFE" : "\xFE\xFF";
      // Each byte becomes one 16-bit unit with a zero high byte, placed after or before it by byte
      // order; E9 as a unit is U+00E9, the same é.
      for (char c : std::string("05/06/26, 09:00=Ecriture r\xE9glage\r\n")) {
        std::string unite = {c, '\0'};
        unicode += petitBout ? unite : std::string{'\0', c};
      }
      std::ofstream(dossier + "unicode.txt", std::ios::binary) << unicode;
      choisi = dossier + "unicode.txt";
      UserClick(j.btImport);
      EXPECT_TRUE(erreurs.empty()) << erreurs.front();
      EXPECT_EQ(LireRegistre("Journal"), "05/06/26, 09:00=Ecriture r\u00E9glage\r");
    }
    SetMessageExceptionHandler(ancienRapport);
  }

  // Without a file chosen, the grid takes the journal again and is written back.
  confirme = false;
  // The stored journal changes while the dialog is cancelled; a cancelled import reloads the grid
  // from it and writes it back unchanged.
  EcrireRegistre("Journal", "03/04/26, 08:15=Ouverture Durand\r03/04/26, 08:20=Ecriture Durand\r");
  UserClick(j.btImport);
  EXPECT_EQ(LireRegistre("Journal"), "03/04/26, 08:15=Ouverture Durand\r03/04/26, 08:20=Ecriture Durand\r");
  EXPECT_EQ(Lignes(j.ValueListEditor),
            (std::vector<std::string>{"03/04/26, 08:15=Ouverture Durand", "03/04/26, 08:20=Ecriture Durand"}));

  // A file that cannot be written is reported, the journal kept.
  std::vector<std::string> erreurs;
  TMessageExceptionHandler ancienRapport =
      SetMessageExceptionHandler([&](const std::exception& e) { erreurs.push_back(e.what()); });
  confirme = true;
  // The folder absent does not exist, so the export fails and is reported once through the
  // exception handler.
  choisi = dossier + "absent/export.txt";
  UserClick(j.btExport);
  EXPECT_EQ(erreurs.size(), 1u);
  SetMessageExceptionHandler(ancienRapport);

  // Emptied once the user said yes.
  UserClick(j.btEfface);
  SetMessageBoxHook(ancienneBoite);
  EXPECT_EQ(j.ValueListEditor->RowCount(), 0);
  EXPECT_EQ(LireRegistre("Journal"), "");
  SetDialogHook(ancien);
}
