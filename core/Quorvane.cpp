#include "Quorvane.h"

#include <algorithm>

#include "core/Detection.h"
#include "core/Kalder.h"
#include "core/Modules.h"
#include "core/Traductions.h"
#include "core/Utils.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Text.h"

namespace {

// The stations answer through a modem and another line.
constexpr int32_t TIMEOUT_STATIONS = 2000;
// Where the concentrator keeps the number of its stations.
const std::string TRAME_NB_STATIONS = std::string(1, STX) + "20F804" + ETX;

// The concentrator's own device. It reads the identification word of the
// whole installation, so the concentrator takes the word from it.
class TStationQuorvane : public TNoeud {
public:
  using TNoeud::TNoeud;
  void IdentificationLue(TCustomNoeud* noeud, TRequete* requete) override {
    TNoeud::IdentificationLue(noeud, requete);
    auto* concentrateur = dynamic_cast<TQuorvane*>(Parent);
    if (concentrateur && NomCommencePar("ZRT")) concentrateur->Identification = Identification;
  }
};

// A hex digit in either case, -1 for anything else.
int ChiffreStation(char c) { return ValeurHexaSansCasse(c); }

}  // namespace

std::string EnveloppeQuorvane(int station, const std::string& trame) {
  return std::string(1, SOH) + ChiffreHexa(station & 0x0F) + "F#" + trame + EOT;
}

// ----------------------------------------------------------------- TQuorvane

TQuorvane::TQuorvane(TComponent* owner, TCustomNoeud* parent, const std::string& identification, int32_t adresse)
    : TNoeud(owner, parent, "Quorvane", adresse), identification_(identification) {
  TimeOut1Enfants = TimeOut2Enfants = TIMEOUT_STATIONS;
}

TQuorvane::~TQuorvane() {
  // Its node (station 0) is still there: the request leaves its queue.
  delete Maintien;
}

void TQuorvane::Initialiser() {
  TNoeud::Initialiser();
  auto* station0 = CreerNoeud<TStationQuorvane>(Racine(), this, identification_, 0);
  AjouterEnfant(station0);
  SetStation(0, station0);

  auto* nbStations = new TRequete(this, TRAME_NB_STATIONS, [this](TCustomNoeud* noeud, TRequete* r) {
    // Null node: the concentrator is being cancelled.
    if (noeud && r->Statut == reAucune) SetNbStations(uint8_t(r->ReponseBinaire()[0]));
    LibererRequete(r);
  });
  nbStations->NbOctetsAttendus = 2;  // a "20" read
  station0->AjouterRequete(nbStations);
  AjouterRequete(new TRDQuorvane(this));
  Maintien = new TRequete(this, TRAME_MAINTIEN, nullptr);
}

TNoeud* TQuorvane::Station(int numero) const {
  if (numero < 0 || numero > STATIONS_MAX) return nullptr;
  TNoeud* station = Stations[size_t(numero)];
  // Only a node still in the tree: a station that went must not be reached.
  if (!station || std::find(Enfants.begin(), Enfants.end(), station) == Enfants.end()) return nullptr;
  return station;
}

void TQuorvane::SetStation(int numero, TNoeud* noeud) {
  if (numero >= 0 && numero <= STATIONS_MAX) Stations[size_t(numero)] = noeud;
}

void TQuorvane::SetNbStations(int nombre) { NbStations = std::clamp(nombre, 0, STATIONS_MAX); }

bool TQuorvane::Emettre(TCustomNoeud* source, const std::string& trame) {
  std::string enveloppe = trame;
  if (trame.find(SOH) == std::string::npos) {
    // What the buffer holds belongs to no exchange when none runs here.
    if (!Detenteur) Tampon.Vider();
    enveloppe = EnveloppeQuorvane(source == this ? 0 : source->Adresse, trame);
  }
  bool envoye = TNoeud::Emettre(source, enveloppe);
  if (envoye) Silence = SILENCE_MS;
  return envoye;
}

bool TQuorvane::Recevoir(TCustomNoeud* source, TCustomNoeud* destination, const std::string& donnees, int erreur) {
  if (destination) return TNoeud::Recevoir(source, destination, donnees, erreur);
  if (erreur != 0) {
    // Silence or an answer cut short: the exchange ends either way, and
    // what was collected of it is worthless.
    Tampon.Vider();
    return TNoeud::Recevoir(source, nullptr, donnees, erreur);
  }
  bool resultat = false;
  for (char c : donnees) {
    std::string trame;
    if (!Tampon.Ajouter(c, trame) || trame.size() <= 4) continue;
    int station = ChiffreStation(trame[2]);
    if (station < 0) continue;  // garbled on the line: the exchange times out and is sent again
    std::string charge = trame.substr(4, trame.size() - 5);
    TCustomNoeud* vers = Station(station);
    resultat = TNoeud::Recevoir(this, vers ? vers : this, charge, 0);
  }
  return resultat;
}

void TQuorvane::Tick(int ms) {
  TNoeud::Tick(ms);
  Silence = std::max(Silence - ms, -1);
  if (Silence < 0) RelancerMaintien(Station(0), Maintien);
}

// --------------------------------------------------------------- TRDQuorvane

TRDQuorvane::TRDQuorvane(TQuorvane* concentrateur)
    : TRDetection(concentrateur, Sonde(1), nullptr), concentrateur_(concentrateur) {
  Essais = 5;
}

std::string TRDQuorvane::Sonde(int numero) { return EnveloppeQuorvane(numero, TRAME_MAINTIEN); }

bool TRDQuorvane::Traiter(TCustomNoeud*) {
  if (Statut == reNoeudDetruit) {
    delete this;
    return true;
  }
  int station = ValeurHexa(Commande.at(1));
  if (Statut == reAucune && Reponse.size() >= 6 && !concentrateur_->Station(station)) {
    // STX, the identification, ETX; whatever follows ETX is not part of it.
    std::string identification = Reponse.substr(1, Reponse.find(ETX, 1) - 1);
    TNoeud* module;
    if (StartsText("ZRV", identification))
      module = CreerNoeud<TOrluSerie>(concentrateur_->Racine(), concentrateur_, identification, station);
    else
      module = CreerNoeud<TOrluUniversel>(concentrateur_->Racine(), concentrateur_, identification, station);
    concentrateur_->AjouterEnfant(module);
    concentrateur_->SetStation(station, module);
  }
  int suivante = station + 1;
  if (suivante > concentrateur_->NbStations) {
    TKalder* racine = concentrateur_->Racine();
    for (int s = 1; s <= concentrateur_->NbStations; ++s) {
      bool presente = std::any_of(concentrateur_->Enfants.begin(), concentrateur_->Enfants.end(),
                                  [s](TCustomNoeud* n) { return n->Adresse == s; });
      if (!presente && racine) racine->Erreurs.Add(Format(MessageTraduit(2), {IntToStr(s)}));
    }
    Etat = ETAT_TERMINE;
    delete this;
    return true;
  }
  SetCommande(Sonde(suivante));
  Reponse.clear();
  return false;
}
