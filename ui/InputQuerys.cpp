#include "ui/InputQuerys.h"

#include <memory>
#include <sstream>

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
    x = std::max(1, canvas.TextWidth(alphabet) / 52);
    y = std::max(1, canvas.TextHeight(alphabet));
  }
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
      if (!ligne.empty() && canvas.TextWidth(essai) > largeur) {
        ++lignes;
        ligne = mot;
      } else {
        ligne = essai;
      }
    }
  }
  return std::max(1, lignes);
}

}  // namespace

bool DemanderTexte(TComponent* owner, const std::string& titre, const std::string& invite, std::string& valeur) {
  std::unique_ptr<TForm> forme(new TForm(owner));
  forme->SetCaption(titre);
  forme->SetBorderStyle(bsDialog);
  forme->SetPosition(poOwnerFormCenter);

  TBitmap mesure(1, 1);
  TCanvas& canvas = mesure.Canvas();
  canvas.Font.Assign(forme->Font());
  UnitesDialogue du(canvas);
  forme->SetClientWidth(du.X(180));

  auto* etiquette = new TLabel(forme.get());
  etiquette->SetParent(forme.get());
  etiquette->SetWordWrap(true);
  etiquette->SetCaption(invite);
  int lignes = LignesRepliees(canvas, PlainCaption(invite), du.X(164));
  etiquette->SetBounds(du.X(8), du.Y(8), du.X(164), lignes * canvas.TextHeight("Ag"));

  auto* edition = new TEdit(forme.get());
  edition->SetParent(forme.get());
  edition->SetMaxLength(kLongueurMaxTexte);
  edition->SetBounds(etiquette->Left(), etiquette->Top() + etiquette->Height() + du.Y(4), du.X(164), du.Y(12));
  edition->SetText(valeur);
  edition->SelectAll();

  const int hautBoutons = edition->Top() + edition->Height() + du.Y(15);
  auto* ok = new TButton(forme.get());
  ok->SetParent(forme.get());
  ok->SetCaption("OK");
  ok->ModalResult = mrOk;
  ok->SetDefault(true);
  ok->SetBounds(du.X(38), hautBoutons, du.X(50), du.Y(14));

  auto* annuler = new TButton(forme.get());
  annuler->SetParent(forme.get());
  annuler->SetCaption("Annuler");
  annuler->ModalResult = mrCancel;
  annuler->Cancel = true;
  annuler->SetBounds(du.X(92), hautBoutons, du.X(50), du.Y(14));

  forme->SetClientHeight(hautBoutons + ok->Height() + du.Y(13));
  forme->SetActiveControl(edition);

  if (forme->ShowModal() != mrOk) return false;
  valeur = edition->Text();
  return true;
}
