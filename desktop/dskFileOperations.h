#pragma once
// File chores of the desktop components: copying, moving, renaming and
// deleting lists of files (wildcards allowed; "allow undo" sends deleted
// files to the desktop's trash), and the name a copy takes from a mask.
#include <functional>
#include <string>

#include "desktop/dskTrayIcons.h"
#include "platform/forms/Dialogs.h"
#include "platform/rtl/StringLists.h"

enum TdskFileOperationType { fotCopy, fotDelete, fotMove, fotRename };

enum TdskFileOperationFlag : unsigned {
  fofAllowUndo = 1 << 0,
  fofFilesOnly = 1 << 1,
  fofNoConfirmation = 1 << 2,
  fofNoConfirmMkDir = 1 << 3,
  fofNoErrorUI = 1 << 4,
  fofRenameCollision = 1 << 5,
  fofSilent = 1 << 6,
  fofSimpleProgress = 1 << 7,
};
using TdskFileOperationFlags = unsigned;

// (Sender; const S: the failure; var Handled): handled, no box is shown.
using TdskFileOperationEvent = std::function<void(TComponent* sender, const std::string& s, bool& handled)>;

// The target name of `source` under a mask, name and extension apart: "*"
// stands for the rest of the source's part, "?" for its next character,
// other characters are kept ("*.bak", "copie_*.*", "x?.*"); a mask without
// wildcard is the name itself.
std::string dskTargetName(const std::string& source, const std::string& mask);

class TdskFileOperation : public TdskComponent {
public:
  explicit TdskFileOperation(TComponent* owner) : TdskComponent(owner) {}

  TStringList FileList;
  // A folder, or a folder and a mask, or (rename) the new name.
  std::string DestFolder;
  std::string ProgressTitle;
  TdskFileOperationType Operation = fotCopy;
  TdskFileOperationFlags Options = fofAllowUndo | fofFilesOnly | fofRenameCollision;
  TdskFileOperationEvent OnError;

  // Carries out the operation on every file; true when all went well.
  // Each failure goes to OnError, else (without fofNoErrorUI) to an error
  // box; the other files are done all the same.
  bool Execute();

private:
  bool Un(const std::string& source);
  // Asks unless the options say not to; true on "Oui". `parDefaut` is the
  // button Enter presses: "Non" where "Oui" deletes or writes over a file.
  bool Confirmer(const std::string& question, TMsgDlgButtons parDefaut);
  void Erreur(const std::string& texte);
};
