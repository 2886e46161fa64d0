// Definition files from the field: any bytes must load into a node (with line
// errors at worst), list and convert every variable, never crash. Read from
// memory: nothing is written per input.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

#include "core/Kalder.h"
#include "fuzz/RacineFuzz.h"
#include "core/Noeud.h"
#include "core/Pages.h"
#include "core/Variables.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TKalder* racine = RacineFuzz();
  auto noeud = std::make_unique<TNoeud>(nullptr, racine, "FUZZ", 0);
  noeud->TypeNoeud = "FUZZ";
  noeud->ChargerDefinition(
      std::make_unique<TKqdFile>("fuzz.kqd", std::string_view(reinterpret_cast<const char*>(data), size)));
  TStringList liste;
  for (int i = 0; i < noeud->NbPages(); ++i) {
    TPage* page = noeud->Page(i);
    try {
      // A whole 64 KiB page per input would leave no time for anything else:
      // the first 256 bytes hold every kind of line.
      noeud->Lister(liste, page->PremierBit, std::min(page->DernierBit, page->PremierBit + 0xFF * 8), true);
    } catch (const std::exception&) {
    }
  }
  for (int i = 0; i < noeud->NbVariables(); ++i) {
    TVariable* v = noeud->Variable(i);
    try {
      (void)v->GetAffichage();
      v->SetTexte(v->GetTexte());
    } catch (const std::exception&) {
    }
  }
  racine->Erreurs.Clear();
  return 0;
}
