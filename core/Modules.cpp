/*
 * Gives the serial modules their sub-module addressing and their keep-alive. AdresserSousModule
 * sets the second command digit of a frame to "1". TOrluSerie and TBixSerie queue one TRDOrlus
 * probe; its answer creates the sub-module as a child at address 1. TBixUniversel counts the
 * silence since its last frame in Tick and, once that runs out, requeues its one Maintien request
 * through RelancerMaintien.
 */
#include "Modules.h"

#include <algorithm>

#include "core/Kalder.h"
#include "core/Quorvane.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Text.h"

const std::string TRAME_SONDE_SOUS_MODULE = std::string(1, STX) + "51" + ETX;
// Sent through AdresserSousModule, this frame reads exactly like the probe: STX "50" ETX becomes
// STX "51" ETX.
const std::string TRAME_MAINTIEN = std::string(1, STX) + "50" + ETX;

namespace {

// A sub-module answers slowly: it is reached through its module.
constexpr int32_t TIMEOUT_SOUS_MODULE = 3000;

}  // namespace

std::string AdresserSousModule(const std::string& trame) {
  // Index 0 is STX and index 1 the first command digit, so a frame shorter than 3 characters has
  // no second digit to rewrite.
  if (trame.size() < 3) return trame;
  std::string resultat = trame;
  resultat[2] = '1';
  return resultat;
}

void RelancerMaintien(TCustomNoeud* noeud, TRequete* maintien) {
  if (!noeud || !maintien) return;
  auto& file = noeud->Requetes;
  bool enFile = std::find(file.begin(), file.end(), maintien) != file.end();
  if (enFile && maintien->Etat != ETAT_TERMINE) return;  // still to be sent, or on the line
  // A finished one may still sit in the queue: its old entry goes, so the
  // queue never holds it twice.
  std::replace(file.begin(), file.end(), maintien, static_cast<TRequete*>(nullptr));
  // The one request made in the constructor is reset and reused rather than copied, so the node
  // never holds more than that one keep-alive.
  maintien->Etat = ETAT_CREE;
  noeud->AjouterRequete(maintien);
}

// ------------------------------------------------------------ TOrluUniversel

TOrluUniversel::TOrluUniversel(TComponent* owner, TCustomNoeud* parent, const std::string& nom, int32_t adresse)
    : TNoeud(owner, parent, nom, adresse) {}

void TOrluUniversel::CalculerAdresseAffichee() {
  TNoeud::CalculerAdresseAffichee();
  bool typeTransmetteur = SameText(TypeNoeud, "ZRT") || SameText(TypeNoeud, "ZRK") || SameText(TypeNoeud, "ZRN");
  auto* concentrateur = dynamic_cast<TQuorvane*>(Parent);
  // Transmitter types keep the address the base computes from their name. Outside a TQuorvane
  // there is no station 0. Example: if station 0 shows "12345678" and this node has address 3, the
  // result is "12345678.3".
  if (typeTransmetteur || !concentrateur) return;
  if (TNoeud* station0 = concentrateur->Station(0))
    AdresseAffichee = station0->AdresseAffichee + "." + IntToStr(Adresse);
}

// ---------------------------------------------------------------- TOrluSerie

TOrluSerie::TOrluSerie(TComponent* owner, TCustomNoeud* parent, const std::string& nom, int32_t adresse)
    : TOrluUniversel(owner, parent, nom, adresse) {
  TimeOut1Enfants = TimeOut2Enfants = TIMEOUT_SOUS_MODULE;
}

void TOrluSerie::Initialiser() {
  TOrluUniversel::Initialiser();
  AjouterRequete(new TRDOrlus(this));
}

bool TOrluSerie::Emettre(TCustomNoeud* source, const std::string& trame) {
  // A frame from another node, while Detenteur is unset, is readdressed to the sub-module. The
  // module's own frames leave as they are.
  if (!Detenteur && source != this) return TOrluUniversel::Emettre(source, AdresserSousModule(trame));
  return TOrluUniversel::Emettre(source, trame);
}

// ------------------------------------------------------------- TBixUniversel

TBixUniversel::TBixUniversel(TComponent* owner, TCustomNoeud* parent, const std::string& nom, int32_t adresse)
    : TNoeud(owner, parent, nom, adresse), Maintien(new TRequete(this, TRAME_MAINTIEN, nullptr)) {
  TimeOut1Enfants = TimeOut2Enfants = TIMEOUT_SOUS_MODULE;
}

TBixUniversel::~TBixUniversel() {
  // Freed with the node even when it is on the line: the node goes too.
  delete Maintien;
}

bool TBixUniversel::Emettre(TCustomNoeud* source, const std::string& trame) {
  bool envoye = TNoeud::Emettre(source, trame);
  // Only a frame that went out restarts the 5000 ms count.
  if (envoye) Silence = SILENCE_MS;
  return envoye;
}

void TBixUniversel::Tick(int ms) {
  TNoeud::Tick(ms);
  // The clamp at -1 stops a long silence from underflowing. Example: from 5000 with 100 ms ticks,
  // tick 50 reaches 0 and tick 51 reaches -1, which requeues the keep-alive. RelancerMaintien does
  // nothing while the request is still queued and unfinished.
  Silence = std::max(Silence - ms, -1);
  if (Silence < 0) RelancerMaintien(this, Maintien);
}

// ----------------------------------------------------------------- TBixSerie

TBixSerie::TBixSerie(TComponent* owner, TCustomNoeud* parent, const std::string& nom, int32_t adresse)
    : TBixUniversel(owner, parent, nom, adresse) {}

void TBixSerie::Initialiser() {
  TBixUniversel::Initialiser();
  AjouterRequete(new TRDOrlus(this));
}

bool TBixSerie::Emettre(TCustomNoeud* source, const std::string& trame) {
  if (!Detenteur && source != this) return TBixUniversel::Emettre(source, AdresserSousModule(trame));
  return TBixUniversel::Emettre(source, trame);
}

// ------------------------------------------------------------------ TRDOrlus

TRDOrlus::TRDOrlus(TCustomNoeud* module) : TRDetection(module, TRAME_SONDE_SOUS_MODULE, nullptr) { Essais = 4; }

bool TRDOrlus::Traiter(TCustomNoeud* noeud) {
  TCustomNoeud* module = Noeud();
  // A partial answer left by the last failed attempt names nothing.
  if (Statut == reAucune && module && Reponse.size() > 2) {
    // The answer without its first and last character is the sub-module's name.
    std::string nom = Reponse.substr(1, Reponse.size() - 2);
    auto* sousModule = CreerNoeud<TNoeud>(module->Racine(), module, nom, 1);
    module->AjouterEnfant(sousModule);
  }
  Etat = ETAT_TERMINE;
  // The request frees itself, so the caller must not touch it after Traiter returns true.
  delete this;
  return true;
}
