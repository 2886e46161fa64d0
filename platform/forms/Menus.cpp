/*
 * Builds menus as a tree of TMenuItem nodes, each wrapping one QAction, and converts shortcuts
 * between virtual keys, Qt keys and text. An item with children owns a QMenu, which ApplySubMenu
 * rebuilds from the child list after every insert or removal. ApplyVisible hides an item whose
 * children are all hidden or lines. A TMenu owns a root item whose menu_ points back to it, so
 * only changes to the top level reach TMenu::Changed. LiveMenus records each TMenu from
 * construction to destruction for Exists.
 */
#include "Menus.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <algorithm>
#include <unordered_set>

#include "platform/forms/Forms.h"
#include "platform/forms/Peers.h"
#include "platform/rtl/Text.h"

namespace {

struct KeyName {
  uint16_t vk;
  int qt;
  const char* name;
};

// An empty name marks a modifier key that has no text of its own. VK_RETURN appears twice, so both
// Return and Enter map to it, and lookups by vk take the first row.
const KeyName kKeys[] = {
    {VK_BACK, Qt::Key_Backspace, "BkSp"}, {VK_TAB, Qt::Key_Tab, "Tab"},
    {VK_RETURN, Qt::Key_Return, "Enter"}, {VK_RETURN, Qt::Key_Enter, "Enter"},
    {VK_ESCAPE, Qt::Key_Escape, "Esc"},   {VK_SPACE, Qt::Key_Space, "Space"},
    {VK_PRIOR, Qt::Key_PageUp, "PgUp"},   {VK_NEXT, Qt::Key_PageDown, "PgDn"},
    {VK_END, Qt::Key_End, "End"},         {VK_HOME, Qt::Key_Home, "Home"},
    {VK_LEFT, Qt::Key_Left, "Left"},      {VK_UP, Qt::Key_Up, "Up"},
    {VK_RIGHT, Qt::Key_Right, "Right"},   {VK_DOWN, Qt::Key_Down, "Down"},
    {VK_INSERT, Qt::Key_Insert, "Ins"},   {VK_DELETE, Qt::Key_Delete, "Del"},
    {VK_SHIFT, Qt::Key_Shift, ""},        {VK_CONTROL, Qt::Key_Control, ""},
    {VK_MENU, Qt::Key_Alt, ""},
};

// Digits and letters have the same codes in both schemes. Function keys are counted from F1, so
// VK_F1+4 gives Key_F5. Anything missing from kKeys gives 0.
int QtKeyOf(uint16_t vk) {
  if ((vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z')) return vk;
  if (vk >= VK_F1 && vk < VK_F1 + 24) return Qt::Key_F1 + (vk - VK_F1);
  for (const KeyName& k : kKeys)
    if (k.vk == vk) return k.qt;
  return 0;
}

// An empty result, for modifiers or unknown keys, makes ShortCutToText treat the whole shortcut as
// none.
std::string KeyText(uint16_t vk) {
  if ((vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z')) return std::string(1, char(vk));
  if (vk >= VK_F1 && vk < VK_F1 + 24) return "F" + std::to_string(vk - VK_F1 + 1);
  for (const KeyName& k : kKeys)
    if (k.vk == vk && *k.name) return k.name;
  return "";
}

// The low byte is the key. A key with no Qt match gives an empty sequence, so the action gets no
// shortcut.
QKeySequence SequenceOf(TShortCut sc) {
  int key = QtKeyOf(sc & 0xFF);
  if (!key) return {};
  int mods = 0;
  if (sc & scShift) mods |= Qt::SHIFT;
  if (sc & scCtrl) mods |= Qt::CTRL;
  if (sc & scAlt) mods |= Qt::ALT;
  return QKeySequence(key | mods);
}

}  // namespace

uint16_t VirtualKeyOf(int qtKey) {
  if ((qtKey >= '0' && qtKey <= '9') || (qtKey >= 'A' && qtKey <= 'Z')) return uint16_t(qtKey);
  if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) return uint16_t(VK_F1 + (qtKey - Qt::Key_F1));
  for (const KeyName& k : kKeys)
    if (k.qt == qtKey) return k.vk;
  return 0;
}

// Only the low byte of key is kept; the ss flags become the sc bits.
TShortCut ShortCut(uint16_t key, unsigned shift) {
  TShortCut sc = key & 0xFF;
  if (shift & ssShift) sc |= scShift;
  if (shift & ssCtrl) sc |= scCtrl;
  if (shift & ssAlt) sc |= scAlt;
  return sc;
}

// Prefixes may come in any order and may repeat. For example, "Shift+Ctrl+F2" gives
// scShift|scCtrl|(VK_F1+1). An unknown key name gives 0 even when modifiers were read.
TShortCut TextToShortCut(const std::string& text) {
  TShortCut mods = 0;
  std::string rest = text;
  for (;;) {
    if (StartsText("Ctrl+", rest)) {
      mods |= scCtrl;
      rest = rest.substr(5);
    } else if (StartsText("Shift+", rest)) {
      mods |= scShift;
      rest = rest.substr(6);
    } else if (StartsText("Alt+", rest)) {
      mods |= scAlt;
      rest = rest.substr(4);
    } else {
      break;
    }
  }
  if (rest.size() == 1) {
    // A single character is upper-cased, so "Ctrl+s" gives scCtrl|'S'.
    char c = char(std::toupper(static_cast<unsigned char>(rest[0])));
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z')) return mods | TShortCut(c);
  }
  for (int f = 1; f <= 24; ++f)
    if (SameText(rest, "F" + std::to_string(f))) return mods | TShortCut(VK_F1 + f - 1);
  for (const KeyName& k : kKeys)
    if (*k.name && SameText(rest, k.name)) return mods | k.vk;
  return 0;
}

// Modifiers are always written as Shift, Ctrl, Alt, so "Ctrl+Shift+S" comes back as
// "Shift+Ctrl+S".
std::string ShortCutToText(TShortCut sc) {
  std::string key = KeyText(sc & 0xFF);
  if (key.empty()) return "";
  std::string s;
  if (sc & scShift) s += "Shift+";
  if (sc & scCtrl) s += "Ctrl+";
  if (sc & scAlt) s += "Alt+";
  return s + key;
}

// ----- items

TMenuItem::TMenuItem(TComponent* owner) : TComponent(owner) {
  action_ = new QAction;
  // Guarded reports exceptions from OnClick instead of letting them unwind through Qt.
  QObject::connect(action_, &QAction::triggered, action_, Guarded([this] { Click(); }));
}

TMenuItem::~TMenuItem() {
  // Iterates a copy, because each child's destructor calls Remove on this item, which erases it
  // from items_.
  for (TMenuItem* item : std::vector<TMenuItem*>(items_)) delete item;
  if (parent_) parent_->Remove(this);
  // Keeps signals from the action being torn down out of lambdas that hold this item.
  action_->blockSignals(true);
  // Usually already null, because removing the last child above made ApplySubMenu delete it.
  delete subMenu_;
  delete action_;
}

void TMenuItem::SetCaption(const std::string& caption) {
  caption_ = caption;
  // A separator is a line; its "-" is no text to draw.
  bool separator = caption == "-";
  action_->setSeparator(separator);
  action_->setText(separator ? QString() : Q(caption));
  // The parent re-evaluates its visibility, since a line does not count as a choice.
  if (parent_) parent_->ApplyVisible();
}

void TMenuItem::SetShortCut(TShortCut shortCut) {
  shortCut_ = shortCut;
  action_->setShortcut(SequenceOf(shortCut));
}

void TMenuItem::SetChecked(bool checked) {
  checked_ = checked;
  // The action is checkable only when needed, so unchecking a plain item removes its check box
  // again.
  action_->setCheckable(checked || AutoCheck || RadioItem);
  action_->setChecked(checked);
  // Clearing the other radio items goes through SetChecked(false), which does not recurse further.
  if (checked && RadioItem && parent_)
    for (TMenuItem* other : parent_->items_)
      if (other != this && other->RadioItem && other->GroupIndex == GroupIndex && other->checked_)
        other->SetChecked(false);
}

void TMenuItem::SetEnabled(bool enabled) {
  enabled_ = enabled;
  action_->setEnabled(enabled);
}

void TMenuItem::SetVisible(bool visible) {
  visible_ = visible;
  ApplyVisible();
  if (parent_) parent_->ApplyVisible();
}

void TMenuItem::ApplyVisible() {
  // A sub-menu with nothing to choose in it is not shown at all.
  bool offers = items_.empty() || std::any_of(items_.begin(), items_.end(), [](const TMenuItem* item) {
                  return item->visible_ && !item->IsLine();
                });
  action_->setVisible(visible_ && offers);
}

int TMenuItem::MenuIndex() const {
  // The root item, and any detached item, has no index.
  if (!parent_) return -1;
  auto& list = parent_->items_;
  return int(std::find(list.begin(), list.end(), this) - list.begin());
}

void TMenuItem::Add(TMenuItem* item) {
  Insert(Count(), item);
}

void TMenuItem::Insert(int index, TMenuItem* item) {
  // An item lives in only one list, so it is taken from its old parent first. The clamp makes -1
  // prepend and a large index append.
  if (item->parent_) item->parent_->Remove(item);
  index = std::clamp(index, 0, Count());
  items_.insert(items_.begin() + index, item);
  item->parent_ = this;
  ApplySubMenu();
  // A newly visible child can make a hidden sub-menu visible again.
  ApplyVisible();
  Changed();
}

void TMenuItem::Remove(TMenuItem* item) {
  auto it = std::find(items_.begin(), items_.end(), item);
  if (it == items_.end()) return;
  items_.erase(it);
  item->parent_ = nullptr;
  if (subMenu_) subMenu_->removeAction(item->action_);
  ApplySubMenu();
  ApplyVisible();
  // Reaches the menu only when this is its root item.
  Changed();
}

void TMenuItem::Delete(int index) {
  // Items uses at, so a bad index throws before anything is freed. The destructor takes the item
  // out of items_.
  delete Items(index);
}

// Each delete removes the item from items_ through its destructor, which is what ends the loop.
void TMenuItem::Clear() {
  while (!items_.empty()) delete items_.back();
}

// Ampersands are dropped on both sides, so "&File" matches "File". The first match in order wins.
TMenuItem* TMenuItem::Find(const std::string& caption) const {
  auto plain = [](const std::string& s) { return ReplaceAll(s, "&", ""); };
  for (TMenuItem* item : items_)
    if (SameText(plain(item->caption_), plain(caption))) return item;
  return nullptr;
}

void TMenuItem::ApplySubMenu() {
  if (items_.empty()) {
    action_->setMenu(nullptr);
    delete subMenu_;
    subMenu_ = nullptr;
    return;
  }
  if (!subMenu_) {
    subMenu_ = new QMenu;
    action_->setMenu(subMenu_);
    // Opening a sub-menu is a click on its item: OnClick may set up the
    // items (check marks) before they show.
    QObject::connect(subMenu_, &QMenu::aboutToShow, subMenu_, Guarded([this] { Click(); }));
  }
  // Clearing and re-adding keeps the QMenu in the same order as items_ after an insert at any
  // index.
  subMenu_->clear();
  for (TMenuItem* item : items_) subMenu_->addAction(item->action_);
}

void TMenuItem::Changed() {
  if (menu_) menu_->Changed();
}

// Walks up to the top item; a tree not attached to a menu gives null.
TMenu* TMenuItem::Menu() const {
  const TMenuItem* item = this;
  while (item->parent_) item = item->parent_;
  return item->menu_;
}

// A disabled item does nothing. AutoCheck toggles through SetChecked, so the radio-group rules
// apply.
void TMenuItem::Click() {
  if (!enabled_) return;
  if (AutoCheck)
    SetChecked(!checked_);
  else
    action_->setChecked(checked_);  // Qt toggled it; Checked is the item's to say
  if (OnClick) OnClick(this);
}

const TPropertyTable& TMenuItem::Properties() const {
  static const TPropertyTable table(nullptr, {{"Caption", Setter(&TMenuItem::SetCaption)},
                                              {"ShortCut", Setter(&TMenuItem::SetShortCut)},
                                              {"Checked", Setter(&TMenuItem::SetChecked)},
                                              {"Enabled", Setter(&TMenuItem::SetEnabled)},
                                              {"Visible", Setter(&TMenuItem::SetVisible)},
                                              {"RadioItem", Field(&TMenuItem::RadioItem)},
                                              {"GroupIndex", Field(&TMenuItem::GroupIndex)},
                                              {"AutoCheck", Field(&TMenuItem::AutoCheck)},
                                              {"Hint", Field(&TMenuItem::Hint)},
                                              {"HelpContext", Field(&TMenuItem::HelpContext)},
                                              {"OnClick", Event(&TMenuItem::OnClick)}});
  return table;
}

// ----- menus

namespace {
std::unordered_set<const TMenu*>& LiveMenus() {
  static std::unordered_set<const TMenu*> menus;
  return menus;
}
}  // namespace

TMenu::TMenu(TComponent* owner) : TComponent(owner) {
  // The root item has no owner; the menu frees it in its destructor.
  items_ = new TMenuItem(nullptr);
  items_->menu_ = this;
  LiveMenus().insert(this);
}

bool TMenu::Exists(const TMenu* menu) {
  return LiveMenus().count(menu) != 0;
}

TMenu::~TMenu() {
  LiveMenus().erase(this);
  // While the root is freed, removing its children then notifies no menu.
  items_->menu_ = nullptr;
  delete items_;
}

// Depth-first and pre-order: children are pushed in reverse so they pop in order. The root is
// never matched. A name or caption matches, with ampersands ignored.
TMenuItem* TMenu::FindItem(const std::string& nameOrCaption) const {
  std::vector<TMenuItem*> stack{items_};
  auto plain = [](const std::string& s) { return ReplaceAll(s, "&", ""); };
  while (!stack.empty()) {
    TMenuItem* item = stack.back();
    stack.pop_back();
    for (int i = item->Count() - 1; i >= 0; --i) stack.push_back(item->Items(i));
    if (item != items_ && (SameText(item->Name(), nameOrCaption) ||
                           SameText(plain(item->Caption()), plain(nameOrCaption))))
      return item;
  }
  return nullptr;
}

TMainMenu::TMainMenu(TComponent* owner) : TMenu(owner) {}

void TMainMenu::Changed() {
  if (Destroying()) return;
  // Only the nearest form owner is checked. If its menu is another one, the search stops anyway.
  for (TComponent* c = Owner(); c; c = c->Owner())
    if (auto* form = dynamic_cast<TForm*>(c)) {
      if (form->Menu() == this && !form->Freeing()) form->MenuChanged();
      return;
    }
}

const TPropertyTable& TMainMenu::Properties() const {
  static const TPropertyTable table(nullptr, {});
  return table;
}

TPopupMenu::TPopupMenu(TComponent* owner) : TMenu(owner) {}

void TPopupMenu::Popup(int x, int y) {
  // OnPopup runs before the count check, so it can fill an empty menu. Popup does not wait for a
  // choice.
  if (OnPopup) OnPopup(this);
  TMenuItem* root = Items();
  if (root->Count() == 0) return;
  // The root item's submenu is the popup.
  auto* menu = root->Action()->menu();
  if (menu) menu->popup(QPoint(x, y));
}

const TPropertyTable& TPopupMenu::Properties() const {
  static const TPropertyTable table(nullptr, {{"AutoPopup", Field(&TPopupMenu::AutoPopup)},
                                              {"OnPopup", Event(&TPopupMenu::OnPopup)}});
  return table;
}
