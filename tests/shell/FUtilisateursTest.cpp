#include "shell/FUtilisateurs.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "platform/rtl/Files.h"
#include "platform/win/Messages.h"
#include "shell/FJournals.h"
#include "core/Registres.h"
#include "tests/shell/Repondeur.h"
#include "tests/support/PendantModal.h"
#include "tests/support/UserInput.h"

namespace {

const std::string kRefus116 = "Vous n'êtes pas autorisé à exécuter cette commande !";

std::string Hache(const std::string& motDePasse) { return HacherMotDePasse(motDePasse, 2); }

void Saisir(TFUtilisateur& f, const std::string& nom, const std::string& motDePasse) {
  f.edNom->SetText(nom);
  f.edMotDePasse->SetText(motDePasse);
  UserClick(f.btAjouter);
}

std::vector<std::string> Lignes(TValueListEditor* grille) {
  std::vector<std::string> l;
  for (int i = 0; i < grille->Strings().Count(); ++i) l.push_back(grille->Strings()[i]);
  return l;
}

}  // namespace

TEST(TFUtilisateur, ShowsAPlaceholderAndStoresSaltedHashes) {
  EcrireRegistre("Utilisateurs", Hache("Chef1") + "=Martin\r\nvieux=Ancien\r\n");
  TFUtilisateur f(nullptr);
  EXPECT_EQ(f.Caption(), "Gestion des utilisateurs");
  EXPECT_EQ(Lignes(f.ValueListEditor), (std::vector<std::string>{"********=Martin", "********=Ancien"}));
  EXPECT_EQ(f.edMotDePasse->PasswordChar(), '*');

  BoitesNotees boites;
  Saisir(f, "Dupont", "Porte7");
  Saisir(f, "Ancien", "Neuf");  // an existing name: a new password
  EXPECT_TRUE(boites.Textes.empty());
  EXPECT_EQ(Lignes(f.ValueListEditor),
            (std::vector<std::string>{"********=Martin", "********=Ancien", "********=Dupont"}));
  f.ValueListEditor->Strings().Put(0, "********=Martin Chef");  // renamed in the grid
  UserClick(f.btOK);
  EXPECT_EQ(f.ModalResult(), mrOk);

  std::string texte = LireRegistre("Utilisateurs");
  for (const char* clair : {"Chef1", "vieux", "Porte7", "Neuf"}) EXPECT_EQ(texte.find(clair), std::string::npos) << clair;
  auto liste = AnalyserUtilisateurs(texte);
  ASSERT_EQ(liste.size(), 3u);
  EXPECT_EQ(liste[0].Nom, "Martin Chef");
  EXPECT_TRUE(VerifierMotDePasse("Chef1", liste[0].MotDePasse));
  EXPECT_TRUE(VerifierMotDePasse("Neuf", liste[1].MotDePasse));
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
    EcrireRegistre("Utilisateurs", Hache("Chef1") + "=Martin\r\n");
    TFUtilisateur f(nullptr);
    BoitesNotees boites;
    Saisir(f, c.utilisateur, c.motDePasse);
    EXPECT_EQ(boites.Textes.size(), 1u);
    EXPECT_EQ(f.Utilisateurs.size(), 1u);
  }
  // A name typed in the grid is checked on OK.
  TFUtilisateur f(nullptr);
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
  UserClick(f.btSupprimer);
  EXPECT_EQ(boites.Textes.size(), 1u);
}

TEST(GererUtilisateurs, OnlyTheAdministratorsExactPasswordOpensTheEditor) {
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
    EXPECT_EQ(repondeur.Formes, std::vector<std::string>{"Gestion des utilisateurs"});
  }
  // The main window's editor when it has one, the stored list shown afresh:
  // what was left without OK is gone.
  TFUtilisateur editeur(nullptr);
  Saisir(editeur, "Dupont", "Porte7");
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
  EXPECT_EQ(lignes, 0);
  EXPECT_EQ(LireRegistre("Utilisateurs"), "");
}

TEST(TFJournal, ShowsExportsImportsAndClearsTheJournal) {
  EcrireRegistre("Journal", "01/02/26, 10:00=Ecriture Martin\r01/02/26, 11:30=Effacement Dupont\r");
  TFJournal j(nullptr);
  EXPECT_EQ(j.Caption(), "Journal");
  j.FormShow(&j);
  const std::vector<std::string> entrees = {"01/02/26, 10:00=Ecriture Martin", "01/02/26, 11:30=Effacement Dupont"};
  EXPECT_EQ(Lignes(j.ValueListEditor), entrees);

  std::string dossier = IncludeTrailingPathDelimiter(UserDataFolder());
  ForceDirectories(dossier);
  std::string choisi;
  bool confirme = true;
  std::string filtre, extension;
  TDialogHook ancien = SetDialogHook([&](TCommonDialog& d) {
    auto& o = static_cast<TOpenDialog&>(d);
    filtre = o.Filter;
    extension = o.DefaultExt;
    o.FileName = choisi;
    return confirme;
  });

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
  EXPECT_EQ(Lignes(j.ValueListEditor), std::vector<std::string>{"03/04/26, 08:15=Ouverture Durand"});
  EXPECT_EQ(LireRegistre("Journal"), "03/04/26, 08:15=Ouverture Durand\r");

  // Without a file chosen, the grid takes the journal again and is written back.
  confirme = false;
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
  choisi = dossier + "absent/export.txt";
  UserClick(j.btExport);
  EXPECT_EQ(erreurs.size(), 1u);
  SetMessageExceptionHandler(ancienRapport);

  UserClick(j.btEfface);
  EXPECT_EQ(j.ValueListEditor->RowCount(), 0);
  EXPECT_EQ(LireRegistre("Journal"), "");
  SetDialogHook(ancien);
}
