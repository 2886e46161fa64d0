#pragma once
// The chart component: line series on a left and a bottom axis, a title, a
// key of the series' names, a zoom rectangle dragged with the mouse, and the
// chart printed, saved as a bitmap or copied to the clipboard. A control of
// the forms layer: form files create it by its class name "TChart" (series
// "TFastLineSeries", which name their chart with ParentChart).
//
// The series keep every value; what is drawn is a minimum/maximum per pixel
// column of what the axes show, so a long series repaints as fast as a short
// one.
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/forms/Controls.h"

class TChart;
class TChartView;

// A list of values and the factor they are drawn with.
class TFastLineSeries : public TComponent {
public:
  explicit TFastLineSeries(TComponent* owner);
  // Leaves its chart.
  ~TFastLineSeries() override;

  TChart* ParentChart() const { return chart_; }
  // Joins a chart (leaving the one it was on); null takes it off.
  void SetParentChart(TChart* chart);

  int Count() const { return int(y_.size()); }
  // A point; AddY puts it at the next index on the X axis.
  void AddXY(double x, double y);
  void AddY(double y) { AddXY(double(x_.size()), y); }
  void Clear();
  // Many points at once.
  void SetValues(std::vector<double> x, std::vector<double> y);
  // The values of another series (not its look).
  void AssignValues(const TFastLineSeries& source);
  double XValue(int i) const { return x_.at(size_t(i)); }
  double YValue(int i) const { return y_.at(size_t(i)); }
  const std::vector<double>& XValues() const { return x_; }
  const std::vector<double>& YValues() const { return y_; }
  // Of the values as stored (no multiplier); 0 when empty.
  double MinXValue() const;
  double MaxXValue() const;
  double MinYValue() const;
  double MaxYValue() const;

  // Values are drawn multiplied by these.
  double XMultiplier() const { return multX_; }
  double YMultiplier() const { return multY_; }
  void SetXMultiplier(double m);
  void SetYMultiplier(double m);
  // Whether X values stay in increasing order (AddXY then inserts in place);
  // an XY curve keeps its points in the order given.
  bool XSorted = true;

  const std::string& Title() const { return title_; }
  void SetTitle(const std::string& title);
  TColor SeriesColor() const { return color_; }
  void SetSeriesColor(TColor color);
  int LineWidth() const { return width_; }
  void SetLineWidth(int width);
  bool Active() const { return active_; }
  void SetActive(bool active);

  const TPropertyTable& Properties() const;

private:
  friend class TChart;
  void Changed(bool data);
  TChart* chart_ = nullptr;
  std::vector<double> x_, y_;
  double minY_ = 0, maxY_ = 0;
  double multX_ = 1, multY_ = 1;
  std::string title_;
  TColor color_ = clDefault;
  int width_ = 1;
  bool active_ = true;
};

class TChartAxis {
public:
  bool Automatic() const { return automatic_; }
  void SetAutomatic(bool automatic);
  // The range shown: set by SetMinMax, or from the series when automatic.
  double Minimum() const;
  double Maximum() const;
  void SetMinMax(double minimum, double maximum);
  // Distance between labels; 0 lets the chart choose.
  double Increment() const { return increment_; }
  void SetIncrement(double increment);
  const std::string& Title() const { return title_; }
  void SetTitle(const std::string& title);
  bool Visible() const { return visible_; }
  void SetVisible(bool visible);
  // Moves the range by `delta` (the axis stops being automatic; UndoZoom
  // brings it back).
  void Scroll(double delta);
  // Value at a pixel of the chart's client area, and back, as the chart is
  // drawn now (an animated zoom on its way draws a range between two).
  double CalcPosPoint(int pixel) const;
  int CalcPosValue(double value) const;

private:
  friend class TChart;
  TChartAxis(TChart* chart, bool horizontal) : chart_(chart), horizontal_(horizontal) {}
  TChart* chart_;
  bool horizontal_;
  bool automatic_ = true;
  double min_ = 0, max_ = 1;
  double autoMin_ = 0, autoMax_ = 1;
  double increment_ = 0;
  std::string title_;
  bool visible_ = true;
};

enum TLegendAlignment { laLeft, laRight, laTop, laBottom };

class TChart : public TWinControl {
public:
  explicit TChart(TComponent* owner);
  ~TChart() override;

  int SeriesCount() const { return int(series_.size()); }
  TFastLineSeries* Series(int index) const { return series_.at(size_t(index)); }
  // Same as series->SetParentChart(this).
  void AddSeries(TFastLineSeries* series) { series->SetParentChart(this); }
  void RemoveSeries(TFastLineSeries* series) { series->SetParentChart(nullptr); }
  // Frees every series of the chart.
  void FreeAllSeries();

  TChartAxis& LeftAxis() { return left_; }
  TChartAxis& BottomAxis() { return bottom_; }
  const TChartAxis& LeftAxis() const { return left_; }
  const TChartAxis& BottomAxis() const { return bottom_; }

  // The title's lines (none: no title).
  const std::vector<std::string>& TitleText() const { return title_; }
  void SetTitleText(std::vector<std::string> lines);

  bool LegendVisible() const { return legendVisible_; }
  void SetLegendVisible(bool visible);
  TLegendAlignment LegendAlignment() const { return legendAlignment_; }
  void SetLegendAlignment(TLegendAlignment alignment);
  // A click on a name of the key.
  TNotifyEvent OnClickLegend;

  // Zoom: a drag of the left button from top-left to bottom-right zooms to
  // the rectangle, a drag the other way undoes the zoom. OnMouseUp comes
  // before the zoom is applied, so a handler may CancelZoom.
  bool AllowZoom = true;
  // A zoom, a zoom by percent and its undoing are drawn in a few steps, the
  // curves with the axes; the axes hold their new ranges at once. A mouse
  // press ends the steps: what is measured is drawn at the scale it is read.
  bool AnimatedZoom = false;
  // An animated zoom is still on its way.
  bool Animating() const { return animating_; }
  void ZoomRect(const TRect& rect);
  // Back to the view before the first zoom or scroll.
  void UndoZoom();
  // Whether the view was zoomed or scrolled.
  bool Zoomed() const { return zoomed_; }
  // Drops the rectangle being dragged: the release will not zoom.
  void CancelZoom();
  // Shrinks (above 100) or widens the ranges shown around their centres.
  void ZoomPercent(double percent);
  // While the left button drags a rectangle: where it started (the mouse
  // is the other corner).
  bool Dragging() const { return dragging_; }
  TPoint DragStart() const { return dragStart_; }
  TNotifyEvent OnZoom;
  TNotifyEvent OnUndoZoom;

  // A picture repeated behind the chart.
  void SetBackImage(const TBitmap& picture);
  // The plot area, in client coordinates.
  TRect ChartRect() const;
  // A value as the axes label it.
  std::string FormatValue(double value) const;

  // The chart as it looks now, at its size.
  TBitmap Picture() const;
  // Draws the chart into a rectangle of a canvas (a printer's page).
  void PrintRect(TCanvas& canvas, const TRect& rect) const;
  // A Windows bitmap file, written whole or not at all; EFileError with
  // the system's reason when it cannot be.
  void SaveToBitmapFile(const std::string& fileName) const;
  void CopyToClipboardBitmap() const;

  const TPropertyTable& Properties() const override;
  QWidget* ClientWidget() const override;

  // The series or the axes changed: draw again (coalesced).
  void Changed();
  // Draws what changed now rather than on the next turn of the loop.
  void Refresh() const;

private:
  friend class TFastLineSeries;
  friend class TChartAxis;
  friend class TChartView;
  void Attach(TFastLineSeries* series);
  void Detach(TFastLineSeries* series);
  void UpdateAutomaticRanges();
  void UpdateView();
  void ReleaseAt(TPoint p);
  // Remembers the view UndoZoom goes back to.
  void SaveView();
  struct SavedAxes {
    bool autoX, autoY;
    double minX, maxX, minY, maxY;
  };
  // The ranges drawn now, and the steps from them to the axes' ranges.
  SavedAxes ShownAxes() const;
  std::pair<double, double> Shown(const TChartAxis& axis) const;
  void Animate(const SavedAxes& from);
  void FinishAnimation();

  TChartView* view_;
  std::vector<TFastLineSeries*> series_;
  TChartAxis left_{this, false};
  TChartAxis bottom_{this, true};
  std::vector<std::string> title_;
  bool legendVisible_ = true;
  TLegendAlignment legendAlignment_ = laTop;
  bool zoomed_ = false;
  bool dragging_ = false;
  bool zoomCancelled_ = false;
  TPoint dragStart_, dragEnd_;
  SavedAxes beforeZoom_{};
  SavedAxes animatedFrom_{};
  std::chrono::steady_clock::time_point animationStart_;
  bool animating_ = false;
  bool pending_ = false;
  bool updating_ = false;
};

// Makes TChart and TFastLineSeries known to form files; again is harmless.
void RegisterChartClasses();
