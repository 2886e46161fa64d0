#pragma once
// The settings dialog, which is also where the settings live while the
// program runs: the main window creates it at start, calls LirePreferences,
// and everything else reads its controls. Saved under the program's key
// (shell/Registres.h: CLE_KALDER) of the current user.
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "platform/forms/ComCtrls.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/ExtCtrls.h"
#include "platform/forms/Forms.h"
#include "platform/forms/StdCtrls.h"

// "Préferences": four tabs, OK saves, Annuler puts back the values in use.
class TFPreference : public TForm {
public:
  explicit TFPreference(TComponent* owner);

  TButton* btOK;       // "OK": saves, closes with mrOk
  TButton* btAnnuler;  // "Annuler": puts back the values in use, closes with mrCancel
  TPageControl* Pages;

  // "Standard"
  TTabSheet* tsStandard;
  TGroupBox* gbCommunication;  // "Communication"
  TSpinEdit* TapiEssais;       // 0..99, default 3: modem call attempts
  TSpinEdit* TapiAttente;      // 0..9999, default 60: seconds between attempts
  TComboBox* Device;           // "Périphérique": drop-down list of the devices
  TEdit* PrefixeModem;         // "Préfixe modem": inserted into every dialled number
  TCheckBox* cbTjVisible;      // "Explorateur toujours Visible"
  TCheckBox* cbSauveMotDePasse;  // "Sauvegarder le mot de passe"
  TCheckBox* cbAnnuaire;       // "Utiliser l'annuaire"
  TLabel* LBRegion;            // two-letter language code, "FR"; a click edits the language file

  // "Technicien"
  TTabSheet* tsTechnicien;
  TCheckBox* cbHistorique;  // the history client

  // "Brenmar"
  TTabSheet* TSBrenmar;
  TComboBox* Baud;        // "Auto", "1200", "2400", "4800", "9600" (drop-down list)
  TComboBox* Simulation;  // simulator created at each connection; empty: none
  TCheckBox* Trace;       // keep the trace window open on the root
  TButton* BTConversion;  // "Conversion d'un fichier Dos"

  // "R&&D"
  TTabSheet* TSRetD;
  TCheckBox* TestAutomation;  // "FAutomation": automation mode with the test console
  TButton* Button1;           // "Création d'un fichier SAM"

  TOpenDialog* OpenDialog;  // "*.kqd|*.kqd|*.*|*.*"

  // Loads the controls from the registry; values missing leave their
  // control as it is (the default at start), and that is the value in use.
  // When the key did not exist, writes every value at once (the defaults on
  // a first start).
  void LirePreferences();
  // Writes "Version" and the value of each control that differs from the
  // one in use, as last read or written (every one when they never were),
  // whether or not the registry holds it yet;
  // Booleans as integers 0/1. Nothing changed: nothing is written, so what
  // another copy of the program saved meanwhile stays.
  void EcrirePreferences();

  // Turns the lines of an old DOS variable file into those of a definition
  // file, asking for the identification (returned in `identification`) and
  // the text. A line that cannot be read raises an Exception naming its
  // number from 1, the line and what is wrong with it, with `lignes` left
  // unchanged. "Annuler" at either prompt returns false, the lines
  // unchanged too.
  bool ConvertirFichierDos(std::vector<std::string>& lignes, std::string& identification);

  // The name of the definition file the converter writes for a DOS file:
  // the same name with ".kqd" (a DOS file already named ".kqd" gets
  // ".converti.kqd"). It is written in the folder the root finds definition
  // files in, whatever folder the DOS file is in.
  static std::string NomFichierConverti(const std::string& fichierDos);

  // The main window's device list takes the same selection; set by it.
  TNotifyEvent OnDeviceChange;
  // The root's configuration file (its `NomFichierConfig`), where a
  // converted file is registered under "Fichiers"; set by the main window.
  // Unset or empty: the root's own default, "kalder.ini" in the program's
  // folder.
  std::function<std::string()> FichierConfig;

  // Handlers. FormShow loads the settings as saved now (another copy of the
  // program may have changed them) and shows the "Standard" tab. Annuler,
  // Escape and the title bar put back the values in use.
  void FormShow(TComponent* sender);
  void btOKClick(TComponent* sender);
  void btAnnulerClick(TComponent* sender);
  void DeviceChange(TComponent* sender);
  void LBRegionClick(TComponent* sender);
  void Button1Click(TComponent* sender);
  void BTConversionClick(TComponent* sender);

private:
  // A setting as stored: an integer (a Boolean 0/1, the baud index) or a text.
  using Valeur = std::variant<int, std::string>;
  using Reglage = std::pair<const char*, Valeur>;
  // A setting and its control: the value it shows, how it is made to show
  // one, and the value it takes when the registry lacks the setting (none:
  // it keeps its own).
  struct Champ {
    const char* nom;
    std::function<Valeur()> valeur;
    std::function<void(const Valeur&)> montrer;
    std::optional<Valeur> absent;
  };
  // Every setting of the dialog, in the order they are written.
  std::vector<Champ> Champs() const;
  // Each setting with its control's value, in the order they are written.
  std::vector<Reglage> Reglages() const;
  // Loads the controls as LirePreferences does, writing nothing; false when
  // the key does not exist.
  bool Relire();
  // The controls show the values in use again (`lus_`).
  void Retablir();
  // Writes the settings changed since `lus_`, or all of them; with `seul`,
  // that one setting alone, the others' edits still waiting for OK.
  void Ecrire(bool toutes, const std::string& seul = {});
  void FormClose(TComponent* sender, TCloseAction& action);
  // FichierConfig's file, or the root's default.
  std::string FichierConfiguration() const;
  // Where the root finds definition files: the configuration file's folder.
  std::string DossierDefinitions() const;
  // The DOS file `source` read and converted into `lignes`
  // (ConvertirFichierDos); false when a prompt was cancelled. An Exception
  // naming it when it cannot be read, is no text or holds no page bound nor
  // variable line, before any prompt, or when one of its lines cannot be
  // converted.
  bool LireFichierDos(const std::string& source, std::vector<std::string>& lignes, std::string& identification);
  // An Exception naming the DOS file `source` when its definition `cible`
  // would be the configuration and language file: a conversion never
  // writes over it.
  static void RefuserFichierConfiguration(const std::string& source, const std::string& cible,
                                          const std::string& config);
  // Whether the user says to replace the definition file `cible` that
  // exists, naming the identifications `config` registers it for; Enter
  // answers "Non".
  bool RemplacerDefinition(const std::string& config, const std::string& cible);
  // Whether the identifications `items` may designate `cible`: the user
  // is asked when one of them designates another definition file already.
  bool RepointerIdentifications(const std::string& config, const std::vector<std::string>& items,
                                const std::string& cible);
  // The definition file `cible` written whole, then registered under each
  // item in the "Fichiers" section of the configuration file `config`; an
  // Exception naming the file that cannot be written.
  void EnregistrerDefinition(const std::string& cible, const std::string& config,
                             const std::vector<std::string>& lignes, const std::vector<std::string>& items);
  bool traduite_ = false;
  bool retabli_ = false;  // "Annuler" has already put back the values in use
  // The settings in use: as last read (defaults for those the registry
  // lacks) or written. What the user changed is what differs from them.
  // Empty before the first read.
  std::vector<Reglage> lus_;
};

// The program's settings dialog, created and owned by the main window.
extern TFPreference* FPreference;
