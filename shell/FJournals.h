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
  // Empties the grid and "Journal".
  void btEffaceClick(TComponent* sender);
  // Saves the grid's lines to the chosen ".txt" file.
  void btExportClick(TComponent* sender);
  // Replaces the grid's lines by the chosen file's, then writes the grid to
  // "Journal" (also when no file was chosen).
  void btImportClick(TComponent* sender);
};
