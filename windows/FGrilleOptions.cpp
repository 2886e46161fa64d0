/*
 * Keeps the grid window's options dialog in step with the registry. Charger fills the controls
 * from the grid key and Sauver writes them back. Closing the dialog saves first and then calls
 * OnAppliquer, so the owner reads the values just stored. The file also gives the default
 * parameter folder under the program data folder, and remembers the last transferred file for each
 * definition type under the Recents subkey.
 */
#include "windows/FGrilleOptions.h"

#include "core/Traductions.h"
#include "platform/forms/FormLoader.h"
#include "platform/forms/StdCtrls.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Text.h"
#include "platform/win/Registry.h"
#include "ui/TraductionsFormes.h"

const char* const CLE_GRILLES = "\\Software\\Brenmar\\Kalder\\Grilles";
// A subkey of CLE_GRILLES; each of its values is named after a definition type and holds a file
// path.
const char* const CLE_GRILLES_RECENTS = "\\Software\\Brenmar\\Kalder\\Grilles\\Recents";

TFGrilleOption::TFGrilleOption(TComponent* owner) : TForm(owner) {
  LoadFormFromResource("FGrilleOption.dfm", this);
  cbFondEcran = FormComponent<TCheckBox>(this, "cbFondEcran");
  cbOptBinaire = FormComponent<TCheckBox>(this, "cbOptBinaire");
  lbDossierPar = FormComponent<TLabel>(this, "lbDossierPar");
  DossierPar = FormComponent<TEdit>(this, "DossierPar");
  btOK = FormComponent<TButton>(this, "btOK");
  // A click on the background box is applied at once but not saved; only closing the dialog writes
  // the registry.
  cbFondEcran->OnClick = [this](TComponent*) {
    if (OnAppliquer) OnAppliquer();
  };
  // Closing always saves, then the grid window takes the new options.
  OnClose = [this](TComponent*, TCloseAction&) {
    Sauver();
    if (OnAppliquer) OnAppliquer();
  };
  TraduireForme(this);
}

std::string DossierParDefaut() {
  // The user's files, not the program's: never beside the binary.
  return SousDossierMessage(ProgramDataFolder(), 111);
}

// Example: dossier "D/" and a message "\A\B" give "D/A/B": the trailing "/" is dropped and the
// backslashes are turned. A message "A" without a leading separator gets one, giving "D/A".
std::string SousDossierMessage(std::string dossier, int numero) {
  if (!dossier.empty() && dossier.back() == '/') dossier.pop_back();
  // The message names the folder the Windows way, "\\Paramètres": here the
  // separator is "/".
  std::string nom = MessageTraduit(numero);
  for (char& c : nom)
    if (c == '\\') c = '/';
  if (nom.empty() || nom[0] != '/') nom.insert(nom.begin(), '/');
  return dossier + nom;
}

void TFGrilleOption::Charger() {
  TRegistry registre;
  if (!registre.OpenKey(CLE_GRILLES, true)) return;
  // Loading must not count as a click of the user.
  auto clic = cbFondEcran->OnClick;
  cbFondEcran->OnClick = nullptr;
  // A missing value leaves the control as the layout set it.
  if (registre.ValueExists("FondDEcran")) cbFondEcran->SetChecked(registre.ReadBool("FondDEcran"));
  cbFondEcran->OnClick = clic;
  if (registre.ValueExists("cbOptBinaire")) cbOptBinaire->SetChecked(registre.ReadBool("cbOptBinaire"));
  // A stored empty folder stays empty; only a missing value falls back to DossierParDefaut().
  if (registre.ValueExists("DossierPar"))
    DossierPar->SetText(registre.ReadString("DossierPar"));
  else
    DossierPar->SetText(DossierParDefaut());
}

void TFGrilleOption::Sauver() {
  TRegistry registre;
  // When the key cannot be opened, nothing is written and the caller is not told.
  if (!registre.OpenKey(CLE_GRILLES, true)) return;
  registre.WriteBool("FondDEcran", cbFondEcran->Checked());
  registre.WriteBool("cbOptBinaire", cbOptBinaire->Checked());
  registre.WriteString("DossierPar", DossierPar->GetText());
}

bool TFGrilleOption::FondEcran() const { return cbFondEcran->Checked(); }
bool TFGrilleOption::OptBinaire() const { return cbOptBinaire->Checked(); }
std::string TFGrilleOption::Dossier() const { return DossierPar->GetText(); }

std::string DernierFichierTransfere(const std::string& typeDefinition) {
  TRegistry registre;
  // An empty type, a key that cannot be opened and a type never stored all give "". OpenKey with
  // true creates the Recents key even on this read.
  if (typeDefinition.empty() || !registre.OpenKey(CLE_GRILLES_RECENTS, true)) return {};
  return registre.ValueExists(typeDefinition) ? registre.ReadString(typeDefinition) : std::string();
}

void MemoriserFichierTransfere(const std::string& typeDefinition, const std::string& chemin) {
  TRegistry registre;
  if (typeDefinition.empty() || !registre.OpenKey(CLE_GRILLES_RECENTS, true)) return;
  // A second transfer for the same type overwrites the first path.
  registre.WriteString(typeDefinition, chemin);
}
