#include "Kalder.h"

#include "core/Noeud.h"
#include "platform/rtl/Text.h"

TKalder::TKalder(TComponent* owner) : TCustomNoeud(owner, nullptr, "Kalder", -1) {
  SetRacine(this);
  TimeOut1 = TimeOut2 = 200;
  TimeOut1Enfants = TimeOut2Enfants = 200;
}

TKalder::~TKalder() { LibererEnfants(); }

void TKalder::Initialiser() { TCustomNoeud::Initialiser(); }

bool TKalder::Emettre(TCustomNoeud* source, const std::string& trame) {
  if (Detenteur) return false;
  Notifier(this, evEmission, trame);
  Detenteur = source;
  Curseur = source;
  return true;
}

void TKalder::NoeudAjoute(TCustomNoeud* noeud) {
  if (dynamic_cast<TNoeud*>(noeud)) ++noeudsAjoutes_;
  Notifier(noeud, evNoeudCree, noeud->Nom);
}

void TKalder::SetDetectionsEnCours(int nombre) { detections_ = nombre; }

void TKalder::TrierIdentifications(TStringList& lignes) {
  // Longer prefixes of a family sort before the shorter ones ("ABC1" before
  // "ABC"), so the most precise entry is met first.
  for (int i = 0; i < lignes.Count(); ++i) {
    for (int j = i + 1; j < lignes.Count(); ++j) {
      if (CompareText(lignes.Names(i), lignes.Names(j)) < 0) {
        std::string a = lignes[i];
        lignes.Put(i, lignes[j]);
        lignes.Put(j, a);
      }
    }
  }
}
