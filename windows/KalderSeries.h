#pragma once
// A curve of the curve window: a line series that knows how its points came
// from a measure's raw samples, so they can be saved as raw samples again.
#include <string>

#include "platform/chart/Chart.h"
#include "windows/EchellesCourbes.h"
#include "windows/FichiersCapture.h"

class TKalderSeries : public TFastLineSeries {
public:
  using TFastLineSeries::TFastLineSeries;

  std::string Unite;
  double Zero = 0.0;
  double Ratio = 1.0;
  double OrigineTemps = 0.0;
  double Cadence = 1.0;
  std::string UniteTemps;
  TEchelle EchelleX;
  TEchelle EchelleY;

  // Takes the description and the points of a captured curve.
  void Charger(const TCourbeCapture& courbe);
  // The curve as raw samples, for a capture file.
  TCourbeCapture Capture() const;
};
