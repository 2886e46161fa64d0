/*
 * Tests a string grid, which starts at 5 x 5 with column 0 fixed, a captions row 0, and its
 * current cell at 1,1. Shrinking the counts pulls the current cell inside and drops the cells that
 * go. A single row loses its fixed row, and a count of 0 becomes 1. FocusCell refuses fixed,
 * outside or vetoed cells. The geometry checks use a 1-pixel line after each cell.
 */
#include "platform/forms/Grids.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(StringGrid, CountsKeepAFixedRowAndNormalCurrentCell) {
  TStringGrid grid(nullptr);
  EXPECT_EQ(grid.ColCount(), 5);
  EXPECT_EQ(grid.RowCount(), 5);
  grid.SetCells(4, 4, "x");
  grid.SetCells(1, 1, "y");
  ASSERT_TRUE(grid.FocusCell(4, 4));
  grid.SetRowCount(3);
  grid.SetColCount(3);
  // Current cell 4,4 clamped to the new last normal cell.
  EXPECT_EQ(grid.Row(), 2);
  EXPECT_EQ(grid.Col(), 2);
  grid.SetRowCount(5);
  grid.SetColCount(5);
  EXPECT_EQ(grid.Cells(4, 4), "");  // gone with its row
  EXPECT_EQ(grid.Cells(1, 1), "y");
  grid.SetRowCount(1);
  EXPECT_EQ(grid.FixedRows(), 0);
  grid.SetRowCount(0);
  EXPECT_EQ(grid.RowCount(), 1);
}

TEST(StringGrid, CurrentCellMoves) {
  struct Cas {
    const char* nom;
    int col, row;
    bool accepted;
  };
  const std::vector<Cas> cas = {
      {"normal cell", 2, 3, true},     {"fixed column", 0, 2, false},
      {"captions row", 2, 0, false},   {"outside", 5, 1, false},
      {"vetoed by OnSelectCell", 3, 3, false},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    TStringGrid grid(nullptr);
    grid.OnSelectCell = [](TComponent*, int col, int row, bool& can) {
      if (col == 3 && row == 3) can = false;
    };
    EXPECT_EQ(grid.FocusCell(c.col, c.row), c.accepted);
    EXPECT_EQ(grid.Col(), c.accepted ? c.col : 1);
    EXPECT_EQ(grid.Row(), c.accepted ? c.row : 1);
  }
}

TEST(StringGrid, KeysMoveTheCurrentCell) {
  struct Cas {
    uint16_t key;
    TShiftState shift;
    TGridOptions extra;
    int col, row;  // from (2, 2)
  };
  const std::vector<Cas> cas = {
      {VK_UP, 0, 0, 2, 1},        {VK_DOWN, 0, 0, 2, 3},   {VK_LEFT, 0, 0, 1, 2},
      {VK_RIGHT, 0, 0, 3, 2},     {VK_HOME, 0, 0, 1, 2},   {VK_END, 0, 0, 4, 2},
      {VK_TAB, 0, 0, 2, 2},       {VK_TAB, 0, goTabs, 3, 2},
      {VK_TAB, ssShift, goTabs, 1, 2},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(std::to_string(c.key) + "/" + std::to_string(c.shift));
    TStringGrid grid(nullptr);
    grid.SetOptions(grid.Options() | c.extra);
    ASSERT_TRUE(grid.FocusCell(2, 2));
    uint16_t key = c.key;
    grid.KeyDown(key, c.shift);
    EXPECT_EQ(grid.Col(), c.col);
    EXPECT_EQ(grid.Row(), c.row);
  }
}

TEST(StringGrid, CellsAndPointsWithScrolling) {
  TStringGrid grid(nullptr);
  grid.SetBounds(0, 0, 400, 400);
  grid.SetDefaultColWidth(50);
  grid.SetDefaultRowHeight(20);
  grid.SetRowCount(30);
  // Column 0 is 50 plus a 1-pixel line, so column 1 starts at 51; row 1 likewise at 21. Point
  // 60,45 lies in column 1 (51 to 100) and row 2 (42 to 61). The five columns end at 254, so x =
  // 390 hits none.
  EXPECT_EQ(grid.CellRect(1, 1), Bounds(51, 21, 50, 20));
  int c, r;
  ASSERT_TRUE(grid.MouseToCell(60, 45, c, r));
  EXPECT_EQ(c, 1);
  EXPECT_EQ(r, 2);
  EXPECT_FALSE(grid.MouseToCell(390, 10, c, r));  // right of the last column
  EXPECT_EQ(c, -1);

  // Scrolled: the captions row stays, row 10 follows it.
  grid.SetTopRow(10);
  EXPECT_EQ(grid.CellRect(1, 5), TRect{});
  // Once scrolled, row 10 takes row 1's place under the captions row, and row 5 has no rectangle.
  EXPECT_EQ(grid.CellRect(1, 10), Bounds(51, 21, 50, 20));
  ASSERT_TRUE(grid.MouseToCell(60, 5, c, r));
  EXPECT_EQ(r, 0);
  // Moving the current cell above the top row scrolls back.
  ASSERT_TRUE(grid.FocusCell(1, 3));
  EXPECT_EQ(grid.TopRow(), 3);
  // ...and below the last row shown.
  ASSERT_TRUE(grid.FocusCell(1, 29));
  EXPECT_EQ(grid.CellRect(1, 29).Bottom <= 400, true);
  EXPECT_GT(grid.TopRow(), 3);
}
