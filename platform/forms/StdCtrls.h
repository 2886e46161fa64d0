#pragma once
// The standard controls: label, edit (and labeled edit), memo, buttons,
// check box, radio button, combo box, list box, group box.
//
// When events fire, which the windows rely on:
// - a check box's Checked set in code fires OnClick when the state changes;
// - a radio button's Checked set to true fires OnClick (when it was not
//   checked) and clears the other radio buttons of the same parent without
//   firing theirs;
// - an edit's or memo's Text set in code fires OnChange when it changes;
// - a combo box's ItemIndex or Text set in code fires nothing; the user's
//   choice of an item fires OnClick then OnChange;
// - a list box's ItemIndex set in code fires nothing; the user's fires
//   OnClick;
// - a button's click sets its form's ModalResult (when the button has one)
//   before OnClick.
#include <memory>
#include <string>

#include "platform/forms/Controls.h"

enum TTextLayout { tlTop, tlCenter, tlBottom };

class TLabel : public TControl {
public:
  explicit TLabel(TComponent* owner);
  void SetText(const std::string& text) override;
  // Sized to its caption while AutoSize (the default): a right-justified
  // label keeps its right edge, as its text ends there.
  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment a);
  TTextLayout Layout() const { return layout_; }
  void SetLayout(TTextLayout l);
  bool WordWrap() const { return wordWrap_; }
  void SetWordWrap(bool v);
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool v);
  // The control the label names (its access key focuses it).
  TWinControl* FocusControl = nullptr;
  const TPropertyTable& Properties() const override;

protected:
  void FontChanged() override;
  void ColorChanged() override;
  void AdjustSize() override;

private:
  void Apply();
  void FillBackground();
  TAlignment alignment_ = taLeftJustify;
  TTextLayout layout_ = tlTop;
  bool wordWrap_ = false;
  bool transparent_ = false;
};

enum TCharCase { ecNormal, ecUpperCase, ecLowerCase };

class TEdit : public TWinControl {
public:
  explicit TEdit(TComponent* owner);
  std::string GetText() const override;
  // Fires OnChange when the text changes.
  void SetText(const std::string& text) override;
  bool ReadOnly() const;
  void SetReadOnly(bool v);
  int MaxLength() const;
  void SetMaxLength(int n);
  char PasswordChar() const { return passwordChar_; }
  void SetPasswordChar(char c);
  TCharCase CharCase = ecNormal;
  bool Modified = false;
  void Clear() { SetText(""); }
  void SelectAll();
  const TPropertyTable& Properties() const override;

protected:
  bool ClicksFromMouse() const override { return true; }

private:
  char passwordChar_ = 0;
  bool readOnly_ = false;
  int maxLength_ = 0;  // 0: no limit
};

enum TLabelPosition { lpAbove, lpBelow, lpLeft, lpRight };

// An edit with a label above it that moves with it.
class TLabeledEdit : public TEdit {
public:
  explicit TLabeledEdit(TComponent* owner);
  TLabel* EditLabel() const { return editLabel_; }
  TLabelPosition LabelPosition() const { return labelPosition_; }
  void SetLabelPosition(TLabelPosition p);
  int LabelSpacing() const { return labelSpacing_; }
  void SetLabelSpacing(int s);
  const TPropertyTable& Properties() const override;

protected:
  void Placed() override;

private:
  TLabel* editLabel_;
  TLabelPosition labelPosition_ = lpAbove;
  int labelSpacing_ = 3;
};


class TMemo : public TWinControl {
public:
  explicit TMemo(TComponent* owner);
  ~TMemo() override;
  // The lines; editing them edits the memo (and fires OnChange).
  TStrings& Lines() { return *lines_; }
  std::string GetText() const override;
  // Fires OnChange when the text changes.
  void SetText(const std::string& text) override;
  bool ReadOnly() const;
  void SetReadOnly(bool v);
  bool WordWrap() const;
  void SetWordWrap(bool v);
  void SetScrollBars(TScrollStyle s);
  void Clear() { SetText(""); }
  const TPropertyTable& Properties() const override;

private:
  std::unique_ptr<TStrings> lines_;
  bool readOnly_ = false;
};

class TButton : public TWinControl {
public:
  explicit TButton(TComponent* owner);
  void SetText(const std::string& text) override;
  // Sets the form's ModalResult, then fires OnClick.
  void Click() override;
  int ModalResult = 0;
  bool Default() const { return default_; }
  void SetDefault(bool v);
  // Escape on the form clicks it.
  bool Cancel = false;
  const TPropertyTable& Properties() const override;

protected:
  bool ClicksFromMouse() const override { return false; }

private:
  bool default_ = false;
};

enum TCheckBoxState { cbUnchecked, cbChecked, cbGrayed };

class TCheckBox : public TWinControl {
public:
  explicit TCheckBox(TComponent* owner);
  void SetText(const std::string& text) override;
  bool Checked() const { return state_ == cbChecked; }
  // Fires OnClick when the state changes.
  void SetChecked(bool checked) { SetState(checked ? cbChecked : cbUnchecked); }
  TCheckBoxState State() const { return state_; }
  void SetState(TCheckBoxState state);
  bool AllowGrayed = false;
  TAlignment Alignment = taRightJustify;
  const TPropertyTable& Properties() const override;

protected:
  bool ClicksFromMouse() const override { return false; }

private:
  TCheckBoxState state_ = cbUnchecked;
};

class TRadioButton : public TWinControl {
public:
  explicit TRadioButton(TComponent* owner);
  void SetText(const std::string& text) override;
  bool Checked() const { return checked_; }
  // True clears the other radio buttons of the same parent and fires
  // OnClick when it was not checked; false fires nothing.
  void SetChecked(bool checked);
  TAlignment Alignment = taRightJustify;
  const TPropertyTable& Properties() const override;

protected:
  bool ClicksFromMouse() const override { return false; }

private:
  bool checked_ = false;
};

enum TComboBoxStyle { csDropDown, csSimple, csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable };

class TComboBox : public TWinControl {
public:
  explicit TComboBox(TComponent* owner);
  ~TComboBox() override;
  TStrings& Items() { return *items_; }
  // Setting it fires nothing.
  int ItemIndex() const;
  void SetItemIndex(int index);
  std::string GetText() const override;
  // Fires nothing. In a drop-down list, selects the item of that text.
  void SetText(const std::string& text) override;
  // Selects the whole text of an editable combo: what is typed next replaces it.
  void SelectAll();
  TComboBoxStyle Style() const { return style_; }
  void SetStyle(TComboBoxStyle style);
  int DropDownCount = 8;
  bool Sorted = false;
  int MaxLength = 0;
  const TPropertyTable& Properties() const override;

protected:
  bool ClicksFromMouse() const override { return false; }

private:
  std::unique_ptr<TStrings> items_;
  TComboBoxStyle style_ = csDropDown;
};

class TListBox : public TWinControl {
public:
  explicit TListBox(TComponent* owner);
  ~TListBox() override;
  TStrings& Items() { return *items_; }
  // Setting it fires nothing.
  int ItemIndex() const;
  void SetItemIndex(int index);
  bool MultiSelect() const;
  void SetMultiSelect(bool v);
  bool Selected(int index) const;
  void SetSelected(int index, bool selected);
  int SelCount() const;
  void Clear() { items_->Clear(); }
  const TPropertyTable& Properties() const override;

protected:
  bool ClicksFromMouse() const override { return false; }

private:
  std::unique_ptr<TStrings> items_;
};

class TGroupBox : public TWinControl {
public:
  explicit TGroupBox(TComponent* owner);
  void SetText(const std::string& text) override;
  TRect AlignRect() const override;
};

// What a "&" in a caption becomes on screen: the access key marker of the
// platform (the same sign), "&&" a plain ampersand.
std::string PlainCaption(const std::string& caption);
