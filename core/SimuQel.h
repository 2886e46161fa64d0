#pragma once
// The telephone-dialled unit on a voice call: frames are tone strings told
// apart by their length, and the reply comes back one tone per tick.
#include <string>

#include "core/Simulateurs.h"

class TSimuQel : public TSimu {
public:
  // What the unit answers: the ring, the access code, anything unknown.
  static const std::string REPONSE_SONNERIE;
  static const std::string REPONSE_CODE;
  static const std::string REPONSE_INCONNUE;

  explicit TSimuQel(TKalder* racine);
  void Recevoir(const std::string& trame) override;
  void SurTimer() override;

  // The byte the unit keeps in a register.
  static int32_t BitRegistre(int registre);
};
