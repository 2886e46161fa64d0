#pragma once
// The page access code: some device windows open only for a user who knows
// the code the device asks for (its node's identification word). The code
// typed last is the program's current access code; it may be kept in the
// registry ("CodeAcces") so that a user is asked once per code. The master
// code opens every window.
#include <functional>
#include <string>

#include "platform/forms/ExtCtrls.h"
#include "platform/forms/Forms.h"
#include "platform/forms/StdCtrls.h"

// The password dialog: "Accés au système protégé", the typed text shown as
// "*", OK and "Annuler". Translated on creation.
class TFMotDePasse : public TForm {
public:
  explicit TFMotDePasse(TComponent* owner);
  TImage* Image1;
  TLabel* lbMotDePasse;
  TEdit* Edit;
  TBitBtn* btAnnuler;
  TBitBtn* btOK;
};

// What the check needs from the main window, which sets it at start-up.
struct TContexteCodeAcces {
  // Owner of the dialog (the main window); null: none.
  TComponent* Proprietaire = nullptr;
  // True while the program runs as an automation server: no dialog then.
  std::function<bool()> ModeAutomation;
  // Sends a reply line to the automation client.
  std::function<void(const std::string& ligne)> EnvoyerReponse;
  // The setting "SauveMotDePasse": a code typed in the dialog is written to
  // the registry only when it says so (unset: never).
  std::function<bool()> SauverCode;
};
void DefinirContexteCodeAcces(TContexteCodeAcces contexte);

// The current access code ("" at start).
const std::string& CodeAcces();
// Sets it: the setting emptied, or the code an automation client loaded.
void DefinirCodeAcces(const std::string& code);

// Current access code := the registry value "CodeAcces" ("" when absent).
void ChargerCodeAcces();
// Writes the current access code to the registry value "CodeAcces".
void SauverCodeAcces();

// Whether a window that needs `code` may open: always for an empty code, a
// code equal to the current one or a current code that is the master code.
// Else in automation mode the reply ";Code d'acces non valide" and false;
// else the dialog asks: OK makes the typed text the current code (saved when
// the setting says so, even when wrong) and the result is whether it fits,
// a code that does not (an empty one too) being told in a box;
// "Annuler" gives false and changes nothing. Comparisons are exact.
bool VerifierCodeAcces(const std::string& code);
