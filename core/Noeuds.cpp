#include "Noeuds.h"

#include <algorithm>

#include "core/Kalder.h"
#include "core/KalderExceptions.h"
#include "platform/rtl/Text.h"
#include "platform/win/Timers.h"

namespace {
// A write, or what completes one: what goes while the line is given up.
bool Ecriture(const TRequete* requete) {
  return requete && (dynamic_cast<const TRequeteEcriture*>(requete) || requete->SuiteEcriture);
}

// A write one of whose frames went and that has not ended: the device may
// have taken part of it.
TRequeteEcriture* Entamee(TRequete* requete) {
  auto* ecriture = dynamic_cast<TRequeteEcriture*>(requete);
  return ecriture && (ecriture->Etat == ETAT_ENVOYE || ecriture->Etat == ETAT_A_ENVOYER) ? ecriture : nullptr;
}
}  // namespace

TCustomNoeud::TCustomNoeud(TComponent* owner, TCustomNoeud* parent, const std::string& nom, int32_t adresse)
    : TComponent(owner), Parent(parent), Nom(nom), Adresse(adresse) {
  if (parent) {
    Drapeaux = parent->Drapeaux;
    racine_ = parent->racine_;
    TimeOut1 = parent->TimeOut1Enfants;
    TimeOut2 = parent->TimeOut2Enfants;
  }
  TimeOut1Enfants = TimeOut1;
  TimeOut2Enfants = TimeOut2;
  ClasseLecture = [](TComponent* o, TCustomNoeud* n, int32_t premier, int32_t dernier, TRequeteTerminee fin) {
    return new TRequeteLecture(o, n, premier, dernier, std::move(fin));
  };
  ClasseEcriture = [](TComponent* o, TCustomNoeud* n, int32_t premier, int32_t dernier, bool modifies,
                      TRequeteTerminee fin) {
    return new TRequeteEcriture(o, n, premier, dernier, modifies, std::move(fin));
  };
}

TCustomNoeud::~TCustomNoeud() {
  LibererEnfants();
  // Requests outlive their node in their callers' hands: they must not point
  // at it any more.
  for (TRequete* r : attachees_) r->noeud_ = nullptr;
  attachees_.clear();
  if (Parent) {
    auto& freres = Parent->Enfants;
    freres.erase(std::remove(freres.begin(), freres.end(), this), freres.end());
    if (Parent->Detenteur == this) Parent->Detenteur = nullptr;
    if (Parent->Curseur == this) Parent->Curseur = nullptr;
  }
}

void TCustomNoeud::Initialiser() {
  if (racine_) racine_->NoeudAjoute(this);
}

void TCustomNoeud::LibererEnfants() {
  while (!Enfants.empty()) delete Enfants.back();  // each takes itself off the list
}

void TCustomNoeud::Detacher(TRequete* requete) {
  attachees_.erase(requete);
  std::replace(Requetes.begin(), Requetes.end(), requete, static_cast<TRequete*>(nullptr));
}

TRequete* TCustomNoeud::Tete() const {
  for (TRequete* r : Requetes)
    if (r) return r;
  return nullptr;
}

void TCustomNoeud::AjouterRequete(TRequete* requete) {
  if (!requete) return;
  requete->SetNoeud(this);
  requete->Statut = reAucune;
  requete->Preparer();
  if (requete->Etat == ETAT_TERMINE) {
    requete->Terminee(this);
    return;
  }
  if (Requetes.size() >= REQUETES_MAX) throw EVPileMessagePleine(Nom);
  Requetes.push_back(requete);
  MessageSuivant();
}

int64_t TCustomNoeud::Maintenant() const { return racine_ ? racine_->Horloge() : TimerClockMs(); }

bool TCustomNoeud::EnAttente() const {
  TRequete* tete = Tete();
  return tete && tete->Etat == ETAT_ENVOYE;
}

bool TCustomNoeud::NomCommencePar(const std::string& prefixe) const {
  return Nom.size() >= prefixe.size() && UpperCase(Nom.substr(0, prefixe.size())) == prefixe;
}

int32_t TCustomNoeud::TimeOut1Max() const {
  int32_t m = TimeOut1;
  for (TCustomNoeud* n = Parent; n; n = n->Parent) m = std::max(m, n->TimeOut1);
  return m;
}

int32_t TCustomNoeud::TimeOut2Max() const {
  int32_t m = TimeOut2;
  for (TCustomNoeud* n = Parent; n; n = n->Parent) m = std::max(m, n->TimeOut2);
  return m;
}

TRequeteEcriture* TCustomNoeud::EcritureEntamee() const {
  if (TRequeteEcriture* ecriture = Entamee(Tete())) return ecriture;
  for (TCustomNoeud* enfant : Enfants)
    if (TRequeteEcriture* ecriture = enfant->EcritureEntamee()) return ecriture;
  return nullptr;
}

void TCustomNoeud::EcrituresEnAttente(std::vector<TRequeteEcriture*>& ecritures) const {
  for (TRequete* r : Requetes)
    if (auto* ecriture = dynamic_cast<TRequeteEcriture*>(r); ecriture && ecriture->Etat != ETAT_TERMINE)
      ecritures.push_back(ecriture);
  for (TCustomNoeud* enfant : Enfants) enfant->EcrituresEnAttente(ecritures);
}

void TCustomNoeud::AvancerEcritures() {
  auto rang = [](TRequete* r) {
    if (r && r->Etat == ETAT_ENVOYE) return 0;
    return Ecriture(r) && r->Etat != ETAT_TERMINE ? 1 : 2;
  };
  std::stable_sort(Requetes.begin(), Requetes.end(), [&](TRequete* a, TRequete* b) { return rang(a) < rang(b); });
}

void TCustomNoeud::Abonner(TEvenementsNoeud evenements, void* owner, TNotificationNoeud ecouteur) {
  if (evenements == 0 || (evenements & Evenements({evAucun}))) {
    for (auto it = ecouteurs_.rbegin(); it != ecouteurs_.rend(); ++it)
      if ((*it)->owner == owner) (*it)->retire = true;
    std::erase_if(ecouteurs_, [](const auto& e) { return e->retire; });
    return;
  }
  ecouteurs_.push_back(std::make_shared<Ecouteur>(Ecouteur{evenements, std::move(ecouteur), owner}));
}

void TCustomNoeud::Notifier(TCustomNoeud* source, TEvenementNoeud evenement, const std::string& texte) {
  if (evenement > 15) return;
  // A listener may subscribe or unsubscribe from its callback: walk a copy,
  // and skip records removed meanwhile.
  auto copie = ecouteurs_;
  for (const auto& e : copie)
    if (!e->retire && (e->evenements & (1u << evenement))) e->rappel(source, evenement, texte);
}

bool TCustomNoeud::MessageSuivant() {
  if (Pause > 0) return false;
  if (!Curseur) Curseur = this;
  for (size_t tour = 0; tour < Enfants.size() + 1; ++tour) {
    if (Curseur == this) {
      Curseur = Enfants.empty() ? this : Enfants.front();
    } else {
      auto it = std::find(Enfants.begin(), Enfants.end(), Curseur);
      Curseur = (it == Enfants.end() || it + 1 == Enfants.end()) ? this : *(it + 1);
    }
    bool envoye = Curseur == this ? MonMessageSuivant() : Curseur->MessageSuivant();
    if (envoye) return true;
  }
  return false;
}

bool TCustomNoeud::MonMessageSuivant() {
  const bool cloture = racine_ && racine_->EnCloture();
  if (cloture && parcours_ == 0) AvancerEcritures();
  size_t h = 0;
  while (h < Requetes.size()) {
    TRequete* r = Requetes[h];
    if (r && r->Etat != ETAT_TERMINE) break;
    if (r && r->LibererApres) {
      r->LibererApres = false;
      delete r;  // its entry becomes null
    }
    ++h;
  }
  if (parcours_ == 0) {
    Requetes.erase(Requetes.begin(), Requetes.begin() + long(h));
    h = 0;
  }
  if (h >= Requetes.size()) return false;
  TRequete* tete = Requetes[h];
  if (tete->Etat == ETAT_ENVOYE) return false;
  // The line being given up: only the writes go on, begun or queued, frame
  // by frame, and no frame is tried again.
  if (cloture && !(Ecriture(tete) && tete->Statut == reAucune)) return false;
  if (tete->Statut == reAucune) EssaisRestants = tete->Essais;
  tete->ReponseDecodee.clear();
  tete->TimeOut1 = std::max(tete->TimeOut1, TimeOut1Max());
  tete->TimeOut2 = std::max(tete->TimeOut2, TimeOut2Max());
  ++parcours_;
  bool envoye = Emettre(this, tete->Commande);
  --parcours_;
  // A listener of the emission may have released the request meanwhile.
  if (envoye && h < Requetes.size() && Requetes[h] == tete) {
    tete->Statut = reAucune;
    tete->SetEtat(ETAT_ENVOYE);
  }
  return envoye;
}

bool TCustomNoeud::Emettre(TCustomNoeud* source, const std::string& trame) {
  if (Detenteur || !Parent) return false;
  bool envoye = Parent->Emettre(this, trame);
  if (envoye) {
    Detenteur = source;
    Curseur = source;
    Notifier(this, evEmission, trame);
  }
  return envoye;
}

bool TCustomNoeud::Recevoir(TCustomNoeud* source, TCustomNoeud* destination, const std::string& donnees, int erreur) {
  if (!destination) {
    if (!Detenteur) return Recevoir(source, this, donnees, erreur);
    return Recevoir(this, Detenteur, donnees, erreur);
  }
  if (destination != this) {
    bool fini = destination->Recevoir(source, nullptr, donnees, erreur);
    if (fini) {
      Detenteur = nullptr;
      MessageSuivant();
    }
    return fini;
  }
  bool resultat = Detenteur == this;
  TRequete* tete = Tete();
  if (!tete || tete->Etat != ETAT_ENVOYE) return resultat;
  resultat = tete->Recevoir(source, donnees, erreur);
  if (!resultat) return resultat;
  Detenteur = nullptr;
  if (tete->Statut != reAucune && --EssaisRestants != 0) {
    tete->Etat = ETAT_A_ENVOYER;
    MessageSuivant();
    return resultat;
  }
  // Traiter may free the request; it is only touched again when it says more
  // frames are to come.
  if (!tete->Traiter(this)) {
    tete->Etat = ETAT_A_ENVOYER;
    EssaisRestants = tete->Essais;
  }
  MessageSuivant();
  return resultat;
}

void TCustomNoeud::Tick(int ms) {
  if (Pause > 0) {
    Pause -= ms;
    if (Pause <= 0) {
      MessageSuivant();
      return;
    }
  }
  TRequete* tete = Tete();
  if (tete && tete->Etat == ETAT_ENVOYE) {
    // A curve stream being released ends at this tick.
    bool arret = tete->LibererApres && dynamic_cast<TRequeteCourbe*>(tete);
    if (arret) tete->Decompte = 0;
    tete->Decompte -= ms;
    // The tick only decides when to look: ticks that come close together
    // after a busy moment must not cut the time allowed short.
    if (tete->Decompte <= -ms && (arret || tete->DelaiEcoule(Maintenant()))) {
      int erreur = tete->RienRecu ? reTimeOut1 : reTimeOut2;
      // Whatever the device still sends belongs to this exchange, not the next.
      if (racine_) racine_->ExigerCalme(tete->TimeOut1);
      if (Recevoir(this, nullptr, "", erreur)) {
        LibererLigneAuDessus();
        MessageSuivant();
      }
    }
  }
  for (size_t i = 0; i < Enfants.size(); ++i) Enfants[i]->Tick(ms);
}

void TCustomNoeud::LibererLigneAuDessus() {
  for (TCustomNoeud* n = this; n->Parent; n = n->Parent) {
    if (n->Parent->Detenteur == n) {
      n->Parent->Detenteur = nullptr;
      n->Parent->MessageSuivant();
    }
  }
}

void TCustomNoeud::Annuler() {
  annulation_ = true;
  for (size_t i = 0; i < Enfants.size(); ++i) Enfants[i]->Annuler();
  // Callbacks may queue, release or cancel: walk by index over the requests
  // there now, with compaction held off.
  ++parcours_;
  size_t n = Requetes.size();
  for (size_t i = 0; i < n && i < Requetes.size(); ++i) {
    TRequete* r = Requetes[i];
    // A finished request already had its callback.
    if (!r || r->Etat == ETAT_TERMINE) continue;
    r->Statut = reNoeudDetruit;
    r->Traiter(nullptr);
  }
  --parcours_;
  bool tenaitLaLigne = Detenteur != nullptr;
  Detenteur = nullptr;
  Curseur = nullptr;
  annulation_ = false;
  // A cancelled exchange must not leave the line held above: the ancestors
  // would wait for its answer for good. A parent being cancelled too sees to
  // its own line.
  if (tenaitLaLigne && Parent && !Parent->annulation_) LibererLigneAuDessus();
}

void TCustomNoeud::DetectionTerminee() {
  for (size_t i = Enfants.size(); i-- > 0;)
    if (i < Enfants.size()) Enfants[i]->DetectionTerminee();
}
