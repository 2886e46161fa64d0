// How a page's grid meets the user: columns as wide as their texts, a
// double click on the address or name opens or closes a binary variable, the
// current "+" row opens by itself a second after it was selected, and the
// window's own keys.
#include "windows/FGrilles.h"

#include <algorithm>

#include "platform/forms/Graphics.h"
#include "platform/win/Timers.h"
#include "windows/XYStringGrid.h"

// The timer starts disabled and fires after 1000 ms into ExpansionAutomatique. The double click
// event gets no coordinates, so each mouse press stores where it happened, and the double click
// maps that last press to a cell.
void TGrille::BrancherSouris() {
  Minuterie = new TTimer(this);
  Minuterie->SetEnabled(false);
  Minuterie->SetInterval(1000);
  Minuterie->SetOnTimer([this](TComponent*) { ExpansionAutomatique(); });
  Grille->OnMouseDown = [this](TComponent*, TMouseButton, TShiftState, int x, int y) {
    sourisX_ = x;
    sourisY_ = y;
  };
  Grille->OnDblClick = [this](TComponent*) {
    int c, r;
    if (Grille->MouseToCell(sourisX_, sourisY_, c, r)) DoubleClic(c, r);
  };
}

// Only column 2 can be selected. A refused column leaves the timer as it was, so a row that was
// already waiting still opens on time.
void TGrille::SelectionnerCellule(int col, bool& accepte) {
  accepte = col == 2;
  if (!accepte) return;
  // Each selection starts the second over.
  Minuterie->SetEnabled(false);
  Minuterie->SetEnabled(true);
}

bool TGrille::EnEdition() const {
  return Grille->Editor() && Grille->Editor()->EditorVisible();
}

// A '+' row is opened and a '-' row is closed. Any other mark leaves the rows as they are, but the
// grid is still refreshed.
void TGrille::Basculer(int ligne) {
  if (Marqueur(ligne) == '+')
    Developper(ligne);
  else if (Marqueur(ligne) == '-')
    Reduire(ligne);
  Rafraichir();
}

void TGrille::DoubleClic(int col, int ligne) {
  // Only a double click in column 0 or 1 toggles. Row 0 is the header and never toggles.
  if (col > 1 || ligne < 1) return;
  Basculer(ligne);
}

// The timer is stopped first, so it fires once per selection. DebutAuto..FinAuto is the span of
// the variable this timer opened. For example, opening row 5 with ' ' rows 6 to 13 after it gives
// 5..13. Moving later to row 14 closes row 5 if it is still '-', and the span is forgotten.
void TGrille::ExpansionAutomatique() {
  Minuterie->SetEnabled(false);
  if (EnEdition()) return;
  if (DebutAuto > 0 && (Grille->Row() < DebutAuto || Grille->Row() > FinAuto)) {
    if (Marqueur(DebutAuto) == '-') Reduire(DebutAuto);
    DebutAuto = 0;
  }
  int r = Grille->Row();
  if (Marqueur(r) != '+') return;
  Developper(r);
  DebutAuto = FinAuto = r;
  while (FinAuto + 1 < Grille->RowCount() && Marqueur(FinAuto + 1) == ' ') ++FinAuto;
}

// Alt+Enter toggles the current row. Home and End with no modifier, outside editing, jump to row 1
// or to the last row. Setting key to 0 keeps the grid from handling the key again.
void TFGrille::ToucheFenetre(uint16_t& key, TShiftState shift) {
  if (PageCourante < 0 || PageCourante >= int(Grilles.size())) return;
  TGrille* g = Grilles[size_t(PageCourante)];
  TXYStringGrid* grille = g->Grille;
  if (key == VK_RETURN && (shift & ssAlt)) {
    g->Basculer(grille->Row());
    key = 0;
  } else if ((key == VK_HOME || key == VK_END) && !(shift & (ssAlt | ssCtrl | ssShift)) && !g->EnEdition()) {
    grille->SetRow(key == VK_HOME ? 1 : grille->RowCount() - 1);
    key = 0;
  }
}

// Columns 0, 1 and 3 only grow, never shrink. Each becomes as wide as its widest text plus a
// margin on each side, capped at 240. Row 0 is measured with the header font.
void TGrille::AjusterColonnes() {
  TCanvas mesure;
  for (int c : {0, 1, 3}) {
    auto& colonne = Grille->Columns()[c];
    int largeur = colonne.Width();
    for (int r = 0; r < Grille->RowCount(); ++r) {
      mesure.Font.Assign(r == 0 ? colonne.HeaderFont() : colonne.Font());
      largeur = std::max(largeur, mesure.TextWidth(Grille->Cells(c, r)) + 2 * Grille->Marge());
    }
    colonne.SetWidth(std::min(largeur, 240));
  }
}

// The three measured columns are added to a fixed 150 for the values column, five grid lines and
// the frame (Width minus ClientWidth).
int TGrille::LargeurNaturelle() const {
  const int valeurs = 150;
  return Grille->ColWidths(0) + Grille->ColWidths(1) + Grille->ColWidths(3) + valeurs +
         5 * Grille->GridLineWidth() + (Grille->Width() - Grille->ClientWidth()) + 8;  // the panel's bevels
}
