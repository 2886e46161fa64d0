/*
 * Tests the string grid and its cell editors. The areas covered are column items that follow the
 * column count and move with their columns, rows that carry their cells, an editor bound to one
 * grid at a time, the in-place edit's key protocol with OnValideText, and editor choice and
 * placement through OnGetEditor and OnDrawEditor. Also covered are the keys that leave the
 * in-place controls, cell hints and drawing. Most tests build a Grille, focus a cell, call
 * ShowEditor, drive the editor with InplaceKeyPress or InplaceKeyDown, then check the cells, the
 * recorded validations and EditorVisible. Tests calling ShowAndActivate need the form really
 * shown.
 */
#include "windows/XYStringGrid.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/forms/Forms.h"
#include "tests/support/UserInput.h"

namespace {

// A named grid of 3 columns x 4 rows, row 0 the captions, with an edit
// editor for every normal cell.
struct Grille {
  // Declared before grid and edit so that form.get() is valid when they are initialised; both are
  // created with the form as owner and are not deleted here.
  std::unique_ptr<TForm> form = std::make_unique<TForm>(nullptr);
  TXYStringGrid* grid = new TXYStringGrid(form.get());
  TEditCellEditor* edit = new TEditCellEditor(form.get());
  // One entry per OnValideText call, as "col,row=text", e.g. "1,2=58".
  std::vector<std::string> valides;  // what OnValideText saw

  Grille() {
    form->SetBounds(0, 0, 400, 300);
    grid->SetName("Grid1");
    edit->SetName("Edit1");
    grid->SetParent(form.get());
    grid->SetBounds(0, 0, 300, 200);
    grid->SetColCount(3);
    grid->SetRowCount(4);
    grid->SetOptions(grid->Options() | goEditing);
    // Column 1 gets "v1" to "v3" in rows 1 to 3; columns 0 and 2 stay empty.
    for (int r = 1; r < 4; ++r) grid->SetCells(1, r, "v" + std::to_string(r));
    // Every cell gets the same edit editor. The lambdas capture this, so a Grille must stay where
    // it was built.
    grid->OnGetEditor = [this](TComponent*, int, int) -> TCellEditor* { return edit; };
    // Records the text as the editor hands it over, before any hook a test wraps around it changes
    // it.
    edit->OnValideText = [this](TCellEditor*, int c, int r, std::string& text, bool&) {
      valides.push_back(std::to_string(c) + "," + std::to_string(r) + "=" + text);
    };
  }
  TEditInplace* Inplace() { return edit->Edit(); }
};

std::vector<std::string> Colonne(TXYStringGrid& g, int c) {
  return g.Cols(c);
}

}  // namespace

TEST(XYStringGrid, ColumnItemsFollowTheColumns) {
  TXYStringGrid grid(nullptr);
  grid.SetColCount(4);
  ASSERT_EQ(grid.Columns().Count(), 4);
  // A colour set before the column count grows must survive the resize.
  grid.Columns()[3].SetColor(clYellow);
  grid.SetColCount(6);
  ASSERT_EQ(grid.Columns().Count(), 6);
  EXPECT_EQ(grid.Columns()[3].Color(), clYellow);  // kept
  // Items added by the resize carry the defaults checked below and their own index.
  for (int i : {4, 5}) {
    TXYStringColumnItem& item = grid.Columns()[i];
    EXPECT_EQ(item.HeaderColor(), clBtnFace);
    EXPECT_EQ(item.Color(), clWindow);
    EXPECT_EQ(item.Width(), 64);
    EXPECT_EQ(item.Alignment(), taLeftJustify);
    EXPECT_EQ(item.Index(), i);
  }
  grid.SetColCount(3);
  EXPECT_EQ(grid.Columns().Count(), 3);

  // Row 0 is the captions row.
  grid.Columns()[1].SetCaption("Valeur");
  // Row 0 and the captions are the same data: writing either side shows on the other.
  EXPECT_EQ(grid.Cells(1, 0), "Valeur");
  grid.SetCells(2, 0, "Unité");
  EXPECT_EQ(grid.Columns()[2].Caption(), "Unité");
  grid.Columns()[2].SetWidth(90);
  EXPECT_EQ(grid.ColWidths(2), 90);

  // A moved column takes its item, its caption and its width along.
  grid.Columns()[2].SetColor(clAqua);
  // Column 2 goes to position 0, so the old columns 0 and 1 shift right and "Valeur" lands at 2.
  grid.MoveColumn(2, 0);
  EXPECT_EQ(grid.Columns()[0].Color(), clAqua);
  EXPECT_EQ(grid.Columns()[0].Caption(), "Unité");
  EXPECT_EQ(grid.Columns()[0].Width(), 90);
  EXPECT_EQ(grid.Columns()[2].Caption(), "Valeur");
}

TEST(XYStringGrid, MoveRowMovesTheCellsWithTheRow) {
  struct Cas {
    int from, to;
    std::vector<std::string> colonne0;
  };
  // Worked cases: 1 to 4 takes "a" out of row 1, shifts b, c, d up and puts "a" last, giving
  // T,b,c,d,a; 4 to 1 puts "d" in row 1 and shifts the rest down.
  const std::vector<Cas> cas = {
      {1, 4, {"T", "b", "c", "d", "a"}},   // down to the end
      {4, 1, {"T", "d", "a", "b", "c"}},   // up
      {2, 3, {"T", "a", "c", "b", "d"}},   // neighbours
      {2, 2, {"T", "a", "b", "c", "d"}},   // nothing
      {1, 9, {"T", "a", "b", "c", "d"}},   // outside the grid: nothing
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(std::to_string(c.from) + "->" + std::to_string(c.to));
    TXYStringGrid grid(nullptr);
    grid.SetColCount(2);
    grid.SetRowCount(5);
    const char* noms[] = {"T", "a", "b", "c", "d"};
    for (int r = 0; r < 5; ++r) {
      grid.SetCells(0, r, noms[r]);
      grid.SetCells(1, r, std::string(noms[r]) + "!");
    }
    // The row being moved gets height 40, or row 1 when the source is outside the grid, so that
    // the height can be checked at its destination.
    grid.SetRowHeights(c.from < 5 ? c.from : 1, 40);
    grid.MoveRow(c.from, c.to);
    EXPECT_EQ(Colonne(grid, 0), c.colonne0);
    // Column 1 holds column 0's name plus "!", so it must follow the same permutation.
    for (int r = 0; r < 5; ++r) EXPECT_EQ(grid.Cells(1, r), c.colonne0[size_t(r)] + "!");
    if (c.to < 5 && c.from < 5) {
      EXPECT_EQ(grid.RowHeights(c.to), 40);
    }
  }
}

TEST(XYStringGrid, EditorServesOneGridAtATime) {
  TXYStringGrid g1(nullptr), g2(nullptr);
  g1.SetName("Grid1");
  g2.SetName("Grid2");
  // Allocated with new because deleting it is part of what is checked.
  auto* ed = new TEditCellEditor(nullptr);
  ed->SetName("Edit1");
  g1.SetEditor(ed);
  EXPECT_EQ(ed->Grid(), &g1);
  EXPECT_EQ(ed->AttachCount(), 1);
  EXPECT_EQ(ed->Edit()->Parent(), &g1);
  // While attached to g1 the editor refuses a second grid with ECellEditorError, and neither the
  // target grid nor the attach count changes.
  try {
    g2.SetEditor(ed);
    FAIL() << "no error";
  } catch (const ECellEditorError& e) {
    EXPECT_EQ(e.Message(), "Edit1 is allready assigned to Grid1");
  }
  EXPECT_EQ(g2.Editor(), nullptr);
  EXPECT_EQ(ed->AttachCount(), 1);

  // Another editor replaces it: the first forgets the grid.
  TComboCellEditor combo(nullptr);
  // Giving g1 another editor detaches the first one: its grid, count and in-place parent are
  // cleared, and it can then go to g2.
  g1.SetEditor(&combo);
  EXPECT_EQ(ed->Grid(), nullptr);
  EXPECT_EQ(ed->AttachCount(), 0);
  EXPECT_EQ(ed->Edit()->Parent(), nullptr);
  g2.SetEditor(ed);
  EXPECT_EQ(ed->Grid(), &g2);

  // Freeing an editor takes it off its grid.
  delete ed;
  EXPECT_EQ(g2.Editor(), nullptr);
  EXPECT_EQ(g1.Editor(), &combo);
}

TEST(XYStringGrid, EditorProtocol) {
  // What happens to a cell edited from its text through the keys typed in
  // the in-place edit.
  struct Cas {
    const char* nom;
    int row;                  // of column 1; row 3 is emptied first
    std::string typed;        // replaces the control's text ("" keeps it)
    std::vector<char> keys;   // pressed in the control
    bool refuse = false;      // OnValideText refuses
    std::string change;       // OnValideText changes the text to this
    std::string cell;         // afterwards
    std::vector<std::string> valides;
    bool stillEditing = false;
  };
  // In "refused then accepted" Enter is refused and editing goes on; Escape then ends the edit
  // without a second validation, so the cell keeps v1. Tab is consumed (zeroed) yet neither stores
  // nor closes the editor.
  const std::vector<Cas> cas = {
      {"Enter stores", 1, "42", {13}, false, "", "42", {"1,1=42"}},
      {"OnValideText changes the text", 2, "7", {13}, false, "0x07", "0x07", {"1,2=7"}},
      {"refused: editing goes on", 1, "zz", {13}, true, "", "v1", {"1,1=zz"}, true},
      {"refused then accepted", 1, "zz", {13, 27}, true, "", "v1", {"1,1=zz"}},
      {"Escape stores nothing", 1, "42", {27}, false, "", "v1", {}},
      {"Tab is swallowed", 1, "42", {9}, false, "", "v1", {}, true},
      {"empty cell starts with DefaultText", 3, "", {13}, false, "", "0", {"1,3=0"}},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    Grille g;
    // Row 3 is emptied so that the editor opens it with DefaultText, "0".
    g.grid->SetCells(1, 3, "");
    g.edit->DefaultText = "0";
    // Keeps the fixture's recorder and calls it first, so valides shows the typed text even when
    // the hook then rewrites it, e.g. "1,2=7" while the cell gets "0x07".
    auto valide = g.edit->OnValideText;
    g.edit->OnValideText = [&](TCellEditor* s, int col, int row, std::string& text, bool& ok) {
      valide(s, col, row, text, ok);
      if (c.refuse) ok = false;
      if (!c.change.empty()) text = c.change;
    };
    // The editor opens only on the focused cell, so FocusCell must come before ShowEditor.
    ASSERT_TRUE(g.grid->FocusCell(1, c.row));
    ASSERT_TRUE(g.grid->ShowEditor());
    EXPECT_EQ(g.grid->EditCol(), 1);
    EXPECT_EQ(g.grid->EditRow(), c.row);
    TEditInplace* e = g.Inplace();
    EXPECT_TRUE(e->Visible());
    // The in-place edit covers exactly the cell and opens with all its text selected.
    EXPECT_EQ(e->BoundsRect(), g.grid->CellRect(1, c.row));
    EXPECT_EQ(e->GetText(), c.row == 3 ? "0" : "v" + std::to_string(c.row));
    EXPECT_EQ(EditSelLength(e), int(e->GetText().size()));  // all selected
    if (!c.typed.empty()) e->SetText(c.typed);
    for (char k : c.keys) {
      // Before Escape in a refused case the hook is dropped, so nothing after the refused Enter is
      // recorded.
      if (k == 27 && c.refuse) g.edit->OnValideText = {};
      char key = k;
      g.edit->InplaceKeyPress(key);
      // Every key the editor acts on is zeroed, Tab included.
      EXPECT_EQ(key, 0);
    }
    EXPECT_EQ(g.grid->Cells(1, c.row), c.cell);
    EXPECT_EQ(g.valides, c.valides);
    EXPECT_EQ(g.edit->EditorVisible(), c.stillEditing);
  }
}

TEST(XYStringGrid, EditorChoiceAndPlacing) {
  Grille g;
  TComboCellEditor combo(nullptr);
  combo.Items().Add("Oui");
  combo.Items().Add("Non");
  g.grid->Columns()[2].SetColor(clYellow);
  // Row 3 has no editor; column 2 gets the combo, the other columns the edit.
  g.grid->OnGetEditor = [&](TComponent*, int col, int row) -> TCellEditor* {
    if (row == 3) return nullptr;
    return col == 2 ? static_cast<TCellEditor*>(&combo) : g.edit;
  };
  ASSERT_TRUE(g.grid->FocusCell(2, 1));
  ASSERT_TRUE(g.grid->ShowEditor());
  EXPECT_EQ(g.grid->Editor(), &combo);
  // The combo takes the colour of its column and the grid as parent.
  EXPECT_EQ(combo.Combo()->Color(), clYellow);
  EXPECT_EQ(combo.Combo()->Parent(), g.grid);

  // Moving the current cell ends the edit; a cell without editor has none.
  ASSERT_TRUE(g.grid->FocusCell(1, 3));
  EXPECT_FALSE(combo.EditorVisible());
  EXPECT_FALSE(g.grid->ShowEditor());
  EXPECT_EQ(g.grid->Editor(), nullptr);

  // OnDrawEditor places the editor itself.
  std::vector<std::string> places;
  // With OnDrawEditor set, the grid calls it instead of placing the editor, and the in-place edit
  // stays hidden.
  g.grid->OnDrawEditor = [&](TComponent*, int col, int row, TCellEditor* e) {
    places.push_back(std::to_string(col) + "," + std::to_string(row) +
                     (e == g.edit ? " edit" : " ?"));
  };
  ASSERT_TRUE(g.grid->FocusCell(1, 2));
  ASSERT_TRUE(g.grid->ShowEditor());
  EXPECT_EQ(places, std::vector<std::string>{"1,2 edit"});
  EXPECT_FALSE(g.Inplace()->Visible());

  // Wider column: the editor is placed again.
  g.grid->SetColWidths(1, 100);
  EXPECT_EQ(places.size(), 2u);

  // Scrolling ends the edit without storing.
  g.grid->OnDrawEditor = {};
  g.grid->SetRowCount(20);
  ASSERT_TRUE(g.grid->ShowEditor());
  g.Inplace()->SetText("99");
  // Scrolling closes the editor and discards "99": the cell keeps v2.
  g.grid->SetTopRow(5);
  EXPECT_FALSE(g.edit->EditorVisible());
  EXPECT_EQ(g.grid->Cells(1, 2), "v2");
}

TEST(XYStringGrid, KeysThatLeaveTheInplaceControls) {
  struct Cas {
    const char* nom;
    bool combo;
    TComboBoxStyle style;
    bool tabs;  // grid option goTabs
    uint16_t key;
    int caret, selection;  // in the text "abc"
    bool leaves;
  };
  // The edit leaves on Up, Down, PgUp and PgDn; it leaves on Left only with the caret at 0 and no
  // selection, and on Right only at the end (caret 3 of "abc"). The csDropDown combo keeps Up,
  // Down and PgDn for itself, while csDropDownList leaves on Left and Right wherever the caret is.
  // Tab leaves only under goTabs.
  const std::vector<Cas> cas = {
      {"edit Tab without goTabs", false, csDropDown, false, VK_TAB, 0, 0, false},
      {"edit Tab with goTabs", false, csDropDown, true, VK_TAB, 0, 0, true},
      {"edit PgUp", false, csDropDown, false, VK_PRIOR, 1, 0, true},
      {"edit PgDn", false, csDropDown, false, VK_NEXT, 1, 0, true},
      {"edit Up", false, csDropDown, false, VK_UP, 1, 0, true},
      {"edit Down", false, csDropDown, false, VK_DOWN, 1, 0, true},
      {"edit Left at start", false, csDropDown, false, VK_LEFT, 0, 0, true},
      {"edit Left inside", false, csDropDown, false, VK_LEFT, 1, 0, false},
      {"edit Left with selection", false, csDropDown, false, VK_LEFT, 0, 3, false},
      {"edit Right at end", false, csDropDown, false, VK_RIGHT, 3, 0, true},
      {"edit Right inside", false, csDropDown, false, VK_RIGHT, 2, 0, false},
      {"edit Home", false, csDropDown, false, VK_HOME, 1, 0, false},
      {"combo Tab with goTabs", true, csDropDown, true, VK_TAB, 0, 0, true},
      {"combo Up", true, csDropDown, false, VK_UP, 0, 0, false},
      {"combo Down", true, csDropDown, false, VK_DOWN, 3, 0, false},
      {"combo PgDn", true, csDropDown, false, VK_NEXT, 3, 0, false},
      {"combo Left at start", true, csDropDown, false, VK_LEFT, 0, 0, true},
      {"combo Left inside", true, csDropDown, false, VK_LEFT, 1, 0, false},
      {"combo Right at end", true, csDropDown, false, VK_RIGHT, 3, 0, true},
      {"list Left inside", true, csDropDownList, false, VK_LEFT, 1, 0, true},
      {"list Right", true, csDropDownList, false, VK_RIGHT, 0, 0, true},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    TXYStringGrid grid(nullptr);
    if (c.tabs) grid.SetOptions(grid.Options() | goTabs);
    TEditCellEditor edit(nullptr);
    TComboCellEditor combo(nullptr);
    TMetaCellEditor* ed = c.combo ? static_cast<TMetaCellEditor*>(&combo) : &edit;
    if (c.combo) {
      combo.SetStyle(c.style);
      combo.Items().Add("abc");
    }
    grid.SetEditor(ed);
    ed->Inplace()->SetText("abc");
    EditSetSel(ed->Inplace(), c.caret, c.selection);
    if (c.selection == 0) EditSetSel(ed->Inplace(), c.caret, 0);
    // Asked with no shift state; only the key, style, option and caret decide.
    EXPECT_EQ(ed->LeavesOn(c.key, 0), c.leaves);
  }
}

TEST(XYStringGrid, LeavingKeyMovesTheGridUnlessVetoed) {
  for (bool veto : {false, true}) {
    SCOPED_TRACE(veto ? "vetoed" : "allowed");
    Grille g;
    // Asked with the leaving key. Allowing zeroes the key, moves the grid to row 2 and closes the
    // editor; vetoing leaves all three unchanged.
    g.edit->AllowEndEditEvent = [&](TCellEditor*, uint16_t key, TShiftState, bool& allow) {
      EXPECT_EQ(key, VK_DOWN);
      allow = !veto;
    };
    ASSERT_TRUE(g.grid->FocusCell(1, 1));
    ASSERT_TRUE(g.grid->ShowEditor());
    uint16_t key = VK_DOWN;
    g.edit->InplaceKeyDown(key, 0);
    EXPECT_EQ(key, veto ? VK_DOWN : 0);
    EXPECT_EQ(g.grid->Row(), veto ? 1 : 2);
    EXPECT_EQ(g.edit->EditorVisible(), veto);
  }
}

TEST(XYStringGrid, HintOfTheCellUnderTheMouse) {
  Grille g;
  g.grid->SetHint("grille");
  // Caption cells (row 0) keep the grid's hint; other cells get " c,r" appended.
  g.grid->OnGetCellHint = [](TComponent*, int c, int r, std::string& hint) {
    if (r > 0) hint = hint + " " + std::to_string(c) + "," + std::to_string(r);
  };
  struct Cas {
    int col, row;
    std::string hint;
  };
  for (const Cas& c : std::vector<Cas>{{0, 0, "grille"}, {1, 0, "grille"}, {1, 2, "grille 1,2"},
                                       {2, 3, "grille 2,3"}}) {
    TRect cell = g.grid->CellRect(c.col, c.row);
    TRect area;
    // area comes back as the rectangle of the cell hit.
    EXPECT_EQ(g.grid->HintAt(cell.Left + 3, cell.Top + 3, area), c.hint);
    EXPECT_EQ(area, cell);
  }
  TRect area;
  // The point lies past the last cell, so no hint is returned.
  EXPECT_EQ(g.grid->HintAt(299, 199, area), "");  // no cell there
}

TEST(XYStringGrid, TypedKeysEditTheCurrentCell) {
  Grille g;
  ASSERT_TRUE(ShowAndActivate(g.form.get()));
  ASSERT_TRUE(g.grid->FocusCell(1, 2));
  ASSERT_TRUE(UserFocus(g.grid));
  // A typed character opens the editor with that character as its whole text, replacing "v2"; "8"
  // is appended and Enter stores "58".
  UserType(g.grid, "5");
  ASSERT_TRUE(g.edit->EditorVisible());
  EXPECT_EQ(g.Inplace()->GetText(), "5");
  UserType(g.Inplace(), "8\r");
  EXPECT_EQ(g.grid->Cells(1, 2), "58");
  EXPECT_EQ(g.valides, std::vector<std::string>{"1,2=58"});
  EXPECT_FALSE(g.edit->EditorVisible());
}

TEST(XYStringGrid, DrawsColumnsMargeAndTiledBackground) {
  Grille g;
  // Small cells keep the 3x4 grid well inside the 300x200 control, so bare background shows to its
  // right and below.
  g.grid->SetDefaultColWidth(40);
  g.grid->SetDefaultRowHeight(20);
  g.grid->Columns()[2].SetColor(clYellow);
  g.grid->Columns()[0].SetHeaderColor(clTeal);
  // Two colours so that the tiling's alignment shows.
  TBitmap tile;
  std::vector<TColor> px(7 * 5, clRed);
  // The tile is 7x5, with its pixel column 0 blue and the rest red.
  for (int y = 0; y < 5; ++y) px[size_t(y * 7)] = clBlue;  // column 0 blue
  tile.SetPixels(7, 5, px);
  g.grid->Background() = tile;
  g.grid->BackgroundChanged();
  std::vector<std::string> textes;
  g.grid->OnDrawCellText = [&](TComponent*, int c, int r, const TRect& rect, TGridDrawState,
                               std::string& text, bool& handled) {
    if (c == 1 && r == 1) textes.push_back(text + "@" + std::to_string(rect.Left));
    // Leaves drawing to the grid; only the text and the rect's Left for cell (1,1) are kept.
    handled = false;
  };
  // The margin shifts the text rect: its Left is the cell's Left plus 6.
  g.grid->SetMarge(6);
  ASSERT_TRUE(ShowAndActivate(g.form.get()));
  TBitmap image = GetControlImage(g.grid);
  TPoint extent = g.grid->GridExtent();
  ASSERT_LT(extent.X, 300);
  ASSERT_LT(extent.Y, 200);
  TRect yellow = g.grid->CellRect(2, 3);
  EXPECT_EQ(image.Pixel(yellow.Right - 2, yellow.Top + 2), clYellow);
  TRect teal = g.grid->CellRect(0, 0);
  EXPECT_EQ(image.Pixel(teal.Left + 1, teal.Top + 1), clTeal);
  // Points past the grid's extent show the tiled background; x=210 and x=70 are multiples of 7 and
  // so expect blue, which holds only when tiles start at the grid's left edge.
  for (TPoint p : {TPoint{extent.X + 3, 10}, TPoint{210, 150}, TPoint{5, extent.Y + 2},
                   TPoint{70, 190}}) {
    SCOPED_TRACE(std::to_string(p.X) + "," + std::to_string(p.Y));
    EXPECT_EQ(image.Pixel(p.X, p.Y), p.X % 7 == 0 ? clBlue : clRed);
  }
  ASSERT_FALSE(textes.empty());
  EXPECT_EQ(textes.back(), "v1@" + std::to_string(g.grid->CellRect(1, 1).Left + 6));
}

TEST(XYStringGrid, ShiftDownOpensTheComboList) {
  Grille g;
  TComboCellEditor combo(nullptr);
  combo.Items().Add("Oui");
  combo.Items().Add("Non");
  g.grid->OnGetEditor = [&](TComponent*, int, int) -> TCellEditor* { return &combo; };
  ASSERT_TRUE(ShowAndActivate(g.form.get()));
  ASSERT_TRUE(g.grid->FocusCell(1, 1));
  ASSERT_TRUE(g.grid->ShowEditor());
  uint16_t key = VK_DOWN;
  // Shift+Down is consumed by the combo to drop its list, and the grid stays on row 1.
  combo.InplaceKeyDown(key, ssShift);
  EXPECT_EQ(key, 0);
  EXPECT_TRUE(ComboDroppedDown(combo.Combo()));
  EXPECT_EQ(g.grid->Row(), 1);
  // Closes the list so that it does not stay open when the test ends.
  ComboSetDroppedDown(combo.Combo(), false);
}
