#include "Graphics.h"

#include <QBuffer>
#include <QCursor>
#include <QGuiApplication>
#include <QPalette>
#include <QPixmap>
#include <QScreen>
#include <QFile>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <cmath>
#include <optional>

#include "platform/forms/Jpeg.h"
#include "platform/forms/Peers.h"
#include "platform/rtl/Text.h"

namespace {

// The classic Windows scheme: what the windows were designed against.
const TColor kSystemColors[] = {
    RGB(200, 200, 200),  // scroll bar
    RGB(0, 0, 0),        // background
    RGB(153, 180, 209),  // active caption
    RGB(191, 205, 219),  // inactive caption
    RGB(240, 240, 240),  // menu
    RGB(255, 255, 255),  // window
    RGB(100, 100, 100),  // window frame
    RGB(0, 0, 0),        // menu text
    RGB(0, 0, 0),        // window text
    RGB(0, 0, 0),        // caption text
    RGB(180, 180, 180),  // active border
    RGB(244, 247, 252),  // inactive border
    RGB(171, 171, 171),  // app workspace
    RGB(0, 120, 215),    // highlight
    RGB(255, 255, 255),  // highlight text
    RGB(240, 240, 240),  // button face
    RGB(160, 160, 160),  // button shadow
    RGB(109, 109, 109),  // grey text
    RGB(0, 0, 0),        // button text
    RGB(0, 0, 0),        // inactive caption text
    RGB(255, 255, 255),  // button highlight
    RGB(105, 105, 105),  // 3D dark shadow
    RGB(227, 227, 227),  // 3D light
    RGB(0, 0, 0),        // info text
    RGB(255, 255, 225),  // info background
};

// The role of the desktop's palette that stands for each system colour, in
// the same order. A background and the text drawn on it are roles of one
// palette, so they stay apart whether the desktop is light or dark.
struct SystemRole {
  QPalette::ColorGroup group;
  QPalette::ColorRole role;
};
constexpr QPalette::ColorGroup kActive = QPalette::Active;
const SystemRole kSystemRoles[] = {
    {kActive, QPalette::Button},           // scroll bar
    {kActive, QPalette::Window},           // background
    {kActive, QPalette::Highlight},        // active caption
    {QPalette::Inactive, QPalette::Highlight},  // inactive caption
    {kActive, QPalette::Window},           // menu
    {kActive, QPalette::Base},             // window
    {kActive, QPalette::Shadow},           // window frame
    {kActive, QPalette::WindowText},       // menu text
    {kActive, QPalette::Text},             // window text
    {kActive, QPalette::HighlightedText},  // caption text
    {kActive, QPalette::Mid},              // active border
    {kActive, QPalette::Midlight},         // inactive border
    {kActive, QPalette::Dark},             // app workspace
    {kActive, QPalette::Highlight},        // highlight
    {kActive, QPalette::HighlightedText},  // highlight text
    {kActive, QPalette::Window},           // button face: the face of dialogs
    {kActive, QPalette::Dark},             // button shadow
    {QPalette::Disabled, QPalette::Text},  // grey text
    {kActive, QPalette::ButtonText},       // button text
    {QPalette::Inactive, QPalette::HighlightedText},  // inactive caption text
    {kActive, QPalette::Light},            // button highlight
    {kActive, QPalette::Shadow},           // 3D dark shadow
    {kActive, QPalette::Midlight},         // 3D light
    {kActive, QPalette::ToolTipText},      // info text
    {kActive, QPalette::ToolTipBase},      // info background
};
static_assert(std::size(kSystemRoles) == std::size(kSystemColors));

struct ColorName {
  TColor color;
  const char* name;
};
const ColorName kColorNames[] = {
    {clBlack, "clBlack"},
    {clMaroon, "clMaroon"},
    {clGreen, "clGreen"},
    {clOlive, "clOlive"},
    {clNavy, "clNavy"},
    {clPurple, "clPurple"},
    {clTeal, "clTeal"},
    {clGray, "clGray"},
    {clSilver, "clSilver"},
    {clRed, "clRed"},
    {clLime, "clLime"},
    {clYellow, "clYellow"},
    {clBlue, "clBlue"},
    {clFuchsia, "clFuchsia"},
    {clAqua, "clAqua"},
    {clWhite, "clWhite"},
    {clMoneyGreen, "clMoneyGreen"},
    {clSkyBlue, "clSkyBlue"},
    {clCream, "clCream"},
    {clMedGray, "clMedGray"},
    {clScrollBar, "clScrollBar"},
    {clBackground, "clBackground"},
    {clActiveCaption, "clActiveCaption"},
    {clInactiveCaption, "clInactiveCaption"},
    {clMenu, "clMenu"},
    {clWindow, "clWindow"},
    {clWindowFrame, "clWindowFrame"},
    {clMenuText, "clMenuText"},
    {clWindowText, "clWindowText"},
    {clCaptionText, "clCaptionText"},
    {clActiveBorder, "clActiveBorder"},
    {clInactiveBorder, "clInactiveBorder"},
    {clAppWorkSpace, "clAppWorkSpace"},
    {clHighlight, "clHighlight"},
    {clHighlightText, "clHighlightText"},
    {clBtnFace, "clBtnFace"},
    {clBtnShadow, "clBtnShadow"},
    {clGrayText, "clGrayText"},
    {clBtnText, "clBtnText"},
    {clInactiveCaptionText, "clInactiveCaptionText"},
    {clBtnHighlight, "clBtnHighlight"},
    {cl3DDkShadow, "cl3DDkShadow"},
    {cl3DLight, "cl3DLight"},
    {clInfoText, "clInfoText"},
    {clInfoBk, "clInfoBk"},
    {clNone, "clNone"},
    {clDefault, "clDefault"},
};

}  // namespace

TColor ColorToRGB(TColor color) {
  if (color & clSystemColor) {
    unsigned index = unsigned(color) & 0xFF;
    if (index < std::size(kSystemColors)) return kSystemColors[index];
    return clBlack;
  }
  if (color == clDefault) return kSystemColors[5];
  return color & 0xFFFFFF;
}

bool IdentToColor(const std::string& ident, TColor& color) {
  for (const ColorName& n : kColorNames)
    if (SameText(ident, n.name)) {
      color = n.color;
      return true;
    }
  return false;
}

std::string ColorToIdent(TColor color) {
  for (const ColorName& n : kColorNames)
    if (n.color == color) return n.name;
  return "";
}

std::string ColorToString(TColor color) {
  std::string name = ColorToIdent(color);
  return name.empty() ? std::to_string(color) : name;
}

namespace {

// A colour of the theme rather than one of its own: a system colour, the
// default, or none (what is behind shows).
bool Themed(TColor color) {
  return (color & clSystemColor) || color == clDefault || color == clNone;
}

QColor Classic(TColor color) {
  if (color == clNone) return QColor(Qt::transparent);
  TColor rgb = ColorToRGB(color);
  return QColor(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb));
}

}  // namespace

QColor ToQColor(TColor color, QPalette::ColorGroup group) {
  if (!qApp || !Themed(color) || color == clNone) return Classic(color);
  unsigned index = color == clDefault ? 5 : unsigned(color) & 0xFF;
  if (index >= std::size(kSystemRoles)) return Classic(color);
  const SystemRole& r = kSystemRoles[index];
  // A colour that is itself a state's (grey text, inactive caption) keeps it.
  return QGuiApplication::palette().color(r.group == kActive ? group : r.group, r.role);
}

bool DesignedPair(TColor back, TColor text) {
  return Themed(back) != Themed(text);
}

TColorPair ToQColors(TColor back, TColor text, QPalette::ColorGroup group) {
  // A pair not wholly the desktop's has no greyed text of the desktop's.
  if (group == QPalette::Disabled && !(Themed(back) && Themed(text)))
    return {Classic(back), Classic(clGrayText)};
  if (DesignedPair(back, text)) return {Classic(back), Classic(text)};
  return {ToQColor(back, group), ToQColor(text, group)};
}

QPalette DesktopPalette() {
  const QPalette desktop = QGuiApplication::palette();
  QPalette all;
  for (int group = 0; group < QPalette::NColorGroups; ++group)
    for (int role = 0; role < QPalette::NColorRoles; ++role) {
      auto g = QPalette::ColorGroup(group);
      auto r = QPalette::ColorRole(role);
      if (r != QPalette::NoRole) all.setBrush(g, r, desktop.brush(g, r));
    }
  return all;
}

TColor FromQColor(const QColor& color) {
  return RGB(color.red(), color.green(), color.blue());
}

// ----- font

void TFont::SetName(const std::string& name) {
  if (name == name_) return;
  name_ = name;
  Changed();
}

void TFont::SetSize(int size) {
  if (size == size_) return;
  size_ = size;
  Changed();
}

int TFont::Height() const {
  return -int(std::lround(size_ * double(pixelsPerInch_) / 72.0));
}

void TFont::SetHeight(int height) {
  SetSize(int(std::lround(std::abs(height) * 72.0 / pixelsPerInch_)));
}

void TFont::SetPixelsPerInch(int pixelsPerInch) {
  if (pixelsPerInch <= 0 || pixelsPerInch == pixelsPerInch_) return;
  pixelsPerInch_ = pixelsPerInch;
  Changed();
}

void TFont::SetStyle(TFontStyles style) {
  if (style == style_) return;
  style_ = style;
  Changed();
}

void TFont::SetColor(TColor color) {
  if (color == color_) return;
  color_ = color;
  Changed();
}

void TFont::Assign(const TFont& other) {
  if (name_ == other.name_ && size_ == other.size_ && style_ == other.style_ &&
      color_ == other.color_)
    return;
  name_ = other.name_;
  size_ = other.size_;
  style_ = other.style_;
  color_ = other.color_;
  Changed();
}

void TFont::Changed() {
  if (OnChange) OnChange();
}

namespace {

// The family that draws a Windows font here. The interface fonts the
// windows were laid out in have no font of that name on this system, and
// the font configuration's fallback (DejaVu Sans) is a fifth wider: texts
// would overflow the controls sized for them. Arial's metrics are the
// nearest, and a Linux desktop has a font of those metrics under that name
// (Liberation Sans, Arimo, Nimbus Sans). The Windows fixed-pitch console
// font becomes the desktop's fixed-pitch one.
QString FamilyHere(const std::string& name) {
  for (const char* interfaceFont :
       {"MS Sans Serif", "Microsoft Sans Serif", "MS Shell Dlg", "MS Shell Dlg 2", "Tahoma"})
    if (SameText(name, interfaceFont)) return QStringLiteral("Arial");
  if (SameText(name, "Terminal") || SameText(name, "Fixedsys")) return QStringLiteral("Monospace");
  return Q(name);
}

}  // namespace

QFont ToQFont(const TFont& font) {
  QFont f(FamilyHere(font.Name()));
  // Pixels, not points: the windows were laid out in pixels at 96 dpi and
  // must look the same whatever the screen says its resolution is; a
  // printer's font counts the printer's pixels.
  f.setPixelSize(std::max(1, -font.Height()));
  f.setBold(font.Style() & fsBold);
  f.setItalic(font.Style() & fsItalic);
  f.setUnderline(font.Style() & fsUnderline);
  f.setStrikeOut(font.Style() & fsStrikeOut);
  return f;
}

// ----- bitmap

struct TBitmap::Impl {
  QImage image;
  std::unique_ptr<TCanvas> canvas;
};

struct TCanvas::Impl {
  QPainter* painter = nullptr;  // while a paint is going on
  QRect clip;
  QImage* image = nullptr;  // a bitmap's canvas draws straight into it
};

QImage& ImageOf(TBitmap& bitmap) {
  return bitmap.Data().image;
}
const QImage& ImageOf(const TBitmap& bitmap) {
  return bitmap.Data().image;
}

TBitmap::TBitmap() : impl_(std::make_unique<Impl>()) {}

TBitmap::TBitmap(int width, int height) : TBitmap() {
  SetSize(width, height);
}

TBitmap::~TBitmap() = default;

TBitmap::TBitmap(const TBitmap& other) : TBitmap() {
  impl_->image = other.impl_->image;
}

TBitmap& TBitmap::operator=(const TBitmap& other) {
  if (this != &other) impl_->image = other.impl_->image;
  return *this;
}

int TBitmap::Width() const {
  return impl_->image.width();
}
int TBitmap::Height() const {
  return impl_->image.height();
}
bool TBitmap::Empty() const {
  return impl_->image.isNull();
}

void TBitmap::SetSize(int width, int height) {
  if (width == Width() && height == Height()) return;
  QImage next(std::max(width, 0), std::max(height, 0), QImage::Format_ARGB32);
  next.fill(Qt::white);
  if (!impl_->image.isNull()) {
    QPainter p(&next);
    p.drawImage(0, 0, impl_->image);
  }
  impl_->image = next;
}

bool TBitmap::LoadFromStream(const std::string& bytes) {
  // JPEG through libjpeg, whatever image plugins Qt was built with.
  if (IsJpeg(bytes)) {
    try {
      DecodeJpeg(bytes, *this);
      return true;
    } catch (const EJpegError&) {
      return false;
    }
  }
  QImage image;
  if (!image.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), int(bytes.size())))
    return false;
  impl_->image = image.convertToFormat(QImage::Format_ARGB32);
  return true;
}

bool TBitmap::LoadFromFile(const std::string& fileName) {
  QFile file(Q(fileName));
  if (!file.open(QIODevice::ReadOnly)) return false;
  QByteArray data = file.readAll();
  return LoadFromStream(std::string(data.constData(), size_t(data.size())));
}

std::string TBitmap::SaveToPng() const {
  QByteArray data;
  QBuffer buffer(&data);
  buffer.open(QIODevice::WriteOnly);
  impl_->image.save(&buffer, "PNG");
  return std::string(data.constData(), size_t(data.size()));
}

bool TBitmap::SaveToFile(const std::string& fileName) const {
  return impl_->image.save(Q(fileName));
}

void TBitmap::SetPixels(int width, int height, const std::vector<TColor>& pixels) {
  QImage image(width, height, QImage::Format_ARGB32);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      size_t i = size_t(y) * size_t(width) + size_t(x);
      TColor c = i < pixels.size() ? pixels[i] : clWhite;
      image.setPixel(x, y, qRgb(GetRValue(c), GetGValue(c), GetBValue(c)));
    }
  impl_->image = image;
}

TColor TBitmap::Pixel(int x, int y) const {
  if (!impl_->image.valid(x, y)) return clNone;
  return FromQColor(impl_->image.pixelColor(x, y));
}

TCanvas& TBitmap::Canvas() {
  if (!impl_->canvas) {
    impl_->canvas = std::make_unique<TCanvas>();
    impl_->canvas->Data().image = &impl_->image;
  }
  return *impl_->canvas;
}

bool TPicture::LoadFromFile(const std::string& fileName) {
  bool ok = bitmap_.LoadFromFile(fileName);
  Changed();
  return ok;
}

bool TPicture::LoadFromStream(const std::string& bytes) {
  bool ok = bitmap_.LoadFromStream(bytes);
  Changed();
  return ok;
}

void TPicture::Assign(const TPicture& other) {
  bitmap_ = other.bitmap_;
  Changed();
}

// ----- canvas

namespace {

// A painter for one drawing call: the paint's own, or one on the bitmap.
class CanvasPainter {
public:
  explicit CanvasPainter(TCanvas& canvas) : canvas_(canvas) {
    TCanvas::Impl& d = canvas.Data();
    if (d.painter) {
      p_ = d.painter;
      p_->save();
    } else if (d.image && !d.image->isNull()) {
      own_.emplace(d.image);
      p_ = &*own_;
    }
  }
  ~CanvasPainter() {
    if (p_ && !own_) p_->restore();
  }
  explicit operator bool() const { return p_ != nullptr; }
  QPainter& operator*() { return *p_; }
  QPainter* operator->() { return p_; }

  void UsePen() {
    if (canvas_.Pen.Style == psClear) {
      p_->setPen(Qt::NoPen);
      return;
    }
    QPen pen(Color(canvas_.Pen.Color));
    pen.setWidth(canvas_.Pen.Width);
    static const Qt::PenStyle styles[] = {Qt::SolidLine,   Qt::DashLine,       Qt::DotLine,
                                          Qt::DashDotLine, Qt::DashDotDotLine, Qt::NoPen};
    pen.setStyle(styles[canvas_.Pen.Style]);
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    p_->setPen(pen);
  }
  void UseBrush() { p_->setBrush(Brush()); }
  QBrush Brush() const {
    static const Qt::BrushStyle styles[] = {Qt::SolidPattern, Qt::NoBrush,         Qt::HorPattern,
                                            Qt::VerPattern,   Qt::FDiagPattern,    Qt::BDiagPattern,
                                            Qt::CrossPattern, Qt::DiagCrossPattern};
    return QBrush(Colors().back, styles[canvas_.Brush.Style]);
  }
  // The brush is the background the font's text is drawn on: the two are
  // one pair. Paper is white whatever the desktop: the classic scheme there.
  TColorPair Colors() const {
    if (OnPaper()) return {Classic(canvas_.Brush.Color), Classic(canvas_.Font.Color())};
    return ToQColors(canvas_.Brush.Color, canvas_.Font.Color());
  }
  QColor Color(TColor color) const {
    return OnPaper() ? Classic(color) : ToQColor(color);
  }

private:
  bool OnPaper() const { return p_->device() && p_->device()->devType() == QInternal::Printer; }
  TCanvas& canvas_;
  QPainter* p_ = nullptr;
  std::optional<QPainter> own_;
};

// The canvas font's measures on the device it draws on (a printer's, at
// its resolution), else as the screen has them.
QFontMetrics Metrics(const TCanvas& canvas) {
  QPainter* p = canvas.Data().painter;
  if (p && p->device()) return QFontMetrics(ToQFont(canvas.Font), p->device());
  return QFontMetrics(ToQFont(canvas.Font));
}

}  // namespace

TCanvas::TCanvas() : impl_(std::make_unique<Impl>()) {
  Font.SetColor(clBlack);
}
TCanvas::~TCanvas() = default;

bool TCanvas::Active() const {
  return impl_->painter || (impl_->image && !impl_->image->isNull());
}

TRect TCanvas::ClipRect() const {
  if (impl_->painter) {
    QRect r = impl_->clip;
    return Rect(r.left(), r.top(), r.right() + 1, r.bottom() + 1);
  }
  if (impl_->image) return Rect(0, 0, impl_->image->width(), impl_->image->height());
  return TRect{};
}

void TCanvas::MoveTo(int x, int y) {
  penPos_ = {x, y};
}

void TCanvas::LineTo(int x, int y) {
  CanvasPainter p(*this);
  if (p) {
    p.UsePen();
    p->drawLine(penPos_.X, penPos_.Y, x, y);
  }
  penPos_ = {x, y};
}

void TCanvas::Polyline(const std::vector<TPoint>& points) {
  if (points.empty()) return;
  CanvasPainter p(*this);
  if (p) {
    p.UsePen();
    QPolygon poly;
    for (const TPoint& pt : points) poly << QPoint(pt.X, pt.Y);
    p->drawPolyline(poly);
  }
  penPos_ = points.back();
}

void TCanvas::Polygon(const std::vector<TPoint>& points) {
  CanvasPainter p(*this);
  if (!p || points.empty()) return;
  p.UsePen();
  p.UseBrush();
  QPolygon poly;
  for (const TPoint& pt : points) poly << QPoint(pt.X, pt.Y);
  p->drawPolygon(poly);
}

void TCanvas::Rectangle(int x1, int y1, int x2, int y2) {
  CanvasPainter p(*this);
  if (!p || x2 <= x1 || y2 <= y1) return;
  // The right and bottom edges are outside, as on Windows: the outline
  // runs on the inside of [x1, x2) x [y1, y2).
  if (Brush.Style != bsClear) p->fillRect(QRect(x1, y1, x2 - x1, y2 - y1), p.Brush());
  if (Pen.Style != psClear) {
    p.UsePen();
    p->setBrush(Qt::NoBrush);
    int w = std::max(Pen.Width, 1);
    int inset = w / 2;
    p->drawRect(QRect(x1 + inset, y1 + inset, x2 - x1 - w, y2 - y1 - w));
  }
}

void TCanvas::RoundRect(int x1, int y1, int x2, int y2, int rx, int ry) {
  CanvasPainter p(*this);
  if (!p) return;
  p.UsePen();
  p.UseBrush();
  p->drawRoundedRect(QRect(x1, y1, x2 - x1 - 1, y2 - y1 - 1), rx / 2.0, ry / 2.0);
}

void TCanvas::Ellipse(int x1, int y1, int x2, int y2) {
  CanvasPainter p(*this);
  if (!p) return;
  p.UsePen();
  p.UseBrush();
  p->drawEllipse(QRect(x1, y1, x2 - x1 - 1, y2 - y1 - 1));
}

void TCanvas::FillRect(const TRect& r) {
  CanvasPainter p(*this);
  if (!p) return;
  p->fillRect(QRect(r.Left, r.Top, r.Width(), r.Height()), p.Brush());
}

void TCanvas::FrameRect(const TRect& r) {
  CanvasPainter p(*this);
  if (!p || r.Width() <= 0 || r.Height() <= 0) return;
  p->setPen(p.Color(Brush.Color));
  p->setBrush(Qt::NoBrush);
  p->drawRect(QRect(r.Left, r.Top, r.Width() - 1, r.Height() - 1));
}

void TCanvas::TextOut(int x, int y, const std::string& text) {
  int w = TextWidth(text);
  TextRect(Rect(x, y, x + w, y + TextHeight(text)), x, y, text);
  penPos_ = {x + w, y};
}

void TCanvas::TextRect(const TRect& r, int x, int y, const std::string& text) {
  CanvasPainter p(*this);
  if (!p) return;
  QRect box(r.Left, r.Top, r.Width(), r.Height());
  p->setClipRect(box, Qt::IntersectClip);
  if (Brush.Style != bsClear) p->fillRect(box, p.Brush());
  p->setFont(ToQFont(Font));
  p->setPen(p.Colors().text);
  p->drawText(x, y + Metrics(*this).ascent(), Q(text));
}

int TCanvas::TextWidth(const std::string& text) {
  return Metrics(*this).horizontalAdvance(Q(text));
}

int TCanvas::TextHeight(const std::string& text) {
  return Metrics(*this).height();
}

void TCanvas::Draw(int x, int y, const TBitmap& bitmap) {
  CanvasPainter p(*this);
  if (p && !bitmap.Empty()) p->drawImage(x, y, ImageOf(bitmap));
}

void TCanvas::StretchDraw(const TRect& r, const TBitmap& bitmap) {
  CanvasPainter p(*this);
  if (p && !bitmap.Empty())
    p->drawImage(QRect(r.Left, r.Top, r.Width(), r.Height()), ImageOf(bitmap));
}

void TCanvas::TileDraw(const TRect& r, const TBitmap& bitmap) {
  CanvasPainter p(*this);
  if (!p || bitmap.Empty()) return;
  p->setBrushOrigin(r.Left, r.Top);
  p->fillRect(QRect(r.Left, r.Top, r.Width(), r.Height()), QBrush(ImageOf(bitmap)));
}

TColor TCanvas::Pixel(int x, int y) const {
  QImage* image = impl_->image;
  if (!image && impl_->painter) image = dynamic_cast<QImage*>(impl_->painter->device());
  if (!image || !image->valid(x, y)) return clNone;
  return FromQColor(image->pixelColor(x, y));
}

void TCanvas::SetPixel(int x, int y, TColor color) {
  CanvasPainter p(*this);
  if (!p) return;
  p->setPen(p.Color(color));
  p->drawPoint(x, y);
}

bool PaintOnCanvas(TCanvas& canvas, const std::function<void(QPainter&)>& paint) {
  CanvasPainter p(canvas);
  if (!p) return false;
  paint(*p);
  return true;
}

TCanvasBinding::TCanvasBinding(TCanvas& canvas, QPainter& painter, const QRect& clip)
    : canvas_(canvas) {
  canvas.Data().painter = &painter;
  canvas.Data().clip = clip;
}

TCanvasBinding::~TCanvasBinding() {
  canvas_.Data().painter = nullptr;
}

std::optional<TColor> ScreenColorAtCursor() {
  const QPoint point = QCursor::pos();
  QScreen* ecran = QGuiApplication::screenAt(point);
  if (!ecran) return std::nullopt;
  const QPoint local = point - ecran->geometry().topLeft();
  QImage image = ecran->grabWindow(0, local.x(), local.y(), 1, 1).toImage();
  if (image.isNull() || image.width() < 1 || image.height() < 1) return std::nullopt;
  QRgb p = image.pixel(0, 0);
  // TColor: red in the low byte.
  return TColor(qRed(p) | (qGreen(p) << 8) | (qBlue(p) << 16));
}
