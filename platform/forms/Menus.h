#pragma once
// Menus: the main menu of a form, popup menus, and their items with
// captions ("&" marks the access key, "-" is a separator), shortcuts and
// check marks.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/forms/Classes.h"

class QAction;
class QMenu;
class TMenu;

// A virtual key code with scShift / scCtrl / scAlt or-ed in; 0 for none.
using TShortCut = uint16_t;
constexpr TShortCut scShift = 0x2000, scCtrl = 0x4000, scAlt = 0x8000;
TShortCut ShortCut(uint16_t key, unsigned shiftState /* ssShift | ssCtrl | ssAlt */);
// "Ctrl+S", "Alt+X", "F1", "Shift+Del" and back; 0 / "" when not one.
TShortCut TextToShortCut(const std::string& text);
std::string ShortCutToText(TShortCut shortCut);

class TMenuItem : public TComponent {
public:
  explicit TMenuItem(TComponent* owner);
  // Takes itself out of its parent item; frees the items under it.
  ~TMenuItem() override;

  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& caption);
  TShortCut ShortCut() const { return shortCut_; }
  void SetShortCut(TShortCut shortCut);
  // Setting it in code fires nothing.
  bool Checked() const { return checked_; }
  void SetChecked(bool checked);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  bool Visible() const { return visible_; }
  // An item whose sub-items are all hidden (or lines) is not shown either.
  void SetVisible(bool visible);
  // A checked radio item clears the other radio items of its group.
  bool RadioItem = false;
  int GroupIndex = 0;
  // The user's click toggles Checked before OnClick.
  bool AutoCheck = false;
  std::string Hint;
  int HelpContext = 0;
  TNotifyEvent OnClick;

  int Count() const { return int(items_.size()); }
  TMenuItem* Items(int index) const { return items_.at(size_t(index)); }
  TMenuItem* Parent() const { return parent_; }
  int MenuIndex() const;
  void Add(TMenuItem* item);
  void Insert(int index, TMenuItem* item);
  // Takes the item out (it is not freed).
  void Remove(TMenuItem* item);
  // Frees the item at index.
  void Delete(int index);
  void Clear();
  TMenuItem* Find(const std::string& caption) const;
  bool IsLine() const { return caption_ == "-"; }

  // What the user's choice does: AutoCheck, then OnClick.
  virtual void Click();

  const TPropertyTable& Properties() const;

  QAction* Action() const { return action_; }
  // The menu this item belongs to (through its parents), or null.
  TMenu* Menu() const;

private:
  friend class TMenu;
  void Changed();
  void ApplySubMenu();
  void ApplyVisible();

  std::string caption_;
  TShortCut shortCut_ = 0;
  bool checked_ = false;
  bool enabled_ = true;
  bool visible_ = true;
  std::vector<TMenuItem*> items_;
  TMenuItem* parent_ = nullptr;
  TMenu* menu_ = nullptr;  // set on a menu's root item
  QAction* action_ = nullptr;
  QMenu* subMenu_ = nullptr;
};

class TMenu : public TComponent {
public:
  ~TMenu() override;
  // The root item; its items are the menu's top level.
  TMenuItem* Items() const { return items_; }
  // The item whose caption or name matches, searched through every level.
  TMenuItem* FindItem(const std::string& nameOrCaption) const;
  // The top level changed (a form's menu bar is built again).
  virtual void Changed() {}
  // Whether a menu still exists: controls keep their popup menu by pointer
  // and may outlive it.
  static bool Exists(const TMenu* menu);

protected:
  explicit TMenu(TComponent* owner);

private:
  TMenuItem* items_;
};

class TMainMenu : public TMenu {
public:
  explicit TMainMenu(TComponent* owner);
  void Changed() override;
  const TPropertyTable& Properties() const;
};

class TPopupMenu : public TMenu {
public:
  explicit TPopupMenu(TComponent* owner);
  // Fires OnPopup, then shows the menu at that point of the screen and
  // returns at once; the chosen item's OnClick comes later.
  void Popup(int x, int y);
  bool AutoPopup = true;
  TNotifyEvent OnPopup;
  // The control whose context menu opened it.
  TComponent* PopupComponent = nullptr;
  const TPropertyTable& Properties() const;
};
