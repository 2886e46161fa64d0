// The classes the form files may name, and how their objects nest.
#include "platform/forms/Classes.h"
#include "platform/forms/ComCtrls.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/ExtCtrls.h"
#include "platform/forms/Forms.h"
#include "platform/forms/Grids.h"
#include "platform/forms/Menus.h"
#include "platform/forms/StdCtrls.h"
#include "platform/rtl/Text.h"

namespace {

// The timer belongs to the window layer below, which knows no property
// tables: its table lives here.
const TPropertyTable& TimerProperties(const TComponent&) {
  // Built once, on the first call, and shared by every timer: the component argument is never
  // read. The base is null, so a name missing here falls back only to the list of properties every
  // class ignores.
  static const TPropertyTable table(
      nullptr,
      {{"Interval", Setter(&TTimer::SetInterval)},
       {"Enabled", Setter(&TTimer::SetEnabled)},
       {"OnTimer", With<TTimer>([](TTimer& timer, const TFormValue& v, const std::string& n) {
          // The handler starts empty and is passed to the timer only when SetEventProperty reports
          // psSet. Any other status leaves the timer's OnTimer as it was and goes back to the
          // caller, so a psUnresolved value can be set again later.
          TNotifyEvent handler;
          TPropertyStatus status = SetEventProperty(&timer, handler, v, n);
          if (status == psSet) timer.SetOnTimer(handler);
          return status;
        })}});
  return table;
}

}  // namespace

// Each string is the class name a form file gives for an object. TTimer is registered by hand with
// its own factory and TimerProperties, because its table cannot be a member of the class.
void RegisterStandardClasses() {
  RegisterComponentClass<TForm>("TForm");
  RegisterComponentClass<TScrollBox>("TScrollBox");
  RegisterComponentClass<TLabel>("TLabel");
  RegisterComponentClass<TEdit>("TEdit");
  RegisterComponentClass<TLabeledEdit>("TLabeledEdit");
  RegisterComponentClass<TMemo>("TMemo");
  RegisterComponentClass<TButton>("TButton");
  RegisterComponentClass<TCheckBox>("TCheckBox");
  RegisterComponentClass<TRadioButton>("TRadioButton");
  RegisterComponentClass<TComboBox>("TComboBox");
  RegisterComponentClass<TListBox>("TListBox");
  RegisterComponentClass<TGroupBox>("TGroupBox");
  RegisterComponentClass<TPanel>("TPanel");
  RegisterComponentClass<TPaintBox>("TPaintBox");
  RegisterComponentClass<TImage>("TImage");
  RegisterComponentClass<TShape>("TShape");
  RegisterComponentClass<TBevel>("TBevel");
  RegisterComponentClass<TBitBtn>("TBitBtn");
  RegisterComponentClass<TSpeedButton>("TSpeedButton");
  RegisterComponentClass<TStringGrid>("TStringGrid");
  RegisterComponentClass<TSpinEdit>("TSpinEdit");
  RegisterComponentClass<TPageControl>("TPageControl");
  RegisterComponentClass<TTabSheet>("TTabSheet");
  RegisterComponentClass<TTabControl>("TTabControl");
  RegisterComponentClass<TStatusBar>("TStatusBar");
  RegisterComponentClass<TProgressBar>("TProgressBar");
  RegisterComponentClass<TTrackBar>("TTrackBar");
  RegisterComponentClass<TTreeView>("TTreeView");
  RegisterComponentClass<TImageList>("TImageList");
  RegisterComponentClass<TValueListEditor>("TValueListEditor");
  RegisterComponentClass<TOpenDialog>("TOpenDialog");
  RegisterComponentClass<TSaveDialog>("TSaveDialog");
  RegisterComponentClass<TColorDialog>("TColorDialog");
  RegisterComponentClass<TMainMenu>("TMainMenu");
  RegisterComponentClass<TPopupMenu>("TPopupMenu");
  RegisterComponentClass<TMenuItem>("TMenuItem");
  RegisterClass(TComponentClass{"TTimer", std::type_index(typeid(TTimer)),
                                [](TComponent* owner) -> TComponent* { return new TTimer(owner); },
                                TimerProperties});
}

// True when the child could be put under the parent. A menu item goes into a menu's Items or under
// another item, and fails under anything else. A control needs a TWinControl parent, so a null
// parent or one that is not a TWinControl fails. Any other component succeeds whatever the parent
// is, since only its owner holds it.
bool SetParentComponent(TComponent* child, TComponent* parent) {
  if (auto* item = dynamic_cast<TMenuItem*>(child)) {
    if (auto* menu = dynamic_cast<TMenu*>(parent)) {
      menu->Items()->Add(item);
      return true;
    }
    if (auto* parentItem = dynamic_cast<TMenuItem*>(parent)) {
      parentItem->Add(item);
      return true;
    }
    return false;
  }
  if (auto* control = dynamic_cast<TControl*>(child)) {
    auto* container = dynamic_cast<TWinControl*>(parent);
    if (!container) return false;
    control->SetParent(container);
    return true;
  }
  // Components that are no controls (menus, timers, dialogs) only belong
  // to their owner.
  return true;
}
