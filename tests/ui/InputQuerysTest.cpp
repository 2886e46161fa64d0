/*
 * Tests DemanderTexte, the modal text prompt. PendantModal drives the dialog from inside its modal
 * run, finding controls by type with Premier and by caption with Bouton. The value passed in is
 * shown as the initial text. It changes only when the user confirms with OK or Enter, cancelling
 * or closing leaves it alone, and the dialog is freed from its owner afterwards.
 */
#include "ui/InputQuerys.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/forms/StdCtrls.h"
#include "tests/support/PendantModal.h"
#include "tests/support/UserInput.h"

namespace {

TButton* Bouton(TForm* forme, const std::string& texte) {
  // The loop stops at the first null, the end of the form's buttons.
  for (int i = 0; TButton* b = Premier<TButton>(forme, i); ++i)
    if (b->Caption() == texte) return b;
  // Records the failure and lets the test go on with null.
  ADD_FAILURE() << "no button " << texte;
  return nullptr;
}

void Taper(TForm* forme, const std::string& texte) {
  TEdit* edition = Premier<TEdit>(forme);
  // Selecting all first makes the typed text replace the initial "avant" rather than add to it.
  edition->SelectAll();
  UserType(edition, texte);
}

}  // namespace

TEST(DemanderTexte, GivesWhatWasTypedOnlyWhenConfirmed) {
  struct Cas {
    const char* nom;
    std::function<void(TForm*)> utilisateur;
    bool resultat;
    std::string valeur;
  };
  const Cas cas[] = {
      {"OK", [](TForm* f) { UserClick(Bouton(f, "OK")); }, true, "avant"},
      {"typed then OK", [](TForm* f) { Taper(f, "moteur"); UserClick(Bouton(f, "OK")); }, true, "moteur"},
      {"typed then Enter", [](TForm* f) { Taper(f, "porte\r"); }, true, "porte"},
      {"typed then Annuler", [](TForm* f) { Taper(f, "moteur"); UserClick(Bouton(f, "Annuler")); }, false, "avant"},
      {"typed then closed", [](TForm* f) { Taper(f, "moteur"); f->Close(); }, false, "avant"},
  };
  TForm proprietaire(nullptr);
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    // valeur is reset to "avant" in each case so that an unconfirmed answer can be seen to leave
    // it as it was.
    std::string valeur = "avant";
    std::string titre, invite, initial;
    TModalResult fermeture = mrNone;
    PendantModal pendant([&](TForm* f) {
      titre = f->Caption();
      invite = Premier<TLabel>(f)->Caption();
      initial = Premier<TEdit>(f)->Text();
      c.utilisateur(f);
      fermeture = f->ModalResult();
    });
    bool resultat = DemanderTexte(&proprietaire, "Recherche d'une variable", "Rechercher :", valeur);
    ASSERT_TRUE(pendant.Fait());
    EXPECT_NE(fermeture, mrNone);  // the user closed it, not the guard
    EXPECT_EQ(titre, "Recherche d'une variable");
    EXPECT_EQ(invite, "Rechercher :");
    EXPECT_EQ(initial, "avant");
    EXPECT_EQ(resultat, c.resultat);
    EXPECT_EQ(valeur, c.valeur);
    // The dialog must be gone from its owner after each call.
    EXPECT_EQ(proprietaire.ComponentCount(), 0);  // freed
  }
}

TEST(DemanderTexte, TakesAtMost255Characters) {
  std::string valeur;
  PendantModal pendant([](TForm* f) {
    // Of the 300 characters typed, the result keeps 255.
    Taper(f, std::string(300, 'x'));
    UserClick(Bouton(f, "OK"));
  });
  EXPECT_TRUE(DemanderTexte(nullptr, "Titre", "Texte :", valeur));
  EXPECT_EQ(valeur, std::string(255, 'x'));
}
