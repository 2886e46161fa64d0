/*
 * Simulates a PC bus board, the stations on its bus and a lift behind each station. A frame
 * reaches the board's Recevoir, which answers a listening frame (XON) with a round of token
 * passing, answers frames for station 0 itself through Repondre, and hands frames for other
 * stations to that station's simulator or to its lift. An inner simulator reports a reply through
 * its Puits, which calls Relayer; Relayer drains the reply characters and appends them to the
 * board's own Reponse, wrapped in the bus traffic. The lift moves on every timer tick through a
 * four-state machine paced by DecompteMs.
 */
#include "SimulateursBus.h"

#include <algorithm>

#include "core/Detection.h"
#include "core/Dexul.h"
#include "core/Lorim.h"
#include "core/Requetes.h"
#include "core/Utils.h"
#include "platform/rtl/Numbers.h"
#include "platform/win/Timers.h"

namespace {

std::string Encadrer(const std::string& texte) { return std::string(1, STX) + texte + ETX; }

// The factory image of the lift's parameters (page 2) and measures (page 1).
constexpr size_t kTaillePage = 255;
// The page 2 byte that Avancer raises by one at each stop, wrapping from 255 to 0; it is saved
// with the image.
constexpr size_t kOctetCompteurArrets = 34;
// The page 1 byte that command 7 switches between 255 and 122.
constexpr size_t kOctetSecurites = 9;

// The motion timing: the time per floor, how long the door stays open, and the pause after it
// closes before the next target is chosen.
constexpr int kPasMs = 500;
constexpr int kArretMs = 2000;
constexpr int kFermetureMs = 1000;

}  // namespace

// ------------------------------------------------------------ TSimuAscenseur

const std::string TSimuAscenseur::MODELE = "AXIOR-V03 110203";

TSimuAscenseur::TSimuAscenseur(TKalder* owner, const std::string& nom) : TSimu(owner, nom) {
  // The lift moves whether anyone talks to it or not.
  Timer->SetEnabled(true);
}

// The factory bytes are set before TSimu::ChargerImage, so the image file can override them; every
// byte not set here stays 0.
void TSimuAscenseur::ChargerImage() {
  Page2.assign(kTaillePage, '\0');
  Page2[4] = char(7);     // top floor
  Page2[16] = char(255);  // floors served by the car
  Page2[19] = char(127);  // floors with an up call
  Page2[22] = char(254);  // floors with a down call
  TSimu::ChargerImage();
}

void TSimuAscenseur::ChargerDefinition() {
  TSimu::ChargerDefinition();
  if (Page1.size() > kOctetSecurites) Page1[kOctetSecurites] = char(255);  // every safety closed
}

void TSimuAscenseur::SurTimer() {
  TSimu::SurTimer();
  // The timer's interval serves as the elapsed time, so each tick takes exactly one interval off
  // DecompteMs.
  Avancer(int(Timer->Interval()));
}

bool TSimuAscenseur::AppelA(int niveau) const {
  // niveau must lie in 0..NB_NIVEAUX-1, since the arrays are indexed without a check.
  size_t n = size_t(niveau);
  return AppelsCabine[n] || AppelsMontee[n] || AppelsDescente[n];
}

void TSimuAscenseur::Recevoir(const std::string& trame) {
  size_t stx = trame.find(STX);
  // The command is the character right after STX; with no STX, or STX as the last character, it is
  // '\0' and the frame goes to the plain device.
  char commande = stx != std::string::npos && stx + 1 < trame.size() ? trame[stx + 1] : '\0';
  if (commande != '1' && commande != '4') {
    TSimu::Recevoir(trame);
    return;
  }
  PasCourbe = -1;
  // The reply replaces any pending one. Commande gets the frame from STX onward, so its argument
  // sits at offset 3.
  Reponse = commande == '1' ? EtatTexte() : Commande(trame.substr(stx));
  Timer->SetEnabled(true);
}

// Example: door closed, Niveau 2, Cible 5, no fault, no option gives a = 7 + 64 = 71 and b = 16 +
// 4 + 1 = 21. With Cible -1 (idle), neither the direction bits nor the travel bits are set. Bit n
// of each mask stands for floor n, so eight floors fit in one byte.
std::string TSimuAscenseur::EtatTexte() const {
  int a = PorteOuverte ? 1 : 7;
  if (CodeDefaut > 128) a += 8;
  if (Option) a += 16;
  int b = PorteOuverte ? (Cible == Niveau ? 192 : 0) : (Cible == Niveau ? 208 : 16);
  if (Cible >= 0) {
    if (Cible <= Niveau) a += 128;
    if (Cible >= Niveau) a += 64;
    if (Cible != Niveau) b += 4 + (Cible > Niveau ? 1 : 2);
  }
  int masques[3] = {0, 0, 0};
  for (int n = 0; n < NB_NIVEAUX; ++n) {
    if (AppelsCabine[size_t(n)]) masques[0] |= 1 << n;
    if (AppelsMontee[size_t(n)]) masques[1] |= 1 << n;
    if (AppelsDescente[size_t(n)]) masques[2] |= 1 << n;
  }
  std::string texte;
  for (int v : {Niveau, a, b, CodeDefaut, masques[0], masques[1], masques[2]}) texte += IntToHex(uint32_t(v), 2);
  return Encadrer(texte);
}

std::string TSimuAscenseur::Commande(const std::string& trame) {
  // STX "4x" nn ETX: the argument follows the two-digit command.
  int argument = OctetHexa(trame, 3);
  if (argument < 0) return {};
  // Bit 7 of the argument is ignored. Arguments 4 to 7 are switches, and any other value sets a
  // car call at argument % 8; for example, 12 calls floor 4. Floors 4 to 7 therefore cannot be
  // called by their own number.
  switch (argument % 128) {
    case 4: CodeDefaut = CodeDefaut == 31 ? 0 : 31; break;
    case 5: CodeDefaut = CodeDefaut == 132 ? 0 : 132; break;
    case 6: Option = !Option; break;
    case 7:
      if (Page1.size() > kOctetSecurites)
        Page1[kOctetSecurites] = char(uint8_t(Page1[kOctetSecurites]) < 255 ? 255 : 122);
      break;
    default: AppelsCabine[size_t(argument % NB_NIVEAUX)] = true; break;
  }
  return Encadrer("0");
}

// Nothing happens while the countdown stays at 0 or above; a state only changes once the countdown
// drops below zero. An idle lift with no call leaves DecompteMs negative, so the next tick finds
// the shuttle call at once.
void TSimuAscenseur::Avancer(int ms) {
  DecompteMs -= ms;
  if (DecompteMs >= 0) return;
  switch (EtatMouvement) {
    case 0: {
      Cible = -1;
      // The nearest call at or below the current floor wins; otherwise the highest call above it.
      // Example: at floor 3 with calls at 1 and 5, Cible is 1; with calls only at 5 and 6, Cible
      // is 6.
      for (int n = Niveau; n >= 0 && Cible < 0; --n)
        if (AppelA(n)) Cible = n;
      for (int n = NB_NIVEAUX - 1; n > Niveau && Cible < 0; --n)
        if (AppelA(n)) Cible = n;
      if (Cible >= 0) {
        EtatMouvement = 1;
        DecompteMs = kPasMs;
      } else if (Niveau == 0) {
        AppelsDescente[NB_NIVEAUX - 1] = true;  // an idle lift shuttles between the two ends
      } else {
        AppelsMontee[0] = true;
      }
      break;
    }
    case 1:
      DecompteMs = kPasMs;
      // The car stops at any floor that has a call, not only at Cible, and moves one floor per
      // kPasMs.
      if (AppelA(Niveau)) EtatMouvement = 2;
      else Niveau += Niveau < Cible ? 1 : -1;
      break;
    case 2:
      Cible = Niveau;
      AppelsCabine[size_t(Niveau)] = AppelsMontee[size_t(Niveau)] = AppelsDescente[size_t(Niveau)] = false;
      PorteOuverte = true;
      DecompteMs = kArretMs;
      EtatMouvement = 3;
      if (Page2.size() > kOctetCompteurArrets)
        Page2[kOctetCompteurArrets] = char(uint8_t(Page2[kOctetCompteurArrets]) + 1);
      break;
    default:
      PorteOuverte = false;
      DecompteMs = kFermetureMs;
      EtatMouvement = 0;
      break;
  }
}

// ----------------------------------------------------------------- TSimuK208

const std::string TSimuK208::IDENTITE = "DEXUL-V02 100103";
const std::string TSimuK208::IDENTITE_STATION = "GORVEX-V02 010103";

// The name only supplies the station count; the identity is always IDENTITE. For example, "K208:5"
// gives 5 stations and ":0" gives 1, while a name without a number keeps 3.
TSimuK208::TSimuK208(TKalder* owner, const std::string& nom) : TSimu(owner, IDENTITE) {
  size_t deuxPoints = nom.rfind(':');
  int nombre;
  if (deuxPoints != std::string::npos && TryStrToInt(nom.substr(deuxPoints + 1), nombre))
    NbStations = std::clamp(nombre, 1, NB_STATIONS_MAX);
  // The vectors hold one entry more than the station count, so each index is a station number;
  // entry 0 stays null, and deleting it in the destructor does nothing.
  Stations.assign(size_t(NbStations) + 1, nullptr);
  Ascenseurs.assign(size_t(NbStations) + 1, nullptr);
  for (int s = 1; s <= NbStations; ++s) {
    auto* station = new TSimu(owner, IDENTITE_STATION);
    auto* ascenseur = new TSimuAscenseur(owner);
    for (TSimu* simu : {static_cast<TSimu*>(station), static_cast<TSimu*>(ascenseur)}) {
      simu->AdresseBus = s;
      // Each Puits captures this board, which owns both inner simulators and deletes them in its
      // destructor.
      simu->Puits = [this, s, simu](int nombre) { Relayer(s, simu, nombre); };
    }
    Stations[size_t(s)] = station;
    Ascenseurs[size_t(s)] = ascenseur;
  }
}

TSimuK208::~TSimuK208() {
  for (TSimu* simu : Stations) delete simu;
  for (TSimu* simu : Ascenseurs) delete simu;
}

// For each station s, the token passed on is SOH, the digit of s + 1, the digit of s and ESC. The
// station that answers first sends SOH, '0', its digit, '*', the reply and EOT.
std::string TSimuK208::Trafic(int premier, int dernier, int repondant, const std::string& reponse) const {
  std::string trafic;
  for (int s = premier; s <= dernier; ++s) {
    if (s == repondant) trafic += std::string(1, SOH) + '0' + ChiffreBase(s) + '*' + reponse + EOT;
    trafic += std::string(1, SOH) + ChiffreBase(s + 1) + ChiffreBase(s) + ESC;
  }
  return trafic;
}

void TSimuK208::Relayer(int station, TSimu* simu, int nombre) {
  std::string reponse;
  // Exactly the announced number of characters is taken from the inner simulator. The reply is
  // appended after any traffic still pending, so several replies queue in order.
  for (int i = 0; i < nombre; ++i) reponse += simu->LireCaractere();
  Reponse += Trafic(0, NbStations, station, reponse);
  Timer->SetEnabled(true);
}

void TSimuK208::Recevoir(const std::string& trame) {
  if (trame.find(XON) != std::string::npos) {
    // Listening: a round of the token without anyone speaking.
    PasCourbe = -1;
    // The round runs from station 1 to the last station and ends with the token going from the
    // last station back to station 1. It replaces any pending reply.
    Reponse = Trafic(1, NbStations, -1, "") + SOH + '1' + ChiffreBase(NbStations) + ESC;
    Timer->SetEnabled(true);
    return;
  }
  if (trame.size() < 3 || trame[0] != SOH) {
    TSimu::Recevoir(trame);
    return;
  }
  // The station digit follows SOH. The inner frame runs from the first STX to the last ETX; a
  // station outside 0..NbStations, or a frame without that pair, gets no reply and the timer is
  // left alone.
  int station = ValeurChiffre(trame[1]);
  size_t stx = trame.find(STX), etx = trame.rfind(ETX);
  if (station < 0 || station > NbStations || stx == std::string::npos || etx == std::string::npos || etx < stx)
    return;  // nobody there to answer
  std::string interne = trame.substr(stx, etx - stx + 1);
  if (station == 0) {
    std::string reponse = Repondre(interne);
    // The board answers its own frames; an empty reply adds no traffic, but the timer still runs.
    if (!reponse.empty()) Reponse += Trafic(0, NbStations, 0, reponse);
    Timer->SetEnabled(true);
    return;
  }
  // The second command digit tells the station's own frames from its lift's.
  bool ascenseur = interne.size() > 2 && interne[2] != '0';
  (ascenseur ? static_cast<TSimu*>(Ascenseurs[size_t(station)]) : Stations[size_t(station)])->Recevoir(interne);
}
