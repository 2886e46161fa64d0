#pragma once
// Controls: what a control is (parent and children, bounds, visibility,
// texts, font and colour, alignment, events and when they fire), kept apart
// from the Qt widget that draws it. Every control has one widget, made by its
// constructor; the classes here keep the state and the rules, the widget
// only shows them and reports what the user does.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/forms/Classes.h"
#include "platform/forms/Graphics.h"

class QWidget;  // the peer; only platform code looks at it
struct TControlPeer;
class TWinControl;
class TForm;
class TPopupMenu;

enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };
// The scroll bars a memo or a grid shows.
enum TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };

using TShiftState = unsigned;
constexpr TShiftState ssShift = 1, ssAlt = 2, ssCtrl = 4, ssLeft = 8, ssRight = 16, ssMiddle = 32,
                      ssDouble = 64;
enum TMouseButton { mbLeft, mbRight, mbMiddle };

// Virtual key codes, as OnKeyDown and shortcuts give them.
constexpr uint16_t VK_BACK = 8, VK_TAB = 9, VK_RETURN = 13, VK_SHIFT = 16, VK_CONTROL = 17,
                   VK_MENU = 18, VK_ESCAPE = 27, VK_SPACE = 32, VK_PRIOR = 33, VK_NEXT = 34,
                   VK_END = 35, VK_HOME = 36, VK_LEFT = 37, VK_UP = 38, VK_RIGHT = 39, VK_DOWN = 40,
                   VK_INSERT = 45, VK_DELETE = 46, VK_F1 = 112;  // F2.. follow

// Key is the typed character (13 for Enter, 27 for Escape, 8 for Backspace);
// setting it to 0 swallows the key, another character types that instead.
// Characters outside ASCII reach the control without this event.
using TKeyPressEvent = std::function<void(TComponent* sender, char& key)>;
// Key is a virtual key code; 0 swallows it.
using TKeyEvent = std::function<void(TComponent* sender, uint16_t& key, TShiftState shift)>;
using TMouseEvent =
    std::function<void(TComponent* sender, TMouseButton button, TShiftState shift, int x, int y)>;
using TMouseMoveEvent = std::function<void(TComponent* sender, TShiftState shift, int x, int y)>;

class TControl : public TComponent {
public:
  ~TControl() override;

  TWinControl* Parent() const { return parent_; }
  // Moves the control (and its widget) into another container; null takes
  // it off screen.
  void SetParent(TWinControl* parent);

  int Left() const { return left_; }
  int Top() const { return top_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  void SetLeft(int v) { SetBounds(v, top_, width_, height_); }
  void SetTop(int v) { SetBounds(left_, v, width_, height_); }
  void SetWidth(int v) { SetBounds(left_, top_, v, height_); }
  void SetHeight(int v) { SetBounds(left_, top_, width_, v); }
  virtual void SetBounds(int left, int top, int width, int height);
  TRect BoundsRect() const { return Bounds(left_, top_, width_, height_); }
  // The inside, where children go; the whole control unless a class has
  // a frame or menu of its own.
  virtual int ClientWidth() const { return width_; }
  virtual int ClientHeight() const { return height_; }
  virtual void SetClientWidth(int w) { SetWidth(w); }
  virtual void SetClientHeight(int h) { SetHeight(h); }
  TRect ClientRect() const { return Rect(0, 0, ClientWidth(), ClientHeight()); }

  // The control's own flag; Showing is whether it and every parent are.
  bool Visible() const { return visible_; }
  virtual void SetVisible(bool visible);
  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }
  bool Showing() const;
  bool Enabled() const { return enabled_; }
  virtual void SetEnabled(bool enabled);

  // Caption and Text are one property (a label's caption, an edit's text).
  std::string Caption() const { return GetText(); }
  void SetCaption(const std::string& caption) { SetText(caption); }
  virtual std::string GetText() const { return text_; }
  std::string Text() const { return GetText(); }
  virtual void SetText(const std::string& text);

  const std::string& Hint() const { return hint_; }
  void SetHint(const std::string& hint);
  // Tooltips show when ShowHint; ParentShowHint takes the parent's.
  bool ShowHint() const { return showHint_; }
  void SetShowHint(bool show);
  bool ParentShowHint() const { return parentShowHint_; }
  void SetParentShowHint(bool v);

  // Changing the font (any of its parts) ends ParentFont; a child with
  // ParentFont follows its parent's font.
  TFont& Font() { return font_; }
  const TFont& Font() const { return font_; }
  bool ParentFont() const { return parentFont_; }
  void SetParentFont(bool v);
  TColor Color() const { return color_; }
  void SetColor(TColor color);
  bool ParentColor() const { return parentColor_; }
  void SetParentColor(bool v);

  TAlign Align() const { return align_; }
  void SetAlign(TAlign align);
  // A control that sizes itself to what it shows (a label to its text, an
  // image to its picture) does so whenever that changes, except while it is
  // being loaded: then once, in Loaded, from all the properties of the file.
  // The classes that can publish it in their tables.
  bool AutoSize() const { return autoSize_; }
  void SetAutoSize(bool v);
  void Loaded() override;
  // Shown on a right click (a parent's when the control has none).
  TPopupMenu* PopupMenu() const { return popupMenu_; }
  void SetPopupMenu(TPopupMenu* menu);
  int HelpContext = 0;

  TNotifyEvent OnClick;
  TNotifyEvent OnDblClick;
  TNotifyEvent OnResize;
  TMouseEvent OnMouseDown;
  TMouseEvent OnMouseUp;
  TMouseMoveEvent OnMouseMove;

  // Fires OnClick, as a click of the user does.
  virtual void Click();
  void Invalidate();
  // Only that part of the control is painted again.
  void InvalidateRect(const TRect& r);
  void Repaint();
  void BringToFront();
  void SendToBack();
  // Position of a client point on the screen, and back.
  TPoint ClientToScreen(TPoint p) const;
  TPoint ScreenToClient(TPoint p) const;

  // The class's form-file properties; each class with properties of its
  // own overrides it with a table behind its base class's.
  virtual const TPropertyTable& Properties() const;
  // Sets a property by its form-file name. psUnknown when the class has no
  // such property; EPropertyError when the value does not fit.
  TPropertyStatus SetProperty(const std::string& name, const TFormValue& value) {
    return Properties().Set(*this, name, value);
  }

  // The widget that draws the control. Platform code only.
  QWidget* Widget() const;
  TControlPeer& Peer() const { return *peer_; }
  // The widget's palette from the control's colour and its font's colour,
  // again when the desktop's palette changed. Platform code only.
  virtual void ApplyColors();
  // Freeing has begun: no more events.
  bool Freeing() const { return freeing_; }

protected:
  explicit TControl(TComponent* owner);
  // Gives the control its widget (taking ownership); called once by the
  // constructor of each concrete class.
  void SetWidget(QWidget* widget);
  // Called when bounds, parent or visibility changed, for classes with
  // parts outside their widget (the label of a labeled edit).
  virtual void Placed() {}
  // Gives the control the size of what it shows; called only while AutoSize.
  virtual void AdjustSize() {}
  // What the control shows changed: it takes its new size unless it is
  // being loaded.
  void AdjustSizeIfAuto();
  virtual void FontChanged();
  virtual void ColorChanged();
  // Whether a mouse click on the widget is this control's OnClick (buttons
  // and boxes click through their widget's own signal instead).
  virtual bool ClicksFromMouse() const { return true; }
  // Whether the parent's widget sizes this one (a tab sheet in its page
  // control); the control then only follows.
  virtual bool GeometryFromParent() const { return false; }
  void BeginFreeing() { freeing_ = true; }
  void ApplyHint();
  void ApplyVisible();
  // Gives the widget the control's bounds.
  virtual void ApplyGeometry();
  // Qt or the window manager moved or resized the widget (a window dragged
  // by the user, a page sized by its control): the bounds are taken in and
  // never pushed back, which would fight the window manager for ever.
  void FollowWidgetGeometry(int left, int top, int width, int height);

private:
  friend class TWinControl;
  friend struct TControlPeer;
  friend class TControlFilter;
  void ParentFontChanged();
  void ParentColorChanged();

  std::unique_ptr<TControlPeer> peer_;
  TWinControl* parent_ = nullptr;
  int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
  bool visible_ = true;
  bool enabled_ = true;
  std::string text_;
  std::string hint_;
  bool showHint_ = false;
  bool parentShowHint_ = true;
  TFont font_;
  bool parentFont_ = true;
  bool applyingParentFont_ = false;
  TColor color_ = clBtnFace;
  bool parentColor_ = false;
  TAlign align_ = alNone;
  bool autoSize_ = false;
  TPopupMenu* popupMenu_ = nullptr;
  bool freeing_ = false;
};

// A control that can hold others and take the keyboard focus.
class TWinControl : public TControl {
public:
  // Frees the child controls first.
  ~TWinControl() override;

  int ControlCount() const { return int(controls_.size()); }
  TControl* Controls(int index) const { return controls_.at(size_t(index)); }

  bool Focused() const;
  bool CanFocus() const;
  virtual void SetFocus();
  // Disabling the control that has the focus leaves the focus with it: keys
  // typed meanwhile go nowhere, and enabling it again gives it the focus
  // back unless the user has put it elsewhere.
  void SetEnabled(bool enabled) override;
  int TabOrder() const { return tabOrder_; }
  void SetTabOrder(int order);
  bool TabStop() const { return tabStop_; }
  void SetTabStop(bool v);

  TNotifyEvent OnEnter;
  TNotifyEvent OnExit;
  TNotifyEvent OnChange;  // for the classes that have one
  TKeyPressEvent OnKeyPress;
  TKeyEvent OnKeyDown;
  TKeyEvent OnKeyUp;

  // Places the aligned children again inside the client area; done by
  // itself when the container is resized or a child changes. While the
  // container is being loaded its children keep the file's places, and
  // Loaded aligns them once, in the order of those places.
  void AlignControls();
  void Loaded() override;
  void DisableAlign() { ++alignLock_; }
  void EnableAlign();

  // Where the children's widgets go.
  virtual QWidget* ClientWidget() const;
  // The part of the client area aligned children share (inside bevels,
  // below a group box's caption).
  virtual TRect AlignRect() const { return ClientRect(); }

  const TPropertyTable& Properties() const override;

  // Fires OnChange. Classes call it where their change rules say so.
  virtual void Change();

  // The key events of the control: OnKeyDown, then OnKeyPress (with the
  // form's first when its KeyPreview is on). False when swallowed.
  bool DoKeyDown(uint16_t& key, TShiftState shift);
  bool DoKeyPress(char& key);

protected:
  explicit TWinControl(TComponent* owner);
  // A child has come in or gone; the widget moves with it.
  virtual void InsertControl(TControl* control);
  virtual void RemoveControl(TControl* control);

private:
  friend class TControl;
  std::vector<TControl*> controls_;
  bool focusKept_ = false;
  int tabOrder_ = -1;
  bool tabStop_ = true;
  int alignLock_ = 0;
};

// A control drawn by its class or its owner rather than by a native widget
// (paint box, shape, bevel, image, status bar).
class TGraphicControl : public TControl {
public:
  TCanvas& Canvas() { return canvas_; }
  TNotifyEvent OnPaint;

protected:
  explicit TGraphicControl(TComponent* owner);
  // Paints the control into its canvas; the default fires OnPaint.
  virtual void Paint();

private:
  friend struct TControlPeer;
  TCanvas canvas_;
};

// A colour property's value: a colour name (clBtnFace) or a number.
// EPropertyError naming the property for an unknown name.
TColor PropertyColor(const TFormValue& value, const std::string& property);

// The `after` of the table of a control whose every own property changes
// what it paints.
inline void RepaintAfterProperty(TComponent& c) { static_cast<TControl&>(c).Invalidate(); }

// The form the control is on, or null.
TForm* GetParentForm(const TControl* control);

// What the control shows on screen now, painted into a bitmap (a form's
// picture for printing, a control's for checking what it draws).
TBitmap GetControlImage(const TControl* control);

// The control whose widget has the keyboard focus, or null.
TWinControl* FocusedControl();
