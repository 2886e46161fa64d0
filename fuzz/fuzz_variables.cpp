// Text typed by a user, turned into bytes by every kind of variable: a value
// is refused with an exception or stored, never anything else.
#include <cstdint>
#include <string>

#include "core/KalderExceptions.h"
#include "core/Noeud.h"
#include "core/Pages.h"
#include "core/Utils.h"
#include "core/Variables.h"

namespace {

// Builds a node with one page, list L (codes 0, 1, FE) and fourteen variables of formats D, DS, L,
// H, HP, B, S, T and HL, several with display masks. Every input is converted by each of them.
TNoeud* NoeudDeTest() {
  auto* n = new TNoeud(nullptr, nullptr, "FUZZ", 0);
  n->Pages.push_back(new TPage(n, "P", 0, 0xFF * 8, DROIT_R | DROIT_W));
  TListe* liste = n->Liste("L");
  liste->Add("0=Arrêt");
  liste->Add("1=Marche");
  liste->Add("FE=Fermé");
  for (const char* ligne :
       {"0000=D8,8,D", "0002=D16,16,D(V -##.# bar)", "0004=D32,32,D", "0008=DS,32,D(-#####)", "000C=L,8,D(@L)",
        "0010=H12,12,H", "0012=HP,16,H(##-##)", "0014=B4,4,B(Marche,,Defaut,Porte)", "0015=B16,16,B",
        "0018=S,32,S", "001C=T,32,T", "0020=T2,64,T(######)", "0028=HL,8,H(@L)", "0030=D4,4,D(-#.#)"})
    CreerVariable(n, ligne);
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Made once, so whatever SetTexte stored for one input is still there when the next input runs.
  static TNoeud* noeud = NoeudDeTest();
  std::string texte(reinterpret_cast<const char*>(data), size);
  for (TVariable* v : noeud->Variables) {
    try {
      std::string octets = v->TexteVersBuffer(texte);
      // A conversion that succeeds must give exactly the variable's byte count; any other size
      // stops the fuzzer.
      if (octets.size() != size_t(v->NbOctets())) __builtin_trap();
      v->SetTexte(texte);
      (void)v->GetAffichage();
      (void)v->BufferVersTexte(octets);
    } catch (const EKalder&) {
    } catch (const EConvertError&) {
    }
  }
  noeud->Modifie = false;
  return 0;
}
