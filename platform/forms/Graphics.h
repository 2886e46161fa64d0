#pragma once
// Colours, fonts, pens, brushes, bitmaps and the canvas that owner-drawn
// controls, the status bar's panels and printing paint with.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// 0x00BBGGRR, or a system colour (0x80000000 | the Windows colour index),
// or one of the two markers clNone / clDefault.
using TColor = int32_t;

constexpr TColor clBlack = 0x000000, clMaroon = 0x000080, clGreen = 0x008000, clOlive = 0x008080,
                 clNavy = 0x800000, clPurple = 0x800080, clTeal = 0x808000, clGray = 0x808080,
                 clSilver = 0xC0C0C0, clRed = 0x0000FF, clLime = 0x00FF00, clYellow = 0x00FFFF,
                 clBlue = 0xFF0000, clFuchsia = 0xFF00FF, clAqua = 0xFFFF00, clWhite = 0xFFFFFF,
                 clMoneyGreen = 0xC0DCC0, clSkyBlue = 0xF0CAA6, clCream = 0xF0FBFF,
                 clMedGray = 0xA4A0A0, clLtGray = 0xC0C0C0, clDkGray = 0x808080;
constexpr TColor clSystemColor = TColor(0x80000000);
constexpr TColor clScrollBar = clSystemColor | 0, clBackground = clSystemColor | 1,
                 clActiveCaption = clSystemColor | 2, clInactiveCaption = clSystemColor | 3,
                 clMenu = clSystemColor | 4, clWindow = clSystemColor | 5,
                 clWindowFrame = clSystemColor | 6, clMenuText = clSystemColor | 7,
                 clWindowText = clSystemColor | 8, clCaptionText = clSystemColor | 9,
                 clActiveBorder = clSystemColor | 10, clInactiveBorder = clSystemColor | 11,
                 clAppWorkSpace = clSystemColor | 12, clHighlight = clSystemColor | 13,
                 clHighlightText = clSystemColor | 14, clBtnFace = clSystemColor | 15,
                 clBtnShadow = clSystemColor | 16, clGrayText = clSystemColor | 17,
                 clBtnText = clSystemColor | 18, clInactiveCaptionText = clSystemColor | 19,
                 clBtnHighlight = clSystemColor | 20, cl3DDkShadow = clSystemColor | 21,
                 cl3DLight = clSystemColor | 22, clInfoText = clSystemColor | 23,
                 clInfoBk = clSystemColor | 24;
constexpr TColor clNone = 0x1FFFFFFF, clDefault = 0x20000000;

// The 0x00BBGGRR value a colour paints with (system colours resolved to the
// classic Windows scheme).
TColor ColorToRGB(TColor color);
inline TColor RGB(int r, int g, int b) {
  return TColor((r & 255) | (g & 255) << 8 | (b & 255) << 16);
}
inline int GetRValue(TColor c) {
  return c & 255;
}
inline int GetGValue(TColor c) {
  return (c >> 8) & 255;
}
inline int GetBValue(TColor c) {
  return (c >> 16) & 255;
}
// "clBtnFace" <-> its value; false / "" when the name or value has none.
bool IdentToColor(const std::string& ident, TColor& color);
std::string ColorToIdent(TColor color);
// A colour as a form file writes it: its name when it has one, else a number.
std::string ColorToString(TColor color);
// The colour of the screen pixel under the mouse pointer; none where the
// display does not let a program read it (no screen, a display server that
// refuses).
std::optional<TColor> ScreenColorAtCursor();

struct TPoint {
  int X = 0, Y = 0;
  bool operator==(const TPoint&) const = default;
};

struct TRect {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
  int Width() const { return Right - Left; }
  int Height() const { return Bottom - Top; }
  bool operator==(const TRect&) const = default;
};
inline TRect Rect(int l, int t, int r, int b) {
  return TRect{l, t, r, b};
}
inline TRect Bounds(int l, int t, int w, int h) {
  return TRect{l, t, l + w, t + h};
}

enum TFontStyle { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
using TFontStyles = unsigned;  // or-ed TFontStyle

// A font; OnChange tells the control or canvas using it to apply it again.
class TFont {
public:
  const std::string& Name() const { return name_; }
  void SetName(const std::string& name);
  // Points; Height is the same size as a negative height in pixels of the
  // device the font draws on: 96 a inch for windows and pictures, the
  // printer's own resolution on a printer's canvas.
  int Size() const { return size_; }
  void SetSize(int size);
  int Height() const;
  void SetHeight(int height);
  int PixelsPerInch() const { return pixelsPerInch_; }
  void SetPixelsPerInch(int pixelsPerInch);
  TFontStyles Style() const { return style_; }
  void SetStyle(TFontStyles style);
  TColor Color() const { return color_; }
  void SetColor(TColor color);
  // Name, size in points, style and colour; the resolution stays the one
  // of the device this font draws on.
  void Assign(const TFont& other);

  std::function<void()> OnChange;

private:
  void Changed();
  std::string name_ = "MS Sans Serif";
  int size_ = 8;
  int pixelsPerInch_ = 96;
  TFontStyles style_ = 0;
  TColor color_ = clWindowText;
};

enum TPenStyle { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear };
class TPen {
public:
  TColor Color = clBlack;
  int Width = 1;
  TPenStyle Style = psSolid;
};

enum TBrushStyle {
  bsSolid,
  bsClear,
  bsHorizontal,
  bsVertical,
  bsFDiagonal,
  bsBDiagonal,
  bsCross,
  bsDiagCross
};
class TBrush {
public:
  TColor Color = clWhite;
  TBrushStyle Style = bsSolid;
};

class TCanvas;

// A picture in memory, 32 bits per pixel.
class TBitmap {
public:
  TBitmap();
  TBitmap(int width, int height);
  ~TBitmap();
  TBitmap(const TBitmap& other);
  TBitmap& operator=(const TBitmap& other);

  int Width() const;
  int Height() const;
  // Keeps what fits; new area white.
  void SetSize(int width, int height);
  bool Empty() const;
  // BMP, PNG (and what else the platform decodes) from bytes in memory or a
  // file; false when the data is no picture. JPEG pictures come decoded
  // through libjpeg (Jpeg.h).
  bool LoadFromStream(const std::string& bytes);
  bool LoadFromFile(const std::string& fileName);
  // PNG bytes.
  std::string SaveToPng() const;
  bool SaveToFile(const std::string& fileName) const;
  // Replaces the picture by width x height pixels of 0x00BBGGRR.
  void SetPixels(int width, int height, const std::vector<TColor>& pixels);
  TColor Pixel(int x, int y) const;

  // Draws onto the bitmap; valid while the bitmap lives.
  TCanvas& Canvas();

  struct Impl;
  Impl& Data() const { return *impl_; }

private:
  std::unique_ptr<Impl> impl_;
};

// The picture of an image control; holds a bitmap.
class TPicture {
public:
  TBitmap& Bitmap() { return bitmap_; }
  const TBitmap& Bitmap() const { return bitmap_; }
  int Width() const { return bitmap_.Width(); }
  int Height() const { return bitmap_.Height(); }
  bool LoadFromFile(const std::string& fileName);
  // BMP or PNG bytes (what the platform decodes); false when none.
  bool LoadFromStream(const std::string& bytes);
  void Assign(const TPicture& other);
  std::function<void()> OnChange;
  void Changed() {
    if (OnChange) OnChange();
  }

private:
  TBitmap bitmap_;
};

enum TAlignment { taLeftJustify, taRightJustify, taCenter };

// Drawing surface. A control's canvas is usable inside its OnPaint (or a
// status bar's OnDrawPanel); a bitmap's canvas at any time; a printer's
// between BeginDoc and EndDoc.
class TCanvas {
public:
  TCanvas();
  ~TCanvas();
  TCanvas(const TCanvas&) = delete;
  TCanvas& operator=(const TCanvas&) = delete;

  TPen Pen;
  TBrush Brush;
  TFont Font;

  TPoint PenPos() const { return penPos_; }
  void MoveTo(int x, int y);
  void LineTo(int x, int y);
  void Polyline(const std::vector<TPoint>& points);
  void Polygon(const std::vector<TPoint>& points);
  void Rectangle(int x1, int y1, int x2, int y2);
  void Rectangle(const TRect& r) { Rectangle(r.Left, r.Top, r.Right, r.Bottom); }
  void RoundRect(int x1, int y1, int x2, int y2, int rx, int ry);
  void Ellipse(int x1, int y1, int x2, int y2);
  // Brush only, right and bottom edges excluded.
  void FillRect(const TRect& r);
  void FrameRect(const TRect& r);
  // Text with its top-left corner at (x, y); the background is filled with
  // the brush unless the brush is bsClear.
  void TextOut(int x, int y, const std::string& text);
  void TextRect(const TRect& r, int x, int y, const std::string& text);
  int TextWidth(const std::string& text);
  int TextHeight(const std::string& text);
  // The bitmap at (x, y); StretchDraw fits it into the rectangle; TileDraw
  // repeats it over the rectangle.
  void Draw(int x, int y, const TBitmap& bitmap);
  void StretchDraw(const TRect& r, const TBitmap& bitmap);
  void TileDraw(const TRect& r, const TBitmap& bitmap);
  TColor Pixel(int x, int y) const;
  void SetPixel(int x, int y, TColor color);
  // The clip rectangle of what is being painted.
  TRect ClipRect() const;
  bool Active() const;

  struct Impl;
  Impl& Data() const { return *impl_; }

private:
  std::unique_ptr<Impl> impl_;
  TPoint penPos_;
};
