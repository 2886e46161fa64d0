#pragma once
// Inside the forms layer only: the window manager's frame around a window.
#include <QEvent>
#include <QMargins>
#include <QWidget>

// The frame around a shown top-level window, once the window manager has
// framed it: false until then, and on a platform without one. A window
// manager that draws no frame publishes a zero one: that is a frame.
bool WindowFrame(const QWidget* w, QMargins& frame);
// Whether the window manager has taken the shown window into its frame
// (drawn or not) and Qt knows where it put it; on a platform without one,
// whether Qt knows a frame.
bool InItsFrame(const QWidget* w);

// Posted to a top-level widget each time the window manager publishes the
// frame it draws around it, the first time included: it may come before or
// after the window is shown, exposed or moved, or never, and no Qt event
// says so.
QEvent::Type FrameChangeEvent();
// Starts watching the window manager's frames (once; nothing happens on a
// platform without them).
void WatchFrameChanges();
