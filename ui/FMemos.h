#pragma once
// The text viewer: a list of lines (scan errors, transfer results) shown
// read-only, which the user may save to a text file. The caller sets the
// caption and the lines, shows it modally and frees it.
#include "platform/forms/Dialogs.h"
#include "platform/forms/Forms.h"
#include "platform/forms/StdCtrls.h"

class TFMemo : public TForm {
public:
  // Translated as soon as it is made.
  explicit TFMemo(TComponent* owner);

  TMemo* Memo;
  TButton* btEnregistrer;  // "Enregi&strer"
  TButton* btFermer;       // "&Fermer"
  TSaveDialog* dgEnregistrer;

  // When the user chooses a file, the lines are saved to it as text; a
  // file that cannot be written is reported in an error box.
  void btEnregistrerClick(TComponent* sender);
  void bbQuitterClick(TComponent* sender);
  void FormCreate(TComponent* sender);
};

extern TFMemo* FMemo;
