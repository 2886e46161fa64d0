/*
 * Implements the extra form controls: panels, paint boxes, images, shapes, bevels, bitmap and
 * speed buttons, and spin edits. Each control either draws itself or wraps a Qt widget, and each
 * has a static property table chained onto its base class's table, through which form files set
 * its fields. Picture bytes from a form file go through LoadPictureData, which strips the prefixes
 * written before the image and decodes it into a TBitmap. The image and both button kinds use it,
 * and the buttons then rebuild their icon in GlyphChanged. TSpinEdit keeps value_ and its limits
 * apart from the QSpinBox and pushes them to the widget through ShowValue with signals blocked, so
 * only the user's own edits fire Change.
 */
#include "ExtCtrls.h"

#include <QAbstractButton>
#include <QFocusEvent>
#include <QIcon>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QToolButton>
#include <algorithm>
#include <climits>
#include <functional>
#include <utility>

#include "platform/forms/Forms.h"
#include "platform/forms/Jpeg.h"
#include "platform/forms/Peers.h"
#include "platform/rtl/RuntimeTexts.h"
#include "platform/rtl/Text.h"

namespace {

// French and English forms of the message; %s takes the property name.
constexpr TTextPair kNoPicture = {"%s ne contient aucune image lisible par le programme",
                                  "%s holds no picture this platform reads"};

// A button's Glyph.Data: the picture's bytes as the form file holds them.
template <class C>
TPropertySetter GlyphData() {
  // A failed load raises EPropertyError naming Glyph.Data; on success the button rebuilds its icon
  // from the new bitmap.
  return With<C>([](C& button, const TFormValue& v, const std::string& n) {
    if (!LoadPictureData(button.Glyph(), v.AsString(n)))
      throw EPropertyError(RuntimeText(kNoPicture, {"Glyph.Data"}));
    button.GlyphChanged();
  });
}

// Shows a widget's events to a function before the widget has them; true
// keeps an event from the widget.
class TEventWatch : public QObject {
public:
  TEventWatch(QObject* parent, std::function<bool(QEvent*)> seen)
      : QObject(parent), seen_(std::move(seen)) {}
  // An exception from the function is reported and the event is then kept from the widget; Qt
  // never sees the exception.
  bool eventFilter(QObject*, QEvent* e) override {
    try {
      return seen_(e);
    } catch (...) {
      ReportCurrentException();
      return true;
    }
  }

private:
  std::function<bool(QEvent*)> seen_;
};

// A spin box that shows whatever is typed. Taken over, a number past a limit
// becomes that limit; a text that is no number gives the value back. Its
// limits are the box's own: the range of the widget may be wider, to show a
// value held outside them.
class TTypedSpinBox : public QSpinBox {
public:
  // Used only by fixup; the widget's own range is set apart, through setRange.
  void SetLimits(int low, int high) {
    low_ = low;
    high_ = high;
  }

protected:
  // Anything QSpinBox would reject is reported as Intermediate, so any text can stay in the box
  // while it is typed; Acceptable text stays Acceptable.
  QValidator::State validate(QString& text, int& pos) const override {
    QValidator::State state = QSpinBox::validate(text, pos);
    return state == QValidator::Acceptable ? state : QValidator::Intermediate;
  }
  // Only an optionally signed run of digits is rewritten; other text is left for QSpinBox to
  // refuse. With limits 0..100, "250" becomes "100" and "-5" becomes "0", while twenty 9s overflow
  // toLongLong, take LLONG_MAX by their sign, and clamp to 100.
  void fixup(QString& text) const override {
    static const QRegularExpression number(QStringLiteral("^\\s*([+-]?)(\\d+)\\s*$"));
    QRegularExpressionMatch m = number.match(text);
    if (!m.hasMatch()) return;
    bool ok = false;
    qlonglong v = (m.captured(1) + m.captured(2)).toLongLong(&ok);
    if (!ok) v = m.captured(1) == QStringLiteral("-") ? LLONG_MIN : LLONG_MAX;  // more digits than fit
    text = textFromValue(int(std::clamp<qlonglong>(v, low_, high_)));
  }

private:
  int low_ = INT_MIN;
  int high_ = INT_MAX;
};

// Draws width nested one-pixel rings, light on top and left and dark on bottom and right (swapped
// for bvLowered), shrinking r by one on each side per ring. bvSpace shrinks r without drawing and
// bvNone leaves it untouched, matching TPanel::Inset, which counts width for each bevel that is
// not bvNone.
void DrawBevel(QPainter& p, QRect& r, TBevelCut cut, int width) {
  if (cut == bvNone) return;
  QColor light = ToQColor(clBtnHighlight), dark = ToQColor(clBtnShadow);
  if (cut == bvLowered) std::swap(light, dark);
  for (int i = 0; i < width; ++i) {
    if (cut != bvSpace) {
      p.setPen(light);
      p.drawLine(r.left(), r.top(), r.right(), r.top());
      p.drawLine(r.left(), r.top(), r.left(), r.bottom());
      p.setPen(dark);
      p.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
      p.drawLine(r.right(), r.top(), r.right(), r.bottom());
    }
    r.adjust(1, 1, -1, -1);
  }
}

}  // namespace

// Returns false only when LoadFromStream does; a JPEG that fails to decode throws EPropertyError
// with the decoder's message instead.
bool LoadPictureData(TBitmap& bitmap, const std::string& bytes) {
  std::string data = bytes;
  // TPicture writes the graphic's class name first.
  if (!data.empty() && size_t(uint8_t(data[0])) + 1 < data.size() && data[1] == 'T') {
    size_t n = uint8_t(data[0]);
    bool name = true;
    for (size_t i = 1; i <= n; ++i)
      if (!std::isalnum(static_cast<unsigned char>(data[i])) && data[i] != '_') name = false;
    if (name) data = data.substr(n + 1);
  }
  // A bitmap writes its size before the file.
  if (data.size() > 6 && data.compare(4, 2, "BM") == 0)
    data = data.substr(4);
  else if (data.size() > 6 && data.compare(4, 2, "\xFF\xD8") == 0)
    data = data.substr(4);
  // A damaged JPEG says what is wrong with it.
  if (IsJpeg(data)) {
    try {
      DecodeJpeg(data, bitmap);
      return true;
    } catch (const EJpegError& e) {
      throw EPropertyError(RuntimeText({"Picture.Data : %s", "Picture.Data: %s"}, {e.Message()}));
    }
  }
  // Anything not taken as JPEG goes to the bitmap loader, and its false makes callers throw their
  // no-picture error.
  return bitmap.LoadFromStream(data);
}

// ----- panel

TPanel::TPanel(TComponent* owner) : TWinControl(owner) {
  // The panel paints itself on a TPaintWidget in this order: border, bevels, caption, then OnPaint
  // on top.
  auto* w = new TPaintWidget;
  w->setAutoFillBackground(true);
  w->paint = [this](QPainter& p, const QRect& clip) {
    if (Freeing()) return;
    QRect r = Widget()->rect();
    // The single border takes one pixel and each bevel takes BevelWidth, the same amounts that
    // Inset adds up.
    if (borderStyle_ == bsSingleBorder) {
      p.setPen(ToQColor(clWindowFrame));
      p.drawRect(r.adjusted(0, 0, -1, -1));
      r.adjust(1, 1, -1, -1);
    }
    DrawBevel(p, r, bevelOuter_, bevelWidth_);
    DrawBevel(p, r, bevelInner_, bevelWidth_);
    std::string caption = PlainCaption(Text());
    if (!caption.empty()) {
      p.setFont(ToQFont(Font()));
      p.setPen(Widget()->palette().color(QPalette::WindowText));
      // Indexed by alignment_ in the order of the Alignment property's names: left, right, centre.
      // The caption keeps two pixels clear on each side.
      static const Qt::Alignment h[] = {Qt::AlignLeft, Qt::AlignRight, Qt::AlignHCenter};
      p.drawText(r.adjusted(2, 0, -2, 0), int(h[alignment_] | Qt::AlignVCenter), Q(caption));
    }
    if (OnPaint) {
      // The binding points canvas_ at this paint's painter and clip while OnPaint runs; font and
      // brush are reset from the panel on every paint.
      TCanvasBinding binding(canvas_, p, clip);
      canvas_.Font.Assign(Font());
      canvas_.Brush.Color = Color();
      OnPaint(this);
    }
  };
  SetWidget(w);
  SetBounds(0, 0, 185, 41);
  SetColor(clBtnFace);
}

void TPanel::SetText(const std::string& text) {
  // The caption is drawn only by the paint function, so a new text needs a repaint.
  TControl::SetText(text);
  Invalidate();
}
void TPanel::SetBevelInner(TBevelCut b) {
  // Bevels and border change Inset, so children aligned to AlignRect are laid out again; alignment
  // and colour changes only repaint.
  bevelInner_ = b;
  Invalidate();
  AlignControls();
}
void TPanel::SetBevelOuter(TBevelCut b) {
  bevelOuter_ = b;
  Invalidate();
  AlignControls();
}
void TPanel::SetBevelWidth(int w) {
  bevelWidth_ = w;
  Invalidate();
  AlignControls();
}
void TPanel::SetBorderStyle(TBorderStyle s) {
  borderStyle_ = s;
  Invalidate();
  AlignControls();
}
void TPanel::SetAlignment(TAlignment a) {
  alignment_ = a;
  Invalidate();
}

void TPanel::ColorChanged() {
  TWinControl::ColorChanged();
  Invalidate();
}

int TPanel::Inset() const {
  // Example: bsSingle with outer bvRaised, inner bvLowered and width 2 gives 1 + 2 + 2 = 5.
  int inset = borderStyle_ == bsSingleBorder ? 1 : 0;
  if (bevelOuter_ != bvNone) inset += bevelWidth_;
  if (bevelInner_ != bvNone) inset += bevelWidth_;
  return inset;
}

TRect TPanel::AlignRect() const {
  int i = Inset();
  // std::max keeps right and bottom from passing left and top. With inset 5 on the default 185 by
  // 41 panel this gives (5, 5, 180, 36); on a panel 8 wide, right is 5 and the width is empty.
  return Rect(i, i, std::max(i, Width() - i), std::max(i, Height() - i));
}

const TPropertyTable& TPanel::Properties() const {
  const std::vector<const char*> cuts = {"bvNone", "bvLowered", "bvRaised", "bvSpace"};
  static const TPropertyTable table(
      &TWinControl::Properties(),
      {{"BevelInner", Enum(&TPanel::SetBevelInner, cuts)},
       {"BevelOuter", Enum(&TPanel::SetBevelOuter, cuts)},
       {"BevelWidth", Setter(&TPanel::SetBevelWidth)},
       {"BorderStyle", Enum(&TPanel::SetBorderStyle, {"bsNone", "bsSingle"})},
       {"Alignment",
        Enum(&TPanel::SetAlignment, {"taLeftJustify", "taRightJustify", "taCenter"})}});
  return table;
}

// ----- paint box

TPaintBox::TPaintBox(TComponent* owner) : TGraphicControl(owner) {
  SetBounds(0, 0, 105, 105);
}

const TPropertyTable& TPaintBox::Properties() const {
  static const TPropertyTable table(&TControl::Properties(),
                                    {{"OnPaint", Event(&TPaintBox::OnPaint)}});
  return table;
}

// ----- image

TImage::TImage(TComponent* owner) : TGraphicControl(owner) {
  SetBounds(0, 0, 105, 105);
  // Every picture change repaints, and with AdjustSizeIfAuto may also resize the image.
  picture_.OnChange = [this] {
    AdjustSizeIfAuto();
    Invalidate();
  };
}

void TImage::AdjustSize() {
  // An empty picture leaves the bounds as they were instead of shrinking the image to nothing.
  if (!picture_.Bitmap().Empty()) SetBounds(Left(), Top(), picture_.Width(), picture_.Height());
}

void TImage::Paint() {
  const TBitmap& bmp = picture_.Bitmap();
  if (!bmp.Empty()) {
    TCanvas& c = Canvas();
    int w = bmp.Width(), h = bmp.Height();
    if (Stretch) {
      TRect r = ClientRect();
      if (Proportional) {
        // The scale is the smaller of the two fits, capped at 1, so a picture shrinks to fit but
        // never grows. A client of 200 by 100 with a 400 by 100 bitmap gives scale 0.5, drawn 200
        // by 50, at y 25 when centred.
        double scale = std::min(double(r.Width()) / w, double(r.Height()) / h);
        if (scale > 1) scale = 1;
        int sw = int(w * scale), sh = int(h * scale);
        int x = Center ? (r.Width() - sw) / 2 : 0, y = Center ? (r.Height() - sh) / 2 : 0;
        c.StretchDraw(Bounds(x, y, sw, sh), bmp);
      } else {
        c.StretchDraw(r, bmp);
      }
    } else {
      // Unstretched, the picture is drawn at its own size; centred on a smaller control, x or y
      // goes negative and the picture is cut equally on both sides.
      int x = Center ? (Width() - w) / 2 : 0, y = Center ? (Height() - h) / 2 : 0;
      c.Draw(x, y, bmp);
    }
  }
  TGraphicControl::Paint();
}

const TPropertyTable& TImage::Properties() const {
  static const TPropertyTable table(
      &TControl::Properties(),
      {{"Picture.Data", With<TImage>([](TImage& i, const TFormValue& v, const std::string& n) {
          // The bitmap is replaced in place; Changed then runs OnChange, which resizes and
          // repaints.
          if (!LoadPictureData(i.picture_.Bitmap(), v.AsString(n)))
            throw EPropertyError(RuntimeText(kNoPicture, {"Picture.Data"}));
          i.picture_.Changed();
        })},
       {"Stretch", Field(&TImage::Stretch)},
       {"Center", Field(&TImage::Center)},
       {"Proportional", Field(&TImage::Proportional)},
       {"Transparent", Field(&TImage::Transparent)},
       {"AutoSize", Setter(&TControl::SetAutoSize)}},
      RepaintAfterProperty);
  return table;
}

// ----- shape

TShape::TShape(TComponent* owner) : TGraphicControl(owner) {
  SetBounds(0, 0, 65, 65);
}

void TShape::SetShape(TShapeType s) {
  shape_ = s;
  Invalidate();
}

void TShape::Paint() {
  TCanvas& c = Canvas();
  c.Pen = pen_;
  c.Brush = brush_;
  int w = Width(), h = Height();
  int x = 0, y = 0;
  // Square, rounded square and circle use the smaller side, centred along the other: 65 by 40
  // gives a 40-pixel square at x 12.
  if (shape_ == stSquare || shape_ == stRoundSquare || shape_ == stCircle) {
    int side = std::min(w, h);
    x = (w - side) / 2;
    y = (h - side) / 2;
    w = h = side;
  }
  // The figure is pulled in by the pen so a wide pen stays inside the control. With Pen.Width 3 on
  // 65 by 65, half is 1, x and y are 1, and w and h are 63; the rectangle then spans 0..65 and the
  // ellipse 1..64.
  int half = pen_.Width / 2;
  x += half;
  y += half;
  w -= pen_.Width - 1;
  h -= pen_.Width - 1;
  switch (shape_) {
    case stRectangle:
    case stSquare:
      c.Rectangle(x - half, y - half, x - half + w + pen_.Width - 1, y - half + h + pen_.Width - 1);
      break;
    case stRoundRect:
    case stRoundSquare:
      // The corner radius is a quarter of the smaller side.
      c.RoundRect(x, y, x + w, y + h, std::min(w, h) / 4, std::min(w, h) / 4);
      break;
    case stEllipse:
    case stCircle:
      c.Ellipse(x, y, x + w, y + h);
      break;
  }
}

const TPropertyTable& TShape::Properties() const {
  static const TPropertyTable table(
      &TControl::Properties(),
      {{"Shape", Enum(&TShape::SetShape, {"stRectangle", "stSquare", "stRoundRect", "stRoundSquare",
                                          "stEllipse", "stCircle"})},
       {"Brush.Color", With<TShape>([](TShape& s, const TFormValue& v, const std::string& n) {
          s.brush_.Color = PropertyColor(v, n);
        })},
       {"Brush.Style", With<TShape>([](TShape& s, const TFormValue& v, const std::string& n) {
          s.brush_.Style =
              TBrushStyle(IdentValue(v, n,
                                     {"bsSolid", "bsClear", "bsHorizontal", "bsVertical",
                                      "bsFDiagonal", "bsBDiagonal", "bsCross", "bsDiagCross"}));
        })},
       {"Pen.Color", With<TShape>([](TShape& s, const TFormValue& v, const std::string& n) {
          s.pen_.Color = PropertyColor(v, n);
        })},
       {"Pen.Width", With<TShape>([](TShape& s, const TFormValue& v, const std::string& n) {
          s.pen_.Width = int(v.AsInt(n));
        })},
       {"Pen.Style", With<TShape>([](TShape& s, const TFormValue& v, const std::string& n) {
          s.pen_.Style = TPenStyle(IdentValue(
              v, n, {"psSolid", "psDash", "psDot", "psDashDot", "psDashDotDot", "psClear"}));
        })}},
      RepaintAfterProperty);
  return table;
}

// ----- bevel

TBevel::TBevel(TComponent* owner) : TGraphicControl(owner) {
  SetBounds(0, 0, 50, 50);
}

void TBevel::Paint() {
  TCanvas& c = Canvas();
  TColor light = clBtnHighlight, dark = clBtnShadow;
  // By default light is on the top and left and dark on the bottom and right; bsLowered swaps the
  // two colours.
  if (Style == bsLowered) std::swap(light, dark);
  int w = Width(), h = Height();
  auto line = [&](TColor color, int x1, int y1, int x2, int y2) {
    c.Pen.Color = color;
    c.MoveTo(x1, y1);
    c.LineTo(x2, y2);
  };
  // Lines end at w - 1 and h - 1, the last pixels inside the control.
  switch (Shape) {
    case bsBox:
      line(light, 0, 0, w - 1, 0);
      line(light, 0, 0, 0, h - 1);
      line(dark, 0, h - 1, w - 1, h - 1);
      line(dark, w - 1, 0, w - 1, h - 1);
      break;
    case bsFrame:
      // Two rings one pixel apart: dark from (0,0) to (w-2,h-2) and light from (1,1) to (w-1,h-1).
      line(dark, 0, 0, w - 2, 0);
      line(dark, 0, 0, 0, h - 2);
      line(dark, 1, h - 2, w - 2, h - 2);
      line(dark, w - 2, 1, w - 2, h - 2);
      line(light, 1, 1, w - 3, 1);
      line(light, 1, 1, 1, h - 3);
      line(light, 0, h - 1, w - 1, h - 1);
      line(light, w - 1, 0, w - 1, h - 1);
      break;
    case bsTopLine:
      // Each line kind draws a dark line and a light one beside it, two pixels in all.
      line(dark, 0, 0, w - 1, 0);
      line(light, 0, 1, w - 1, 1);
      break;
    case bsBottomLine:
      line(dark, 0, h - 2, w - 1, h - 2);
      line(light, 0, h - 1, w - 1, h - 1);
      break;
    case bsLeftLine:
      line(dark, 0, 0, 0, h - 1);
      line(light, 1, 0, 1, h - 1);
      break;
    case bsRightLine:
      line(dark, w - 2, 0, w - 2, h - 1);
      line(light, w - 1, 0, w - 1, h - 1);
      break;
    case bsSpacer:
      break;
  }
}

const TPropertyTable& TBevel::Properties() const {
  static const TPropertyTable table(
      &TControl::Properties(),
      {{"Shape", EnumField(&TBevel::Shape, {"bsBox", "bsFrame", "bsTopLine", "bsBottomLine",
                                            "bsLeftLine", "bsRightLine", "bsSpacer"})},
       {"Style", EnumField(&TBevel::Style, {"bsLowered", "bsRaised"})}},
      RepaintAfterProperty);
  return table;
}

// ----- bit button

TBitBtn::TBitBtn(TComponent* owner) : TButton(owner) {}

void TBitBtn::SetKind(TBitBtnKind kind) {
  kind_ = kind;
  // captions and results are indexed by kind in the order of the Kind property's names. bkCustom
  // returns before touching the caption, ModalResult, Default or Cancel, and a caption already set
  // is kept.
  static const TRuntimeText captions[] = {rtButtonOK,    rtButtonOK,    rtButtonCancel, rtButtonHelp,
                                          rtButtonYes,   rtButtonNo,    rtButtonClose,  rtButtonAbort,
                                          rtButtonRetry, rtButtonIgnore, rtButtonAll};
  // bkCustom, bkHelp and bkClose get mrNone.
  static const int results[] = {mrNone, mrOk,    mrCancel, mrNone,   mrYes, mrNo,
                                mrNone, mrAbort, mrRetry,  mrIgnore, mrAll};
  if (kind == bkCustom) return;
  if (Text().empty()) SetText(RuntimeText(captions[kind]));
  ModalResult = results[kind];
  if (kind == bkOK || kind == bkYes) SetDefault(true);
  if (kind == bkCancel || kind == bkNo) Cancel = true;
}

void TBitBtn::GlyphChanged() {
  auto* w = static_cast<QPushButton*>(Widget());
  if (glyph_.Empty()) {
    w->setIcon(QIcon());
    return;
  }
  // Several glyphs side by side (up, disabled, ...): the first is the face.
  QImage image = ImageOf(glyph_);
  // NumGlyphs below 1 counts as 1; a glyph 64 pixels wide with NumGlyphs 4 keeps its first 16
  // columns.
  int width = image.width() / std::max(1, NumGlyphs);
  image = image.copy(0, 0, width, image.height());
  // The bottom-left pixel is the transparent colour, as the buttons had it.
  QImage mask = image.createMaskFromColor(image.pixel(0, image.height() - 1), Qt::MaskOutColor);
  image.setAlphaChannel(mask);
  w->setIcon(QIcon(QPixmap::fromImage(image)));
  // The icon size follows the face, so the glyph shows at its own size.
  w->setIconSize(image.size());
}

const TPropertyTable& TBitBtn::Properties() const {
  static const TPropertyTable table(
      &TButton::Properties(),
      {{"Kind", Enum(&TBitBtn::SetKind, {"bkCustom", "bkOK", "bkCancel", "bkHelp", "bkYes", "bkNo",
                                         "bkClose", "bkAbort", "bkRetry", "bkIgnore", "bkAll"})},
       {"Glyph.Data", GlyphData<TBitBtn>()},
       {"NumGlyphs", With<TBitBtn>([](TBitBtn& b, const TFormValue& v, const std::string& n) {
          b.NumGlyphs = int(v.AsInt(n));
          b.GlyphChanged();
        })},
       {"Layout", EnumField(&TBitBtn::Layout,
                            {"blGlyphLeft", "blGlyphRight", "blGlyphTop", "blGlyphBottom"})}});
  return table;
}

// ----- speed button

TSpeedButton::TSpeedButton(TComponent* owner) : TControl(owner) {
  auto* w = new QToolButton;
  w->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  SetWidget(w);
  SetBounds(0, 0, 23, 22);
  QObject::connect(w, &QToolButton::clicked, w, Guarded([this] { Click(); }));
}

void TSpeedButton::SetText(const std::string& text) {
  TControl::SetText(text);
  static_cast<QToolButton*>(Widget())->setText(Q(text));
}

void TSpeedButton::SetDown(bool down) {
  auto* w = static_cast<QToolButton*>(Widget());
  // GroupIndex 0 makes a plain button that is never down and not checkable. Signals are blocked
  // while the check state is set, so setting it emits nothing.
  if (GroupIndex == 0) down = false;
  down_ = down;
  w->setCheckable(GroupIndex != 0);
  w->blockSignals(true);
  w->setChecked(down);
  w->blockSignals(false);
  // Going down raises every other speed button with the same GroupIndex under the same parent;
  // their SetDown(false) goes no further.
  if (down && Parent())
    for (int i = 0; i < Parent()->ControlCount(); ++i)
      if (auto* other = dynamic_cast<TSpeedButton*>(Parent()->Controls(i));
          other && other != this && other->GroupIndex == GroupIndex)
        other->SetDown(false);
}

void TSpeedButton::Click() {
  // In every branch SetDown sets the widget's check state to down_, replacing whatever state the
  // checkable tool button toggled itself to on the click. In a group, an up button goes down, and
  // a down button goes up only with AllowAllUp.
  if (GroupIndex != 0) {
    // Pressing a down button raises it only where all may be up.
    if (!down_)
      SetDown(true);
    else if (AllowAllUp)
      SetDown(false);
    else
      SetDown(true);
  }
  // Runs after the group state is settled.
  TControl::Click();
}

bool TSpeedButton::Flat() const {
  return static_cast<QToolButton*>(Widget())->autoRaise();
}

void TSpeedButton::SetFlat(bool flat) {
  static_cast<QToolButton*>(Widget())->setAutoRaise(flat);
}

void TSpeedButton::GlyphChanged() {
  auto* w = static_cast<QToolButton*>(Widget());
  // Unlike TBitBtn, the whole glyph becomes the icon, with no split by NumGlyphs and no
  // transparent colour.
  w->setIcon(glyph_.Empty() ? QIcon() : QIcon(QPixmap::fromImage(ImageOf(glyph_))));
}

const TPropertyTable& TSpeedButton::Properties() const {
  static const TPropertyTable table(&TControl::Properties(),
                                    {{"Down", Setter(&TSpeedButton::SetDown)},
                                     {"GroupIndex", Field(&TSpeedButton::GroupIndex)},
                                     {"AllowAllUp", Field(&TSpeedButton::AllowAllUp)},
                                     {"Flat", Setter(&TSpeedButton::SetFlat)},
                                     {"Glyph.Data", GlyphData<TSpeedButton>()}});
  return table;
}

// ----- spin edit

TSpinEdit::TSpinEdit(TComponent* owner) : TWinControl(owner) {
  auto* w = new TTypedSpinBox;
  SetWidget(w);
  auto* edit = w->findChild<QLineEdit*>();
  Peer().Watch(edit);
  SetBounds(0, 0, 121, 22);
  SetColor(clWindow);
  ShowValue();
  // What is typed becomes the value only when taken over, never half typed.
  w->setKeyboardTracking(false);
  QObject::connect(w, &QSpinBox::valueChanged, w, Guarded([this](int v) {
    if (Freeing()) return;
    // A step from a value held outside the limits lands within them.
    const int taken = Checked(v);
    // A reported value that Checked maps to the current value_ changes nothing and fires no
    // Change.
    if (taken == value_) return;
    value_ = taken;
    if (taken != v) ShowValue();
    Change();
  }));
  // Enter is seen before the form's own key handling, which may press a
  // default button that reads the value; Escape puts the value back. The
  // focus gone to another window or to a popup menu has not left the box:
  // the typed text stays there, taken over by nothing.
  auto* watch = new TEventWatch(w, [this, w, edit](QEvent* e) {
    // While the control is being freed, every event passes on untouched.
    if (Freeing()) return false;
    if (e->type() == QEvent::KeyPress) {
      int key = static_cast<QKeyEvent*>(e)->key();
      // interpretText runs before the key goes on, so whatever the form's key handling does next
      // already reads the typed value; returning false lets the key through.
      if (key == Qt::Key_Return || key == Qt::Key_Enter) w->interpretText();
      else if (key == Qt::Key_Escape) ShowValue();
    } else if (e->type() == QEvent::FocusOut) {
      Qt::FocusReason reason = static_cast<QFocusEvent*>(e)->reason();
      // Any other focus loss goes to the box as usual and takes the typed text over.
      if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) return false;
      static_cast<QObject*>(edit)->event(e);  // its caret stops all the same
      // The spin box itself never sees this focus loss, so the text is not taken over.
      return true;
    }
    return false;
  });
  w->installEventFilter(watch);
}

void TSpinEdit::TakeTypedValue() {
  auto* w = static_cast<QSpinBox*>(Widget());
  // If the text is a number, interpretText emits valueChanged and the handler sets value_;
  // ShowValue then shows value_ either way.
  w->interpretText();
  // Not a number: the box shows the value again.
  ShowValue();
}

int TSpinEdit::Checked(int v) const {
  // Equal MinValue and MaxValue mean no limits, and reversed limits are swapped: limits 10 and 0
  // clamp 15 to 10.
  if (max_ != min_) v = std::clamp(v, std::min(min_, max_), std::max(min_, max_));
  return v;
}

void TSpinEdit::ShowValue() {
  auto* w = static_cast<TTypedSpinBox*>(Widget());
  // Signals are blocked, so setting the range and value never reaches the valueChanged handler or
  // fires Change.
  w->blockSignals(true);
  if (max_ == min_) {
    w->SetLimits(INT_MIN, INT_MAX);
    w->setRange(INT_MIN, INT_MAX);
  } else {
    const int low = std::min(min_, max_), high = std::max(min_, max_);
    w->SetLimits(low, high);
    // The widget's range is widened to include value_ so a value held outside the limits still
    // shows, while typed text is still clamped to the real limits. Limits 0..10 with value_ -3
    // give a range of -3..10.
    w->setRange(std::min(low, value_), std::max(high, value_));
  }
  w->setValue(value_);
  w->blockSignals(false);
}

// Values from code and form files are clamped; SetValueAsHeld keeps a value as given.
void TSpinEdit::SetValue(int value) { SetValueAsHeld(Checked(value)); }

void TSpinEdit::SetValueAsHeld(int value) {
  // No Change fires when the value is already held.
  if (value == value_) return;
  value_ = value;
  ShowValue();
  Change();
}

void TSpinEdit::SetMinValue(int v) {
  // value_ is not clamped here; ShowValue widens the range to keep showing it.
  min_ = v;
  ShowValue();
}

void TSpinEdit::SetMaxValue(int v) {
  max_ = v;
  ShowValue();
}

int TSpinEdit::Increment() const {
  return static_cast<QSpinBox*>(Widget())->singleStep();
}

void TSpinEdit::SetIncrement(int v) {
  static_cast<QSpinBox*>(Widget())->setSingleStep(v);
}

std::string TSpinEdit::GetText() const {
  // The held value, not the text in the box; half-typed text is not the value yet.
  return std::to_string(value_);
}

void TSpinEdit::SetText(const std::string& text) {
  try {
    // stoi reads a leading number and ignores what follows, so "12abc" gives 12. Text with no
    // number, or a number out of int range, throws and sets 0, which is then clamped like any
    // other value.
    SetValue(std::stoi(Trim(text)));
  } catch (const std::exception&) {
    SetValue(0);
  }
}

const TPropertyTable& TSpinEdit::Properties() const {
  static const TPropertyTable table(&TWinControl::Properties(),
                                    {{"Value", Setter(&TSpinEdit::SetValue)},
                                     {"MinValue", Setter(&TSpinEdit::SetMinValue)},
                                     {"MaxValue", Setter(&TSpinEdit::SetMaxValue)},
                                     {"Increment", Setter(&TSpinEdit::SetIncrement)}});
  return table;
}
