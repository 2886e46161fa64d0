// Definition files from the field: any bytes must load into a node (with line
// errors at worst), never crash.
#include <unistd.h>

#include <cstdint>
#include <string>

#include "core/Kalder.h"
#include "core/Noeud.h"
#include "platform/rtl/Files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string dossier = [] {
    std::string d = "/tmp/kalder-fuzz-" + std::to_string(getpid()) + "/";
    ForceDirectories(d);
    return d;
  }();
  WriteFileAtomic(dossier + "fuzz.kqd", std::string(reinterpret_cast<const char*>(data), size));
  auto* racine = CreerNoeud<TKalder>(nullptr);
  racine->Repertoire = dossier;
  racine->Identifications.Add("FUZZ=fuzz.kqd");
  auto* noeud = CreerNoeud<TNoeud>(racine, racine, "FUZZ", 0);
  racine->AjouterEnfant(noeud);
  TStringList liste;
  for (int i = 0; i < noeud->NbPages(); ++i) {
    try {
      noeud->Lister(liste, 0, 0x2000, true);
    } catch (const std::exception&) {
    }
  }
  racine->Annuler();
  delete racine;
  return 0;
}
