/*
 * Ajouter grows one buffer from a start byte to an end byte, then hands the whole frame out.
 */
#include "core/DecoupeurTrames.h"

#include <utility>

TDecoupeurTrames::TDecoupeurTrames(char debut, std::string fins, size_t longueurMax)
    : debut_(debut), fins_(std::move(fins)), longueurMax_(longueurMax) {}

bool TDecoupeurTrames::Ajouter(char c, std::string& trame) {
  if (c == debut_) {
    tampon_.assign(1, c);
    return false;
  }
  if (tampon_.empty()) return false;
  tampon_ += c;
  if (fins_.find(c) != std::string::npos) {
    trame.clear();
    trame.swap(tampon_);
    return true;
  }
  // An over-long frame is dropped, and later bytes are ignored until the next start byte.
  if (tampon_.size() > longueurMax_) tampon_.clear();
  return false;
}
