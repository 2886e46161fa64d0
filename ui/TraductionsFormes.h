#pragma once
// Translation of the windows: each form is translated when it is created,
// its texts looked up in the language file (core/Traductions.h) in the
// section named after its class, each translatable component under its own
// name. What is not found is written back with the built-in French text.
#include <string>
#include <string_view>

class TComponent;
class TControl;
class TForm;

// Translates one component when its name starts with a lower-case letter
// (a to z), under the key = its name. Designers leave the default names
// (Label1, Button2) on what holds no fixed text, so those are never touched.
// By class, the first that applies:
// - menu item: its caption;
// - label, edit, button (bitmap buttons too), radio button, check box,
//   group box, panel, tab sheet: its caption (text);
// - memo, combo box: each line i under name + "." + i;
// - open and save dialogs: the filter, under name + "Filtre".
// Other classes are left alone.
void TraduireComposant(std::string_view section, TComponent* composant);
// Every component the control owns, in ownership order.
void TraduireComposants(std::string_view section, TComponent* controle);
// The control's own caption under "Caption", then its components.
void TraduireControle(TControl* controle, std::string_view section);
// TraduireControle with the form's class name as the section ("TFAbout").
void TraduireForme(TForm* forme);

// A form's class name: the one it is registered under with the class
// registry, else the name of its C++ class without namespaces.
std::string NomClasseForme(const TForm* forme);
