#pragma once
// The supervision's pictures, drawn in code: cars with their doors, landing
// and car buttons lit and unlit, fire, "OK", "INTERDIT", the red and green
// dots and the three background tiles. Drawn straight onto a canvas (the
// corners stay transparent) or rendered once into a bitmap.
#include "platform/forms/Graphics.h"

enum TImageSuperviseur {
  // Two-door cars: door A open/closed, then door B open/closed.
  isCab2POO, isCab2POF, isCab2PFO, isCab2PFF,
  isCab1PO, isCab1PF,
  isPalM1, isPalM0, isPalD1, isPalD0,  // landing up lit/unlit, down lit/unlit
  isCab1, isCab0,                      // car button lit/unlit
  isFeux, isOk, isInterdit,
  isPointRouge, isPointVert,
  isFondGroupe, isFondAscenseur, isFondBande,
};

// Width and height of a picture: cars 24 x 20, buttons and marks 16 x 16,
// dots 10 x 10, background tiles 32 x 32.
TPoint TailleImage(TImageSuperviseur image);
// Draws the picture with its top-left corner at (x, y).
void DessinerImage(TCanvas& canvas, TImageSuperviseur image, int x, int y);
// The picture in a bitmap of its size, on `fond` where it draws nothing.
TBitmap BitmapImage(TImageSuperviseur image, TColor fond = clSilver);
// The car picture for the doors: two-door cars by (door A, door B).
TImageSuperviseur ImageCabine(bool deuxFaces, bool porteA, bool porteB);
