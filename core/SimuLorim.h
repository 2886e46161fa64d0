#pragma once
// An installation on a CAN bus behind the PC-CAN board, for running the
// program without one: the board answers as "LORIM-V03 120302", and while
// its bus echo is on (XON) every lift of the bus broadcasts its state ten
// times a second as CAN frames, its configuration every two seconds; car
// and landing calls sent on the bus are answered. Each lift moves as the
// bus station's lift simulator does.
#include <string>
#include <vector>

#include "core/SimulateursBus.h"

class TSimuLorim : public TSimu {
public:
  static const std::string IDENTITE;
  static constexpr int NB_ASCENSEURS_MAX = 8;

  // A name ending in ":" and a number sets the lift count (3 by default).
  TSimuLorim(TKalder* owner, const std::string& nom);
  ~TSimuLorim() override;

  void Recevoir(const std::string& trame) override;
  void SurTimer() override;

  // The frames lift `i` broadcasts now: status, car calls, landing calls.
  // Lift i has the identifier digit i.
  std::string Trafic(int i) const;
  // Its configuration frame `k`: served (with the CAN address byte
  // 0x10 + i: every lift in group 1), up, down.
  std::string Configuration(int i, int k) const;

  bool Flux = false;
  std::vector<TSimuAscenseur*> Ascenseurs;

private:
  int tick_ = 0;
};
