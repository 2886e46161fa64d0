#pragma once
// Every device and interface on the line is a node of one tree under the root
// (TKalder). A node has a queue of requests, the time-outs that apply to them,
// the rule that one exchange at a time is on the line, the rotating choice of
// who sends next, the routing of answers back down to the sender, retries, a
// pause, and listeners told of its events. All of it runs in the user-
// interface thread; no locks.
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/Requetes.h"
#include "platform/rtl/Components.h"

class TKalder;

enum TEvenementNoeud : uint8_t {
  evAucun = 0,  // in a subscription: unsubscribe
  evEmission = 1,
  evReception = 2,
  evErreur = 3,
  evInfo = 4,
  evTrameCan = 5,
  evNoeudCree = 6,
  evDeconnexion = 7,
  evNoeudDetruit = 8,
  evStationAbsente = 9,
};

// A set of events, one bit per event value (0 to 15).
using TEvenementsNoeud = uint16_t;
constexpr TEvenementsNoeud Evenements(std::initializer_list<TEvenementNoeud> evenements) {
  TEvenementsNoeud ensemble = 0;
  for (TEvenementNoeud e : evenements) ensemble |= TEvenementsNoeud(1u << e);
  return ensemble;
}

using TNotificationNoeud = std::function<void(TCustomNoeud* source, TEvenementNoeud evenement, const std::string& texte)>;

// Drapeaux bit 0: the node is reached through a modem.
constexpr uint8_t DRAPEAU_MODEM = 0x01;
// The most entries a queue holds, nil entries included.
constexpr size_t REQUETES_MAX = 512;

class TCustomNoeud : public TComponent {
public:
  // Nodes are made in two phases so that initialisation reaches the derived
  // class: construct, then Initialiser. Use CreerNoeud.
  TCustomNoeud(TComponent* owner, TCustomNoeud* parent, const std::string& nom, int32_t adresse);
  ~TCustomNoeud() override;
  // Registers with the root. Derived kinds extend it (and call it first).
  virtual void Initialiser();

  virtual bool AdresseDisponible(int32_t bit) { return true; }
  virtual bool Emettre(TCustomNoeud* source, const std::string& trame);
  virtual bool Recevoir(TCustomNoeud* source, TCustomNoeud* destination, const std::string& donnees, int erreur);
  virtual void Annuler();
  virtual void Tick(int ms);
  virtual bool MessageSuivant();
  virtual void DetectionTerminee();
  // Whether writes to this node's children carry the short checksum (a bus
  // station with its checksum flag set).
  virtual bool SommeEcritureEnfants() const { return false; }

  // Raises EVPileMessagePleine when the queue is full; null is ignored.
  void AjouterRequete(TRequete* requete);
  TCustomNoeud* Enfant(int index) const { return Enfants.at(size_t(index)); }
  int NbEnfants() const { return int(Enfants.size()); }
  // Adds a child made by CreerNoeud (the tree does not do it by itself).
  void AjouterEnfant(TCustomNoeud* enfant) { Enfants.push_back(enfant); }
  void SetPause(int32_t ms) { Pause = ms; }
  bool EnAttente() const;
  bool NomCommencePar(const std::string& prefixe) const;
  int32_t TimeOut1Max() const;
  int32_t TimeOut2Max() const;
  // A write begun on this node or below (a frame of it gone) that has not
  // ended; null when there is none. Its Statut tells whether its last frame
  // failed.
  TRequeteEcriture* EcritureEntamee() const;
  // Every write queued on this node or below that has not ended, begun or
  // not, in the order they go.
  void EcrituresEnAttente(std::vector<TRequeteEcriture*>& ecritures) const;
  void Abonner(TEvenementsNoeud evenements, void* owner, TNotificationNoeud ecouteur);
  void Notifier(TCustomNoeud* source, TEvenementNoeud evenement, const std::string& texte);
  TKalder* Racine() const { return racine_; }
  // Milliseconds on the clock the line's time-outs are measured on.
  int64_t Maintenant() const;

  TCustomNoeud* Parent;
  std::vector<TCustomNoeud*> Enfants;
  std::string Nom;
  int32_t Adresse;
  TCustomNoeud* Detenteur = nullptr;
  TCustomNoeud* Curseur = nullptr;
  int32_t TimeOut1 = 0;
  int32_t TimeOut2 = 0;
  int32_t TimeOut1Enfants = 0;
  int32_t TimeOut2Enfants = 0;
  uint8_t Drapeaux = 0;
  std::vector<TRequete*> Requetes;
  int32_t EssaisRestants = 0;
  TClasseLecture ClasseLecture;
  TClasseEcriture ClasseEcriture;
  int32_t Pause = 0;
  bool Modifie = false;

protected:
  // Sends the head of this node's own queue.
  bool MonMessageSuivant();
  // The line being given up: the writes go before the reads queued ahead
  // of them, which will not go any more; an exchange on the line stays first.
  void AvancerEcritures();
  // The root is set by the root itself (it is its own root).
  void SetRacine(TKalder* racine) { racine_ = racine; }
  // Frees every child and empties the list.
  void LibererEnfants();

private:
  friend class TRequete;
  struct Ecouteur {
    TEvenementsNoeud evenements;
    TNotificationNoeud rappel;
    void* owner;
    bool retire = false;
  };

  // A request that points at this node; the node detaches it when it goes.
  void Attacher(TRequete* requete) { attachees_.insert(requete); }
  void Detacher(TRequete* requete);
  TRequete* Tete() const;
  // The exchange of this node is over: every ancestor that holds the line for
  // it lets go and looks for something else to send.
  void LibererLigneAuDessus();

  TKalder* racine_ = nullptr;
  std::vector<std::shared_ptr<Ecouteur>> ecouteurs_;
  std::unordered_set<TRequete*> attachees_;
  // Walks over the queue in progress: entries are only compacted outside them.
  int parcours_ = 0;
  bool annulation_ = false;
};

// Makes a node of class T and initialises it.
template <class T, class... Args>
T* CreerNoeud(Args&&... args) {
  T* noeud = new T(std::forward<Args>(args)...);
  try {
    noeud->Initialiser();
  } catch (...) {
    delete noeud;
    throw;
  }
  return noeud;
}
