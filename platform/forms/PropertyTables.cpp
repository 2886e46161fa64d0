#include "PropertyTables.h"

#include <algorithm>

#include "platform/forms/Forms.h"
#include "platform/rtl/RuntimeTexts.h"
#include "platform/rtl/Text.h"

namespace {

constexpr TTextPair kInvalidValue = {"Valeur %s incorrecte pour la propriété %s", "Invalid value %s for property %s"};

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
    // A chart is always flat, with a tiled background and without panning.
    "View3D", "BackImageMode", "AllowPanning",
    // A value list editor's columns and options: its own layout is fixed.
    "DefaultColWidth", "KeyOptions", "Options", "DisplayOptions", "ColWidths",
};

}  // namespace

TPropertyTable::TPropertyTable(
    const TPropertyTable* base,
    std::vector<std::pair<const char*, TPropertySetter>> setters,
    std::function<void(TComponent&)> after)
    : base_(base) {
  for (const auto& entry : setters) {
    TPropertySetter s = entry.second;
    if (after)
      s = [setter = entry.second, after](TComponent& c, const TFormValue& v, const std::string& n) {
        TPropertyStatus status = setter(c, v, n);
        if (status == psSet) after(c);
        return status;
      };
    setters_.emplace(UpperCase(entry.first), std::move(s));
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

int IdentValue(const TFormValue& value, const std::string& property,
               const std::vector<const char*>& names) {
  if (value.IsInteger()) return int(value.Int);
  const std::string& ident = value.AsIdent(property);
  for (size_t i = 0; i < names.size(); ++i)
    if (SameText(ident, names[i])) return int(i);
  throw EPropertyError(RuntimeText(kInvalidValue, {ident, property}));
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
      throw EPropertyError(RuntimeText(kInvalidValue, {ident, property}));
  }
  return bits;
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
