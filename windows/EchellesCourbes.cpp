/*
 * The arithmetic of the curve axes: splits a maximum into a power of ten and a mantissa, gives the
 * multiplier that brings a curve into the reference curve's decade, and rounds a zoomed range's
 * fifth to a step of 1, 2, 5 or 10 times a power of ten.
 */
#include "windows/EchellesCourbes.h"

#include <cmath>

TEchelle EchelleDe(double maximum) {
  double m = std::fabs(maximum);
  if (m == 0.0 || !std::isfinite(m)) m = 0.1;
  // Example: 350 gives p = 100 and q = 3.5.
  double p = std::pow(10.0, std::floor(std::log10(m)));
  return TEchelle{p, m / p};
}

double Multiplicateur(const TEchelle& reference, const TEchelle& courbe) {
  // A larger curve mantissa costs one more decade: reference 3.5 x 100 and curve 7 x 10 give 100 /
  // 10 / 10 = 1.
  double f = reference.Mantisse < courbe.Mantisse ? 10.0 : 1.0;
  return reference.Puissance / courbe.Puissance / f;
}

std::optional<double> IncrementZoom(double minimum, double maximum) {
  static constexpr double t[] = {0, 1, 2, 2, 2, 5, 5, 5, 5, 5, 10};
  double s = std::fabs(maximum - minimum) / 5.0;
  if (!(s > 0.0) || !std::isfinite(s)) return std::nullopt;
  double p = std::pow(10.0, std::floor(std::log10(s)));
  // Rounding halves to even, as the increments were always computed.
  int k = int(std::nearbyint(s / p));
  if (k < 0) k = 0;
  if (k > 10) k = 10;
  return t[k] * p;
}
