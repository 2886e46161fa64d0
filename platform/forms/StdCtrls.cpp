/*
 * Makes the standard controls (label, edits, memo, buttons, check and radio boxes, combo and list
 * boxes, group box) out of Qt widgets. Each constructor makes its widget, hands it to SetWidget
 * and sets default bounds. The interactive ones connect the user's Qt signals, through Guarded, to
 * Change or Click. Changes made in code run under Quiet so Qt raises no signals, and Change or
 * Click is then called directly where it applies. Combo and list box items and memo lines are
 * TStrings views over the widget itself, and each class's static property table is chained to its
 * base class's table.
 */
#include "StdCtrls.h"

#include <algorithm>
#include <type_traits>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>

#include "platform/forms/Forms.h"
#include "platform/forms/Peers.h"
#include "platform/rtl/Text.h"

namespace {

// Keeps the signals a change made in code would raise from reaching the
// control's handlers.
class Quiet {
public:
  // blockSignals returns the earlier setting and the destructor puts that back rather than false,
  // so a nested Quiet on the same widget does not unblock it too early.
  explicit Quiet(QObject* o) : o_(o), was_(o->blockSignals(true)) {}
  ~Quiet() { o_->blockSignals(was_); }

private:
  QObject* o_;
  bool was_;
};

// taLeftJustify, and any value other than the two named, aligns left.
Qt::Alignment HAlign(TAlignment a) {
  return a == taCenter ? Qt::AlignHCenter : a == taRightJustify ? Qt::AlignRight : Qt::AlignLeft;
}

// Items of a combo box or list box, kept in the widget itself.
template <class Widget>
class WidgetItems : public TStrings {
public:
  using Changed = std::function<void()>;
  // The changed callback runs only after Insert; Put, Delete and Clear never call it. The combo
  // box builds its items without one.
  WidgetItems(Widget* w, Changed changed = {}) : w_(w), changed_(std::move(changed)) {}
  int Count() const override { return w_->count(); }
  std::string Strings(int i) const override {
    CheckIndex(i, Count());
    return S(TextAt(i));
  }
  void Put(int i, const std::string& s) override {
    CheckIndex(i, Count());
    Quiet q(w_);
    SetTextAt(i, Q(s));
  }
  void Insert(int i, const std::string& s) override {
    // The bound is Count() + 1, so i == Count() appends.
    CheckIndex(i, Count() + 1);
    Quiet q(w_);
    if constexpr (std::is_same_v<Widget, QComboBox>) {
      // Qt selects the first item put in an empty list; the program expects
      // a list with nothing chosen to stay so.
      bool rien = w_->currentIndex() < 0;
      w_->insertItem(i, Q(s));
      if (rien && !w_->isEditable()) w_->setCurrentIndex(-1);
    } else {
      w_->insertItem(i, Q(s));
    }
    if (changed_) changed_();
  }
  void Delete(int i) override {
    CheckIndex(i, Count());
    Quiet q(w_);
    RemoveAt(i);
  }
  void Clear() override {
    Quiet q(w_);
    w_->clear();
  }
  void* Objects(int i) const override {
    CheckIndex(i, Count());
    // The object is kept as a quintptr in the item's data. An item never given one holds an
    // invalid QVariant, whose value<quintptr>() is 0, so it reads back as null.
    return reinterpret_cast<void*>(DataAt(i).template value<quintptr>());
  }
  void PutObject(int i, void* o) override {
    CheckIndex(i, Count());
    SetDataAt(i, QVariant::fromValue<quintptr>(reinterpret_cast<quintptr>(o)));
  }

private:
  QString TextAt(int i) const;
  void SetTextAt(int i, const QString& s);
  void RemoveAt(int i);
  QVariant DataAt(int i) const;
  void SetDataAt(int i, const QVariant& v);
  Widget* w_;
  Changed changed_;
};

// The accessors are specialized per widget, because QComboBox addresses items by index while
// QListWidget hands out item objects.
template <>
QString WidgetItems<QComboBox>::TextAt(int i) const {
  return w_->itemText(i);
}
template <>
void WidgetItems<QComboBox>::SetTextAt(int i, const QString& s) {
  w_->setItemText(i, s);
}
template <>
void WidgetItems<QComboBox>::RemoveAt(int i) {
  w_->removeItem(i);
}
template <>
QVariant WidgetItems<QComboBox>::DataAt(int i) const {
  return w_->itemData(i);
}
template <>
void WidgetItems<QComboBox>::SetDataAt(int i, const QVariant& v) {
  w_->setItemData(i, v);
}
template <>
QString WidgetItems<QListWidget>::TextAt(int i) const {
  return w_->item(i)->text();
}
template <>
void WidgetItems<QListWidget>::SetTextAt(int i, const QString& s) {
  w_->item(i)->setText(s);
}
template <>
void WidgetItems<QListWidget>::RemoveAt(int i) {
  // takeItem removes the item and gives up ownership, so it is deleted here.
  delete w_->takeItem(i);
}
template <>
QVariant WidgetItems<QListWidget>::DataAt(int i) const {
  return w_->item(i)->data(Qt::UserRole);
}
template <>
void WidgetItems<QListWidget>::SetDataAt(int i, const QVariant& v) {
  w_->item(i)->setData(Qt::UserRole, v);
}

// The lines of a memo; every change is the memo's OnChange.
class MemoLines : public TStrings {
public:
  MemoLines(TMemo* memo, QPlainTextEdit* w) : memo_(memo), w_(w) {}
  int Count() const override {
    // An empty QTextDocument still has one empty block, so the check keeps an empty memo at 0
    // lines. Text ending in a newline, such as "a\n", counts 2.
    if (w_->document()->isEmpty()) return 0;
    return w_->document()->blockCount();
  }
  std::string Strings(int i) const override {
    CheckIndex(i, Count());
    return S(w_->document()->findBlockByNumber(i).text());
  }
  void Put(int i, const std::string& s) override {
    // Put, Delete and any Insert that is not an append rebuild the whole text and go through
    // TMemo::SetText. That raises Change once, and only when the text really differs.
    std::vector<std::string> lines = All();
    CheckIndex(i, int(lines.size()));
    lines[size_t(i)] = s;
    Set(lines);
  }
  void Insert(int i, const std::string& s) override {
    int count = Count();
    CheckIndex(i, count + 1);
    // Appending skips the rebuild. The line goes in under Quiet, and Change is then raised exactly
    // once.
    if (i == count) {
      // Appending is what a progress memo does all day: keep it cheap.
      {
        Quiet q(w_);
        w_->appendPlainText(Q(s));
      }
      memo_->Change();
      return;
    }
    std::vector<std::string> lines = All();
    lines.insert(lines.begin() + i, s);
    Set(lines);
  }
  void Delete(int i) override {
    std::vector<std::string> lines = All();
    CheckIndex(i, int(lines.size()));
    lines.erase(lines.begin() + i);
    Set(lines);
  }
  // Goes through SetText, so clearing a memo that is already empty raises no Change.
  void Clear() override { memo_->SetText(""); }
  // Memo lines carry no objects: reads give null and stores are dropped.
  void* Objects(int) const override { return nullptr; }
  void PutObject(int, void*) override {}

private:
  std::vector<std::string> All() const {
    std::vector<std::string> lines;
    for (int i = 0; i < Count(); ++i) lines.push_back(Strings(i));
    return lines;
  }
  void Set(const std::vector<std::string>& lines) {
    std::string text;
    // Lines are joined with "\n" and no trailing newline, so {"a", "b"} becomes "a\nb".
    for (size_t i = 0; i < lines.size(); ++i) text += (i ? "\n" : "") + lines[i];
    memo_->SetText(text);
  }
  TMemo* memo_;
  QPlainTextEdit* w_;
};

// These casts rely on Widget() being the widget the matching constructor set.
QLabel* LabelOf(const TLabel* l) {
  return static_cast<QLabel*>(l->Widget());
}
QLineEdit* EditOf(const TEdit* e) {
  return static_cast<QLineEdit*>(e->Widget());
}
QPlainTextEdit* MemoOf(const TMemo* m) {
  return static_cast<QPlainTextEdit*>(m->Widget());
}
QComboBox* ComboOf(const TComboBox* c) {
  return static_cast<QComboBox*>(c->Widget());
}
QListWidget* ListOf(const TListBox* l) {
  return static_cast<QListWidget*>(l->Widget());
}

}  // namespace

// Removes accelerator marks. A single '&' is dropped and "&&" gives one '&', so "&Save && Exit"
// becomes "Save & Exit". A trailing lone '&' is dropped as well.
std::string PlainCaption(const std::string& caption) {
  std::string out;
  for (size_t i = 0; i < caption.size(); ++i) {
    if (caption[i] == '&') {
      if (i + 1 < caption.size() && caption[i + 1] == '&') {
        out += '&';
        ++i;
      }
      continue;
    }
    out += caption[i];
  }
  return out;
}

// ----- label

TLabel::TLabel(TComponent* owner) : TControl(owner) {
  auto* w = new QLabel;
  // Plain text, so a caption that looks like markup is shown as written.
  w->setTextFormat(Qt::PlainText);
  SetWidget(w);
  SetParentColor(true);
  SetBounds(0, 0, 32, 13);
  // AutoSize is set before Apply, so the AdjustSizeIfAuto at the end of Apply sizes the label to
  // its first caption.
  SetAutoSize(true);
  Apply();
}

void TLabel::SetText(const std::string& text) {
  TControl::SetText(text);
  Apply();
}

void TLabel::SetAlignment(TAlignment a) {
  alignment_ = a;
  Apply();
}
void TLabel::SetLayout(TTextLayout l) {
  layout_ = l;
  Apply();
}
void TLabel::SetWordWrap(bool v) {
  wordWrap_ = v;
  Apply();
}
void TLabel::SetTransparent(bool v) {
  transparent_ = v;
  ColorChanged();
}

// Every setter calls this: it pushes the caption (accelerators stripped), wrapping and both
// alignments to the widget, then resizes when AutoSize is set.
void TLabel::Apply() {
  QLabel* w = LabelOf(this);
  w->setText(Q(PlainCaption(Text())));
  w->setWordWrap(wordWrap_);
  // tlTop, and any value other than the two named, aligns to the top.
  Qt::Alignment v = layout_ == tlCenter   ? Qt::AlignVCenter
                    : layout_ == tlBottom ? Qt::AlignBottom
                                          : Qt::AlignTop;
  w->setAlignment(HAlign(alignment_) | v);
  AdjustSizeIfAuto();
}

void TLabel::AdjustSize() {
  // A wrapped caption keeps the width it was given.
  if (wordWrap_) return;
  QLabel* w = LabelOf(this);
  QFontMetrics fm(w->font());
  // The max keeps an empty caption at least 1 pixel wide.
  int width = std::max(1, fm.horizontalAdvance(w->text()));
  // A right-justified label keeps its right edge. At Left 100 and Width 50, a new caption 30 wide
  // moves Left to 120.
  int left = alignment_ == taRightJustify ? Left() + Width() - width : Left();
  SetBounds(left, Top(), width, fm.height());
}

void TLabel::FontChanged() {
  TControl::FontChanged();
  FillBackground();
  Apply();
}

void TLabel::ColorChanged() {
  TControl::ColorChanged();
  FillBackground();
}

void TLabel::FillBackground() {
  // The parent's colour shows through, unless the label's text keeps the
  // background it was designed on while the parent follows the desktop.
  bool own = !ParentColor() || DesignedPair(Color(), Font().Color());
  // A transparent label never fills its background, whatever its colours are.
  LabelOf(this)->setAutoFillBackground(!transparent_ && own);
}

const TPropertyTable& TLabel::Properties() const {
  static const TPropertyTable table(
      &TControl::Properties(),
      {{"AutoSize", Setter(&TControl::SetAutoSize)},
       {"Alignment", Enum(&TLabel::SetAlignment, {"taLeftJustify", "taRightJustify", "taCenter"})},
       {"Layout", Enum(&TLabel::SetLayout, {"tlTop", "tlCenter", "tlBottom"})},
       {"WordWrap", Setter(&TLabel::SetWordWrap)},
       {"Transparent", Setter(&TLabel::SetTransparent)},
       {"FocusControl", ReferenceField(&TLabel::FocusControl)}});
  return table;
}

// ----- edit

TEdit::TEdit(TComponent* owner) : TWinControl(owner) {
  auto* w = new QLineEdit;
  SetWidget(w);
  SetBounds(0, 0, 121, 21);
  SetColor(clWindow);
  // textEdited fires only for the user's typing. The cased text is written back under Quiet with
  // the cursor restored. Modified is set here and never by SetText, so it marks user edits alone.
  QObject::connect(w, &QLineEdit::textEdited, w, Guarded([this](const QString& t) {
    QString cased = CharCase == ecUpperCase   ? t.toUpper()
                    : CharCase == ecLowerCase ? t.toLower()
                                              : t;
    if (cased != t) {
      Quiet q(EditOf(this));
      int pos = EditOf(this)->cursorPosition();
      EditOf(this)->setText(cased);
      EditOf(this)->setCursorPosition(pos);
    }
    Modified = true;
    Change();
  }));
}

std::string TEdit::GetText() const {
  return S(EditOf(this)->text());
}

void TEdit::SetText(const std::string& text) {
  QLineEdit* w = EditOf(this);
  // Setting the same text changes nothing and raises no Change.
  if (S(w->text()) == text) return;
  {
    Quiet q(w);
    w->setText(Q(text));
  }
  Change();
}

bool TEdit::ReadOnly() const { return readOnly_; }
void TEdit::SetReadOnly(bool v) {
  readOnly_ = v;
  EditOf(this)->setReadOnly(v);
}
int TEdit::MaxLength() const { return maxLength_; }
void TEdit::SetMaxLength(int n) {
  // A negative length is stored as 0, which means no limit.
  maxLength_ = std::max(n, 0);
  // The widget's own "no limit" is its largest length.
  EditOf(this)->setMaxLength(maxLength_ > 0 ? maxLength_ : 32767);
}
void TEdit::SetPasswordChar(char c) {
  passwordChar_ = c;
  // Any nonzero character turns on password echo, but the widget draws its own mask character.
  // passwordChar_ is kept only here.
  EditOf(this)->setEchoMode(c ? QLineEdit::Password : QLineEdit::Normal);
}
void TEdit::SelectAll() {
  EditOf(this)->selectAll();
}

const TPropertyTable& TEdit::Properties() const {
  static const TPropertyTable table(
      &TWinControl::Properties(),
      {{"ReadOnly", Setter(&TEdit::SetReadOnly)},
       {"MaxLength", Setter(&TEdit::SetMaxLength)},
       {"PasswordChar", With<TEdit>([](TEdit& e, const TFormValue& v, const std::string& n) {
          // An integer value is taken as the character code. An empty string turns the password
          // off, and a longer one uses its first character.
          std::string s = v.IsInteger() ? std::string(1, char(v.Int)) : v.AsString(n);
          e.SetPasswordChar(s.empty() ? 0 : s[0]);
        })},
       {"CharCase", EnumField(&TEdit::CharCase, {"ecNormal", "ecUpperCase", "ecLowerCase"})}});
  return table;
}

// ----- labeled edit

TLabeledEdit::TLabeledEdit(TComponent* owner) : TEdit(owner) {
  // Owned by the edit and drawn beside it, but no child of the edit's
  // parent: it goes with the edit, never before it.
  editLabel_ = new TLabel(this);
  editLabel_->SetName("SubLabel");
  // The label points back to its edit as its FocusControl.
  editLabel_->FocusControl = this;
}

void TLabeledEdit::SetLabelPosition(TLabelPosition p) {
  labelPosition_ = p;
  Placed();
}

void TLabeledEdit::SetLabelSpacing(int s) {
  labelSpacing_ = s;
  Placed();
}

void TLabeledEdit::Placed() {
  QWidget* lw = editLabel_->Widget();
  // The label's widget is moved to the client widget of the edit's parent, or to no parent when
  // the edit has none, each time the edit is placed.
  QWidget* container = Parent() ? Parent()->ClientWidget() : nullptr;
  if (lw->parentWidget() != container) lw->setParent(container);
  int lwW = editLabel_->Width(), lwH = editLabel_->Height();
  int x = Left(), y = Top();
  switch (labelPosition_) {
    case lpAbove:
      // For example, at Top 50 with a label 13 high and spacing 3, the label sits at y 34. Left
      // and right positions centre it vertically: with an edit 21 high it goes 4 below Top.
      y = Top() - lwH - labelSpacing_;
      break;
    case lpBelow:
      y = Top() + Height() + labelSpacing_;
      break;
    case lpLeft:
      x = Left() - lwW - labelSpacing_;
      y = Top() + (Height() - lwH) / 2;
      break;
    case lpRight:
      x = Left() + Width() + labelSpacing_;
      y = Top() + (Height() - lwH) / 2;
      break;
  }
  editLabel_->SetBounds(x, y, lwW, lwH);
  lw->setGeometry(x, y, lwW, lwH);
  // Shown only when there is a container and both the edit and its label are visible.
  lw->setVisible(container && Visible() && editLabel_->Visible());
}

const TPropertyTable& TLabeledEdit::Properties() const {
  static const TPropertyTable table(
      &TEdit::Properties(),
      {{"EditLabel.",
        With<TLabeledEdit>([](TLabeledEdit& e, const TFormValue& v, const std::string& n) {
          // substr(10) drops the 10 characters of "EditLabel.", whatever their case, so
          // "EditLabel.Caption" sets "Caption" on the label. Placement is then redone, since that
          // property may change the label's size.
          TPropertyStatus s = e.editLabel_->SetProperty(n.substr(10), v);
          e.Placed();
          return s;
        })},
       {"LabelPosition",
        Enum(&TLabeledEdit::SetLabelPosition, {"lpAbove", "lpBelow", "lpLeft", "lpRight"})},
       {"LabelSpacing", Setter(&TLabeledEdit::SetLabelSpacing)}});
  return table;
}

// ----- memo

TMemo::TMemo(TComponent* owner) : TWinControl(owner) {
  auto* w = new QPlainTextEdit;
  SetWidget(w);
  Peer().Watch(w->viewport());
  SetBounds(0, 0, 185, 89);
  SetColor(clWindow);
  lines_ = std::make_unique<MemoLines>(this, w);
  // textChanged also fires for changes made in code, but those run under Quiet. Only the user's
  // edits get here, and code changes call Change themselves.
  QObject::connect(w, &QPlainTextEdit::textChanged, w, Guarded([this] { Change(); }));
}

TMemo::~TMemo() {
  BeginFreeing();
}

std::string TMemo::GetText() const {
  return S(MemoOf(this)->toPlainText());
}

void TMemo::SetText(const std::string& text) {
  QPlainTextEdit* w = MemoOf(this);
  if (S(w->toPlainText()) == text) return;
  {
    Quiet q(w);
    w->setPlainText(Q(text));
  }
  Change();
}

bool TMemo::ReadOnly() const { return readOnly_; }
void TMemo::SetReadOnly(bool v) {
  readOnly_ = v;
  MemoOf(this)->setReadOnly(v);
}
bool TMemo::WordWrap() const {
  // Read back from the widget: there is no field for it.
  return MemoOf(this)->lineWrapMode() != QPlainTextEdit::NoWrap;
}
void TMemo::SetWordWrap(bool v) {
  MemoOf(this)->setLineWrapMode(v ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
}
void TMemo::SetScrollBars(TScrollStyle s) {
  QPlainTextEdit* w = MemoOf(this);
  // ssNone, and the bar a style leaves out, get AsNeeded rather than AlwaysOff, so a long line can
  // still bring up a scroll bar.
  w->setHorizontalScrollBarPolicy(s == ssHorizontal || s == ssBoth ? Qt::ScrollBarAlwaysOn
                                                                   : Qt::ScrollBarAsNeeded);
  w->setVerticalScrollBarPolicy(s == ssVertical || s == ssBoth ? Qt::ScrollBarAlwaysOn
                                                               : Qt::ScrollBarAsNeeded);
}

const TPropertyTable& TMemo::Properties() const {
  static const TPropertyTable table(
      &TWinControl::Properties(),
      {{"Lines.Strings", StringsOf(&TMemo::Lines)},
       {"ReadOnly", Setter(&TMemo::SetReadOnly)},
       {"WordWrap", Setter(&TMemo::SetWordWrap)},
       {"ScrollBars",
        Enum(&TMemo::SetScrollBars, {"ssNone", "ssHorizontal", "ssVertical", "ssBoth"})}});
  return table;
}

// ----- button

TButton::TButton(TComponent* owner) : TWinControl(owner) {
  auto* w = new QPushButton;
  // Off so that a focused button does not take the default role in a Qt dialog, and only
  // SetDefault decides it.
  w->setAutoDefault(false);
  SetWidget(w);
  SetBounds(0, 0, 75, 25);
  QObject::connect(w, &QPushButton::clicked, w, Guarded([this] { Click(); }));
}

void TButton::SetText(const std::string& text) {
  TControl::SetText(text);
  static_cast<QPushButton*>(Widget())->setText(Q(text));
}

void TButton::Click() {
  if (Freeing()) return;
  // The form's modal result is set before the inherited Click runs.
  if (ModalResult != mrNone)
    if (TForm* form = GetParentForm(this)) form->SetModalResult(ModalResult);
  TWinControl::Click();
}

void TButton::SetDefault(bool v) {
  default_ = v;
  static_cast<QPushButton*>(Widget())->setDefault(v);
}

const TPropertyTable& TButton::Properties() const {
  static const TPropertyTable table(
      &TWinControl::Properties(),
      {{"ModalResult", EnumField(&TButton::ModalResult,
                                 {"mrNone", "mrOk", "mrCancel", "mrAbort", "mrRetry", "mrIgnore",
                                  "mrYes", "mrNo", "mrAll", "mrNoToAll", "mrYesToAll"})},
       {"Default", Setter(&TButton::SetDefault)},
       {"Cancel", Field(&TButton::Cancel)}});
  return table;
}

// ----- check box

TCheckBox::TCheckBox(TComponent* owner) : TWinControl(owner) {
  auto* w = new QCheckBox;
  SetWidget(w);
  SetBounds(0, 0, 97, 17);
  SetParentColor(true);
  QObject::connect(w, &QCheckBox::clicked, w, Guarded([this] {
    // A user click reads the state Qt moved to and goes through SetState, which raises Click when
    // the state changed.
    auto* box = static_cast<QCheckBox*>(Widget());
    SetState(TCheckBoxState(box->checkState() == Qt::Checked            ? cbChecked
                            : box->checkState() == Qt::PartiallyChecked ? cbGrayed
                                                                        : cbUnchecked));
  }));
}

void TCheckBox::SetText(const std::string& text) {
  TControl::SetText(text);
  static_cast<QCheckBox*>(Widget())->setText(Q(text));
}

void TCheckBox::SetState(TCheckBoxState state) {
  auto* box = static_cast<QCheckBox*>(Widget());
  {
    Quiet q(box);
    // Setting cbGrayed from code makes the box tristate even without AllowGrayed. The next state
    // that is not grayed turns it back to two states unless AllowGrayed is set.
    box->setTristate(AllowGrayed || state == cbGrayed);
    box->setCheckState(state == cbChecked  ? Qt::Checked
                       : state == cbGrayed ? Qt::PartiallyChecked
                                           : Qt::Unchecked);
  }
  // The widget is updated before this test, so it matches even when state_ is unchanged. Click
  // follows every real change, including one made in code or by loading a form file.
  if (state == state_) return;
  state_ = state;
  Click();
}

const TPropertyTable& TCheckBox::Properties() const {
  static const TPropertyTable table(
      &TWinControl::Properties(),
      {{"Checked", Setter(&TCheckBox::SetChecked)},
       {"State", Enum(&TCheckBox::SetState, {"cbUnchecked", "cbChecked", "cbGrayed"})},
       {"AllowGrayed", Field(&TCheckBox::AllowGrayed)},
       {"Alignment",
        EnumField(&TCheckBox::Alignment, {"taLeftJustify", "taRightJustify", "taCenter"})}});
  return table;
}

// ----- radio button

TRadioButton::TRadioButton(TComponent* owner) : TWinControl(owner) {
  auto* w = new QRadioButton;
  // Exclusivity is ours (siblings of the same parent), not Qt's.
  w->setAutoExclusive(false);
  SetWidget(w);
  SetBounds(0, 0, 113, 17);
  SetParentColor(true);
  // A click on a button that is already checked finds checked_ unchanged, so it does not call
  // Click again.
  QObject::connect(w, &QRadioButton::clicked, w, Guarded([this](bool) { SetChecked(true); }));
}

void TRadioButton::SetText(const std::string& text) {
  TControl::SetText(text);
  static_cast<QRadioButton*>(Widget())->setText(Q(text));
}

void TRadioButton::SetChecked(bool checked) {
  auto* w = static_cast<QRadioButton*>(Widget());
  {
    Quiet q(w);
    w->setChecked(checked);
  }
  if (checked == checked_) return;
  checked_ = checked;
  if (!checked) return;
  // Unchecking a sibling returns before this loop, so the recursion stops at one level, and only
  // the newly checked button gets Click.
  if (TWinControl* parent = Parent())
    for (int i = 0; i < parent->ControlCount(); ++i)
      if (auto* other = dynamic_cast<TRadioButton*>(parent->Controls(i)); other && other != this)
        other->SetChecked(false);
  Click();
}

const TPropertyTable& TRadioButton::Properties() const {
  static const TPropertyTable table(
      &TWinControl::Properties(),
      {{"Checked", Setter(&TRadioButton::SetChecked)},
       {"Alignment",
        EnumField(&TRadioButton::Alignment, {"taLeftJustify", "taRightJustify", "taCenter"})}});
  return table;
}

// ----- combo box

TComboBox::TComboBox(TComponent* owner) : TWinControl(owner) {
  auto* w = new QComboBox;
  SetWidget(w);
  SetBounds(0, 0, 145, 21);
  SetColor(clWindow);
  // Built without a change callback, so inserting items raises no Change.
  items_ = std::make_unique<WidgetItems<QComboBox>>(w);
  // Qt makes a combo box non-editable, so this first call always runs the editable setup in
  // SetStyle.
  SetStyle(csDropDown);
  QObject::connect(w, &QComboBox::activated, w, Guarded([this](int index) {
    if (Freeing()) return;
    Click();
    Change();
  }));
}

TComboBox::~TComboBox() {
  BeginFreeing();
}

int TComboBox::ItemIndex() const {
  QComboBox* w = ComboOf(this);
  // An editable box whose typed text differs from the current item reports -1. With "Paris"
  // current and "Par" typed, ItemIndex is -1.
  if (w->isEditable() && w->currentIndex() >= 0 &&
      w->currentText() != w->itemText(w->currentIndex()))
    return -1;
  return w->currentIndex();
}

void TComboBox::SetItemIndex(int index) {
  QComboBox* w = ComboOf(this);
  Quiet q(w);
  // An out-of-range index becomes -1, and an editable box then also clears its text.
  if (index < -1 || index >= w->count()) index = -1;
  w->setCurrentIndex(index);
  if (index < 0 && w->isEditable()) w->setEditText("");
}

std::string TComboBox::GetText() const {
  return S(ComboOf(this)->currentText());
}

void TComboBox::SetText(const std::string& text) {
  QComboBox* w = ComboOf(this);
  Quiet q(w);
  if (w->isEditable()) {
    // MatchFixedString ignores case. The item is chosen only on an exact match, but the edit text
    // is set either way. A non-editable box takes a match that differs in case, and gets -1 when
    // nothing matches.
    int i = w->findText(Q(text), Qt::MatchFixedString);
    if (i >= 0 && w->itemText(i) == Q(text)) w->setCurrentIndex(i);
    w->setEditText(Q(text));
  } else {
    w->setCurrentIndex(w->findText(Q(text), Qt::MatchFixedString));
  }
}

void TComboBox::SelectAll() {
  if (QLineEdit* e = ComboOf(this)->lineEdit()) e->selectAll();
}

void TComboBox::SetStyle(TComboBoxStyle style) {
  style_ = style;
  QComboBox* w = ComboOf(this);
  // The owner-draw styles are treated as non-editable, like csDropDownList. style_ is stored even
  // when editability does not change.
  bool editable = style == csDropDown || style == csSimple;
  if (w->isEditable() == editable) return;
  // The text is read before the switch and put back into the new edit line, so becoming editable
  // keeps the shown text.
  std::string text = GetText();
  Quiet q(w);
  w->setEditable(editable);
  if (editable) {
    // With NoInsert, pressing Enter does not add the typed text as a new item.
    w->setInsertPolicy(QComboBox::NoInsert);
    w->setCompleter(nullptr);
    QLineEdit* edit = w->lineEdit();
    Peer().Watch(edit);
    // Typing raises Change only. Click comes with a choice from the list through activated.
    QObject::connect(edit, &QLineEdit::textEdited, w, Guarded([this](const QString&) { Change(); }));
    w->setEditText(Q(text));
  }
}

const TPropertyTable& TComboBox::Properties() const {
  static const TPropertyTable table(
      &TWinControl::Properties(),
      {{"Items.Strings", StringsOf(&TComboBox::Items)},
       {"ItemIndex", Setter(&TComboBox::SetItemIndex)},
       {"Style", Enum(&TComboBox::SetStyle, {"csDropDown", "csSimple", "csDropDownList",
                                             "csOwnerDrawFixed", "csOwnerDrawVariable"})},
       {"DropDownCount", Field(&TComboBox::DropDownCount)},
       {"Sorted", Field(&TComboBox::Sorted)},
       {"MaxLength", Field(&TComboBox::MaxLength)}});
  return table;
}

// ----- list box

TListBox::TListBox(TComponent* owner) : TWinControl(owner) {
  auto* w = new QListWidget;
  SetWidget(w);
  Peer().Watch(w->viewport());
  SetBounds(0, 0, 121, 97);
  SetColor(clWindow);
  items_ = std::make_unique<WidgetItems<QListWidget>>(w);
  // A click on an item raises Click but not Change.
  QObject::connect(w, &QListWidget::itemClicked, w, Guarded([this](QListWidgetItem*) {
    if (!Freeing()) Click();
  }));
}

TListBox::~TListBox() {
  BeginFreeing();
}

int TListBox::ItemIndex() const {
  return ListOf(this)->currentRow();
}

void TListBox::SetItemIndex(int index) {
  QListWidget* w = ListOf(this);
  Quiet q(w);
  // Under Quiet, so setting the index from code raises no signal. -1 clears the current row.
  w->setCurrentRow(index);
}

bool TListBox::MultiSelect() const {
  return ListOf(this)->selectionMode() == QAbstractItemView::ExtendedSelection;
}

void TListBox::SetMultiSelect(bool v) {
  ListOf(this)->setSelectionMode(v ? QAbstractItemView::ExtendedSelection
                                   : QAbstractItemView::SingleSelection);
}

bool TListBox::Selected(int index) const {
  QListWidgetItem* item = ListOf(this)->item(index);
  // item() gives null for an index out of range, so Selected is then false and SetSelected does
  // nothing.
  return item && item->isSelected();
}

void TListBox::SetSelected(int index, bool selected) {
  if (QListWidgetItem* item = ListOf(this)->item(index)) item->setSelected(selected);
}

int TListBox::SelCount() const {
  return int(ListOf(this)->selectedItems().size());
}

const TPropertyTable& TListBox::Properties() const {
  static const TPropertyTable table(&TWinControl::Properties(),
                                    {{"Items.Strings", StringsOf(&TListBox::Items)},
                                     {"MultiSelect", Setter(&TListBox::SetMultiSelect)}});
  return table;
}

// ----- group box

TGroupBox::TGroupBox(TComponent* owner) : TWinControl(owner) {
  auto* w = new QGroupBox;
  SetWidget(w);
  SetBounds(0, 0, 185, 105);
  SetParentColor(true);
}

void TGroupBox::SetText(const std::string& text) {
  TControl::SetText(text);
  static_cast<QGroupBox*>(Widget())->setTitle(Q(text));
}

TRect TGroupBox::AlignRect() const {
  // Below the caption, inside the frame.
  return Rect(2, 15, std::max(2, Width() - 2), std::max(15, Height() - 2));
}
