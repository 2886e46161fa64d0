#pragma once
// The phone book: asks the number to dial before a modem call.
#include <string>
#include <vector>

#include "platform/forms/ExtCtrls.h"
#include "platform/forms/Forms.h"
#include "platform/forms/StdCtrls.h"

// The phone book file: UserDataFolder() + "/kalder/PhoneBook.ini", one
// "name=number" line per entry.
std::string FichierAnnuaire();

// "Saisie d'un numéro de téléphone": a sorted editable combo of the phone
// book's names, offering the last text typed (registry "NumTel").
class TFAnnuaire : public TForm {
public:
  // `fichier`: the phone book file ("" for FichierAnnuaire()).
  explicit TFAnnuaire(TComponent* owner, const std::string& fichier = "");

  TLabel* lbNumero;
  TImage* Image1;
  TComboBox* Combo;
  TButton* btOK;
  TButton* btAnnuler;

  // The setting "Annuaire": when on, a typed number that is in no entry
  // offers to add one. Set by the caller before showing.
  bool Annuaire = false;
  // What to dial, read by the caller after OK: the number of the chosen
  // name, else the text as typed.
  std::string Numero;
  // The phone book's lines, sorted, as the file held them when the dialog
  // opened (and when an entry was added).
  std::vector<std::string> Lignes;
  std::string NomFichier;

  void btOKClick(TComponent* sender);
};

// Adds `entree` ("name=number") to the phone book `fichier` as it is now,
// under the file's own lock, so that what another copy of the program added
// since it was read stays: the file is rewritten whole, its entries sorted
// by name and the new one last. Returns its lines; raises EFileError.
std::vector<std::string> AjouterEntreeAnnuaire(const std::string& fichier, const std::string& entree);

// The number to dial with the setting "PrefixeModem": `prefixe` inserted
// right after the first ":" ("QEL<unit>:<number>"), else in front; an
// empty number stays empty.
std::string AjouterPrefixeModem(const std::string& numero, const std::string& prefixe);
// The number as it was before AjouterPrefixeModem: the prefix taken out of
// where it went (after the first ":", else in front); a number without it
// is returned as it is.
std::string RetirerPrefixeModem(const std::string& numero, const std::string& prefixe);

// Shows the dialog modally; on OK sets `numero` and returns true.
bool DemanderNumero(TComponent* owner, bool annuaire, std::string& numero);
