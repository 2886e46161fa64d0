#include "platform/forms/WindowPlacement.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QEvent>
#include <QMargins>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <set>
#include <utility>
#include <vector>

#include "platform/forms/Forms.h"

// ----- screen pixels and the program's units

namespace {

// A monitor at a scale other than 1 keeps its corner where it is in screen
// pixels and scales from there, as Qt places its windows.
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

// ----- the frame the window manager draws

// The application's connection to the X server, or null on any other
// platform (offscreen among them, which may still answer as an X11
// application with no connection).
xcb_connection_t* Connection() {
  auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  if (QGuiApplication::platformName() != "xcb" || !x11) return nullptr;
  return x11->connection();
}

xcb_atom_t AtomNamed(xcb_connection_t* connection, const char* name) {
  xcb_intern_atom_reply_t* reply =
      xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr);
  xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
  std::free(reply);
  return atom;
}

xcb_atom_t FrameExtentsAtom(xcb_connection_t* connection) {
  static xcb_atom_t atom = AtomNamed(connection, "_NET_FRAME_EXTENTS");
  return atom;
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
    // Left, right, top, bottom, in screen pixels.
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

// The frame around a shown top-level window, once the window manager has
// framed it: false until then, and on a platform without one. A window
// manager that draws no frame publishes a zero one: that is a frame.
bool WindowFrame(const QWidget* w, QMargins& frame) {
  if (!w->isVisible()) return false;
  return PublishedFrame(w, frame) || PlacedFrame(w, frame);
}

// Whether the window is mapped on the screen: a window manager maps a
// window once it has placed it, and may frame it well before (metacity
// frames it where the program asked, then places it beside the window the
// user works in when it does not give it the focus).
bool Viewable(xcb_connection_t* connection, xcb_window_t window) {
  xcb_get_window_attributes_reply_t* attributes =
      xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window), nullptr);
  bool viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
  std::free(attributes);
  return viewable;
}

// Whether the shown window is mapped by the X server: placed by the window
// manager. Never known elsewhere.
bool Viewable(const QWidget* w) {
  xcb_connection_t* connection = Connection();
  xcb_window_t window = NativeWindow(w);
  return connection && window && Viewable(connection, window);
}

// Whether the window manager has taken the shown window into its frame
// (drawn or not), placed and mapped it, and Qt knows where it put it; on a
// platform without one, whether Qt knows a frame.
bool InItsFrame(const QWidget* w) {
  xcb_connection_t* connection = Connection();
  xcb_window_t window = NativeWindow(w);
  QMargins frame;
  if (!connection || !window) return PlacedFrame(w, frame);
  if (!Viewable(connection, window)) return false;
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

// ----- the windows of the program that are none of its own

// Reads a property of 32-bit values: its first value, if it has one of that
// type.
std::optional<uint32_t> FirstValue(xcb_connection_t* connection, xcb_get_property_cookie_t cookie) {
  xcb_get_property_reply_t* reply = xcb_get_property_reply(connection, cookie, nullptr);
  std::optional<uint32_t> value;
  if (reply && reply->format == 32 && xcb_get_property_value_length(reply) >= 4)
    value = *static_cast<const uint32_t*>(xcb_get_property_value(reply));
  std::free(reply);
  return value;
}

// A window at the top of a screen of the X server, with what is asked of it.
struct TTopLevel {
  xcb_window_t window;
  xcb_get_window_attributes_cookie_t attributes;
  xcb_get_property_cookie_t pid, leader;
};

// Every window at the top of the server's screens but Qt's own, each asked
// at once: one wait for the whole desktop.
std::vector<TTopLevel> AskTopLevels(xcb_connection_t* connection) {
  static xcb_atom_t pid = AtomNamed(connection, "_NET_WM_PID"), leader = AtomNamed(connection, "WM_CLIENT_LEADER");
  std::set<xcb_window_t> qtWindows;
  for (const QWindow* w : QGuiApplication::allWindows())
    if (w->handle()) qtWindows.insert(xcb_window_t(w->winId()));
  std::vector<TTopLevel> asked;
  for (auto screen = xcb_setup_roots_iterator(xcb_get_setup(connection)); screen.rem; xcb_screen_next(&screen)) {
    xcb_query_tree_reply_t* tree =
        xcb_query_tree_reply(connection, xcb_query_tree(connection, screen.data->root), nullptr);
    if (!tree) continue;
    const xcb_window_t* children = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree); ++i)
      if (!qtWindows.count(children[i]))
        asked.push_back({children[i], xcb_get_window_attributes(connection, children[i]),
                         xcb_get_property(connection, 0, children[i], pid, XCB_ATOM_CARDINAL, 0, 1),
                         xcb_get_property(connection, 0, children[i], leader, XCB_ATOM_WINDOW, 0, 1)});
    std::free(tree);
  }
  return asked;
}

// A window of the process that is no Qt window and that nothing maps: Qt's
// client leader and selection owner (made on Qt's connection), and the
// client leader of GTK, which Qt's GTK platform theme starts (made on a
// connection of its own, carrying the process id and leading itself; GTK's
// dialogs lead no client). Reads all that was asked of it.
bool Helper(xcb_connection_t* connection, const TTopLevel& asked) {
  const xcb_setup_t* setup = xcb_get_setup(connection);
  bool qts = (asked.window & ~setup->resource_id_mask) == setup->resource_id_base;
  xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(connection, asked.attributes, nullptr);
  bool unmapped = attributes && attributes->map_state == XCB_MAP_STATE_UNMAPPED && !attributes->override_redirect;
  std::free(attributes);
  std::optional<uint32_t> pid = FirstValue(connection, asked.pid), leader = FirstValue(connection, asked.leader);
  bool oursLeadingItself = pid == uint32_t(getpid()) && leader == asked.window;
  return unmapped && (qts || oursLeadingItself);
}

// Out of the window manager's hands (override-redirect) and wholly left of
// and above the screen, where it shows nothing even mapped.
void OffTheScreen(xcb_connection_t* connection, xcb_window_t window) {
  xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr);
  if (!geometry) return;
  // Taken from the window manager first: while it manages the window, a
  // move is only a request to it.
  uint32_t overrideRedirect = 1;
  xcb_change_window_attributes(connection, window, XCB_CW_OVERRIDE_REDIRECT, &overrideRedirect);
  int border = geometry->border_width;
  uint32_t place[] = {uint32_t(-(geometry->width + 2 * border)), uint32_t(-(geometry->height + 2 * border))};
  xcb_configure_window(connection, window, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, place);
  std::free(geometry);
}

// The windows of the program that are none of its own are plain top-level
// windows, titled and classed after it: a tool that maps the program's
// windows by its process id or name (xdotool search ... windowmap, as
// minimised windows are brought back with it) would have the window
// manager frame them and list them among the program's (GTK's leader is
// 10 x 10). They never show, mapped or not. Qt makes some as it needs them
// (its client leader with its first window): looked for each time a form
// is shown. Nothing happens off X11.
void KeepHelperWindowsOffTheScreen() {
  xcb_connection_t* connection = Connection();
  if (!connection) return;
  for (const TTopLevel& t : AskTopLevels(connection))
    if (Helper(connection, t)) OffTheScreen(connection, t.window);
  xcb_flush(connection);
}

// Starts watching the window manager's frames (once; nothing happens on a
// platform without them).
void WatchFrameChanges() {
  // Outlives every application of the process; each one is watched once.
  static FrameWatch watch;
  static QPointer<QCoreApplication> watched;
  if (!Connection() || watched == QCoreApplication::instance()) return;
  watched = QCoreApplication::instance();
  watched->installNativeEventFilter(&watch);
}

// Where the window's frame is: its client's place less the frame the window
// manager published. Qt may have noted a frame before the window manager
// had finished drawing it, and keep it: its own frame position and its
// moves by the frame would then be off by that much.
QPoint FramePosition(const QWidget* w) {
  QMargins m;
  if (!WindowFrame(w, m)) return w->pos();
  return w->geometry().topLeft() - QPoint(m.left(), m.top());
}

// The frame of the last window seen framed: a window not framed yet will
// most likely get the same one.
TFrameMargins& LastFrame() {
  static TFrameMargins frame;
  return frame;
}

// The window manager's frame around the window, once it has one.
bool FrameOf(const QWidget* w, TFrameMargins& frame) {
  QMargins m;
  if (!WindowFrame(w, m)) return false;
  frame = {m.left(), m.top(), m.right(), m.bottom()};
  LastFrame() = frame;
  return true;
}

// The frame a window has, or will most likely get: that of another framed
// window of the program until it has its own.
TFrameMargins ExpectedFrame(const TForm* form) {
  TFrameMargins frame;
  if (form->BorderStyle() == bsNone) return frame;
  if (FrameOf(form->Widget(), frame)) return frame;
  for (int i = 0; i < ScreenFormCount(); ++i)
    if (const TForm* other = ScreenForms(i);
        other != form && other->BorderStyle() != bsNone && FrameOf(other->Widget(), frame))
      return frame;
  return LastFrame();
}

// ----- monitors

TRect FromQt(QRect r) {
  return Bounds(r.x(), r.y(), r.width(), r.height());
}

QRect ToQt(TRect r) {
  return QRect(r.Left, r.Top, r.Width(), r.Height());
}

// What is taken for a screen when there is none.
constexpr TRect kNoScreen{0, 0, 1024, 768};

long long Overlap(TRect a, TRect b) {
  long long width = std::min(a.Right, b.Right) - std::max(a.Left, b.Left);
  long long height = std::min(a.Bottom, b.Bottom) - std::max(a.Top, b.Top);
  return width > 0 && height > 0 ? width * height : 0;
}

// The square of the distance between two rectangles: 0 where they meet.
long long Gap(TRect a, TRect b) {
  long long dx = std::max({0, b.Left - a.Right, a.Left - b.Right});
  long long dy = std::max({0, b.Top - a.Bottom, a.Top - b.Bottom});
  return dx * dx + dy * dy;
}

// The monitor that holds a window with these bounds, or null without any.
QScreen* MonitorOf(TRect bounds) {
  QList<QScreen*> screens = QGuiApplication::screens();
  // The primary first: it wins between equals.
  if (QScreen* primary = QGuiApplication::primaryScreen(); screens.removeOne(primary)) screens.prepend(primary);
  std::vector<TRect> monitors;
  for (const QScreen* s : screens) monitors.push_back(FromQt(s->geometry()));
  std::optional<size_t> found = MonitorHolding(bounds, monitors);
  return found ? screens[qsizetype(*found)] : nullptr;
}

// The forms in the order they were last made active, the latest last: the
// user works in the latest still shown, the main window minimised as a
// window opens from it among them.
std::vector<TForm*>& Activations() {
  static std::vector<TForm*> forms;
  return forms;
}

// The form the program minimised while the user worked in it, until the
// next form is made active: the window manager then hands the focus to
// another window of its own choosing (on another monitor, maybe), where the
// user does not work.
TForm*& SteppedAside() {
  static TForm* form = nullptr;
  return form;
}

// The bounds fitted to the work area of the monitor that holds most of the
// window, frame and all.
TRect FitOnItsMonitor(TRect bounds, TFrameMargins frame) {
  TRect outer = Bounds(bounds.Left, bounds.Top, frame.Left + bounds.Width() + frame.Right,
                       frame.Top + bounds.Height() + frame.Bottom);
  return FitInArea(bounds, frame, ScreenWorkArea(outer));
}

}  // namespace

bool DesktopPlacesWindows() { return QGuiApplication::platformName().startsWith("wayland"); }

TRect ScreenWorkArea() {
  TForm* working = nullptr;
  auto& latest = Activations();
  for (auto it = latest.rbegin(); !working && it != latest.rend(); ++it)
    if ((*it)->Visible()) working = *it;
  if (working) return ScreenWorkArea(working->FrameBounds());
  QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? FromQt(screen->availableGeometry()) : kNoScreen;
}

TRect ScreenWorkArea(TRect bounds) {
  QScreen* screen = MonitorOf(bounds);
  return screen ? FromQt(screen->availableGeometry()) : kNoScreen;
}

std::optional<size_t> MonitorHolding(TRect bounds, const std::vector<TRect>& monitors) {
  if (monitors.empty()) return std::nullopt;
  // How much of the window each holds, then how near it is (a monitor that
  // holds some of it is at no distance).
  auto rank = [&](size_t i) { return std::pair(Overlap(bounds, monitors[i]), -Gap(bounds, monitors[i])); };
  size_t best = 0;
  for (size_t i = 1; i < monitors.size(); ++i)
    if (rank(i) > rank(best)) best = i;
  return best;
}

TRect FitInArea(TRect bounds, TFrameMargins frame, TRect area) {
  int width = std::min(bounds.Width(), area.Width() - frame.Left - frame.Right);
  int height = std::min(bounds.Height(), area.Height() - frame.Top - frame.Bottom);
  int outerWidth = frame.Left + width + frame.Right, outerHeight = frame.Top + height + frame.Bottom;
  int left = std::max(area.Left, std::min(bounds.Left, area.Right - outerWidth));
  int top = std::max(area.Top, std::min(bounds.Top, area.Bottom - outerHeight));
  return Bounds(left, top, width, height);
}

bool FrameChange(const QEvent* e) {
  return e->type() == FrameChangeEvent();
}

// ----- a form's window

TFormPlacement::TFormPlacement(TForm& form) : form_(form) {
  WatchFrameChanges();
}

void TFormPlacement::Showing() {
  if (!placed_) PlaceOnFirstShow();
  // Wholly on the screen: where the window manager places it, it can at
  // least fit; where the program does, it is there. A window opening on the
  // monitor in use fits that one.
  TRect bounds = form_.BoundsRect();
  TFrameMargins frame = ExpectedFrame(&form_);
  TRect fitted = home_ ? FitInArea(bounds, frame, *home_) : FitOnItsMonitor(bounds, frame);
  if (positionSet_)
    form_.SetBounds(fitted.Left, fitted.Top, fitted.Width(), fitted.Height());
  else
    form_.SetBounds(form_.Left(), form_.Top(), fitted.Width(), fitted.Height());
  fitWhenFramed_ = form_.BorderStyle() != bsNone;
  if (!fitWhenFramed_) home_.reset();
}

void TFormPlacement::PlaceOnFirstShow() {
  placed_ = true;
  form_.UpdateScrollRange();
  home_ = OpeningArea();
  if (Centred()) {
    const TForm* over = CentredOver();
    CentreOn(over ? over->FrameBounds() : *home_, *home_);
    awaitsOwner_ = !over && form_.Position() == poOwnerFormCenter && dynamic_cast<TForm*>(form_.Owner());
  }
  if (positionSet_) form_.Widget()->move(form_.Left(), form_.Top());
}

bool TFormPlacement::Centred() const {
  TPosition p = form_.Position();
  return p == poScreenCenter || p == poDesktopCenter || p == poMainFormCenter || p == poOwnerFormCenter;
}

const TForm* TFormPlacement::CentredOver() const {
  TPosition p = form_.Position();
  if (p != poMainFormCenter && p != poOwnerFormCenter) return nullptr;
  const TForm* over = p == poMainFormCenter ? Application->MainForm() : dynamic_cast<TForm*>(form_.Owner());
  return over && over != &form_ && over->Visible() ? over : nullptr;
}

std::optional<TRect> TFormPlacement::OpeningArea() const {
  // Centred on a window shown, on that one's monitor; centred on the screen
  // or left to the window manager, on the monitor in use; placed by the
  // program, where it is.
  if (const TForm* over = CentredOver()) return ScreenWorkArea(over->FrameBounds());
  if (Centred() || !positionSet_) return ScreenWorkArea();
  return std::nullopt;
}

TRect TFormPlacement::WorkArea() const {
  std::optional<TRect> opening = placed_ ? std::nullopt : OpeningArea();
  return opening ? *opening : ScreenWorkArea(FrameBounds());
}

TRect TFormPlacement::FrameBounds() const {
  TFrameMargins f = ExpectedFrame(&form_);
  return Rect(form_.Left(), form_.Top(), form_.Left() + f.Left + form_.Width() + f.Right,
              form_.Top() + f.Top + form_.Height() + f.Bottom);
}

void TFormPlacement::CentreOn(TRect over, TRect area) {
  // The frame is centred, title bar included: Left and Top are the frame's.
  TFrameMargins f = ExpectedFrame(&form_);
  int width = form_.Width(), height = form_.Height();
  TRect centred = Bounds(over.Left + (over.Width() - (f.Left + width + f.Right)) / 2,
                         over.Top + (over.Height() - (f.Top + height + f.Bottom)) / 2, width, height);
  TRect fitted = FitInArea(centred, f, area);
  positionSet_ = true;
  form_.SetBounds(fitted.Left, fitted.Top, fitted.Width(), fitted.Height());
}

void TFormPlacement::OntoHomeMonitor() {
  // Where the window manager chose another monitor than the one the window
  // opens on, the window goes to the same place on that one, wholly inside.
  std::optional<TRect> home = std::exchange(home_, std::nullopt);
  TRect landed = ScreenWorkArea(FrameBounds());
  if (!home || landed == *home) return;
  TRect moved = Bounds(home->Left + form_.Left() - landed.Left, home->Top + form_.Top() - landed.Top, form_.Width(),
                       form_.Height());
  TRect fitted = FitInArea(moved, ExpectedFrame(&form_), *home);
  form_.SetBounds(fitted.Left, fitted.Top, fitted.Width(), fitted.Height());
}

void TFormPlacement::CentreWaitingForms() {
  TRect frame = FrameBounds();
  for (int i = 0; i < ScreenFormCount(); ++i)
    if (TForm* f = ScreenForms(i); f->Owner() == &form_ && f->placement_.awaitsOwner_ && f->Visible())
      f->placement_.CentreOn(frame, ScreenWorkArea(frame));
}

TRect TFormPlacement::Fitted(TRect bounds) const {
  if (!placed_ || !form_.Visible() || form_.WindowState() != wsNormal) return bounds;
  return FitOnItsMonitor(bounds, ExpectedFrame(&form_));
}

void TFormPlacement::Asked(TRect bounds, bool moved) {
  if (moved) positionSet_ = true;
  asked_ = bounds;
}

void TFormPlacement::BoundsChanged() {
  if (placed_ && form_.Visible()) CentreWaitingForms();
}

void TFormPlacement::ApplyGeometry() {
  QWidget* w = form_.Widget();
  // Until the window is first shown its position is only remembered: a
  // window nobody placed is left to the window manager. Once framed, its
  // client goes inside the frame the window manager drew.
  QMargins frame;
  if (placed_ && positionSet_ && WindowFrame(w, frame)) {
    clientPlaced_ = TPoint{form_.Left() + frame.left(), form_.Top() + frame.top()};
    w->setGeometry(clientPlaced_->X, clientPlaced_->Y, form_.Width(), form_.Height());
    // Placed in its frame once the window manager has placed it: that is
    // where it fits, on the monitor it opens on. A fit left waiting (no
    // event may come once the window manager catches up with a place Qt
    // took at once) would take it back there later, from wherever the user
    // has dragged it since.
    if (Viewable(w) && fitWhenFramed_) {
      fitWhenFramed_ = false;
      OntoHomeMonitor();
    }
  } else {
    if (placed_ && positionSet_) w->move(form_.Left(), form_.Top());
    w->resize(form_.Width(), form_.Height());
  }
}

void TFormPlacement::Shown() {
  KeepHelperWindowsOffTheScreen();
  FitOnceFramed();
}

void TFormPlacement::Exposed() {
  FitOnceFramed();
}

void TFormPlacement::Framed() {
  if (fitWhenFramed_) {
    FitOnceFramed();
    return;
  }
  if (!placed_ || !form_.Visible() || form_.WindowState() == wsMinimized) return;
  // Framed anew: a window still where the program put it (not moved since,
  // by anyone: Qt may have moved its bounds with the frame already) has its
  // frame go back to the program's place; another follows its frame, a
  // maximised one too (its frame loses its borders, maybe after Qt heard
  // of the move).
  QPoint client = form_.Widget()->geometry().topLeft();
  if (form_.WindowState() == wsNormal && positionSet_ && clientPlaced_ &&
      client == QPoint(clientPlaced_->X, clientPlaced_->Y)) {
    form_.FollowWidgetGeometry(asked_.Left, asked_.Top, form_.Width(), form_.Height());
    form_.ApplyGeometry();
  } else {
    QPoint frame = FramePosition(form_.Widget());
    form_.FollowWidgetGeometry(frame.x(), frame.y(), form_.Width(), form_.Height());
  }
}

void TFormPlacement::Moved() {
  FitOnceFramed();
  CentreWaitingForms();
}

void TFormPlacement::FitOnceFramed() {
  TFrameMargins frame;
  if (!fitWhenFramed_ || !InItsFrame(form_.Widget()) || !FrameOf(form_.Widget(), frame)) return;
  fitWhenFramed_ = false;
  // Placed by the program before the frame was known, the window may have
  // gone where its client, not its frame, was to be, and the window
  // manager may have reported a size asked before the last: from where the
  // frame is now to the bounds last asked (at the window manager's place
  // when it placed it).
  QPoint outer = FramePosition(form_.Widget());
  form_.FollowWidgetGeometry(outer.x(), outer.y(), form_.Width(), form_.Height());
  if (positionSet_)
    form_.SetBounds(asked_.Left, asked_.Top, asked_.Width(), asked_.Height());
  else
    form_.SetBounds(outer.x(), outer.y(), asked_.Width(), asked_.Height());
  OntoHomeMonitor();
  QPoint client = form_.Widget()->geometry().topLeft();
  clientPlaced_ = TPoint{client.x(), client.y()};
}

void TFormPlacement::Activated() {
  Gone();
  auto& forms = Activations();
  // Made active by the window manager as the program minimised the form in
  // use, not by the user nor asked by the program: the user still works
  // where that one is, and this one goes below it.
  TForm* aside = std::exchange(SteppedAside(), nullptr);
  bool handedOn = aside && !activationAsked_ && aside->WindowState() == wsMinimized;
  activationAsked_ = false;
  forms.insert(handedOn ? std::find(forms.begin(), forms.end(), aside) : forms.end(), &form_);
}

void TFormPlacement::Gone() {
  auto& forms = Activations();
  forms.erase(std::remove(forms.begin(), forms.end(), &form_), forms.end());
  if (SteppedAside() == &form_) SteppedAside() = nullptr;
}

void TFormPlacement::Minimising() {
  if (form_.Active()) SteppedAside() = &form_;
}

TPoint TFormPlacement::FramePlace() const {
  QPoint frame = FramePosition(form_.Widget());
  return TPoint{frame.x(), frame.y()};
}

// ----- message boxes

namespace {

// The window manager's frame around a window, as far as it is known.
QMargins Decoration(const QWidget* w) {
  QMargins frame;
  return WindowFrame(w, frame) ? frame : QMargins();
}

// Framed by the window manager: a window manager that draws no frame
// publishes a zero one, and the window is framed all the same.
bool Framed(const QWidget* w) {
  QMargins frame;
  return WindowFrame(w, frame);
}

// Until the window manager frames the box, its frame is taken to be the one
// of the window it is shown over, or of another of the program's windows:
// the same window manager draws them all.
QMargins GuessedDecoration(const QWidget* box, const QWidget* over) {
  if (over && Framed(over)) return Decoration(over);
  for (const QWidget* w : QApplication::topLevelWidgets())
    if (w != box && Framed(w)) return Decoration(w);
  return {};
}

// The box's own rectangle (inside its frame) that centres its frame.
QRect BoxPlace(const QWidget* box, const QWidget* over, TRect workArea, const QMargins& decoration) {
  QSize frame = box->size().grownBy(decoration);
  QRect available = over && over->screen() ? over->screen()->availableGeometry() : ToQt(workArea);
  QRect area = over ? over->geometry().marginsAdded(Decoration(over)) : available;
  QPoint at = area.center() - QPoint((frame.width() - 1) / 2, (frame.height() - 1) / 2);
  at.setX(std::max(available.left(), std::min(at.x(), available.right() + 1 - frame.width())));
  at.setY(std::max(available.top(), std::min(at.y(), available.bottom() + 1 - frame.height())));
  return QRect(at + QPoint(decoration.left(), decoration.top()), box->size());
}

}  // namespace

TBoxPlacement::TBoxPlacement(QWidget& box, QWidget* over)
    : box_(box), over_(over && over->isVisible() ? over : nullptr), workArea_(ScreenWorkArea()) {
  WatchFrameChanges();
  if (!over_) return;
  // A window freed while the box is up (released from the box's loop)
  // leaves the box where it is.
  QObject::connect(over_, &QObject::destroyed, &box_, [this] { over_ = nullptr; });
  // The box belongs to its window: the window manager keeps it above that
  // window and, placing it itself, centres it there rather than beside it.
  box_.winId();
  over_->winId();
  box_.windowHandle()->setTransientParent(over_->windowHandle());
}

void TBoxPlacement::Shown() {
  box_.setGeometry(BoxPlace(&box_, over_, workArea_, GuessedDecoration(&box_, over_)));
}

void TBoxPlacement::OnceFramed() {
  if (reframed_ || !Framed(&box_)) return;
  reframed_ = true;
  QRect place = BoxPlace(&box_, over_, workArea_, Decoration(&box_));
  QWidget* box = &box_;
  if (place != box->geometry()) QTimer::singleShot(0, box, [box, place] { box->setGeometry(place); });
}
