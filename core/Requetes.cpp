/*
 * Carries one exchange with a device: a command frame, a countdown, the collected answer and a
 * completion callback, bound to a node through SetNoeud. The node feeds data into Recevoir, which
 * returns true once the exchange is over, and then calls Traiter. Reads and writes walk a bit
 * range: after each answer Traiter rebuilds the command for the next chunk through FaireCommande,
 * and Conclure either continues or finishes. LibererRequete defers deleting a request that is
 * still waiting for its answer. Detection requests also keep the root's count of running
 * detections.
 */
#include "Requetes.h"

#include <algorithm>

#include "core/Kalder.h"
#include "core/Noeud.h"
#include "core/Noeuds.h"
#include "core/Pages.h"
#include "core/Utils.h"
#include "platform/rtl/Numbers.h"
#include "platform/win/Timers.h"

TRequete::TRequete(TComponent* owner, const std::string& commande, TRequeteTerminee onTerminee)
    : Owner(owner), OnTerminee(std::move(onTerminee)) {
  SetCommande(commande);
}

TRequete::~TRequete() {
  Etat = ETAT_TERMINE;
  // The node is detached here, so it holds no pointer to a freed request.
  Statut = reDétruit;
  if (noeud_) noeud_->Detacher(this);
}

// Keeps the node's attachment list in step: the old node lets go before the new one takes the
// request, and the same node changes nothing.
void TRequete::SetNoeud(TCustomNoeud* noeud) {
  if (noeud_ == noeud) return;
  if (noeud_) noeud_->Detacher(this);
  noeud_ = noeud;
  if (noeud_) noeud_->Attacher(this);
}

// The answer type comes from the hex digit after STX: digit 0 gives 2, any other digit d gives
// d+1. For example "80…" gives 9, the write type, and "20…" gives 3. A frame without STX, or with
// a non-hex digit there, gives 0.
void TRequete::SetCommande(const std::string& trame) {
  Commande = trame;
  TypeReponse = 0;
  if (trame.size() > 1 && trame[0] == STX) {
    int d = ValeurHexa(trame[1]);
    if (d >= 0) TypeReponse = d == 0 ? 2 : d + 1;
  }
}

void TRequete::Terminee(TCustomNoeud* noeud) {
  // The callback is copied before the call, so the callable outlives a callback that deletes this
  // request.
  if (!OnTerminee) return;
  TRequeteTerminee rappel = OnTerminee;
  rappel(noeud, this);
}

void TRequete::SetEtat(uint8_t etat) {
  // Setting the same state again returns here without restarting the clock. Entering ETAT_ENVOYE
  // starts the first-answer countdown.
  if (etat == Etat) return;
  Etat = etat;
  if (etat == ETAT_ENVOYE) {
    Decompte = TimeOut1;
    RienRecu = true;
    DepartDecompte = noeud_ ? noeud_->Maintenant() : TimerClockMs();
  }
}

void TRequete::RelancerDecompte() {
  // Once any data has arrived, the countdown uses TimeOut2 from now on.
  Decompte = TimeOut2;
  RienRecu = false;
  DepartDecompte = noeud_ ? noeud_->Maintenant() : TimerClockMs();
}

bool TRequete::DelaiEcoule(int64_t maintenant) const {
  // With TimeOut1 2000 and a start at 1000, the time is up from 3000 on while nothing has come.
  return maintenant - DepartDecompte >= (RienRecu ? TimeOut1 : TimeOut2);
}

bool TRequete::Recevoir(TCustomNoeud* source, const std::string& donnees, int erreur) {
  // A lone NAK counts as a first time-out.
  if (donnees.size() == 1 && donnees[0] == NAK) erreur = reTimeOut1;
  if (erreur != 0) {
    Statut = TResultatRequete(erreur);
    return true;
  }
  RelancerDecompte();
  bool fini = false;
  for (char c : donnees) {
    // An STX restarts the answer and drops anything collected before it. Characters before any STX
    // are ignored, except that for type 9 any such character ends the exchange.
    if (c == STX) {
      Reponse = STX;
    } else if (!Reponse.empty()) {
      Reponse += c;
    } else if (TypeReponse == 9) {
      fini = true;  // a write acknowledged by a single character
    }
    if (c == ETX) fini = true;
  }
  if (Reponse.size() > REPONSE_MAX) {
    Statut = reDepassement;
    fini = true;
  }
  // When answer sizes are checked and the answer does not decode, the exchange ends with reFormat.
  if (fini && Statut == reAucune && !TaillesControlees().empty() && ReponseBinaire().empty()) Statut = reFormat;
  return fini;
}

bool TRequete::Traiter(TCustomNoeud* noeud) {
  Etat = ETAT_TERMINE;
  // A request flagged for release is deleted without its callback running.
  if (LibererApres) {
    LibererApres = false;
    delete this;
  } else {
    Terminee(noeud);
  }
  return true;
}

std::optional<std::string> DecoderReponse(const std::string& reponse, const std::vector<int32_t>& tailles) {
  // Control characters at both ends (STX, ETX, line ends) are trimmed. With sizes {2}, STX "1A2B"
  // ETX keeps "1A2B", which becomes bytes 0x1A, 0x2B.
  size_t debut = 0, fin = reponse.size();
  while (debut < fin && uint8_t(reponse[debut]) < 32) ++debut;
  while (fin > debut && uint8_t(reponse[fin - 1]) < 32) --fin;
  std::string hexa = reponse.substr(debut, fin - debut);
  if (!tailles.empty() &&
      std::none_of(tailles.begin(), tailles.end(), [&](int32_t n) { return hexa.size() == 2 * size_t(n); }))
    return std::nullopt;
  // This is reached with odd text only when no sizes are given: "ABC" becomes 0xAB, 0xC0.
  if (hexa.size() % 2) hexa += '0';
  std::string octets;
  for (size_t i = 0; i < hexa.size(); i += 2) {
    int octet = OctetHexa(hexa, i);
    if (octet < 0) return std::nullopt;
    octets += char(octet);
  }
  return octets;
}

std::vector<int32_t> TRequete::TaillesControlees() const {
  // An expected byte count of 1 or more replaces TaillesAdmises. With 0, the admitted list
  // applies, and an empty list means no check.
  return NbOctetsAttendus >= 1 ? std::vector<int32_t>{NbOctetsAttendus} : TaillesAdmises;
}

const std::string& TRequete::ReponseBinaire() {
  // A failed decode stays empty, so it is tried again on each call.
  if (ReponseDecodee.empty() && !Reponse.empty())
    ReponseDecodee = DecoderReponse(Reponse, TaillesControlees()).value_or(std::string());
  return ReponseDecodee;
}

void LibererRequete(TRequete* requete) {
  if (!requete) return;
  // Waiting for its answer: freed when the exchange ends. Flagging twice
  // changes nothing: the node still holds the line for it.
  if (requete->Etat == ETAT_ENVOYE && requete->Statut != reNoeudDetruit) {
    requete->LibererApres = true;
    return;
  }
  delete requete;
}

// Reads

TRequeteLecture::TRequeteLecture(TComponent* owner, TCustomNoeud* noeud, int32_t premierBit, int32_t dernierBit,
                                 TRequeteTerminee onTerminee)
    : TRequete(owner, "", std::move(onTerminee)), PremierBit(premierBit), DernierBit(dernierBit) {
  SetNoeud(noeud);
}

void TRequeteLecture::Preparer() {
  // From the byte boundary: a range that starts mid-byte still ends with the
  // byte holding its last bit.
  BitCourant = PremierBit & ~7;
  FaireCommande();
}

void TRequeteLecture::FaireCommande() {
  std::string commande = "20";
  NbOctetsAttendus = 2;
  // When more than 48 bits remain, "30" asks for 16 bytes, else "20" asks for 2. For example,
  // BitCourant 16 and DernierBit 200 give "30" with byte address "0002".
  if (DernierBit - BitCourant > 48) {
    commande = "30";
    NbOctetsAttendus = 16;
  }
  SetCommande(std::string(1, STX) + commande + IntToHex(uint32_t(BitCourant) / 8, 4) + ETX);
}

bool TRequeteLecture::Traiter(TCustomNoeud* noeud) {
  bool termine = true;
  if (Statut == reAucune) {
    if (OnProgression && !LibererApres) OnProgression(this);
    std::string octets = ReponseBinaire();
    auto* n = dynamic_cast<TNoeud*>(Noeud());
    // While the node is flagged modified, the read leaves its pages untouched.
    if (n && !n->Modifie) {
      for (size_t i = 0; i < octets.size(); ++i) {
        int32_t bit = BitCourant + int32_t(8 * i);
        for (TPage* page : n->Pages)
          if (page->Contient(bit, 8)) page->SetOctet(bit, uint8_t(octets[i]));
      }
    }
    // The read moves on by the bytes actually decoded.
    BitCourant += int32_t(8 * octets.size());
    termine = BitCourant > DernierBit;
  }
  return Conclure(noeud, termine);
}

bool TRequeteLecture::Conclure(TCustomNoeud* noeud, bool termine) {
  if (LibererApres) {
    LibererApres = false;
    delete this;
    return true;
  }
  if (!termine) {
    FaireCommande();
    return false;
  }
  Achever(noeud);
  return true;
}

void TRequeteLecture::Achever(TCustomNoeud* noeud) {
  Etat = ETAT_TERMINE;
  Terminee(noeud);
}

// Writes

TRequeteEcriture::TRequeteEcriture(TComponent* owner, TCustomNoeud* noeud, int32_t premierBit, int32_t dernierBit,
                                   bool seulementModifies, TRequeteTerminee onTerminee)
    : TRequeteLecture(owner, noeud, premierBit, dernierBit, std::move(onTerminee)),
      SeulementModifies(seulementModifies) {}

void TRequeteEcriture::Preparer() {
  BitCourant = PremierBit & ~7;
  // With no byte to send, the write ends without any command.
  if (ProchainOctet()) FaireCommande();
  else Etat = ETAT_TERMINE;
}

namespace {
// The page of the node whose byte at `bit` a write sends, or -1.
int PageAEcrire(TNoeud& n, int32_t bit, bool seulementModifies) {
  // Pages are searched from last to first, so a later page holding the same byte wins.
  for (int p = n.NbPages() - 1; p >= 0; --p) {
    TPage* page = n.Page(p);
    if (!page->Contient(bit, 8)) continue;
    size_t octet = size_t(bit - page->PremierBit) / 8;
    if (seulementModifies && page->Edition[octet] == page->Lecture[octet]) continue;
    if (page->Ecrivable(bit)) return p;
  }
  return -1;
}
}  // namespace

bool TRequeteEcriture::ProchainOctet() {
  auto* n = dynamic_cast<TNoeud*>(Noeud());
  if (!n) return false;
  // Sets Valeur and IndexPage for the byte found. Reaching the end of the range clears the node's
  // modified flag.
  for (; BitCourant <= DernierBit; BitCourant += 8) {
    int p = PageAEcrire(*n, BitCourant, SeulementModifies);
    if (p < 0) continue;
    TPage* page = n->Page(p);
    Valeur = uint8_t(page->Edition[size_t(BitCourant - page->PremierBit) / 8]);
    IndexPage = p;
    return true;
  }
  n->Modifie = false;
  return false;
}

std::vector<int32_t> TRequeteEcriture::OctetsRestants() const {
  std::vector<int32_t> octets;
  auto* n = dynamic_cast<TNoeud*>(Noeud());
  if (!n || Etat == ETAT_TERMINE) return octets;
  // The byte out or refused is still to write: its page takes it only once
  // the device has.
  for (int32_t bit = BitCourant; bit <= DernierBit; bit += 8)
    if (PageAEcrire(*n, bit, SeulementModifies) >= 0) octets.push_back(bit);
  return octets;
}

// Address 0x0123 with value 0x10 in 16-bit form gives checksum 0x23+0x01+0x10=0x34, so the body is
// "0123" "10" "34". The short forms carry only the low address byte, with checksum bas+Valeur when
// the parent asks for it.
void TRequeteEcriture::FaireCommande() {
  NbOctetsAttendus = 0;
  auto* n = dynamic_cast<TNoeud*>(Noeud());
  uint32_t adresse = uint32_t(BitCourant) / 8;
  uint32_t bas = adresse & 0xFF;
  std::string corps;
  if (n && n->EcrAdr16) {
    uint32_t somme = (bas + ((adresse >> 8) & 0xFF) + Valeur) & 0xFF;
    corps = IntToHex(adresse, 4) + IntToHex(Valeur, 2) + IntToHex(somme, 2);
  } else if (Noeud() && Noeud()->Parent && Noeud()->Parent->SommeEcritureEnfants()) {
    corps = IntToHex(bas, 2) + IntToHex(Valeur, 2) + IntToHex((bas + Valeur) & 0xFF, 2);
  } else {
    corps = IntToHex(bas, 2) + IntToHex(Valeur, 2);
  }
  SetCommande(std::string(1, STX) + "80" + corps + ETX);
}

bool TRequeteEcriture::Recevoir(TCustomNoeud* source, const std::string& donnees, int erreur) {
  // Empty data without an error keeps the exchange waiting.
  if (erreur == 0 && donnees.empty()) return false;
  return TRequete::Recevoir(source, donnees, erreur);
}

bool TRequeteEcriture::Traiter(TCustomNoeud* noeud) {
  auto* n = dynamic_cast<TNoeud*>(Noeud());
  if (n) n->Modifie = false;
  bool termine = true;
  if (Statut == reAucune) {
    if (n && IndexPage >= 0 && IndexPage < n->NbPages()) {
      TPage* page = n->Page(IndexPage);
      size_t octet = size_t(BitCourant - page->PremierBit) / 8;
      // The acknowledged byte is copied into Lecture, so the page shows what the device now holds.
      if (octet < page->Lecture.size()) page->Lecture[octet] = page->Edition[octet];
    }
    if (OnProgression && !LibererApres) OnProgression(this);
    BitCourant += 8;
    // A request flagged for release stops after the current byte.
    termine = LibererApres || !ProchainOctet();
  }
  return Conclure(noeud, termine);
}

void TRequeteEcriture::Achever(TCustomNoeud* noeud) {
  auto* n = dynamic_cast<TNoeud*>(Noeud());
  // The device takes the new values into account only after a complete
  // write: a failed or cancelled one must not commit a partial set.
  if (n && n->Reinit && Statut == reAucune) {
    auto* reinit = new TRequete(n->Owner(), std::string(1, STX) + "00" + ETX,
                                [](TCustomNoeud*, TRequete* r) { LibererRequete(r); });
    reinit->SuiteEcriture = true;
    try {
      n->AjouterRequete(reinit);
    } catch (...) {
      // A full queue: the device re-initialises at the next complete write.
      delete reinit;
    }
  }
  Etat = ETAT_TERMINE;
  // Even while the program quits: the window that asked must learn whether
  // the device took the write, so that a write taken is recorded.
  Terminee(noeud);
}

// Curves

TRequeteCourbe::TRequeteCourbe(TComponent* owner, TRequeteTerminee onTerminee)
    : TRequete(owner, std::string(1, STX) + "90" + ETX, std::move(onTerminee)) {
  // Up to 300000 ms for the first data, then 500 ms between chunks, with a single try.
  TimeOut1 = 300000;
  TimeOut2 = 500;
  Essais = 1;
}

bool TRequeteCourbe::Recevoir(TCustomNoeud* source, const std::string& donnees, int erreur) {
  if (!donnees.empty()) RienRecu = false;
  // Data arriving after the request has left ETAT_ENVOYE ends the exchange without reaching the
  // callback.
  if (Etat != ETAT_ENVOYE) return true;
  if (erreur != 0) {
    Statut = TResultatRequete(erreur);
    return true;
  }
  if (LibererApres) {
    OnTerminee = nullptr;
    return true;
  }
  RelancerDecompte();
  // Each chunk goes to the callback on its own, and false keeps the exchange open for more.
  Reponse = donnees;
  Terminee(source);
  return false;
}

// Detection

TRDetection::TRDetection(TCustomNoeud* noeud, const std::string& commande, TRequeteTerminee onTerminee)
    : TRequete(noeud, commande, std::move(onTerminee)), racine_(noeud ? noeud->Racine() : nullptr) {
  SetNoeud(noeud);
  // Each detection adds one to the root's count; the destructor takes it off again unless the node
  // was destroyed.
  if (racine_) racine_->SetDetectionsEnCours(racine_->DetectionsEnCours() + 1);
}

TRDetection::~TRDetection() {
  // A cancelled detection is already off the count: stopping resets it.
  if (racine_ && Statut != reNoeudDetruit) racine_->SetDetectionsEnCours(racine_->DetectionsEnCours() - 1);
}
