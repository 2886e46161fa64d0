#pragma once
// The sample installation (data/ of the sources) copied into a folder of the
// test's own: the simulators write their memory images there.
#include <filesystem>
#include <string>

#include "platform/rtl/Files.h"

inline void CopierInstallation(const std::string& dossier) {
  ForceDirectories(dossier);
  for (const auto& f : std::filesystem::directory_iterator(std::string(KALDER_SOURCE_DIR) + "/data"))
    std::filesystem::copy_file(f.path(), IncludeTrailingPathDelimiter(dossier) + f.path().filename().string(),
                               std::filesystem::copy_options::overwrite_existing);
}
