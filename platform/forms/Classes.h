#pragma once
// What the form files and the windows need to know about component classes:
// each class's properties as a table of setters, setting a property by name,
// the registry that creates a component from its class name, and the string
// lists controls show (items, lines) edited in place. Property values are
// the form files' own (TFormValue).
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "platform/forms/FormStreams.h"
#include "platform/rtl/Components.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/StringLists.h"
#include "platform/win/Timers.h"  // TNotifyEvent, TTimer

// A class name the registry does not know.
class EClassNotFound : public Exception {
public:
  using Exception::Exception;
};

// What setting a property by name came to.
enum TPropertyStatus {
  psSet,         // done
  psUnknown,     // the class has no property of that name
  psUnresolved,  // a reference to a component the owner does not hold (yet):
                 // set it again once every component of the file is there
};

// Sets one property of a component of the table's class (or one derived).
using TPropertySetter = std::function<TPropertyStatus(
    TComponent& component, const TFormValue& value, const std::string& name)>;

// A class's form-file properties as data: name -> setter, with the table of
// its base class behind it. Names compare without regard to case. A name
// ending in '.' ("EditLabel.") takes every property of that part.
class TPropertyTable {
public:
  // `after` runs after each setter of this table (not of its bases): a
  // class that repaints whenever one of its own properties changes.
  TPropertyTable(const TPropertyTable* base,
                 std::vector<std::pair<const char*, TPropertySetter>> setters,
                 std::function<void(TComponent&)> after = {});

  // The setter of `name` here or in a base table, or null.
  const TPropertySetter* Find(const std::string& name) const;
  // Sets the property: psUnknown when no table of the chain has it and it is
  // not one that every class reads and ignores.
  TPropertyStatus Set(TComponent& component, const std::string& name,
                      const TFormValue& value) const;
  // The names of this table itself, upper case.
  std::vector<std::string> OwnNames() const;
  const TPropertyTable* Base() const { return base_; }

private:
  const TPropertySetter* FindOwn(const std::string& upperName) const;
  const TPropertyTable* base_;
  std::map<std::string, TPropertySetter> setters_;  // by upper-case name
};

// Whether every class accepts the property and does nothing with it (what
// form files from the field carry that this platform has no use for).
bool IsIgnoredProperty(const std::string& name);

// Setters built from a member, for the tables: the value is read as the
// member's type wants it (bool, an integer type, a string).
template <class A>
A PropertyAs(const TFormValue& v, const std::string& name) {
  if constexpr (std::is_same_v<A, bool>)
    return v.AsBool(name);
  else if constexpr (std::is_integral_v<A>)
    return A(v.AsInt(name));
  else
    return v.AsString(name);
}

// A setter that is a function of the class: Setter(&TControl::SetLeft).
template <class C, class A>
TPropertySetter Setter(void (C::*set)(A)) {
  return [set](TComponent& c, const TFormValue& v, const std::string& n) {
    (static_cast<C&>(c).*set)(PropertyAs<std::decay_t<A>>(v, n));
    return psSet;
  };
}

// A setter that is a field: Field(&TButton::Cancel).
template <class C, class F>
TPropertySetter Field(F C::*field) {
  return [field](TComponent& c, const TFormValue& v, const std::string& n) {
    static_cast<C&>(c).*field = PropertyAs<F>(v, n);
    return psSet;
  };
}

// The index of an identifier among `names` (alNone, alTop, ...), for
// enumerated properties; an integer value is taken as the index itself.
// EPropertyError naming the property when it is none of them.
int IdentValue(const TFormValue& value, const std::string& property,
               const std::vector<const char*>& names);

// An enumerated property by its identifiers, in the enumeration's order.
template <class C, class E>
TPropertySetter Enum(void (C::*set)(E), std::vector<const char*> names) {
  return [set, names](TComponent& c, const TFormValue& v, const std::string& n) {
    (static_cast<C&>(c).*set)(E(IdentValue(v, n, names)));
    return psSet;
  };
}
template <class C, class E>
TPropertySetter EnumField(E C::*field, std::vector<const char*> names) {
  return [field, names](TComponent& c, const TFormValue& v, const std::string& n) {
    static_cast<C&>(c).*field = E(IdentValue(v, n, names));
    return psSet;
  };
}

// Anything else: f(C&, value, name), returning a TPropertyStatus or nothing
// (done).
template <class C, class F>
TPropertySetter With(F f) {
  return [f](TComponent& c, const TFormValue& v, const std::string& n) -> TPropertyStatus {
    if constexpr (std::is_void_v<decltype(f(static_cast<C&>(c), v, n))>) {
      f(static_cast<C&>(c), v, n);
      return psSet;
    } else {
      return f(static_cast<C&>(c), v, n);
    }
  };
}

// The component named `name` among those owned by the root of `component`'s
// ownership (the form), searched down from there; null when none. How a form
// file's references (FocusControl, PopupMenu, ActivePage) are found.
TComponent* FindReference(const TComponent* component, const std::string& name);

// A reference to another component of the form, of class R: psUnresolved
// until it is there.
template <class C, class R>
TPropertySetter Reference(void (C::*set)(R*)) {
  return [set](TComponent& c, const TFormValue& v, const std::string& n) {
    auto* target = dynamic_cast<R*>(FindReference(&c, v.AsIdent(n)));
    if (!target) return psUnresolved;
    (static_cast<C&>(c).*set)(target);
    return psSet;
  };
}
template <class C, class R>
TPropertySetter ReferenceField(R* C::*field) {
  return [field](TComponent& c, const TFormValue& v, const std::string& n) {
    auto* target = dynamic_cast<R*>(FindReference(&c, v.AsIdent(n)));
    if (!target) return psUnresolved;
    static_cast<C&>(c).*field = target;
    return psSet;
  };
}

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

// The bits of a set property ([fsBold, fsItalic]): bit i for names[i].
// EPropertyError naming the property for an identifier not among them,
// unless `skipUnknown` (options of the original class this one lacks).
unsigned SetBits(const TFormValue& value, const std::string& property,
                 const std::vector<const char*>& names, bool skipUnknown = false);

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
