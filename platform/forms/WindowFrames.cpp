#include "platform/forms/WindowFrames.h"

#include <QGuiApplication>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace {

xcb_atom_t FrameExtentsAtom(xcb_connection_t* connection) {
  static const char kName[] = "_NET_FRAME_EXTENTS";
  static xcb_atom_t atom = [connection] {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(kName)), kName), nullptr);
    xcb_atom_t found = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return found;
  }();
  return atom;
}

// The frame the window manager published on the window itself: what it has
// drawn around it now, whatever Qt last noted.
bool PublishedFrame(const QWidget* w, QMargins& frame) {
  // Only on an X server: other platforms (offscreen among them) may answer
  // as an X11 application with no connection.
  auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
  if (QGuiApplication::platformName() != "xcb" || !x11 || !w->testAttribute(Qt::WA_WState_Created)) return false;
  xcb_connection_t* connection = x11->connection();
  if (!connection) return false;
  xcb_atom_t atom = FrameExtentsAtom(connection);
  if (atom == XCB_ATOM_NONE) return false;
  xcb_get_property_reply_t* reply = xcb_get_property_reply(
      connection, xcb_get_property(connection, 0, xcb_window_t(w->winId()), atom, XCB_ATOM_CARDINAL, 0, 4),
      nullptr);
  bool found = reply && reply->format == 32 && xcb_get_property_value_length(reply) == 16;
  if (found) {
    const uint32_t* v = static_cast<const uint32_t*>(xcb_get_property_value(reply));
    // Left, right, top, bottom.
    frame = QMargins(int(v[0]), int(v[2]), int(v[1]), int(v[3]));
    found = !frame.isNull();
  }
  std::free(reply);
  return found;
}

}  // namespace

bool WindowFrame(const QWidget* w, QMargins& frame) {
  if (!w->isVisible()) return false;
  return PublishedFrame(w, frame) || PlacedFrame(w, frame);
}

bool PlacedFrame(const QWidget* w, QMargins& frame) {
  if (!w->isVisible()) return false;
  QRect outer = w->frameGeometry(), inner = w->geometry();
  frame = QMargins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                   outer.bottom() - inner.bottom());
  return !frame.isNull();
}
