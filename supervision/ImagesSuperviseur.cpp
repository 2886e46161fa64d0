/*
 * Draws every supervision picture with canvas primitives. DessinerImage sends each enumerator to a
 * small routine with its own colours and geometry. TailleImage gives the box that routine fills,
 * and BitmapImage fills a bitmap of that size with a background before drawing into it. Each
 * routine sets pen and brush through Remplir before drawing, so nothing left on the canvas by an
 * earlier picture changes the next one. ImageCabine maps door states to the car enumerators.
 */
#include "supervision/ImagesSuperviseur.h"

namespace {

constexpr TColor kCadre = 0x303030, kAcier = 0xB08A5A /* steel blue */, kLumiere = 0x9DE8FF /* warm light */,
                 kAllume = 0x00A5FF /* amber */, kEteint = 0x909090, kNoir = 0x000000, kBlanc = 0xFFFFFF;

// Sets pen style and width as well as colours, so every shape starts with a solid 1-pixel outline
// and a solid fill, whatever the canvas held.
void Remplir(TCanvas& c, TColor plume, TColor fond) {
  c.Pen.Color = plume;
  c.Pen.Style = psSolid;
  c.Pen.Width = 1;
  c.Brush.Color = fond;
  c.Brush.Style = bsSolid;
}

// A car: frame, cabin light, and for each door either the two leaves closed
// across the opening or slid aside.
void Cabine(TCanvas& c, int x, int y, int portes, bool ouverteA, bool ouverteB) {
  Remplir(c, kCadre, kLumiere);
  c.Rectangle(x, y, x + 24, y + 20);
  // A single door spans the whole 20-pixel opening; two doors take 10 pixels each, side by side
  // from x + 2.
  int largeur = portes == 1 ? 20 : 10;
  for (int p = 0; p < portes; ++p) {
    int gauche = x + 2 + p * 10;
    bool ouverte = p == 0 ? ouverteA : ouverteB;
    Remplir(c, kCadre, kAcier);
    if (ouverte) {
      // Open: only a 3-pixel leaf shows at each side of the door's span.
      c.Rectangle(gauche, y + 2, gauche + 3, y + 18);
      c.Rectangle(gauche + largeur - 3, y + 2, gauche + largeur, y + 18);
    } else {
      // Closed: the left half reaches one pixel past the middle, over the right half's edge, so no
      // gap shows between the leaves.
      c.Rectangle(gauche, y + 2, gauche + largeur / 2 + 1, y + 18);
      c.Rectangle(gauche + largeur / 2, y + 2, gauche + largeur, y + 18);
    }
  }
}

void Triangle(TCanvas& c, int x, int y, bool haut, TColor couleur) {
  Remplir(c, couleur, couleur);
  // Both arrows stay within the 16-pixel circle that BoutonPalier draws first.
  if (haut) c.Polygon({{x + 8, y + 4}, {x + 12, y + 10}, {x + 4, y + 10}});
  else c.Polygon({{x + 4, y + 6}, {x + 12, y + 6}, {x + 8, y + 12}});
}

void BoutonPalier(TCanvas& c, int x, int y, bool haut, bool allume) {
  Remplir(c, kCadre, allume ? kAllume : kEteint);
  c.Ellipse(x, y, x + 16, y + 16);
  // The arrow contrasts with the button: white on a lit one, black on an unlit one.
  Triangle(c, x, y, haut, allume ? kBlanc : kNoir);
}

void BoutonCabine(TCanvas& c, int x, int y, bool allume) {
  Remplir(c, kCadre, allume ? kAllume : kEteint);
  c.RoundRect(x, y, x + 16, y + 16, 5, 5);
  Remplir(c, allume ? kBlanc : 0x606060, allume ? kBlanc : 0x606060);
  c.Ellipse(x + 5, y + 5, x + 11, y + 11);
}

void Feu(TCanvas& c, int x, int y) {
  Remplir(c, 0x0000C0, 0x0000FF);
  c.Polygon({{x + 8, y + 1}, {x + 13, y + 7}, {x + 14, y + 12}, {x + 11, y + 15}, {x + 5, y + 15}, {x + 2, y + 12},
             {x + 3, y + 7}});
  Remplir(c, 0x00D7FF, 0x00D7FF);
  // The smaller inner flame is drawn over the outer one, so it must come second.
  c.Polygon({{x + 8, y + 6}, {x + 11, y + 11}, {x + 9, y + 14}, {x + 7, y + 14}, {x + 5, y + 11}});
}

void Ok(TCanvas& c, int x, int y) {
  Remplir(c, 0x006000, 0x00B000);
  c.Ellipse(x, y, x + 16, y + 16);
  // The tick needs a 2-pixel pen, and the width goes back to 1 afterwards.
  c.Pen.Color = kBlanc;
  c.Pen.Width = 2;
  c.Polyline({{x + 4, y + 8}, {x + 7, y + 11}, {x + 12, y + 5}});
  c.Pen.Width = 1;
}

void Interdit(TCanvas& c, int x, int y) {
  Remplir(c, 0x000090, 0x0000E0);
  c.Ellipse(x, y, x + 16, y + 16);
  Remplir(c, kBlanc, kBlanc);
  c.Rectangle(x + 3, y + 7, x + 13, y + 10);
}

void Point(TCanvas& c, int x, int y, TColor couleur) {
  Remplir(c, kCadre, couleur);
  c.Ellipse(x, y, x + 10, y + 10);
}

// Background tiles: a plain tone with a light pattern, so that the panels
// read as surfaces without pulling the eye from the lamps.
void Fond(TCanvas& c, int x, int y, TColor base, TColor trait, int pas, bool vertical) {
  Remplir(c, base, base);
  // The tile is filled whole before the lines; pas 8 then gives lines at 0, 8, 16 and 24, and pas
  // 4 gives eight lines.
  c.FillRect(Bounds(x, y, 32, 32));
  c.Pen.Color = trait;
  for (int i = 0; i < 32; i += pas) {
    if (vertical) {
      c.MoveTo(x + i, y);
      c.LineTo(x + i, y + 32);
    } else {
      c.MoveTo(x, y + i);
      c.LineTo(x + 32, y + i);
    }
  }
}

}  // namespace

TPoint TailleImage(TImageSuperviseur image) {
  // Relies on the enum order: every enumerator up to isCab1PF is a car and every one from
  // isFondGroupe on is a tile. A new picture must go where these ranges give it the right size.
  if (image <= isCab1PF) return {24, 20};
  if (image == isPointRouge || image == isPointVert) return {10, 10};
  if (image >= isFondGroupe) return {32, 32};
  return {16, 16};
}

TImageSuperviseur ImageCabine(bool deuxFaces, bool porteA, bool porteB) {
  if (!deuxFaces) return porteA ? isCab1PO : isCab1PF;
  static const TImageSuperviseur images[4] = {isCab2PFF, isCab2PFO, isCab2POF, isCab2POO};
  // Door A open counts 2 and door B open counts 1: A open with B closed gives index 2, isCab2POF.
  return images[(porteA ? 2 : 0) + (porteB ? 1 : 0)];
}

void DessinerImage(TCanvas& c, TImageSuperviseur image, int x, int y) {
  switch (image) {
    case isCab2POO: Cabine(c, x, y, 2, true, true); break;
    case isCab2POF: Cabine(c, x, y, 2, true, false); break;
    case isCab2PFO: Cabine(c, x, y, 2, false, true); break;
    case isCab2PFF: Cabine(c, x, y, 2, false, false); break;
    // Single-door cars ignore door B.
    case isCab1PO: Cabine(c, x, y, 1, true, false); break;
    case isCab1PF: Cabine(c, x, y, 1, false, false); break;
    case isPalM1: BoutonPalier(c, x, y, true, true); break;
    case isPalM0: BoutonPalier(c, x, y, true, false); break;
    case isPalD1: BoutonPalier(c, x, y, false, true); break;
    case isPalD0: BoutonPalier(c, x, y, false, false); break;
    case isCab1: BoutonCabine(c, x, y, true); break;
    case isCab0: BoutonCabine(c, x, y, false); break;
    case isFeux: Feu(c, x, y); break;
    case isOk: Ok(c, x, y); break;
    case isInterdit: Interdit(c, x, y); break;
    case isPointRouge: Point(c, x, y, 0x0000FF); break;
    case isPointVert: Point(c, x, y, 0x00FF00); break;
    case isFondGroupe: Fond(c, x, y, 0x5A4A3A, 0x655443, 8, false); break;
    case isFondAscenseur: Fond(c, x, y, 0xC8C8C8, 0xBDBDBD, 4, true); break;
    case isFondBande: Fond(c, x, y, 0x8C7B6A, 0x96856F, 8, false); break;
  }
}

TBitmap BitmapImage(TImageSuperviseur image, TColor fond) {
  TPoint taille = TailleImage(image);
  TBitmap bitmap(taille.X, taille.Y);
  TCanvas& c = bitmap.Canvas();
  c.Brush.Color = fond;
  c.Brush.Style = bsSolid;
  // The background is painted first, so the corners outside a round button keep fond.
  c.FillRect(Rect(0, 0, taille.X, taille.Y));
  DessinerImage(c, image, 0, 0);
  return bitmap;
}
