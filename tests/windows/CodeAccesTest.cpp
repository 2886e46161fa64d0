/*
 * Tests VerifierCodeAcces, which decides whether a code-protected window may open. It uses the
 * current code set by DefinirCodeAcces, the registry value "CodeAcces", and three callbacks
 * installed through DefinirContexteCodeAcces. The master code, an empty demanded code or an equal
 * current code passes without a dialog. In automation mode, any other request is refused with a
 * reply line. Otherwise the modal TFMotDePasse asks for a code: the typed code becomes the current
 * one even when wrong, it reaches the registry only when SauverCode is true, and a wrong code also
 * shows a box. Cancelling changes nothing.
 */
#include "windows/FMotDePasses.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Registres.h"
#include "platform/forms/Dialogs.h"
#include "tests/support/PendantModal.h"
#include "tests/support/UserInput.h"

namespace {

// How the simulated user leaves the dialog: aucune clicks nothing and is used only in rows where
// no dialog is expected.
enum Reponse { aucune, ok, annuler };

// The main window's side of the check, recorded.
struct FenetrePrincipale {
  bool automation = false;
  bool sauver = true;
  std::vector<std::string> reponses;

  // The lambdas capture this, so the destructor installs an empty context to keep later checks
  // from calling into a destroyed object.
  FenetrePrincipale() {
    TContexteCodeAcces c;
    c.ModeAutomation = [this] { return automation; };
    c.EnvoyerReponse = [this](const std::string& ligne) { reponses.push_back(ligne); };
    c.SauverCode = [this] { return sauver; };
    DefinirContexteCodeAcces(std::move(c));
  }
  ~FenetrePrincipale() { DefinirContexteCodeAcces({}); }
};

}  // namespace

TEST(VerifierCodeAcces, TruthTable) {
  struct Cas {
    const char* nom;
    std::string courant, demande;
    bool automation, sauver;
    Reponse reponse;
    std::string tape;
    bool resultat, dialogue;
    std::string courantApres, registreApres, reponseAutomation;
    bool dit;  // a box says that the code is wrong
  };
  // Columns: name, current code, demanded code, automation, saving setting, button, typed text,
  // result, whether the dialog showed, current code after, registry after, automation reply, box.
  const Cas table[] = {
      {"master code opens all", "rovtiz", "1234", false, true, aucune, "", true, false, "rovtiz", "avant", "", false},
      {"master code, automation", "rovtiz", "1234", true, true, aucune, "", true, false, "rovtiz", "avant", "", false},
      {"no code needed", "", "", false, true, aucune, "", true, false, "", "avant", "", false},
      {"no code needed, automation", "abc", "", true, true, aucune, "", true, false, "abc", "avant", "", false},
      {"same code", "abc", "abc", false, true, aucune, "", true, false, "abc", "avant", "", false},
      {"automation refuses without dialog", "abc", "xyz", true, true, aucune, "", false, false, "abc", "avant",
       ";Code d'acces non valide", false},
      {"right code typed", "", "xyz", false, true, ok, "xyz", true, true, "xyz", "xyz", "", false},
      {"master code typed", "abc", "xyz", false, true, ok, "rovtiz", true, true, "rovtiz", "rovtiz", "", false},
      {"wrong code typed replaces the current", "abc", "xyz", false, true, ok, "faux", false, true, "faux", "faux",
       "", true},
      {"not saved when the setting is off", "", "xyz", false, false, ok, "xyz", true, true, "xyz", "avant", "", false},
      {"an empty code is wrong", "abc", "xyz", false, true, ok, "", false, true, "", "", "", true},
      {"cancel changes nothing", "abc", "xyz", false, true, annuler, "xyz", false, true, "abc", "avant", "", false},
      {"case counts", "abc", "ABC", false, true, ok, "abc", false, true, "abc", "abc", "", true},
      {"no trimming", "abc", "abc ", false, true, ok, "abc", false, true, "abc", "abc", "", true},
      {"master code is exact", "Rovtiz", "xyz", false, true, ok, "rovtiz ", false, true, "rovtiz ", "rovtiz ", "", true},
  };
  for (const Cas& c : table) {
    SCOPED_TRACE(c.nom);
    FenetrePrincipale principale;
    principale.automation = c.automation;
    principale.sauver = c.sauver;
    // The registry starts at "avant" in every case, so a registry value other than "avant"
    // afterwards shows that the check wrote it.
    EcrireRegistre("CodeAcces", "avant");
    DefinirCodeAcces(c.courant);
    std::vector<std::string> boites;
    TMessageBoxHook ancien = SetMessageBoxHook([&](const TMessageBoxRequest& r) {
      boites.push_back(r.Text);
      return mrOk;
    });
    bool resultat;
    bool dialogue;
    {
      // PendantModal runs the lambda on the modal form shown while it lives; Fait tells whether
      // that happened, which is the dialogue column. The inner block ends it before the hook is
      // restored.
      PendantModal utilisateur([&](TForm* forme) {
        auto* mdp = dynamic_cast<TFMotDePasse*>(forme);
        ASSERT_NE(mdp, nullptr);
        UserType(mdp->Edit, c.tape);
        if (c.reponse == ok) UserClick(mdp->btOK);
        if (c.reponse == annuler) UserClick(mdp->btAnnuler);
      });
      resultat = VerifierCodeAcces(c.demande);
      dialogue = utilisateur.Fait();
    }
    SetMessageBoxHook(ancien);
    EXPECT_EQ(boites, c.dit ? std::vector<std::string>{"Code d'accès non valide : la fenêtre ne s'ouvre pas."}
                            : std::vector<std::string>{});
    EXPECT_EQ(resultat, c.resultat);
    EXPECT_EQ(dialogue, c.dialogue);
    EXPECT_EQ(CodeAcces(), c.courantApres);
    EXPECT_EQ(LireRegistre("CodeAcces"), c.registreApres);
    std::vector<std::string> reponses;
    // At most one reply line is expected: only the automation refusal sends one.
    if (!c.reponseAutomation.empty()) reponses.push_back(c.reponseAutomation);
    EXPECT_EQ(principale.reponses, reponses);
  }
}

// A master code typed once is saved. After the current code is cleared and reloaded from the
// registry, another demanded code ("5678") passes without a dialog. An empty stored value then
// loads back as empty.
TEST(VerifierCodeAcces, KeptCodeHoldsAfterARestart) {
  FenetrePrincipale principale;
  DefinirCodeAcces("");
  {
    PendantModal utilisateur([](TForm* forme) {
      auto* mdp = dynamic_cast<TFMotDePasse*>(forme);
      UserType(mdp->Edit, "rovtiz");
      UserClick(mdp->btOK);
    });
    EXPECT_TRUE(VerifierCodeAcces("1234"));
  }
  // The next run starts from the registry: every window opens unasked.
  DefinirCodeAcces("");
  ChargerCodeAcces();
  EXPECT_EQ(CodeAcces(), "rovtiz");
  PendantModal personne([](TForm*) {});
  EXPECT_TRUE(VerifierCodeAcces("5678"));
  EXPECT_FALSE(personne.Fait());

  EcrireRegistre("CodeAcces", "");
  ChargerCodeAcces();
  EXPECT_EQ(CodeAcces(), "");
}

// BorderIcons of 0 leaves the dialog with no border icons, and the edit, with tab order 0, shows
// '*' for each character.
TEST(VerifierCodeAcces, DialogLooksAsTheUserKnowsIt) {
  TFMotDePasse dialogue(nullptr);
  EXPECT_EQ(dialogue.Caption(), "Accés au système protégé");
  EXPECT_EQ(dialogue.lbMotDePasse->Caption(), "Mot de passe :");
  EXPECT_EQ(dialogue.Edit->PasswordChar(), '*');
  EXPECT_EQ(dialogue.Edit->TabOrder(), 0);
  EXPECT_EQ(dialogue.btOK->Kind(), bkOK);
  EXPECT_EQ(dialogue.btAnnuler->Kind(), bkCancel);
  EXPECT_EQ(dialogue.BorderIcons(), 0u);
}
