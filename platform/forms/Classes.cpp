#include "Classes.h"

#include <cmath>
#include <map>
#include <mutex>
#include <unordered_map>

#include "platform/forms/Controls.h"
#include "platform/forms/Forms.h"
#include "platform/rtl/Text.h"

namespace {

const char* KindName(TPropertyValue::TKind kind) {
  switch (kind) {
    case TPropertyValue::vkInteger:
      return "an integer";
    case TPropertyValue::vkFloat:
      return "a number";
    case TPropertyValue::vkString:
      return "a string";
    case TPropertyValue::vkBoolean:
      return "a boolean";
    case TPropertyValue::vkIdent:
      return "an identifier";
    case TPropertyValue::vkSet:
      return "a set";
    case TPropertyValue::vkStrings:
      return "a list of strings";
    case TPropertyValue::vkBinary:
      return "binary data";
    case TPropertyValue::vkCollection:
      return "a collection";
  }
  return "a value";
}

[[noreturn]] void WrongKind(const TPropertyValue& v, const std::string& property,
                            const char* wanted) {
  throw EPropertyError("Property " + property + " wants " + wanted + ", not " + KindName(v.Kind));
}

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

TPropertyValue TPropertyValue::Integer(int64_t v) {
  TPropertyValue p;
  p.Kind = vkInteger;
  p.Int = v;
  return p;
}
TPropertyValue TPropertyValue::FloatValue(double v) {
  TPropertyValue p;
  p.Kind = vkFloat;
  p.Float = v;
  return p;
}
TPropertyValue TPropertyValue::String(std::string v) {
  TPropertyValue p;
  p.Kind = vkString;
  p.Str = std::move(v);
  return p;
}
TPropertyValue TPropertyValue::Boolean(bool v) {
  TPropertyValue p;
  p.Kind = vkBoolean;
  p.Bool = v;
  return p;
}
TPropertyValue TPropertyValue::Ident(std::string v) {
  TPropertyValue p;
  p.Kind = vkIdent;
  p.Str = std::move(v);
  return p;
}
TPropertyValue TPropertyValue::Set(std::vector<std::string> v) {
  TPropertyValue p;
  p.Kind = vkSet;
  p.List = std::move(v);
  return p;
}
TPropertyValue TPropertyValue::Strings(std::vector<std::string> v) {
  TPropertyValue p;
  p.Kind = vkStrings;
  p.List = std::move(v);
  return p;
}
TPropertyValue TPropertyValue::Binary(std::string bytes) {
  TPropertyValue p;
  p.Kind = vkBinary;
  p.Str = std::move(bytes);
  return p;
}
TPropertyValue TPropertyValue::Collection(std::vector<std::vector<TNamedValue>> items) {
  TPropertyValue p;
  p.Kind = vkCollection;
  p.Items = std::move(items);
  return p;
}

int64_t TPropertyValue::AsInt(const std::string& property) const {
  if (Kind == vkInteger) return Int;
  if (Kind == vkFloat && std::floor(Float) == Float) return int64_t(Float);
  WrongKind(*this, property, "an integer");
}

double TPropertyValue::AsFloat(const std::string& property) const {
  if (Kind == vkFloat) return Float;
  if (Kind == vkInteger) return double(Int);
  WrongKind(*this, property, "a number");
}

std::string TPropertyValue::AsString(const std::string& property) const {
  // Binary data too: the bytes of a picture or glyph, for its property to read.
  if (Kind == vkString || Kind == vkIdent || Kind == vkBinary) return Str;
  WrongKind(*this, property, "a string");
}

bool TPropertyValue::AsBool(const std::string& property) const {
  if (Kind == vkBoolean) return Bool;
  if (Kind == vkIdent && SameText(Str, "True")) return true;
  if (Kind == vkIdent && SameText(Str, "False")) return false;
  WrongKind(*this, property, "a boolean");
}

const std::string& TPropertyValue::AsIdent(const std::string& property) const {
  if (Kind == vkIdent) return Str;
  WrongKind(*this, property, "an identifier");
}

const std::vector<std::string>& TPropertyValue::AsSet(const std::string& property) const {
  if (Kind == vkSet) return List;
  WrongKind(*this, property, "a set");
}

const std::vector<std::string>& TPropertyValue::AsStrings(const std::string& property) const {
  if (Kind == vkStrings) return List;
  WrongKind(*this, property, "a list of strings");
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
                                     const TPropertyValue& value) {
  if (SameText(name, "Name")) {
    component->SetName(value.AsString(name));
    return psSet;
  }
  if (SameText(name, "Tag")) {
    component->Tag = intptr_t(value.AsInt(name));
    return psSet;
  }
  const TComponentClass* c = ClassOf(component);
  if (c && c->SetProperty) return c->SetProperty(component, name, value);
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

int IdentValue(const TPropertyValue& value, const std::string& property,
               std::initializer_list<const char*> names) {
  if (value.Kind == TPropertyValue::vkInteger) return int(value.Int);
  const std::string& ident = value.AsIdent(property);
  int i = 0;
  for (const char* n : names) {
    if (SameText(ident, n)) return i;
    ++i;
  }
  throw EPropertyError("Invalid value " + ident + " for property " + property);
}
