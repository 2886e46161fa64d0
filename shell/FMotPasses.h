#pragma once
// The password prompt of the guarded operations and of the user editor.
#include <string>

#include "platform/forms/Forms.h"
#include "platform/forms/StdCtrls.h"

// "Mot de passe": one masked edit, OK and cancel.
class TFMotPasse : public TForm {
public:
  explicit TFMotPasse(TComponent* owner);

  TLabel* lbMotDePasse;
  TEdit* Password;  // characters shown as "*"
  TButton* btOK;
  TButton* btAnnuler;
};

// Asks for a password with a TFMotPasse owned by the main window and
// translated; the typed text on OK, "" otherwise. The prompt is freed.
std::string DemanderMotDePasse();
