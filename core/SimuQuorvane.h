#pragma once
// A whole remote installation behind a modem: the concentrator (station 0),
// stations 1 to 6 and a sub-module on each of them. Every station and
// sub-module is a plain simulated device; the concentrator routes the frames
// of its envelope to them and wraps their replies.
#include <array>
#include <string>

#include "core/Simulateurs.h"

class TSimuModemQuorvane : public TSimu {
public:
  static constexpr int NB_STATIONS = 6;
  // The maker's texts: the controller behind station 1 is not the model
  // behind the others.
  static const std::string IDENTITE_SOUS_MODULE_1;
  static const std::string IDENTITE_SOUS_MODULE;

  explicit TSimuModemQuorvane(TKalder* racine);
  void Recevoir(const std::string& trame) override;

  // Station 0 to 6; null outside.
  TSimu* Station(int numero) const;
  // The sub-module of station 1 to 6; null outside.
  TSimu* SousModule(int numero) const;

  // The concentrator's call identity, taken from the number dialled.
  std::string IdentiteAppel;

private:
  std::array<TSimu*, NB_STATIONS + 1> stations_{};
  std::array<TSimu*, NB_STATIONS + 1> sousModules_{};
};
