#pragma once
// Panels, pictures and shapes, the owner-drawn paint box, the bitmap and
// speed buttons, and the spin edit.
//
// A spin edit's Value set in code fires OnChange when it changes (kept
// within MinValue..MaxValue unless both are equal). A number the user types
// becomes the Value, and fires OnChange, only once taken over whole: on
// Enter, on leaving the box, or at a step of the arrows or the wheel: a
// number past MinValue or MaxValue then becomes that limit, a text that is
// no number puts the Value back; until then the box shows what is typed.
// Escape puts the Value back in the box. A speed button's Down set in code
// fires nothing.
#include <string>

#include "platform/forms/StdCtrls.h"

enum TBevelCut { bvNone, bvLowered, bvRaised, bvSpace };
enum TBorderStyle {
  bsNoBorder,
  bsSingleBorder
};  // a panel's BorderStyle: bsNone / bsSingle in form files

class TPanel : public TWinControl {
public:
  explicit TPanel(TComponent* owner);
  void SetText(const std::string& text) override;
  TBevelCut BevelInner() const { return bevelInner_; }
  void SetBevelInner(TBevelCut b);
  TBevelCut BevelOuter() const { return bevelOuter_; }
  void SetBevelOuter(TBevelCut b);
  int BevelWidth() const { return bevelWidth_; }
  void SetBevelWidth(int w);
  TBorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TBorderStyle s);
  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment a);
  // Painting on top of the panel's own (background, bevels, caption).
  TCanvas& Canvas() { return canvas_; }
  TNotifyEvent OnPaint;
  TRect AlignRect() const override;
  const TPropertyTable& Properties() const override;

protected:
  void ColorChanged() override;

private:
  int Inset() const;
  TCanvas canvas_;
  TBevelCut bevelInner_ = bvNone;
  TBevelCut bevelOuter_ = bvRaised;
  int bevelWidth_ = 1;
  TBorderStyle borderStyle_ = bsNoBorder;
  TAlignment alignment_ = taCenter;
};

// Draws nothing of its own: its OnPaint draws on Canvas.
class TPaintBox : public TGraphicControl {
public:
  explicit TPaintBox(TComponent* owner);
  const TPropertyTable& Properties() const override;
};

class TImage : public TGraphicControl {
public:
  explicit TImage(TComponent* owner);
  TPicture& Picture() { return picture_; }
  bool Stretch = false;
  bool Center = false;
  bool Proportional = false;
  bool Transparent = false;
  const TPropertyTable& Properties() const override;

protected:
  void Paint() override;
  // To its picture's size (AutoSize).
  void AdjustSize() override;

private:
  TPicture picture_;
};

enum TShapeType { stRectangle, stSquare, stRoundRect, stRoundSquare, stEllipse, stCircle };

class TShape : public TGraphicControl {
public:
  explicit TShape(TComponent* owner);
  TShapeType Shape() const { return shape_; }
  void SetShape(TShapeType s);
  // Change them, then Invalidate.
  TPen& Pen() { return pen_; }
  TBrush& Brush() { return brush_; }
  const TPropertyTable& Properties() const override;

protected:
  void Paint() override;

private:
  TShapeType shape_ = stRectangle;
  TPen pen_;
  TBrush brush_;
};

enum TBevelShape { bsBox, bsFrame, bsTopLine, bsBottomLine, bsLeftLine, bsRightLine, bsSpacer };
enum TBevelStyle { bsLowered, bsRaised };

class TBevel : public TGraphicControl {
public:
  explicit TBevel(TComponent* owner);
  TBevelShape Shape = bsBox;
  TBevelStyle Style = bsLowered;
  const TPropertyTable& Properties() const override;

protected:
  void Paint() override;
};

enum TBitBtnKind {
  bkCustom,
  bkOK,
  bkCancel,
  bkHelp,
  bkYes,
  bkNo,
  bkClose,
  bkAbort,
  bkRetry,
  bkIgnore,
  bkAll
};
enum TButtonLayout { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };

// A button with a picture; its Kind gives a caption and a ModalResult.
class TBitBtn : public TButton {
public:
  explicit TBitBtn(TComponent* owner);
  TBitBtnKind Kind() const { return kind_; }
  void SetKind(TBitBtnKind kind);
  TBitmap& Glyph() { return glyph_; }
  // Shows the glyph again after it was changed.
  void GlyphChanged();
  TButtonLayout Layout = blGlyphLeft;
  int NumGlyphs = 1;
  const TPropertyTable& Properties() const override;

private:
  TBitBtnKind kind_ = bkCustom;
  TBitmap glyph_;
};

class TSpeedButton : public TControl {
public:
  explicit TSpeedButton(TComponent* owner);
  void SetText(const std::string& text) override;
  // Buttons of one GroupIndex (not 0) and parent stay down one at a time.
  bool Down() const { return down_; }
  void SetDown(bool down);
  int GroupIndex = 0;
  bool AllowAllUp = false;
  bool Flat() const;
  void SetFlat(bool flat);
  TBitmap& Glyph() { return glyph_; }
  void GlyphChanged();
  void Click() override;
  const TPropertyTable& Properties() const override;

protected:
  bool ClicksFromMouse() const override { return false; }

private:
  bool down_ = false;
  TBitmap glyph_;
};

class TSpinEdit : public TWinControl {
public:
  explicit TSpinEdit(TComponent* owner);
  // The value last set or taken over from the box.
  int Value() const { return value_; }
  // Kept within MinValue..MaxValue; fires OnChange when the value changes.
  void SetValue(int value);
  // A value as something outside holds it (a device), shown as it is even
  // beyond the limits; what the user types or steps to stays within them.
  void SetValueAsHeld(int value);
  // The widget shows the range and the value; a text typed since is dropped.
  void ShowValue();
  int MinValue() const { return min_; }
  void SetMinValue(int v);
  int MaxValue() const { return max_; }
  void SetMaxValue(int v);
  int Increment() const;
  void SetIncrement(int v);
  std::string GetText() const override;
  void SetText(const std::string& text) override;
  const TPropertyTable& Properties() const override;
  // A number typed and not taken over yet becomes the value, as Enter
  // makes it (OnChange when it changes); a text that is no number is dropped.
  void TakeTypedValue();

private:
  int Checked(int v) const;
  int value_ = 0;
  int min_ = 0;
  int max_ = 0;
};

// A form file's picture or glyph bytes (a length and a bitmap file, or a
// class name and its data) into a bitmap; false when none can be made.
bool LoadPictureData(TBitmap& bitmap, const std::string& bytes);
