/*
 * Holds one process-wide context in a function-local static: set by DefinirContexteFenetres, read
 * by ContexteFenetres.
 */
#include "windows/ContexteFenetres.h"

namespace {
TContexteFenetres& Contexte() {
  static TContexteFenetres contexte;
  return contexte;
}
}  // namespace

void DefinirContexteFenetres(TContexteFenetres contexte) { Contexte() = std::move(contexte); }
const TContexteFenetres& ContexteFenetres() { return Contexte(); }
