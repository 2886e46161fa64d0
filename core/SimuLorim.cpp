#include "core/SimuLorim.h"

#include <algorithm>

#include "core/Detection.h"
#include "core/Lorim.h"
#include "core/Requetes.h"
#include "core/Utils.h"
#include "platform/rtl/Numbers.h"
#include "platform/win/Timers.h"

namespace {

constexpr int kTicksConfiguration = 20;

// One CAN frame as the board echoes it: STX, its buffer level, the
// identifier, the length 8, the data, EOT.
std::string Trame(const std::string& identifiant, const std::string& donnees) {
  std::string texte = std::string(1, STX) + "07" + identifiant + "8";
  for (char c : donnees) texte += IntToHex(uint8_t(c), 2);
  return texte + EOT;
}

std::string Masque(const std::array<bool, TSimuAscenseur::NB_NIVEAUX>& appels) {
  std::string octets(8, '\0');
  for (int n = 0; n < TSimuAscenseur::NB_NIVEAUX; ++n)
    if (appels[size_t(n)]) octets[size_t(n / 8)] = char(uint8_t(octets[size_t(n / 8)]) | (1 << (n % 8)));
  return octets;
}

}  // namespace

const std::string TSimuLorim::IDENTITE = "LORIM-V03 120302";

TSimuLorim::TSimuLorim(TKalder* owner, const std::string& nom) : TSimu(owner, IDENTITE) {
  size_t deuxPoints = nom.rfind(':');
  int nombre = 3;
  if (deuxPoints != std::string::npos && TryStrToInt(nom.substr(deuxPoints + 1), nombre))
    nombre = std::clamp(nombre, 1, NB_ASCENSEURS_MAX);
  for (int i = 0; i < nombre; ++i) {
    auto* ascenseur = new TSimuAscenseur(owner);
    // The lifts start apart, so that they do not move as one.
    ascenseur->Niveau = (i * 3) % TSimuAscenseur::NB_NIVEAUX;
    Ascenseurs.push_back(ascenseur);
  }
  Timer->SetEnabled(true);
}

TSimuLorim::~TSimuLorim() {
  for (TSimuAscenseur* a : Ascenseurs) delete a;
}

std::string TSimuLorim::Configuration(int i, int k) const {
  static const char* const types[3] = {"30", "32", "33"};
  std::string donnees(8, '\0');
  if (k == 0) donnees[2] = char(0x10 + i);  // the CAN address byte: group 1
  if (k == 1) donnees[0] = char(0x7F);      // up from floors 0 to 6
  if (k == 2) donnees[0] = char(0xFE);      // down from floors 1 to 7
  return Trame(types[k] + std::string(1, ChiffreHexa(i)), donnees);
}

std::string TSimuLorim::Trafic(int i) const {
  const TSimuAscenseur& a = *Ascenseurs.at(size_t(i));
  const std::string l(1, ChiffreHexa(i));
  std::string trafic;
  std::string etat(8, '\0');
  etat[1] = char(a.Niveau);
  if (a.EtatMouvement == 1 && a.Cible >= 0 && a.Cible != a.Niveau) {
    bool monte = a.Cible > a.Niveau;
    etat[0] = char(monte ? 0x40 : 0x20);  // running
    etat[4] = char(monte ? 0x10 : 0x20);  // arrow
  }
  if (a.PorteOuverte) etat[5] = char(0x01);
  etat[6] = char(a.CodeDefaut & 127);
  // The first digit "A" keeps these identifiers apart from "010", the
  // status of a bus with a single lift.
  trafic += Trame("A0" + l, etat) + Trame("A1" + l, Masque(a.AppelsCabine));
  // The group's landing calls, as this lift holds them.
  trafic += Trame("A6" + l, Masque(a.AppelsMontee)) + Trame("A7" + l, Masque(a.AppelsDescente));
  return trafic;
}

void TSimuLorim::SurTimer() {
  if (Flux && Puits) {
    bool configuration = tick_ % kTicksConfiguration == 0;
    // The group keeps the landing calls some lift still holds, then each
    // lift sets its own.
    std::array<bool, TSimuAscenseur::NB_NIVEAUX> montee{}, descente{};
    for (const TSimuAscenseur* a : Ascenseurs)
      for (size_t n = 0; n < montee.size(); ++n) {
        montee[n] = montee[n] || a->AppelsMontee[n];
        descente[n] = descente[n] || a->AppelsDescente[n];
      }
    Reponse += Trame("A80", Masque(montee)) + Trame("A90", Masque(descente));
    // Configuration frames by kind, the lifts taking turns, as on the bus.
    for (int k = 0; configuration && k < 3; ++k)
      for (int i = 0; i < int(Ascenseurs.size()); ++i) Reponse += Configuration(i, k);
    for (int i = 0; i < int(Ascenseurs.size()); ++i) Reponse += Trafic(i);
  }
  ++tick_;
  TSimu::SurTimer();
}

void TSimuLorim::Recevoir(const std::string& trame) {
  if (trame.find(XON) != std::string::npos) Flux = true;
  if (trame.find(XOFF) != std::string::npos) Flux = false;
  bool appel = trame.compare(1, 2, "3B") == 0 || trame.compare(1, 2, "36") == 0 || trame.compare(1, 2, "37") == 0;
  if (trame.size() == 22 && trame.front() == STX && trame.back() == EOT && appel) {
    // A call on the bus: 3BL8 (car), 36L8 (landing up), 37L8 (landing down).
    int i = ValeurHexa(trame[3]);
    int64_t bits = 0;
    for (int b = 7; b >= 0; --b) {
      int haut = ValeurHexa(trame[size_t(5 + 2 * b)]), bas = ValeurHexa(trame[size_t(6 + 2 * b)]);
      if (haut < 0 || bas < 0) return;
      bits = (bits << 8) | (haut * 16 + bas);
    }
    if (i < 0 || i >= int(Ascenseurs.size())) return;
    TSimuAscenseur& a = *Ascenseurs[size_t(i)];
    for (int n = 0; n < 64; ++n) {
      if (!((bits >> n) & 1)) continue;
      size_t niveau = size_t(n % TSimuAscenseur::NB_NIVEAUX);
      if (trame.compare(1, 2, "3B") == 0) a.AppelsCabine[niveau] = true;
      else if (trame.compare(1, 2, "36") == 0) a.AppelsMontee[niveau] = true;
      else if (trame.compare(1, 2, "37") == 0) a.AppelsDescente[niveau] = true;
    }
    return;
  }
  if (trame.find(STX) == std::string::npos) return;  // the echo switches alone
  TSimu::Recevoir(trame);
}
