#pragma once
// A file type of the desktop: the extension, its description and icon, and
// the commands that open, edit or print such files. On this desktop a type
// is a MIME type "application/x-<ExtDescription>" declared in the user's
// data folder (mime/packages/), a desktop entry that opens it (its other
// verbs are the entry's actions) and the user's default application for
// it (mimeapps.list in the config folder).
#include <string>

#include "desktop/dskTrayIcons.h"

class TdskFileAssociation : public TdskComponent {
public:
  explicit TdskFileAssociation(TComponent* owner) : TdskComponent(owner) {}

  // Setting it reads what the desktop holds for that extension.
  const std::string& Extension() const { return extension_; }
  void SetExtension(const std::string& extension);

  // While true every other property refuses changes (with a warning box);
  // while false each change is written at once.
  bool ReadOnly = true;

  enum TPropriete {
    pExtDescription, pFileDescription, pIconFile, pOpenCommand, pOpenCommandDescription, pOpenNewCommand,
    pOpenNewCommandDescription, pEditCommand, pEditCommandDescription, pPrintCommand, pPrintCommandDescription,
    pPrintToCommand, pPrintToCommandDescription, pNombre
  };
  const std::string& Get(TPropriete p) const { return textes_[p]; }
  void Set(TPropriete p, const std::string& texte);
  int IconIndex() const { return iconIndex_; }
  void SetIconIndex(int index);

  // The type's name: ExtDescription, or the extension without its dot
  // followed by "file".
  std::string TypeName() const;
  std::string MimeType() const { return "application/x-" + TypeName(); }
  // Writes the whole association; false (after an error box) when a file
  // could not be written.
  bool Write();
  // Reads it back into the properties; false when the desktop has none.
  bool Read();
  // Takes the association away.
  void Remove();

  // The files it lives in.
  std::string MimeFile() const;
  std::string DesktopFile() const;
  std::string MimeAppsFile() const;

private:
  bool Modifier();
  std::string extension_;
  std::string textes_[pNombre];
  int iconIndex_ = 0;
};
