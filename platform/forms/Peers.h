#pragma once
// Inside the forms layer only: the Qt side of a control. Never included by a
// public header.
#include <QColor>
#include <QFont>
#include <QImage>
#include <QObject>
#include <QPalette>
#include <QPainter>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <string>
#include <utility>

#include "platform/forms/Controls.h"
#include "platform/forms/Graphics.h"
#include "platform/win/Messages.h"

inline QString Q(const std::string& s) {
  return QString::fromUtf8(s.data(), qsizetype(s.size()));
}
inline std::string S(const QString& s) {
  return s.toStdString();
}
// The colour to paint with in a state (enabled, in a window that is active
// or not; disabled): a system colour is the desktop palette's role for it in
// that state (the classic scheme without an application).
QColor ToQColor(TColor color, QPalette::ColorGroup group = QPalette::Active);
// A background and the text drawn on it. Both themed: both from the
// desktop's palette. One a colour of its own: the pair as designed, the
// themed side as the classic scheme has it, so a red text keeps the light
// face it was chosen for and a white background its black text. Disabled,
// a pair with a colour of its own takes the classic grey text.
struct TColorPair {
  QColor back, text;
};
TColorPair ToQColors(TColor back, TColor text, QPalette::ColorGroup group = QPalette::Active);
// The desktop's palette with every role of every state set, so that nothing
// of a parent's own colours shows through (a menu bar in a window of its own
// colour).
QPalette DesktopPalette();
// True when the pair is resolved as designed rather than from the palette.
bool DesignedPair(TColor back, TColor text);
TColor FromQColor(const QColor& color);
// The virtual key code of a Qt key (Menus.cpp).
uint16_t VirtualKeyOf(int qtKey);
QFont ToQFont(const TFont& font);

// What the program's handlers throw ends in the application's exception
// handler right where Qt called them: it never unwinds through Qt's code,
// which would leave Qt's state half changed.
template <class F>
struct TGuardedSlot {
  F f;
  template <class... A>
  auto operator()(A&&... args) -> decltype(f(std::forward<A>(args)...), void()) {
    try {
      f(std::forward<A>(args)...);
    } catch (...) {
      ReportCurrentException();
    }
  }
};
// For the functions connected to Qt's signals.
template <class F>
TGuardedSlot<F> Guarded(F f) {
  return {std::move(f)};
}

// Watches the control's widget for what the user does: mouse, keys, context
// menu, resizing (a container realigns its children).
class TControlFilter : public QObject {
public:
  explicit TControlFilter(TControl* control) : control_(control) {}
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  bool Filter(QObject* watched, QEvent* event);
  TControl* control_;
};

struct TControlPeer {
  QPointer<QWidget> widget;
  TControlFilter* filter = nullptr;
  // Lets a wrapped widget's inner parts (a combo box's line edit) report to
  // the control too.
  void Watch(QWidget* part);
};

// The control a widget (or one of its inner parts) belongs to, or null.
TControl* ControlOf(const QWidget* widget);

// A widget whose painting is done by a function: owner-drawn controls.
class TPaintWidget : public QWidget {
public:
  using QWidget::QWidget;
  std::function<void(QPainter&, const QRect& clip)> paint;

protected:
  // Every handler of the widget and its classes runs inside this one.
  bool event(QEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
};

// Points a canvas at a painter for the length of a paint; the canvas is
// left inactive afterwards.
class TCanvasBinding {
public:
  TCanvasBinding(TCanvas& canvas, QPainter& painter, const QRect& clip);
  ~TCanvasBinding();

private:
  TCanvas& canvas_;
};

// Runs `paint` with the painter the canvas draws with now (its paint's, or
// one on its bitmap), saved and restored around it; false when the canvas
// cannot be drawn on now.
bool PaintOnCanvas(TCanvas& canvas, const std::function<void(QPainter&)>& paint);

// The image a bitmap holds.
QImage& ImageOf(TBitmap& bitmap);
const QImage& ImageOf(const TBitmap& bitmap);
