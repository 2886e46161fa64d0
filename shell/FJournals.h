#pragma once
// The journal viewer, opened from the user editor.
#include "platform/forms/ComCtrls.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/Forms.h"
#include "platform/forms/StdCtrls.h"

// "Journal": the entries of "Journal" in a grid (titles "Date Heure",
// "Evènement"); export to and import from a text file, clearing.
class TFJournal : public TForm {
public:
  explicit TFJournal(TComponent* owner);

  TValueListEditor* ValueListEditor;
  TButton* btOK;
  TButton* btExport;  // "Exporter"
  TButton* btImport;  // "Importer"
  TButton* btEfface;  // "Effacer"
  TSaveDialog* SaveDialog;
  TOpenDialog* OpenDialog;

  // Fills the grid from "Journal".
  void FormShow(TComponent* sender);
  // Empties the grid and "Journal", once the user said yes (Enter: no).
  void btEffaceClick(TComponent* sender);
  // Saves the grid's lines to the chosen ".txt" file.
  void btExportClick(TComponent* sender);
  // Replaces the grid's lines by the chosen file's, then writes the grid to
  // "Journal"; a journal that holds entries is replaced once the user said
  // yes (Enter: no). Without a file chosen, the grid takes "Journal" again and is
  // written back, in one step under the settings file's lock.
  void btImportClick(TComponent* sender);

private:
  // The grid's lines, each ended by `fin` (CR in "Journal", CR LF in a file).
  std::string TexteGrille(const std::string& fin);
};
