#pragma once
// Form files and live components: a form's components built from the object
// tree of a form file (FormStreams.h), and the components written back to a
// tree that the same file format holds.
//
// Reading. The root object of the file is the form itself: its properties are
// applied to the form that exists; every nested object becomes a component
// of the class it names (through the class registry), owned by the form and
// put inside the component it is nested in. A property the file omits keeps
// the value the class's constructor gives it, as the class library's
// defaults do. References to components (FocusControl, ActivePage,
// PopupMenu) and event names ("OnClick = BoutonClick", resolved through the
// form's DefineMethod table) are set again once every component of the file
// exists. Every component is loading (TComponent::Loading) while the file's
// properties are set in the file's order, and is told Loaded once all are,
// so what depends on several (a label's size from its caption, font,
// alignment and AutoSize) is computed from the file's final values. At the
// end:
//  - an event name the form does not define is an error (EPropertyError
//    naming the component, the property and the method): a handler the
//    window counts on would silently be missing;
//  - a reference to a component that is not in the form is left unset, as
//    the class library leaves it nil.
// Any error leaves the form without the components the load created.
//
// Writing. The properties that cannot be read back from a live component
// (event handlers are functions, a picture's original bytes, properties this
// layer accepts and ignores) are kept from the load: each component's
// properties are written as the file had them, in the file's order, with
// the values this layer can read back (bounds, texts, Hint, Tag, font,
// colour, visibility, check states, items, lines, spin values, status bar
// panels) taken from the component as it is now; then whatever of those
// differs from a fresh component of the same class and was not in the file.
// A component created in code is thus written with what differs from its
// class's defaults. Components of a class the registry does not know are not
// written: they could not be read back.
#include <functional>
#include <string>
#include <typeindex>
#include <vector>

#include "platform/forms/Classes.h"
#include "platform/forms/FormStreams.h"

class TForm;

// Builds `root`'s components from a form object tree, as described above.
// EClassNotFound, EPropertyError (with the class, the component and the
// property named), EComponentError (a name used twice).
void ReadComponentRes(const TFormObject& object, TComponent* root);

// Reads the form file (resource, binary stream or text form) into `form`.
// EFileError when it cannot be read, EFormStreamError when it is no form,
// and what ReadComponentRes raises, each with the file's name in front.
void LoadFormFromFile(const std::string& path, TForm* form);

// The name itself when the root's owner has no other component of that
// name, else the name with "_1", "_2", ... as the class library names a
// second instance of a form.
std::string UniqueRootName(const TComponent* root, const std::string& name);
// The same from a layout built into the program (resources/forms/`name`):
// the program's own windows are described this way. EFileError when there
// is none of that name.
void LoadFormFromResource(const std::string& name, TForm* form);

// The component `name` that a loaded form file gave `owner`, as a T; the
// window's code relies on it, so a missing or mistyped one is an
// EComponentError naming it rather than a null pointer later.
[[noreturn]] void MissingFormComponent(const std::string& name);
template <class T>
T* FormComponent(TComponent* owner, const std::string& name) {
  T* c = dynamic_cast<T*>(owner->FindComponent(name));
  if (!c) MissingFormComponent(name);
  return c;
}

// Properties that a component class of another layer keeps in form files
// besides those this layer reads back (a file's bytes as "FileData"): written
// with every component of exactly that type.
using TStoredProperties = std::function<std::vector<TFormProperty>(const TComponent*)>;
void RegisterStoredProperties(std::type_index type, TStoredProperties stored);

// The object tree of `root` and the components it owns, as the reader takes
// it back.
TFormObject WriteComponentRes(TComponent* root);

// Writes it to a form file of that kind.
void SaveFormToFile(const std::string& path, TComponent* root, TFormFileKind kind);
