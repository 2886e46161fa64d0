/*
 * Drives a token-passing bus board. TRDDexul listens to the token traffic, picks a free station
 * number for the PC, logs in with TexteResync, then probes each other station in turn and makes a
 * TGorvex or TOrluUniversel node for each answer. Once logged in, TDexul wraps outgoing frames in
 * the bus envelope, cuts incoming bytes into token frames and bus frames, and counts token rounds
 * to time out requests and to notice absent stations. An error score rises with invalid characters
 * and with ticks and falls with valid ones; at its limit the board is resynchronised.
 */
#include "Dexul.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "core/Detection.h"
#include "core/Kalder.h"
#include "core/Lorim.h"
#include "core/Simulateurs.h"
#include "core/Traductions.h"
#include "core/Utils.h"
#include "link/LinkPort.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Text.h"
#include "platform/win/Timers.h"

namespace {

// The identification a station is given when it is seen passing the token
// but answers its probe with NAK to the end.
const std::string kGorvexMuet = "GORVEX Vxx 121099";
// Token rounds a request may go unanswered before it counts as lost.
constexpr int kToursRequete = 5;
// A station counts as absent for this many rounds once its presence runs out; its presence lasts
// kToursPresence rounds after each token it passes.
constexpr int kToursAbsence = 5;
constexpr int kToursPresence = 2;
// The error score: +1 per invalid character, +20 per tick, -20 per valid
// character; at this value the board is resynchronised.
constexpr int kScoreMax = 1000;
// Each tick adds this step to the score, so a logged-in board that hears no valid character
// reaches kScoreMax from zero after 50 ticks.
constexpr int kPasScore = 20;

// The framing controls, '#', '*' and the digits 0-9 and A-F; any other byte raises the error
// score.
bool CaractereValide(char c) {
  return c == SOH || c == STX || c == ETX || c == EOT || c == ESC || c == '#' || c == '*' || (c >= '0' && c <= '9') ||
         (c >= 'A' && c <= 'F');
}

void Attendre(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}  // namespace

// ------------------------------------------------------------------- TGorvex

TGorvex::TGorvex(TComponent* owner, TCustomNoeud* parent, const std::string& nom, int32_t adresse)
    : TOrluSerie(owner, parent, nom, adresse) {
  // True only for names such as "GORVEX-03..." whose ninth character is '3' or above; "GORVEX-02"
  // or a shorter name leaves it false.
  SommeEcriture = nom.size() >= 9 && nom.compare(0, 8, "GORVEX-0") == 0 && nom[8] >= '3';
}

// -------------------------------------------------------------------- TDexul

TDexul::TDexul(TComponent* owner, TCustomNoeud* parent, const std::string& nom, int32_t adresse)
    : TNoeud(owner, parent, nom, adresse) {
  // The board's own exchanges time out after 500 ms, those of the stations below it after 10 s.
  TimeOut1 = TimeOut2 = 500;
  TimeOut1Enfants = TimeOut2Enfants = 10000;
  // Starts the first load-measuring window that Tick uses.
  DernierCalcul = TimerClockMs();
}

TDexul::~TDexul() {
  // The spy handlers capture this node, so switching the spy off gives the data back to the root
  // before the node goes.
  if (Espion) SetEspion(false);
}

void TDexul::Initialiser() {
  TNoeud::Initialiser();
  AjouterRequete(new TRDDexul(this));
}

// Returns -1 until detection has given the PC a station digit.
int TDexul::NumeroStation() const { return Station ? ValeurChiffre(Station) : -1; }

bool TDexul::Emettre(TCustomNoeud* source, const std::string& trame) {
  if (Espion) {
    // The spy hears everything: no exchange may wait for its answer.
    Detenteur = nullptr;
    if (TKalder* racine = Racine()) racine->Detenteur = nullptr;
  }
  std::string envoi = trame;
  // Frames that already carry SOH, such as the probes, or that start with ESC, such as the login,
  // are sent unchanged.
  bool enveloppee = trame.find(SOH) != std::string::npos || (!trame.empty() && trame[0] == ESC);
  if (Station && !enveloppee) {
    // Station 0 is used when the board itself sends, or when the source's address is not a station
    // number.
    char destination = '0';
    if (source != this && source->Adresse >= 0 && source->Adresse < DEXUL_NB_STATIONS)
      destination = ChiffreBase(source->Adresse);
    envoi = std::string(1, SOH) + destination + Station + "#" + trame + EOT;
  }
  return TNoeud::Emettre(source, envoi);
}

bool TDexul::Recevoir(TCustomNoeud* source, TCustomNoeud* destination, const std::string& donnees, int erreur) {
  // Data already addressed to a node goes straight to it, and errors go to the node that holds the
  // line.
  if (destination) return TNoeud::Recevoir(source, destination, donnees, erreur);
  if (erreur != 0) return TNoeud::Recevoir(source, Detenteur ? Detenteur : this, donnees, erreur);
  // Before the login the detection listens to the raw traffic.
  if (!Station) return TNoeud::Recevoir(source, this, donnees, 0);

  // Several exchanges may end within one chunk: any of them frees the line above.
  bool fini = false;
  for (char c : donnees) {
    if (CaractereValide(c)) {
      ++NbCaracteres;
      // A valid character lowers the score only while it is above the step, so it never brings the
      // score to zero.
      if (Score > kPasScore) Score -= kPasScore;
    } else if (Score >= kScoreMax) {
      // An invalid character at the limit resynchronises at once instead of waiting for Tick.
      Resynchroniser();
    } else {
      ++Score;
    }
    std::string trame;
    // Only a completed frame goes on. A bus frame ends with EOT, and a token frame is four bytes
    // with its digits at positions 1 and 2.
    if (!TamponJeton.Ajouter(c, trame)) continue;
    if (trame.back() == EOT) {
      // The frame needs more than the four header bytes before a payload can be cut out.
      if (trame.size() > 4 && TrameBus(source, trame)) fini = true;
    } else if (trame.size() == 4 && Jeton(trame[1], trame[2])) {
      fini = true;
    }
  }
  return fini;
}

bool TDexul::TrameBus(TCustomNoeud* source, const std::string& trame) {
  // A '*' frame is an answer: position 1 is the station it is for, position 2 the station
  // answering.
  if (trame[3] == '*') {
    if (trame[1] != Station) return false;  // an answer to another station
    int station = ValeurChiffre(trame[2]);
    if (station < 0) return false;
    TCustomNoeud* cible = Stations[size_t(station)] ? Stations[size_t(station)] : this;
    // The payload drops the four header bytes and the closing EOT, so a 9-byte frame gives 4
    // bytes.
    bool fini = TNoeud::Recevoir(source, cible, trame.substr(4, trame.size() - 5), 0);
    // An answer that does not end its exchange rearms that station's countdown instead of clearing
    // it.
    DecompteRequete[size_t(station)] = fini ? 0 : kToursRequete;
    return fini;
  }
  // A '#' frame is a request to the station at position 1, whose answer is then awaited for
  // kToursRequete rounds.
  if (trame[3] == '#') {
    int station = ValeurChiffre(trame[1]);
    if (station >= 0) DecompteRequete[size_t(station)] = kToursRequete;
  }
  return false;
}

bool TDexul::Jeton(char x, char y) {
  int suivante = ValeurChiffre(x), station = ValeurChiffre(y);
  if (suivante < 0 || station < 0) return false;
  // The station in the second digit counts as present for the next rounds.
  DecomptePresence[size_t(station)] = kToursPresence;
  // A first digit lower than the previous one means the token went round. The very first token
  // only records its digit.
  bool fini = PremierJeton && x < PremierJeton && TourDeJeton();
  PremierJeton = x;
  return fini;
}

bool TDexul::TourDeJeton() {
  bool fini = false;
  int propre = NumeroStation();
  // Only the range of stations seen on the bus is aged.
  for (int s = std::max(Min, 0); s <= std::min(Max, DEXUL_NB_STATIONS - 1); ++s) {
    size_t i = size_t(s);
    // Each round takes one off a running countdown, and the request whose countdown reaches zero
    // fails.
    if (DecompteRequete[i] > 0 && --DecompteRequete[i] == 0) {
      // No answer within the rounds allowed: the request hears a NAK.
      TCustomNoeud* cible = Stations[i] ? Stations[i] : this;
      if (TNoeud::Recevoir(this, cible, std::string(1, NAK), 0)) fini = true;
    }
    if (DecomptePresence[i] > 0) --DecomptePresence[i];
    // Once its presence is gone, a station's absence count restarts every round it stays silent.
    if (DecomptePresence[i] < 1) {
      DecompteAbsence[i] = kToursAbsence;
      // The PC's own station missing from the token, or any absence while its own count runs, sets
      // the score to the limit so that the next check resynchronises.
      if (propre >= 0 && DecompteAbsence[size_t(propre)] > 0) Score = kScoreMax;
    } else if (DecompteAbsence[i] > 0) {
      --DecompteAbsence[i];
    }
  }
  return fini;
}

void TDexul::Tick(int ms) {
  TNoeud::Tick(ms);
  int64_t maintenant = TimerClockMs();
  int64_t ecoule = maintenant - DernierCalcul;
  if (ecoule > 1000) {
    // 10 bits per character: the share of the line's capacity that valid
    // characters used.
    int64_t capacite = ecoule * (Racine() ? Racine()->BaudPort() : 0);
    // Example: 960 valid characters in 2,000 ms at 9600 baud give 960,000,000 / 19,200,000 = 50 %,
    // rounded to the nearest value and capped at 100. With no baud rate the old value is kept, but
    // the window still restarts.
    if (capacite > 0) Charge = int(std::min<int64_t>(100, (int64_t(NbCaracteres) * 1000000 + capacite / 2) / capacite));
    NbCaracteres = 0;
    DernierCalcul = maintenant;
  }
  if (!Station) return;  // not logged in yet: nothing to resynchronise
  // Otherwise the score creeps up one step per tick and only valid characters undo it.
  if (Score >= kScoreMax) Resynchroniser();
  else Score += kPasScore;
}

void TDexul::Resynchroniser() {
  // The score is cleared first, so a failing port does not call for another resynchronisation at
  // once.
  Score = 0;
  Notifier(this, evInfo, "Resynchronisation");
  TKalder* racine = Racine();
  if (!racine || !racine->PortOuvert()) return;
  try {
    // Sends XOFF, then XON, then the login text again, with a 100 ms pause after each of the first
    // two; the caller is held for about 200 ms.
    racine->Port()->PutString(std::string(1, XOFF));
    Attendre(100);
    racine->Port()->PutString(std::string(1, XON));
    Attendre(100);
    racine->Port()->PutString(TexteResync);
  } catch (const std::exception&) {
    // A port lost meanwhile: the next resynchronisation tries again.
  }
}

void TDexul::Annuler() {
  TNoeud::Annuler();
  TKalder* racine = Racine();
  if (!racine || !racine->PortOuvert()) return;
  try {
    // Two XOFFs go to the board, and the pause follows only when they were sent.
    racine->Port()->PutString(std::string(2, XOFF));
  } catch (const std::exception&) {
    return;
  }
  Attendre(100);
}

void TDexul::SetEspion(bool actif) {
  TKalder* racine = Racine();
  if (!racine) return;
  Espion = actif;
  if (actif) {
    // While spying, incoming data from the simulator or the port goes to RecevoirEspion instead of
    // the root.
    if (racine->Simu()) racine->Simu()->Puits = [this](int nombre) { RecevoirEspion(nombre); };
    else racine->Port()->SetOnTriggerAvail([this](TComponent*, uint16_t nombre) { RecevoirEspion(nombre); });
  } else if (racine->Simu()) {
    racine->SetSimu(racine->Simu());  // gives the data back to the root
  } else if (racine->PortOuvert()) {
    // Puts back the root's own reception handler.
    racine->Port()->SetOnTriggerAvail([racine](TComponent* cp, uint16_t nombre) { racine->RecevoirPort(cp, nombre); });
  }
}

void TDexul::RecevoirEspion(int nombre) {
  TKalder* racine = Racine();
  std::string texte;
  texte.reserve(size_t(nombre));
  for (int i = 0; i < nombre; ++i)
    texte += racine->Simu() ? racine->Simu()->LireCaractere() : racine->Port()->GetChar();
  // The root still shows the traffic; the bus decoding then runs on it with no holder waiting.
  racine->Notifier(racine, evReception, texte);
  Detenteur = nullptr;
  Recevoir(this, nullptr, texte, 0);
}

// ------------------------------------------------------------------ TRDDexul

TRDDexul::TRDDexul(TDexul* dexul)
    : TRDetection(dexul, std::string(1, XOFF) + XON, nullptr), dexul_(dexul) {
  Essais = 4;
}

// True when there is no node, or when one try is left; the fallbacks below wait for this instead
// of acting on the first failure.
bool TRDDexul::DerniereTentative() const { return !Noeud() || Noeud()->EssaisRestants <= 1; }

bool TRDDexul::Recevoir(TCustomNoeud* source, const std::string& donnees, int erreur) {
  if (!donnees.empty()) {
    RelancerDecompte();
  }
  switch (Phase) {
    case Ecoute:
      return Ecouter(donnees, erreur);
    case Connexion:
      // The board says nothing useful to a login: any answer, or none, will do.
      Statut = reAucune;
      return true;
    case Sondage:
      // A lone NAK to the probe is not passed to the base request.
      if (erreur == 0 && donnees.size() == 1 && donnees[0] == NAK) {
        if (DerniereTentative() && destination_ >= 0 && Vues[size_t(destination_)]) {
          // It passes the token, so it is there: an early firmware that
          // cannot answer the probe.
          Reponse = std::string(1, STX) + kGorvexMuet + ETX;
          Statut = reAucune;
        } else {
          // Otherwise the NAK counts as a first time-out.
          Statut = reTimeOut1;
        }
        return true;
      }
      return TRequete::Recevoir(source, donnees, erreur);
  }
  return true;
}

bool TRDDexul::Ecouter(const std::string& donnees, int erreur) {
  if (erreur != 0) {
    // The error becomes the status; Traiter, seeing this status in the Ecoute phase, ends the
    // detection.
    Statut = TResultatRequete(erreur);
    if (DerniereTentative()) {
      // No token traffic at all: the board alone on its bus.
      dexul_->Station = '0';
      dexul_->Min = 0;
      dexul_->Max = 15;
      // Station '0' on a bus of 16, in the same login form that ChoisirStation builds.
      dexul_->TexteResync = std::string(1, ESC) + '0' + LF + ChiffreBase(16);
    }
    return true;
  }
  for (char c : donnees) {
    // A token frame is SOH, two digits, ESC; an SOH restarts the frame at any point.
    if (c == SOH) {
      jeton_.assign(1, SOH);
      continue;
    }
    if (jeton_.empty()) continue;
    jeton_ += c;
    if (c != ESC) {
      if (jeton_.size() >= 4) jeton_.clear();  // not a token frame
      continue;
    }
    int x = ValeurChiffre(jeton_[1]), y = ValeurChiffre(jeton_[2]);
    char premier = jeton_[1];
    jeton_.clear();
    if (x < 0 || y < 0) continue;
    // Min and Max track the range of token-passing stations from the second digit, and Vues marks
    // each one.
    dexul_->Min = std::min(dexul_->Min, y);
    dexul_->Max = std::max(dexul_->Max, y);
    Vues[size_t(y)] = true;
    if (precedent_ && premier < precedent_) {
      // A whole round heard: every station on the bus has shown itself.
      complet_ = !ChoisirStation();
      Statut = reAucune;
      return true;
    }
    precedent_ = premier;
  }
  return false;
}

bool TRDDexul::ChoisirStation() {
  int station;
  // A free number below the lowest station seen gives 0, otherwise the PC takes the one above the
  // highest. Example: stations 2 to 5 give station 0 and a count of 6; stations 0 to 3 give
  // station 4 and a count of 5.
  if (dexul_->Min != 0) {
    station = 0;
    dexul_->Min = 0;
  } else {
    station = dexul_->Max + 1;
  }
  // The login tells the station count in one digit: 48 at most.
  int nombre = std::max(dexul_->Max, station) - dexul_->Min + 1;
  if (station >= DEXUL_NB_STATIONS || nombre >= DEXUL_NB_STATIONS) {
    if (TKalder* racine = dexul_->Racine())
      racine->Erreurs.Add(TraduireTexte("TDexul", "BusComplet",
                                        "Bus complet : aucun numéro de station n'est libre pour le PC !"));
    // The error stays in the root's list and no login follows.
    return false;
  }
  dexul_->Max = std::max(dexul_->Max, station);
  dexul_->Station = ChiffreBase(station);
  // The login is ESC, the PC's station digit, LF and the station-count digit; Resynchroniser sends
  // it again later.
  dexul_->TexteResync = std::string(1, ESC) + dexul_->Station + LF + ChiffreBase(nombre);
  return true;
}

bool TRDDexul::StationSuivante(int depuis) {
  // The first station from `depuis` up to Max that is not the PC's own becomes the destination;
  // past Max the result is false.
  for (int s = std::max(depuis, 0); s <= dexul_->Max && s < DEXUL_NB_STATIONS; ++s) {
    if (s == dexul_->NumeroStation()) continue;
    destination_ = s;
    return true;
  }
  return false;
}

void TRDDexul::Sonder() {
  Reponse.clear();
  // The identification probe is already in the bus envelope, so Emettre sends it unwrapped.
  SetCommande(std::string(1, SOH) + ChiffreBase(destination_) + dexul_->Station + "#" + STX + "50" + ETX + EOT);
}

bool TRDDexul::Finir() {
  // The request deletes itself, so callers must return this result without touching the request
  // again.
  Etat = ETAT_TERMINE;
  delete this;
  return true;
}

bool TRDDexul::Traiter(TCustomNoeud*) {
  if (Statut == reNoeudDetruit) {
    delete this;
    return true;
  }
  switch (Phase) {
    case Ecoute:
      // A failed listen or a full bus ends the detection; otherwise the login goes out.
      if (Statut != reAucune || complet_) return Finir();
      Phase = Connexion;
      SetCommande(dexul_->TexteResync);
      return false;
    case Connexion:
      Phase = Sondage;
      // The board's own timeouts go from 500 ms to 5 s for the probes.
      dexul_->TimeOut1 = dexul_->TimeOut2 = 5000;
      if (!StationSuivante(dexul_->Min)) return Finir();
      Sonder();
      return false;
    case Sondage:
      break;
  }
  TKalder* racine = dexul_->Racine();
  // A station already made is skipped, and a failed or short answer reports the station absent.
  if (Statut == reAucune && Reponse.size() >= 6 && !dexul_->Stations[size_t(destination_)]) {
    // STX, the identification, ETX; whatever follows ETX is not part of it.
    std::string identification = Reponse.substr(1, Reponse.find(ETX, 1) - 1);
    TNoeud* station;
    // Example: the NAK fallback's answer gives "GORVEX Vxx 121099" and so a TGorvex node.
    if (StartsText("GORVEX", identification))
      station = CreerNoeud<TGorvex>(racine, dexul_, identification, destination_);
    else
      station = CreerNoeud<TOrluUniversel>(racine, dexul_, identification, destination_);
    dexul_->AjouterEnfant(station);
    // Recorded so that later answers from that station reach its node.
    dexul_->Stations[size_t(destination_)] = station;
  } else if (racine) {
    racine->Notifier(dexul_, evStationAbsente, IntToStr(destination_));
  }
  // Probing moves on past the current destination until Max.
  if (!StationSuivante(destination_ + 1)) return Finir();
  Sonder();
  return false;
}
