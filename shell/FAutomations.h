#pragma once
// The automation test console: sends command lines to the main window's
// interpreter from a memo, with no client program, and shows the replies.
// Made at start when the setting "TestAutomation" is on.
#include <string>

#include "platform/forms/Forms.h"
#include "platform/forms/StdCtrls.h"

class TFPrincipale;

class TFAutomation : public TForm {
public:
  // Visible at once; takes the main window's OnMessage for its display.
  TFAutomation(TComponent* owner, TFPrincipale* principale);
  ~TFAutomation() override;

  TMemo* Memo;
  // The sample session, one command per line, CR-terminated; each double
  // click sends the next one.
  std::string FScript;

  // Takes every reply waiting and adds them to the memo as one line.
  void AfficherReponses(TComponent* sender);
  // Sends the memo's last line (Enter).
  void EnvoyerDerniereLigne();
  // Moves the script's first line to the memo and sends it (double click).
  void LigneSuivante();

private:
  TFPrincipale* principale_;
};

extern TFAutomation* FAutomation;
