/*
 * Moves the trace on by whole and fractional steps, and paints a grid with a scrolling sine curve
 * over it.
 */
#include "ui/OscilloIcon.h"

#include <cmath>
#include <numbers>
#include <vector>

TOscilloIcon::TOscilloIcon(TComponent* owner) : TComponent(owner) {}

bool TOscilloIcon::Advance(double pas) {
  double entier = std::trunc(pas);
  Steps += int(entier);
  Phase += pas - entier;
  if (Phase >= 1) {
    Phase -= 1;
    Steps += 1;
    return true;
  }
  // A step of 1 or more always needs a repaint, even when the fraction does not carry over. For
  // example, 0.6 and then 0.6 leaves Phase at 0.2 and returns true only on the second call.
  return pas >= 1;
}

void TOscilloIcon::PaintTo(TCanvas& canvas, const TRect& r) {
  const int w = r.Width();
  const int h = r.Height();
  if (w <= 0 || h <= 0) return;
  Steps %= w;

  canvas.Brush.Color = BackgroundColor;
  canvas.Brush.Style = bsSolid;
  canvas.FillRect(r);

  canvas.Pen.Color = GridColor;
  canvas.Pen.Style = psSolid;
  canvas.Pen.Width = 1;
  const int espace = GridSpacing > 0 ? GridSpacing : 1;
  for (int x = (w % espace) / 2; x < w; x += espace) {
    canvas.MoveTo(r.Left + x, r.Top);
    canvas.LineTo(r.Left + x, r.Top + h - 1);
  }
  for (int y = (h % espace) / 2; y < h; y += espace) {
    canvas.MoveTo(r.Left, r.Top + y);
    canvas.LineTo(r.Left + w - 1, r.Top + y);
  }

  canvas.Pen.Color = TraceColor;
  // This makes the main term run through two periods across w columns: with w = 100, i from 0 to
  // 99 covers almost 4π.
  const double k = 4 * std::numbers::pi / w;
  std::vector<TPoint> trace;
  trace.reserve(size_t(w));
  for (int i = 0; i < w; ++i) {
    double x = double(Steps + i);
    double niveau = 0.5 * (std::sin(x * k) + 0.13 * std::sin(3 * x * k)) + 1.0;
    trace.push_back({r.Left + i, r.Top + int(std::trunc(niveau * (h / 2)))});
  }
  canvas.Polyline(trace);
}
