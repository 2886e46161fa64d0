/*
 * Turns a parsed form object into a live tree of components under a root, and turns such a tree
 * back into a form object. TReader names the root, finds or creates each child depth-first, sets
 * its parent and properties, and retries unresolved references in Resolve; Loaded runs on every
 * loading component only after all of that succeeds, and a failure deletes every component the
 * load created. Each read component's class, name and properties go into a shared, mutex-guarded
 * record table. TWriter uses that record to keep the file's properties in their order and form,
 * replaces values that changed, and adds only live values that differ from a fresh component of
 * the class.
 */
#include "FormLoader.h"

#include "platform/win/Resources.h"

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>

#include "platform/forms/ComCtrls.h"
#include "platform/forms/ExtCtrls.h"
#include "platform/forms/Forms.h"
#include "platform/forms/Menus.h"
#include "platform/forms/StdCtrls.h"
#include "platform/rtl/RuntimeTexts.h"
#include "platform/rtl/Text.h"

// Returns the name as it is unless another component of the root's owner already has it; the root
// itself holding it does not count, and a root without an owner always keeps it. Otherwise it
// tries name_1, name_2 and so on in turn: with "Main" and "Main_1" both taken it returns "Main_2".
std::string UniqueRootName(const TComponent* root, const std::string& name) {
  const TComponent* owner = root->Owner();
  auto taken = [&](const std::string& n) {
    if (!owner) return false;
    TComponent* other = owner->FindComponent(n);
    return other && other != root;
  };
  if (!taken(name)) return name;
  for (int i = 1;; ++i)
    if (!taken(name + "_" + std::to_string(i))) return name + "_" + std::to_string(i);
}

namespace {

// ----- what was read, kept for writing back

struct TReadRecord {
  std::string ClassName;
  std::string Name;
  std::vector<TFormProperty> Properties;
};

// Guards Records(): Remember, Forget and RecordOf each take it for their whole access, so readers
// and writers on different threads see whole entries.
std::mutex recordsLock;
// Keyed by the component; an entry is trusted only while the component there
// still has the name it was read with (an address may be reused by another).
std::unordered_map<const TComponent*, TReadRecord>& Records() {
  static std::unordered_map<const TComponent*, TReadRecord> records;
  return records;
}

// Replaces any earlier entry at the same address; the name stored is the one the component has
// now, after the reader's SetName.
void Remember(const TComponent* c, const TFormObject& object) {
  std::lock_guard lock(recordsLock);
  Records()[c] = TReadRecord{object.ClassName, c->Name(), object.Properties};
}

// Used before a created component is deleted, so no entry outlives it.
void Forget(const TComponent* c) {
  std::lock_guard lock(recordsLock);
  Records().erase(c);
}

// Hands back a copy, so the caller keeps using it after the lock is released; the name check
// ignores case.
std::optional<TReadRecord> RecordOf(const TComponent* c) {
  std::lock_guard lock(recordsLock);
  auto it = Records().find(c);
  if (it == Records().end() || !SameText(it->second.Name, c->Name())) return std::nullopt;
  return it->second;
}

// ----- reading

std::string Describe(const TComponent* c, const std::string& className) {
  // An empty name is shown as a runtime text for "unnamed", so messages still read "<name>:
  // <class>".
  return (c->Name().empty() ? RuntimeText({"(sans nom)", "(unnamed)"}) : c->Name()) + ": " + className;
}

// What is wrong, after the component it is wrong with.
constexpr TTextPair kAbout = {"%s : %s", "%s: %s"};

// A property SetComponentProperty could not resolve yet (a reference to a component not read so
// far), with what Resolve needs to retry it and to report it.
struct TPending {
  TComponent* Component;
  std::string ClassName;
  std::string Property;
  TFormValue Value;
};

// Any Exception from the setter comes back as EPropertyError, with the component and its class in
// front of the setter's message through kAbout.
TPropertyStatus SetProperty(TComponent* c, const std::string& className, const std::string& name,
                            const TFormValue& value) {
  try {
    return SetComponentProperty(c, name, value);
  } catch (const Exception& e) {
    throw EPropertyError(RuntimeText(kAbout, {Describe(c, className), e.Message()}));
  }
}

// Sets the object's properties in file order; an unknown property stops the whole load, and an
// unresolved one is queued in pending for Resolve.
void ApplyProperties(TComponent* c, const TFormObject& object, std::vector<TPending>& pending) {
  for (const TFormProperty& p : object.Properties) {
    // nil is the default of every reference and event: nothing to set.
    if (p.Value.Type == TFormValueType::vaNil || p.Value.Type == TFormValueType::vaNull) continue;
    switch (SetProperty(c, object.ClassName, p.Name, p.Value)) {
      case psSet:
        break;
      case psUnknown:
        throw EPropertyError(RuntimeText({"%s : propriété %s inconnue", "%s: unknown property %s"},
                                         {Describe(c, object.ClassName), p.Name}));
      case psUnresolved:
        pending.push_back(TPending{c, object.ClassName, p.Name, p.Value});
        break;
    }
  }
}

// True for any name of three or more characters that begins with "On" in any case, e.g. "OnClick"
// or "onshow"; "On" alone is not taken.
bool IsEventName(const std::string& property) {
  return property.size() > 2 && (property[0] == 'O' || property[0] == 'o') &&
         (property[1] == 'n' || property[1] == 'N');
}

class TReader {
public:
  explicit TReader(TComponent* root) : root_(root) {}

  // The steps run in a fixed order: name the root, start its loading, set its properties, remember
  // it, read the children, resolve references. Each component is remembered only after its
  // properties are set.
  void Read(const TFormObject& object) {
    try {
      // The root's new name is made unique among the other components of its owner.
      if (!object.Name.empty()) root_->SetName(UniqueRootName(root_, object.Name));
      Loading(root_);
      ApplyProperties(root_, object, pending_);
      Remember(root_, object);
      ReadChildren(object, root_);
      Resolve();
    } catch (...) {
      // Children before their parents: the reverse of creation order.
      for (auto it = created_.rbegin(); it != created_.rend(); ++it) {
        // The record is dropped before the delete, so the table holds no entry for a deleted
        // component.
        Forget(*it);
        delete *it;
      }
      // What was there before the load (the form, the components its class
      // made) stays, loaded, without the components the load created.
      for (TComponent* c : loading_)
        if (std::find(created_.begin(), created_.end(), c) == created_.end()) c->Loaded();
      throw;
    }
    // Every property of every component is set: what depends on several of
    // them is computed now, in the order they were read.
    for (TComponent* c : loading_) c->Loaded();
  }

private:
  // Depth-first: a child's own children are read before its next sibling, which also fixes the
  // order of loading_ and created_.
  void ReadChildren(const TFormObject& object, TComponent* parent) {
    for (const TFormObject& child : object.Children) {
      TComponent* c = nullptr;
      // An inherited entry is looked up among the root's components and is never put in created_,
      // so a failed load does not delete it.
      if (child.Flags & ffInherited) {
        // Changes to a component the form class made itself.
        c = root_->FindComponent(child.Name);
        if (!c)
          throw EFormStreamError(
              RuntimeText({"Composant hérité %s: %s introuvable dans %s", "Inherited component %s: %s not found in %s"},
                          {child.Name, child.ClassName, root_->Name()}));
      } else {
        const TComponentClass* cls = FindClass(child.ClassName);
        if (!cls)
          throw EClassNotFound(RuntimeText(
              {"La classe %s est introuvable (composant %s dans %s)", "Class %s not found (component %s in %s)"},
              {child.ClassName, child.Name, Describe(parent, ClassOrRecorded(parent))}));
        // Every created component is owned by the root, whatever its parent in the file; Create's
        // result is recorded at once so a later error still deletes it.
        c = cls->Create(root_);
        created_.push_back(c);
        // An unnamed child keeps whatever name Create gave it.
        if (!child.Name.empty()) c->SetName(child.Name);
      }
      // Loading starts before the parent and the properties are set, so setters run in loading
      // mode.
      Loading(c);
      if (!SetParentComponent(c, parent))
        throw EFormStreamError(RuntimeText({"%s ne peut pas être placé dans %s", "%s cannot be placed in %s"},
                                           {Describe(c, child.ClassName), Describe(parent, ClassOrRecorded(parent))}));
      ApplyProperties(c, child, pending_);
      Remember(c, child);
      ReadChildren(child, c);
    }
  }

  void Loading(TComponent* c) {
    c->BeginLoading();
    loading_.push_back(c);
  }

  // The class name for messages: the registered one, else the one the file gave, else "?".
  std::string ClassOrRecorded(const TComponent* c) const {
    std::string name = ClassNameOf(c);
    if (name.empty())
      if (auto record = RecordOf(c)) name = record->ClassName;
    return name.empty() ? std::string("?") : name;
  }

  // References may point forward in the file, and to components whose own
  // references are pending: go round until nothing changes.
  void Resolve() {
    bool progress = true;
    while (progress && !pending_.empty()) {
      progress = false;
      std::vector<TPending> still;
      for (TPending& p : pending_) {
        if (SetProperty(p.Component, p.ClassName, p.Property, p.Value) == psUnresolved)
          still.push_back(std::move(p));
        else
          progress = true;
      }
      pending_ = std::move(still);
    }
    // After the loop, unresolved properties whose names are not event names are dropped without an
    // error; only a missing event method stops the load.
    for (const TPending& p : pending_)
      if (IsEventName(p.Property))
        throw EPropertyError(RuntimeText({"%s : méthode %s introuvable pour %s", "%s: method %s for %s not found"},
                                         {Describe(p.Component, p.ClassName),
                                          p.Value.Type == TFormValueType::vaIdent ? p.Value.Text : "?", p.Property}));
  }

  TComponent* root_;
  // Only the components this load made, in creation order; the rollback deletes them from the end.
  std::vector<TComponent*> created_;
  // Every component BeginLoading was called on, root and inherited components included.
  std::vector<TComponent*> loading_;
  std::vector<TPending> pending_;
};

// ----- writing

TFormValue ColorValue(TColor c) {
  // A colour with a name is written by name; otherwise it is written as its signed 32-bit number,
  // so a colour with the top bit set becomes a negative integer.
  std::string ident = ColorToIdent(c);
  return ident.empty() ? TFormValue::Integer(int64_t(int32_t(c))) : TFormValue::Ident(ident);
}

// Picks the name at the enum's position; an index outside the list, e.g. 5 for three names or a
// negative one, is written as an integer.
TFormValue IdentOf(int index, std::initializer_list<const char*> names) {
  int i = 0;
  for (const char* n : names)
    if (i++ == index) return TFormValue::Ident(n);
  return TFormValue::Integer(index);
}

TFormValue StringsValue(const TStrings& strings) {
  std::vector<std::string> lines;
  for (int i = 0; i < strings.Count(); ++i) lines.push_back(strings[i]);
  return TFormValue::Strings(lines);
}

// A property read back from a component. Refresh-only ones update a value
// the file had but are never added (the file said it another way: Size or
// Height of a font, Width or ClientWidth of a form).
struct TLive {
  TFormProperty Property;
  bool Addable = true;
};

void Add(std::vector<TLive>& out, const char* name, TFormValue value, bool addable = true) {
  out.push_back(TLive{TFormProperty{name, std::move(value)}, addable});
}

std::vector<TLive> LiveProperties(TComponent* c);

// Filled by RegisterStoredProperties; LiveProperties matches entries against the exact dynamic
// type, so a subclass does not get its base class's entries.
std::vector<std::pair<std::type_index, TStoredProperties>>& StoredPropertyTable() {
  static std::vector<std::pair<std::type_index, TStoredProperties>> table;
  return table;
}

std::vector<TFormProperty> Merge(const std::vector<TFormProperty>* recorded,
                                 const std::vector<TLive>& live,
                                 const std::vector<TLive>& defaults);

// Each panel's five properties, with the same names and in the same order as PanelDefaults, so
// Merge can compare item properties against the defaults.
TFormValue PanelsValue(TStatusBar* bar) {
  std::vector<TFormCollectionItem> items;
  for (int i = 0; i < bar->PanelCount(); ++i) {
    TStatusPanel* p = bar->Panels(i);
    TFormCollectionItem item;
    for (TLive& l : std::vector<TLive>{
             {{"Alignment",
               IdentOf(p->Alignment, {"taLeftJustify", "taRightJustify", "taCenter"})}},
             {{"Bevel", IdentOf(p->Bevel, {"pbNone", "pbLowered", "pbRaised"})}},
             {{"Style", IdentOf(p->Style, {"psText", "psOwnerDraw"})}},
             {{"Text", TFormValue::String(p->Text)}},
             {{"Width", TFormValue::Integer(p->Width)}}})
      item.Properties.push_back(std::move(l.Property));
    items.push_back(std::move(item));
  }
  return TFormValue::MakeCollection(std::move(items));
}

// Built once, from a default-constructed TStatusPanel, on the first call.
const std::vector<TLive>& PanelDefaults() {
  static const std::vector<TLive> defaults = [] {
    TStatusPanel p;
    return std::vector<TLive>{
        {{"Alignment", IdentOf(p.Alignment, {"taLeftJustify", "taRightJustify", "taCenter"})}},
        {{"Bevel", IdentOf(p.Bevel, {"pbNone", "pbLowered", "pbRaised"})}},
        {{"Style", IdentOf(p.Style, {"psText", "psOwnerDraw"})}},
        {{"Text", TFormValue::String(p.Text)}},
        {{"Width", TFormValue::Integer(p.Width)}}};
  }();
  return defaults;
}

// Reads back what the component holds now as form properties, each marked addable or refresh-only;
// Merge compares these with the file's record and the class defaults.
std::vector<TLive> LiveProperties(TComponent* c) {
  std::vector<TLive> out;
  auto* control = dynamic_cast<TControl*>(c);
  if (control) {
    auto* form = dynamic_cast<TForm*>(c);
    // A page's bounds are its page control's, not the file's.
    auto* sheet = dynamic_cast<TTabSheet*>(c);
    // False only for a sheet that sits on a page control; its Left and Top are then refresh-only.
    bool own = !sheet || !sheet->PageControl();
    Add(out, "Left", TFormValue::Integer(control->Left()), own);
    Add(out, "Top", TFormValue::Integer(control->Top()), own);
    // A self-sizing control's size follows what it shows in the fonts of
    // this machine: the file's size is kept rather than this one.
    auto* label = dynamic_cast<TLabel*>(c);
    // An AutoSize control gives no Width or Height at all, so Merge keeps whatever size the file
    // recorded.
    if (!control->AutoSize()) {
      // A form's Width and Height are never appended; its ClientWidth and ClientHeight are
      // appended instead.
      Add(out, "Width", TFormValue::Integer(control->Width()), !form && own);
      Add(out, "Height", TFormValue::Integer(control->Height()), !form && own);
    }
    Add(out, "ClientWidth", TFormValue::Integer(control->ClientWidth()), bool(form));
    Add(out, "ClientHeight", TFormValue::Integer(control->ClientHeight()), bool(form));
    if (auto* pages = dynamic_cast<TPageControl*>(c)) {
      // Written by the page's name, and only when a page is active.
      if (pages->ActivePage())
        Add(out, "ActivePage", TFormValue::Ident(pages->ActivePage()->Name()));
    }
    if (dynamic_cast<TPanel*>(c)) {
      auto* panel = static_cast<TPanel*>(c);
      Add(out, "Alignment",
          IdentOf(panel->Alignment(), {"taLeftJustify", "taRightJustify", "taCenter"}));
      Add(out, "BevelInner",
          IdentOf(panel->BevelInner(), {"bvNone", "bvLowered", "bvRaised", "bvSpace"}));
      Add(out, "BevelOuter",
          IdentOf(panel->BevelOuter(), {"bvNone", "bvLowered", "bvRaised", "bvSpace"}));
      Add(out, "BorderStyle", IdentOf(panel->BorderStyle(), {"bsNone", "bsSingle"}));
    }
    // A drop-down list shows its selected item: its text is not its own.
    auto* combo = dynamic_cast<TComboBox*>(c);
    bool hasText = dynamic_cast<TEdit*>(c) || (combo && combo->Style() != csDropDownList);
    bool hasCaption = form || dynamic_cast<TLabel*>(c) || dynamic_cast<TPanel*>(c) ||
                      dynamic_cast<TCheckBox*>(c) || dynamic_cast<TRadioButton*>(c) ||
                      dynamic_cast<TButton*>(c) || dynamic_cast<TGroupBox*>(c) ||
                      dynamic_cast<TTabSheet*>(c) || dynamic_cast<TSpeedButton*>(c);
    if (hasText) Add(out, "Text", TFormValue::String(control->Text()));
    if (hasCaption) Add(out, "Caption", TFormValue::String(control->Caption()));
    if (auto* check = dynamic_cast<TCheckBox*>(c)) {
      Add(out, "Checked", TFormValue::Boolean(check->Checked()));
      // Checked says the same thing, so State is refreshed where the file had it and never
      // appended.
      Add(out, "State", IdentOf(check->State(), {"cbUnchecked", "cbChecked", "cbGrayed"}), false);
    }
    if (auto* radio = dynamic_cast<TRadioButton*>(c))
      Add(out, "Checked", TFormValue::Boolean(radio->Checked()));
    Add(out, "Align",
        IdentOf(control->Align(),
                {"alNone", "alTop", "alBottom", "alLeft", "alRight", "alClient"}));
    // A colour taken from the parent is not written as the control's own.
    Add(out, "Color", ColorValue(control->Color()), !control->ParentColor());
    Add(out, "ParentColor", TFormValue::Boolean(control->ParentColor()));
    const TFont& font = control->Font();
    bool ownFont = !control->ParentFont();
    Add(out, "Font.Color", ColorValue(font.Color()), ownFont);
    Add(out, "Font.Height", TFormValue::Integer(font.Height()), ownFont);
    // Font.Height is the one appended; Font.Size is only refreshed where the file gave the font by
    // size.
    Add(out, "Font.Size", TFormValue::Integer(font.Size()), false);
    Add(out, "Font.Name", TFormValue::String(font.Name()), ownFont);
    std::vector<std::string> styles;
    const char* styleNames[] = {"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"};
    // Bit i of Style stands for styleNames[i], e.g. a style of 3 is written as fsBold and
    // fsItalic.
    for (int i = 0; i < 4; ++i)
      if (font.Style() & (1u << i)) styles.push_back(styleNames[i]);
    Add(out, "Font.Style", TFormValue::Set(std::move(styles)), ownFont);
    Add(out, "ParentFont", TFormValue::Boolean(control->ParentFont()));
    if (label) {
      if (label->FocusControl)
        Add(out, "FocusControl", TFormValue::Ident(label->FocusControl->Name()));
    }
    Add(out, "Hint", TFormValue::String(control->Hint()));
    // Setting ShowHint ends ParentShowHint: the one says the other.
    Add(out, "ParentShowHint", TFormValue::Boolean(control->ParentShowHint()), false);
    Add(out, "ShowHint", TFormValue::Boolean(control->ShowHint()), !control->ParentShowHint());
    if (combo) Add(out, "Items.Strings", StringsValue(combo->Items()));
    if (auto* list = dynamic_cast<TListBox*>(c))
      Add(out, "Items.Strings", StringsValue(list->Items()));
    if (auto* memo = dynamic_cast<TMemo*>(c))
      Add(out, "Lines.Strings", StringsValue(memo->Lines()));
    if (auto* spin = dynamic_cast<TSpinEdit*>(c)) {
      Add(out, "MaxValue", TFormValue::Integer(spin->MaxValue()));
      Add(out, "MinValue", TFormValue::Integer(spin->MinValue()));
      Add(out, "Value", TFormValue::Integer(spin->Value()));
    }
    if (auto* bar = dynamic_cast<TStatusBar*>(c)) {
      Add(out, "Panels", PanelsValue(bar));
      Add(out, "SimplePanel", TFormValue::Boolean(bar->SimplePanel()));
      Add(out, "SimpleText", TFormValue::String(bar->SimpleText()));
    }
    Add(out, "Visible", TFormValue::Boolean(control->Visible()), !form);
    Add(out, "Enabled", TFormValue::Boolean(control->Enabled()));
  } else if (auto* item = dynamic_cast<TMenuItem*>(c)) {
    Add(out, "Caption", TFormValue::String(item->Caption()));
  }
  // Every component, control or not, gives its Tag.
  Add(out, "Tag", TFormValue::Integer(int64_t(c->Tag)));
  // Registered properties come last and are always addable.
  for (const auto& [type, stored] : StoredPropertyTable())
    if (type == std::type_index(typeid(*c)))
      for (TFormProperty& p : stored(c)) out.push_back(TLive{std::move(p), true});
  return out;
}

// Loose equality, so a value the file wrote another way still counts as unchanged: integers
// compare exactly, an integer against a float compares as doubles (2 and 2.0 match), and two
// booleans match when their Type does.
bool SameValue(const TFormValue& a, const TFormValue& b) {
  if (a.IsInteger() && b.IsInteger()) return a.Int == b.Int;
  if ((a.IsInteger() || a.IsFloat()) && (b.IsInteger() || b.IsFloat()))
    return a.AsDouble() == b.AsDouble();
  if (a.IsString() && b.IsString()) return a.Text == b.Text;
  if (a.IsBoolean() && b.IsBoolean()) return a.Type == b.Type;
  // A colour by name in one place and by number in the other.
  if (a.Type == TFormValueType::vaIdent && b.IsInteger()) {
    TColor color;
    return IdentToColor(a.Text, color) && int64_t(int32_t(color)) == b.Int;
  }
  if (b.Type == TFormValueType::vaIdent && a.IsInteger()) return SameValue(b, a);
  if (a.Type != b.Type) return false;
  switch (a.Type) {
    case TFormValueType::vaIdent:
      return SameText(a.Text, b.Text);
    // Sets compare as unordered collections of names, ignoring case: [fsBold,fsItalic] matches
    // [fsItalic,fsBold]; equal sizes are checked first.
    case TFormValueType::vaSet: {
      if (a.Names.size() != b.Names.size()) return false;
      for (const std::string& n : a.Names) {
        bool found = false;
        for (const std::string& m : b.Names) found = found || SameText(n, m);
        if (!found) return false;
      }
      return true;
    }
    // Lists compare item by item, in order, with the same loose rules.
    case TFormValueType::vaList:
      if (a.Items.size() != b.Items.size()) return false;
      for (size_t i = 0; i < a.Items.size(); ++i)
        if (!SameValue(a.Items[i], b.Items[i])) return false;
      return true;
    default:
      return a == b;
  }
}

// First property of that name, ignoring case, or null.
const TLive* FindLive(const std::vector<TLive>& live, const std::string& name) {
  for (const TLive& l : live)
    if (SameText(l.Property.Name, name)) return &l;
  return nullptr;
}

bool Recorded(const std::vector<TFormProperty>* recorded, const std::string& name) {
  if (!recorded) return false;
  for (const TFormProperty& p : *recorded)
    if (SameText(p.Name, name)) return true;
  return false;
}

// Items are paired by index and the live list decides the count: live items beyond the record are
// merged against no record, so they keep only values that differ from the panel defaults, and
// recorded items past the live count are dropped. When nothing changed, the recorded value is
// returned as it was.
TFormValue MergeCollection(const TFormValue& recorded, const TFormValue& live) {
  std::vector<TFormCollectionItem> items;
  for (size_t i = 0; i < live.Collection.size(); ++i) {
    std::vector<TLive> itemLive;
    for (const TFormProperty& p : live.Collection[i].Properties) itemLive.push_back(TLive{p});
    const TFormCollectionItem* old =
        i < recorded.Collection.size() ? &recorded.Collection[i] : nullptr;
    TFormCollectionItem item;
    // The recorded item keeps its Order value on writing.
    if (old) item.Order = old->Order;
    item.Properties = Merge(old ? &old->Properties : nullptr, itemLive, PanelDefaults());
    items.push_back(std::move(item));
  }
  TFormValue merged = TFormValue::MakeCollection(std::move(items));
  return merged == recorded ? recorded : merged;
}

// First the recorded properties, in file order: each is kept as read when no live value has its
// name or the values match, else it takes the live value, with collections merged item by item.
// Then the live properties not recorded are appended in live order, unless they are refresh-only
// or equal to the default. E.g. a file Caption 'OK' with a live 'Cancel' becomes 'Cancel' in
// place, and a live Tag 0 equal to the default's 0 is not added.
std::vector<TFormProperty> Merge(const std::vector<TFormProperty>* recorded,
                                 const std::vector<TLive>& live,
                                 const std::vector<TLive>& defaults) {
  std::vector<TFormProperty> out;
  if (recorded) {
    for (const TFormProperty& p : *recorded) {
      const TLive* l = FindLive(live, p.Name);
      if (!l || SameValue(p.Value, l->Property.Value))
        out.push_back(p);  // as read: same value, same type
      else if (p.Value.Type == TFormValueType::vaCollection &&
               l->Property.Value.Type == TFormValueType::vaCollection)
        out.push_back(TFormProperty{p.Name, MergeCollection(p.Value, l->Property.Value)});
      else
        out.push_back(TFormProperty{p.Name, l->Property.Value});
    }
  }
  // A font the file gave by size is not given by height as well.
  bool fontBySize = Recorded(recorded, "Font.Size");
  for (const TLive& l : live) {
    if (!l.Addable || Recorded(recorded, l.Property.Name)) continue;
    if (fontBySize && SameText(l.Property.Name, "Font.Height")) continue;
    const TLive* d = FindLive(defaults, l.Property.Name);
    // With no default of that name (e.g. an unknown class gives no defaults), the live value is
    // always appended.
    if (d && SameValue(d->Property.Value, l.Property.Value)) continue;
    // A collection that is empty, as a fresh component has it.
    if (!d && l.Property.Value.Type == TFormValueType::vaCollection &&
        l.Property.Value.Collection.empty())
      continue;
    // A new collection is merged against an empty one, so each of its items keeps only the values
    // that differ from the defaults.
    if (l.Property.Value.Type == TFormValueType::vaCollection)
      out.push_back(TFormProperty{
          l.Property.Name, MergeCollection(TFormValue::MakeCollection({}), l.Property.Value)});
    else
      out.push_back(l.Property);
  }
  return out;
}

// What a fresh component of the class gives, once per class.
const std::vector<TLive>& Defaults(const std::string& className) {
  static std::map<std::string, std::vector<TLive>> cache;
  std::string key = UpperCase(className);
  auto it = cache.find(key);
  if (it != cache.end()) return it->second;
  std::vector<TLive> defaults;
  if (const TComponentClass* cls = FindClass(className)) {
    std::unique_ptr<TComponent> fresh(cls->Create(nullptr));
    defaults = LiveProperties(fresh.get());
  }
  return cache.emplace(key, std::move(defaults)).first->second;
}

class TWriter {
public:
  explicit TWriter(TComponent* root) : root_(root) {}

  // The root's class is its registered name, but the recorded one wins when there is none or it is
  // the plain "TForm"; failing both, it is "TForm" for a form and "TComponent" otherwise.
  TFormObject Write() {
    std::optional<TReadRecord> record = RecordOf(root_);
    std::string className = ClassNameOf(root_);
    if (record && (className.empty() || className == "TForm")) className = record->ClassName;
    if (className.empty()) className = dynamic_cast<TForm*>(root_) ? "TForm" : "TComponent";
    TFormObject object = WriteOne(root_, className, record);
    // The form's components that are no controls (menus, timers), then its
    // controls: the order in which the class library writes a form.
    for (int i = 0; i < root_->ComponentCount(); ++i) {
      TComponent* c = root_->Component(i);
      if (!dynamic_cast<TControl*>(c) && !dynamic_cast<TMenuItem*>(c)) WriteChild(c, object);
    }
    WriteControls(root_, object);
    return object;
  }

private:
  TFormObject WriteOne(TComponent* c, const std::string& className,
                       const std::optional<TReadRecord>& record) {
    TFormObject object;
    object.ClassName = className;
    object.Name = c->Name();
    // An unregistered root class is compared against TForm's defaults.
    std::string defaultsClass = FindClass(className) ? className : std::string("TForm");
    object.Properties = Merge(record ? &record->Properties : nullptr, LiveProperties(c),
                              Defaults(c == root_ ? defaultsClass : className));
    return object;
  }

  // A component whose class cannot be named or found is skipped with everything under it, so the
  // written file does not name a class it cannot read back.
  void WriteChild(TComponent* c, TFormObject& parent) {
    std::optional<TReadRecord> record = RecordOf(c);
    std::string className = ClassNameOf(c);
    if (className.empty() && record) className = record->ClassName;
    if (className.empty() || !FindClass(className)) return;  // could not be read back
    TFormObject object = WriteOne(c, className, record);
    if (auto* menu = dynamic_cast<TMenu*>(c)) {
      for (int i = 0; i < menu->Items()->Count(); ++i) WriteChild(menu->Items()->Items(i), object);
    } else if (auto* item = dynamic_cast<TMenuItem*>(c)) {
      for (int i = 0; i < item->Count(); ++i) WriteChild(item->Items(i), object);
    }
    WriteControls(c, object);
    parent.Children.push_back(std::move(object));
  }

  // Controls are walked by parent, so the nesting follows the visual tree, while the owner check
  // keeps only the root's own components.
  void WriteControls(TComponent* c, TFormObject& object) {
    auto* container = dynamic_cast<TWinControl*>(c);
    if (!container) return;
    for (int i = 0; i < container->ControlCount(); ++i) {
      TControl* child = container->Controls(i);
      // Parts a control made for itself (a labeled edit's label) are not the form's.
      if (child->Owner() == root_) WriteChild(child, object);
    }
  }

  TComponent* root_;
};

}  // namespace

// Errors come out unframed; the wrappers below add the file or form name.
void ReadComponentRes(const TFormObject& object, TComponent* root) {
  TReader(root).Read(object);
}

namespace {

// The load with the file's name in front of any error, so the user knows
// which file is at fault.
// Reads the form, the reader's errors raised again with their message
// framed by `frame`.
void ReadFramedForm(const TFormObject& object, TForm* form, const std::function<std::string(const std::string&)>& frame) {
  try {
    ReadComponentRes(object, form);
  } catch (const EClassNotFound& e) {
    throw EClassNotFound(frame(e.Message()));
  } catch (const EPropertyError& e) {
    throw EPropertyError(frame(e.Message()));
  } catch (const EFormStreamError& e) {
    throw EFormStreamError(frame(e.Message()));
  } catch (const EComponentError& e) {
    throw EComponentError(frame(e.Message()));
  }
}

// Frames messages as "<name>: <message>".
void ReadNamedForm(const std::string& name, const TFormObject& object, TForm* form) {
  ReadFramedForm(object, form, [&name](const std::string& m) { return RuntimeText(kAbout, {name, m}); });
}

}  // namespace

// A form file from the field that cannot be used is named to the user in the
// program's language, the reader's own account after it.
void LoadFormFromFile(const std::string& path, TForm* form) {
  ReadFramedForm(LoadFormFile(path), form,
                 [&path](const std::string& m) { return RuntimeText(rtBadFormFile, {path, m}); });
}

// A built-in form lives at "forms/<name>"; a missing one raises EFileError, and parse errors and
// reader errors are both framed with the form's name.
void LoadFormFromResource(const std::string& name, TForm* form) {
  const std::string path = "forms/" + name;
  std::optional<std::string> bytes = ReadResource(path);
  if (!bytes)
    throw EFileError(
        RuntimeText({"Le programme n'a pas de fiche intégrée %s", "The program has no built-in form %s"}, {name}));
  TFormObject object;
  try {
    object = ParseFormFile(*bytes);
  } catch (const EFormStreamError& e) {
    throw EFormStreamError(RuntimeText(kAbout, {name, e.Message()}));
  }
  ReadNamedForm(name, object, form);
}

// Always raises EComponentError naming the component; it never returns.
void MissingFormComponent(const std::string& name) {
  throw EComponentError(RuntimeText(
      {"La fiche n'a pas de composant %s de la classe attendue", "The form has no component %s of the expected class"},
      {name}));
}

// Registrations only accumulate: two for one type both apply, in the order they were made.
void RegisterStoredProperties(std::type_index type, TStoredProperties stored) {
  StoredPropertyTable().emplace_back(type, std::move(stored));
}

// The result merges the recorded form with the live values, so a form read and then written back
// unchanged keeps its properties as read.
TFormObject WriteComponentRes(TComponent* root) {
  return TWriter(root).Write();
}

void SaveFormToFile(const std::string& path, TComponent* root, TFormFileKind kind) {
  SaveFormFile(path, WriteComponentRes(root), kind);
}
