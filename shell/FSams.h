#pragma once
// The SAM file encoder, opened from the settings dialog: it reads the
// compiler's S-record output, lists its address blocks, keeps the ranges the
// user leaves in the memo, writes the SAM file beside the source (whole, and
// over one already there only once the user said so), reads it back to check
// it, says which file it wrote, and can open it in the desktop's text editor.
//
// User-interface thread only.
#include <functional>
#include <string>

#include "platform/forms/Dialogs.h"
#include "platform/forms/Forms.h"
#include "platform/forms/StdCtrls.h"
#include "shell/FichiersSam.h"

class TFSam : public TForm {
public:
  explicit TFSam(TComponent* owner);

  void btParcourirClick(TComponent* sender);
  void btAnalyseClick(TComponent* sender);
  void btCreationClick(TComponent* sender);

  TEdit* edSource;
  TButton* btParcourir;
  TButton* btAnalyse;
  TEdit* edOptions;
  TEdit* edEquipement;
  TMemo* mmBlocs;
  TButton* btCreation;
  TCheckBox* cbBlocNotes;
  TOpenDialog* OpenDialog;

  // Opens the written file in the text editor (the desktop's, through
  // xdg-open); false when it could not be started, `echec` called when it
  // failed later.
  std::function<bool(const std::string& fichier, std::function<void()> echec)> OuvrirEditeur;

private:
  // The memo: its first line, then one line per block.
  void Lister(const TBlocsSam& blocs);
  // Runs an action, showing what it raises.
  void Essayer(const std::function<void()>& action);
};
