/*
 * Implements the chart control on Qt Charts. TChartView holds the QChart, its two category axes,
 * the zoom rubber band, the animation timer and a TCourbesItem that draws the curves. Series and
 * axes report edits through TChart::Changed, which queues a single UpdateView. UpdateView
 * recomputes automatic ranges, rebuilds axis labels, gives each QLineSeries its name, pen and
 * visibility for the key, and hands the curves item pixel points computed from each series. Mouse
 * drags go from the view to ReleaseAt, which zooms or undoes. The zoom keeps the view from before
 * the first zoom and may animate between ranges through Shown.
 */
#include "platform/chart/Chart.h"

#include <QApplication>
#include <QBrush>
#include <QBuffer>
#include <QChart>
#include <QChartView>
#include <QClipboard>
#include <QGraphicsLayout>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QMouseEvent>
#include <QRubberBand>
#include <QTimer>
#include <QCategoryAxis>
#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/chart/CourbesItem.h"
#include "platform/chart/Decimation.h"
#include "platform/forms/Forms.h"
#include "platform/forms/Peers.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Text.h"


namespace {

// Colours given to series in turn, as chart tools do: dark enough to read on
// a light background.
constexpr TColor kPalette[] = {clRed, clGreen, clBlue, clFuchsia, clTeal, clOlive, clNavy, clMaroon,
                               clPurple, clGray, TColor(0x0080FF), TColor(0xA0A000)};

// A round step giving about `parts` labels over the range.
double NiceStep(double range, int parts) {
  // Zero, negative, NaN or infinite ranges fall back to a step of 1.
  if (!(range > 0) || !std::isfinite(range)) return 1;
  double raw = range / parts;
  double p = std::pow(10.0, std::floor(std::log10(raw)));
  double m = raw / p;
  // The mantissa is snapped to 1, 2, 5 or 10. For example, a range of 37 over 10 parts gives raw
  // 3.7, p 1 and m 3.7, so the step is 5.
  return (m < 1.5 ? 1 : m < 3.5 ? 2 : m < 7.5 ? 5 : 10) * p;
}

// Minimum drag, in pixels, for a rectangle to count as one.
constexpr int kMinDrag = 3;

// An animated zoom: its length and the time between its pictures.
constexpr std::chrono::milliseconds kAnimation{300};
// 300 ms at 15 ms per tick is about twenty redraws per zoom.
constexpr int kAnimationFrameMs = 15;

}  // namespace

// ----- the widget

class TChartView : public QChartView {
public:
  // The view owns the chart it is made with.
  explicit TChartView(TChart* owner) : QChartView(new QChart), owner_(owner), chart_(chart()) {
    setFrameShape(QFrame::NoFrame);
    setRenderHint(QPainter::Antialiasing, false);
    chart_->legend()->setAlignment(Qt::AlignTop);
    chart_->layout()->setContentsMargins(2, 2, 2, 2);
    chart_->setBackgroundRoundness(0);
    // Labels placed by the chart itself, at whole multiples of the
    // increment: a value axis adds the increment up and prints its rounding
    // errors ("-2.77556e-16" for 0).
    axisX_ = new QCategoryAxis;
    axisY_ = new QCategoryAxis;
    // Each label sits on its own value rather than between two boundaries, so the values
    // UpdateView appends are where the labels are drawn.
    for (QCategoryAxis* a : {axisX_, axisY_}) a->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    chart_->addAxis(axisX_, Qt::AlignBottom);
    chart_->addAxis(axisY_, Qt::AlignLeft);
    band_ = new QRubberBand(QRubberBand::Rectangle, viewport());
    animation_.setInterval(kAnimationFrameMs);
    // Each tick redraws at the interpolated ranges; the timer stops once UpdateView has cleared
    // animating_ after kAnimation has elapsed.
    QObject::connect(&animation_, &QTimer::timeout, this, [this] {
      owner_->Refresh();
      if (!owner_->Animating()) animation_.stop();
    });
    courbes_ = new TCourbesItem;
    courbes_->setParentItem(chart_);
    courbes_->setZValue(1000);  // over the grid, under nothing of the plot
  }

  QChart* Chart() const { return chart_; }
  // A hidden view hears of its size only when shown, and until then shows
  // the middle of a chart of another size: fitted before it is drawn into a
  // picture or onto a page.
  void FitChart() {
    // A synthetic resize is sent only when the viewport or chart size differs from the widget, so
    // QChartView resizes its chart and scene.
    if (viewport()->size() == size() && chart_->size() == size()) return;
    QResizeEvent resized(size(), viewport()->size());
    QCoreApplication::sendEvent(this, &resized);
  }
  QCategoryAxis* AxisX() const { return axisX_; }
  QCategoryAxis* AxisY() const { return axisY_; }
  TCourbesItem* Courbes() const { return courbes_; }
  void StartAnimation() { animation_.start(); }
  // Indexed in parallel with the owner's series_: Attach and Detach push and erase both at the
  // same index, and UpdateView pairs them by index.
  std::vector<QLineSeries*> lines;

protected:
  void resizeEvent(QResizeEvent* e) override {
    QChartView::resizeEvent(e);
    // Each resize asks for a redraw, since the plot area and the axis labels depend on the size.
    owner_->Changed();
  }
  void mousePressEvent(QMouseEvent* e) override {
    // Any press ends an animation, so what is read under the mouse matches the final ranges.
    owner_->FinishAnimation();
    // Other buttons, or a disabled or non-zooming chart, are still accepted but start no drag.
    if (e->button() == Qt::LeftButton && owner_->AllowZoom && owner_->Enabled()) {
      owner_->dragging_ = true;
      owner_->zoomCancelled_ = false;
      owner_->dragStart_ = owner_->dragEnd_ = TPoint{e->pos().x(), e->pos().y()};
      band_->setGeometry(QRect(e->pos(), QSize()));
      band_->show();
    }
    e->accept();
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    if (owner_->dragging_) {
      owner_->dragEnd_ = TPoint{e->pos().x(), e->pos().y()};
      // Normalized, so a drag up or left still shows a proper rectangle.
      band_->setGeometry(QRect(QPoint(owner_->dragStart_.X, owner_->dragStart_.Y), e->pos()).normalized());
    }
    e->accept();
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    // The band is hidden on every release; only a left release that ends a drag reaches ReleaseAt.
    band_->hide();
    if (e->button() == Qt::LeftButton && owner_->dragging_) owner_->ReleaseAt(TPoint{e->pos().x(), e->pos().y()});
    e->accept();
  }

private:
  TChart* owner_;
  QChart* chart_;
  QCategoryAxis* axisX_;
  QCategoryAxis* axisY_;
  QRubberBand* band_;
  TCourbesItem* courbes_;
  QTimer animation_;
};

// ----- series

TFastLineSeries::TFastLineSeries(TComponent* owner) : TComponent(owner) {}

// Detaching here removes the pointer from the chart's list and its QLineSeries before the object
// is gone.
TFastLineSeries::~TFastLineSeries() { SetParentChart(nullptr); }

void TFastLineSeries::SetParentChart(TChart* chart) {
  // Setting the same chart again does nothing, so a series is never attached twice.
  if (chart == chart_) return;
  if (chart_) chart_->Detach(this);
  chart_ = chart;
  if (chart_) chart_->Attach(this);
}

// With data true, the Y extremes are rescanned from all values; false is for look or multiplier
// changes and only redraws. The empty guard is needed because minmax_element returns end on an
// empty range.
void TFastLineSeries::Changed(bool data) {
  if (data) {
    auto [lo, hi] = std::minmax_element(y_.begin(), y_.end());
    minY_ = y_.empty() ? 0 : *lo;
    maxY_ = y_.empty() ? 0 : *hi;
  }
  if (chart_) chart_->Changed();
}

void TFastLineSeries::AddXY(double x, double y) {
  // An out-of-order X is inserted after any equal values. For example, x_ {0,1,2} with AddXY(1,5)
  // gives at=2 and x_ {0,1,1,2}. When X is not below the last value, or XSorted is false, the
  // point is appended.
  if (XSorted && !x_.empty() && x < x_.back()) {
    auto at = std::upper_bound(x_.begin(), x_.end(), x) - x_.begin();
    x_.insert(x_.begin() + at, x);
    y_.insert(y_.begin() + at, y);
  } else {
    x_.push_back(x);
    y_.push_back(y);
  }
  // The first point resets the extremes, so the 0 left by an empty series never widens the range.
  if (y_.size() == 1) minY_ = maxY_ = y;
  minY_ = std::min(minY_, y);
  maxY_ = std::max(maxY_, y);
  if (chart_) chart_->Changed();
}

void TFastLineSeries::Clear() {
  x_.clear();
  y_.clear();
  Changed(true);
}

void TFastLineSeries::SetValues(std::vector<double> x, std::vector<double> y) {
  // Both vectors are cut to the shorter length, so extra X or Y values are dropped.
  x.resize(std::min(x.size(), y.size()));
  y.resize(x.size());
  // Sorts an index permutation, so each Y follows its X. The stable sort keeps points with equal X
  // in the order given.
  if (XSorted && !std::is_sorted(x.begin(), x.end())) {
    std::vector<size_t> order(x.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return x[a] < x[b]; });
    std::vector<double> sx, sy;
    sx.reserve(x.size());
    sy.reserve(y.size());
    for (size_t i : order) {
      sx.push_back(x[i]);
      sy.push_back(y[i]);
    }
    x.swap(sx);
    y.swap(sy);
  }
  x_ = std::move(x);
  y_ = std::move(y);
  Changed(true);
}

void TFastLineSeries::AssignValues(const TFastLineSeries& source) {
  // Copies only the values; the multipliers, title, colour, width and XSorted stay as they are.
  if (&source == this) return;
  x_ = source.x_;
  y_ = source.y_;
  Changed(true);
}

double TFastLineSeries::MinXValue() const {
  if (x_.empty()) return 0;
  // When XSorted, the ends of the kept order are read directly; otherwise every value is scanned.
  return XSorted ? x_.front() : *std::min_element(x_.begin(), x_.end());
}
double TFastLineSeries::MaxXValue() const {
  if (x_.empty()) return 0;
  return XSorted ? x_.back() : *std::max_element(x_.begin(), x_.end());
}
double TFastLineSeries::MinYValue() const { return minY_; }
double TFastLineSeries::MaxYValue() const { return maxY_; }

void TFastLineSeries::SetXMultiplier(double m) {
  multX_ = m;
  Changed(false);
}
void TFastLineSeries::SetYMultiplier(double m) {
  multY_ = m;
  Changed(false);
}
void TFastLineSeries::SetTitle(const std::string& title) {
  title_ = title;
  Changed(false);
}
void TFastLineSeries::SetSeriesColor(TColor color) {
  color_ = color;
  Changed(false);
}
void TFastLineSeries::SetLineWidth(int width) {
  // A width below 1 is stored as 1.
  width_ = std::max(1, width);
  Changed(false);
}
void TFastLineSeries::SetActive(bool active) {
  active_ = active;
  Changed(false);
}

const TPropertyTable& TFastLineSeries::Properties() const {
  // Maps form-file property names to setters and is built once, on first call.
  static const TPropertyTable table(
      nullptr,
      {{"ParentChart", Reference(&TFastLineSeries::SetParentChart)},
       {"Title", Setter(&TFastLineSeries::SetTitle)},
       {"SeriesColor", With<TFastLineSeries>([](TFastLineSeries& s, const TFormValue& v,
                                                const std::string& n) {
          s.SetSeriesColor(PropertyColor(v, n));
        })},
       {"LinePen.Width", Setter(&TFastLineSeries::SetLineWidth)},
       {"Active", Setter(&TFastLineSeries::SetActive)}});
  return table;
}

// ----- axes

void TChartAxis::SetAutomatic(bool automatic) {
  automatic_ = automatic;
  chart_->Changed();
}

double TChartAxis::Minimum() const {
  // When automatic, the range is recomputed from the series on each call, so it is current even
  // before the queued redraw.
  if (automatic_) chart_->UpdateAutomaticRanges();
  return automatic_ ? autoMin_ : min_;
}

double TChartAxis::Maximum() const {
  if (automatic_) chart_->UpdateAutomaticRanges();
  return automatic_ ? autoMax_ : max_;
}

void TChartAxis::SetMinMax(double minimum, double maximum) {
  // A non-finite bound is ignored. Reversed bounds are swapped. Any accepted call turns automatic
  // off.
  if (!std::isfinite(minimum) || !std::isfinite(maximum)) return;
  if (minimum > maximum) std::swap(minimum, maximum);
  automatic_ = false;
  min_ = minimum;
  max_ = maximum;
  chart_->Changed();
}

void TChartAxis::SetIncrement(double increment) {
  // A zero, negative or non-finite increment is stored as 0, which lets UpdateView choose a step.
  increment_ = std::isfinite(increment) && increment > 0 ? increment : 0;
  chart_->Changed();
}

void TChartAxis::SetTitle(const std::string& title) {
  title_ = title;
  chart_->Changed();
}

void TChartAxis::SetVisible(bool visible) {
  visible_ = visible;
  chart_->Changed();
}

void TChartAxis::Scroll(double delta) {
  // SaveView comes before the change, and zoomed_ is set after it, so only the view from before
  // the first zoom or scroll is kept.
  chart_->SaveView();
  SetMinMax(Minimum() + delta, Maximum() + delta);
  chart_->zoomed_ = true;
}

// Uses a linear map over the plot rectangle, using the ranges drawn now. Vertically, the top pixel
// is hi. For example, with Left 50, Width 200 and a range of 0..10, pixel 150 gives 5.
double TChartAxis::CalcPosPoint(int pixel) const {
  TRect r = chart_->ChartRect();
  auto [lo, hi] = chart_->Shown(*this);
  if (horizontal_) return r.Width() > 0 ? lo + (pixel - r.Left) * (hi - lo) / r.Width() : lo;
  return r.Height() > 0 ? hi - (pixel - r.Top) * (hi - lo) / r.Height() : lo;
}

int TChartAxis::CalcPosValue(double value) const {
  TRect r = chart_->ChartRect();
  auto [lo, hi] = chart_->Shown(*this);
  // A range that is empty or reversed maps every value to the left or bottom edge.
  if (hi <= lo) return horizontal_ ? r.Left : r.Bottom;
  if (horizontal_) return r.Left + int(std::lround((value - lo) / (hi - lo) * r.Width()));
  return r.Top + int(std::lround((hi - value) / (hi - lo) * r.Height()));
}

// ----- the chart

TChart::TChart(TComponent* owner) : TWinControl(owner) {
  // The view is created with this chart as owner; it calls back into the chart for resizes, drags
  // and animation ticks.
  view_ = new TChartView(this);
  SetWidget(view_);
  Peer().Watch(view_->viewport());
  SetBounds(0, 0, 400, 250);
  SetColor(clWhite);
}

TChart::~TChart() {
  // Marks the chart as being freed, so the Detach calls below skip Changed.
  BeginFreeing();
  while (!series_.empty()) series_.back()->SetParentChart(nullptr);
}

// Returns the chart view as the widget that receives the client area.
QWidget* TChart::ClientWidget() const { return view_; }

// Deleting a series runs its destructor, which detaches it and shrinks series_, so the loop ends.
void TChart::FreeAllSeries() {
  while (!series_.empty()) delete series_.back();
}

// Each series gets its own QLineSeries on both axes. It carries the key entry and pen; the points
// themselves are drawn by the curves item.
void TChart::Attach(TFastLineSeries* series) {
  series_.push_back(series);
  auto* line = new QLineSeries;
  view_->Chart()->addSeries(line);
  line->attachAxis(view_->AxisX());
  line->attachAxis(view_->AxisY());
  view_->lines.push_back(line);
  // Only a series with no colour gets one from the palette, by its position. For example, the
  // third series gets clBlue, and the thirteenth wraps back to clRed.
  if (series->SeriesColor() == clDefault)
    series->color_ = kPalette[(series_.size() - 1) % std::size(kPalette)];
  Changed();
}

void TChart::Detach(TFastLineSeries* series) {
  // A series not on this chart is ignored.
  auto it = std::find(series_.begin(), series_.end(), series);
  if (it == series_.end()) return;
  // The index is taken before the erase, to find the matching QLineSeries.
  size_t i = size_t(it - series_.begin());
  series_.erase(it);
  QLineSeries* line = view_->lines[i];
  view_->lines.erase(view_->lines.begin() + ptrdiff_t(i));
  view_->Chart()->removeSeries(line);
  // removeSeries gives the series back to the caller, so it is deleted here.
  delete line;
  if (!Freeing()) Changed();
}

void TChart::SetTitleText(std::vector<std::string> lines) {
  title_ = std::move(lines);
  Changed();
}

void TChart::SetLegendVisible(bool visible) {
  legendVisible_ = visible;
  Changed();
}

void TChart::SetLegendAlignment(TLegendAlignment alignment) {
  legendAlignment_ = alignment;
  Changed();
}

void TChart::ZoomRect(const TRect& rect) {
  // A rectangle with no width or height does not zoom.
  if (rect.Width() <= 0 || rect.Height() <= 0) return;
  SaveView();
  // The ranges drawn now are captured before the axes change, so an animation starts from what was
  // on screen.
  SavedAxes shown = ShownAxes();
  double x1 = bottom_.CalcPosPoint(rect.Left), x2 = bottom_.CalcPosPoint(rect.Right);
  // Pixel Y grows downward, so the rectangle's bottom gives the lower value.
  double y1 = left_.CalcPosPoint(rect.Bottom), y2 = left_.CalcPosPoint(rect.Top);
  bottom_.SetMinMax(x1, x2);
  left_.SetMinMax(y1, y2);
  zoomed_ = true;
  Animate(shown);
  if (OnZoom) OnZoom(this);
}

void TChart::SaveView() {
  // Only the first zoom or scroll is saved, so several zooms undo in one step back to the original
  // view.
  if (zoomed_) return;
  // The automatic flags are saved too, because SetMinMax clears them.
  beforeZoom_ = SavedAxes{bottom_.automatic_, left_.automatic_, bottom_.Minimum(), bottom_.Maximum(),
                          left_.Minimum(), left_.Maximum()};
}

void TChart::UndoZoom() {
  // When not zoomed, nothing changes but OnUndoZoom still fires.
  if (zoomed_) {
    SavedAxes shown = ShownAxes();
    const SavedAxes& s = beforeZoom_;
    bottom_.SetMinMax(s.minX, s.maxX);
    left_.SetMinMax(s.minY, s.maxY);
    // The flags are restored after SetMinMax, which cleared them. When a flag is true, Minimum and
    // Maximum report the automatic range again, not the saved values.
    bottom_.automatic_ = s.autoX;
    left_.automatic_ = s.autoY;
    zoomed_ = false;
    // The flags were set directly, bypassing SetAutomatic's call to Changed.
    Changed();
    Animate(shown);
  }
  if (OnUndoZoom) OnUndoZoom(this);
}

TChart::SavedAxes TChart::ShownAxes() const {
  auto [x1, x2] = Shown(bottom_);
  auto [y1, y2] = Shown(left_);
  return SavedAxes{bottom_.automatic_, left_.automatic_, x1, x2, y1, y2};
}

std::pair<double, double> TChart::Shown(const TChartAxis& axis) const {
  double lo = axis.Minimum(), hi = axis.Maximum();
  if (!animating_) return {lo, hi};
  double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - animationStart_) /
             std::chrono::duration<double>(kAnimation);
  // Once the time has elapsed, the target range is returned. For example, at t=0.5 the curve below
  // gives f=0.75, so three quarters of the way.
  if (t >= 1) return {lo, hi};
  // Fast first, slowing down on arrival.
  double f = 1 - (1 - t) * (1 - t);
  // The axis is recognised by its address, to pick the X or Y start range.
  bool x = &axis == &bottom_;
  double lo0 = x ? animatedFrom_.minX : animatedFrom_.minY, hi0 = x ? animatedFrom_.maxX : animatedFrom_.maxY;
  return {lo0 + (lo - lo0) * f, hi0 + (hi - hi0) * f};
}

void TChart::Animate(const SavedAxes& from) {
  // Without AnimatedZoom, the new ranges are drawn at once.
  if (!AnimatedZoom) return;
  animatedFrom_ = from;
  animationStart_ = std::chrono::steady_clock::now();
  animating_ = true;
  view_->StartAnimation();
}

void TChart::FinishAnimation() {
  // Clears the flag and redraws at the final ranges right away.
  if (!animating_) return;
  animating_ = false;
  Refresh();
}

void TChart::CancelZoom() {
  // ReleaseAt reads zoomCancelled_ and then clears it. Clearing dragging_ stops mouseMoveEvent
  // from following the mouse.
  zoomCancelled_ = true;
  dragging_ = false;
}

void TChart::ZoomPercent(double percent) {
  // Rejects zero, negative and NaN. For example, a range of 0..10 at 200 gives centre 5 and half
  // 2.5, so 2.5..7.5.
  if (!(percent > 0)) return;
  SaveView();
  SavedAxes shown = ShownAxes();
  for (TChartAxis* a : {&bottom_, &left_}) {
    double lo = a->Minimum(), hi = a->Maximum();
    double centre = (lo + hi) / 2, half = (hi - lo) / 2 * 100 / percent;
    a->SetMinMax(centre - half, centre + half);
  }
  zoomed_ = true;
  Animate(shown);
  if (OnZoom) OnZoom(this);
}

void TChart::ReleaseAt(TPoint p) {
  dragEnd_ = p;
  // Both flags are reset before acting, so the next drag starts clean.
  bool cancelled = zoomCancelled_;
  dragging_ = false;
  zoomCancelled_ = false;
  if (cancelled) {
    // A cancelled drag only redraws.
    Changed();
    return;
  }
  int dx = dragEnd_.X - dragStart_.X, dy = dragEnd_.Y - dragStart_.Y;
  // Under 3 pixels in both directions is a click and does nothing.
  if (std::abs(dx) < kMinDrag && std::abs(dy) < kMinDrag) return;
  // Only a drag right and down zooms. Any other drag past the threshold, for example dx=-10 and
  // dy=20, undoes the zoom.
  if (dx > 0 && dy > 0)
    ZoomRect(Rect(dragStart_.X, dragStart_.Y, dragEnd_.X, dragEnd_.Y));
  else
    UndoZoom();
}

void TChart::SetBackImage(const TBitmap& picture) {
  // A null image is ignored. The plot area's own background is hidden so the picture shows through
  // it.
  const QImage& image = ImageOf(picture);
  if (image.isNull()) return;
  view_->Chart()->setBackgroundBrush(QBrush(image));
  view_->Chart()->setPlotAreaBackgroundVisible(false);
}

TRect TChart::ChartRect() const {
  // Redraws first so the layout is current, then maps the plot area from scene to view
  // coordinates.
  Refresh();
  QRectF area = view_->Chart()->plotArea();
  QRect r = view_->mapFromScene(view_->Chart()->mapToScene(area)).boundingRect();
  return Rect(r.left(), r.top(), r.right(), r.bottom());
}

std::string TChart::FormatValue(double value) const {
  // Magnitudes under 1e-12 print as 0; other values get up to six significant digits.
  if (std::fabs(value) < 1e-12) value = 0;
  return Format("%.6g", {value});
}

void TChart::Changed() {
  // Calls made while freeing or during UpdateView are dropped. pending_ merges any number of calls
  // into one zero-delay timer bound to view_.
  if (Freeing() || updating_) return;
  if (pending_) return;
  pending_ = true;
  QTimer::singleShot(0, view_, [this] { Refresh(); });
}

// Lets const methods such as ChartRect and Picture bring the drawing up to date.
void TChart::Refresh() const { const_cast<TChart*>(this)->UpdateView(); }

void TChart::UpdateAutomaticRanges() {
  // Starts at +inf and -inf and skips inactive or empty series. Both ends are taken through min
  // and max because a negative multiplier swaps them.
  double lx = std::numeric_limits<double>::infinity(), hx = -lx, ly = lx, hy = -lx;
  for (TFastLineSeries* s : series_) {
    if (!s->Active() || s->Count() == 0) continue;
    double ax = s->MinXValue() * s->XMultiplier(), bx = s->MaxXValue() * s->XMultiplier();
    double ay = s->MinYValue() * s->YMultiplier(), by = s->MaxYValue() * s->YMultiplier();
    lx = std::min({lx, ax, bx});
    hx = std::max({hx, ax, bx});
    ly = std::min({ly, ay, by});
    hy = std::max({hy, ay, by});
  }
  auto set = [](TChartAxis& a, double lo, double hi) {
    // With no data, the range is 0..1. A single value is widened by 1 each way; for example, Y
    // values all equal to 5 give 4..6.
    if (!std::isfinite(lo)) lo = 0, hi = 1;
    if (hi <= lo) lo -= 1, hi += 1;
    a.autoMin_ = lo;
    a.autoMax_ = hi;
  };
  set(bottom_, lx, hx);
  set(left_, ly, hy);
}

void TChart::UpdateView() {
  // pending_ is cleared first so a Changed after this redraw schedules another. updating_ then
  // drops calls, such as from resizeEvent, made while drawing.
  pending_ = false;
  if (Freeing()) return;
  updating_ = true;
  QChart* chart = view_->Chart();
  // A hidden chart (one made to be printed) gets no resize events: its
  // scene follows the widget's size here.
  if (chart->size().toSize() != view_->viewport()->size()) {
    chart->resize(view_->viewport()->size());
    view_->setSceneRect(chart->geometry());
  }
  UpdateAutomaticRanges();
  // Title.
  std::string title;
  // Title lines are HTML-escaped and joined with <br>.
  for (size_t i = 0; i < title_.size(); ++i) title += (i ? "<br>" : "") + Q(title_[i]).toHtmlEscaped().toStdString();
  chart->setTitle(Q(title));
  // Key.
  chart->legend()->setVisible(legendVisible_);
  static const Qt::Alignment places[] = {Qt::AlignLeft, Qt::AlignRight, Qt::AlignTop, Qt::AlignBottom};
  // The array is indexed in enum order, laLeft to laBottom.
  chart->legend()->setAlignment(places[legendAlignment_]);
  // Axes.
  struct {
    TChartAxis* axis;
    QCategoryAxis* q;
  } axes[] = {{&bottom_, view_->AxisX()}, {&left_, view_->AxisY()}};
  // Ends the animation once its time has passed; the timer sees this on its next tick and stops.
  if (animating_ && std::chrono::steady_clock::now() - animationStart_ >= kAnimation) animating_ = false;
  for (auto& a : axes) {
    auto [lo, hi] = Shown(*a.axis);
    if (hi <= lo) hi = lo + 1;
    a.q->setRange(lo, hi);
    double step = a.axis->Increment();
    // More than a hundred labels would be unreadable (and slow).
    if (step <= 0 || (hi - lo) / step > 100) step = NiceStep(hi - lo, a.axis == &bottom_ ? 10 : 8);
    QStringList labels;
    std::vector<double> valeurs;
    // Labels go on whole multiples of the step. The 1e-9 tolerances keep a bound that lies on a
    // multiple despite rounding. For example, lo=-3, hi=12 and step 5 give labels 0, 5 and 10.
    for (double i = std::ceil(lo / step - 1e-9); i * step <= hi + step * 1e-9; ++i) {
      double v = i * step;
      labels.append(Q(FormatValue(std::fabs(v) < step * 1e-9 ? 0.0 : v)));
      valeurs.push_back(v);
    }
    // Rebuilt only when the labels or start differ, because each edit of the axis lays the chart
    // out again.
    if (labels != a.q->categoriesLabels() || a.q->startValue() != lo) {
      for (const QString& label : a.q->categoriesLabels()) a.q->remove(label);
      a.q->setStartValue(lo);
      for (int k = 0; k < labels.size(); ++k) a.q->append(labels[k], valeurs[size_t(k)]);
    }
    if (a.q->titleText() != Q(a.axis->Title())) a.q->setTitleText(Q(a.axis->Title()));
    if (a.q->isVisible() != a.axis->Visible()) a.q->setVisible(a.axis->Visible());
  }
  // Series: their key entries, then what the plot can show of each, once
  // the layout has placed the plot.
  for (size_t i = 0; i < series_.size(); ++i) {
    TFastLineSeries* s = series_[i];
    QLineSeries* line = view_->lines[i];
    // Each of these lays the chart out again: only what changed.
    if (line->name() != Q(s->Title())) line->setName(Q(s->Title()));
    QPen pen(ToQColor(s->SeriesColor()));
    pen.setWidth(s->LineWidth());
    // Drawn by the rasteriser's line routine rather than stroked as a path.
    pen.setCosmetic(true);
    if (line->pen() != pen) line->setPen(pen);
    if (line->isVisible() != s->Active()) line->setVisible(s->Active());
  }
  // Forces the layout now, so plotArea reflects the new labels and key.
  chart->layout()->activate();
  QRectF zone = chart->plotArea();
  TCourbesItem* courbes = view_->Courbes();
  courbes->Placer(zone);
  std::vector<TCourbesItem::TCourbe> traces;
  double xmin = view_->AxisX()->min(), xmax = view_->AxisX()->max();
  double ymin = view_->AxisY()->min(), ymax = view_->AxisY()->max();
  // The axes were given a range with hi above lo, so these scales have a non-zero divisor.
  double sx = zone.width() / (xmax - xmin), sy = zone.height() / (ymax - ymin);
  // Scene Y grows downward, so values are measured up from the plot's bottom.
  auto pixel = [&](double x, double y) { return QPointF(zone.left() + (x - xmin) * sx, zone.bottom() - (y - ymin) * sy); };
  // The pixel-column count for decimation, at least 1.
  int width = std::max(1, int(zone.width()));
  for (size_t i = 0; i < series_.size(); ++i) {
    TFastLineSeries* s = series_[i];
    if (!s->Active() || s->Count() == 0) continue;
    std::vector<QPointF> points;
    // Sorted series are reduced to the visible X range and the pixel width. Unsorted series keep
    // every point in the order given.
    if (s->XSorted) {
      for (const TPointCourbe& p :
           DecimerCourbe(s->XValues(), s->YValues(), s->XMultiplier(), s->YMultiplier(), xmin, xmax, width))
        points.push_back(pixel(p.X, p.Y));
    } else {
      points.reserve(size_t(s->Count()));
      for (int k = 0; k < s->Count(); ++k)
        points.push_back(pixel(s->XValue(k) * s->XMultiplier(), s->YValue(k) * s->YMultiplier()));
    }
    // The pen is taken from the QLineSeries, so each curve matches its key entry.
    traces.push_back({view_->lines[i]->pen(), std::move(points)});
  }
  courbes->Remplacer(std::move(traces));
  for (QLegendMarker* m : chart->legend()->markers()) {
    // Old handlers are dropped before connecting, so repeated redraws do not stack OnClickLegend
    // calls.
    QObject::disconnect(m, &QLegendMarker::clicked, nullptr, nullptr);
    QObject::connect(m, &QLegendMarker::clicked, view_, [this] {
      if (OnClickLegend) OnClickLegend(this);
    });
    m->setVisible(true);
  }
  view_->viewport()->update();
  updating_ = false;
}

TBitmap TChart::Picture() const {
  // A hidden chart is fitted to its size and redrawn before rendering.
  view_->FitChart();
  Refresh();
  TBitmap bitmap;
  QImage image(view_->size(), QImage::Format_RGB32);
  // Rendered over white.
  image.fill(Qt::white);
  QPainter p(&image);
  view_->render(&p);
  p.end();
  ImageOf(bitmap) = image;
  return bitmap;
}

void TChart::PrintRect(TCanvas& canvas, const TRect& rect) const {
  view_->FitChart();
  Refresh();
  // KeepAspectRatio may leave part of the rectangle empty.
  PaintOnCanvas(canvas, [&](QPainter& p) {
    view_->render(&p, QRectF(rect.Left, rect.Top, rect.Width(), rect.Height()), QRect(), Qt::KeepAspectRatio);
  });
}

void TChart::SaveToBitmapFile(const std::string& fileName) const {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  // The BMP is encoded in memory and then written in a single call.
  ImageOf(Picture()).save(&buffer, "BMP");
  WriteFileAtomic(fileName, std::string_view(bytes.constData(), size_t(bytes.size())));
}

void TChart::CopyToClipboardBitmap() const { QApplication::clipboard()->setImage(ImageOf(Picture())); }

const TPropertyTable& TChart::Properties() const {
  // "LeftAxis.Minimum": a property of one of the two axes.
  auto axis = [](TChartAxis TChart::*member) {
    return With<TChart>([member](TChart& chart, const TFormValue& v, const std::string& n) {
      TChartAxis& a = chart.*member;
      // Keeps what follows the first dot; for example, "LeftAxis.Title.Caption" gives
      // "Title.Caption".
      std::string p = n.substr(n.find('.') + 1);
      // Unlike SetMinMax, Minimum and Maximum only store the value: they do not clear automatic,
      // swap reversed bounds or redraw.
      if (SameText(p, "Automatic"))
        a.SetAutomatic(v.AsBool(n));
      else if (SameText(p, "Increment"))
        a.SetIncrement(v.AsFloat(n));
      else if (SameText(p, "Minimum"))
        a.min_ = v.AsFloat(n);
      else if (SameText(p, "Maximum"))
        a.max_ = v.AsFloat(n);
      else if (SameText(p, "Title.Caption"))
        a.SetTitle(v.AsString(n));
      else if (SameText(p, "Visible"))
        a.SetVisible(v.AsBool(n));
      else
        return psUnknown;
      // Only reached when one of the names above matched.
      return psSet;
    });
  };
  // Built once. Names not listed here are looked up in TWinControl's table.
  static const TPropertyTable table(
      &TWinControl::Properties(),
      {{"LeftAxis.", axis(&TChart::left_)},
       {"BottomAxis.", axis(&TChart::bottom_)},
       {"Title.Text.Strings", With<TChart>([](TChart& c, const TFormValue& v, const std::string& n) {
          c.SetTitleText(v.AsStrings(n));
        })},
       {"Legend.Visible", Setter(&TChart::SetLegendVisible)},
       {"Legend.Alignment",
        Enum(&TChart::SetLegendAlignment, {"laLeft", "laRight", "laTop", "laBottom"})},
       {"AllowZoom", Field(&TChart::AllowZoom)},
       {"AnimatedZoom", Field(&TChart::AnimatedZoom)},
       {"OnZoom", Event(&TChart::OnZoom)},
       {"OnUndoZoom", Event(&TChart::OnUndoZoom)},
       {"OnClickLegend", Event(&TChart::OnClickLegend)}});
  return table;
}

void RegisterChartClasses() {
  // Registers both classes under the names form files use for them.
  RegisterComponentClass<TChart>("TChart");
  RegisterComponentClass<TFastLineSeries>("TFastLineSeries");
}
