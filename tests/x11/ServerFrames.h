#pragma once
// Where a window is as the X server has it, not as Qt last noted it: its
// frame once the window manager has framed it, and the window itself as the
// program first mapped it. The server counts in screen pixels; at a scale
// other than 1 (with-window-manager.sh --echelle) these are read in the
// program's units as well, a screen pixel being 1/Scale() of one, each
// monitor keeping its corner where it is in screen pixels (as Qt lays them
// out).
#include <QGuiApplication>
#include <QRect>
#include <QWidget>
#include <xcb/xcb.h>

#include <QMargins>
#include <QScreen>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/forms/Forms.h"

// Output of a command.
inline std::string Read(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buffer[512];
    while (size_t n = fread(buffer, 1, sizeof buffer, p)) out.append(buffer, n);
    pclose(p);
  }
  return out;
}

// The screen's scale: screen pixels in one of the program's units.
inline qreal Scale() { return QGuiApplication::primaryScreen()->devicePixelRatio(); }

// Screen pixels in the program's units, to the nearest: a length.
inline int Units(int pixels) { return qRound(pixels / Scale()); }
// The program's units in screen pixels, to the nearest: a length, or a move.
inline int Pixels(int units) { return qRound(units * Scale()); }
inline QPoint Pixels(QPoint units) { return QPoint(Pixels(units.x()), Pixels(units.y())); }

// A monitor's corner in either; the monitor whose place in screen pixels
// (pixels) or in the program's units holds a point, else the primary.
inline QPoint Corner(QPoint at, bool pixels) {
  for (const QScreen* s : QGuiApplication::screens()) {
    QRect units = s->geometry();
    if ((pixels ? QRect(units.topLeft(), units.size() * s->devicePixelRatio()) : units).contains(at))
      return units.topLeft();
  }
  return QGuiApplication::primaryScreen()->geometry().topLeft();
}
// A place in screen pixels in the program's units, to the nearest, and back.
inline QPoint UnitsAt(QPoint pixels) {
  QPoint corner = Corner(pixels, true), from = pixels - corner;
  return corner + QPoint(Units(from.x()), Units(from.y()));
}
inline QPoint PixelsAt(QPoint units) {
  QPoint corner = Corner(units, false);
  return corner + Pixels(units - corner);
}
inline QRect Units(QRect pixels) {
  return QRect(UnitsAt(pixels.topLeft()), QSize(Units(pixels.width()), Units(pixels.height())));
}

// Two places the same to one step (a screen pixel, or one of the program's
// units against the screen's edge, where each side of a frame counts to the
// nearest unit) at a scale other than 1, where a place in one falls between
// two of the other; exactly the same at a scale of 1.
inline bool SameToOne(QPoint a, QPoint b) {
  int tolerance = Scale() == 1 ? 0 : 1;
  return std::abs(a.x() - b.x()) <= tolerance && std::abs(a.y() - b.y()) <= tolerance;
}

// Any program's window, by its id: its own rectangle and the frame extents
// the window manager published around it (left, right, top, bottom), in
// screen pixels; false while it is not framed.
inline bool ServerPixels(const std::string& id, QRect& window, QMargins& frame) {
  int x, y, width, height, left, right, top, bottom;
  std::string info = Read("xwininfo -id " + id);
  std::string extents = Read("xprop -id " + id + " _NET_FRAME_EXTENTS");
  auto after = [](const std::string& text, const std::string& label) {
    size_t at = text.find(label);
    return at == std::string::npos ? std::string() : text.substr(at + label.size());
  };
  if (after(info, "Map State: ").rfind("IsViewable", 0) != 0 ||
      sscanf(after(info, "Absolute upper-left X:").c_str(), "%d", &x) != 1 ||
      sscanf(after(info, "Absolute upper-left Y:").c_str(), "%d", &y) != 1 ||
      sscanf(after(info, "Width:").c_str(), "%d", &width) != 1 ||
      sscanf(after(info, "Height:").c_str(), "%d", &height) != 1 ||
      sscanf(after(extents, "= ").c_str(), "%d, %d, %d, %d", &left, &right, &top, &bottom) != 4)
    return false;
  window = QRect(x, y, width, height);
  frame = QMargins(left, top, right, bottom);
  return true;
}

// A window's frame on the screen, in screen pixels: the window's own
// rectangle grown by the frame extents the window manager published;
// invalid while the window is not framed yet.
inline QRect ServerFramePixels(const std::string& id) {
  QRect window;
  QMargins frame;
  return ServerPixels(id, window, frame) ? window.marginsAdded(frame) : QRect();
}
inline std::string WindowId(QWidget* w) { return std::to_string(w->winId()); }
inline QRect ServerFramePixels(QWidget* w) { return ServerFramePixels(WindowId(w)); }

// The same in the program's units: the window's rectangle and each side of
// the frame, each to the nearest unit.
inline QRect ServerFrame(const std::string& id) {
  QRect window;
  QMargins frame;
  if (!ServerPixels(id, window, frame)) return {};
  return Units(window).marginsAdded(
      QMargins(Units(frame.left()), Units(frame.top()), Units(frame.right()), Units(frame.bottom())));
}
inline QRect ServerFrame(QWidget* w) { return ServerFrame(WindowId(w)); }

inline bool Framed(QWidget* w) { return w->isVisible() && ServerFrame(w).isValid(); }

// The window's own rectangle on the screen as the X server has it now. Asked
// on the program's own connection right after the window is shown, it is
// the rectangle the program mapped it with (or where the window manager has
// put it since), before the program has acted on anything the window
// manager answered: its requests reach the server in order.
inline QRect ServerWindowPixels(QWidget* w) {
  auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
  xcb_connection_t* c = x11 ? x11->connection() : nullptr;
  if (!c) return {};
  auto window = xcb_window_t(w->winId());
  xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
  xcb_translate_coordinates_reply_t* t =
      g ? xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, window, g->root, 0, 0), nullptr) : nullptr;
  QRect r = t ? QRect(t->dst_x, t->dst_y, g->width, g->height) : QRect();
  std::free(t);
  std::free(g);
  return r;
}
inline QRect ServerWindow(QWidget* w) { return Units(ServerWindowPixels(w)); }

// Framed, and on the X server where the form's bounds say (Left and Top are
// the frame's): the server has caught up with what the program last asked.
// Read in screen pixels, to one of them at a scale other than 1.
inline bool WhereItsBoundsSay(TForm& f) {
  QRect window;
  QMargins frame;
  if (!ServerPixels(WindowId(f.Widget()), window, frame)) return false;
  return SameToOne(window.marginsAdded(frame).topLeft(), PixelsAt(QPoint(f.Left(), f.Top()))) &&
         SameToOne(QPoint(window.width(), window.height()), Pixels(QPoint(f.Width(), f.Height())));
}
