#pragma once
// Inside the forms layer only: the window manager's frame around a window.
#include <QMargins>
#include <QWidget>

// The frame around a shown top-level window, once the window manager has
// framed it: false until then, and on a platform without one.
bool WindowFrame(const QWidget* w, QMargins& frame);
// The frame as Qt learns it from the window's moves: known once the window
// manager has framed the window and placed it in its frame.
bool PlacedFrame(const QWidget* w, QMargins& frame);
