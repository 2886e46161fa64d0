#include "Detection.h"

#include <chrono>
#include <thread>

#include "core/Dexul.h"
#include "core/Kalder.h"
#include "core/Lorim.h"
#include "core/Modules.h"
#include "core/Noeud.h"
#include "core/Pavori.h"
#include "core/Qel.h"
#include "core/Quorvane.h"
#include "core/Simulateurs.h"
#include "core/Utils.h"
#include "link/LinkPort.h"
#include "platform/rtl/Numbers.h"

namespace {

// Control characters off both ends of an answer.
std::string SansControles(const std::string& texte) {
  size_t debut = 0, fin = texte.size();
  while (debut < fin && uint8_t(texte[debut]) < 0x20) ++debut;
  while (fin > debut && uint8_t(texte[fin - 1]) < 0x20) --fin;
  return texte.substr(debut, fin - debut);
}

// STX restarts the answer, ETX ends it; true at the end.
bool Collecter(std::string& reponse, const std::string& donnees) {
  bool fini = false;
  for (char c : donnees) {
    if (c == STX) reponse = STX;
    else if (!reponse.empty()) reponse += c;
    if (c == ETX) fini = true;
  }
  return fini;
}

}  // namespace

// ---------------------------------------------------------------- TRDKalder

TRDKalder::TRDKalder(TKalder* racine) : TRDetection(racine, "", nullptr), racine_(racine) {
  TLinkComPort* port = racine->Port();
  port->SetBaud(racine->Baud != 0 ? racine->Baud : 9600);
  if (racine->PortOuvert()) {
    // The devices need a quiet moment around the XOFFs that reset their receiver.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    port->PutString(std::string(3, XOFF));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  racine->Notifier(racine, evInfo, "Bauds=" + IntToStr(port->Baud()));
  DemarrerSonde();
}

void TRDKalder::DemarrerSonde() {
  // Only what answers this probe may name the device.
  racine_->ViderEntree();
  Reponse.clear();
  caracteres_ = 0;
  switch (racine_->BaudPort()) {
    case 1200:
    case 2400: TimeOut1 = 300; break;
    case 4800:
    case 9600: TimeOut1 = 200; break;
    default: break;
  }
  TimeOut2 = TimeOut1;
  SetCommande(std::string(1, STX) + "50" + ETX);
}

bool TRDKalder::Recevoir(TCustomNoeud*, const std::string& donnees, int erreur) {
  Statut = reAucune;  // never a retry: every exchange goes to Traiter
  caracteres_ += int(donnees.size());
  if (erreur != 0 || caracteres_ > DETECTION_CARACTERES_MAX) {
    Reponse.clear();
    return true;
  }
  if (!donnees.empty()) {
    RelancerDecompte();
  }
  return Collecter(Reponse, donnees);
}

bool TRDKalder::Traiter(TCustomNoeud*) {
  if (Statut == reNoeudDetruit) {
    delete this;
    return true;
  }
  std::string reponse = SansControles(Reponse);
  if (reponse.empty()) {
    // A round ends with the lowest rate, or with each probe at a fixed rate.
    if (racine_->Baud != 0 || racine_->BaudPort() == 1200) ++tours_;
    if (racine_->ToursSonde > 0 && tours_ >= racine_->ToursSonde) {
      Etat = ETAT_TERMINE;
      delete this;  // the end of detection follows, with no device
      return true;
    }
    if (racine_->Baud == 0) {
      TLinkComPort* port = racine_->Port();
      int baud = racine_->BaudPort();
      int suivant = baud == 9600 ? 4800 : baud == 4800 ? 2400 : baud == 2400 ? 1200 : 9600;
      port->SetBaud(suivant);
      if (baud == 1200 && racine_->PortOuvert()) port->PutString(std::string(1, XOFF));
      racine_->Notifier(racine_, evInfo, "Bauds=" + IntToStr(suivant));
    }
    DemarrerSonde();
    return false;
  }
  CreerNoeudDetecte(racine_, racine_, reponse, false);
  Etat = ETAT_TERMINE;
  delete this;
  return true;
}

// ------------------------------------------------------------------- TModem

TModem::TModem(TComponent* owner, TCustomNoeud* parent, const std::string& nom, int32_t adresse)
    : TCustomNoeud(owner, parent, nom, adresse) {
  Drapeaux |= DRAPEAU_MODEM;
  TimeOut1 = TimeOut2 = TimeOut1Enfants = TimeOut2Enfants = 2000;
}

void TModem::Initialiser() {
  TCustomNoeud::Initialiser();
  auto* sonde = new TRDModem(this);
  sonde->DemarrerSonde();
  AjouterRequete(sonde);
}

TRDModem::TRDModem(TModem* modem) : TRDetection(modem, "", nullptr), modem_(modem) {}

void TRDModem::DemarrerSonde() {
  Reponse.clear();
  caracteres_ = 0;
  commence_ = false;
  TKalder* racine = modem_->Racine();
  if (!racine->Simu() && !racine->AppelVocal && racine->PortOuvert()) racine->Port()->FlushInBuffer();
  if (racine->AppelVocal) {
    if (racine->Simu()) racine->Simu()->Recevoir("RING");
    // The digits that follow come without STX.
    Reponse = STX;
    racine->TimeOut1 = 5000;
    SetCommande("");
    return;
  }
  std::string sonde = std::string(1, STX) + "50" + ETX;
  if (Alternance == 0) SetCommande(std::string(1, XOFF) + sonde);
  else SetCommande(std::string(1, XOFF) + SOH + "0F#" + sonde + EOT);
}

bool TRDModem::Recevoir(TCustomNoeud*, const std::string& donnees, int erreur) {
  Statut = reAucune;
  caracteres_ += int(donnees.size());
  TKalder* racine = modem_->Racine();
  if (racine->AppelVocal && erreur == reTimeOut2 && commence_) {
    Reponse += ETX;  // the digits stopped: that was the whole answer
    return true;
  }
  if (erreur != 0 || caracteres_ > DETECTION_CARACTERES_MAX) {
    Alternance ^= 1;
    Reponse.clear();
    return true;
  }
  if (!donnees.empty()) {
    commence_ = true;
    RelancerDecompte();
  }
  return Collecter(Reponse, donnees);
}

bool TRDModem::Traiter(TCustomNoeud*) {
  if (Statut == reNoeudDetruit) {
    delete this;
    return true;
  }
  std::string reponse = SansControles(Reponse);
  if (reponse.empty()) {
    // A round is a plain and an enveloped probe: the flag is back at plain.
    if (Alternance == 0) ++tours_;
    int tours = modem_->Racine()->ToursSonde;
    if (tours > 0 && tours_ >= tours) {
      Etat = ETAT_TERMINE;
      delete this;  // the end of detection follows, with no device
      return true;
    }
    DemarrerSonde();
    return false;
  }
  CreerNoeudDetecte(modem_->Racine(), modem_, reponse, true);
  Etat = ETAT_TERMINE;
  delete this;
  return true;
}

// ------------------------------------------------------------ kind factory

TCustomNoeud* CreerNoeudDetecte(TKalder* racine, TCustomNoeud* parent, const std::string& reponse, bool parModem) {
  // The kinds of interface and device register here as they come; an
  // identification no kind claims is a plain device.
  auto ajouter = [parent](TCustomNoeud* noeud) {
    parent->AjouterEnfant(noeud);
    return noeud;
  };
  // The remote units answer only through a modem.
  if (parModem && reponse.find("ZRT") != std::string::npos)
    return ajouter(CreerNoeud<TQuorvane>(racine, parent, reponse, 0));
  if (parModem && reponse.find("ZRK") != std::string::npos)
    return ajouter(CreerNoeud<TBixSerie>(racine, parent, reponse, 0));
  if (parModem && reponse.find("ZRN") != std::string::npos)
    return ajouter(CreerNoeud<TBixUniversel>(racine, parent, reponse, 0));
  // The PC-CAN board, and a controller with addressed boards.
  if (MemeIdentification(reponse, "LORIM") || MemeIdentification(reponse, "QX41N"))
    return ajouter(CreerNoeud<TLorim>(racine, parent, reponse, 0));
  if (racine->PavoriBV.find(reponse.substr(0, 4) + ",") != std::string::npos)
    return ajouter(CreerNoeud<TPavori>(racine, parent, reponse, 0));
  // The telephone-dialled unit: identity, type "02", version.
  if (parModem && reponse.size() == 14 && reponse.compare(8, 2, "02") == 0)
    return ajouter(CreerNoeud<TQel>(racine, parent, reponse, 0));
  // The PC bus board.
  if (MemeIdentification(reponse, "DEXUL")) return ajouter(CreerNoeud<TDexul>(racine, parent, reponse, 0));
  return ajouter(CreerNoeud<TNoeud>(racine, parent, reponse, 0));
}
