/*
 * Binds the framework's controls to Qt widgets. Each control tags its widget with its own address,
 * which ControlOf reads back by walking up the widget parents. Each control also installs a
 * TControlFilter that turns Qt resize, mouse, context-menu and key events into the control's
 * events. TControl keeps its own geometry, visibility, font, colour and hint state and pushes it
 * to the widget through the Apply functions, while parent font and colour flow down to children
 * that follow them. TWinControl places its children: InsertControl reparents their widgets,
 * AlignControls lays out aligned children top, bottom, left, right then client, and deleting it
 * deletes every child. Focus and desktop palette changes are watched by application-wide hooks
 * that the first control made under a running QApplication installs.
 */
#include "Controls.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QVariant>
#include <algorithm>
#include <utility>

#include "platform/forms/Forms.h"
#include "platform/forms/Menus.h"
#include "platform/forms/Peers.h"
#include "platform/forms/StdCtrls.h"
#include "platform/rtl/RuntimeTexts.h"
#include "platform/rtl/Text.h"

namespace {

// Widget property holding the control's address as a quintptr. SetWidget sets it and the
// destructor clears it, so ControlOf stops finding a control that is being deleted.
const char* const kControlProperty = "kalder.control";

// Focus moves inside a form make the form's active control change, which is
// what OnExit and OnEnter follow (not Qt's focus, which also leaves when the
// window does).
void OnFocusChanged(QWidget*, QWidget* now) {
  // The focused widget may belong to a graphic control or to no control at all; the loop climbs to
  // the nearest windowed control, so c ends either null or a TWinControl.
  TControl* c = ControlOf(now);
  while (c && !dynamic_cast<TWinControl*>(c)) c = c->Parent();
  auto* wc = static_cast<TWinControl*>(c);
  if (!wc || wc->Freeing()) return;
  TForm* form = GetParentForm(wc);
  // Focus on the form itself, or in a control with no form above it, is not a move inside a form
  // and is not reported.
  if (!form || form == wc || form->Freeing()) return;
  form->FocusMoved(wc);
}

// Connects the application-wide focus signal only once. Called before a QApplication exists, it
// leaves connected false so that a later control tries again.
void EnsureFocusTracking() {
  static bool connected = false;
  if (connected || !qApp) return;
  connected = true;
  QObject::connect(qApp, &QApplication::focusChanged, qApp, Guarded(&OnFocusChanged));
}

// The desktop turned light or dark: every control's colours follow.
class TPaletteWatcher : public QObject {
public:
  using QObject::QObject;
  // Only the application's palette change counts, and widgets not tagged as controls are skipped.
  // Returning false lets the event carry on to Qt.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange)
      for (QWidget* w : QApplication::allWidgets())
        if (w->property(kControlProperty).isValid()) ControlOf(w)->ApplyColors();
    return false;
  }
};

void EnsurePaletteTracking() {
  static bool watching = false;
  if (watching || !qApp) return;
  watching = true;
  // The watcher has qApp as its parent, so it lives exactly as long as the application.
  qApp->installEventFilter(new TPaletteWatcher(qApp));
}

// Translates Qt modifier and button flags into the framework's shift set; for example, Ctrl held
// while dragging with the left button gives ssCtrl|ssLeft.
TShiftState ShiftOf(Qt::KeyboardModifiers m, Qt::MouseButtons buttons = Qt::NoButton) {
  TShiftState s = 0;
  if (m & Qt::ShiftModifier) s |= ssShift;
  if (m & Qt::AltModifier) s |= ssAlt;
  if (m & Qt::ControlModifier) s |= ssCtrl;
  if (buttons & Qt::LeftButton) s |= ssLeft;
  if (buttons & Qt::RightButton) s |= ssRight;
  if (buttons & Qt::MiddleButton) s |= ssMiddle;
  return s;
}

TMouseButton ButtonOf(Qt::MouseButton b) {
  // Any button other than right or middle, including extra side buttons, is reported as mbLeft.
  return b == Qt::RightButton ? mbRight : b == Qt::MiddleButton ? mbMiddle : mbLeft;
}

// The character OnKeyPress sees for a key, or 0 for keys that type none.
char CharOf(const QKeyEvent* e) {
  // These keys get fixed codes whatever text Qt reports: Return and Enter both give 13, Escape 27
  // and Backspace 8, while Tab and Backtab give none.
  switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return 13;
    case Qt::Key_Escape:
      return 27;
    case Qt::Key_Backspace:
      return 8;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      return 0;
  }
  QString t = e->text();
  // Only a single ASCII character other than DEL passes. Multi-character or non-ASCII text gives
  // 0, so for a key typing 'é' OnKeyPress is never called.
  if (t.size() != 1 || t[0].unicode() >= 128 || t[0].unicode() == 127) return 0;
  return char(t[0].unicode());
}

// Set while Filter re-sends a key whose character a handler replaced, so that the re-sent press is
// not run through the key handlers a second time.
bool resendingKey = false;

// True when outer is inner itself or one of inner's object parents; false when inner is null.
bool IsInside(const QObject* inner, const QObject* outer) {
  for (const QObject* o = inner; o; o = o->parent())
    if (o == outer) return true;
  return false;
}

// Climbs while each control takes ShowHint from its parent, so the first control with its own
// setting, or the topmost one, decides whether tooltips show.
bool HintShown(const TControl* c) {
  while (c && c->ParentShowHint() && c->Parent()) c = c->Parent();
  return c && c->ShowHint();
}

}  // namespace

// Returns the nearest tagged widget from widget upward, so an inner part of a composite control
// resolves to that control. Null when widget is null or no tagged widget is found.
TControl* ControlOf(const QWidget* widget) {
  for (const QWidget* w = widget; w; w = w->parentWidget()) {
    QVariant v = w->property(kControlProperty);
    if (v.isValid()) return reinterpret_cast<TControl*>(v.value<quintptr>());
  }
  return nullptr;
}

// Lets extra inner widgets of a control feed the same filter; it does nothing before SetWidget has
// created the filter.
void TControlPeer::Watch(QWidget* part) {
  if (part && filter) part->installEventFilter(filter);
}

// Hands painting to the callback with the damaged rectangle; without a callback the widget paints
// nothing.
void TPaintWidget::paintEvent(QPaintEvent* e) {
  if (!paint) return;
  QPainter p(this);
  paint(p, e->rect());
}

// An exception from any handler run during Qt's event dispatch is reported here and the event
// counted as handled, so it never unwinds through Qt. The filter below does the same for
// everything Filter calls.
bool TPaintWidget::event(QEvent* e) {
  try {
    return QWidget::event(e);
  } catch (...) {
    ReportCurrentException();
    return true;
  }
}

bool TControlFilter::eventFilter(QObject* watched, QEvent* event) {
  try {
    return Filter(watched, event);
  } catch (...) {
    ReportCurrentException();
    return true;
  }
}

bool TControlFilter::Filter(QObject* watched, QEvent* event) {
  TControl* c = control_;
  // While its control is being freed, every event passes through unhandled.
  if (c->Freeing()) return false;
  auto* wc = dynamic_cast<TWinControl*>(c);
  switch (event->type()) {
    case QEvent::Resize:
      if (watched == c->Widget()) {
        // A form hears of its window's geometry from the window itself.
        QWidget* w = c->Widget();
        if (w->isWindow()) break;
        // The known position is kept and only the size is taken from the widget.
        // FollowWidgetGeometry re-aligns the children without writing the size back to the widget.
        c->FollowWidgetGeometry(c->Left(), c->Top(), w->width(), w->height());
        if (c->OnResize && !c->Freeing()) c->OnResize(c);
      }
      break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick: {
      auto* me = static_cast<QMouseEvent*>(event);
      // Mapping from the global point makes coordinates relative to the control's own widget, even
      // when the event arrived at an inner watched part.
      QPoint pos = c->Widget()->mapFromGlobal(me->globalPosition().toPoint());
      TShiftState shift = ShiftOf(me->modifiers(), me->buttons());
      if (event->type() == QEvent::MouseButtonPress) {
        if (c->OnMouseDown) c->OnMouseDown(c, ButtonOf(me->button()), shift, pos.x(), pos.y());
      } else if (event->type() == QEvent::MouseButtonDblClick) {
        if (c->OnDblClick) c->OnDblClick(c);
      } else {
        if (c->OnMouseUp) c->OnMouseUp(c, ButtonOf(me->button()), shift, pos.x(), pos.y());
        // A click needs a left-button release inside the widget: press, drag out and release gives
        // no Click. The Freeing check covers an OnMouseUp that freed the control, and controls
        // whose ClicksFromMouse is false get no Click from here.
        if (!c->Freeing() && me->button() == Qt::LeftButton && c->ClicksFromMouse() &&
            c->Widget()->rect().contains(pos))
          c->Click();
      }
      break;
    }
    case QEvent::MouseMove: {
      auto* me = static_cast<QMouseEvent*>(event);
      QPoint pos = c->Widget()->mapFromGlobal(me->globalPosition().toPoint());
      if (c->OnMouseMove)
        c->OnMouseMove(c, ShiftOf(me->modifiers(), me->buttons()), pos.x(), pos.y());
      break;
    }
    case QEvent::ContextMenu: {
      // A popup menu freed elsewhere would leave a stale pointer; TMenu::Exists checks the menu
      // first, and the reference is dropped if it is gone.
      if (c->PopupMenu() && !TMenu::Exists(c->PopupMenu())) c->SetPopupMenu(nullptr);
      if (!c->PopupMenu() || !c->PopupMenu()->AutoPopup) break;
      auto* ce = static_cast<QContextMenuEvent*>(event);
      c->PopupMenu()->PopupComponent = c;
      c->PopupMenu()->Popup(ce->globalPos().x(), ce->globalPos().y());
      // Handled, so Qt's own context menu for the widget is not shown.
      return true;
    }
    case QEvent::KeyPress: {
      if (!wc || resendingKey) break;
      // A key the focused child left unhandled travels up to its parents;
      // it was that child's key, not theirs.
      QWidget* focus = QApplication::focusWidget();
      if (focus && focus != watched && IsInside(focus, watched) && ControlOf(focus) != c) break;
      auto* ke = static_cast<QKeyEvent*>(event);
      // Keys with no virtual key code skip OnKeyDown but may still type a character.
      uint16_t vk = VirtualKeyOf(ke->key());
      if (vk) {
        uint16_t key = vk;
        // DoKeyDown returns false when a handler zeroed the key; the press is then consumed and
        // the widget never sees it.
        if (!wc->DoKeyDown(key, ShiftOf(ke->modifiers()))) return true;
        // A handler that freed the control ends processing here, before anything touches it again.
        if (c->Freeing()) return true;
      }
      char ch = CharOf(ke);
      if (!ch) break;
      char key = ch;
      // As for OnKeyDown: a character zeroed by a handler is swallowed, and a freed control stops
      // processing.
      if (!wc->DoKeyPress(key)) return true;
      if (c->Freeing()) return true;
      // Enter and Escape the control has no use for go to the form's
      // default and cancel buttons (a memo types its line breaks).
      if (key == ch && (key == 13 || key == 27) && !dynamic_cast<TMemo*>(c) &&
          !dynamic_cast<TButton*>(c))
        if (TForm* form = GetParentForm(c); form && form->DialogKey(key)) return true;
      if (key != ch) {
        // The handler typed another character instead.
        int qtKey = key == 13   ? Qt::Key_Return
                    : key == 27 ? Qt::Key_Escape
                    : key == 8  ? Qt::Key_Backspace
                                : 0;
        // The replacement goes back to the same widget as a new press with the matching Qt key.
        // For example, a handler turning 13 into 9 sends Qt key 0 with the text of character 9.
        // The flag stops Filter from running the handlers on it again.
        QKeyEvent other(QEvent::KeyPress, qtKey, ke->modifiers(), QString(QChar(key)));
        resendingKey = true;
        QCoreApplication::sendEvent(watched, &other);
        resendingKey = false;
        // The original press is consumed, so only the replacement reaches the widget.
        return true;
      }
      break;
    }
    case QEvent::KeyRelease: {
      if (!wc || resendingKey || !wc->OnKeyUp) break;
      auto* ke = static_cast<QKeyEvent*>(event);
      uint16_t key = VirtualKeyOf(ke->key());
      if (key) {
        wc->OnKeyUp(wc, key, ShiftOf(ke->modifiers()));
        // A handler that set the key to 0 consumes the release.
        if (key == 0) return true;
      }
      break;
    }
    default:
      break;
  }
  return false;
}

// ----- TControl

TControl::TControl(TComponent* owner) : TComponent(owner), peer_(std::make_unique<TControlPeer>()) {
  // Both hooks are installed by the first control made while a QApplication exists.
  EnsureFocusTracking();
  EnsurePaletteTracking();
  // A font change made directly on the control breaks its link to the parent font, while one
  // copied in by ParentFontChanged keeps it. The children then refresh their own, so the change
  // cascades down the tree.
  font_.OnChange = [this] {
    if (!applyingParentFont_) parentFont_ = false;
    FontChanged();
    if (auto* wc = dynamic_cast<TWinControl*>(this))
      for (TControl* child : wc->controls_) child->ParentFontChanged();
  };
}

TControl::~TControl() {
  // Marked as freeing first, so filters, paint callbacks and Click ignore this control during
  // teardown.
  freeing_ = true;
  if (parent_) parent_->RemoveControl(this);
  parent_ = nullptr;
  if (QWidget* w = peer_->widget) {
    // Untagging the widget and blocking its signals keeps ControlOf and signal handlers from
    // reaching this control while the widget is deleted.
    w->setProperty(kControlProperty, QVariant());
    w->blockSignals(true);
    delete w;
  }
  delete peer_->filter;
}

QWidget* TControl::Widget() const {
  return peer_->widget;
}

// Called once, after the subclass has created its widget: it tags the widget, installs the filter
// and applies font and colours. A control still sized 0 by 0 takes the widget's size hint, so a
// hint of 75x23 gives width 75 and height 23.
void TControl::SetWidget(QWidget* widget) {
  peer_->widget = widget;
  widget->setProperty(kControlProperty,
                      QVariant::fromValue<quintptr>(reinterpret_cast<quintptr>(this)));
  peer_->filter = new TControlFilter(this);
  widget->installEventFilter(peer_->filter);
  widget->setFont(ToQFont(font_));
  ApplyColors();
  // Only forms start shown; other widgets stay hidden until ApplyVisible, run when a parent takes
  // them, decides.
  if (!dynamic_cast<TForm*>(this)) widget->hide();
  QSize hint = widget->sizeHint();
  if (width_ == 0 && height_ == 0 && hint.isValid()) {
    width_ = hint.width();
    height_ = hint.height();
  }
  ApplyGeometry();
}

void TControl::SetParent(TWinControl* parent) {
  if (parent == parent_) return;
  // A control cannot be its own parent. The old parent and its form forget the control before the
  // new parent takes it.
  if (parent == this) throw EComponentError(RuntimeText(rtOwnParent));
  if (parent_) {
    TWinControl* old = parent_;
    old->RemoveControl(this);
    if (TForm* form = GetParentForm(old)) form->ControlGone(this);
  }
  parent_ = nullptr;
  if (parent) parent->InsertControl(this);
  // InsertControl is what sets parent_, so the parent's font and colour are copied only once the
  // control is actually placed.
  if (parentFont_ && parent_) ParentFontChanged();
  if (parentColor_ && parent_) ParentColorChanged();
  ApplyHint();
  Placed();
}

void TControl::SetBounds(int left, int top, int width, int height) {
  // Negative sizes are clamped to 0, and a call that changes nothing returns without re-aligning.
  width = std::max(width, 0);
  height = std::max(height, 0);
  bool resized = width != width_ || height != height_;
  if (!resized && left == left_ && top == top_) return;
  left_ = left;
  top_ = top;
  width_ = width;
  height_ = height;
  ApplyGeometry();
  // An aligned control moved by hand is put back in place by its parent's layout.
  if (parent_ && align_ != alNone) parent_->AlignControls();
  // A hidden widget hears of its new size only when shown; its children
  // take their places now.
  if (resized)
    if (auto* wc = dynamic_cast<TWinControl*>(this)) wc->AlignControls();
  Placed();
}

// Records a size the widget already has, without calling ApplyGeometry, so the widget is not
// resized again from inside its own resize event.
void TControl::FollowWidgetGeometry(int left, int top, int width, int height) {
  if (left == left_ && top == top_ && width == width_ && height == height_) return;
  bool resized = width != width_ || height != height_;
  left_ = left;
  top_ = top;
  width_ = width;
  height_ = height;
  if (resized)
    if (auto* wc = dynamic_cast<TWinControl*>(this)) wc->AlignControls();
  Placed();
}

void TControl::ApplyGeometry() {
  QWidget* w = peer_->widget;
  // Controls whose geometry comes from their parent, such as a tab sheet inside a page control,
  // are left alone.
  if (!w || GeometryFromParent()) return;
  if (w->isWindow()) {
    // A window's position is its frame's, as x() and y() report it: moving
    // by the client area would drift by the frame at every move event.
    w->move(left_, top_);
    w->resize(width_, height_);
    return;
  }
  w->setGeometry(left_, top_, width_, height_);
}

// Showing requires this control and every ancestor to be visible and the top control to be a
// visible form; a control outside any form never shows.
bool TControl::Showing() const {
  for (const TControl* c = this; c; c = c->parent_)
    if (!c->visible_) return false;
  return GetParentForm(this) ? GetParentForm(this)->Visible() : false;
}

void TControl::SetVisible(bool visible) {
  if (visible == visible_) return;
  visible_ = visible;
  ApplyVisible();
  // Showing or hiding a control reshapes its parent's layout only when it is aligned, since
  // AlignControls places visible controls only.
  if (parent_ && align_ != alNone) parent_->AlignControls();
  Placed();
}

void TControl::ApplyVisible() {
  QWidget* w = peer_->widget;
  // A widget without a parent would become a window of its own.
  if (w) w->setVisible(visible_ && parent_);
}

void TControl::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  if (QWidget* w = peer_->widget) w->setEnabled(enabled);
}

void TControl::SetText(const std::string& text) {
  text_ = text;
}

void TControl::SetHint(const std::string& hint) {
  hint_ = hint;
  ApplyHint();
}

void TControl::SetShowHint(bool show) {
  showHint_ = show;
  parentShowHint_ = false;
  ApplyHint();
}

void TControl::SetParentShowHint(bool v) {
  parentShowHint_ = v;
  ApplyHint();
}

// Recomputes the tooltip for this control and every descendant, because through ParentShowHint a
// change higher up can decide theirs.
void TControl::ApplyHint() {
  if (QWidget* w = peer_->widget) {
    // "short|long": the tooltip is the short part.
    std::string shortHint = hint_.substr(0, hint_.find('|'));
    // With no '|' the whole hint becomes the tooltip: "Save|Saves the file" shows "Save", and
    // "Save" also shows "Save".
    w->setToolTip(HintShown(this) ? Q(shortHint) : QString());
  }
  if (auto* wc = dynamic_cast<TWinControl*>(this))
    for (TControl* child : wc->controls_) child->ApplyHint();
}

void TControl::SetParentFont(bool v) {
  parentFont_ = v;
  if (v) ParentFontChanged();
}

void TControl::ParentFontChanged() {
  if (!parentFont_ || !parent_) return;
  // The flag keeps the font's OnChange handler, if the copy fires it, from clearing parentFont_.
  applyingParentFont_ = true;
  font_.Assign(parent_->font_);
  applyingParentFont_ = false;
}

void TControl::FontChanged() {
  QWidget* w = peer_->widget;
  if (!w) return;
  w->setFont(ToQFont(font_));
  ApplyColors();
}

void TControl::SetColor(TColor color) {
  // An explicit colour always unlinks the control from its parent's colour, even when it equals
  // the current one. Children that follow this control's colour are then updated.
  parentColor_ = false;
  if (color == color_) return;
  color_ = color;
  ColorChanged();
  if (auto* wc = dynamic_cast<TWinControl*>(this))
    for (TControl* child : wc->controls_) child->ParentColorChanged();
}

void TControl::SetParentColor(bool v) {
  parentColor_ = v;
  if (v) ParentColorChanged();
}

// Copies the parent's colour and pushes it on to the descendants that follow theirs.
void TControl::ParentColorChanged() {
  if (!parentColor_ || !parent_) return;
  color_ = parent_->color_;
  ColorChanged();
  if (auto* wc = dynamic_cast<TWinControl*>(this))
    for (TControl* child : wc->controls_) child->ParentColorChanged();
}

void TControl::ColorChanged() {
  ApplyColors();
}

void TControl::ApplyColors() {
  QWidget* w = peer_->widget;
  if (!w) return;
  QPalette pal = w->palette();
  // The desktop palette is read fresh on each call, so a theme change re-applied through
  // TPaletteWatcher picks up the new button colours.
  const QPalette desktop = QApplication::palette();
  // Each state its own colours: a disabled control shows the desktop's
  // greyed look, not the pair it has when it can be used.
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    // The control's colour and its font's make one pair: never a background
    // from one theme and its text from the other.
    TColorPair own = ToQColors(color_, font_.Color(), group);
    for (QPalette::ColorRole role : {QPalette::Window, QPalette::Base})
      pal.setColor(group, role, own.back);
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text})
      pal.setColor(group, role, own.text);
    // A button face keeps the theme's, unless its text is a colour of its own.
    if (DesignedPair(clBtnFace, font_.Color())) {
      TColorPair face = ToQColors(clBtnFace, font_.Color(), group);
      pal.setColor(group, QPalette::Button, face.back);
      pal.setColor(group, QPalette::ButtonText, face.text);
    } else {
      for (QPalette::ColorRole role : {QPalette::Button, QPalette::ButtonText})
        pal.setBrush(group, role, desktop.brush(group, role));
    }
  }
  w->setPalette(pal);
  // A pair kept as designed shows its own background, not what is behind.
  if (DesignedPair(color_, font_.Color())) w->setAutoFillBackground(true);
}

void TControl::SetAlign(TAlign align) {
  if (align == align_) return;
  align_ = align;
  if (parent_) parent_->AlignControls();
}

void TControl::SetAutoSize(bool v) {
  autoSize_ = v;
  AdjustSizeIfAuto();
}

void TControl::AdjustSizeIfAuto() {
  // During form loading the size is adjusted once, from Loaded, after every property has been set.
  if (autoSize_ && !Loading()) AdjustSize();
}

void TControl::Loaded() {
  TComponent::Loaded();
  AdjustSizeIfAuto();
}

void TControl::SetPopupMenu(TPopupMenu* menu) {
  popupMenu_ = menu;
}

void TControl::Click() {
  // OnClick is skipped while the control is being freed.
  if (OnClick && !freeing_) OnClick(this);
}

void TControl::Invalidate() {
  if (QWidget* w = peer_->widget) w->update();
}

void TControl::InvalidateRect(const TRect& r) {
  if (QWidget* w = peer_->widget) w->update(r.Left, r.Top, r.Width(), r.Height());
}

void TControl::Repaint() {
  if (QWidget* w = peer_->widget) w->repaint();
}

void TControl::BringToFront() {
  if (QWidget* w = peer_->widget) w->raise();
}

void TControl::SendToBack() {
  if (QWidget* w = peer_->widget) w->lower();
}

TPoint TControl::ClientToScreen(TPoint p) const {
  QWidget* w = peer_->widget;
  if (!w) return p;
  QPoint g = w->mapToGlobal(QPoint(p.X, p.Y));
  return {g.x(), g.y()};
}

TPoint TControl::ScreenToClient(TPoint p) const {
  QWidget* w = peer_->widget;
  if (!w) return p;
  QPoint l = w->mapFromGlobal(QPoint(p.X, p.Y));
  return {l.x(), l.y()};
}

// An integer is used as a colour value as it stands. An identifier must name a known colour,
// otherwise an EPropertyError names both the value and the property.
TColor PropertyColor(const TFormValue& v, const std::string& property) {
  if (v.IsInteger()) return TColor(v.Int);
  TColor c;
  if (!IdentToColor(v.AsIdent(property), c))
    throw EPropertyError(RuntimeText(
        {"Couleur %s incorrecte pour la propriété %s", "Invalid colour %s for property %s"}, {v.Text, property}));
  return c;
}

const TPropertyTable& TControl::Properties() const {
  // Wraps any int setter of TFont, so Font.Size and Font.Height share one form of entry.
  auto font = [](void (TFont::*set)(int)) {
    return With<TControl>([set](TControl& c, const TFormValue& v, const std::string& n) {
      (c.font_.*set)(int(v.AsInt(n)));
    });
  };
  auto fontColor = [](TControl& c, const TFormValue& v, const std::string& n) {
    c.font_.SetColor(PropertyColor(v, n));
  };
  auto fontStyle = [](TControl& c, const TFormValue& v, const std::string& n) {
    c.font_.SetStyle(
        TFontStyles(SetBits(v, n, {"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"})));
  };
  // Maps property names read from form data to setters. The table is built once and shared by
  // every TControl, and TWinControl's table uses it as its base.
  static const TPropertyTable table(
      nullptr,
      {{"Left", Setter(&TControl::SetLeft)},
       {"Top", Setter(&TControl::SetTop)},
       {"Width", Setter(&TControl::SetWidth)},
       {"Height", Setter(&TControl::SetHeight)},
       {"ClientWidth", Setter(&TControl::SetClientWidth)},
       {"ClientHeight", Setter(&TControl::SetClientHeight)},
       {"Visible", Setter(&TControl::SetVisible)},
       {"Enabled", Setter(&TControl::SetEnabled)},
       {"Caption", Setter(&TControl::SetText)},
       {"Text", Setter(&TControl::SetText)},
       {"Hint", Setter(&TControl::SetHint)},
       {"ShowHint", Setter(&TControl::SetShowHint)},
       {"ParentShowHint", Setter(&TControl::SetParentShowHint)},
       {"Color", With<TControl>([](TControl& c, const TFormValue& v, const std::string& n) {
          c.SetColor(PropertyColor(v, n));
        })},
       {"ParentColor", Setter(&TControl::SetParentColor)},
       {"ParentFont", Setter(&TControl::SetParentFont)},
       {"Font.Name", With<TControl>([](TControl& c, const TFormValue& v, const std::string& n) {
          c.font_.SetName(v.AsString(n));
        })},
       {"Font.Size", font(&TFont::SetSize)},
       {"Font.Height", font(&TFont::SetHeight)},
       {"Font.Style", With<TControl>(fontStyle)},
       {"Font.Color", With<TControl>(fontColor)},
       {"Align", Enum(&TControl::SetAlign,
                      {"alNone", "alTop", "alBottom", "alLeft", "alRight", "alClient"})},
       {"HelpContext", Field(&TControl::HelpContext)},
       {"OnClick", Event(&TControl::OnClick)},
       {"OnDblClick", Event(&TControl::OnDblClick)},
       {"OnResize", Event(&TControl::OnResize)},
       {"PopupMenu", Reference(&TControl::SetPopupMenu)}});
  return table;
}

// ----- TWinControl

TWinControl::TWinControl(TComponent* owner) : TControl(owner) {}

TWinControl::~TWinControl() {
  // Marked as freeing with signals blocked before the children go, so their removal triggers no
  // alignment here. Each child's destructor takes it out of controls_ through RemoveControl, which
  // is what lets the loop below end.
  BeginFreeing();
  if (TForm* form = GetParentForm(this)) form->ControlGone(this);
  if (QWidget* w = Widget()) w->blockSignals(true);
  // Children go with their parent, whoever owns them.
  while (!controls_.empty()) delete controls_.back();
}

QWidget* TWinControl::ClientWidget() const {
  return Widget();
}

// Children are appended in insertion order, which is also the order the stable sort in
// AlignControls keeps between controls at the same position. The widget moves into the client
// widget, then gets its geometry and its own visibility.
void TWinControl::InsertControl(TControl* control) {
  controls_.push_back(control);
  control->parent_ = this;
  if (QWidget* w = control->Widget()) {
    w->setParent(ClientWidget());
    control->ApplyGeometry();
    control->ApplyVisible();
  }
  if (control->align_ != alNone) AlignControls();
}

// A control that is not a child is ignored. A control being freed keeps its widget where it is,
// because its own destructor deletes that widget next.
void TWinControl::RemoveControl(TControl* control) {
  auto it = std::find(controls_.begin(), controls_.end(), control);
  if (it == controls_.end()) return;
  controls_.erase(it);
  control->parent_ = nullptr;
  if (QWidget* w = control->Widget()) {
    if (!control->Freeing()) {
      w->hide();
      w->setParent(nullptr);
    }
  }
  if (control->align_ != alNone && !Freeing()) AlignControls();
}

void TWinControl::EnableAlign() {
  // Disable and enable calls nest: only the outermost EnableAlign lays out, and a call when the
  // count is already 0 does nothing.
  if (alignLock_ > 0 && --alignLock_ == 0) AlignControls();
}

void TWinControl::Loaded() {
  TControl::Loaded();
  AlignControls();
}

void TWinControl::AlignControls() {
  // Skipped while locked, freeing or loading. The lock also makes the SetBounds calls below, which
  // call back into AlignControls, return at once.
  if (alignLock_ > 0 || Freeing() || Loading()) return;
  ++alignLock_;
  TRect r = AlignRect();
  // Each pass takes the visible children of one alignment and cuts their strips from the rectangle
  // still free. For a 300x200 area with a 20-high top bar and a 25-high bottom bar, the client
  // control gets 300x155 at top 20.
  auto place = [&](TAlign which) {
    std::vector<TControl*> list;
    for (TControl* c : controls_)
      if (c->align_ == which && c->visible_) list.push_back(c);
    // Within one alignment, the order of their positions, as placed before.
    std::stable_sort(list.begin(), list.end(), [&](TControl* a, TControl* b) {
      switch (which) {
        case alTop:
          return a->top_ < b->top_;
        case alBottom:
          // Bottom controls stack from the edge upward: the one whose bottom edge is lowest goes
          // first, nearest the edge. Right-aligned controls below follow the same rule.
          return a->top_ + a->height_ > b->top_ + b->height_;
        case alLeft:
          return a->left_ < b->left_;
        case alRight:
          return a->left_ + a->width_ > b->left_ + b->width_;
        default:
          return false;
      }
    });
    for (TControl* c : list) {
      switch (which) {
        case alTop:
          c->SetBounds(r.Left, r.Top, r.Width(), c->height_);
          r.Top += c->height_;
          break;
        case alBottom:
          c->SetBounds(r.Left, r.Bottom - c->height_, r.Width(), c->height_);
          r.Bottom -= c->height_;
          break;
        case alLeft:
          c->SetBounds(r.Left, r.Top, c->width_, r.Height());
          r.Left += c->width_;
          break;
        case alRight:
          c->SetBounds(r.Right - c->width_, r.Top, c->width_, r.Height());
          r.Right -= c->width_;
          break;
        case alClient:
          c->SetBounds(r.Left, r.Top, r.Width(), r.Height());
          break;
        default:
          break;
      }
    }
  };
  place(alTop);
  place(alBottom);
  place(alLeft);
  place(alRight);
  place(alClient);
  --alignLock_;
}

// True only when the focused widget is this control's widget, or an inner part of it not claimed
// by a nested control.
bool TWinControl::Focused() const {
  QWidget* w = Widget();
  QWidget* focus = QApplication::focusWidget();
  return w && focus && IsInside(focus, w) && ControlOf(focus) == this;
}

bool TWinControl::CanFocus() const {
  // Focus needs the whole parent chain visible and enabled, and a visible form at the top.
  for (const TControl* c = this; c; c = c->Parent())
    if (!c->Visible() || !c->Enabled()) return false;
  TForm* form = GetParentForm(this);
  return form && form->Visible();
}

void TWinControl::SetFocus() {
  if (TForm* form = GetParentForm(this)) {
    // The form's active control is set before Qt's focus moves.
    if (form != this) form->SetActiveControl(this);
  }
  if (QWidget* w = Widget()) w->setFocus(Qt::OtherFocusReason);
}

void TWinControl::SetEnabled(bool enabled) {
  QWidget* w = Widget();
  TForm* form = GetParentForm(this);
  QWidget* window = w && form && form != this ? w->window() : nullptr;
  if (!enabled && Enabled() && window && IsInside(window->focusWidget(), w)) {
    // Qt would hand the focus on to the next control: the window holds it.
    window->setFocus(Qt::OtherFocusReason);
    focusKept_ = true;
  }
  TControl::SetEnabled(enabled);
  // Focus comes back only if it was parked on the window here and is still there. std::exchange
  // clears the flag either way.
  if (enabled && std::exchange(focusKept_, false) && window && window->focusWidget() == window)
    w->setFocus(Qt::OtherFocusReason);
}

void TWinControl::SetTabOrder(int order) {
  tabOrder_ = order;
}

void TWinControl::SetTabStop(bool v) {
  tabStop_ = v;
  // Without a tab stop, the widget can still take focus by a click.
  if (QWidget* w = Widget()) w->setFocusPolicy(v ? Qt::StrongFocus : Qt::ClickFocus);
}

void TWinControl::Change() {
  if (OnChange && !Freeing()) OnChange(this);
}

bool TWinControl::DoKeyDown(uint16_t& key, TShiftState shift) {
  TForm* form = GetParentForm(this);
  // With KeyPreview the form sees the key first and can cancel it by setting it to 0. A true
  // result means the key is still wanted.
  if (form && form != this && form->KeyPreview && form->OnKeyDown) {
    form->OnKeyDown(form, key, shift);
    if (key == 0) return false;
  }
  if (OnKeyDown) OnKeyDown(this, key, shift);
  return key != 0;
}

bool TWinControl::DoKeyPress(char& key) {
  TForm* form = GetParentForm(this);
  if (form && form != this && form->KeyPreview && form->OnKeyPress) {
    form->OnKeyPress(form, key);
    if (key == 0) return false;
  }
  if (OnKeyPress) OnKeyPress(this, key);
  return key != 0;
}

const TPropertyTable& TWinControl::Properties() const {
  static const TPropertyTable table(&TControl::Properties(),
                                    {{"OnEnter", Event(&TWinControl::OnEnter)},
                                     {"OnExit", Event(&TWinControl::OnExit)},
                                     {"OnChange", Event(&TWinControl::OnChange)},
                                     {"OnKeyPress", Event(&TWinControl::OnKeyPress)},
                                     {"OnKeyDown", Event(&TWinControl::OnKeyDown)},
                                     {"OnKeyUp", Event(&TWinControl::OnKeyUp)},
                                     {"TabOrder", Setter(&TWinControl::SetTabOrder)},
                                     {"TabStop", Setter(&TWinControl::SetTabStop)}});
  return table;
}

// ----- TGraphicControl

TGraphicControl::TGraphicControl(TComponent* owner) : TControl(owner) {
  // Graphic controls paint through a plain widget whose callback prepares the canvas afresh each
  // time: the control's font, its colour as a solid brush and a default pen, then Paint.
  auto* w = new TPaintWidget;
  w->paint = [this](QPainter& p, const QRect& clip) {
    if (Freeing()) return;
    TCanvasBinding binding(canvas_, p, clip);
    canvas_.Font.Assign(Font());
    canvas_.Brush.Color = Color();
    canvas_.Brush.Style = bsSolid;
    canvas_.Pen = TPen();
    Paint();
  };
  SetWidget(w);
  // Graphic controls follow their parent's colour by default.
  SetParentColor(true);
}

void TGraphicControl::Paint() {
  if (OnPaint) OnPaint(this);
}

// Returns the top of the parent chain if it is a form; null when the control has no form above it.
TForm* GetParentForm(const TControl* control) {
  const TControl* c = control;
  while (c && c->Parent()) c = c->Parent();
  return const_cast<TForm*>(dynamic_cast<const TForm*>(c));
}

TWinControl* FocusedControl() {
  // The windowed control owning the focus widget, found by the same climb as OnFocusChanged, or
  // null.
  TControl* c = ControlOf(QApplication::focusWidget());
  while (c && !dynamic_cast<TWinControl*>(c)) c = c->Parent();
  return static_cast<TWinControl*>(c);
}

// Renders the widget offscreen onto white, so any area it leaves unpainted comes out white. A
// control with no widget gives an empty bitmap.
TBitmap GetControlImage(const TControl* control) {
  TBitmap bitmap;
  QWidget* w = control->Widget();
  if (!w) return bitmap;
  QImage image(w->size(), QImage::Format_ARGB32);
  image.fill(Qt::white);
  w->render(&image);
  ImageOf(bitmap) = image;
  return bitmap;
}
