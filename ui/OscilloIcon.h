#pragma once
// A small animated oscilloscope trace, drawn as a sign that something is
// going on (a line being scanned): two periods of a slightly squared sine
// scrolling over a grid, one column per step.
#include "platform/forms/Graphics.h"
#include "platform/rtl/Components.h"

class TOscilloIcon : public TComponent {
public:
  explicit TOscilloIcon(TComponent* owner);

  // Fraction of a step not taken yet, in [0, 1).
  double Phase = 0;
  // Whole steps taken; PaintTo keeps it below the width it paints.
  int Steps = 0;
  TColor BackgroundColor = clBlack;
  TColor GridColor = 0x008000;
  TColor TraceColor = 0xFFFFFF;
  // Pixels between grid lines.
  int GridSpacing = 3;

  // Moves the trace on by `pas` steps (fractions add up); true when at
  // least one whole step was taken, i.e. the trace needs painting again.
  bool Advance(double pas);
  // Background, grid and trace inside `r`.
  void PaintTo(TCanvas& canvas, const TRect& r);
};
