// A window manager that tells its frames late (with-window-manager.sh
// --gestionnaire=tardif), as fluxbox may: it frames each window where the
// window asked to be (the window stays where it is, its frame goes round
// it), lets it be shown and exposed, and publishes the frame it drew
// (_NET_FRAME_EXTENTS) only when the test asks, by setting on the window the
// property _KALDER_CADRE (left, right, top, bottom): the frame is then drawn
// to that size round the window, which stays, and no move is told. Moves
// and resizes asked later keep the window where it asks to be.
#include <xcb/xcb.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

namespace {

xcb_connection_t* c;
xcb_screen_t* screen;

xcb_atom_t Atom(const char* name) {
  xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
  xcb_atom_t atom = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
  std::free(r);
  return atom;
}

struct Frame {
  xcb_window_t window;
  uint32_t left = 0, right = 0, top = 0, bottom = 0;
};
std::map<xcb_window_t, Frame> frames;  // by the window framed

// The window's place on the screen, and its size.
bool Where(xcb_window_t w, int& x, int& y, int& width, int& height) {
  xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr);
  xcb_translate_coordinates_reply_t* t =
      g ? xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, w, screen->root, 0, 0), nullptr) : nullptr;
  bool found = t != nullptr;
  if (found) {
    x = t->dst_x;
    y = t->dst_y;
    width = g->width;
    height = g->height;
  }
  std::free(t);
  std::free(g);
  return found;
}

// The frame round the window where it is, at the frame's size.
void Fit(xcb_window_t w, const Frame& f) {
  int x, y, width, height;
  if (!Where(w, x, y, width, height)) return;
  const uint32_t frame[] = {uint32_t(x - int(f.left)), uint32_t(y - int(f.top)), uint32_t(width) + f.left + f.right,
                            uint32_t(height) + f.top + f.bottom};
  xcb_configure_window(c, f.window,
                       XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                       frame);
  const uint32_t inside[] = {f.left, f.top};
  xcb_configure_window(c, w, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, inside);
}

void Manage(xcb_window_t w) {
  int x, y, width, height;
  if (frames.count(w) || !Where(w, x, y, width, height)) return;
  Frame f;
  f.window = xcb_generate_id(c);
  const uint32_t values[] = {screen->black_pixel,
                             XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY};
  xcb_create_window(c, XCB_COPY_FROM_PARENT, f.window, screen->root, int16_t(x), int16_t(y), uint16_t(width),
                    uint16_t(height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                    XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
  const uint32_t watch[] = {XCB_EVENT_MASK_PROPERTY_CHANGE};
  xcb_change_window_attributes(c, w, XCB_CW_EVENT_MASK, watch);
  xcb_reparent_window(c, w, f.window, 0, 0);
  frames[w] = f;
  xcb_map_window(c, w);
  xcb_map_window(c, f.window);
}

void Publish(xcb_window_t w, xcb_atom_t asked, xcb_atom_t extents) {
  auto it = frames.find(w);
  if (it == frames.end()) return;
  xcb_get_property_reply_t* r =
      xcb_get_property_reply(c, xcb_get_property(c, 0, w, asked, XCB_ATOM_CARDINAL, 0, 4), nullptr);
  if (r && r->format == 32 && xcb_get_property_value_length(r) == 16) {
    const uint32_t* v = static_cast<const uint32_t*>(xcb_get_property_value(r));
    Frame& f = it->second;
    f.left = v[0];
    f.right = v[1];
    f.top = v[2];
    f.bottom = v[3];
    Fit(w, f);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, extents, XCB_ATOM_CARDINAL, 32, 4, v);
  }
  std::free(r);
}

// Moves and resizes asked keep the window where it asks to be, its frame
// round it; the window hears where it is now, as ICCCM has it.
void Configure(const xcb_configure_request_event_t* e) {
  auto it = frames.find(e->window);
  if (it == frames.end()) {
    uint32_t values[7];
    int n = 0;
    for (auto [bit, value] : {std::pair{XCB_CONFIG_WINDOW_X, uint32_t(e->x)}, {XCB_CONFIG_WINDOW_Y, uint32_t(e->y)},
                              {XCB_CONFIG_WINDOW_WIDTH, uint32_t(e->width)}, {XCB_CONFIG_WINDOW_HEIGHT, uint32_t(e->height)}})
      if (e->value_mask & bit) values[n++] = value;
    xcb_configure_window(c, e->window, e->value_mask & 0xF, values);
    return;
  }
  const Frame& f = it->second;
  int x, y, width, height;
  if (!Where(e->window, x, y, width, height)) return;
  if (e->value_mask & XCB_CONFIG_WINDOW_X) x = e->x;
  if (e->value_mask & XCB_CONFIG_WINDOW_Y) y = e->y;
  if (e->value_mask & XCB_CONFIG_WINDOW_WIDTH) width = e->width;
  if (e->value_mask & XCB_CONFIG_WINDOW_HEIGHT) height = e->height;
  const uint32_t size[] = {uint32_t(width), uint32_t(height)};
  xcb_configure_window(c, e->window, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
  const uint32_t frame[] = {uint32_t(x - int(f.left)), uint32_t(y - int(f.top)), uint32_t(width) + f.left + f.right,
                            uint32_t(height) + f.top + f.bottom};
  xcb_configure_window(c, f.window,
                       XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                       frame);
  xcb_configure_notify_event_t told{};
  told.response_type = XCB_CONFIGURE_NOTIFY;
  told.event = e->window;
  told.window = e->window;
  told.x = int16_t(x);
  told.y = int16_t(y);
  told.width = uint16_t(width);
  told.height = uint16_t(height);
  xcb_send_event(c, 0, e->window, XCB_EVENT_MASK_STRUCTURE_NOTIFY, reinterpret_cast<const char*>(&told));
}

// A window hidden or gone leaves its frame; a hidden one goes back to the
// screen where it is, to be framed again when shown.
void Forget(xcb_window_t w, bool gone) {
  auto it = frames.find(w);
  if (it == frames.end()) return;
  int x, y, width, height;
  if (!gone && Where(w, x, y, width, height)) xcb_reparent_window(c, w, screen->root, int16_t(x), int16_t(y));
  xcb_destroy_window(c, it->second.window);
  frames.erase(it);
}

}  // namespace

int main() {
  c = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(c)) return 2;
  screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  const uint32_t redirect[] = {XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY};
  if (xcb_request_check(c, xcb_change_window_attributes_checked(c, screen->root, XCB_CW_EVENT_MASK, redirect))) {
    std::fprintf(stderr, "gestionnaire_tardif: another window manager runs\n");
    return 2;
  }
  const xcb_atom_t asked = Atom("_KALDER_CADRE"), extents = Atom("_NET_FRAME_EXTENTS");
  // Named on the root window, with the frame extents among what it supports
  // and the whole screen left to the windows.
  xcb_window_t check = xcb_generate_id(c);
  xcb_create_window(c, XCB_COPY_FROM_PARENT, check, screen->root, -1, -1, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                    XCB_COPY_FROM_PARENT, 0, nullptr);
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, check, Atom("_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW, 32, 1, &check);
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, check, Atom("_NET_WM_NAME"), Atom("UTF8_STRING"), 8, 6, "tardif");
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, screen->root, Atom("_NET_SUPPORTED"), XCB_ATOM_ATOM, 32, 1, &extents);
  const uint32_t area[] = {0, 0, screen->width_in_pixels, screen->height_in_pixels};
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, screen->root, Atom("_NET_WORKAREA"), XCB_ATOM_CARDINAL, 32, 4, area);
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, screen->root, Atom("_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW, 32,
                      1, &check);
  xcb_flush(c);
  while (xcb_generic_event_t* e = xcb_wait_for_event(c)) {
    switch (e->response_type & 0x7F) {
      case XCB_MAP_REQUEST:
        Manage(reinterpret_cast<xcb_map_request_event_t*>(e)->window);
        break;
      case XCB_CONFIGURE_REQUEST:
        Configure(reinterpret_cast<xcb_configure_request_event_t*>(e));
        break;
      case XCB_PROPERTY_NOTIFY: {
        auto* p = reinterpret_cast<xcb_property_notify_event_t*>(e);
        if (p->atom == asked) Publish(p->window, asked, extents);
        break;
      }
      case XCB_UNMAP_NOTIFY:
        Forget(reinterpret_cast<xcb_unmap_notify_event_t*>(e)->window, false);
        break;
      case XCB_DESTROY_NOTIFY:
        Forget(reinterpret_cast<xcb_destroy_notify_event_t*>(e)->window, true);
        break;
    }
    std::free(e);
    xcb_flush(c);
  }
  return 0;
}
