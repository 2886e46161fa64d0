/*
 * Column items, cell editors and their in-place controls, which float an edit box or combo box
 * over the grid's edited cell. The grid keeps one column item per column, resized and moved along
 * with the grid's columns, and each item setter repaints the grid. An editor attaches to one grid;
 * its control is made on first need, parented into the grid while attached and taken out on the
 * last detach. The control's key and exit events drive the edit: Enter validates and stores
 * through StoreEditText, while Escape, scrolling or leaving without Enter store nothing.
 */
#include "windows/XYStringGrid.h"

#include <algorithm>

#include "platform/rtl/Numbers.h"

// ----- column items

TXYStringColumnItem::TXYStringColumnItem(TXYStringColumns* owner) : owner_(owner) {
  // Fonts are changed directly through HeaderFont() and Font(), so their own change events are
  // what repaint the grid.
  headerFont_.OnChange = [this] { Changed(); };
  font_.OnChange = [this] { Changed(); };
}

// Looked up on each call rather than stored, so it follows items moved by Move.
int TXYStringColumnItem::Index() const {
  return owner_->IndexOf(this);
}

void TXYStringColumnItem::Changed() {
  owner_->Grid().Invalidate();
}

void TXYStringColumnItem::SetHeaderColor(TColor c) {
  headerColor_ = c;
  Changed();
}

// Caption and width live in the grid itself (row 0's cell, the column width), not in the item.
std::string TXYStringColumnItem::Caption() const {
  return owner_->Grid().Cells(Index(), 0);
}

void TXYStringColumnItem::SetCaption(const std::string& caption) {
  owner_->Grid().SetCells(Index(), 0, caption);
  Changed();
}

void TXYStringColumnItem::SetColor(TColor c) {
  color_ = c;
  Changed();
}

int TXYStringColumnItem::Width() const {
  return owner_->Grid().ColWidths(Index());
}

void TXYStringColumnItem::SetWidth(int w) {
  owner_->Grid().SetColWidths(Index(), w);
}

void TXYStringColumnItem::SetAlignment(TAlignment a) {
  alignment_ = a;
  Changed();
}

// Trimmed items are the last ones and die with their unique_ptr; new items take the defaults, so
// shrinking from 5 to 3 columns and growing back loses the settings of columns 3 and 4. The
// private constructor is reachable here only as a friend, hence new rather than make_unique.
void TXYStringColumns::Resize(int count) {
  while (Count() > count) items_.pop_back();
  while (Count() < count) items_.push_back(std::unique_ptr<TXYStringColumnItem>(new TXYStringColumnItem(this)));
}

// An index out of range leaves the list as it is. Take, erase, insert: moving 0 to 2 in [A,B,C]
// gives [B,C] then [B,C,A].
void TXYStringColumns::Move(int from, int to) {
  if (from < 0 || to < 0 || from >= Count() || to >= Count()) return;
  auto item = std::move(items_[size_t(from)]);
  items_.erase(items_.begin() + from);
  items_.insert(items_.begin() + to, std::move(item));
}

int TXYStringColumns::IndexOf(const TXYStringColumnItem* item) const {
  for (int i = 0; i < Count(); ++i)
    if (items_[size_t(i)].get() == item) return i;
  return -1;
}

// ----- editors

TCellEditor::TCellEditor(TComponent* owner) : TComponent(owner) {}

// SetEditor(nullptr) clears the grid's pointer, so the grid is not left holding a freed editor.
TCellEditor::~TCellEditor() {
  if (grid_ && grid_->Editor() == this) grid_->SetEditor(nullptr);
}

// Attaching again to the same grid only counts up; Detach must then run as many times before the
// grid is forgotten.
void TCellEditor::Attach(TXYStringGrid* grid) {
  if (grid_ && grid_ != grid)
    throw ECellEditorError(Format("%s is allready assigned to %s", {Name(), grid_->Name()}));
  grid_ = grid;
  ++attachCount_;
}

// A Detach with nothing attached does nothing, so the count never goes below zero.
void TCellEditor::Detach() {
  if (attachCount_ > 0 && --attachCount_ == 0) grid_ = nullptr;
}

// With no handler or no grid the text is accepted as it stands; the handler gets the remembered
// cell and may rewrite the text in place.
bool TCellEditor::ValideText(std::string& text) {
  bool accept = true;
  if (OnValideText && grid_) OnValideText(this, grid_->EditCol(), grid_->EditRow(), text, accept);
  return accept;
}

// allow starts true, so with no handler every leaving key ends the edit.
bool TCellEditor::AllowEndEdit(uint16_t key, TShiftState shift) {
  bool allow = true;
  if (AllowEndEditEvent) AllowEndEditEvent(this, key, shift, allow);
  return allow;
}

// Run while the object is still a TMetaCellEditor, so the Cancel and Detach reached through
// SetEditor are this class's, which hide the control and unparent it.
TMetaCellEditor::~TMetaCellEditor() {
  if (Grid() && Grid()->Editor() == this) Grid()->SetEditor(nullptr);
}

// The control is made once and reused for every edit; its key and exit events are routed to this
// editor, which is how the edit protocol runs.
TWinControl* TMetaCellEditor::Inplace() {
  if (!inplace_) {
    inplace_ = CreateInplace();
    if (!inplace_) throw ECellEditorError("Cell Editor not of type TCellEditor");
    inplace_->Hide();
    inplace_->OnKeyDown = [this](TComponent*, uint16_t& key, TShiftState shift) {
      InplaceKeyDown(key, shift);
    };
    inplace_->OnKeyPress = [this](TComponent*, char& key) { InplaceKeyPress(key); };
    inplace_->OnExit = [this](TComponent*) { InplaceExit(); };
  }
  return inplace_;
}

// When the control cannot be made, the attach just counted is undone before the error goes on, so
// the editor is not left half attached.
void TMetaCellEditor::Attach(TXYStringGrid* grid) {
  TCellEditor::Attach(grid);
  TWinControl* c;
  try {
    c = Inplace();
  } catch (...) {
    TCellEditor::Detach();
    throw;
  }
  if (c->Parent() != grid) c->SetParent(grid);
}

// Only the detach that forgets the grid hides and unparents the control; while another attach
// count remains it stays in place.
void TMetaCellEditor::Detach() {
  TCellEditor::Detach();
  if (!Grid() && inplace_) {
    editing_ = false;
    inplace_->Hide();
    // The grid frees its children; the control is the editor's.
    inplace_->SetParent(nullptr);
  }
}

// Each edit starts unvalidated, so leaving without Enter stores nothing. An empty cell shows
// DefaultText, and the whole text is selected so typing replaces it.
void TMetaCellEditor::StartEdit(const std::string& cellText) {
  TWinControl* c = Inplace();
  notValidated_ = true;
  editing_ = true;
  c->SetText(cellText.empty() ? DefaultText : cellText);
  int length = int(c->GetText().size());
  EditSetSel(c, 0, length);
}

void TMetaCellEditor::Place(const TRect& rect, TColor color) {
  TWinControl* c = Inplace();
  c->SetColor(color);
  c->SetBounds(rect.Left, rect.Top, rect.Width(), rect.Height());
  c->Show();
  c->BringToFront();
  if (c->CanFocus()) c->SetFocus();
}

// Focus goes back to the grid only if the hidden control held it, so cancelling from elsewhere
// does not take the focus.
void TMetaCellEditor::Cancel() {
  editing_ = false;
  if (inplace_) inplace_->Hide();
  if (Grid() && Grid()->CanFocus() && inplace_ && inplace_->Focused()) Grid()->SetFocus();
}

bool TMetaCellEditor::EditorVisible() const {
  return inplace_ && editing_;
}

// Focusing the grid normally fires the control's exit, which runs InplaceExit; editing_ still true
// afterwards means that did not happen.
void TMetaCellEditor::BackToGrid() {
  TXYStringGrid* grid = Grid();
  if (grid && grid->CanFocus()) grid->SetFocus();
  // Without a window that has the focus no exit arrives: end it here.
  if (editing_) InplaceExit();
}

// Shift+Down on a combo opens its list and stops there. Any other key reaches the grid only while
// editing, when the control says it leaves and AllowEndEdit agrees; the key is zeroed so the
// control ignores it and a saved copy is replayed to the grid, so Up moves the current cell one
// row up.
void TMetaCellEditor::InplaceKeyDown(uint16_t& key, TShiftState shift) {
  TXYStringGrid* grid = Grid();
  if (key == VK_DOWN && (shift & ssShift) && dynamic_cast<TComboInplace*>(inplace_) && editing_) {
    key = 0;
    ComboSetDroppedDown(inplace_, true);
    return;
  }
  if (!grid || !editing_ || !LeavesOn(key, shift) || !AllowEndEdit(key, shift)) return;
  uint16_t gridKey = key;
  key = 0;
  BackToGrid();
  grid->KeyDown(gridKey, shift);
}

// Escape leaves with notValidated_ still true, so nothing is stored. Enter clears it before the
// exit can store; a refused text sets it again and the control stays open.
void TMetaCellEditor::InplaceKeyPress(char& key) {
  if (!editing_) return;
  switch (key) {
    case 27:
      key = 0;
      BackToGrid();
      break;
    case 13: {
      key = 0;
      notValidated_ = false;
      std::string text = Inplace()->GetText();
      if (ValideText(text)) {
        Inplace()->SetText(text);
        BackToGrid();
      } else {
        notValidated_ = true;
      }
      break;
    }
    // Swallowed here; Tab may still leave for the grid through KeyDown when goTabs is set.
    case 9:
      key = 0;
      break;
    default:
      break;
  }
}

// Same path as a pressed Enter, so it does nothing when no edit is going on.
void TMetaCellEditor::Validate() {
  char key = 13;
  InplaceKeyPress(key);
}

// editing_ is cleared before storing, so a nested exit while the grid takes the text returns at
// once.
void TMetaCellEditor::InplaceExit() {
  if (!editing_) return;
  editing_ = false;
  if (!notValidated_ && Grid()) Grid()->StoreEditText(Inplace()->GetText());
  if (inplace_) inplace_->Hide();
  if (Grid()) Grid()->Invalidate();
}

// ----- in-place controls

TEditInplace::TEditInplace(TComponent* owner, TMetaCellEditor* editor)
    : TEdit(owner), editor_(editor) {
  SetTabStop(false);
}

bool TEditInplace::LeavesOn(uint16_t key, TShiftState) const {
  TXYStringGrid* grid = editor_->Grid();
  int start = EditSelStart(this), length = EditSelLength(this);
  switch (key) {
    case VK_TAB: return grid && (grid->Options() & goTabs);
    case VK_PRIOR:
    case VK_NEXT:
    case VK_UP:
    case VK_DOWN: return true;
    case VK_LEFT: return start == 0 && length == 0;
    // Right leaves only at the end with nothing selected: text "12" with the caret at 2.
    case VK_RIGHT: return length == 0 && start == int(GetText().size());
    default: return false;
  }
}

TComboInplace::TComboInplace(TComponent* owner, TMetaCellEditor* editor)
    : TComboBox(owner), editor_(editor) {
  SetTabStop(false);
}

bool TComboInplace::LeavesOn(uint16_t key, TShiftState) const {
  TXYStringGrid* grid = editor_->Grid();
  int start = EditSelStart(this), length = EditSelLength(this);
  switch (key) {
    case VK_TAB: return grid && (grid->Options() & goTabs);
    // A style other than csDropDown has no caret to move, so Left and Right always leave; Up, Down
    // and the page keys stay with the combo.
    case VK_LEFT: return Style() != csDropDown || (start == 0 && length == 0);
    case VK_RIGHT:
      return Style() != csDropDown || (length == 0 && start == int(GetText().size()));
    default: return false;
  }
}

TWinControl* TEditCellEditor::CreateInplace() {
  return new TEditInplace(this, this);
}

bool TEditCellEditor::LeavesOn(uint16_t key, TShiftState shift) const {
  // const_cast because Edit() may create the control and is not const.
  return const_cast<TEditCellEditor*>(this)->Edit()->LeavesOn(key, shift);
}

TWinControl* TComboCellEditor::CreateInplace() {
  return new TComboInplace(this, this);
}

bool TComboCellEditor::LeavesOn(uint16_t key, TShiftState shift) const {
  return const_cast<TComboCellEditor*>(this)->Combo()->LeavesOn(key, shift);
}

// ----- grid

TXYStringGrid::TXYStringGrid(TComponent* owner) : TStringGrid(owner), columns_(this) {
  columns_.Resize(ColCount());
}

TXYStringGrid::~TXYStringGrid() {
  // The editor's control is the editor's, not one of the grid's children.
  if (editor_) {
    editor_->Cancel();
    TCellEditor* e = editor_;
    editor_ = nullptr;
    e->Detach();
  }
}

// The new editor is attached before the old one is let go, so a failing attach leaves the previous
// editor in place; the old one is then cancelled without storing.
void TXYStringGrid::SetEditor(TCellEditor* editor) {
  if (editor == editor_) return;
  if (editor && editor->Grid() && editor->Grid() != this)
    throw ECellEditorError(
        Format("%s is allready assigned to %s", {editor->Name(), editor->Grid()->Name()}));
  if (editor) editor->Attach(this);
  TCellEditor* old = editor_;
  editor_ = editor;
  if (old) {
    old->Cancel();
    old->Detach();
  }
}

void TXYStringGrid::SetMultiLine(bool v) {
  multiLine_ = v;
  Invalidate();
}

void TXYStringGrid::SetMarge(int m) {
  marge_ = m;
  Invalidate();
}

// OnGetEditor may pick a different editor per cell, null meaning no edit; the cell is remembered
// before StartEdit so OnValideText sees the right EditCol and EditRow.
bool TXYStringGrid::ShowEditor() {
  if (OnGetEditor) SetEditor(OnGetEditor(this, Col(), Row()));
  if (!editor_) return false;
  editCol_ = Col();
  editRow_ = Row();
  editor_->StartEdit(GetEditText(editCol_, editRow_));
  PlaceEditor();
  return true;
}

void TXYStringGrid::PlaceEditor() {
  // With no edit cell (-1) nothing is placed; OnDrawEditor replaces the grid's placement
  // completely.
  if (!editor_ || editCol_ < 0) return;
  if (OnDrawEditor) {
    OnDrawEditor(this, editCol_, editRow_, editor_);
    return;
  }
  TRect r = CellRect(editCol_, editRow_);
  editor_->Place(r, columns_.Items(editCol_).Color());
}

void TXYStringGrid::HideEditor() {
  if (editor_) editor_->Cancel();
  // -1 marks no edit cell, so a later StoreEditText is ignored.
  editCol_ = editRow_ = -1;
  Invalidate();
}

void TXYStringGrid::StoreEditText(const std::string& text) {
  if (editCol_ < 0 || editRow_ < 0) return;
  SetEditText(editCol_, editRow_, text);
}

void TXYStringGrid::KeyDown(uint16_t& key, TShiftState shift) {
  if (editor_ && editor_->EditorVisible()) {
    // These belong to the control (caret and item moves).
    if (key == VK_LEFT || key == VK_RIGHT || (key == VK_DOWN && (shift & ssShift))) {
      if (auto* meta = dynamic_cast<TMetaCellEditor*>(editor_)) meta->InplaceKeyDown(key, shift);
      return;
    }
  }
  if (key == VK_F1 + 1 && (Options() & goEditing)) {  // F2
    key = 0;
    ShowEditor();
    return;
  }
  int col = Col(), row = Row();
  TStringGrid::KeyDown(key, shift);
  // After a move of the current cell, goAlwaysShowEditor restarts the editor on the new cell.
  if ((Col() != col || Row() != row) && (Options() & goAlwaysShowEditor)) ShowEditor();
}

void TXYStringGrid::KeyPress(char& key) {
  if (!(Options() & goEditing)) return;
  unsigned char ch = static_cast<unsigned char>(key);
  // Only Enter, Backspace and printable characters (32 and up, but not 127) open the editor.
  bool typed = ch >= 32 && ch != 127;
  if (key != 13 && key != 8 && !typed) return;
  if (editor_ && editor_->EditorVisible()) return;
  if (!ShowEditor()) return;
  auto* meta = dynamic_cast<TMetaCellEditor*>(editor_);
  if (!meta) return;
  // The typed character replaces the selected text in the control.
  if (typed) {
    // Typing 7 over "12" gives "7" with the caret after it; Backspace empties the control; Enter
    // keeps the cell's text. The key is zeroed so the grid does not handle it again.
    meta->Inplace()->SetText(std::string(1, key));
    EditSetSel(meta->Inplace(), 1, 0);
  } else if (key == 8) {
    meta->Inplace()->SetText("");
  }
  key = 0;
}

void TXYStringGrid::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  int c, r;
  // Taken before the base handler moves the current cell, so a first click only selects and a
  // second click on that cell edits, unless goAlwaysShowEditor edits at once.
  bool onCurrent = MouseToCell(x, y, c, r) && c == Col() && r == Row();
  TStringGrid::MouseDown(button, shift, x, y);
  if (button != mbLeft || c < FixedCols() || r < FixedRows()) return;
  if (c != Col() || r != Row()) return;
  if ((onCurrent && (Options() & goEditing)) || (Options() & goAlwaysShowEditor)) ShowEditor();
}

bool TXYStringGrid::SelectCell(int c, int r) {
  if (!TStringGrid::SelectCell(c, r)) return false;
  // The editor stays with its cell only.
  if (editor_ && editor_->EditorVisible()) {
    if (auto* meta = dynamic_cast<TMetaCellEditor*>(editor_))
      meta->InplaceExit();
    else
      editor_->Cancel();
  }
  editCol_ = editRow_ = -1;
  return true;
}

std::string TXYStringGrid::HintAt(int x, int y, TRect& area) {
  int c, r;
  // Off any cell the hint is empty over the whole client area; on a cell the hint area is that
  // cell.
  if (!MouseToCell(x, y, c, r)) {
    area = ClientRect();
    return "";
  }
  area = CellRect(c, r);
  std::string hint = Hint();
  if (OnGetCellHint) OnGetCellHint(this, c, r, hint);
  return hint;
}

void TXYStringGrid::DrawCell(int c, int r, const TRect& rect, TGridDrawState state) {
  TCanvas& cv = Canvas();
  TXYStringColumnItem& item = columns_.Items(c);
  if (state & gdFixed) {
    cv.Brush.Color = item.HeaderColor();
    cv.Font.Assign(item.HeaderFont());
  } else {
    cv.Brush.Color = item.Color();
    cv.Font.Assign(item.Font());
    if (state & gdSelected) {
      cv.Brush.Color = clHighlight;
      cv.Font.SetColor(clHighlightText);
    }
  }
  // The edited cell takes the control's colour, so the selection highlight never shows around the
  // control.
  auto* meta = dynamic_cast<TMetaCellEditor*>(editor_);
  if (meta && meta->EditorVisible() && meta->Inplace()->Visible() && c == editCol_ &&
      r == editRow_)
    cv.Brush.Color = meta->Inplace()->Color();
  cv.Brush.Style = bsSolid;
  cv.FillRect(rect);
  TRect textRect = rect;
  textRect.Left += marge_;
  textRect.Right -= 2;  // right-aligned text keeps off the grid line
  std::string text = Cells(c, r);
  bool handled = false;
  if (OnDrawCellText) OnDrawCellText(this, c, r, textRect, state, text, handled);
  if (handled) return;
  DrawText(textRect, text, item.Alignment(), multiLine_);
  // The focus frame is drawn only when neither row selection nor an always-shown editor marks the
  // current cell.
  if ((state & gdFocused) && !(Options() & (goRowSelect | goAlwaysShowEditor))) {
    cv.Brush.Color = clWindowFrame;
    cv.FrameRect(rect);
  }
}

void TXYStringGrid::AfterPaint() {
  if (background_.Empty()) return;
  TPoint extent = GridExtent();
  // The strip right of the columns takes the full height and the strip below the rows stops at the
  // last column, so the corner is tiled once.
  TileAligned(Rect(extent.X, 0, ClientWidth(), ClientHeight()), background_);
  TileAligned(Rect(0, extent.Y, std::min(extent.X, ClientWidth()), ClientHeight()), background_);
}

void TXYStringGrid::SizeChanged(int oldColCount, int oldRowCount) {
  TStringGrid::SizeChanged(oldColCount, oldRowCount);
  columns_.Resize(ColCount());
  // An edit on a column or row that no longer exists is hidden: editing column 4 when ColCount
  // drops to 4.
  if (editCol_ >= ColCount() || editRow_ >= RowCount()) HideEditor();
}

void TXYStringGrid::ColumnMoved(int fromIndex, int toIndex) {
  TStringGrid::ColumnMoved(fromIndex, toIndex);
  // Items move with their columns, so colours and fonts stay with the same data.
  columns_.Move(fromIndex, toIndex);
}

void TXYStringGrid::TopLeftChanged() {
  // Scrolling ends the edit as Escape does.
  if (editor_ && editor_->EditorVisible()) {
    if (auto* meta = dynamic_cast<TMetaCellEditor*>(editor_)) {
      char esc = 27;
      meta->InplaceKeyPress(esc);
    } else {
      editor_->Cancel();
    }
  }
  TStringGrid::TopLeftChanged();
}

void TXYStringGrid::ColWidthsChanged() {
  // A resized column moves the control so it keeps covering its cell.
  if (editor_ && editor_->EditorVisible()) PlaceEditor();
}
