#pragma once
// Where the program's windows go on the screen, in one place: where a
// window opens (its own place, centred on its owner or on the screen, or
// left to the window manager on the monitor in use), how it is kept on its
// monitor frame and all, how its bounds follow the frame the window manager
// draws round it (published late, or published anew), the windows waiting
// for it to be centred on it, and the message boxes centred on their
// window.
//
// Everything here is in the program's units, Qt's device-independent
// pixels. The X server and the window manager count in screen pixels: the
// frame they publish (_NET_FRAME_EXTENTS) and where they put a window are
// read here and converted once, whatever the scale (QT_SCALE_FACTOR, a
// high-density screen); nothing else sees a screen pixel.
//
// On X11 the windows of the program that are none of its own (the client
// leaders of Qt and of GTK under Qt's GTK platform theme, Qt's selection
// owner) are kept off the screen and out of the window manager's hands:
// mapped by another program, they would be framed and listed as its own.
//
// User-interface thread only.
#include <cstddef>
#include <optional>
#include <vector>

#include "platform/forms/Graphics.h"

class QEvent;
class QWidget;
class TForm;

// Whether the desktop, not the program, places the top-level windows: on
// Wayland, where a window is given no position and reads as at 0,0.
bool DesktopPlacesWindows();

// The widths of a window manager's frame on each side of a window.
struct TFrameMargins {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
};
// The bounds (Left, Top, Width, Height as a form has them) that put the
// window and its frame wholly inside the area: a window larger than the
// area is made smaller first, then moved in as little as needed.
TRect FitInArea(TRect bounds, TFrameMargins frame, TRect area);

// The part of the monitor of the window the user works in (the form last
// made active and still shown, not counting one the window manager made
// active as the program minimised the one in use; else the primary
// monitor) that windows may cover, without the desktop's panels: where a
// window with no place of its own opens, and a box with no window is
// centred.
TRect ScreenWorkArea();
// That part of the monitor that holds a window with these bounds (see
// MonitorHolding).
TRect ScreenWorkArea(TRect bounds);
// Which of the monitors (their rectangles, the primary first) holds a window
// with these bounds: the one that holds most of it, else the nearest to it
// (a place saved while a monitor now gone was there); the first of equals.
// None without monitors.
std::optional<size_t> MonitorHolding(TRect bounds, const std::vector<TRect>& monitors);

// Where one form is and goes; its form holds one and tells it what happens
// to its window. Left and Top are the frame's, as the form has them.
class TFormPlacement {
public:
  explicit TFormPlacement(TForm& form);
  // The form is about to be shown: on its first showing it opens where it
  // belongs; each time it is fitted on its monitor.
  void Showing();
  // The bounds the program gives: once the window is on the screen, kept
  // inside the work area of the monitor that holds them, frame included.
  TRect Fitted(TRect bounds) const;
  // The program gave these bounds (a change of place: a place of its own).
  void Asked(TRect bounds, bool moved);
  // The form's bounds changed: the windows waiting for it follow.
  void BoundsChanged();
  // A place of the window's own, or one left to the window manager.
  void SetPlaceOwn(bool own) { positionSet_ = own; }
  TRect FrameBounds() const;
  TRect WorkArea() const;
  // Gives the window the form's bounds: its client inside the frame the
  // window manager drew, once it has one.
  void ApplyGeometry();
  // What the window did (shown, exposed, framed anew, moved or resized).
  void Shown();
  void Exposed();
  void Framed();
  void Moved();
  // The user works in this form now; it is gone.
  void Activated();
  void Gone();
  // The program asks the window manager to make the form active; it
  // minimises it (the form stepping aside for another).
  void ActivationAsked() { activationAsked_ = true; }
  void Minimising();
  // Where the window's frame is now, as the window manager has it.
  TPoint FramePlace() const;

private:
  void FitOnceFramed();
  void PlaceOnFirstShow();
  bool Centred() const;
  const TForm* CentredOver() const;
  std::optional<TRect> OpeningArea() const;
  void CentreOn(TRect over, TRect area);
  void OntoHomeMonitor();
  void CentreWaitingForms();

  TForm& form_;
  // Shown at least once: the window is on the screen, where Left and Top
  // now go at once.
  bool placed_ = false;
  // Left or Top given by the program (or its form file) rather than left
  // to the window manager.
  bool positionSet_ = false;
  // Shown but not yet framed by the window manager: once it is, the frame
  // is brought inside the work area (the window manager may have placed it
  // partly off the screen, or its frame was not known yet).
  bool fitWhenFramed_ = false;
  // The bounds the program last gave.
  TRect asked_;
  // On the first showing of a window with no place of its own, the work
  // area it opens in: that of the monitor of the window the user works in,
  // or of its owner's for one centred on it. Kept until it is framed.
  std::optional<TRect> home_;
  // Centred on an owner not shown yet: centred on it as it is placed.
  bool awaitsOwner_ = false;
  // Where the window itself (inside its frame) was when last placed in its
  // frame.
  std::optional<TPoint> clientPlaced_;
  // The program asked for the form to be made active, and it is not yet.
  bool activationAsked_ = false;
};

// A message box centred on the window it is shown over (null: on the work
// area of the window the user works in), its frame on that window's frame
// and wholly inside the monitor. The box's own class tells it when it is
// shown and what events it gets; the area is taken as the box is made,
// before it is the active window itself.
class TBoxPlacement {
public:
  TBoxPlacement(QWidget& box, QWidget* over);
  // Shown, at the size it takes as it is shown: placed with the frame the
  // program's other windows have.
  void Shown();
  // Placed once more when the window manager has framed it, at its size
  // then: told at its first paint and when the window manager publishes its
  // frame (FrameChange), it acts on whichever comes last.
  void OnceFramed();

private:
  QWidget& box_;
  QWidget* over_;
  TRect workArea_;
  bool reframed_ = false;
};

// The event posted to a top-level widget each time the window manager
// publishes the frame it draws around it (the first time included): it may
// come before or after the window is shown, exposed or moved, or never, and
// no Qt event says so.
bool FrameChange(const QEvent* e);
