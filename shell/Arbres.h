#pragma once
// The device tree's windows: the table of window classes the tree can open,
// and the record each window node of the tree carries.
//
// A device's definition file lists its windows in section "Fiches": a form
// file (".DFM") or the name of a built-in window class. Window classes join
// the table as they are built (EnregistrerClasseFiche); a tree entry whose
// class is not in the table yet stays in the tree and a click on it opens
// nothing.
#include <functional>
#include <string>
#include <vector>

class TComponent;
class TCustomNoeud;
class TForm;
class TNoeud;

// Makes a window of a class: hidden, owned by `owner`; `chemin` is the form
// file for a form-file window, empty otherwise.
using TCreerFiche = std::function<TForm*(TComponent* owner, const std::string& chemin)>;

// One window class of the table.
struct TClasseFiche {
  std::string Nom;
  TCreerFiche Creer;
  // The class it derives from (OuvrirFiche looks for a class "or a
  // descendant of it"); null for none.
  const TClasseFiche* Ancetre = nullptr;
  bool HeriteDe(const TClasseFiche* classe) const;
};

// The nine window classes a definition file may name ("TFGrille",
// "TFGraph", ...), in the table or not.
const std::vector<std::string>& ClassesFichesIntegrees();
// The class of forms made from a form file.
inline constexpr const char* CLASSE_FICHE_FORMULAIRE = "TKalderForm";

// Adds (or replaces) a class in the table; `ancetre` names a class already
// there ("" for none). The class entries live as long as the program.
const TClasseFiche* EnregistrerClasseFiche(const std::string& nom, TCreerFiche creer,
                                           const std::string& ancetre = std::string());
// Puts the windows built so far in the table: the form-file window and the
// trace window. Called when the main window is made; again is harmless.
void EnregistrerFichesConstruites();
// The class of that name without regard to case, or null.
const TClasseFiche* ClasseFiche(const std::string& nom);
// Takes a class out of the table (tests); its entry stays valid.
void RetirerClasseFiche(const std::string& nom);

// What a window node of the tree carries.
struct TFicheArbre {
  // Null when the class is not in the table yet: the node opens nothing.
  const TClasseFiche* Classe = nullptr;
  TForm* Fenetre = nullptr;
  TNoeud* Noeud = nullptr;
  // Key of the window in the saved desktop: the form file name with its
  // extension, or the class name.
  std::string Nom;
  // Full path of the form file; empty for a built-in class.
  std::string Chemin;
};

// State images of the tree nodes.
constexpr int ETAT_FERMEE = 1;
constexpr int ETAT_OUVERTE = 2;
constexpr int ETAT_GROUPE = 3;

// T up to, not including, its first "-" (T itself without one).
std::string CouperNom(const std::string& texte);

// A device as the tree names it by its address: the address path (its bus
// address after those of the devices above it, joined by ".") and ":" then
// its name, for the nearest device at or above `n` that has an address;
// empty when none has one.
std::string NomParAdresse(const TCustomNoeud* n);
