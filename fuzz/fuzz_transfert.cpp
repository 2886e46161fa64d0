// Parameter files given to a page transfer: any bytes are applied to the page
// they name (or the first one) on the sample installation's board, then
// compared as after the write. A file refused in part leaves nothing edited;
// a page saved goes back whole and unchanged.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/Kalder.h"
#include "core/Noeud.h"
#include "core/Pages.h"
#include "fuzz/RacineFuzz.h"
#include "windows/FichiersParametres.h"

namespace {

struct Banc {
  TKalder* racine = RacineFuzz();
  std::unique_ptr<TNoeud> noeud;
  std::map<TPage*, std::unique_ptr<TRangeesPage>> rangees;
  std::map<TPage*, std::string> contenus;  // each page as loaded, put back after each input

  Banc() {
    noeud = std::make_unique<TNoeud>(nullptr, racine, "FUZZ", 0);
    noeud->TypeNoeud = "FUZZ";
    noeud->ChargerDefinition(std::make_unique<TKqdFile>(KALDER_SOURCE_DIR "/data/orve.kqd"));
    for (int i = 0; i < noeud->NbPages(); ++i) {
      TPage* page = noeud->Page(i);
      for (size_t k = 0; k < page->Lecture.size(); ++k) page->Lecture[k] = char(k * 37);
      page->Edition = page->Lecture;
      contenus[page] = page->Lecture;
      rangees[page] = std::make_unique<TRangeesPage>(*noeud, *page);
    }
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Banc banc;
  if (banc.noeud->NbPages() == 0) __builtin_trap();
  std::vector<std::string> lignes = LignesFichierParametres(std::string(reinterpret_cast<const char*>(data), size));
  TPage* page = banc.noeud->Page(0);
  try {
    page = PageDuFichier(*banc.noeud, lignes);
  } catch (const EFichierParametres&) {
  }
  TRangeesPage& rangees = *banc.rangees[page];
  std::string erreurs = LireFichier(rangees, lignes);
  if (!erreurs.empty() && page->Edition != page->Lecture) __builtin_trap();
  page->Lecture = page->Edition;  // as if the device took every value
  (void)VerifierFichier(rangees, lignes);
  // What the page now holds, saved (with the bit option or not) and written
  // back, changes nothing.
  if (erreurs.empty()) {
    bool binaire = size % 2;
    std::vector<std::string> sauvees = LignesFichierParametres(TexteFichierParametres(*banc.noeud, *page, binaire));
    std::string avant = page->Lecture;
    if (!LireFichier(rangees, sauvees).empty() || page->Edition != avant) __builtin_trap();
    if (!VerifierFichier(rangees, sauvees).empty()) __builtin_trap();
  }
  page->Lecture = page->Edition = banc.contenus[page];
  banc.noeud->Modifie = false;
  return 0;
}
