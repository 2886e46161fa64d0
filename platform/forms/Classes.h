#pragma once
// What the form files and the windows need to know about component classes:
// property values as a form file holds them, setting a property by name, the
// registry that creates a component from its class name, and the string lists
// controls show (items, lines) edited in place.
#include <cstdint>
#include <functional>
#include <string>
#include <typeindex>
#include <vector>

#include "platform/rtl/Components.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/StringLists.h"
#include "platform/win/Timers.h"  // TNotifyEvent, TTimer

// A class name the registry does not know.
class EClassNotFound : public Exception {
public:
  using Exception::Exception;
};

// A property value of the wrong kind, or an identifier the property does not
// accept (an unknown colour name, alignment, ...).
class EPropertyError : public Exception {
public:
  using Exception::Exception;
};

struct TNamedValue;

// One property value as a form file holds it.
struct TPropertyValue {
  enum TKind {
    vkInteger,     // Int
    vkFloat,       // Float
    vkString,      // Str (UTF-8)
    vkBoolean,     // Bool
    vkIdent,       // Str: an identifier (clBtnFace, alClient, a component or method name)
    vkSet,         // List: the identifiers of a set ([fsBold, fsItalic])
    vkStrings,     // List: a list of strings (Items.Strings, Lines.Strings)
    vkBinary,      // Str: raw bytes (Picture.Data)
    vkCollection,  // Items: the items of a collection (status bar Panels), each a property list
  };

  TKind Kind = vkInteger;
  int64_t Int = 0;
  double Float = 0;
  bool Bool = false;
  std::string Str;
  std::vector<std::string> List;
  std::vector<std::vector<TNamedValue>> Items;

  static TPropertyValue Integer(int64_t v);
  static TPropertyValue FloatValue(double v);
  static TPropertyValue String(std::string v);
  static TPropertyValue Boolean(bool v);
  static TPropertyValue Ident(std::string v);
  static TPropertyValue Set(std::vector<std::string> v);
  static TPropertyValue Strings(std::vector<std::string> v);
  static TPropertyValue Binary(std::string bytes);
  static TPropertyValue Collection(std::vector<std::vector<TNamedValue>> items);

  // The value as the property's type wants it; EPropertyError naming
  // `property` when the kind does not fit. AsInt takes an integer (or a
  // float without fraction); AsString a string, an identifier or binary
  // data (its bytes); AsBool a
  // boolean or the identifiers True / False.
  int64_t AsInt(const std::string& property) const;
  double AsFloat(const std::string& property) const;
  std::string AsString(const std::string& property) const;
  bool AsBool(const std::string& property) const;
  const std::string& AsIdent(const std::string& property) const;
  const std::vector<std::string>& AsSet(const std::string& property) const;
  const std::vector<std::string>& AsStrings(const std::string& property) const;
};

struct TNamedValue {
  std::string Name;
  TPropertyValue Value;
};

// What setting a property by name came to.
enum TPropertyStatus {
  psSet,         // done
  psUnknown,     // the class has no property of that name
  psUnresolved,  // a reference to a component the owner does not hold (yet):
                 // set it again once every component of the file is there
};

// A class of component the form files may name.
struct TComponentClass {
  std::string Name;  // "TEdit"
  std::type_index Type;
  std::function<TComponent*(TComponent* owner)> Create;
  // Sets one property; Name and Tag are handled for every class before this
  // is asked.
  std::function<TPropertyStatus(TComponent*, const std::string&, const TPropertyValue&)>
      SetProperty;
};

// Registers a class; registering a name again replaces the entry (a class
// registered twice is harmless, as the device windows do).
void RegisterClass(TComponentClass componentClass);

// The class registered under that name (case-insensitive), or null.
const TComponentClass* FindClass(const std::string& className);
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
                                     const TPropertyValue& value);

// Puts a component read from a form file inside the one it is nested in: a
// control into its parent, a menu item into its menu or item, a tab sheet
// into its page control. False when that nesting makes no sense.
bool SetParentComponent(TComponent* child, TComponent* parent);

// The component named `name` among those owned by the root of `component`'s
// ownership (the form), searched down from there; null when none. How a form
// file's references (FocusControl, PopupMenu, ActivePage) are found.
TComponent* FindReference(const TComponent* component, const std::string& name);

// The index of an identifier among `names` (alNone, alTop, ...), for
// enumerated properties; an integer value is taken as the index itself.
// EPropertyError naming the property when it is none of them.
int IdentValue(const TPropertyValue& value, const std::string& property,
               std::initializer_list<const char*> names);

// Registers a class with a setter of its own:
//   RegisterComponentClass<TEdit>("TEdit");
// T must be constructible from an owner and have
//   TPropertyStatus SetProperty(const std::string&, const TPropertyValue&).
template <class T>
void RegisterComponentClass(const std::string& name) {
  RegisterClass(
      TComponentClass{name, std::type_index(typeid(T)),
                      [](TComponent* owner) -> TComponent* { return new T(owner); },
                      [](TComponent* c, const std::string& property, const TPropertyValue& value) {
                        return static_cast<T*>(c)->SetProperty(property, value);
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

// The standard controls, dialogs and menus register themselves when the
// registry is first asked; a program never needs to call this.
void RegisterStandardClasses();
