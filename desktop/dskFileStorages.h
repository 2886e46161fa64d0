#pragma once
// The bytes of a file kept inside a form file (the property "FileData"), and
// written back to a file of the user's choice.
#include <functional>
#include <string>

#include "desktop/dskTrayIcons.h"

// (Sender; Successful).
using TdskFileStorageOnFileOperation = std::function<void(TComponent* sender, bool successful)>;
// (Sender; var OverrideFile): a file of that name exists already.
using TdskFileStorageOnConfirmOverride = std::function<void(TComponent* sender, bool& overrideFile)>;

class TdskCustomFileStorage : public TdskComponent {
public:
  explicit TdskCustomFileStorage(TComponent* owner) : TdskComponent(owner) {}

  // Loads that file's bytes (EFileError "Can not load data from the "%s"
  // file" when it cannot be read).
  const std::string& FileName() const { return fileName_; }
  void SetFileName(const std::string& fileName);
  // Where the bytes are written back.
  std::string SaveName;
  // Write the bytes to SaveName as soon as the component is loaded; a
  // name that cannot be created is refused with a warning.
  bool AutoSave() const { return autoSave_; }
  void SetAutoSave(bool autoSave);
  size_t DataSize() const { return data_.size(); }
  const std::string& Data() const { return data_; }
  void SetData(std::string data) { data_ = std::move(data); }

  TdskFileStorageOnFileOperation OnLoad;
  TdskFileStorageOnFileOperation OnSave;
  TdskFileStorageOnConfirmOverride OnConfirmOverride;

  // Writes the bytes to the file, whole or not at all (EFileError "Can not
  // save data to the "%s" file"); an existing file is replaced only when
  // OnConfirmOverride agrees (or is not set).
  void SaveToFile(const std::string& fileName);
  // What the form file's end of loading does: AutoSave.
  void Loaded() override;

private:
  std::string fileName_;
  bool autoSave_ = false;
  std::string data_;
};

class TdskFileStorage : public TdskCustomFileStorage {
public:
  using TdskCustomFileStorage::TdskCustomFileStorage;
};
