/*
 * Keeps the component class registry as two maps: one from the upper-cased class name to the class
 * entry, one from the C++ type to the name it was registered under. The standard classes are added
 * the first time any lookup runs. Lookups by component go type, then name, then entry, so they
 * land on whatever entry that name holds now. Setting a property by name handles Name and Tag
 * itself before asking the class's table. The TStrings helpers build every list operation from the
 * eight virtual primitives, going through a TStringList copy for text and value lookups.
 */
#include "Classes.h"

#include <map>
#include <mutex>
#include <unordered_map>

#include "platform/forms/Controls.h"
#include "platform/rtl/RuntimeTexts.h"
#include "platform/rtl/Text.h"

namespace {

// byName is keyed by the upper-cased name, which makes lookups case-insensitive. byType keeps the
// name as it was given.
struct Registry {
  std::map<std::string, TComponentClass> byName;  // upper-case name
  std::unordered_map<std::type_index, std::string> byType;
};

// A function-local static is built on first use, so registrations from any translation unit's
// start-up code find it ready.
Registry& R() {
  static Registry registry;
  return registry;
}

// RegisterClass does not call this, so classes a program registers before its first lookup are in
// place before the standard set is added.
void EnsureStandard() {
  static std::once_flag once;
  std::call_once(once, RegisterStandardClasses);
}

}  // namespace

// ----- registry

void RegisterClass(TComponentClass componentClass) {
  Registry& r = R();
  std::string key = UpperCase(componentClass.Name);
  // The key and the type entry must be taken before the move below empties componentClass.
  r.byType.insert_or_assign(componentClass.Type, componentClass.Name);
  r.byName.insert_or_assign(key, std::move(componentClass));
}

const TComponentClass* FindClass(const std::string& className) {
  EnsureStandard();
  Registry& r = R();
  auto it = r.byName.find(UpperCase(className));
  // Pointers into a std::map stay valid as other entries are added. Re-registering the same name
  // replaces the value in place, so an old pointer then sees the new entry.
  return it == r.byName.end() ? nullptr : &it->second;
}

std::vector<const TComponentClass*> RegisteredClasses() {
  EnsureStandard();
  std::vector<const TComponentClass*> classes;
  // The map is ordered by upper-cased name, so the list comes out in that order.
  for (const auto& entry : R().byName) classes.push_back(&entry.second);
  return classes;
}

const TComponentClass* ClassOf(const TComponent* component) {
  if (!component) return nullptr;
  EnsureStandard();
  Registry& r = R();
  // typeid on the dereferenced polymorphic object gives its dynamic type. Only that exact type
  // matches, never a base class.
  auto it = r.byType.find(std::type_index(typeid(*component)));
  return it == r.byType.end() ? nullptr : FindClass(it->second);
}

std::string ClassNameOf(const TComponent* component) {
  const TComponentClass* c = ClassOf(component);
  return c ? c->Name : std::string();
}

TComponent* CreateComponent(const std::string& className, TComponent* owner) {
  const TComponentClass* c = FindClass(className);
  if (!c) throw EClassNotFound(RuntimeText(rtClassNotFound, className));
  return c->Create(owner);
}

TPropertyStatus SetComponentProperty(TComponent* component, const std::string& name,
                                     const TFormValue& value) {
  // Name and Tag are matched ignoring case and never reach a class's table.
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
  // Neither registered nor a control: the property is unknown.
  return psUnknown;
}

// ----- strings

void TStrings::CheckIndex(int index, int count) const {
  // Callers pass the count they accept. Insert-style callers pass Count() + 1 so that appending at
  // the end is allowed.
  if (index < 0 || index >= count)
    throw EStringListError(RuntimeText(rtListIndex, std::to_string(index)));
}

int TStrings::Add(const std::string& s) {
  return AddObject(s, nullptr);
}

int TStrings::AddObject(const std::string& s, void* object) {
  int index = Count();
  Insert(index, s);
  // The object is stored only when non-null, so lists that keep no objects never see PutObject.
  if (object) PutObject(index, object);
  return index;
}

void TStrings::AddStrings(const TStringList& list) {
  for (int i = 0; i < list.Count(); ++i) AddObject(list[i], list.Objects(i));
}

void TStrings::Assign(const TStringList& list) {
  // Clearing first makes Assign a replacement rather than an append.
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
  // The first case-insensitive match wins; the search walks the list from the start each call.
  for (int i = 0; i < Count(); ++i)
    if (SameText(Strings(i), s)) return i;
  return -1;
}

std::string TStrings::Text() const {
  // Goes through a TStringList copy so joining follows that class's rules.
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
  // An empty value removes the pair: SetValue("Port", "") deletes "Port=COM1". A non-empty value
  // rewrites the existing line in place or appends a new one.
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
  // A line without '=' has the name "".
  return eq == std::string::npos ? std::string() : s.substr(0, eq);
}

int TStrings::IndexOfName(const std::string& name) const {
  for (int i = 0; i < Count(); ++i) {
    std::string s = Strings(i);
    size_t eq = s.find('=');
    // Only the text before the first '=' is compared, so "a=b=c" has the name "a".
    if (eq != std::string::npos && SameText(std::string_view(s).substr(0, eq), name)) return i;
  }
  return -1;
}
