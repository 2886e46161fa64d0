#include "SimuQuorvane.h"

#include "core/Detection.h"
#include "core/Kalder.h"
#include "core/Requetes.h"
#include "core/Utils.h"
#include "platform/win/Timers.h"

const std::string TSimuModemQuorvane::IDENTITE_SOUS_MODULE_1 = "Orve-V02 16/01/2003";
const std::string TSimuModemQuorvane::IDENTITE_SOUS_MODULE = "Talis-V01 05/02/2002";

namespace {

const std::string kPrefixeStation0 = "ZRT-V02 16/12/02 - ";

}  // namespace

TSimuModemQuorvane::TSimuModemQuorvane(TKalder* racine) : TSimu(racine, "TModemQuorvane") {
  // Owned here, so that they go (and save their images) with the installation.
  for (int s = 0; s <= NB_STATIONS; ++s) {
    std::string identite = s == 0 ? kPrefixeStation0 : s == 1 ? "ZRW-V02 010103" : "ZRV-V02 010103";
    stations_[size_t(s)] = new TSimu(racine, identite);
    InsertComponent(stations_[size_t(s)]);
    stations_[size_t(s)]->AdresseBus = s;
    if (s == 0) continue;
    sousModules_[size_t(s)] = new TSimu(racine, s == 1 ? IDENTITE_SOUS_MODULE_1 : IDENTITE_SOUS_MODULE);
    InsertComponent(sousModules_[size_t(s)]);
    sousModules_[size_t(s)]->AdresseBus = s;
  }
}

TSimu* TSimuModemQuorvane::Station(int numero) const {
  return numero >= 0 && numero <= NB_STATIONS ? stations_[size_t(numero)] : nullptr;
}

TSimu* TSimuModemQuorvane::SousModule(int numero) const {
  return numero >= 1 && numero <= NB_STATIONS ? sousModules_[size_t(numero)] : nullptr;
}

void TSimuModemQuorvane::Recevoir(const std::string& trame) {
  if (IdentiteAppel.empty()) {
    std::string numero = Racine() ? Racine()->NumeroCompose : std::string();
    IdentiteAppel = numero.size() > 8 ? numero.substr(numero.size() - 8) : numero;
    IdentiteAppel.insert(0, 8 - IdentiteAppel.size(), '0');
    stations_[0]->Identite = kPrefixeStation0 + IdentiteAppel;
  }
  std::string t = !trame.empty() && trame[0] == XOFF ? trame.substr(1) : trame;
  Reponse = std::string(1, NAK);
  // SOH, station digit, "F#", the frame from STX to ETX, EOT.
  if (t.size() > 2 && t[0] == SOH && t[1] >= '0' && t[1] <= char('0' + NB_STATIONS)) {
    int station = t[1] - '0';
    // The second digit of the command tells the sub-module's frames; station
    // 0 has none, and a frame for it there is refused like any bad frame.
    TSimu* destinataire = t.size() > 6 && t[6] != '0' ? SousModule(station) : Station(station);
    if (destinataire) {
      std::string reponse = destinataire->Repondre(t.size() > 5 ? t.substr(4, t.size() - 5) : std::string());
      Reponse = reponse.empty() ? std::string()
                                : std::string(1, SOH) + "F" + ChiffreHexa(station) + "*" + reponse + EOT;
    }
  }
  Timer->SetEnabled(true);
}
