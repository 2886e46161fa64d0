#include "Classes.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <unordered_map>

#include "platform/forms/Controls.h"
#include "platform/forms/Forms.h"
#include "platform/rtl/Text.h"

namespace {

// Properties the form files from the field carry and no class acts on.
const char* const ignoredProperties[] = {
    // The Windows look the platform's style draws itself: 3-D borders,
    // bevels of panels, edges, repainting and docking, image lists of menus
    // and tabs, the glyph layout of speed buttons, flat or popup alignment.
    "Ctl3D", "ParentCtl3D", "BorderWidth", "BorderStyle", "FullRepaint", "UseDockManager",
    "Locked", "ParentBackground", "Images", "AutoHotkeys", "ImageIndex", "NumGlyphs", "Layout",
    "Margin", "Spacing", "Style", "Transparent", "Smooth", "Orientation", "UseSystemFont",
    "IncrementalDisplay", "ShowAccelChar", "WordWrap", "Alignment", "Highlighted",
    "MultiLine", "TabPosition", "TabHeight", "TabWidth", "TickMarks", "TickStyle", "Indent",
    "ShowButtons", "RowSelect", "HotTrack", "ItemHeight", "Columns", "Default", "Break",
    // Fonts: the platform's fonts carry their own character sets and pitch.
    "Font.Charset", "Font.Pitch",
    // Text input the platform handles: input methods, OEM conversion,
    // selection kept on leaving, completion, and what a memo, a combo box
    // or a spin edit limits that the program limits itself.
    "ImeMode", "ImeName", "OEMConvert", "AutoSelect", "HideSelection", "WantReturns",
    "WantTabs", "AutoComplete", "AutoDropDown", "CharCase", "MaxLength", "ReadOnly",
    "EditorEnabled", "ExtendedSelect", "Sorted", "SortType", "AutoExpand", "AutoSize",
    "PageSize", "LineSize", "AutoHint",
    // Dragging, docking, cursors, anchors, size limits and right-to-left
    // reading: the program's windows use none of them.
    "Cursor", "DragCursor", "DragMode", "DragKind", "Anchors", "Constraints.MinWidth",
    "Constraints.MinHeight", "Constraints.MaxWidth", "Constraints.MaxHeight", "BiDiMode",
    "ParentBiDiMode",
    // What the designer kept for itself: creation order, the design
    // resolution and size, the tab's place (the order of the file gives it).
    "OldCreateOrder", "PixelsPerInch", "TextHeight", "Scaled", "DesignSize", "PageIndex",
    "HorzScrollBar.Visible", "VertScrollBar.Visible",
    // Windows icon and image data: the program sets its icons and pictures
    // in code.
    "Icon.Data", "Bitmap", "DrawingStyle", "ImageType", "BkColor", "Masked",
    // A value list editor's columns and options: its own layout is fixed.
    "DefaultColWidth", "KeyOptions", "Options", "DisplayOptions", "ColWidths",
};

struct Registry {
  std::map<std::string, TComponentClass> byName;  // upper-case name
  std::unordered_map<std::type_index, std::string> byType;
};

Registry& R() {
  static Registry registry;
  return registry;
}

void EnsureStandard() {
  static std::once_flag once;
  std::call_once(once, RegisterStandardClasses);
}

}  // namespace

// ----- property tables

TPropertyTable::TPropertyTable(
    const TPropertyTable* base,
    std::vector<std::pair<const char*, TPropertySetter>> setters,
    std::function<void(TComponent&)> after)
    : base_(base) {
  for (const auto& [name, setter] : setters) {
    TPropertySetter s = setter;
    if (after)
      s = [setter, after](TComponent& c, const TFormValue& v, const std::string& n) {
        TPropertyStatus status = setter(c, v, n);
        if (status == psSet) after(c);
        return status;
      };
    setters_.emplace(UpperCase(name), std::move(s));
  }
}

const TPropertySetter* TPropertyTable::FindOwn(const std::string& upperName) const {
  auto it = setters_.find(upperName);
  if (it != setters_.end()) return &it->second;
  // A property of a part: "EditLabel.Caption" by "EditLabel.".
  size_t dot = upperName.find('.');
  if (dot == std::string::npos) return nullptr;
  it = setters_.find(upperName.substr(0, dot + 1));
  return it == setters_.end() ? nullptr : &it->second;
}

const TPropertySetter* TPropertyTable::Find(const std::string& name) const {
  std::string upper = UpperCase(name);
  for (const TPropertyTable* t = this; t; t = t->base_)
    if (const TPropertySetter* s = t->FindOwn(upper)) return s;
  return nullptr;
}

TPropertyStatus TPropertyTable::Set(TComponent& component, const std::string& name,
                                    const TFormValue& value) const {
  if (const TPropertySetter* s = Find(name)) return (*s)(component, value, name);
  return IsIgnoredProperty(name) ? psSet : psUnknown;
}

std::vector<std::string> TPropertyTable::OwnNames() const {
  std::vector<std::string> names;
  for (const auto& entry : setters_) names.push_back(entry.first);
  return names;
}

bool IsIgnoredProperty(const std::string& name) {
  for (const char* ignored : ignoredProperties)
    if (SameText(name, ignored)) return true;
  return false;
}

// ----- registry

void RegisterClass(TComponentClass componentClass) {
  Registry& r = R();
  std::string key = UpperCase(componentClass.Name);
  r.byType.insert_or_assign(componentClass.Type, componentClass.Name);
  r.byName.insert_or_assign(key, std::move(componentClass));
}

const TComponentClass* FindClass(const std::string& className) {
  EnsureStandard();
  Registry& r = R();
  auto it = r.byName.find(UpperCase(className));
  return it == r.byName.end() ? nullptr : &it->second;
}

std::vector<const TComponentClass*> RegisteredClasses() {
  EnsureStandard();
  std::vector<const TComponentClass*> classes;
  for (const auto& entry : R().byName) classes.push_back(&entry.second);
  return classes;
}

const TComponentClass* ClassOf(const TComponent* component) {
  if (!component) return nullptr;
  EnsureStandard();
  Registry& r = R();
  auto it = r.byType.find(std::type_index(typeid(*component)));
  return it == r.byType.end() ? nullptr : FindClass(it->second);
}

std::string ClassNameOf(const TComponent* component) {
  const TComponentClass* c = ClassOf(component);
  return c ? c->Name : std::string();
}

TComponent* CreateComponent(const std::string& className, TComponent* owner) {
  const TComponentClass* c = FindClass(className);
  if (!c) throw EClassNotFound("Class " + className + " not found");
  return c->Create(owner);
}

TPropertyStatus SetComponentProperty(TComponent* component, const std::string& name,
                                     const TFormValue& value) {
  if (SameText(name, "Name")) {
    component->SetName(value.AsString(name));
    return psSet;
  }
  if (SameText(name, "Tag")) {
    component->Tag = intptr_t(value.AsInt(name));
    return psSet;
  }
  const TComponentClass* c = ClassOf(component);
  if (c) return c->Properties(*component).Set(*component, name, value);
  // A class of the program's own, derived from a control and not registered
  // (a device window read from its form file): the control's properties.
  if (auto* control = dynamic_cast<TControl*>(component)) return control->SetProperty(name, value);
  return psUnknown;
}

TComponent* FindReference(const TComponent* component, const std::string& name) {
  // Within the form the component belongs to: a window owned by another
  // never takes its owner's component of the same name.
  const TComponent* root = component;
  while (root->Owner() && !dynamic_cast<const TForm*>(root)) root = root->Owner();
  if (SameText(root->Name(), name)) return const_cast<TComponent*>(root);
  // Breadth first: the form's own components before those of frames in it.
  std::vector<const TComponent*> level{root};
  while (!level.empty()) {
    std::vector<const TComponent*> next;
    for (const TComponent* c : level) {
      if (TComponent* found = c->FindComponent(name)) return found;
      for (int i = 0; i < c->ComponentCount(); ++i) next.push_back(c->Component(i));
    }
    level = std::move(next);
  }
  return nullptr;
}

// ----- strings

void TStrings::CheckIndex(int index, int count) const {
  if (index < 0 || index >= count)
    throw EStringListError("List index out of bounds (" + std::to_string(index) + ")");
}

int TStrings::Add(const std::string& s) {
  return AddObject(s, nullptr);
}

int TStrings::AddObject(const std::string& s, void* object) {
  int index = Count();
  Insert(index, s);
  if (object) PutObject(index, object);
  return index;
}

void TStrings::AddStrings(const TStringList& list) {
  for (int i = 0; i < list.Count(); ++i) AddObject(list[i], list.Objects(i));
}

void TStrings::Assign(const TStringList& list) {
  Clear();
  AddStrings(list);
}

void TStrings::Assign(const std::vector<std::string>& lines) {
  Clear();
  for (const std::string& s : lines) Add(s);
}

TStringList TStrings::ToStringList() const {
  TStringList list;
  for (int i = 0; i < Count(); ++i) list.AddObject(Strings(i), Objects(i));
  return list;
}

int TStrings::IndexOf(const std::string& s) const {
  for (int i = 0; i < Count(); ++i)
    if (SameText(Strings(i), s)) return i;
  return -1;
}

std::string TStrings::Text() const {
  return ToStringList().Text();
}

void TStrings::SetText(const std::string& text) {
  TStringList list;
  list.SetText(text);
  Assign(list);
}

std::string TStrings::Values(const std::string& name) const {
  return ToStringList().Values(name);
}

void TStrings::SetValue(const std::string& name, const std::string& value) {
  int i = IndexOfName(name);
  if (value.empty()) {
    if (i >= 0) Delete(i);
  } else if (i >= 0) {
    Put(i, name + "=" + value);
  } else {
    Add(name + "=" + value);
  }
}

std::string TStrings::Names(int index) const {
  std::string s = Strings(index);
  size_t eq = s.find('=');
  return eq == std::string::npos ? std::string() : s.substr(0, eq);
}

int TStrings::IndexOfName(const std::string& name) const {
  for (int i = 0; i < Count(); ++i) {
    std::string s = Strings(i);
    size_t eq = s.find('=');
    if (eq != std::string::npos && SameText(std::string_view(s).substr(0, eq), name)) return i;
  }
  return -1;
}

int IdentValue(const TFormValue& value, const std::string& property,
               const std::vector<const char*>& names) {
  if (value.IsInteger()) return int(value.Int);
  const std::string& ident = value.AsIdent(property);
  for (size_t i = 0; i < names.size(); ++i)
    if (SameText(ident, names[i])) return int(i);
  throw EPropertyError("Invalid value " + ident + " for property " + property);
}

unsigned SetBits(const TFormValue& value, const std::string& property,
                 const std::vector<const char*>& names, bool skipUnknown) {
  unsigned bits = 0;
  for (const std::string& ident : value.AsSet(property)) {
    auto known = std::find_if(names.begin(), names.end(),
                              [&](const char* name) { return SameText(ident, name); });
    if (known != names.end())
      bits |= 1u << (known - names.begin());
    else if (!skipUnknown)
      throw EPropertyError("Invalid value " + ident + " for property " + property);
  }
  return bits;
}
