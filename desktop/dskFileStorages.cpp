/*
 * Keeps a file's bytes in memory. SetFileName reads them, and SaveToFile writes them back
 * atomically after OnConfirmOverride has its say. OnLoad and OnSave hear about both success and
 * failure before any EFileError is thrown. Setting AutoSave checks SaveName through NomValable,
 * and Loaded then writes the bytes to SaveName once the form has been read.
 */
#include "desktop/dskFileStorages.h"

#include <fcntl.h>
#include <unistd.h>

#include "platform/forms/Dialogs.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Numbers.h"

namespace {

// Whether a file of that name exists or could be made (made and removed to
// find out).
bool NomValable(const std::string& nom) {
  if (nom.empty()) return false;
  if (FileExists(nom)) return true;
  // O_EXCL means this call only creates a new file, never opens an existing one, so the unlink
  // below removes nothing that was already there. A name in a missing folder fails here and gives
  // false.
  int fd = open(nom.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  close(fd);
  unlink(nom.c_str());
  return true;
}

}  // namespace

void TdskCustomFileStorage::SetFileName(const std::string& fileName) {
  std::optional<std::string> octets = ReadFileBytes(fileName);
  // OnLoad runs before the throw, so handlers see failures too. On failure, fileName_ and data_
  // keep their previous values.
  if (OnLoad) OnLoad(this, bool(octets));
  if (!octets) throw EFileError(Format("Can not load data from the \"%s\" file", {fileName}));
  fileName_ = fileName;
  data_ = std::move(*octets);
}

void TdskCustomFileStorage::SetAutoSave(bool autoSave) {
  if (autoSave && !NomValable(SaveName)) {
    MessageDlg("AutoSave can not be set because the SaveName property contains a wrong file name", mtWarning, mbOK);
    return;
  }
  autoSave_ = autoSave;
}

void TdskCustomFileStorage::SaveToFile(const std::string& fileName) {
  bool remplacer = true;
  // remplacer starts true: with no existing file, or with no handler, the file is written.
  if (FileExists(fileName) && OnConfirmOverride) OnConfirmOverride(this, remplacer);
  if (!remplacer) return;
  try {
    WriteFileAtomic(fileName, data_);
  } catch (const std::exception&) {
    // OnSave hears of the failure before the exception is replaced by an EFileError naming the
    // file.
    if (OnSave) OnSave(this, false);
    throw EFileError(Format("Can not save data to the \"%s\" file", {fileName}));
  }
  if (OnSave) OnSave(this, true);
}

void TdskCustomFileStorage::Loaded() {
  TdskComponent::Loaded();
  // A form file must give SaveName before AutoSave, since SetAutoSave checks the name at the
  // moment it is set. An EFileError from the save propagates out of Loaded.
  if (autoSave_) SaveToFile(SaveName);
}
