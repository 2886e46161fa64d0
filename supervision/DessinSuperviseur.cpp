/*
 * Paints the supervision widgets on their canvas. Cadre draws a one-pixel 3D frame and shrinks the
 * rectangle it was given, so that nested calls stack frames inward; SeCoupent lets a painter skip
 * the rows outside the clip. TBevelLabel draws one centred, framed box through PeindreCase, and
 * TBevelLabels calls the same routine once per row, placing each row with RectLigne so that row 0
 * sits at the bottom. Each row setter repaints only its own row. TMasqueEtages has to recolour
 * every row after each SetCount, because SetCount resets all rows.
 */
#include "supervision/DessinSuperviseur.h"

#include <algorithm>

#include "platform/rtl/Text.h"

namespace {

// Light edges go on the left and top and dark edges on the right and bottom; a lowered cut swaps
// them. After drawing, r shrinks by one pixel on each side, so that 0,0,28,18 becomes 1,1,27,17.
// bvSpace draws nothing but still shrinks r, and bvNone leaves r unchanged.
void Cadre(TCanvas& c, TRect& r, TBevelCut coupe) {
  if (coupe == bvNone) return;
  TColor clair = clBtnHighlight, sombre = clBtnShadow;
  if (coupe == bvLowered) std::swap(clair, sombre);
  if (coupe != bvSpace) {
    c.Pen.Style = psSolid;
    c.Pen.Width = 1;
    c.Pen.Color = clair;
    // Right and Bottom are exclusive, so the last column and row drawn are Right-1 and Bottom-1.
    c.MoveTo(r.Left, r.Bottom - 1);
    c.LineTo(r.Left, r.Top);
    c.LineTo(r.Right - 1, r.Top);
    c.Pen.Color = sombre;
    c.LineTo(r.Right - 1, r.Bottom - 1);
    c.LineTo(r.Left, r.Bottom - 1);
  }
  r = Rect(r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1);
}

// The comparisons are strict and the right and bottom edges are exclusive, so rows that only touch
// along an edge do not count as meeting.
bool SeCoupent(const TRect& a, const TRect& b) {
  return a.Left < b.Right && b.Left < a.Right && a.Top < b.Bottom && b.Top < a.Bottom;
}

}  // namespace

void EnregistrerClassesSupervision() {
  RegisterComponentClass<TExScrollBox>("TExScrollBox");
  RegisterComponentClass<TBackPanel>("TBackPanel");
  RegisterComponentClass<TBevelLabel>("TBevelLabel");
  RegisterComponentClass<TBevelLabels>("TBevelLabels");
  RegisterComponentClass<TMasqueEtages>("TMasqueEtages");
}

// ------------------------------------------------------------- TExScrollBox

TExScrollBox::TExScrollBox(TComponent* owner) : TScrollBox(owner) {
  OnResize = [this](TComponent*) {
    // What it holds is measured against its new size: no scroll bar for
    // room it no longer lacks.
    UpdateExtent();
    if (OnAligne) OnAligne(this);
  };
}

// --------------------------------------------------------------- TBackPanel

TBackPanel::TBackPanel(TComponent* owner) : TPanel(owner) {
  OnPaint = [this](TComponent*) { Peindre(); };
}

void TBackPanel::SetImage(const TBitmap* image) {
  image_ = image;
  Invalidate();
}

void TBackPanel::SetPersoPeinture(bool perso) {
  if (perso == perso_) return;
  perso_ = perso;
  Invalidate();
}

void TBackPanel::Peindre() {
  if (!perso_ || !image_ || image_->Empty()) return;
  // Each bevel that is present adds BevelWidth, and a single border adds 1. For example, a raised
  // outer bevel of width 2 plus a single border gives 3, so a 100x50 panel has an inside of
  // 3,3,97,47.
  int bord = (BevelOuter() != bvNone ? BevelWidth() : 0) + (BevelInner() != bvNone ? BevelWidth() : 0) +
             (BorderStyle() == bsSingleBorder ? 1 : 0);
  TRect dedans = Rect(bord, bord, Width() - bord, Height() - bord);
  TRect clip = Canvas().ClipRect();
  // This is the part of the inside that the clip asks for; when it is empty, there is nothing to
  // tile.
  TRect r = Rect(std::max(dedans.Left, clip.Left), std::max(dedans.Top, clip.Top), std::min(dedans.Right, clip.Right),
                 std::min(dedans.Bottom, clip.Bottom));
  if (r.Width() <= 0 || r.Height() <= 0) return;
  // Tiles keep their place whatever part is repainted.
  Canvas().TileDraw(dedans, *image_);
}

// -------------------------------------------------------------- TBevelLabel

TBevelLabel::TBevelLabel(TComponent* owner) : TGraphicControl(owner) { SetBounds(0, 0, 28, 18); }

void TBevelLabel::SetText(const std::string& text) {
  if (text == GetText()) return;
  TGraphicControl::SetText(text);
  Invalidate();
}

// The outer frame is drawn first and the inner frame inside it. Each frame takes one pixel per
// side, so with both frames a 28x18 box leaves a 24x14 area for the text. Centring uses integer
// division, so text wider than the area starts to the left of it.
void TBevelLabel::PeindreCase(const TRect& case_, const std::string& texte, TColor fond, TColor encre,
                              bool transparent) {
  TCanvas& c = Canvas();
  TRect r = case_;
  // Ink and ground set together: the canvas resolves them as one pair.
  c.Font.Assign(Font());
  c.Font.SetColor(encre);
  c.Brush.Color = fond;
  if (!transparent) {
    c.Brush.Style = bsSolid;
    c.FillRect(r);
  }
  Cadre(c, r, BevelOuter);
  Cadre(c, r, BevelInner);
  if (texte.empty()) return;
  // A clear brush keeps the text from painting its own background over the fill and the frames.
  c.Brush.Style = bsClear;
  int w = c.TextWidth(texte), h = c.TextHeight(texte);
  c.TextOut(r.Left + (r.Width() - w) / 2, r.Top + (r.Height() - h) / 2, texte);
}

void TBevelLabel::Paint() { PeindreCase(ClientRect(), GetText(), Color(), Font().Color(), Transparent); }

const TPropertyTable& TBevelLabel::Properties() const {
  const std::vector<const char*> coupes = {"bvNone", "bvLowered", "bvRaised", "bvSpace"};
  // The table is built once, on the first call, with TControl's table as its base.
  static const TPropertyTable table(&TControl::Properties(),
                                    {{"BevelInner", EnumField(&TBevelLabel::BevelInner, coupes)},
                                     {"BevelOuter", EnumField(&TBevelLabel::BevelOuter, coupes)},
                                     {"Transparent", Field(&TBevelLabel::Transparent)}},
                                    RepaintAfterProperty);
  return table;
}

// ------------------------------------------------------------- TBevelLabels

TBevelLabels::TBevelLabels(TComponent* owner) : TBevelLabel(owner) { lignes_.resize(1); }

void TBevelLabels::SetCount(int n) {
  // The control always keeps at least one row. assign resets every row's text, colours and
  // visibility. The bottom edge stays where it was: with n=3 and HauteurLigne 18 the height is 66,
  // so a bottom at 200 gives a top of 134.
  n = std::max(n, 1);
  int bas = Top() + Height();
  lignes_.assign(size_t(n), TLigne{});
  SetBounds(Left(), bas - ((n - 1) * HAUTEUR_ETAGE + HauteurLigne), Width(), (n - 1) * HAUTEUR_ETAGE + HauteurLigne);
  Invalidate();
}

TRect TBevelLabels::RectLigne(int i) const {
  // With Count 3, row 0 starts at 48 and row 2 at 0. With HauteurLigne 18, each row leaves a
  // 6-pixel gap below the next one up.
  int haut = (Count() - 1 - i) * HAUTEUR_ETAGE;
  return Rect(0, haut, Width(), haut + HauteurLigne);
}

int TBevelLabels::LigneEn(int y) const {
  // Points that fall in the gaps between rows give -1.
  for (int i = 0; i < Count(); ++i) {
    TRect r = RectLigne(i);
    if (y >= r.Top && y < r.Bottom) return i;
  }
  return -1;
}

void TBevelLabels::SetTexteLigne(int i, const std::string& texte) {
  // Indexes out of range and unchanged values are ignored, so nothing is repainted needlessly.
  if (i < 0 || i >= Count() || lignes_[size_t(i)].Texte == texte) return;
  lignes_[size_t(i)].Texte = texte;
  InvalidateRect(RectLigne(i));
}

void TBevelLabels::SetLigneVisible(int i, bool visible) {
  if (i < 0 || i >= Count() || lignes_[size_t(i)].Visible == visible) return;
  lignes_[size_t(i)].Visible = visible;
  InvalidateRect(RectLigne(i));
}

void TBevelLabels::SetCouleursLigne(int i, TColor fond, TColor encre) {
  if (i < 0 || i >= Count()) return;
  TLigne& l = lignes_[size_t(i)];
  if (l.Fond == fond && l.Encre == encre) return;
  l.Fond = fond;
  l.Encre = encre;
  InvalidateRect(RectLigne(i));
}

void TBevelLabels::Paint() {
  TRect clip = Canvas().ClipRect();
  for (int i = 0; i < Count(); ++i) {
    const TLigne& l = lignes_[size_t(i)];
    TRect r = RectLigne(i);
    if (!l.Visible || !SeCoupent(r, clip)) continue;
    // A row with no ground colour of its own takes the label's colour and its Transparent flag; a
    // row with its own ground colour is always painted opaque.
    bool transparent = l.Fond == clNone ? Transparent : false;
    PeindreCase(r, l.Texte, l.Fond == clNone ? Color() : l.Fond, l.Encre == clNone ? Font().Color() : l.Encre,
                transparent);
  }
}

// ------------------------------------------------------------ TMasqueEtages

TMasqueEtages::TMasqueEtages(TComponent* owner) : TBevelLabels(owner) {
  // The row height equals the row spacing, so the rows touch with no gaps.
  HauteurLigne = HAUTEUR_ETAGE;
  Transparent = false;
  SetBounds(0, 0, 10, HAUTEUR_ETAGE);
}

void TMasqueEtages::SetCount(int n) {
  TBevelLabels::SetCount(n);
  // The colours must be applied after the base SetCount, which has reset every row to visible with
  // no colours.
  for (int i = 0; i < Count(); ++i) Colorer(i);
}

void TMasqueEtages::Colorer(int ligne) {
  // Without CouleurLigne every row is hidden. Otherwise a clNone row is hidden and any other row
  // is shown with that ground and black ink.
  TColor c = CouleurLigne ? CouleurLigne(ligne) : clNone;
  SetLigneVisible(ligne, c != clNone);
  if (c != clNone) SetCouleursLigne(ligne, c, clBlack);
}
