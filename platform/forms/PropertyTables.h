#pragma once
// A class's form-file properties as data: a table of name -> setter per
// class, inherited down the class tree, the one list of properties every
// class reads and ignores, and the setters the tables are built from.
// Values are the form files' own (TFormValue). Tables are built once, on
// first use, and only read after.
#include <functional>
#include <map>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/forms/FormStreams.h"
#include "platform/rtl/Components.h"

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

// The bits of a set property ([fsBold, fsItalic]): bit i for names[i].
// EPropertyError naming the property for an identifier not among them,
// unless `skipUnknown` (options of the original class this one lacks).
unsigned SetBits(const TFormValue& value, const std::string& property,
                 const std::vector<const char*>& names, bool skipUnknown = false);
