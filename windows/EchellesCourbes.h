#pragma once
// The arithmetic of the curve window's axes: the decade of each curve (so
// that curves are drawn in the decade of the reference curve) and the
// increment of an axis after a zoom.
#include <optional>

// A value m as p x q, p a power of ten and q in [1, 10).
struct TEchelle {
  double Puissance = 1.0;  // p
  double Mantisse = 1.0;   // q
};

// The scale of an axis whose largest value is `maximum`. 0 counts as 0.1
// and a negative maximum by its size, so the scale is always defined.
TEchelle EchelleDe(double maximum);

// The multiplier that draws a curve of scale `courbe` in the decade of the
// reference curve.
double Multiplicateur(const TEchelle& reference, const TEchelle& courbe);

// The increment of an axis from `minimum` to `maximum`: a fifth of the range
// rounded to 1, 2, 5 or 10 times a power of ten. None when the range is
// empty or not finite: the axis keeps its increment.
std::optional<double> IncrementZoom(double minimum, double maximum);
