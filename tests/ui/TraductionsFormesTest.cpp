/*
 * Tests that translate forms and controls from a language file written by LangueTemporaire and
 * read back with Lire, which gives "?" for an absent key. A component with a lower-case prefix and
 * a key in the form's section takes the text of that key. When its key is missing, its current
 * text is written back to the file. Components named like Label1 are neither translated nor
 * written. Memo and combo lines use the keys "name.index", and dialog filters use "nameFiltre".
 * The section is the name given by NomClasseForme, or an explicit name for TraduireControle.
 */
#include "ui/TraductionsFormes.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/forms/ComCtrls.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/ExtCtrls.h"
#include "platform/forms/Forms.h"
#include "platform/forms/Menus.h"
#include "platform/forms/StdCtrls.h"
#include "tests/support/LangueTemporaire.h"

namespace {

class TFAide : public TForm {
public:
  using TForm::TForm;
};

// Creates a T owned by the form and gives it a name. Controls are also parented, and they get a
// caption only when the text is not empty; menu items always get one; timers and dialogs are only
// named. The returned pointer lets the caller fill Lines, Items or Filter.
template <class T>
T* Poser(TForm* forme, const std::string& nom, const std::string& texte = "") {
  auto* c = new T(forme);
  c->SetName(nom);
  // if constexpr keeps SetParent and SetCaption from being compiled for types that lack them, such
  // as TTimer or TOpenDialog.
  if constexpr (std::is_base_of_v<TControl, T>) {
    c->SetParent(forme);
    if (!texte.empty()) c->SetCaption(texte);
  } else if constexpr (std::is_same_v<T, TMenuItem>) {
    c->SetCaption(texte);
  }
  return c;
}

}  // namespace

TEST(TraduireForme, TranslatesWhatIsNamedInLowerCaseAndWritesBackWhatIsMissing) {
  LangueTemporaire langue(
      "[TFAide]\nCaption=Help\nlblTitre=Title\nmemAide.1=Second line\nmnuFichier=&File\n"
      "cbChoix.0=One\ndgOuvrirFiltre=Files (*.kqd)|*.kqd\n");
  auto forme = std::make_unique<TFAide>(nullptr);
  forme->SetCaption("Aide");
  Poser<TLabel>(forme.get(), "lblTitre", "Titre");
  Poser<TLabel>(forme.get(), "Label1", "Reste en français");
  Poser<TMenuItem>(forme.get(), "mnuFichier", "&Fichier");
  Poser<TEdit>(forme.get(), "edNom", "Nom");
  Poser<TButton>(forme.get(), "btFermer", "&Fermer");
  Poser<TBitBtn>(forme.get(), "bbValider", "Valider");
  Poser<TRadioButton>(forme.get(), "rbUn", "Un");
  Poser<TCheckBox>(forme.get(), "chkDeux", "Deux");
  Poser<TGroupBox>(forme.get(), "gbGroupe", "Groupe");
  Poser<TPanel>(forme.get(), "pnBas", "Bas");
  Poser<TTabSheet>(forme.get(), "tsPage", "Page");
  // Three lines but only memAide.1 in the file: the result is "Un", "Second line", "Trois", and
  // keys 0 and 2 are written back.
  Poser<TMemo>(forme.get(), "memAide")->Lines().Assign(std::vector<std::string>{"Un", "Deux", "Trois"});
  Poser<TComboBox>(forme.get(), "cbChoix")->Items().Assign(std::vector<std::string>{"Un", "Deux"});
  Poser<TListBox>(forme.get(), "lbAutre")->Items().Assign(std::vector<std::string>{"Liste"});
  Poser<TTimer>(forme.get(), "tmRoule");
  Poser<TOpenDialog>(forme.get(), "dgOuvrir")->Filter = "Fichiers (*.kqd)|*.kqd";
  Poser<TSaveDialog>(forme.get(), "dgEnregistrer")->Filter = "Textes|*.txt";

  TraduireForme(forme.get());

  EXPECT_EQ(forme->Caption(), "Help");
  struct Cas {
    const char* nom;
    const char* texte;   // after translation
    const char* stocke;  // in the file afterwards ("?": no key)
  };
  // "?" in the third column means no key was written: Label1 is skipped both ways. Captions are
  // stored as they stand, with the ampersand kept, as in "&Fermer".
  const Cas cas[] = {
      {"lblTitre", "Title", "Title"},       {"Label1", "Reste en français", "?"},
      {"edNom", "Nom", "Nom"},              {"btFermer", "&Fermer", "&Fermer"},
      {"bbValider", "Valider", "Valider"},  {"rbUn", "Un", "Un"},
      {"chkDeux", "Deux", "Deux"},          {"gbGroupe", "Groupe", "Groupe"},
      {"pnBas", "Bas", "Bas"},              {"tsPage", "Page", "Page"},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    EXPECT_EQ(static_cast<TControl*>(forme->FindComponent(c.nom))->Caption(), c.texte);
    EXPECT_EQ(langue.Lire("TFAide", c.nom), c.stocke);
  }
  EXPECT_EQ(static_cast<TMenuItem*>(forme->FindComponent("mnuFichier"))->Caption(), "&File");

  auto* memo = static_cast<TMemo*>(forme->FindComponent("memAide"));
  EXPECT_EQ(memo->Lines().Text(), "Un\nSecond line\nTrois\n");
  EXPECT_EQ(langue.Lire("TFAide", "memAide.0"), "Un");
  EXPECT_EQ(langue.Lire("TFAide", "memAide.2"), "Trois");
  auto* combo = static_cast<TComboBox*>(forme->FindComponent("cbChoix"));
  EXPECT_EQ(combo->Items().Text(), "One\nDeux\n");
  EXPECT_EQ(langue.Lire("TFAide", "cbChoix.1"), "Deux");

  // The filter key is the dialog's name plus "Filtre"; the save dialog's missing filter is written
  // back under dgEnregistrerFiltre.
  EXPECT_EQ(static_cast<TOpenDialog*>(forme->FindComponent("dgOuvrir"))->Filter, "Files (*.kqd)|*.kqd");
  EXPECT_EQ(langue.Lire("TFAide", "dgEnregistrerFiltre"), "Textes|*.txt");

  // Lists other than memos and combo boxes, and timers, have no texts.
  EXPECT_EQ(langue.Lire("TFAide", "lbAutre"), "?");
  EXPECT_EQ(langue.Lire("TFAide", "lbAutre.0"), "?");
  EXPECT_EQ(langue.Lire("TFAide", "tmRoule"), "?");
}

// With no LangueTemporaire in place, both the form caption and the label keep their built-in
// texts.
TEST(TraduireForme, WithoutALanguageFileKeepsTheBuiltInTexts) {
  auto forme = std::make_unique<TFAide>(nullptr);
  forme->SetCaption("Aide");
  Poser<TLabel>(forme.get(), "lblTitre", "Titre");
  TraduireForme(forme.get());
  EXPECT_EQ(forme->Caption(), "Aide");
  EXPECT_EQ(static_cast<TLabel*>(forme->FindComponent("lblTitre"))->Caption(), "Titre");
}

TEST(TraduireControle, UsesTheGivenSectionForTheControlAndWhatItOwns) {
  // The section is named after the call's second argument, not after the form; "Caption" in that
  // section applies to the panel passed in.
  LangueTemporaire langue("[Panneau]\nCaption=Panel\nlblTitre=Title\n");
  auto forme = std::make_unique<TFAide>(nullptr);
  auto* panneau = new TPanel(forme.get());
  panneau->SetParent(forme.get());
  panneau->SetCaption("Panneau");
  auto* etiquette = new TLabel(panneau);
  etiquette->SetName("lblTitre");
  etiquette->SetParent(panneau);
  etiquette->SetCaption("Titre");

  TraduireControle(panneau, "Panneau");

  EXPECT_EQ(panneau->Caption(), "Panel");
  // The label is owned by the panel, so it is translated from the panel's section.
  EXPECT_EQ(etiquette->Caption(), "Title");
  // Nothing is written under the form's own section.
  EXPECT_EQ(langue.Lire("TFAide", "Caption"), "?");
}

namespace {
class TFEnregistree : public TForm {
public:
  using TForm::TForm;
};
}  // namespace

TEST(NomClasseForme, IsTheRegisteredNameElseTheClassName) {
  TFAide aide(nullptr);
  EXPECT_EQ(NomClasseForme(&aide), "TFAide");
  // Registering a class under another name makes NomClasseForme give that name; an unregistered
  // plain TForm gives its class name.
  RegisterComponentClass<TFEnregistree>("TFNomDeFichier");
  TFEnregistree enregistree(nullptr);
  EXPECT_EQ(NomClasseForme(&enregistree), "TFNomDeFichier");
  TForm simple(nullptr);
  EXPECT_EQ(NomClasseForme(&simple), "TForm");
}
