/*
 * Tests the password and journal helpers: the hashing primitives against fixed digests, the stored
 * hash format and its check, the refusal of names and passwords that would break the user list,
 * reading and writing that list, the text of a journal entry, and Journaliser. Journaliser prompts
 * for a password and adds an entry only for a matching named user. The tests write the
 * "Utilisateurs" and "Journal" values, let Repondeur answer the prompt and BoitesNotees note
 * message boxes, then read the values back.
 */
#include "shell/Journal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <regex>
#include <string>

#include "platform/forms/StdCtrls.h"
#include "core/Registres.h"
#include "tests/shell/Repondeur.h"
#include "tests/support/Processus.h"
#include "tests/support/PendantModal.h"
#include "tests/support/UserInput.h"

namespace {

// Each byte gives two lowercase digits, high half first: 0xe3 >> 4 is 14, giving 'e', and 0xe3 &
// 15 is 3, giving "e3".
std::string Hex(const std::vector<unsigned char>& octets) {
  static const char chiffres[] = "0123456789abcdef";
  std::string s;
  for (unsigned char o : octets) s += std::string{chiffres[o >> 4], chiffres[o & 15]};
  return s;
}

// Few iterations: the lists of these tests are read back, not attacked.
std::string Hache(const std::string& motDePasse) { return HacherMotDePasse(motDePasse, 2); }

// Types the password into the prompt and confirms, or cancels when null.
Repondeur::Action Repondre(const char* motDePasse) {
  return [motDePasse](TForm* f) {
    // The prompt must mask its edit; button 0 confirms and button 1 cancels.
    EXPECT_EQ(Premier<TEdit>(f)->PasswordChar(), '*');
    if (!motDePasse) return UserClick(Premier<TButton>(f, 1));
    UserType(Premier<TEdit>(f), motDePasse);
    UserClick(Premier<TButton>(f, 0));
  };
}

}  // namespace

TEST(MotsDePasse, Sha256AndPbkdf2GiveTheKnownValues) {
  EXPECT_EQ(Hex(Sha256("")), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(Hex(Sha256("abc")), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(Hex(Sha256(std::string(1000, 'a'))), "41edece42d63e8d9bf515a9ba6932e1c20cbc9f5a5d134645adb5db1b9737ea3");
  // Pbkdf2Sha256 takes key, salt, iteration count and output length in bytes: 64 bytes give 128
  // hex digits, more than one 32-byte SHA-256 output, so the second half checks the following
  // block.
  EXPECT_EQ(Hex(Pbkdf2Sha256("passwd", "salt", 1, 64)),
            "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc"
            "49ca9cccf179b645991664b39d77ef317c71b845b1e30bd509112041d3a19783");
  EXPECT_EQ(Hex(Pbkdf2Sha256("Password", "NaCl", 4096, 40)),
            "438b6f1df76520b1c9989ddf976545b40f1ab4d9da723a81aa5083108b0da61fe1a2be306bc4e962");
  // A key longer than a block is hashed first.
  EXPECT_EQ(Hex(Pbkdf2Sha256(std::string(100, 'k'), "salt", 2, 32)),
            "2c1357648009149f57e4d5544c3435bbca87a6b231300fa3abb2a89b50f56ec3");
}

TEST(MotsDePasse, StoredHashIsSaltedAndComparedExactly) {
  std::string h = HacherMotDePasse("Secret1");
  // The stored form is scheme, 20000 iterations, a 16-byte salt (32 hex digits) and a 32-byte key
  // (64 hex digits), separated by colons.
  EXPECT_TRUE(std::regex_match(h, std::regex("pbkdf2-sha256:20000:[0-9a-f]{32}:[0-9a-f]{64}"))) << h;
  EXPECT_EQ(h.find("Secret1"), std::string::npos);
  EXPECT_NE(HacherMotDePasse("Secret1"), h);  // a new salt each time
  EXPECT_TRUE(EstHache(h));
  EXPECT_TRUE(VerifierMotDePasse("Secret1", h));
  // Case, a missing character, a trailing blank and an empty password all fail.
  for (const char* autre : {"secret1", "SECRET1", "Secret", "Secret1 ", ""}) EXPECT_FALSE(VerifierMotDePasse(autre, h)) << autre;
  // A list from an older version holds the password itself.
  EXPECT_FALSE(EstHache("Secret1"));
  // A value not in the hashed form is compared as plain text.
  EXPECT_TRUE(VerifierMotDePasse("Secret1", "Secret1"));
  EXPECT_FALSE(VerifierMotDePasse("secret1", "Secret1"));
  // An empty password never matches, even an empty stored value.
  EXPECT_FALSE(VerifierMotDePasse("", ""));
}

TEST(MotsDePasse, NamesAndPasswordsThatWouldBreakTheListAreRefused) {
  struct Cas {
    std::string texte;
    bool nomAccepte, motDePasseAccepte;
  };
  // The list holds "password=name" lines, so '=' and line breaks are refused in both; blanks alone
  // are refused as a name but allowed as a password.
  const Cas cas[] = {
      {"Dupont", true, true}, {"Jean Dupont", true, true}, {"", false, false}, {"  ", false, true},
      {"a=b", false, false},  {"a\nb", false, false},      {"a\rb", false, false},
  };
  for (const Cas& c : cas) {
    EXPECT_EQ(RefusNom(c.texte).empty(), c.nomAccepte) << c.texte;
    EXPECT_EQ(RefusMotDePasse(c.texte).empty(), c.motDePasseAccepte) << c.texte;
  }
}

TEST(Utilisateurs, ListReadsLineByLine) {
  // Lines end with \r\n, \r or \n and empty ones are skipped, so four pieces give three users;
  // text before '=' is the password, the rest the name, and "c" without '=' gives an empty name.
  auto liste = AnalyserUtilisateurs("adm=Chef\r\n\r\nb=Dupont\rc\n");
  ASSERT_EQ(liste.size(), 3u);
  EXPECT_EQ(liste[0].MotDePasse, "adm");
  EXPECT_EQ(liste[0].Nom, "Chef");
  EXPECT_EQ(liste[1].Nom, "Dupont");
  EXPECT_EQ(liste[2].MotDePasse, "c");
  EXPECT_EQ(liste[2].Nom, "");
  EXPECT_EQ(TexteUtilisateurs({{"x", "Un"}, {"y", "Deux"}}), "x=Un\r\ny=Deux\r\n");
}

TEST(Journal, EntryIsShortDateCommaBlankShortTimeThenEventAndUser) {
  std::tm t{};
  // tm_mon counts from 0, so 2 is March; tm_isdst -1 lets mktime choose daylight time.
  t.tm_year = 2026 - 1900;
  t.tm_mon = 2;
  t.tm_mday = 4;
  t.tm_hour = 14;
  t.tm_min = 5;
  t.tm_sec = 59;
  t.tm_isdst = -1;
  std::string entree = EntreeJournal("Ecriture page 3", "Dupont", std::mktime(&t));
  std::smatch m;
  // The entry is "date, hh:mm=event user" with seconds dropped; the date follows the short local
  // format, so only its day "04" is checked.
  ASSERT_TRUE(std::regex_match(entree, m, std::regex("([^,=]+), 14:05=Ecriture page 3 Dupont"))) << entree;
  EXPECT_NE(m[1].str().find("04"), std::string::npos) << entree;
}

TEST(Journaliser, WithoutUsersEveryOperationGoesOnAndNothingIsWritten) {
  BoitesNotees boites;
  PendantModal pendant([](TForm*) {});
  // With no user list, each call returns true with no prompt, box or entry.
  EXPECT_TRUE(Journaliser("Ecriture"));
  EXPECT_TRUE(Journaliser("Effacement"));
  EXPECT_FALSE(pendant.Fait());  // no prompt
  EXPECT_TRUE(boites.Textes.empty());
  EXPECT_EQ(LireRegistre("Journal"), "");
}

TEST(Journaliser, OnlyTheExactPasswordOfANamedUserLetsTheOperationGoOn) {
  const std::string messageRefus = "Vous n'êtes pas autorisé à exécuter cette commande !";
  struct Cas {
    const char* nom;
    const char* reponse;  // null: cancelled
    bool resultat;
    bool refus;        // message 116
    const char* user;  // in the new entry
  };
  const Cas cas[] = {
      {"administrator", "Chef1", true, false, "Martin"},
      {"other user", "dupont", true, false, "Dupont"},
      {"other case", "CHEF1", false, true, nullptr},
      {"unknown", "xyz", false, true, nullptr},
      {"user without a name", "anonyme", false, true, nullptr},
      {"from an older list, in clear", "vieux", true, false, "Ancien"},
      {"cancelled", nullptr, false, false, nullptr},
      {"empty", "", false, false, nullptr},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    // Rewritten each case: three hashed users, one with an empty name, then one plain-text line as
    // an older list holds it.
    EcrireRegistre("Utilisateurs", Hache("Chef1") + "=Martin\r\n" + Hache("dupont") + "=Dupont\r\n" + Hache("anonyme") +
                                       "=\r\nvieux=Ancien\r\n");
    EcrireRegistre("Journal", "avant=X Y\r");
    BoitesNotees boites;
    Repondeur repondeur({Repondre(c.reponse)});
    // A wrong password or a user without a name gives the refusal box and false; cancelling or an
    // empty answer gives false silently; both leave the journal as it was.
    EXPECT_EQ(Journaliser("Ecriture page 3"), c.resultat);
    EXPECT_EQ(repondeur.Formes, std::vector<std::string>{"Mot de passe"});
    EXPECT_EQ(boites.Textes, c.refus ? std::vector<std::string>{messageRefus} : std::vector<std::string>{});
    std::string journal = LireRegistre("Journal");
    if (!c.user) {
      EXPECT_EQ(journal, "avant=X Y\r");
      continue;
    }
    // On success, exactly one entry is appended after the existing text, ending with \r.
    std::regex attendu("avant=X Y\r[^\r=]+, \\d\\d:\\d\\d=Ecriture page 3 " + std::string(c.user) + "\r");
    EXPECT_TRUE(std::regex_match(journal, attendu)) << journal;
  }
}

// Two copies of the program log at the same time: each entry is appended to
// the journal as it is then, none is lost.
TEST(Journal, EntriesTwoCopiesLogAtOnceAreAllKept) {
  constexpr int kEntrees = 25;
  EcrireRegistre("Journal", "avant=X Y\r");
  auto noter = [](const std::string& utilisateur) {
    for (int i = 0; i < kEntrees; ++i) NoterAuJournal("Ecriture " + std::to_string(i), utilisateur);
  };
  // TAutreCopie runs the lambda in another copy of the program while this copy logs too.
  TAutreCopie autre([&] { noter("Autre"); });
  noter("Martin");
  ASSERT_TRUE(autre.Attendre());
  std::string journal = LireRegistre("Journal");
  EXPECT_EQ(journal.rfind("avant=X Y\r", 0), 0u) << journal;
  for (const char* utilisateur : {"Martin", "Autre"}) {
    for (int i = 0; i < kEntrees; ++i) {
      std::string fin = "=Ecriture " + std::to_string(i) + " " + utilisateur + "\r";
      EXPECT_NE(journal.find(fin), std::string::npos) << fin;
    }
  }
  // One \r ends the first entry and one ends each logged entry: 1 + 2 × 25 = 51.
  EXPECT_EQ(std::count(journal.begin(), journal.end(), '\r'), 1 + 2 * kEntrees);
}
