#include "windows/FGrillesTransferts.h"

#include <algorithm>

#include "core/Noeud.h"
#include "core/Pages.h"
#include "core/Requetes.h"
#include "core/Traductions.h"
#include "core/Variables.h"
#include "platform/rtl/Text.h"

TFGrilleTransfert::TFGrilleTransfert(TComponent* owner, TNoeud& noeud, TPage& page, bool impression)
    : TComponent(owner), ModeLecture(true), Impression(impression), noeud_(noeud), page_(page) {}

TFGrilleTransfert::TFGrilleTransfert(TComponent* owner, const TRangeesPage& rangees,
                                     std::vector<std::string> lignes, bool differences)
    : TComponent(owner),
      ModeTransfert(true),
      Differences(differences),
      noeud_(rangees.Noeud),
      page_(rangees.Page),
      rangees_(std::make_unique<TRangeesPage>(rangees)),
      lignes_(std::move(lignes)) {
  // A page's file lists its read-only variables too (a saved page is the
  // whole page): the device refuses them, so they are neither applied nor
  // compared; the bits of such a binary variable go with it.
  std::vector<TRangee> gardees;
  bool parentGarde = true;
  for (const TRangee& r : rangees_->Rangees) {
    if (!r.EstBit()) {
      TVariable* v = noeud_.TrouverVariable(Trim(r.Adresse));
      parentGarde = !v || v->Modifiable();
    }
    if (parentGarde) gardees.push_back(r);
  }
  rangees_->Rangees = std::move(gardees);
}

TFGrilleTransfert::~TFGrilleTransfert() { Liberer(); }

int TFGrilleTransfert::Progression(int32_t position, int32_t premier, int32_t dernier, int base, int etendue) {
  int64_t largeur = int64_t(dernier) - premier;
  int64_t p = largeur <= 0 ? etendue : (int64_t(position) + 16 - premier) * etendue / largeur;
  return base + int(std::clamp<int64_t>(p, 0, etendue));
}

void TFGrilleTransfert::Changer() {
  if (OnChangement) OnChangement(this);
}

void TFGrilleTransfert::Liberer() {
  if (!requete_) return;
  // A dropped request must never call back into this object.
  requete_->OnTerminee = nullptr;
  requete_->OnProgression = nullptr;
  LibererRequete(requete_);
  requete_ = nullptr;
}

void TFGrilleTransfert::Lire() {
  Liberer();
  auto fin = [this](TCustomNoeud* n, TRequete* r) { Etape(n, r); };
  requete_ = noeud_.ClasseLecture ? noeud_.ClasseLecture(this, &noeud_, page_.PremierBit, page_.DernierBit, fin)
                                  : new TRequeteLecture(this, &noeud_, page_.PremierBit, page_.DernierBit, fin);
  requete_->OnProgression = [this](TRequete* r) { Progres(r); };
  noeud_.AjouterRequete(requete_);
}

void TFGrilleTransfert::Ecrire() {
  Liberer();
  auto fin = [this](TCustomNoeud* n, TRequete* r) { Etape(n, r); };
  requete_ = noeud_.ClasseEcriture
                 ? noeud_.ClasseEcriture(this, &noeud_, page_.PremierBit, page_.DernierBit, Differences, fin)
                 : new TRequeteEcriture(this, &noeud_, page_.PremierBit, page_.DernierBit, Differences, fin);
  requete_->OnProgression = [this](TRequete* r) { Progres(r); };
  noeud_.AjouterRequete(requete_);
}

void TFGrilleTransfert::Demarrer() {
  if (Etat != epPasCommence || fini_) return;
  Tag = etAucune;
  Position = 0;
  if (ModeLecture) {
    Titre = MessageTraduit(124);
  } else {
    Titre = MessageTraduit(125);
  }
  Texte = MessageTraduit(127);
  Etat = epLectureInitiale;
  Changer();
  Lire();
}

void TFGrilleTransfert::Annuler() {
  if (fini_) return;
  Liberer();
  Finir(mrTransfertAnnule);
}

void TFGrilleTransfert::Progres(TRequete* requete) {
  if (requete != requete_ || fini_) return;
  if (requete->Statut == reAucune && OnActivite) OnActivite(this);
  int32_t pos = requete_->BitCourant, de = requete_->PremierBit, a = requete_->DernierBit;
  int p = 0;
  if (ModeLecture) p = Progression(pos, de, a, 0, 100);
  else if (Etat == epLectureInitiale) p = Progression(pos, de, a, 0, 20);
  else if (Etat == epEcritureFichier) p = Progression(pos, de, a, 20, 60);
  else if (Etat == epRelecture) p = Progression(pos, de, a, 80, 20);
  // The bar never runs backwards within one operation.
  Position = std::max(Position, p);
  Changer();
}

void TFGrilleTransfert::Etape(TCustomNoeud* noeud, TRequete* requete) {
  if (requete != requete_ || fini_) return;
  bool ok = requete->Statut == reAucune;
  if (!noeud || requete->Statut == reNoeudDetruit) {
    NoeudPerdu = true;
    ok = false;
  }
  // The finished request is freed here; its callback has nothing left to do.
  Liberer();
  if (ModeLecture) EtapeLecture(ok);
  else EtapeTransfert(ok);
}

void TFGrilleTransfert::EtapeLecture(bool ok) {
  if (ok) Position = 100;
  if (!ok) Tag = etLecture;
  Finir(ok ? mrTransfertOk : mrTransfertAbandon);
}

void TFGrilleTransfert::EtapeTransfert(bool ok) {
  switch (Etat) {
    case epLectureInitiale: {
      if (!ok) {
        Tag = etLecture;
        Finir(mrTransfertAbandon);
        return;
      }
      Etat = epFichierApplique;
      Position = std::max(Position, 20);
      Texte = MessageTraduit(129);
      Changer();
      // The edit buffer now holds the device's bytes: the file goes on top.
      Erreurs = LireFichier(*rangees_, lignes_);
      if (!Erreurs.empty()) {
        Tag = etFichier;
        Finir(mrTransfertAbandon);
        return;
      }
      Etat = epEcritureFichier;
      Texte = MessageTraduit(128);
      Changer();
      Ecrire();
      return;
    }
    case epEcritureFichier:
      if (!ok) {
        Tag = etEcriture;
        Finir(mrTransfertAbandon);
        return;
      }
      Etat = epRelecture;
      Position = std::max(Position, 80);
      Texte = MessageTraduit(130);
      Changer();
      Lire();
      return;
    case epRelecture:
      if (!ok) {
        Tag = etLecture;
        Finir(mrTransfertAbandon);
        return;
      }
      Position = 100;
      Erreurs = VerifierFichier(*rangees_, lignes_);
      if (!Erreurs.empty()) {
        Tag = etDifferences;
        Finir(mrTransfertAbandon);
        return;
      }
      Finir(mrTransfertOk);
      return;
    default:
      return;
  }
}

void TFGrilleTransfert::Finir(int resultat) {
  if (fini_) return;
  fini_ = true;
  Liberer();
  ResultatModal = Tag != etAucune ? mrTransfertAbandon : resultat;
  // Whatever the end, nothing stays edited: after a good read-back the read
  // buffer is the device, after an abort it is what the device last gave.
  if (ModeTransfert && !NoeudPerdu) AnnulerEdition(noeud_, page_);
  Changer();
  // Last: the caller may free this object from here.
  auto fin = OnFin;
  if (fin) fin(this);
}
