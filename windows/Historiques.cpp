/*
 * Holds the single history client pointer, null until DefinirHistorique sets it.
 */
#include "windows/Historiques.h"

namespace {
THistoriqueFenetres* historique = nullptr;
}

THistoriqueFenetres* Historique() { return historique; }
void DefinirHistorique(THistoriqueFenetres* h) { historique = h; }
