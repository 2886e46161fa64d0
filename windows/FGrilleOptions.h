#pragma once
// The grid window's options dialog "Options", kept in the registry under
// "\Software\Brenmar\Kalder\Grilles": the background picture ("FondDEcran"),
// the bit option of print and save ("cbOptBinaire") and the folder parameter
// files are saved in ("DossierPar").
//
// The grid window creates one with itself as owner, calls `Charger` at each
// opening, and sets `OnAppliquer` to its `AppliquerOptions`: called when the
// dialog closes (after saving) and on each click of `cbFondEcran`.
#include <functional>
#include <string>

#include "platform/forms/Forms.h"

class TCheckBox;
class TEdit;
class TLabel;
class TButton;

extern const char* const CLE_GRILLES;          // "\Software\Brenmar\Kalder\Grilles"
extern const char* const CLE_GRILLES_RECENTS;  // "...\Grilles\Recents"

class TFGrilleOption : public TForm {
public:
  explicit TFGrilleOption(TComponent* owner);

  // Reads the options (the key is created when missing). Without
  // "DossierPar" the folder is DossierParDefaut().
  void Charger();
  void Sauver();

  bool FondEcran() const;
  bool OptBinaire() const;
  std::string Dossier() const;

  TCheckBox* cbFondEcran;
  TCheckBox* cbOptBinaire;
  TLabel* lbDossierPar;
  TEdit* DossierPar;
  TButton* btOK;
  std::function<void()> OnAppliquer;
};

// The program's folder among the user's data, followed by message 111
// ("\\Paramètres" with "/" as the separator).
std::string DossierParDefaut();
// `dossier` followed by the folder name message `numero` gives, "\\" in it
// read as "/".
std::string SousDossierMessage(std::string dossier, int numero);

// The last parameter file transferred into a node of this definition type
// ("" when none), and its memory.
std::string DernierFichierTransfere(const std::string& typeDefinition);
void MemoriserFichierTransfere(const std::string& typeDefinition, const std::string& chemin);
