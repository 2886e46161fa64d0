#pragma once
// The program's INI file: the language file, the definition files and the
// configuration file. It is read whole when created and written back only
// when its text differs from the file on disk, so an unchanged file keeps
// its bytes and its date.
#include <string>

#include "platform/rtl/IniFiles.h"

class TKqdFile : public TMemIniFile {
public:
  explicit TKqdFile(const std::string& fileName) : TMemIniFile(fileName) {}
  TKqdFile(const std::string& fileName, std::string_view bytes) : TMemIniFile(fileName, bytes) {}

  // Writes the file whole when its text differs from the disk's (a missing
  // file counts as different unless there is nothing to write). Raises
  // EFileError when the file cannot be written; the old file is then intact.
  void UpdateFile() override;
};
