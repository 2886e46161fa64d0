/*
 * Simulates the telephone-dialled unit, choosing the reply by frame length alone: 4 characters get
 * the ring reply, 6 the access code, 5 a register read, 9 a register write followed by its
 * read-back, and any other length the unknown reply. The reply waits in Reponse until the timer,
 * started by each frame, hands it to Puits one character per tick.
 */
#include "SimuQel.h"

#include <cstdio>

#include "platform/win/Timers.h"

const std::string TSimuQel::REPONSE_SONNERIE = "12345678020340";
const std::string TSimuQel::REPONSE_CODE = "195671380216";
const std::string TSimuQel::REPONSE_INCONNUE = "410803471797";

namespace {

// Three decimal digits at `debut`, or -1.
int Registre(const std::string& trame, size_t debut) {
  // Needs three characters that are all decimal digits, else -1; for example "x042" read from 1
  // gives 42.
  if (debut + 3 > trame.size()) return -1;
  int valeur = 0;
  for (size_t i = debut; i < debut + 3; ++i) {
    if (trame[i] < '0' || trame[i] > '9') return -1;
    valeur = valeur * 10 + (trame[i] - '0');
  }
  return valeur;
}

}  // namespace

TSimuQel::TSimuQel(TKalder* racine) : TSimu(racine, "QEL") {}

int32_t TSimuQel::BitRegistre(int registre) {
  // The unit has no register 54 of its own: register 255 stands for it.
  return (registre == 255 ? 54 : registre) * 8;
}

void TSimuQel::Recevoir(const std::string& trame) {
  if (!DefinitionChargee) ChargerDefinition();
  auto lecture = [this](int registre) {
    char texte[16];
    // The "%.4d" pads the byte to four digits, so a byte of 7 gives "#0007*".
    std::snprintf(texte, sizeof texte, "#%.4d*", LireOctet(BitRegistre(registre)));
    return std::string(texte);
  };
  int registre = Registre(trame, 1);
  switch (trame.size()) {
    case 4:
      Reponse = REPONSE_SONNERIE;
      break;
    case 5:
      Reponse = registre >= 0 ? lecture(registre) : REPONSE_INCONNUE;
      break;
    case 6:
      Reponse = REPONSE_CODE;
      break;
    case 9: {
      int valeur = Registre(trame, 5);
      // A value above 255 cannot fit a byte, so it gets the unknown reply and nothing is written.
      if (registre < 0 || valeur < 0 || valeur > 255) {
        Reponse = REPONSE_INCONNUE;
        break;
      }
      EcrireOctet(BitRegistre(registre), uint8_t(valeur));
      Reponse = lecture(registre);
      break;
    }
    default:
      Reponse = REPONSE_INCONNUE;
      break;
  }
  Timer->SetEnabled(true);
}

void TSimuQel::SurTimer() {
  // One tone at a time, as the unit plays them.
  if (Puits && !Reponse.empty()) Puits(1);
}
