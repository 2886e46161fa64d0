/*
 * Implements a drawn cell grid on a Qt paint widget: TGridWidget turns Qt key, mouse, wheel and
 * tooltip events into calls on TCustomGrid, which holds the column widths, row heights, fixed
 * counts, current cell and scroll position. TCustomGrid paints every shown cell through DrawCell
 * during the widget's paint callback. That callback stores the QPainter in painter_, so DrawText
 * and TileAligned only work while PaintGrid runs. The vertical scroll bar lives inside the widget;
 * UpdateScrollBar sets it with its signals blocked, and the bar's own value changes feed back into
 * SetTopRow. TStringGrid keeps texts in a sparse map keyed by (row, col), remaps it when rows or
 * columns move and prunes it when the grid shrinks.
 */
#include "platform/forms/Grids.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QAbstractItemView>
#include <QComboBox>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>
#include <QWheelEvent>
#include <algorithm>

#include "platform/forms/Peers.h"
#include "platform/rtl/Text.h"

namespace {

// Only Shift, Ctrl and Alt are carried over; any other modifier is dropped.
TShiftState ShiftFrom(Qt::KeyboardModifiers m) {
  TShiftState s = 0;
  if (m & Qt::ShiftModifier) s |= ssShift;
  if (m & Qt::ControlModifier) s |= ssCtrl;
  if (m & Qt::AltModifier) s |= ssAlt;
  return s;
}

// The grid's widget: paints through the grid and hands it what the key,
// mouse and hint events mean. The control's filter has seen them first.
class TGridWidget : public TPaintWidget {
public:
  explicit TGridWidget(TCustomGrid* grid) : grid_(grid) {
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    // The bar is a child of the widget and stays hidden until UpdateScrollBar shows it for
    // ssVertical or ssBoth.
    bar = new QScrollBar(Qt::Vertical, this);
    bar->setFocusPolicy(Qt::NoFocus);
    bar->hide();
    QObject::connect(bar, &QScrollBar::valueChanged, this, Guarded([this](int row) {
      // Scroll changes that arrive while the grid is being destroyed are not passed on.
      if (!grid_->Freeing()) grid_->SetTopRow(row);
    }));
  }
  QScrollBar* bar;

protected:
  void keyPressEvent(QKeyEvent* e) override {
    if (grid_->Freeing()) return;
    // Keys for which VirtualKeyOf gives 0 skip KeyDown and go straight to the text check below.
    uint16_t vk = VirtualKeyOf(e->key());
    if (vk) {
      uint16_t key = vk;
      grid_->KeyDown(key, ShiftFrom(e->modifiers()));
      // KeyDown sets key to 0 when it consumed the key; then no KeyPress follows. The Freeing
      // check covers a handler that began destroying the grid.
      if (key == 0 || grid_->Freeing()) return;
    }
    QString t = e->text();
    // Only a single, non-zero ASCII character reaches KeyPress; longer texts and non-ASCII input
    // are dropped.
    if (t.size() == 1 && t[0].unicode() < 128 && t[0].unicode() != 0) {
      char ch = char(t[0].unicode());
      grid_->KeyPress(ch);
    }
  }
  void resizeEvent(QResizeEvent* e) override {
    TPaintWidget::resizeEvent(e);
    int w = bar->sizeHint().width();
    // The bar spans the full height at the right edge. The page size depends on the height, so the
    // bar's range is recomputed.
    bar->setGeometry(width() - w, 0, w, height());
    if (!grid_->Freeing()) grid_->UpdateScrollBar();
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    if (grid_->Freeing()) return;
    QPoint p = e->position().toPoint();
    // While an edge is dragged, the width is the mouse x minus the column's left edge taken at the
    // press, and at least 4. For example, a left edge of 65 and the mouse at 130 give width 65.
    if (sizing_ >= 0) {
      grid_->SetColWidths(sizing_, std::max(4, p.x() - sizingLeft_));
      return;
    }
    if (grid_->SizingEdgeAt(p.x(), p.y()) >= 0)
      setCursor(Qt::SplitHCursor);
    else
      unsetCursor();
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    // Any button release ends a column drag.
    sizing_ = -1;
    TPaintWidget::mouseReleaseEvent(e);
  }
  void mousePressEvent(QMouseEvent* e) override {
    if (grid_->Freeing()) return;
    setFocus(Qt::MouseFocusReason);
    QPoint at = e->position().toPoint();
    if (e->button() == Qt::LeftButton) {
      // A left press on a sizing edge starts the drag and is not reported as MouseDown. Row 0 is a
      // fixed row here, because SizingEdgeAt needs fixed rows, so CellRect(sizing_, 0) is shown.
      sizing_ = grid_->SizingEdgeAt(at.x(), at.y());
      if (sizing_ >= 0) {
        sizingLeft_ = grid_->CellRect(sizing_, 0).Left;
        return;
      }
    }
    // Buttons other than right and middle are reported as the left button.
    TMouseButton b = e->button() == Qt::RightButton    ? mbRight
                     : e->button() == Qt::MiddleButton ? mbMiddle
                                                       : mbLeft;
    QPoint p = e->position().toPoint();
    grid_->MouseDown(b, ShiftFrom(e->modifiers()), p.x(), p.y());
  }
  void wheelEvent(QWheelEvent* e) override {
    // Each 120 units of angle delta is one row. Smaller deltas give 0 steps and are ignored. A
    // positive delta (wheel away from the user) moves the top row up.
    int steps = e->angleDelta().y() / 120;
    if (steps) grid_->SetTopRow(grid_->TopRow() - steps);
  }
  bool event(QEvent* e) override {
    if (e->type() == QEvent::ToolTip && !grid_->Freeing()) {
      auto* he = static_cast<QHelpEvent*>(e);
      TRect area;
      std::string text = grid_->HintAt(he->pos().x(), he->pos().y(), area);
      if (text.empty() || !grid_->ShowHint()) {
        QToolTip::hideText();
      } else {
        // The rectangle makes the tip go when the mouse leaves the cell, so
        // the next cell shows its own.
        QToolTip::showText(he->globalPos(), Q(text), this,
                           QRect(area.Left, area.Top, area.Width(), area.Height()));
      }
      // The event is taken here, so the base widget shows no tooltip of its own.
      return true;
    }
    return TPaintWidget::event(e);
  }

private:
  TCustomGrid* grid_;
  int sizing_ = -1;  // the column being sized by the mouse
  int sizingLeft_ = 0;
};

TGridWidget* GridWidgetOf(const TCustomGrid* grid) {
  // The constructor always installs a TGridWidget as the widget, which this cast relies on.
  return static_cast<TGridWidget*>(grid->Widget());
}

}  // namespace

// ----- custom grid

TCustomGrid::TCustomGrid(TComponent* owner) : TWinControl(owner) {
  // The grid starts with five columns and five rows at the default sizes. With one fixed row and
  // column, the current cell is (1, 1).
  colWidths_.assign(5, defaultColWidth_);
  rowHeights_.assign(5, defaultRowHeight_);
  auto* w = new TGridWidget(this);
  // Nothing is painted while the grid is being freed. painter_ points at the painter only for the
  // time PaintGrid runs.
  w->paint = [this](QPainter& p, const QRect& clip) {
    if (Freeing()) return;
    TCanvasBinding binding(canvas_, p, clip);
    painter_ = &p;
    PaintGrid();
    painter_ = nullptr;
  };
  SetWidget(w);
  SetBounds(0, 0, 320, 120);
  SetColor(clWindow);
  // Sets up the bar for the initial rows and size.
  UpdateScrollBar();
}

int TCustomGrid::ClientWidth() const {
  QScrollBar* bar = GridWidgetOf(this)->bar;
  // isVisibleTo asks about the bar's own visibility inside the widget, so the width is right even
  // before the widget is shown.
  return std::max(0, Width() - (bar->isVisibleTo(Widget()) ? bar->sizeHint().width() : 0));
}

void TCustomGrid::SetScrollBars(TScrollStyle s) {
  scrollBars_ = s;
  UpdateScrollBar();
  Invalidate();
}

int TCustomGrid::VisibleRows() const {
  int h = ClientHeight();
  // The fixed rows' heights, each with its grid line, are taken off first.
  for (int i = 0; i < fixedRows_; ++i) h -= rowHeights_[size_t(i)] + gridLineWidth_;
  int n = 0;
  // Whole rows from topRow_ are counted while they fit. For example, height 120 with 24-pixel rows
  // and 1-pixel lines leaves 95 below the fixed row, so 3 rows fit (75) and 20 pixels stay unused.
  for (int r = topRow_; r < RowCount() && h >= rowHeights_[size_t(r)] + gridLineWidth_; ++r, ++n)
    h -= rowHeights_[size_t(r)] + gridLineWidth_;
  // The result is at least 1, even when no row fits.
  return std::max(1, n);
}

void TCustomGrid::UpdateScrollBar() {
  QScrollBar* bar = GridWidgetOf(this)->bar;
  bool shown = scrollBars_ == ssVertical || scrollBars_ == ssBoth;
  bar->setVisible(shown);
  if (!shown) return;
  int page = VisibleRows();
  // The maximum lets the last page end at the last row. For example, 5 rows, 1 fixed and page 3
  // give a range of 1..2.
  int last = std::max(fixedRows_, RowCount() - page);
  // Blocks valueChanged, so setting the value here does not call back into SetTopRow.
  QSignalBlocker quiet(bar);
  bar->setRange(fixedRows_, last);
  bar->setPageStep(page);
  bar->setValue(topRow_);
  // The bar is greyed when nothing can scroll.
  bar->setEnabled(last > fixedRows_);
}

int TCustomGrid::SizingEdgeAt(int x, int y) const {
  // Edges are found only in the band of fixed rows and only with goColSizing.
  if (!(options_ & goColSizing) || fixedRows_ == 0) return -1;
  int fixedHeight = 0;
  for (int i = 0; i < fixedRows_; ++i) fixedHeight += rowHeights_[size_t(i)] + gridLineWidth_;
  if (y < 0 || y >= fixedHeight) return -1;
  for (int c = 0; c < ColCount(); ++c) {
    TRect r = CellRect(c, 0);
    if (r.Width() <= 0) continue;
    // The hit zone is 3 pixels either side of the middle of the grid line right of the column. The
    // first column in index order that matches wins; columns not shown are skipped.
    if (std::abs(x - (r.Right + gridLineWidth_ / 2)) <= 3) return c;
  }
  return -1;
}

TCustomGrid::~TCustomGrid() = default;

bool TCustomGrid::HandleAllocated() const {
  // Reports whether the widget is visible on screen.
  return Widget() && Widget()->isVisible();
}

void TCustomGrid::SetColCount(int n) {
  // Existing widths are kept and new columns get defaultColWidth_. The fixed count drops so that
  // at least one normal column remains.
  n = std::max(n, 1);
  int old = ColCount();
  if (n == old) return;
  int oldRows = RowCount();
  colWidths_.resize(size_t(n), defaultColWidth_);
  if (fixedCols_ >= n) fixedCols_ = n - 1;
  // The current cell and the left column are clamped before SizeChanged runs. The row count passed
  // as old is the unchanged current one.
  ClampCurrent();
  SizeChanged(old, oldRows);
  Invalidate();
}

void TCustomGrid::SetRowCount(int n) {
  n = std::max(n, 1);
  int old = RowCount();
  if (n == old) return;
  // As with columns, but the scroll bar is also updated, since its range depends on the row count.
  rowHeights_.resize(size_t(n), defaultRowHeight_);
  if (fixedRows_ >= n) fixedRows_ = n - 1;
  ClampCurrent();
  SizeChanged(ColCount(), old);
  UpdateScrollBar();
  Invalidate();
}

void TCustomGrid::SetFixedCols(int n) {
  // Leaves at least one normal column. ColCount is never below 1, so the bounds stay ordered.
  fixedCols_ = std::clamp(n, 0, ColCount() - 1);
  ClampCurrent();
  Invalidate();
}

void TCustomGrid::SetFixedRows(int n) {
  fixedRows_ = std::clamp(n, 0, RowCount() - 1);
  ClampCurrent();
  UpdateScrollBar();
  Invalidate();
}

void TCustomGrid::ClampCurrent() {
  // The clamps need fixedCols_ <= ColCount()-1 and fixedRows_ <= RowCount()-1, which every setter
  // keeps.
  col_ = std::clamp(col_, fixedCols_, ColCount() - 1);
  row_ = std::clamp(row_, fixedRows_, RowCount() - 1);
  topRow_ = std::clamp(topRow_, fixedRows_, RowCount() - 1);
  leftCol_ = std::clamp(leftCol_, fixedCols_, ColCount() - 1);
}

void TCustomGrid::SetDefaultColWidth(int w) {
  defaultColWidth_ = w;
  // Overwrites every existing width, including widths set one by one.
  std::fill(colWidths_.begin(), colWidths_.end(), w);
  ColWidthsChanged();
  Invalidate();
}

void TCustomGrid::SetDefaultRowHeight(int h) {
  defaultRowHeight_ = h;
  std::fill(rowHeights_.begin(), rowHeights_.end(), h);
  // The page size depends on row height, so the bar is updated.
  UpdateScrollBar();
  Invalidate();
}

void TCustomGrid::SetColWidths(int col, int w) {
  // at() throws std::out_of_range for a bad column. An unchanged width returns early without
  // firing ColWidthsChanged, as happens often while dragging an edge.
  if (colWidths_.at(size_t(col)) == w) return;
  colWidths_.at(size_t(col)) = w;
  ColWidthsChanged();
  Invalidate();
}

void TCustomGrid::SetRowHeights(int row, int h) {
  // Throws std::out_of_range for a bad row.
  rowHeights_.at(size_t(row)) = h;
  Invalidate();
}

void TCustomGrid::SetGridLineWidth(int w) {
  // Negative widths become 0, and PaintGrid then draws no lines.
  gridLineWidth_ = std::max(w, 0);
  Invalidate();
}

void TCustomGrid::SetOptions(TGridOptions o) {
  options_ = o;
  Invalidate();
}

void TCustomGrid::SetFixedColor(TColor c) {
  fixedColor_ = c;
  Invalidate();
}

bool TCustomGrid::SelectCell(int c, int r) {
  bool can = true;
  // The handler can set can to false to refuse the cell; without a handler every cell is accepted.
  if (OnSelectCell) OnSelectCell(this, c, r, can);
  return can;
}

bool TCustomGrid::FocusCell(int c, int r) {
  // Fixed and out-of-range cells are refused. Choosing the current cell again succeeds without
  // asking SelectCell.
  if (c < fixedCols_ || c >= ColCount() || r < fixedRows_ || r >= RowCount()) return false;
  if (c == col_ && r == row_) return true;
  if (!SelectCell(c, r)) return false;
  col_ = c;
  row_ = r;
  // Keeps the current row in view.
  if (r < topRow_) {
    SetTopRow(r);
  } else {
    int h = 0;
    for (int i = 0; i < fixedRows_; ++i) h += rowHeights_[size_t(i)] + gridLineWidth_;
    // h becomes the height from the top of the client area to the bottom of row r.
    for (int i = topRow_; i <= r; ++i) h += rowHeights_[size_t(i)] + gridLineWidth_;
    int top = topRow_;
    // Rows are dropped from the top until row r fits or is itself the top row. For example, height
    // 120 with 25 per row and line, topRow 1 and r 5: 150 becomes 125 and then 100, so rows 3..5
    // are shown.
    while (h > ClientHeight() && top < r) {
      h -= rowHeights_[size_t(top)] + gridLineWidth_;
      ++top;
    }
    if (top != topRow_) SetTopRow(top);
  }
  Invalidate();
  return true;
}

void TCustomGrid::SetTopRow(int r) {
  // The upper bound is the last row, so SetTopRow (and the wheel through it) can scroll until only
  // the last row is shown.
  r = std::clamp(r, fixedRows_, std::max(fixedRows_, RowCount() - 1));
  if (r == topRow_) return;
  topRow_ = r;
  UpdateScrollBar();
  TopLeftChanged();
  Invalidate();
}

void TCustomGrid::SetLeftCol(int c) {
  // Like SetTopRow, but no scroll bar follows the columns.
  c = std::clamp(c, fixedCols_, std::max(fixedCols_, ColCount() - 1));
  if (c == leftCol_) return;
  leftCol_ = c;
  TopLeftChanged();
  Invalidate();
}

void TCustomGrid::TopLeftChanged() {
  if (OnTopLeftChanged) OnTopLeftChanged(this);
}

TRect TCustomGrid::CellRect(int c, int r) const {
  if (c < 0 || c >= ColCount() || r < 0 || r >= RowCount()) return TRect{};
  // Normal cells scrolled off above topRow_ or left of leftCol_ have no rectangle.
  if ((c >= fixedCols_ && c < leftCol_) || (r >= fixedRows_ && r < topRow_)) return TRect{};
  int x = 0;
  for (int i = 0; i < c; ++i) {
    if (i >= fixedCols_ && i < leftCol_) continue;
    // x adds up the widths and lines of the shown columns before c. For example, with fixed column
    // 0 of width 64, leftCol 3 and c 4: x = 65 + 65 = 130.
    x += colWidths_[size_t(i)] + gridLineWidth_;
  }
  int y = 0;
  for (int i = 0; i < r; ++i) {
    if (i >= fixedRows_ && i < topRow_) continue;
    y += rowHeights_[size_t(i)] + gridLineWidth_;
  }
  // A cell that starts beyond the client area is empty. A cell that only crosses the edge keeps
  // its full size.
  if (x >= ClientWidth() || y >= ClientHeight()) return TRect{};
  return Bounds(x, y, colWidths_[size_t(c)], rowHeights_[size_t(r)]);
}

bool TCustomGrid::MouseToCell(int x, int y, int& c, int& r) const {
  c = r = -1;
  int left = 0;
  for (int i = 0; i < ColCount(); ++i) {
    if (i >= fixedCols_ && i < leftCol_) continue;
    // Each cell owns the grid line right of it (and, for rows, below it). Columns past the client
    // edge are still matched.
    int right = left + colWidths_[size_t(i)] + gridLineWidth_;
    if (x >= left && x < right) {
      c = i;
      break;
    }
    left = right;
  }
  int top = 0;
  for (int i = 0; i < RowCount(); ++i) {
    if (i >= fixedRows_ && i < topRow_) continue;
    int bottom = top + rowHeights_[size_t(i)] + gridLineWidth_;
    if (y >= top && y < bottom) {
      r = i;
      break;
    }
    top = bottom;
  }
  // A point beyond the last column or row, or at a negative coordinate, finds no cell.
  if (c < 0 || r < 0) {
    c = r = -1;
    return false;
  }
  return true;
}

TPoint TCustomGrid::GridExtent() const {
  TPoint p;
  for (int i = 0; i < ColCount(); ++i)
    if (i < fixedCols_ || i >= leftCol_) p.X += colWidths_[size_t(i)] + gridLineWidth_;
  for (int i = 0; i < RowCount(); ++i)
    if (i < fixedRows_ || i >= topRow_) p.Y += rowHeights_[size_t(i)] + gridLineWidth_;
  return p;
}

void TCustomGrid::MoveRow(int fromIndex, int toIndex) {
  // An equal index or one out of range does nothing.
  if (fromIndex == toIndex || fromIndex < 0 || toIndex < 0 || fromIndex >= RowCount() ||
      toIndex >= RowCount())
    return;
  // The height travels with the row. Rows between the two indices shift by one, and row_ follows
  // as in Moved below; topRow_ is not changed.
  int h = rowHeights_[size_t(fromIndex)];
  rowHeights_.erase(rowHeights_.begin() + fromIndex);
  rowHeights_.insert(rowHeights_.begin() + toIndex, h);
  // The current row stays on the row it was (moved or shifted).
  if (row_ == fromIndex)
    row_ = toIndex;
  else if (fromIndex < toIndex && row_ > fromIndex && row_ <= toIndex)
    --row_;
  else if (fromIndex > toIndex && row_ >= toIndex && row_ < fromIndex)
    ++row_;
  RowMoved(fromIndex, toIndex);
  Invalidate();
}

void TCustomGrid::MoveColumn(int fromIndex, int toIndex) {
  if (fromIndex == toIndex || fromIndex < 0 || toIndex < 0 || fromIndex >= ColCount() ||
      toIndex >= ColCount())
    return;
  // The width travels with the column; col_ keeps its index.
  int w = colWidths_[size_t(fromIndex)];
  colWidths_.erase(colWidths_.begin() + fromIndex);
  colWidths_.insert(colWidths_.begin() + toIndex, w);
  ColumnMoved(fromIndex, toIndex);
  Invalidate();
}

void TCustomGrid::KeyDown(uint16_t& key, TShiftState shift) {
  int c = col_, r = row_;
  // A page is the number of default-height rows that fit in the client height, minus the fixed
  // rows, and at least 1. For example, 120 / 25 = 4, minus 1, gives 3.
  int page = std::max(1, ClientHeight() / std::max(1, defaultRowHeight_ + gridLineWidth_) - fixedRows_);
  switch (key) {
    case VK_UP: --r; break;
    case VK_DOWN: ++r; break;
    case VK_LEFT: --c; break;
    case VK_RIGHT: ++c; break;
    case VK_PRIOR: r -= page; break;
    case VK_NEXT: r += page; break;
    case VK_HOME: c = fixedCols_; break;
    case VK_END: c = ColCount() - 1; break;
    case VK_TAB:
      // Without goTabs, Tab is left unconsumed.
      if (!(options_ & goTabs)) return;
      c += (shift & ssShift) ? -1 : 1;
      break;
    default: return;
  }
  c = std::clamp(c, fixedCols_, ColCount() - 1);
  r = std::clamp(r, fixedRows_, RowCount() - 1);
  FocusCell(c, r);
  // Every handled key is consumed, even when FocusCell refuses or the cell is already current.
  key = 0;
}

// Does nothing by default.
void TCustomGrid::KeyPress(char&) {}

void TCustomGrid::MouseDown(TMouseButton button, TShiftState, int x, int y) {
  // Only the left button moves the current cell. Clicks on fixed cells do nothing, because
  // FocusCell refuses them.
  if (button != mbLeft) return;
  int c, r;
  if (MouseToCell(x, y, c, r)) FocusCell(c, r);
}

std::string TCustomGrid::HintAt(int x, int y, TRect& area) {
  // By default the hint belongs to the whole client area, so the tip stays up anywhere in the
  // grid; the point is not used.
  area = ClientRect();
  return Hint();
}

void TCustomGrid::DrawCell(int c, int r, const TRect& rect, TGridDrawState state) {
  // The base adds nothing beyond firing OnDrawCell.
  if (OnDrawCell) OnDrawCell(this, c, r, rect, state);
}

void TCustomGrid::PaintGrid() {
  auto* p = static_cast<QPainter*>(painter_);
  TRect client = ClientRect();
  // The whole client area gets Color first, so space outside the cells keeps it.
  p->fillRect(QRect(0, 0, client.Width(), client.Height()), ToQColors(Color(), Font().Color()).back);
  QColor line = ToQColor(clSilver);
  for (int r = 0; r < RowCount(); ++r) {
    for (int c = 0; c < ColCount(); ++c) {
      // Every row and column is visited; CellRect's empty rectangle filters out those not shown.
      TRect rect = CellRect(c, r);
      if (rect.Width() <= 0 || rect.Height() <= 0) continue;
      TGridDrawState state = 0;
      bool fixed = c < fixedCols_ || r < fixedRows_;
      if (fixed) state |= gdFixed;
      // With goRowSelect, every normal cell of the current row is selected. gdFocused marks only
      // the current cell, and only while the control has focus.
      if (!fixed && r == row_ && (c == col_ || (options_ & goRowSelect))) state |= gdSelected;
      if (!fixed && r == row_ && c == col_ && Focused()) state |= gdFocused;
      p->save();
      p->setClipRect(QRect(rect.Left, rect.Top, rect.Width(), rect.Height()));
      // The canvas is reset before each cell, so changes made in one DrawCell do not carry over to
      // the next.
      canvas_.Font.Assign(Font());
      canvas_.Brush.Color = fixed ? fixedColor_ : Color();
      canvas_.Brush.Style = bsSolid;
      canvas_.Pen = TPen();
      DrawCell(c, r, rect, state);
      // The lines are drawn after restore, outside the cell's clip, right of and below the cell.
      p->restore();
      if (gridLineWidth_ > 0) {
        bool vert = fixed ? (options_ & goFixedVertLine) : (options_ & goVertLine);
        bool horz = fixed ? (options_ & goFixedHorzLine) : (options_ & goHorzLine);
        // The vertical line reaches one line width further down so it fills the corner where it
        // meets the horizontal line.
        if (vert) p->fillRect(QRect(rect.Right, rect.Top, gridLineWidth_, rect.Height() + gridLineWidth_), line);
        if (horz) p->fillRect(QRect(rect.Left, rect.Bottom, rect.Width() + gridLineWidth_, gridLineWidth_), line);
      }
    }
  }
  AfterPaint();
}

void TCustomGrid::DrawText(const TRect& r, const std::string& text, TAlignment alignment,
                           bool wordWrap) {
  auto* p = static_cast<QPainter*>(painter_);
  // Does nothing outside painting.
  if (!p) return;
  p->save();
  p->setFont(ToQFont(canvas_.Font));
  // The text colour is taken from ToQColors for the canvas brush and font colour.
  p->setPen(ToQColors(canvas_.Brush.Color, canvas_.Font.Color()).text);
  int flags = alignment == taRightJustify ? Qt::AlignRight
              : alignment == taCenter     ? Qt::AlignHCenter
                                          : Qt::AlignLeft;
  // Wrapped text starts at the top; single-line text is centred vertically.
  flags |= wordWrap ? (Qt::AlignTop | Qt::TextWordWrap) : Qt::AlignVCenter;
  QRect qr(r.Left, r.Top, r.Width(), r.Height());
  // IntersectClip keeps the cell clip set by PaintGrid as well as this rectangle.
  p->setClipRect(qr, Qt::IntersectClip);
  p->drawText(qr, flags, Q(text));
  p->restore();
}

void TCustomGrid::TileAligned(const TRect& r, const TBitmap& bitmap) {
  auto* p = static_cast<QPainter*>(painter_);
  if (!p || bitmap.Empty() || r.Width() <= 0 || r.Height() <= 0) return;
  QPixmap pix = QPixmap::fromImage(ImageOf(bitmap));
  // The offset lines the tiles up with the client origin. For example, a 16-pixel-wide bitmap and
  // r.Left 40 give offset 8, so the tile at 40 starts at its column 8, as if it began at 32.
  QPoint offset(r.Left % pix.width(), r.Top % pix.height());
  p->drawTiledPixmap(QRect(r.Left, r.Top, r.Width(), r.Height()), pix, offset);
}

const TPropertyTable& TCustomGrid::Properties() const {
  // Built once and chained to TWinControl's table for the inherited properties.
  static const TPropertyTable table(
      &TWinControl::Properties(),
      {{"ColCount", Setter(&TCustomGrid::SetColCount)},
       {"RowCount", Setter(&TCustomGrid::SetRowCount)},
       {"FixedCols", Setter(&TCustomGrid::SetFixedCols)},
       {"FixedRows", Setter(&TCustomGrid::SetFixedRows)},
       {"DefaultColWidth", Setter(&TCustomGrid::SetDefaultColWidth)},
       {"DefaultRowHeight", Setter(&TCustomGrid::SetDefaultRowHeight)},
       {"GridLineWidth", Setter(&TCustomGrid::SetGridLineWidth)},
       {"FixedColor",
        With<TCustomGrid>([](TCustomGrid& g, const TFormValue& v, const std::string& n) {
          TColor c;
          // FixedColor accepts a colour identifier or a plain integer.
          if (v.Type == TFormValueType::vaIdent && IdentToColor(v.Text, c))
            g.SetFixedColor(c);
          else
            g.SetFixedColor(TColor(v.AsInt(n)));
        })},
       {"ScrollBars",
        Enum(&TCustomGrid::SetScrollBars, {"ssNone", "ssHorizontal", "ssVertical", "ssBoth"})},
       // Options this grid does not have are left out, not refused.
       {"Options", With<TCustomGrid>([](TCustomGrid& g, const TFormValue& v, const std::string& n) {
          g.SetOptions(SetBits(v, n,
                               {"goFixedVertLine", "goFixedHorzLine", "goVertLine", "goHorzLine",
                                "goRangeSelect", "goDrawFocusSelected", "goRowSizing",
                                "goColSizing", "goRowMoving", "goColMoving", "goEditing", "goTabs",
                                "goRowSelect", "goAlwaysShowEditor", "goThumbTracking"},
                               true));
        })}});
  return table;
}

// ----- string grid

TStringGrid::TStringGrid(TComponent* owner) : TCustomGrid(owner) {}

std::string TStringGrid::Cells(int c, int r) const {
  auto it = cells_.find({r, c});
  // A cell with no entry reads as an empty string.
  return it == cells_.end() ? std::string() : it->second;
}

void TStringGrid::SetCells(int c, int r, const std::string& text) {
  // Cells outside the grid are ignored.
  if (c < 0 || r < 0 || c >= ColCount() || r >= RowCount()) return;
  // An empty text removes the entry, so the map holds only non-empty texts.
  if (text.empty())
    cells_.erase({r, c});
  else
    cells_[{r, c}] = text;
  // Repaints only when the cell is currently shown.
  if (TRect rect = CellRect(c, r); rect.Width() > 0) Invalidate();
}

std::vector<std::string> TStringGrid::Rows(int r) const {
  std::vector<std::string> out;
  // Has one entry per column, with empty strings for cells without text; the row is not
  // range-checked.
  for (int c = 0; c < ColCount(); ++c) out.push_back(Cells(c, r));
  return out;
}

std::vector<std::string> TStringGrid::Cols(int c) const {
  std::vector<std::string> out;
  // Has one entry per row, with empty strings for cells without text.
  for (int r = 0; r < RowCount(); ++r) out.push_back(Cells(c, r));
  return out;
}

void TStringGrid::SetEditText(int c, int r, const std::string& text) {
  SetCells(c, r, text);
}

void TStringGrid::DrawCell(int c, int r, const TRect& rect, TGridDrawState state) {
  TCanvas& cv = Canvas();
  if (state & gdSelected) {
    // Selected cells use highlight colours; the brush colour also picks the text colour in
    // DrawText.
    cv.Brush.Color = clHighlight;
    cv.Font.SetColor(clHighlightText);
  }
  cv.FillRect(rect);
  // The text is inset 2 pixels on each side. OnDrawCell fires afterwards, so a handler draws over
  // the default look.
  DrawText(Rect(rect.Left + 2, rect.Top, rect.Right - 2, rect.Bottom), Cells(c, r),
           taLeftJustify, false);
  TCustomGrid::DrawCell(c, r, rect, state);
}

void TStringGrid::SizeChanged(int oldColCount, int oldRowCount) {
  // Cells outside the grid go.
  for (auto it = cells_.begin(); it != cells_.end();)
    if (it->first.first >= RowCount() || it->first.second >= ColCount())
      it = cells_.erase(it);
    else
      ++it;
}

namespace {
// Where index i goes when the item at `from` moves to `to`.
int Moved(int i, int from, int to) {
  // For example, moving from 1 to 3: index 1 becomes 3, 2 becomes 1, 3 becomes 2, and 4 stays 4.
  if (i == from) return to;
  if (from < to && i > from && i <= to) return i - 1;
  if (to < from && i >= to && i < from) return i + 1;
  return i;
}
}  // namespace

void TStringGrid::RowMoved(int fromIndex, int toIndex) {
  // Moved is a permutation of the indices, so no two entries land on the same key in the new map.
  std::map<std::pair<int, int>, std::string> moved;
  for (auto& [key, text] : cells_)
    moved[{Moved(key.first, fromIndex, toIndex), key.second}] = std::move(text);
  cells_ = std::move(moved);
}

void TStringGrid::ColumnMoved(int fromIndex, int toIndex) {
  // Same as RowMoved, applied to the column part of each key.
  std::map<std::pair<int, int>, std::string> moved;
  for (auto& [key, text] : cells_)
    moved[{key.first, Moved(key.second, fromIndex, toIndex)}] = std::move(text);
  cells_ = std::move(moved);
}

// ----- edit boxes

namespace {
// The line edit of an edit box or of an editable combo box.
QLineEdit* LineEditOf(const TWinControl* edit) {
  if (auto* e = qobject_cast<QLineEdit*>(edit->Widget())) return e;
  // A combo box that is not editable has no line edit, so the result is null then.
  if (auto* cb = qobject_cast<QComboBox*>(edit->Widget())) return cb->lineEdit();
  return nullptr;
}
}  // namespace

int EditSelStart(const TWinControl* edit) {
  QLineEdit* e = LineEditOf(edit);
  if (!e) return 0;
  // Gives the caret position when nothing is selected; gives 0 without a line edit.
  return e->hasSelectedText() ? e->selectionStart() : e->cursorPosition();
}

int EditSelLength(const TWinControl* edit) {
  QLineEdit* e = LineEditOf(edit);
  // The length is counted in QString (UTF-16) units.
  return e ? int(e->selectedText().size()) : 0;
}

void EditSetSel(TWinControl* edit, int start, int length) {
  // Does nothing for controls without a line edit.
  if (QLineEdit* e = LineEditOf(edit)) e->setSelection(start, length);
}

bool ComboDroppedDown(const TWinControl* combo) {
  auto* cb = qobject_cast<QComboBox*>(combo->Widget());
  // The list counts as open while the combo's popup view is visible.
  return cb && cb->view() && cb->view()->isVisible();
}

void ComboSetDroppedDown(TWinControl* combo, bool open) {
  auto* cb = qobject_cast<QComboBox*>(combo->Widget());
  if (!cb) return;
  // Controls that are not combo boxes are ignored.
  if (open)
    cb->showPopup();
  else
    cb->hidePopup();
}
