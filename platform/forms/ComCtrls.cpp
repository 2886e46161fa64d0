/*
 * Common controls built on Qt widgets: a page control with tab sheets, a tab control, a
 * hand-painted status bar, progress and track bars, an image list, a tree view with its nodes, and
 * a key/value grid editor. Each control creates its widget in its constructor, and the helpers
 * below cast it back to that type. Changes made from code run with the widget's signals blocked,
 * so the control alone decides whether to raise its own event. It keeps its own state (active
 * page, selected node, position) in step with the widget. Tree nodes are owned by raw pointers in
 * their parent's child list or the tree's root list. Each node holds its Qt item, and that item
 * stores the node's address for the way back.
 */
#include "ComCtrls.h"

#include <QHeaderView>
#include <QProgressBar>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionTabWidgetFrame>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>
#include <algorithm>

#include "platform/forms/ExtCtrls.h"
#include "platform/forms/Peers.h"
#include "platform/rtl/RuntimeTexts.h"
#include "platform/rtl/Text.h"

namespace {

// Blocks an object's signals for a scope and then restores the previous blocking state, so Quiet
// scopes can nest without unblocking too early.
class Quiet {
public:
  explicit Quiet(QObject* o) : o_(o), was_(o->blockSignals(true)) {}
  ~Quiet() { o_->blockSignals(was_); }

private:
  QObject* o_;
  bool was_;
};

// The casts hold only because each control's constructor set exactly this widget type.
QTabWidget* TabsOf(const TPageControl* p) {
  return static_cast<QTabWidget*>(p->Widget());
}
QTreeWidget* TreeOf(const TTreeView* t) {
  return static_cast<QTreeWidget*>(t->Widget());
}
QTableWidget* GridOf(const TValueListEditor* v) {
  return static_cast<QTableWidget*>(v->Widget());
}

// The item data role, in column 0, that carries a node's address from its Qt item back to the
// TTreeNode.
constexpr int kNodeRole = Qt::UserRole + 1;

}  // namespace

// The Qt item of one node. The node's destructor deletes it.
struct TTreeItemPeer {
  QTreeWidgetItem* item = nullptr;
};

// ----- tab sheet

TTabSheet::TTabSheet(TComponent* owner) : TWinControl(owner) {
  auto* w = new QWidget;
  // The sheet fills its own background, so the parent colour it takes shows across the whole page.
  w->setAutoFillBackground(true);
  SetWidget(w);
  SetParentColor(true);
}

TTabSheet::~TTabSheet() {
  // Leaves its page control before it is destroyed.
  if (pageControl_) SetParent(nullptr);
}

void TTabSheet::SetPageControl(TPageControl* pageControl) {
  SetParent(pageControl);
}

void TTabSheet::SetText(const std::string& text) {
  TControl::SetText(text);
  // Tab captions are copied from the sheets' text when the tabs are rebuilt, so a new text needs a
  // rebuild.
  if (pageControl_) pageControl_->ShowTabs();
}

int TTabSheet::PageIndex() const {
  if (!pageControl_) return -1;
  auto& pages = pageControl_->pages_;
  // This counts hidden sheets too, so it can differ from the sheet's tab index when an earlier
  // sheet has no tab.
  return int(std::find(pages.begin(), pages.end(), this) - pages.begin());
}

void TTabSheet::SetTabVisible(bool v) {
  // A hidden sheet keeps its place in pages_ and only loses its tab.
  tabVisible_ = v;
  if (pageControl_) pageControl_->ShowTabs();
}

const TPropertyTable& TTabSheet::Properties() const {
  static const TPropertyTable table(&TWinControl::Properties(),
                                    {{"PageControl", Reference(&TTabSheet::SetPageControl)},
                                     {"TabVisible", Setter(&TTabSheet::SetTabVisible)},
                                     {"ImageIndex", Field(&TTabSheet::ImageIndex)}});
  return table;
}

// ----- page control

TPageControl::TPageControl(TComponent* owner) : TWinControl(owner) {
  auto* w = new QTabWidget;
  SetWidget(w);
  SetBounds(0, 0, 289, 193);
  // Runs for user tab changes; changes made from code are blocked by Quiet. Example: tabs A and B
  // with A shown, and the user clicks B (index 1). If OnChanging clears allow, tab 0 is made
  // current again without a second signal, and active_ stays A.
  QObject::connect(w, &QTabWidget::currentChanged, w, Guarded([this](int index) {
    if (Freeing()) return;
    TTabSheet* next = nullptr;
    if (QWidget* page = TabsOf(this)->widget(index))
      next = dynamic_cast<TTabSheet*>(ControlOf(page));
    // The same sheet again raises neither OnChanging nor Change.
    if (next == active_) return;
    bool allow = true;
    if (OnChanging) OnChanging(this, allow);
    if (!allow) {
      Quiet q(TabsOf(this));
      TabsOf(this)->setCurrentIndex(shownIndex_);
      return;
    }
    active_ = next;
    // shownIndex_ is the last accepted tab index, the one a vetoed change returns to.
    shownIndex_ = index;
    Change();
  }));
}

TPageControl::~TPageControl() {
  // Freeing is set and signals are blocked so that tearing down sheets and tabs runs none of the
  // handler above on a half-destroyed control.
  BeginFreeing();
  TabsOf(this)->blockSignals(true);
}

void TPageControl::InsertControl(TControl* control) {
  TWinControl::InsertControl(control);
  if (auto* sheet = dynamic_cast<TTabSheet*>(control)) {
    pages_.push_back(sheet);
    sheet->pageControl_ = this;
    // The first visible sheet inserted becomes active when none is.
    if (!active_ && sheet->tabVisible_) active_ = sheet;
    ShowTabs();
    // Every sheet, the new one included, is moved to the current content rectangle.
    PlaceSheets();
  }
}

void TPageControl::Placed() {
  TWinControl::Placed();
  PlaceSheets();
}

void TPageControl::PlaceSheets() {
  QTabWidget* w = TabsOf(this);
  QStyleOptionTabWidgetFrame frame;
  frame.initFrom(w);
  frame.rect = QRect(0, 0, Width(), Height());
  frame.shape = w->tabBar()->shape();
  frame.tabBarSize = w->tabBar()->sizeHint();
  frame.lineWidth = w->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, w);
  // Asks the style where a tab widget of this control's size shows its pages, so that the sheets
  // are laid exactly where QTabWidget draws the current page.
  QRect r = w->style()->subElementRect(QStyle::SE_TabWidgetTabContents, &frame, w);
  for (TTabSheet* p : pages_) p->FollowWidgetGeometry(r.x(), r.y(), r.width(), r.height());
}

void TPageControl::RemoveControl(TControl* control) {
  if (auto* sheet = dynamic_cast<TTabSheet*>(control)) {
    // The sheet leaves pages_ and loses its back-link before the base class removes it.
    pages_.erase(std::remove(pages_.begin(), pages_.end(), sheet), pages_.end());
    sheet->pageControl_ = nullptr;
    if (active_ == sheet) active_ = nullptr;
    // While the control is being freed, the tab widget is left alone.
    if (!Freeing()) {
      Quiet q(TabsOf(this));
      int i = TabsOf(this)->indexOf(sheet->Widget());
      if (i >= 0) TabsOf(this)->removeTab(i);
    }
  }
  TWinControl::RemoveControl(control);
  // When the active sheet was removed, the first remaining visible sheet becomes active. With none
  // left, no page is active.
  if (!Freeing() && !active_)
    for (TTabSheet* p : pages_)
      if (p->tabVisible_) {
        SetActivePage(p);
        break;
      }
}

void TPageControl::ShowTabs() {
  QTabWidget* w = TabsOf(this);
  Quiet q(w);
  while (w->count() > 0) w->removeTab(0);
  for (TTabSheet* p : pages_)
    if (p->tabVisible_) w->addTab(p->Widget(), Q(p->Text()));
  // The active sheet's new tab index, or -1 when it is hidden or there is none. shownIndex_
  // follows, so a later veto returns here.
  int current = active_ && active_->tabVisible_ ? w->indexOf(active_->Widget()) : -1;
  w->setCurrentIndex(current);
  shownIndex_ = current;
  for (TTabSheet* p : pages_)
    if (!p->tabVisible_) p->Widget()->hide();
}

TTabSheet* TPageControl::ActivePage() const {
  return active_;
}

void TPageControl::SetActivePage(TTabSheet* page) {
  // A sheet of another page control is ignored. Null clears the active page.
  if (page && page->pageControl_ != this) return;
  active_ = page;
  QTabWidget* w = TabsOf(this);
  Quiet q(w);
  // A hidden active sheet has no tab, so indexOf gives -1 and no tab is current while active_
  // still names the sheet.
  int i = page ? w->indexOf(page->Widget()) : -1;
  w->setCurrentIndex(i);
  shownIndex_ = i;
}

int TPageControl::ActivePageIndex() const {
  auto it = std::find(pages_.begin(), pages_.end(), active_);
  return it == pages_.end() ? -1 : int(it - pages_.begin());
}

void TPageControl::SetActivePageIndex(int index) {
  // An index outside 0..PageCount()-1 clears the active page.
  SetActivePage(index >= 0 && index < PageCount() ? pages_[size_t(index)] : nullptr);
}

const TPropertyTable& TPageControl::Properties() const {
  static const TPropertyTable table(
      &TWinControl::Properties(),
      {{"ActivePage",
        With<TPageControl>([](TPageControl& pc, const TFormValue& v, const std::string& n) {
          auto* page = dynamic_cast<TTabSheet*>(FindReference(&pc, v.AsIdent(n)));
          // The named sheet must exist and already be on this page control; otherwise the result
          // is psUnresolved.
          if (!page || page->pageControl_ != &pc) return psUnresolved;
          pc.SetActivePage(page);
          return psSet;
        })}});
  return table;
}

// ----- tab control

namespace {

// The bar across the top of the control; what is below belongs to the
// controls placed there.
class TabArea : public QWidget {
public:
  // Only the bar is a Qt child; the area below it is left to the controls placed there.
  TabArea() : bar(new QTabBar(this)) {
    bar->setExpanding(false);
    bar->setDrawBase(true);
  }
  // The bar spans the full width at its preferred height.
  void PlaceBar() { bar->setGeometry(0, 0, width(), bar->sizeHint().height()); }
  QTabBar* bar;

protected:
  void resizeEvent(QResizeEvent* e) override {
    QWidget::resizeEvent(e);
    // The bar is re-laid on every resize so it keeps the full width.
    PlaceBar();
  }
};

TabArea* AreaOf(const TTabControl* c) { return static_cast<TabArea*>(c->Widget()); }
QTabBar* TabBarOf(const TTabControl* c) { return AreaOf(c)->bar; }

}  // namespace

TTabControl::TTabControl(TComponent* owner) : TWinControl(owner) {
  auto* w = new TabArea;
  SetWidget(w);
  SetBounds(0, 0, 289, 193);
  // Change fires for any current-tab change that reaches here. Changes made in code through
  // AddTab, ClearTabs and SetTabIndex are blocked, so they do not fire it.
  QObject::connect(w->bar, &QTabBar::currentChanged, w, [this](int) {
    if (!Freeing()) Change();
  });
}

TTabControl::~TTabControl() {
  BeginFreeing();
  TabBarOf(this)->blockSignals(true);
}

int TTabControl::TabCount() const { return TabBarOf(this)->count(); }

void TTabControl::AddTab(const std::string& text) {
  Quiet q(TabBarOf(this));
  TabBarOf(this)->addTab(Q(text));
  // The bar is laid out again because its preferred height can change once it holds a tab.
  AreaOf(this)->PlaceBar();
}

void TTabControl::SetTabText(int index, const std::string& text) { TabBarOf(this)->setTabText(index, Q(text)); }

std::string TTabControl::TabText(int index) const { return S(TabBarOf(this)->tabText(index)); }

void TTabControl::ClearTabs() {
  // Clearing runs with signals blocked, so it raises no Change.
  Quiet q(TabBarOf(this));
  while (TabBarOf(this)->count() > 0) TabBarOf(this)->removeTab(0);
}

int TTabControl::TabIndex() const { return TabBarOf(this)->currentIndex(); }

void TTabControl::SetTabIndex(int index) {
  Quiet q(TabBarOf(this));
  TabBarOf(this)->setCurrentIndex(index);
}

TRect TTabControl::AlignRect() const {
  // Aligned child controls fill only what lies below the tab bar, so they never cover the tabs.
  return Rect(0, TabBarOf(this)->sizeHint().height(), ClientWidth(), ClientHeight());
}

const TPropertyTable& TTabControl::Properties() const {
  static const TPropertyTable table(
      &TWinControl::Properties(),
      {{"Tabs.Strings", With<TTabControl>([](TTabControl& t, const TFormValue& v, const std::string& n) {
          // The form's list replaces every tab.
          t.ClearTabs();
          for (const std::string& tab : v.AsStrings(n)) t.AddTab(tab);
        })},
       {"TabIndex", Setter(&TTabControl::SetTabIndex)}});
  return table;
}

// ----- status bar

TStatusBar::TStatusBar(TComponent* owner) : TGraphicControl(owner) {
  SetBounds(0, 0, 200, 19);
  // Defaults to a 19-pixel bar aligned along the parent's bottom edge.
  SetAlign(alBottom);
  SetParentColor(false);
  SetColor(clBtnFace);
  Widget()->setAutoFillBackground(true);
}

TStatusPanel* TStatusBar::Panels(int index) {
  // An index out of range throws std::out_of_range.
  return panels_.at(size_t(index)).get();
}

TStatusPanel* TStatusBar::AddPanel() {
  panels_.push_back(std::make_unique<TStatusPanel>());
  // A panel's Index is its position in the bar.
  panels_.back()->Index = int(panels_.size()) - 1;
  Invalidate();
  return panels_.back().get();
}

void TStatusBar::ClearPanels() {
  panels_.clear();
  Invalidate();
}

void TStatusBar::SetSimplePanel(bool v) {
  simplePanel_ = v;
  Invalidate();
}

void TStatusBar::SetSimpleText(const std::string& text) {
  simpleText_ = text;
  Invalidate();
}

void TStatusBar::SetPanelText(int index, const std::string& text) {
  Panels(index)->Text = text;
  Invalidate();
}

// Panels run left to right with a 2-pixel gap, and the last one takes whatever width is left,
// whatever its own Width. Example, bar 300 wide with widths 100 and 50 and a third panel:
// Rect(1,3,99,H-1), Rect(103,3,151,H-1), Rect(155,3,299,H-1). An index past the end gives an empty
// rectangle.
TRect TStatusBar::PanelRect(int index) const {
  int x = 0;
  for (int i = 0; i < int(panels_.size()); ++i) {
    bool last = i == int(panels_.size()) - 1;
    int w = last ? std::max(0, Width() - x) : panels_[size_t(i)]->Width;
    // The inside of the panel's bevel.
    if (i == index) return Rect(x + 1, 3, x + w - 1, Height() - 1);
    x += w + 2;
  }
  return TRect{};
}

void TStatusBar::Paint() {
  TCanvas& c = Canvas();
  c.Brush.Color = Color();
  c.Brush.Style = bsSolid;
  c.FillRect(ClientRect());
  // Shadow on the left and top, highlight on the right and bottom, drawn one pixel outside r's
  // left and top. Every bevel except pbNone draws this same frame.
  auto frame = [&](const TRect& r) {
    c.Pen.Color = clBtnShadow;
    c.MoveTo(r.Left - 1, r.Bottom);
    c.LineTo(r.Left - 1, r.Top - 1);
    c.LineTo(r.Right, r.Top - 1);
    c.Pen.Color = clBtnHighlight;
    c.LineTo(r.Right, r.Bottom);
    c.LineTo(r.Left - 1, r.Bottom);
  };
  // A simple panel shows only SimpleText, centred vertically, and hides the panels.
  if (simplePanel_) {
    c.Brush.Style = bsClear;
    c.TextOut(3, (Height() - c.TextHeight("Ag")) / 2 + 1, simpleText_);
    return;
  }
  for (int i = 0; i < int(panels_.size()); ++i) {
    TStatusPanel* p = panels_[size_t(i)].get();
    TRect r = PanelRect(i);
    if (p->Bevel != pbNone) frame(r);
    if (p->Style == psOwnerDraw) {
      // Each panel's painter starts from the bar's own brush and font.
      c.Brush.Color = Color();
      c.Brush.Style = bsSolid;
      c.Font.Assign(Font());
      if (OnDrawPanel) OnDrawPanel(this, p, r);
      continue;
    }
    c.Brush.Style = bsClear;
    c.Font.Assign(Font());
    int tw = c.TextWidth(p->Text);
    // Centred, right-justified with a 2-pixel margin, or left-justified 2 pixels in. The text is
    // centred vertically and clipped to the panel.
    int x = p->Alignment == taCenter         ? r.Left + (r.Width() - tw) / 2
            : p->Alignment == taRightJustify ? r.Right - tw - 2
                                             : r.Left + 2;
    c.TextRect(r, x, r.Top + (r.Height() - c.TextHeight(p->Text)) / 2, p->Text);
  }
  TGraphicControl::Paint();
}

namespace {

void SetPanelProperty(TStatusPanel& p, const TFormProperty& property) {
  const std::string& pn = property.Name;
  const TFormValue& v = property.Value;
  // Each collection item property is matched ignoring case. Properties listed as ignored are
  // skipped, and any other throws EPropertyError.
  if (SameText(pn, "Text"))
    p.Text = v.AsString(pn);
  else if (SameText(pn, "Width"))
    p.Width = int(v.AsInt(pn));
  else if (SameText(pn, "Style"))
    p.Style = TStatusPanelStyle(IdentValue(v, pn, {"psText", "psOwnerDraw"}));
  else if (SameText(pn, "Alignment"))
    p.Alignment = TAlignment(IdentValue(v, pn, {"taLeftJustify", "taRightJustify", "taCenter"}));
  else if (SameText(pn, "Bevel"))
    p.Bevel = TStatusPanelBevel(IdentValue(v, pn, {"pbNone", "pbLowered", "pbRaised"}));
  else if (!IsIgnoredProperty(pn))
    throw EPropertyError(RuntimeText(
        {"Propriété %s inconnue pour un volet de barre d'état", "Unknown property %s of a status panel"}, {pn}));
}

}  // namespace

const TPropertyTable& TStatusBar::Properties() const {
  static const TPropertyTable table(
      &TControl::Properties(),
      {{"Panels", With<TStatusBar>([](TStatusBar& bar, const TFormValue& v, const std::string&) {
          // Panels must be a collection. The existing panels are dropped and rebuilt in order,
          // each taking its Index from AddPanel.
          if (v.Type != TFormValueType::vaCollection)
            throw EPropertyError(
                RuntimeText({"La propriété Panels attend une collection", "Property Panels wants a collection"}));
          bar.panels_.clear();
          for (const TFormCollectionItem& item : v.Collection) {
            TStatusPanel* p = bar.AddPanel();
            for (const TFormProperty& property : item.Properties) SetPanelProperty(*p, property);
          }
        })},
       {"SimplePanel", Setter(&TStatusBar::SetSimplePanel)},
       {"SimpleText", Setter(&TStatusBar::SetSimpleText)},
       {"SizeGrip", Field(&TStatusBar::SizeGrip)}},
      RepaintAfterProperty);
  return table;
}

// ----- progress bar

TProgressBar::TProgressBar(TComponent* owner) : TWinControl(owner) {
  auto* w = new QProgressBar;
  // Apply pushes the default range and position to the new widget.
  w->setTextVisible(false);
  SetWidget(w);
  SetBounds(0, 0, 150, 16);
  Apply();
}

void TProgressBar::Apply() {
  auto* w = static_cast<QProgressBar*>(Widget());
  // When Max is below Min, the range collapses to Min..Min.
  w->setRange(min_, std::max(min_, max_));
  w->setValue(std::clamp(position_, min_, std::max(min_, max_)));
}

void TProgressBar::SetOrientation(TProgressBarOrientation o) {
  orientation_ = o;
  static_cast<QProgressBar*>(Widget())->setOrientation(o == pbVertical ? Qt::Vertical
                                                                      : Qt::Horizontal);
}

void TProgressBar::SetMin(int v) {
  min_ = v;
  // The position is clamped again against the new range. Example, in form order: Min=10 while
  // Max=0 gives range 10..10 and position 10. Max=100 then keeps position 10, since position_
  // holds the clamped value.
  SetPosition(position_);
}
void TProgressBar::SetMax(int v) {
  max_ = v;
  SetPosition(position_);
}
void TProgressBar::SetPosition(int v) {
  // position_ stores the clamped value: with range 0..100, SetPosition(150) keeps 100, and a later
  // SetMax(200) leaves it at 100.
  position_ = std::clamp(v, min_, std::max(min_, max_));
  Apply();
}

const TPropertyTable& TProgressBar::Properties() const {
  static const TPropertyTable table(&TWinControl::Properties(),
                                    {{"Min", Setter(&TProgressBar::SetMin)},
                                     {"Max", Setter(&TProgressBar::SetMax)},
                                     {"Position", Setter(&TProgressBar::SetPosition)},
                                     {"Step", Field(&TProgressBar::Step)},
                                     {"Orientation", Enum(&TProgressBar::SetOrientation,
                                                          {"pbHorizontal", "pbVertical"})}});
  return table;
}

// ----- track bar

TTrackBar::TTrackBar(TComponent* owner) : TWinControl(owner) {
  auto* w = new QSlider(Qt::Horizontal);
  // Defaults to a 0..10 range with ticks below.
  w->setRange(0, 10);
  w->setTickPosition(QSlider::TicksBelow);
  SetWidget(w);
  SetBounds(0, 0, 150, 45);
  // A user move comes back through SetPosition, which raises Change only when the value really
  // differs.
  QObject::connect(w, &QSlider::valueChanged, w, Guarded([this](int v) { SetPosition(v); }));
}

int TTrackBar::Min() const {
  return static_cast<QSlider*>(Widget())->minimum();
}
int TTrackBar::Max() const {
  return static_cast<QSlider*>(Widget())->maximum();
}
void TTrackBar::SetMin(int v) {
  auto* w = static_cast<QSlider*>(Widget());
  // Signals are blocked so that a value clamped by the new minimum does not re-enter SetPosition
  // through valueChanged. The call below clamps position_ itself.
  Quiet q(w);
  w->setMinimum(v);
  SetPosition(position_);
}
void TTrackBar::SetMax(int v) {
  auto* w = static_cast<QSlider*>(Widget());
  Quiet q(w);
  w->setMaximum(v);
  SetPosition(position_);
}

void TTrackBar::SetPosition(int v) {
  auto* w = static_cast<QSlider*>(Widget());
  // Clamped to the widget's own range: with range 0..10 and position 10, SetPosition(20) gives 10
  // and no Change.
  v = std::clamp(v, w->minimum(), w->maximum());
  {
    Quiet q(w);
    w->setValue(v);
  }
  if (v == position_) return;
  position_ = v;
  Change();
}

void TTrackBar::SetFrequency(int v) {
  static_cast<QSlider*>(Widget())->setTickInterval(v);
}

void TTrackBar::SetOrientation(TTrackBarOrientation o) {
  auto* w = static_cast<QSlider*>(Widget());
  bool vertical = o == trVertical;
  w->setOrientation(vertical ? Qt::Vertical : Qt::Horizontal);
  // Qt puts a vertical slider's minimum at the bottom and its Up key raises
  // it; a track bar's minimum is at the top and Down raises it.
  w->setInvertedAppearance(vertical);
  w->setInvertedControls(vertical);
}

const TPropertyTable& TTrackBar::Properties() const {
  static const TPropertyTable table(
      &TWinControl::Properties(),
      {{"Min", Setter(&TTrackBar::SetMin)},
       {"Max", Setter(&TTrackBar::SetMax)},
       {"Position", Setter(&TTrackBar::SetPosition)},
       {"Frequency", Setter(&TTrackBar::SetFrequency)},
       {"Orientation", Enum(&TTrackBar::SetOrientation, {"trHorizontal", "trVertical"})}});
  return table;
}

// ----- image list

TImageList::TImageList(TComponent* owner) : TComponent(owner) {}

int TImageList::Add(const TBitmap& bitmap) {
  // Splits a horizontal strip into Width-wide images and returns the index of the first one, or -1
  // for an empty bitmap, which adds nothing. Example: Width 16 and a 40-pixel strip add 2 images
  // from x 0 and 16, and the last 8 columns go unused. A strip narrower than Width is added whole
  // as one image.
  int first = Count();
  if (bitmap.Empty()) return -1;
  const QImage& image = ImageOf(bitmap);
  int count = std::max(1, image.width() / std::max(1, Width));
  for (int i = 0; i < count; ++i) {
    TBitmap part;
    ImageOf(part) = image.copy(i * Width, 0, count == 1 ? image.width() : Width, image.height());
    images_.push_back(part);
  }
  return first;
}

void TImageList::Draw(TCanvas& canvas, int x, int y, int index) const {
  // An index out of range draws nothing.
  if (index >= 0 && index < Count()) canvas.Draw(x, y, images_[size_t(index)]);
}

const TPropertyTable& TImageList::Properties() const {
  // The image data of a Windows image list is not read; the program adds
  // its pictures in code.
  static const TPropertyTable table(
      nullptr, {{"Width", Field(&TImageList::Width)}, {"Height", Field(&TImageList::Height)}});
  return table;
}

// ----- tree nodes

TTreeNode::TTreeNode(TTreeView* tree, TTreeNode* parent)
    : tree_(tree), parent_(parent), item_(std::make_unique<TTreeItemPeer>()) {}

// Children are deleted last first. Each one's destructor erases it from children_, which ends the
// loop. The node then leaves its sibling list, clears the tree's selection if it held it, and
// deletes its Qt item. Signals are blocked throughout, so no currentItemChanged reaches the tree.
TTreeNode::~TTreeNode() {
  QTreeWidget* w = TreeOf(tree_);
  Quiet q(w);
  while (!children_.empty()) delete children_.back();
  auto& siblings = parent_ ? parent_->children_ : tree_->items_.roots_;
  siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  tree_->NodeGone(this);
  // The children's Qt items are already gone by now, so only this item is deleted here.
  delete item_->item;
}

void TTreeNode::SetText(const std::string& text) {
  text_ = text;
  item_->item->setText(0, Q(text));
}

void TTreeNode::SetImageIndex(int i) {
  imageIndex_ = i;
  // Rebuilds the node's icon from both image lists.
  tree_->ApplyImages(this);
}

void TTreeNode::SetStateIndex(int i) {
  stateIndex_ = i;
  tree_->ApplyImages(this);
}

int TTreeNode::Index() const {
  auto& siblings = parent_ ? parent_->children_ : tree_->items_.roots_;
  // Position among its siblings, found by a linear search.
  return int(std::find(siblings.begin(), siblings.end(), this) - siblings.begin());
}

int TTreeNode::Level() const {
  int level = 0;
  for (TTreeNode* p = parent_; p; p = p->parent_) ++level;
  return level;
}

TTreeNode* TTreeNode::GetNextSibling() const {
  auto& siblings = parent_ ? parent_->children_ : tree_->items_.roots_;
  size_t i = size_t(Index()) + 1;
  return i < siblings.size() ? siblings[i] : nullptr;
}

TTreeNode* TTreeNode::GetPrevSibling() const {
  auto& siblings = parent_ ? parent_->children_ : tree_->items_.roots_;
  int i = Index();
  return i > 0 ? siblings[size_t(i - 1)] : nullptr;
}

TTreeNode* TTreeNode::GetNext() const {
  // Pre-order walk: first child, otherwise the next sibling of this node or of its nearest
  // ancestor that has one. Roots A (children A1, A2) and B give A, A1, A2, B, then null.
  if (!children_.empty()) return children_.front();
  for (const TTreeNode* n = this; n; n = n->parent_)
    if (TTreeNode* s = n->GetNextSibling()) return s;
  return nullptr;
}

bool TTreeNode::Expanded() const {
  return item_->item->isExpanded();
}

void TTreeNode::SetExpanded(bool expanded) {
  item_->item->setExpanded(expanded);
}

void TTreeNode::Expand(bool recurse) {
  SetExpanded(true);
  if (recurse)
    for (TTreeNode* c : children_) c->Expand(true);
}

void TTreeNode::Collapse(bool recurse) {
  SetExpanded(false);
  if (recurse)
    for (TTreeNode* c : children_) c->Collapse(true);
}

bool TTreeNode::Selected() const {
  return tree_->selected_ == this;
}

void TTreeNode::SetSelected(bool selected) {
  // Clearing selection touches the tree only when this node is the selected one.
  if (selected)
    tree_->SetSelected(this);
  else if (Selected())
    tree_->SetSelected(nullptr);
}

void TTreeNode::MakeVisible() {
  TreeOf(tree_)->scrollToItem(item_->item);
}

void TTreeNode::Delete() {
  // The node and its children are destroyed; the pointer must not be used afterwards.
  delete this;
}

void TTreeNode::DeleteChildren() {
  Quiet q(TreeOf(tree_));
  while (!children_.empty()) delete children_.back();
}

int TTreeNodes::Count() const {
  int n = 0;
  // Walks the whole tree in pre-order each call, so Count and Item cost time in proportion to the
  // node count.
  for (TTreeNode* node = GetFirstNode(); node; node = node->GetNext()) ++n;
  return n;
}

TTreeNode* TTreeNodes::Item(int index) const {
  int i = 0;
  for (TTreeNode* node = GetFirstNode(); node; node = node->GetNext(), ++i)
    if (i == index) return node;
  // Any index not reached, including a negative one, throws.
  throw EStringListError(RuntimeText(rtListIndex, std::to_string(index)));
}

TTreeNode* TTreeNodes::GetFirstNode() const {
  return roots_.empty() ? nullptr : roots_.front();
}

TTreeNode* TTreeNodes::Make(TTreeNode* parent, int index, const std::string& text, void* data) {
  auto* node = new TTreeNode(tree_, parent);
  auto& siblings = parent ? parent->children_ : roots_;
  // The index is clamped, so INT32_MAX appends. The node and its Qt item go in at the same index,
  // so both orders match.
  index = std::clamp(index, 0, int(siblings.size()));
  siblings.insert(siblings.begin() + index, node);
  auto* item = new QTreeWidgetItem;
  // The item carries the node's address for the tree view's signal handlers and GetNodeAt.
  item->setData(0, kNodeRole, QVariant::fromValue<quintptr>(reinterpret_cast<quintptr>(node)));
  node->item_->item = item;
  QTreeWidget* w = TreeOf(tree_);
  Quiet q(w);
  if (parent)
    parent->item_->item->insertChild(index, item);
  else
    w->insertTopLevelItem(index, item);
  node->text_ = text;
  item->setText(0, Q(text));
  node->Data = data;
  return node;
}

TTreeNode* TTreeNodes::Add(TTreeNode* sibling, const std::string& text) {
  return AddObject(sibling, text, nullptr);
}

TTreeNode* TTreeNodes::AddObject(TTreeNode* sibling, const std::string& text, void* data) {
  // Added at the end of the sibling's level; a null sibling adds a root.
  TTreeNode* parent = sibling ? sibling->parent_ : nullptr;
  return Make(parent, INT32_MAX, text, data);
}

TTreeNode* TTreeNodes::AddChild(TTreeNode* parent, const std::string& text) {
  return AddChildObject(parent, text, nullptr);
}

TTreeNode* TTreeNodes::AddChildObject(TTreeNode* parent, const std::string& text, void* data) {
  return Make(parent, INT32_MAX, text, data);
}

TTreeNode* TTreeNodes::Insert(TTreeNode* before, const std::string& text) {
  if (!before) return Add(nullptr, text);
  // Goes into before's parent at before's index, so before moves down one place.
  return Make(before->parent_, before->Index(), text, nullptr);
}

void TTreeNodes::Clear() {
  Quiet q(TreeOf(tree_));
  while (!roots_.empty()) delete roots_.back();
}

void TTreeNodes::BeginUpdate() {
  // BeginUpdate and EndUpdate do not nest: the first EndUpdate turns updates back on.
  TreeOf(tree_)->setUpdatesEnabled(false);
}

void TTreeNodes::EndUpdate() {
  TreeOf(tree_)->setUpdatesEnabled(true);
}

void TTreeNodes::AlphaSort() {
  auto less = [](TTreeNode* a, TTreeNode* b) { return CompareText(a->Text(), b->Text()) < 0; };
  QTreeWidget* w = TreeOf(tree_);
  Quiet q(w);
  std::function<void(std::vector<TTreeNode*>&, TTreeNode*)> sortLevel =
      [&](std::vector<TTreeNode*>& list, TTreeNode* parent) {
        // Each level is stable-sorted ignoring case, so equal texts keep their order. Each item is
        // then taken out and appended in sorted order, which leaves the Qt order sorted too. The
        // expanded state is saved and restored around the move, and each node's children are
        // sorted right after it is placed.
        std::stable_sort(list.begin(), list.end(), less);
        for (TTreeNode* n : list) {
          bool expanded = n->Expanded();
          QTreeWidgetItem* item = n->item_->item;
          if (parent)
            parent->item_->item->removeChild(item);
          else
            w->takeTopLevelItem(w->indexOfTopLevelItem(item));
          if (parent)
            parent->item_->item->addChild(item);
          else
            w->addTopLevelItem(item);
          item->setExpanded(expanded);
          sortLevel(n->children_, n);
        }
      };
  sortLevel(roots_, nullptr);
  // The selected node's item is made current again after the items were moved.
  if (tree_->selected_) w->setCurrentItem(tree_->selected_->item_->item);
}

// ----- tree view

TTreeView::TTreeView(TComponent* owner) : TWinControl(owner), items_(this) {
  auto* w = new QTreeWidget;
  w->setHeaderHidden(true);
  w->setColumnCount(1);
  SetWidget(w);
  Peer().Watch(w->viewport());
  SetBounds(0, 0, 121, 97);
  SetColor(clWindow);
  auto nodeOf = [](QTreeWidgetItem* item) {
    // Reads back the node address that TTreeNodes::Make stored in the item; a null item gives a
    // null node.
    return item ? reinterpret_cast<TTreeNode*>(item->data(0, kNodeRole).value<quintptr>())
                : nullptr;
  };
  QObject::connect(w, &QTreeWidget::currentItemChanged, w,
                   Guarded([this, nodeOf](QTreeWidgetItem* current, QTreeWidgetItem*) {
                     if (Freeing()) return;
                     TTreeNode* node = nodeOf(current);
                     // Selection changes made in code are blocked and handled in SetSelected; this
                     // path handles user selection.
                     if (node == selected_) return;
                     selected_ = node;
                     if (OnChange) OnChange(this, node);
                   }));
  QObject::connect(w, &QTreeWidget::itemClicked, w, Guarded([this](QTreeWidgetItem*, int) {
    if (!Freeing()) Click();
  }));
  QObject::connect(w, &QTreeWidget::itemExpanded, w, Guarded([this, nodeOf](QTreeWidgetItem* item) {
    if (Freeing() || !OnExpanding) return;
    bool allow = true;
    OnExpanding(this, nodeOf(item), allow);
    // The item has already expanded when OnExpanding is asked, so a veto collapses it again with
    // signals blocked.
    if (!allow) {
      Quiet q(TreeOf(this));
      item->setExpanded(false);
    }
  }));
}

TTreeView::~TTreeView() {
  BeginFreeing();
  TreeOf(this)->blockSignals(true);
  // Nodes are deleted with the tree's signals blocked, so no handler runs during destruction.
  items_.Clear();
}

void TTreeView::SetSelected(TTreeNode* node) {
  QTreeWidget* w = TreeOf(this);
  // Selecting the selected node again raises no OnChange.
  if (node == selected_) return;
  {
    Quiet q(w);
    w->setCurrentItem(node ? node->item_->item : nullptr);
  }
  selected_ = node;
  if (OnChange) OnChange(this, node);
}

void TTreeView::NodeGone(TTreeNode* node) {
  // Called from a node's destructor, whose blocked signals keep this from raising OnChange.
  if (selected_ == node) {
    selected_ = nullptr;
    TreeOf(this)->setCurrentItem(nullptr);
  }
}

void TTreeView::ApplyImages(TTreeNode* node) {
  // An index outside its image list counts as no image.
  const TBitmap* state =
      StateImages && node->stateIndex_ >= 0 && node->stateIndex_ < StateImages->Count()
          ? &StateImages->Images(node->stateIndex_)
          : nullptr;
  const TBitmap* normal = Images && node->imageIndex_ >= 0 && node->imageIndex_ < Images->Count()
                              ? &Images->Images(node->imageIndex_)
                              : nullptr;
  if (!state && !normal) {
    node->item_->item->setIcon(0, QIcon());
    return;
  }
  // The state picture stands left of the node's own, as the tree had them.
  int w = (state ? state->Width() : 0) + (normal ? normal->Width() : 0);
  int h = std::max(state ? state->Height() : 0, normal ? normal->Height() : 0);
  QImage both(w, h, QImage::Format_ARGB32);
  both.fill(Qt::transparent);
  QPainter p(&both);
  if (state) p.drawImage(0, 0, ImageOf(*state));
  if (normal) p.drawImage(state ? state->Width() : 0, 0, ImageOf(*normal));
  p.end();
  QTreeWidget* tw = TreeOf(this);
  if (tw->iconSize() != both.size()) tw->setIconSize(both.size());
  node->item_->item->setIcon(0, QIcon(QPixmap::fromImage(both)));
}

void TTreeView::ImagesChanged() {
  // Re-applies the icons of every node in pre-order.
  for (TTreeNode* n = items_.GetFirstNode(); n; n = n->GetNext()) ApplyImages(n);
}

void TTreeView::SetShowLines(bool v) {
  // ShowLines can only turn root decoration on; false keeps whatever ShowRoot set.
  TreeOf(this)->setRootIsDecorated(v || TreeOf(this)->rootIsDecorated());
}

void TTreeView::SetShowRoot(bool v) {
  TreeOf(this)->setRootIsDecorated(v);
}

void TTreeView::FullExpand() {
  for (TTreeNode* n : items_.roots_) n->Expand(true);
}

void TTreeView::FullCollapse() {
  for (TTreeNode* n : items_.roots_) n->Collapse(true);
}

TTreeNode* TTreeView::GetNodeAt(int x, int y) const {
  QTreeWidget* w = TreeOf(this);
  // x and y are in the tree widget's coordinates; itemAt wants viewport coordinates.
  QPoint p = w->viewport()->mapFrom(w, QPoint(x, y));
  QTreeWidgetItem* item = w->itemAt(p);
  return item ? reinterpret_cast<TTreeNode*>(item->data(0, kNodeRole).value<quintptr>()) : nullptr;
}

const TPropertyTable& TTreeView::Properties() const {
  // Handlers of a node event are assigned in code; a form may not name one.
  auto nodeEvent = With<TTreeView>(
      [](TTreeView&, const TFormValue&, const std::string&) { return psUnresolved; });
  auto images = [](TImageList* TTreeView::*list) {
    return With<TTreeView>([list](TTreeView& t, const TFormValue& v, const std::string& n) {
      TPropertyStatus status = ReferenceField(list)(t, v, n);
      // Icons are rebuilt only once the list reference has resolved.
      if (status == psSet) t.ImagesChanged();
      return status;
    });
  };
  static const TPropertyTable table(&TWinControl::Properties(),
                                    {{"OnChange", nodeEvent},
                                     {"OnExpanding", nodeEvent},
                                     {"ReadOnly", Field(&TTreeView::ReadOnly)},
                                     {"ShowRoot", Setter(&TTreeView::SetShowRoot)},
                                     {"ShowLines", Setter(&TTreeView::SetShowLines)},
                                     {"Images", images(&TTreeView::Images)},
                                     {"StateImages", images(&TTreeView::StateImages)}});
  return table;
}

// ----- value list editor

namespace {

// Shows the grid as "key=value" lines: one row per line, the key in column 0 and the value in
// column 1. Objects are never kept.
class GridStrings : public TStrings {
public:
  explicit GridStrings(TValueListEditor* editor) : editor_(editor) {}
  int Count() const override { return Grid()->rowCount(); }
  std::string Strings(int i) const override {
    CheckIndex(i, Count());
    return Cell(i, 0) + "=" + Cell(i, 1);
  }
  void Put(int i, const std::string& s) override {
    CheckIndex(i, Count());
    Fill(i, s);
  }
  void Insert(int i, const std::string& s) override {
    // Count() + 1 lets a row be inserted at the end. Signals are blocked, so adding rows raises no
    // OnStringsChange.
    CheckIndex(i, Count() + 1);
    Quiet q(Grid());
    Grid()->insertRow(i);
    Fill(i, s);
  }
  void Delete(int i) override {
    CheckIndex(i, Count());
    Grid()->removeRow(i);
  }
  void Clear() override { Grid()->setRowCount(0); }
  void* Objects(int) const override { return nullptr; }
  void PutObject(int, void*) override {}

private:
  QTableWidget* Grid() const { return GridOf(editor_); }
  std::string Cell(int row, int col) const {
    QTableWidgetItem* item = Grid()->item(row, col);
    // A cell with no item reads as "".
    return item ? S(item->text()) : std::string();
  }
  void Fill(int row, const std::string& s) {
    QTableWidget* g = Grid();
    Quiet q(g);
    // Splits at the first '=': "Baud=9600" gives "Baud" and "9600", "a=b=c" gives "a" and "b=c",
    // and a line without '=' becomes the key with an empty value. The key cell is made read-only.
    size_t eq = s.find('=');
    auto* key = new QTableWidgetItem(Q(eq == std::string::npos ? s : s.substr(0, eq)));
    key->setFlags(key->flags() & ~Qt::ItemIsEditable);
    g->setItem(row, 0, key);
    g->setItem(row, 1, new QTableWidgetItem(Q(eq == std::string::npos ? "" : s.substr(eq + 1))));
  }
  TValueListEditor* editor_;
};

}  // namespace

TValueListEditor::TValueListEditor(TComponent* owner) : TWinControl(owner) {
  // Starts with no rows and two columns; the last column stretches to the width.
  auto* w = new QTableWidget(0, 2);
  w->setHorizontalHeaderLabels({"Key", "Value"});
  w->verticalHeader()->hide();
  w->horizontalHeader()->setStretchLastSection(true);
  SetWidget(w);
  Peer().Watch(w->viewport());
  SetBounds(0, 0, 306, 300);
  SetColor(clWindow);
  strings_ = std::make_unique<GridStrings>(this);
  // Raised for user edits of a cell. Rows filled from code are written with signals blocked.
  QObject::connect(w, &QTableWidget::itemChanged, w, Guarded([this](QTableWidgetItem*) {
    if (Freeing()) return;
    if (OnStringsChange) OnStringsChange(this);
  }));
}

TValueListEditor::~TValueListEditor() {
  BeginFreeing();
}

void TValueListEditor::SetValues(const std::string& key, const std::string& value) {
  // Rewrites the key's row in place or appends one. Unlike TStrings::SetValue, an empty value
  // keeps the row.
  int i = strings_->IndexOfName(key);
  if (i >= 0)
    strings_->Put(i, key + "=" + value);
  else
    strings_->Add(key + "=" + value);
}

std::string TValueListEditor::Keys(int row) const {
  return strings_->Names(row);
}

void TValueListEditor::SetTitles(const std::string& key, const std::string& value) {
  GridOf(this)->setHorizontalHeaderLabels({Q(key), Q(value)});
}

const TPropertyTable& TValueListEditor::Properties() const {
  static const TPropertyTable table(
      &TWinControl::Properties(),
      {{"Strings.Strings", StringsOf(&TValueListEditor::Strings)},
       {"TitleCaptions.Strings",
        With<TValueListEditor>([](TValueListEditor& e, const TFormValue& v, const std::string& n) {
          std::vector<std::string> t = v.AsStrings(n);
          // Missing title lines become "".
          e.SetTitles(t.size() > 0 ? t[0] : "", t.size() > 1 ? t[1] : "");
        })}});
  return table;
}
