/*
 * Translates a form's texts with TraduireTexte, in a section named after the form's class: first
 * the form's own caption under "Caption", then each component it owns, dispatched by class to the
 * property that holds its text. Only components whose name starts with a lower-case letter are
 * looked up. NomClasseForme supplies the section name and falls back to the demangled C++ type
 * name when ClassNameOf gives none.
 */
#include "ui/TraductionsFormes.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "core/Traductions.h"
#include "platform/forms/ComCtrls.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/ExtCtrls.h"
#include "platform/forms/Forms.h"
#include "platform/forms/Menus.h"
#include "platform/forms/StdCtrls.h"

namespace {

bool Traduisible(const std::string& nom) {
  // Empty names, and names that start with a capital letter, a digit or any other character, are
  // left out.
  return !nom.empty() && nom[0] >= 'a' && nom[0] <= 'z';
}

void TraduireLignes(std::string_view section, const std::string& nom, TStrings& lignes) {
  for (int i = 0; i < lignes.Count(); ++i) {
    std::string texte = TraduireTexte(section, nom + "." + std::to_string(i), lignes[i]);
    // Putting the same line back would still tell the control it changed.
    if (texte != lignes[i]) lignes.Put(i, texte);
  }
}

template <class... T>
bool EstUn(TComponent* c) {
  // A fold over the listed types; it is true as soon as any dynamic_cast succeeds.
  return (... || (dynamic_cast<T*>(c) != nullptr));
}

}  // namespace

void TraduireComposant(std::string_view section, TComponent* c) {
  const std::string& nom = c->Name();
  if (!Traduisible(nom)) return;
  // Menu items are tested first and always get their caption set, even when the text is unchanged.
  if (auto* item = dynamic_cast<TMenuItem*>(c)) {
    item->SetCaption(TraduireTexte(section, nom, item->Caption()));
  } else if (EstUn<TLabel, TEdit, TButton, TRadioButton, TCheckBox, TGroupBox, TPanel, TTabSheet>(c)) {
    auto* controle = static_cast<TControl*>(c);
    std::string texte = TraduireTexte(section, nom, controle->Caption());
    // The caption is written back only when the translation differs, as with list lines.
    if (texte != controle->Caption()) controle->SetCaption(texte);
  } else if (auto* memo = dynamic_cast<TMemo*>(c)) {
    TraduireLignes(section, nom, memo->Lines());
  } else if (auto* combo = dynamic_cast<TComboBox*>(c)) {
    TraduireLignes(section, nom, combo->Items());
  } else if (auto* dialogue = dynamic_cast<TOpenDialog*>(c)) {  // save dialogs too
    // The filter is always assigned, under the name followed by "Filtre".
    dialogue->Filter = TraduireTexte(section, nom + "Filtre", dialogue->Filter);
  }
}

void TraduireComposants(std::string_view section, TComponent* controle) {
  // By index: a new text fires OnChange, whose handler may add components.
  for (int i = 0; i < controle->ComponentCount(); ++i) TraduireComposant(section, controle->Component(i));
}

void TraduireControle(TControl* controle, std::string_view section) {
  // The form's own title uses the fixed key "Caption" and is set only when it changes.
  std::string caption = TraduireTexte(section, "Caption", controle->Caption());
  if (caption != controle->Caption()) controle->SetCaption(caption);
  TraduireComposants(section, controle);
}

void TraduireForme(TForm* forme) {
  TraduireControle(forme, NomClasseForme(forme));
}

std::string NomClasseForme(const TForm* forme) {
  std::string nom = ClassNameOf(forme);
  if (!nom.empty()) return nom;
  int status = 0;
  // __cxa_demangle returns a malloc'd buffer, freed here by std::free through unique_ptr. On
  // failure the status is nonzero, and the mangled name is kept.
  std::unique_ptr<char, void (*)(void*)> demangled(
      abi::__cxa_demangle(typeid(*forme).name(), nullptr, nullptr, &status), std::free);
  nom = status == 0 && demangled ? demangled.get() : typeid(*forme).name();
  // Everything up to the last "::" is dropped: "app::TFAbout" becomes "TFAbout".
  if (auto fin = nom.rfind("::"); fin != std::string::npos) nom.erase(0, fin + 2);
  return nom;
}
