#pragma once
// A language file of the tests' own, opened for the length of a test: the
// program folder is a fresh folder holding Kalder.kqd with the given text.
#include <string>

#include "core/KqdFiles.h"
#include "core/Traductions.h"
#include "platform/rtl/Files.h"

class LangueTemporaire {
public:
  explicit LangueTemporaire(const std::string& contenu) {
    std::string dossier = UserDataFolder() + "/programme/";
    ForceDirectories(dossier);
    WriteFileAtomic(dossier + "Kalder.kqd", contenu);
    InitialiserTraductions({"kalder", "/COUNTRY:FR"}, dossier);
  }
  ~LangueTemporaire() { TerminerTraductions(); }
  LangueTemporaire(const LangueTemporaire&) = delete;
  LangueTemporaire& operator=(const LangueTemporaire&) = delete;

  // What the file holds now (written back texts included); "?" when the
  // key is missing.
  std::string Lire(const std::string& section, const std::string& cle) const {
    return FichierTraduction()->ReadString(section, cle, "?");
  }
};
