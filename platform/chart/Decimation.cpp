#include "platform/chart/Decimation.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

std::vector<TPointCourbe> DecimerCourbe(const std::vector<double>& xs, const std::vector<double>& ys,
                                        double multX, double multY, double xmin, double xmax, int largeur) {
  std::vector<TPointCourbe> out;
  size_t n = std::min(xs.size(), ys.size());
  if (n == 0 || multX == 0 || !(xmax > xmin)) return out;
  // Bounds in the series' own units (the multiplier may be negative).
  double a = xmin / multX, b = xmax / multX;
  if (a > b) std::swap(a, b);
  size_t debut = size_t(std::lower_bound(xs.begin(), xs.begin() + ptrdiff_t(n), a) - xs.begin());
  size_t fin = size_t(std::upper_bound(xs.begin(), xs.begin() + ptrdiff_t(n), b) - xs.begin());
  if (debut > 0) --debut;
  if (fin < n) ++fin;
  auto point = [&](size_t i) { return TPointCourbe{xs[i] * multX, ys[i] * multY}; };
  if (largeur < 1) largeur = 1;
  if (fin - debut <= size_t(largeur) * 4) {
    out.reserve(fin - debut);
    for (size_t i = debut; i < fin; ++i) out.push_back(point(i));
    return out;
  }
  out.reserve(size_t(largeur) * 4 + 8);
  double echelle = largeur / (xmax - xmin);
  // Column c ends where x reaches the next column's left edge; comparing
  // against that edge spares a division per point.
  size_t i = debut;
  while (i < fin) {
    double colonne = std::floor((xs[i] * multX - xmin) * echelle);
    double bord = (xmin + (colonne + 1) / echelle) / multX;
    size_t premier = i, bas = i, haut = i;
    for (++i; i < fin && (multX > 0 ? xs[i] < bord : xs[i] > bord); ++i) {
      if (ys[i] < ys[bas]) bas = i;
      if (ys[i] > ys[haut]) haut = i;
    }
    size_t dernier = i - 1;
    // In their order along the series, each once.
    size_t garder[] = {premier, std::min(bas, haut), std::max(bas, haut), dernier};
    size_t precedent = SIZE_MAX;
    for (size_t k : garder)
      if (k != precedent) {
        out.push_back(point(k));
        precedent = k;
      }
  }
  return out;
}
