#pragma once
// Where a window is as the X server has it, not as Qt last noted it: its
// frame once the window manager has framed it, and the window itself as the
// program first mapped it.
#include <QGuiApplication>
#include <QRect>
#include <QWidget>
#include <xcb/xcb.h>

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

// A window's frame as the X server and the window manager have it: the
// window's own rectangle grown by the frame extents the window manager
// published; invalid while the window is not framed yet. Any program's
// window, by its id.
inline QRect ServerFrame(const std::string& id) {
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
    return {};
  return QRect(x - left, y - top, width + left + right, height + top + bottom);
}
inline QRect ServerFrame(QWidget* w) { return ServerFrame(std::to_string(w->winId())); }

inline bool Framed(QWidget* w) { return w->isVisible() && ServerFrame(w).isValid(); }

// The window's own rectangle on the screen as the X server has it now. Asked
// on the program's own connection right after the window is shown, it is
// the rectangle the program mapped it with (or where the window manager has
// put it since), before the program has acted on anything the window
// manager answered: its requests reach the server in order.
inline QRect ServerWindow(QWidget* w) {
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

// Framed, and on the X server where the form's bounds say (Left and Top are
// the frame's): the server has caught up with what the program last asked.
inline bool WhereItsBoundsSay(TForm& f) {
  QRect frame = ServerFrame(f.Widget()), window = ServerWindow(f.Widget());
  return frame.isValid() && frame.topLeft() == QPoint(f.Left(), f.Top()) &&
         window.size() == QSize(f.Width(), f.Height());
}
