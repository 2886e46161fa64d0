#pragma once
// `TXYStringGrid`: the string grid the parameter grid window is built on.
//
// What it adds to the string grid (platform/forms/Grids.h):
// - Columns(): one `TXYStringColumnItem` per column, kept in step with
//   ColCount (new items get the defaults; items go with their columns;
//   MoveColumn moves the item). An item gives its column its header colour
//   and font (the fixed cells), its colour and font (the normal cells), its
//   alignment, its width (the grid's column width) and its `Caption`, which
//   is the text of the column's cell in row 0: row 0 is the captions row.
// - Marge(): a left text margin in pixels; MultiLine(): word-wrapped text.
// - Background(): a bitmap tiled, aligned to the client origin, over what no
//   cell covers (right of the last column, below the last row).
// - OnGetCellHint: the hint of the cell under the mouse (one per cell).
// - OnDrawCellText: may change a cell's text before it is drawn or draw the
//   cell itself (handled = true).
// - Cell editors that float over the edited cell, chosen per cell by
//   OnGetEditor (or fixed by SetEditor).
//
// The editor protocol (what the parameter grid window relies on):
// - ShowEditor() starts the editor on the current cell: OnGetEditor (when
//   assigned) chooses the editor, the cell is remembered (EditCol/EditRow),
//   the in-place control gets the cell's text (or the editor's DefaultText
//   when the cell is empty) all selected, then it is placed over the cell
//   (OnDrawEditor, when assigned, places it instead) in the column's Color
//   and takes the focus. The grid shows it on F2, on Enter or a typed
//   character (which goes on into the control) when Options has goEditing,
//   on a click on the current cell, and after every move of the current cell
//   with goAlwaysShowEditor.
// - In the control: Enter hands the text to the editor's OnValideText, which
//   may change it or refuse it (accept = false: editing goes on). Accepted,
//   the text is stored through the grid's SetEditText for the remembered
//   cell and the focus goes back to the grid. Escape goes back without
//   storing. Tab is swallowed. Leaving the control any other way (a click
//   elsewhere, scrolling) stores nothing unless Enter had validated.
// - Keys that leave the control go on to the grid (moving its current
//   cell), unless AllowEndEditEvent refuses:
//     key          in-place edit          in-place combo box
//     Tab          with goTabs            with goTabs
//     PgUp/PgDn    always                 never
//     Up, Down     always                 never (they change the item)
//     Left         caret at the start     the same, or style not csDropDown
//     Right        caret at the end       the same, or style not csDropDown
//   ("caret at ..." with nothing selected). Shift+Down opens the combo
//   box's list.
// - An editor serves one grid at a time: attaching it to a second grid raises
//   ECellEditorError "<editor> is allready assigned to <grid>". Freeing an
//   editor detaches it from its grid.
#include <memory>
#include <string>
#include <vector>

#include "platform/forms/Grids.h"
#include "platform/forms/StdCtrls.h"
#include "platform/rtl/Exceptions.h"

class TXYStringGrid;
class TCellEditor;
class TMetaCellEditor;

class ECellEditorError : public Exception {
public:
  using Exception::Exception;
};

// Places the editor over the cell instead of the grid.
using TDrawEditorEvent =
    std::function<void(TComponent* sender, int col, int row, TCellEditor* editor)>;
// The editor of a cell, or null for none.
using TGetEditorEvent = std::function<TCellEditor*(TComponent* sender, int col, int row)>;
// hint comes in as the grid's Hint.
using TGetCellHintEvent =
    std::function<void(TComponent* sender, int col, int row, std::string& hint)>;
// text may be changed; handled = true when the handler drew the cell itself
// (into the grid's Canvas()).
using TDrawTextEvent = std::function<void(TComponent* sender, int col, int row, const TRect& rect,
                                          TGridDrawState state, std::string& text, bool& handled)>;
// The edited text of (col, row) before it is stored; text may be changed,
// accept = false refuses it (editing goes on).
using TValideTextEvent = std::function<void(TCellEditor* sender, int col, int row,
                                            std::string& text, bool& accept)>;
// Whether the key may end the edit (allow comes in true).
using TAllowEndEditEvent =
    std::function<void(TCellEditor* sender, uint16_t key, TShiftState shift, bool& allow)>;

class TXYStringColumns;

class TXYStringColumnItem {
public:
  int Index() const;
  TColor HeaderColor() const { return headerColor_; }
  void SetHeaderColor(TColor c);
  TFont& HeaderFont() { return headerFont_; }
  std::string Caption() const;  // the text of (Index(), 0)
  void SetCaption(const std::string& caption);
  TColor Color() const { return color_; }
  void SetColor(TColor c);
  int Width() const;  // the grid's column width
  void SetWidth(int w);
  TFont& Font() { return font_; }
  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment a);

private:
  friend class TXYStringColumns;
  explicit TXYStringColumnItem(TXYStringColumns* owner);
  void Changed();
  TXYStringColumns* owner_;
  TColor headerColor_ = clBtnFace;
  TFont headerFont_;
  TColor color_ = clWindow;
  TFont font_;
  TAlignment alignment_ = taLeftJustify;
};

class TXYStringColumns {
public:
  int Count() const { return int(items_.size()); }
  TXYStringColumnItem& Items(int index) { return *items_.at(size_t(index)); }
  TXYStringColumnItem& operator[](int index) { return Items(index); }
  TXYStringGrid& Grid() const { return *grid_; }

private:
  friend class TXYStringGrid;
  friend class TXYStringColumnItem;
  explicit TXYStringColumns(TXYStringGrid* grid) : grid_(grid) {}
  void Resize(int count);
  void Move(int from, int to);
  int IndexOf(const TXYStringColumnItem* item) const;
  TXYStringGrid* grid_;
  std::vector<std::unique_ptr<TXYStringColumnItem>> items_;
};

// An editor of cells. Attached to one grid at a time.
class TCellEditor : public TComponent {
public:
  explicit TCellEditor(TComponent* owner);
  ~TCellEditor() override;
  TXYStringGrid* Grid() const { return grid_; }
  int AttachCount() const { return attachCount_; }
  TValideTextEvent OnValideText;
  TAllowEndEditEvent AllowEndEditEvent;

  // Starts editing the grid's remembered cell with its text.
  virtual void StartEdit(const std::string& cellText) {}
  // Puts the editor over the rectangle (grid client coordinates), in the
  // colour, visible and focused.
  virtual void Place(const TRect& rect, TColor color) {}
  // Hides the editor without storing.
  virtual void Cancel() {}
  // An edit is going on (the control may be placed by OnDrawEditor).
  virtual bool EditorVisible() const { return false; }
  // Runs OnValideText; false when refused.
  bool ValideText(std::string& text);
  bool AllowEndEdit(uint16_t key, TShiftState shift);

protected:
  friend class TXYStringGrid;
  virtual void Attach(TXYStringGrid* grid);
  virtual void Detach();

private:
  TXYStringGrid* grid_ = nullptr;
  int attachCount_ = 0;
};

// The in-place edit box of a `TEditCellEditor`.
class TEditInplace : public TEdit {
public:
  TEditInplace(TComponent* owner, TMetaCellEditor* editor);
  // Whether the key leaves the edit for the grid (see the table above).
  bool LeavesOn(uint16_t key, TShiftState shift) const;

private:
  TMetaCellEditor* editor_;
};

// The in-place combo box of a `TComboCellEditor`.
class TComboInplace : public TComboBox {
public:
  TComboInplace(TComponent* owner, TMetaCellEditor* editor);
  bool LeavesOn(uint16_t key, TShiftState shift) const;

private:
  TMetaCellEditor* editor_;
};

// An editor with one in-place control, created on first need (attaching);
// the control lives in the grid while the editor is attached.
class TMetaCellEditor : public TCellEditor {
public:
  using TCellEditor::TCellEditor;
  // Detaches while the control can still be taken out of the grid.
  ~TMetaCellEditor() override;
  std::string DefaultText;
  // The in-place control; ECellEditorError "Cell Editor not of type
  // TCellEditor" when it cannot be made.
  TWinControl* Inplace();
  void StartEdit(const std::string& cellText) override;
  void Place(const TRect& rect, TColor color) override;
  void Cancel() override;
  bool EditorVisible() const override;
  // Whether Enter has validated the text in the control.
  bool Validated() const { return !notValidated_; }
  // Validates the text in the control as Enter does (the window closes).
  void Validate();

  // What the in-place control does with its keys and focus; public so the
  // protocol can be driven without a focused window.
  // OnKeyDown of the control: a key that leaves goes to the grid (key 0).
  void InplaceKeyDown(uint16_t& key, TShiftState shift);
  // OnKeyPress of the control: Enter, Escape, Tab.
  void InplaceKeyPress(char& key);
  // The control lost the focus: stores the text when validated, hides it.
  void InplaceExit();
  virtual bool LeavesOn(uint16_t key, TShiftState shift) const = 0;

protected:
  virtual TWinControl* CreateInplace() = 0;
  void Attach(TXYStringGrid* grid) override;
  void Detach() override;

private:
  void BackToGrid();
  TWinControl* inplace_ = nullptr;
  bool notValidated_ = true;
  bool editing_ = false;
};

class TEditCellEditor : public TMetaCellEditor {
public:
  explicit TEditCellEditor(TComponent* owner) : TMetaCellEditor(owner) {}
  TEditInplace* Edit() { return static_cast<TEditInplace*>(Inplace()); }
  bool LeavesOn(uint16_t key, TShiftState shift) const override;

protected:
  TWinControl* CreateInplace() override;
};

class TComboCellEditor : public TMetaCellEditor {
public:
  explicit TComboCellEditor(TComponent* owner) : TMetaCellEditor(owner) {}
  TComboInplace* Combo() { return static_cast<TComboInplace*>(Inplace()); }
  TStrings& Items() { return Combo()->Items(); }
  TComboBoxStyle Style() { return Combo()->Style(); }
  void SetStyle(TComboBoxStyle s) { Combo()->SetStyle(s); }
  bool LeavesOn(uint16_t key, TShiftState shift) const override;

protected:
  TWinControl* CreateInplace() override;
};

class TXYStringGrid : public TStringGrid {
public:
  explicit TXYStringGrid(TComponent* owner);
  ~TXYStringGrid() override;

  TXYStringColumns& Columns() { return columns_; }
  TCellEditor* Editor() const { return editor_; }
  // Detaches the previous editor and attaches this one (null: none).
  // ECellEditorError when it is attached to another grid.
  void SetEditor(TCellEditor* editor);
  bool MultiLine() const { return multiLine_; }
  void SetMultiLine(bool v);
  int Marge() const { return marge_; }
  void SetMarge(int m);
  TBitmap& Background() { return background_; }
  // Call after changing Background().
  void BackgroundChanged() { Invalidate(); }

  TDrawEditorEvent OnDrawEditor;
  TGetEditorEvent OnGetEditor;
  TGetCellHintEvent OnGetCellHint;
  TDrawTextEvent OnDrawCellText;

  // The cell being edited; -1 when none.
  int EditCol() const { return editCol_; }
  int EditRow() const { return editRow_; }
  // Starts the editor on the current cell (see the protocol above); false
  // when the cell has no editor.
  bool ShowEditor();
  // Hides the editor without storing.
  void HideEditor();
  // Gives the text an editor validated to the remembered cell.
  void StoreEditText(const std::string& text);
  // The rectangle the editor goes to: the cell's.
  void PlaceEditor();

  void KeyDown(uint16_t& key, TShiftState shift) override;
  void KeyPress(char& key) override;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  std::string HintAt(int x, int y, TRect& area) override;

protected:
  void DrawCell(int c, int r, const TRect& rect, TGridDrawState state) override;
  void AfterPaint() override;
  bool SelectCell(int c, int r) override;
  void SizeChanged(int oldColCount, int oldRowCount) override;
  void ColumnMoved(int fromIndex, int toIndex) override;
  void TopLeftChanged() override;
  void ColWidthsChanged() override;

private:
  friend class TCellEditor;
  TXYStringColumns columns_;
  TCellEditor* editor_ = nullptr;
  bool multiLine_ = false;
  int marge_ = 0;
  TBitmap background_;
  int editCol_ = -1, editRow_ = -1;
};
