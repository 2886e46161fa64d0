/*
 * Emulates window hot keys inside the application. RegisterHotKey and UnregisterHotKey edit a list
 * held by one application-wide event filter, which Filter creates on first use and installs on the
 * application object. The filter turns a matching key press in any widget into a posted WM_HOTKEY
 * for the registering window, and it swallows the press. Both functions fail while no application
 * exists.
 */
#include "HotKeys.h"

#include <QApplication>
#include <QKeyEvent>
#include <algorithm>
#include <vector>

#include "platform/forms/Peers.h"

namespace {

struct HotKey {
  HWND wnd;
  int id;
  unsigned modifiers;
  uint16_t key;
};

// Only Alt, Ctrl and Shift are kept, so Ctrl+Meta+S compares equal to Ctrl+S.
unsigned ModifiersOf(Qt::KeyboardModifiers m) {
  return (m & Qt::AltModifier ? MOD_ALT : 0) | (m & Qt::ControlModifier ? MOD_CONTROL : 0) |
         (m & Qt::ShiftModifier ? MOD_SHIFT : 0);
}

// Sees every key press of the application before the widget that has the
// focus does.
class HotKeyFilter : public QObject {
public:
  std::vector<HotKey> keys;

protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() != QEvent::KeyPress || !watched->isWidgetType() || QApplication::activeModalWidget())
      return false;
    auto* ke = static_cast<QKeyEvent*>(e);
    // Shift+Tab comes as a key of its own.
    uint16_t key = ke->key() == Qt::Key_Backtab ? VirtualKeyOf(Qt::Key_Tab) : VirtualKeyOf(ke->key());
    unsigned modifiers = ModifiersOf(ke->modifiers());
    for (const HotKey& k : keys)
      if (k.key == key && k.modifiers == modifiers) {
        // LParam holds the modifiers in the low word and the key in the high word; Ctrl+Shift
        // gives 2|4 = 6 as the low word.
        PostMessage(k.wnd, WM_HOTKEY, WPARAM(k.id), LPARAM(modifiers | unsigned(key) << 16));
        return true;
      }
    return false;
  }
};

HotKeyFilter* Filter() {
  static HotKeyFilter* filter = nullptr;
  if (!filter && QCoreApplication::instance()) {
    filter = new HotKeyFilter;
    filter->setParent(QCoreApplication::instance());  // goes with the application
    QCoreApplication::instance()->installEventFilter(filter);
    // Clears the cached pointer when the application deletes the filter, so a later call builds a
    // new filter instead of using a freed one.
    QObject::connect(filter, &QObject::destroyed, [] { filter = nullptr; });
  }
  return filter;
}

}  // namespace

bool RegisterHotKey(HWND wnd, int id, unsigned modifiers, uint16_t virtualKey) {
  HotKeyFilter* f = Filter();
  if (!f) return false;
  for (const HotKey& k : f->keys)
    if ((k.key == virtualKey && k.modifiers == modifiers) || (k.wnd == wnd && k.id == id)) return false;
  f->keys.push_back({wnd, id, modifiers, virtualKey});
  return true;
}

bool UnregisterHotKey(HWND wnd, int id) {
  HotKeyFilter* f = Filter();
  if (!f) return false;
  // Removes every entry with that window and id; found says whether there was at least one.
  auto gone = std::remove_if(f->keys.begin(), f->keys.end(), [&](const HotKey& k) { return k.wnd == wnd && k.id == id; });
  bool found = gone != f->keys.end();
  f->keys.erase(gone, f->keys.end());
  return found;
}
