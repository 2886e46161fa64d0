// Owner drawing: the canvas on a bitmap, and controls that paint through it.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/forms/ComCtrls.h"
#include "platform/forms/ExtCtrls.h"
#include "platform/forms/Forms.h"
#include "platform/forms/Graphics.h"
#include "tests/support/forms/TextContrast.h"

namespace {

TEST(Colors, SystemAndNamedColoursResolve) {
  // clRed resolves to 0x0000FF, so red sits in the low byte of a TColor.
  EXPECT_EQ(ColorToRGB(clRed), 0x0000FF);
  EXPECT_EQ(ColorToRGB(clBtnFace), RGB(240, 240, 240));
  EXPECT_EQ(ColorToRGB(clWindow), clWhite);
  TColor c = 0;
  EXPECT_TRUE(IdentToColor("clBtnFace", c));
  EXPECT_EQ(c, clBtnFace);
  EXPECT_EQ(ColorToString(clNavy), "clNavy");
  // A colour with no name is written as its decimal value.
  EXPECT_EQ(ColorToString(12648447), "12648447");
}

// What owner drawing paints on a dark desktop: a brush and the font's text
// on it come from one theme, the desktop's when both are system colours,
// as designed when either is a colour of its own.
TEST(Colors, ABrushAndTheTextOnItAreOnePairOnADarkDesktop) {
  // Every case below draws with the dark palette active.
  UseDesktopPalette(TDesktopPalette::Dark);
  const TColor fondSombre = RGB(0x35, 0x35, 0x35), texteSombre = RGB(0xF2, 0xF2, 0xF2);
  struct Cas {
    const char* nom;
    TColor brosse, encre;
    TColor fond, texte;
  } cas[] = {
      {"both the theme's", clBtnFace, clWindowText, fondSombre, texteSombre},
      {"a ground of its own", clLime, clWindowText, clLime, clBlack},
      {"an ink of its own", clBtnFace, clBlack, RGB(240, 240, 240), clBlack},
      {"both its own", clNavy, clWhite, clNavy, clWhite},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    TBitmap bmp(80, 30);
    TCanvas& cv = bmp.Canvas();
    cv.Brush.Color = c.brosse;
    cv.Font.SetColor(c.encre);
    cv.Font.SetHeight(-24);
    cv.Font.SetStyle(fsBold);
    cv.FillRect(Rect(0, 0, 80, 30));
    cv.TextOut(2, 0, "IIII");
    // The bottom-right corner lies outside the text, so it shows the brush ground.
    EXPECT_EQ(bmp.Pixel(79, 29), c.fond);
    // Contrast is at least 1, the ratio of a colour to itself, so 1 is the floor of the search.
    double meilleur = 1;
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 80; ++x) meilleur = std::max(meilleur, ContrastRatio(bmp.Pixel(x, y), c.fond));
    // The best-contrasting pixel of the bold 24-pixel text must reach the full text-on-ground
    // ratio. Anti-aliasing alone would fall short of it.
    EXPECT_NEAR(meilleur, ContrastRatio(c.texte, c.fond), 0.01);
  }
}

TEST(Canvas, DrawsIntoABitmap) {
  TBitmap bmp(40, 30);
  TCanvas& c = bmp.Canvas();
  c.Brush.Color = clRed;
  c.FillRect(Rect(0, 0, 10, 10));
  EXPECT_EQ(bmp.Pixel(9, 9), clRed);
  // FillRect excludes the right and bottom edges, so (10,10) keeps a new bitmap's white.
  EXPECT_EQ(bmp.Pixel(10, 10), clWhite) << "right and bottom edges are outside";

  c.Pen.Color = clBlue;
  c.Brush.Color = clLime;
  // The pen outline lies on the inner edge, columns 20 through 29. The brush fills inside, and
  // column 30 is untouched.
  c.Rectangle(20, 0, 30, 10);
  EXPECT_EQ(bmp.Pixel(20, 0), clBlue);
  EXPECT_EQ(bmp.Pixel(29, 9), clBlue);
  EXPECT_EQ(bmp.Pixel(25, 5), clLime);
  EXPECT_EQ(bmp.Pixel(30, 5), clWhite);

  c.Pen.Color = clBlack;
  c.MoveTo(0, 20);
  c.LineTo(39, 20);
  EXPECT_EQ(bmp.Pixel(15, 20), clBlack);
  // LineTo leaves the pen position at the end point.
  EXPECT_EQ(c.PenPos(), (TPoint{39, 20}));
  c.Polyline({{0, 25}, {10, 25}, {10, 29}});
  EXPECT_EQ(bmp.Pixel(5, 25), clBlack);
  // Each Polyline segment is drawn, including the vertical one down column 10.
  EXPECT_EQ(bmp.Pixel(10, 27), clBlack);
}

TEST(Canvas, TextHasAnExtentAndInk) {
  TBitmap bmp(100, 30);
  TCanvas& c = bmp.Canvas();
  c.Font.SetSize(12);
  EXPECT_GT(c.TextWidth("WW"), c.TextWidth("W"));
  EXPECT_GT(c.TextHeight("W"), 8);
  c.Brush.Style = bsClear;
  // With bsClear no background is filled, so every non-white pixel is the text's ink.
  c.TextOut(2, 2, "WWW");
  int ink = 0;
  for (int x = 0; x < 100; ++x)
    for (int y = 0; y < 30; ++y) ink += bmp.Pixel(x, y) != clWhite;
  EXPECT_GT(ink, 10);
  // TextOut advances the pen position by the text's width from its starting x.
  EXPECT_EQ(c.PenPos().X, 2 + c.TextWidth("WWW"));
}

TEST(Canvas, DrawsAndTilesBitmaps) {
  TBitmap tile(2, 2);
  tile.Canvas().Brush.Color = clNavy;
  tile.Canvas().FillRect(Rect(0, 0, 1, 1));
  TBitmap bmp(10, 10);
  // The 2x2 tile has only its top-left pixel navy, so drawing at (5,5) colours (5,5) alone.
  bmp.Canvas().Draw(5, 5, tile);
  EXPECT_EQ(bmp.Pixel(5, 5), clNavy);
  EXPECT_EQ(bmp.Pixel(6, 6), clWhite);
  // Tiling repeats the tile every 2 pixels, so (2,2) is a tile's corner and (3,3) is not.
  bmp.Canvas().TileDraw(Rect(0, 0, 4, 4), tile);
  EXPECT_EQ(bmp.Pixel(2, 2), clNavy);
  EXPECT_EQ(bmp.Pixel(3, 3), clWhite);
}

TEST(Bitmap, ReadsWhatItWrote) {
  TBitmap bmp(3, 2);
  bmp.Canvas().Brush.Color = clTeal;
  bmp.Canvas().FillRect(Rect(1, 0, 2, 1));
  TBitmap copy;
  // The bitmap is saved as PNG and read back into an empty bitmap, which takes on its size and
  // pixels.
  ASSERT_TRUE(copy.LoadFromStream(bmp.SaveToPng()));
  EXPECT_EQ(copy.Width(), 3);
  EXPECT_EQ(copy.Pixel(1, 0), clTeal);
  // Bytes that are not an image make LoadFromStream return false.
  EXPECT_FALSE(copy.LoadFromStream("not a picture"));
}

TEST(OwnerDrawing, StatusPanelAndPaintBoxPaintThroughTheirCanvas) {
  TForm form(nullptr);
  form.SetClientWidth(200);
  auto* status = new TStatusBar(&form);
  status->SetParent(&form);
  status->AddPanel()->Width = 50;
  // The first panel is 50 pixels wide. The second is owner-drawn, so OnDrawPanel is called for it
  // with its rectangle.
  status->AddPanel()->Style = psOwnerDraw;
  TRect drawn;
  status->OnDrawPanel = [&](TStatusBar* bar, TStatusPanel* panel, const TRect& r) {
    drawn = r;
    bar->Canvas().Brush.Color = clRed;
    bar->Canvas().FillRect(r);
  };
  auto* box = new TPaintBox(&form);
  box->SetParent(&form);
  box->SetBounds(0, 0, 20, 20);
  box->OnPaint = [&](TComponent*) {
    box->Canvas().Brush.Color = clBlue;
    box->Canvas().FillRect(Rect(0, 0, 10, 10));
  };
  form.Show();

  TBitmap bar = GetControlImage(status);
  // The rectangle handed to the handler is the same one PanelRect gives for panel 1.
  EXPECT_EQ(drawn, status->PanelRect(1));
  EXPECT_EQ(bar.Pixel(drawn.Left + 5, drawn.Top + 5), clRed);
  // (10,10) lies in the first panel, which the handler does not paint.
  EXPECT_NE(bar.Pixel(10, 10), clRed);

  // The paint box's handler filled only its top-left 10x10 corner.
  TBitmap painted = GetControlImage(box);
  EXPECT_EQ(painted.Pixel(5, 5), clBlue);
  EXPECT_NE(painted.Pixel(15, 15), clBlue);
}

TEST(OwnerDrawing, ShapeFillsWithItsBrush) {
  TForm form(nullptr);
  auto* shape = new TShape(&form);
  shape->SetParent(&form);
  shape->SetBounds(0, 0, 20, 20);
  shape->Brush().Color = clLime;
  shape->Pen().Color = clBlack;
  form.Show();
  TBitmap image = GetControlImage(shape);
  // The pen draws the border at (0,0) and the brush fills the inside.
  EXPECT_EQ(image.Pixel(0, 0), clBlack);
  EXPECT_EQ(image.Pixel(10, 10), clLime);
}

}  // namespace

#include "platform/forms/Printers.h"
#include "platform/rtl/Files.h"

namespace {

TEST(Printing, PagesGoToAPdfFileWhenOneIsNamed) {
  TPrinter printer;
  // Naming an output file sends the pages to a PDF file instead of a printer.
  printer.OutputFileName = std::string(getenv("HOME")) + "/page.pdf";
  ASSERT_TRUE(printer.BeginDoc());
  EXPECT_GT(printer.PageWidth(), 0);
  printer.Canvas().TextOut(100, 100, "Liste des erreurs");
  printer.NewPage();
  // NewPage advances the page count from 1 to 2.
  EXPECT_EQ(printer.PageNumber(), 2);
  printer.EndDoc();
  EXPECT_FALSE(printer.Printing());
  std::string pdf = ReadFileBytes(printer.OutputFileName).value_or("");
  // The written file starts with the PDF signature.
  EXPECT_EQ(pdf.substr(0, 4), "%PDF");
}

}  // namespace
