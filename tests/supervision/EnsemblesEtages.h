#pragma once
// A floor set written as its bytes, for the supervision tests' tables.
#include <initializer_list>

#include "supervision/EtatsAscenseur.h"

inline TEnsembleEtages E(std::initializer_list<int> octets) {
  TEnsembleEtages e;
  for (int o : octets) e.Octets += char(o);
  return e;
}
