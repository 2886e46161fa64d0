#include "platform/forms/WindowFrames.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace {

// The application's connection to the X server, or null on any other
// platform (offscreen among them, which may still answer as an X11
// application with no connection).
xcb_connection_t* Connection() {
  auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  if (QGuiApplication::platformName() != "xcb" || !x11) return nullptr;
  return x11->connection();
}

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

// The X server and the window manager count in screen pixels; the program
// in Qt's units (device-independent pixels). On a monitor at a scale other
// than 1 (QT_SCALE_FACTOR, a high-density screen), a place keeps the
// monitor's corner and scales from there, as Qt places its windows.
qreal ScaleOf(const QWidget* w) {
  const QScreen* screen = w->screen();
  return screen ? screen->devicePixelRatio() : 1;
}

QPoint ToUnits(QPoint pixels, const QWidget* w) {
  const QScreen* screen = w->screen();
  QPoint corner = screen ? screen->geometry().topLeft() : QPoint();
  return corner + (pixels - corner) / ScaleOf(w);
}

QMargins ToUnits(QMargins pixels, const QWidget* w) {
  qreal scale = ScaleOf(w);
  return QMargins(qRound(pixels.left() / scale), qRound(pixels.top() / scale), qRound(pixels.right() / scale),
                  qRound(pixels.bottom() / scale));
}

// The shown window's native window on the X server, or 0.
xcb_window_t NativeWindow(const QWidget* w) {
  if (!w->isVisible() || !w->testAttribute(Qt::WA_WState_Created)) return 0;
  return xcb_window_t(w->winId());
}

// The frame the window manager published on the window itself: what it has
// drawn around it now, whatever Qt last noted; zero where it draws none.
bool PublishedFrame(const QWidget* w, QMargins& frame) {
  xcb_connection_t* connection = Connection();
  xcb_window_t window = NativeWindow(w);
  if (!connection || !window) return false;
  xcb_atom_t atom = FrameExtentsAtom(connection);
  if (atom == XCB_ATOM_NONE) return false;
  xcb_get_property_reply_t* reply = xcb_get_property_reply(
      connection, xcb_get_property(connection, 0, window, atom, XCB_ATOM_CARDINAL, 0, 4), nullptr);
  bool found = reply && reply->format == 32 && xcb_get_property_value_length(reply) == 16;
  if (found) {
    const uint32_t* v = static_cast<const uint32_t*>(xcb_get_property_value(reply));
    // Left, right, top, bottom.
    frame = ToUnits(QMargins(int(v[0]), int(v[2]), int(v[1]), int(v[3])), w);
  }
  std::free(reply);
  return found;
}

// The frame as Qt learns it from the window's moves: known once the window
// manager has framed the window and placed it in its frame.
bool PlacedFrame(const QWidget* w, QMargins& frame) {
  if (!w->isVisible()) return false;
  QRect outer = w->frameGeometry(), inner = w->geometry();
  frame = QMargins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                   outer.bottom() - inner.bottom());
  return !frame.isNull();
}

// Turns the window manager's new frame extents on a window into an event
// for its widget, handled once Qt is done with the X events at hand.
class FrameWatch : public QAbstractNativeEventFilter {
public:
  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "xcb_generic_event_t") return false;
    auto* event = static_cast<xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7F) != XCB_PROPERTY_NOTIFY) return false;
    auto* property = reinterpret_cast<xcb_property_notify_event_t*>(event);
    xcb_connection_t* connection = Connection();
    if (!connection || property->atom != FrameExtentsAtom(connection)) return false;
    if (QWidget* w = QWidget::find(WId(property->window)); w && w->isWindow())
      QCoreApplication::postEvent(w, new QEvent(FrameChangeEvent()));
    return false;
  }
};

}  // namespace

bool WindowFrame(const QWidget* w, QMargins& frame) {
  if (!w->isVisible()) return false;
  return PublishedFrame(w, frame) || PlacedFrame(w, frame);
}

bool InItsFrame(const QWidget* w) {
  xcb_connection_t* connection = Connection();
  xcb_window_t window = NativeWindow(w);
  QMargins frame;
  if (!connection || !window) return PlacedFrame(w, frame);
  // Reparented, and Qt has heard where the window manager put it: until
  // then the window's place is the one it had before.
  xcb_query_tree_reply_t* tree = xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr);
  xcb_translate_coordinates_reply_t* at =
      tree && tree->parent != tree->root
          ? xcb_translate_coordinates_reply(connection, xcb_translate_coordinates(connection, window, tree->root, 0, 0),
                                            nullptr)
          : nullptr;
  bool placed = at && ToUnits(QPoint(at->dst_x, at->dst_y), w) == w->geometry().topLeft();
  std::free(at);
  std::free(tree);
  return placed;
}

QEvent::Type FrameChangeEvent() {
  static const auto type = QEvent::Type(QEvent::registerEventType());
  return type;
}

void WatchFrameChanges() {
  // Outlives every application of the process; each one is watched once.
  static FrameWatch watch;
  static QPointer<QCoreApplication> watched;
  if (!Connection() || watched == QCoreApplication::instance()) return;
  watched = QCoreApplication::instance();
  watched->installNativeEventFilter(&watch);
}
