#pragma once
// What the form files and the windows need to know about component classes:
// each class's properties as a table of setters, setting a property by name,
// the registry that creates a component from its class name, and the string
// lists controls show (items, lines) edited in place.
#include <cstdint>
#include <functional>
#include <string>
#include <typeindex>
#include <vector>

#include "platform/forms/PropertyTables.h"
#include "platform/rtl/Components.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/StringLists.h"
#include "platform/win/Timers.h"  // TNotifyEvent, TTimer

// A class name the registry does not know.
class EClassNotFound : public Exception {
public:
  using Exception::Exception;
};

// A class of component the form files may name.
struct TComponentClass {
  std::string Name;  // "TEdit"
  std::type_index Type;
  std::function<TComponent*(TComponent* owner)> Create;
  // The properties of a component of the class; Name and Tag are handled
  // for every class before this is asked.
  std::function<const TPropertyTable&(const TComponent&)> Properties;
};

// Registers a class; registering a name again replaces the entry (a class
// registered twice is harmless, as the device windows do).
void RegisterClass(TComponentClass componentClass);

// The class registered under that name (case-insensitive), or null.
const TComponentClass* FindClass(const std::string& className);
// Every registered class, by name.
std::vector<const TComponentClass*> RegisteredClasses();
// The registered class of the component's exact type, or null.
const TComponentClass* ClassOf(const TComponent* component);
// Its registered class name, or "" when its type is not registered.
std::string ClassNameOf(const TComponent* component);

// A new component of the named class. EClassNotFound naming the class when
// it is not registered.
TComponent* CreateComponent(const std::string& className, TComponent* owner);

// Sets a property of any registered component by name: "Caption",
// "Font.Style", "Items.Strings", "Panels". Name and Tag work for every
// component; a control of an unregistered class derived from a registered
// one takes the properties of its control class. EPropertyError when the value does not fit the property.
TPropertyStatus SetComponentProperty(TComponent* component, const std::string& name,
                                     const TFormValue& value);

// Puts a component read from a form file inside the one it is nested in: a
// control into its parent, a menu item into its menu or item, a tab sheet
// into its page control. False when that nesting makes no sense.
bool SetParentComponent(TComponent* child, TComponent* parent);

// Registers a class with its property table:
//   RegisterComponentClass<TEdit>("TEdit");
// T must be constructible from an owner and have
//   const TPropertyTable& Properties() (static, or const and maybe virtual).
template <class T>
void RegisterComponentClass(const std::string& name) {
  RegisterClass(TComponentClass{name, std::type_index(typeid(T)),
                                [](TComponent* owner) -> TComponent* { return new T(owner); },
                                [](const TComponent& c) -> const TPropertyTable& {
                                  return static_cast<const T&>(c).Properties();
                                }});
}

// A list of strings that belongs to a control (a combo box's Items, a memo's
// Lines): editing it edits what the control shows.
class TStrings {
public:
  virtual ~TStrings() = default;

  virtual int Count() const = 0;
  virtual std::string Strings(int index) const = 0;
  virtual void Put(int index, const std::string& s) = 0;
  virtual void Insert(int index, const std::string& s) = 0;
  virtual void Delete(int index) = 0;
  virtual void Clear() = 0;
  virtual void* Objects(int index) const = 0;
  virtual void PutObject(int index, void* object) = 0;

  std::string operator[](int index) const { return Strings(index); }
  int Add(const std::string& s);
  int AddObject(const std::string& s, void* object);
  void AddStrings(const TStringList& list);
  void Assign(const TStringList& list);
  void Assign(const std::vector<std::string>& lines);
  TStringList ToStringList() const;
  // Index of s ignoring case, or -1.
  int IndexOf(const std::string& s) const;
  // Each line followed by "\n"; setting cuts at CR LF, LF or CR.
  std::string Text() const;
  void SetText(const std::string& text);
  // "name=value" lines.
  std::string Values(const std::string& name) const;
  void SetValue(const std::string& name, const std::string& value);
  std::string Names(int index) const;
  int IndexOfName(const std::string& name) const;

protected:
  void CheckIndex(int index, int count) const;
};

// A list of strings of the class for the tables (Items.Strings,
// Lines.Strings): StringsOf(&TMemo::Lines).
template <class C>
TPropertySetter StringsOf(TStrings& (C::*strings)()) {
  return [strings](TComponent& c, const TFormValue& v, const std::string& n) {
    (static_cast<C&>(c).*strings)().Assign(v.AsStrings(n));
    return psSet;
  };
}

// The standard controls, dialogs and menus register themselves when the
// registry is first asked; a program never needs to call this.
void RegisterStandardClasses();
