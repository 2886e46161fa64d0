/*
 * Copies a captured curve's scaling and time settings into the series, with its points, and turns
 * the shown Y values back into raw samples for saving.
 */
#include "windows/KalderSeries.h"

#include <vector>

void TKalderSeries::Charger(const TCourbeCapture& c) {
  Unite = c.Unite;
  Zero = c.Zero;
  Ratio = c.Ratio;
  OrigineTemps = c.OrigineTemps;
  Cadence = c.Cadence;
  UniteTemps = c.UniteTemps;
  SetTitle(c.Titre);
  std::vector<double> x(c.Bruts.size()), y(c.Bruts.size());
  for (size_t k = 0; k < c.Bruts.size(); ++k) {
    x[k] = c.X(k);
    y[k] = c.Y(k);
  }
  SetValues(std::move(x), std::move(y));
}

TCourbeCapture TKalderSeries::Capture() const {
  TCourbeCapture c;
  c.Titre = Title();
  c.Unite = Unite;
  c.Zero = Zero;
  c.Ratio = Ratio;
  c.OrigineTemps = OrigineTemps;
  c.Cadence = Cadence;
  c.UniteTemps = UniteTemps;
  c.Bruts.reserve(YValues().size());
  // Each shown value goes back to a raw sample as y*Ratio+Zero: with Ratio 2 and Zero 10, a shown
  // 5 gives 20.
  for (double y : YValues()) c.Bruts.push_back(y * Ratio + Zero);
  return c;
}
