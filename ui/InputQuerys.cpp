/*
 * Builds a one-line text prompt from a form resource at run time and sizes it in dialog units
 * taken from the form's own font, so the layout follows the font. UnitesDialogue turns those units
 * into pixels. LignesRepliees makes the label tall enough for the wrapped prompt, and the edit
 * box, the buttons and the client height are then placed below it in turn.
 */
#include "ui/InputQuerys.h"

#include <memory>
#include <sstream>

#include "platform/forms/FormLoader.h"
#include "platform/forms/Forms.h"
#include "platform/forms/StdCtrls.h"

namespace {

// Dialog units of a font, as the dialog boxes had them: horizontally a
// quarter, vertically an eighth of the average character cell.
struct UnitesDialogue {
  int x = 1;
  int y = 1;

  explicit UnitesDialogue(TCanvas& canvas) {
    const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    // The average character width is the alphabet's width divided by its 52 letters. The max keeps
    // both units at one pixel or more, so no size comes out as zero.
    x = std::max(1, canvas.TextWidth(alphabet) / 52);
    y = std::max(1, canvas.TextHeight(alphabet));
  }
  // With an average cell 8 pixels wide, X(180) is 180*8/4 = 360 pixels.
  int X(int unites) const { return unites * x / 4; }
  int Y(int unites) const { return unites * y / 8; }
};

// Lines the text takes when wrapped at word breaks within `largeur`.
int LignesRepliees(TCanvas& canvas, const std::string& texte, int largeur) {
  int lignes = 0;
  std::istringstream paragraphes(texte);
  for (std::string paragraphe; std::getline(paragraphes, paragraphe);) {
    ++lignes;
    std::istringstream mots(paragraphe);
    std::string ligne;
    for (std::string mot; mots >> mot;) {
      std::string essai = ligne.empty() ? mot : ligne + " " + mot;
      // A line is broken only when it already holds a word, so a single word wider than the whole
      // width still sits alone on its own line.
      if (!ligne.empty() && canvas.TextWidth(essai) > largeur) {
        ++lignes;
        ligne = mot;
      } else {
        ligne = essai;
      }
    }
  }
  // An empty text gives no paragraph to read, and it still counts as one line so the label keeps
  // some height.
  return std::max(1, lignes);
}

}  // namespace

bool DemanderTexte(TComponent* owner, const std::string& titre, const std::string& invite, std::string& valeur) {
  // The unique_ptr frees the form on every return, whether the user clicks OK or not.
  std::unique_ptr<TForm> forme(new TForm(owner));
  LoadFormFromResource("InputQuery.dfm", forme.get());
  auto* etiquette = FormComponent<TLabel>(forme.get(), "Invite");
  auto* edition = FormComponent<TEdit>(forme.get(), "Edition");
  auto* ok = FormComponent<TButton>(forme.get(), "OK");
  auto* annuler = FormComponent<TButton>(forme.get(), "Annuler");
  forme->SetCaption(titre);
  etiquette->SetCaption(invite);
  edition->SetMaxLength(kLongueurMaxTexte);
  edition->SetText(valeur);
  edition->SelectAll();

  // Sized in dialog units of the form's font, the prompt wrapped to fit.
  TBitmap mesure(1, 1);
  TCanvas& canvas = mesure.Canvas();
  canvas.Font.Assign(forme->Font());
  UnitesDialogue du(canvas);
  forme->SetClientWidth(du.X(180));
  int lignes = LignesRepliees(canvas, PlainCaption(invite), du.X(164));
  etiquette->SetBounds(du.X(8), du.Y(8), du.X(164), lignes * canvas.TextHeight("Ag"));
  edition->SetBounds(etiquette->Left(), etiquette->Top() + etiquette->Height() + du.Y(4), du.X(164), du.Y(12));
  const int hautBoutons = edition->Top() + edition->Height() + du.Y(15);
  ok->SetBounds(du.X(38), hautBoutons, du.X(50), du.Y(14));
  annuler->SetBounds(du.X(92), hautBoutons, du.X(50), du.Y(14));
  forme->SetClientHeight(hautBoutons + ok->Height() + du.Y(13));

  if (forme->ShowModal() != mrOk) return false;
  valeur = edition->Text();
  return true;
}
