#pragma once
// Grids: a drawn grid of cells with fixed (caption) rows and columns, a
// current cell, row and column moving, and a string grid that keeps a text
// per cell. The grid draws every cell through DrawCell; classes built on it
// change how cells look, which editor floats over a cell and what the hint
// of a cell is.
//
// Rules the grid keeps:
// - ColCount/RowCount never go below 1; fewer columns (rows) than
//   FixedCols+1 (FixedRows+1) lower the fixed count; SizeChanged is called
//   after either count changed, with the old counts; cells outside go;
// - the current cell (Col, Row) is always a normal (non-fixed) cell; moving
//   it asks SelectCell first, which may refuse;
// - MoveRow/MoveColumn move the cells' texts and the row heights / column
//   widths with them (the current row follows its row), then call
//   RowMoved/ColumnMoved.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/forms/Controls.h"
#include "platform/forms/Graphics.h"

enum TGridOption : unsigned {
  goFixedVertLine = 1,
  goFixedHorzLine = 2,
  goVertLine = 4,
  goHorzLine = 8,
  goRangeSelect = 16,
  goDrawFocusSelected = 32,
  goRowSizing = 64,
  goColSizing = 128,
  goRowMoving = 256,
  goColMoving = 512,
  goEditing = 1024,
  goTabs = 2048,
  goRowSelect = 4096,
  goAlwaysShowEditor = 8192,
  goThumbTracking = 16384,
};
using TGridOptions = unsigned;
constexpr TGridOptions DefaultGridOptions = goFixedVertLine | goFixedHorzLine | goVertLine |
                                            goHorzLine | goRangeSelect;

enum TGridDrawStateFlag : unsigned { gdSelected = 1, gdFocused = 2, gdFixed = 4 };
using TGridDrawState = unsigned;

using TDrawCellEvent = std::function<void(TComponent* sender, int col, int row, const TRect& rect,
                                          TGridDrawState state)>;
using TSelectCellEvent =
    std::function<void(TComponent* sender, int col, int row, bool& canSelect)>;

class TCustomGrid : public TWinControl {
public:
  explicit TCustomGrid(TComponent* owner);
  ~TCustomGrid() override;

  int ColCount() const { return int(colWidths_.size()); }
  void SetColCount(int n);
  int RowCount() const { return int(rowHeights_.size()); }
  void SetRowCount(int n);
  int FixedCols() const { return fixedCols_; }
  void SetFixedCols(int n);
  int FixedRows() const { return fixedRows_; }
  void SetFixedRows(int n);
  int DefaultColWidth() const { return defaultColWidth_; }
  void SetDefaultColWidth(int w);  // every column takes it
  int DefaultRowHeight() const { return defaultRowHeight_; }
  void SetDefaultRowHeight(int h);  // every row takes it
  int ColWidths(int col) const { return colWidths_.at(size_t(col)); }
  void SetColWidths(int col, int w);
  int RowHeights(int row) const { return rowHeights_.at(size_t(row)); }
  void SetRowHeights(int row, int h);
  int GridLineWidth() const { return gridLineWidth_; }
  void SetGridLineWidth(int w);
  TGridOptions Options() const { return options_; }
  void SetOptions(TGridOptions o);
  TColor FixedColor() const { return fixedColor_; }
  void SetFixedColor(TColor c);
  // A vertical bar (ssVertical, ssBoth) stands at the right edge, outside
  // the client area, and scrolls the normal rows; it is greyed while every
  // row is in view. ssBoth by default.
  TScrollStyle ScrollBars() const { return scrollBars_; }
  void SetScrollBars(TScrollStyle s);
  int ClientWidth() const override;

  // The current cell.
  int Col() const { return col_; }
  int Row() const { return row_; }
  void SetCol(int c) { FocusCell(c, row_); }
  void SetRow(int r) { FocusCell(col_, r); }
  // Makes (c, r) current when it is a normal cell and SelectCell agrees;
  // false otherwise.
  bool FocusCell(int c, int r);
  // The first normal row shown (scrolling moves it).
  int TopRow() const { return topRow_; }
  void SetTopRow(int r);
  int LeftCol() const { return leftCol_; }
  void SetLeftCol(int c);

  // The cell's rectangle in client coordinates; empty when not shown.
  TRect CellRect(int c, int r) const;
  // The cell at a client point; false (and -1, -1) outside every cell.
  bool MouseToCell(int x, int y, int& c, int& r) const;
  // Right edge of the last column and bottom edge of the last row shown.
  TPoint GridExtent() const;

  void MoveRow(int fromIndex, int toIndex);
  void MoveColumn(int fromIndex, int toIndex);

  TCanvas& Canvas() { return canvas_; }
  TDrawCellEvent OnDrawCell;
  TSelectCellEvent OnSelectCell;
  TNotifyEvent OnTopLeftChanged;

  // What the user does, as the grid's widget reports it (after the
  // control's OnKeyDown/OnKeyPress/OnMouseDown, which may swallow it).
  // Public so that classes built on the grid and tests can drive them.
  virtual void KeyDown(uint16_t& key, TShiftState shift);
  virtual void KeyPress(char& key);
  virtual void MouseDown(TMouseButton button, TShiftState shift, int x, int y);
  // With goColSizing, the column whose right edge lies at a point of the
  // fixed rows (the user drags it to size the column); -1 elsewhere.
  int SizingEdgeAt(int x, int y) const;
  // Brings the scroll bar in step with the rows, the top row and the height
  // (done by the grid itself).
  void UpdateScrollBar();
  // The hint to show at a client point and the rectangle it belongs to;
  // the control's Hint by default.
  virtual std::string HintAt(int x, int y, TRect& area);

  const TPropertyTable& Properties() const override;

protected:
  // Draws one cell into Canvas(); the default fills it and fires OnDrawCell.
  virtual void DrawCell(int c, int r, const TRect& rect, TGridDrawState state);
  // After every cell was drawn (the area outside the cells is filled with
  // Color first).
  virtual void AfterPaint() {}
  virtual bool SelectCell(int c, int r);
  virtual void SizeChanged(int oldColCount, int oldRowCount) {}
  virtual void RowMoved(int fromIndex, int toIndex) {}
  virtual void ColumnMoved(int fromIndex, int toIndex) {}
  virtual void TopLeftChanged();
  virtual void ColWidthsChanged() {}
  // Text drawn into a rectangle with the canvas' font, clipped to it,
  // aligned and, when wordWrap, wrapped at word boundaries. Valid while
  // painting only.
  void DrawText(const TRect& r, const std::string& text, TAlignment alignment, bool wordWrap);
  // Fills the rectangle with the bitmap repeated, the tiles aligned to the
  // client origin (a tile starts where x mod width is 0). Painting only.
  void TileAligned(const TRect& r, const TBitmap& bitmap);
  // Whether the grid's window exists (shown on screen).
  bool HandleAllocated() const;

private:
  void PaintGrid();
  void ClampCurrent();
  // Normal rows that fit below the fixed rows.
  int VisibleRows() const;
  TCanvas canvas_;
  std::vector<int> colWidths_;
  std::vector<int> rowHeights_;
  int fixedCols_ = 1, fixedRows_ = 1;
  int defaultColWidth_ = 64, defaultRowHeight_ = 24;
  int gridLineWidth_ = 1;
  TGridOptions options_ = DefaultGridOptions;
  TColor fixedColor_ = clBtnFace;
  int col_ = 1, row_ = 1;
  int topRow_ = 1, leftCol_ = 1;
  TScrollStyle scrollBars_ = ssBoth;
  void* painter_ = nullptr;  // the QPainter of the paint going on
};

// A grid that keeps a text per cell (only the cells that have one).
class TStringGrid : public TCustomGrid {
public:
  explicit TStringGrid(TComponent* owner);
  std::string Cells(int c, int r) const;
  void SetCells(int c, int r, const std::string& text);
  // The texts of a row / a column.
  std::vector<std::string> Rows(int r) const;
  std::vector<std::string> Cols(int c) const;

  // The text an editor stores into a cell: SetCells by default.
  virtual void SetEditText(int c, int r, const std::string& text);
  virtual std::string GetEditText(int c, int r) const { return Cells(c, r); }

protected:
  void DrawCell(int c, int r, const TRect& rect, TGridDrawState state) override;
  void SizeChanged(int oldColCount, int oldRowCount) override;
  void RowMoved(int fromIndex, int toIndex) override;
  void ColumnMoved(int fromIndex, int toIndex) override;

private:
  std::map<std::pair<int, int>, std::string> cells_;  // (row, col)
};

// The caret position and the length of the selection of an edit box (the
// in-place editors decide from them whether an arrow key leaves the edit).
int EditSelStart(const TWinControl* edit);
int EditSelLength(const TWinControl* edit);
void EditSetSel(TWinControl* edit, int start, int length);
// Whether a combo box's list is open; opening it (the in-place combo box
// opens it on Shift+Down).
bool ComboDroppedDown(const TWinControl* combo);
void ComboSetDroppedDown(TWinControl* combo, bool open);
