#pragma once
// The common controls: page control and tab sheets, status bar, progress
// bar, track bar, tree view, value list editor, image list.
//
// Setting ActivePage in code fires neither OnChanging nor OnChange; the
// user's choice of a tab fires OnChanging (which may refuse) then OnChange.
// A track bar's Position fires OnChange when it changes, in code too. A tree
// view's Selected set in code fires OnChange, as the user's choice does.
#include <memory>
#include <string>
#include <vector>

#include "platform/forms/Controls.h"

class TPageControl;

class TTabSheet : public TWinControl {
public:
  explicit TTabSheet(TComponent* owner);
  // Leaves its page control first, while it is still a tab sheet.
  ~TTabSheet() override;
  TPageControl* PageControl() const { return pageControl_; }
  // Puts the sheet in a page control (its parent), or takes it out.
  void SetPageControl(TPageControl* pageControl);
  void SetText(const std::string& text) override;
  int PageIndex() const;
  bool TabVisible() const { return tabVisible_; }
  void SetTabVisible(bool v);
  int ImageIndex = -1;
  const TPropertyTable& Properties() const override;

protected:
  bool GeometryFromParent() const override { return pageControl_ != nullptr; }

private:
  friend class TPageControl;
  TPageControl* pageControl_ = nullptr;
  bool tabVisible_ = true;
};

using TTabChangingEvent = std::function<void(TComponent* sender, bool& allowChange)>;

class TPageControl : public TWinControl {
public:
  explicit TPageControl(TComponent* owner);
  ~TPageControl() override;
  int PageCount() const { return int(pages_.size()); }
  TTabSheet* Pages(int index) const { return pages_.at(size_t(index)); }
  TTabSheet* ActivePage() const;
  // Fires nothing.
  void SetActivePage(TTabSheet* page);
  int ActivePageIndex() const;
  void SetActivePageIndex(int index);
  TTabChangingEvent OnChanging;
  const TPropertyTable& Properties() const override;

protected:
  void InsertControl(TControl* control) override;
  void RemoveControl(TControl* control) override;
  void Placed() override;

private:
  friend class TTabSheet;
  void ShowTabs();
  // Gives the sheets the area below the tabs at once: a hidden page control
  // hears of it from Qt only when shown, and what a sheet's children are
  // sized from before that (its width) would be nothing.
  void PlaceSheets();
  std::vector<TTabSheet*> pages_;
  TTabSheet* active_ = nullptr;
  int shownIndex_ = -1;
};

// A row of tabs over one client area: the same controls serve every tab,
// the owner shows in them what the selected tab stands for.
class TTabControl : public TWinControl {
public:
  explicit TTabControl(TComponent* owner);
  ~TTabControl() override;
  int TabCount() const;
  void AddTab(const std::string& text);
  void SetTabText(int index, const std::string& text);
  std::string TabText(int index) const;
  void ClearTabs();
  // -1 when there is no tab. Setting it fires nothing; a click of the user
  // fires OnChange.
  int TabIndex() const;
  void SetTabIndex(int index);
  TRect AlignRect() const override;
  const TPropertyTable& Properties() const override;
};

enum TStatusPanelStyle { psText, psOwnerDraw };
enum TStatusPanelBevel { pbNone, pbLowered, pbRaised };

struct TStatusPanel {
  std::string Text;
  int Width = 50;
  TStatusPanelStyle Style = psText;
  TAlignment Alignment = taLeftJustify;
  TStatusPanelBevel Bevel = pbLowered;
  int Index = 0;
};

class TStatusBar;
using TDrawPanelEvent =
    std::function<void(TStatusBar* statusBar, TStatusPanel* panel, const TRect& rect)>;

// Panels drawn side by side (the last one takes what is left), or one
// simple text. Owner-drawn panels are painted by OnDrawPanel on Canvas.
class TStatusBar : public TGraphicControl {
public:
  explicit TStatusBar(TComponent* owner);
  int PanelCount() const { return int(panels_.size()); }
  TStatusPanel* Panels(int index);
  TStatusPanel* AddPanel();
  void ClearPanels();
  // Changed a panel: paint again.
  void PanelsChanged() { Invalidate(); }
  bool SimplePanel() const { return simplePanel_; }
  void SetSimplePanel(bool v);
  const std::string& SimpleText() const { return simpleText_; }
  void SetSimpleText(const std::string& text);
  void SetPanelText(int index, const std::string& text);
  bool SizeGrip = true;
  TRect PanelRect(int index) const;
  TDrawPanelEvent OnDrawPanel;
  const TPropertyTable& Properties() const override;

protected:
  void Paint() override;

private:
  std::vector<std::unique_ptr<TStatusPanel>> panels_;
  bool simplePanel_ = false;
  std::string simpleText_;
};

enum TProgressBarOrientation { pbHorizontal, pbVertical };

// A vertical bar fills from the bottom up.
class TProgressBar : public TWinControl {
public:
  explicit TProgressBar(TComponent* owner);
  int Min() const { return min_; }
  int Max() const { return max_; }
  int Position() const { return position_; }
  void SetMin(int v);
  void SetMax(int v);
  void SetPosition(int v);
  int Step = 10;
  void StepIt() { SetPosition(position_ + Step); }
  void StepBy(int delta) { SetPosition(position_ + delta); }
  TProgressBarOrientation Orientation() const { return orientation_; }
  void SetOrientation(TProgressBarOrientation o);
  const TPropertyTable& Properties() const override;

private:
  void Apply();
  int min_ = 0, max_ = 100, position_ = 0;
  TProgressBarOrientation orientation_ = pbHorizontal;
};

enum TTrackBarOrientation { trHorizontal, trVertical };

// A vertical bar has its minimum at the top: moving the thumb down, or the
// Down key, raises the position.
class TTrackBar : public TWinControl {
public:
  explicit TTrackBar(TComponent* owner);
  int Min() const;
  int Max() const;
  int Position() const { return position_; }
  void SetMin(int v);
  void SetMax(int v);
  // Fires OnChange when it changes.
  void SetPosition(int v);
  void SetFrequency(int v);
  void SetOrientation(TTrackBarOrientation o);
  const TPropertyTable& Properties() const override;

private:
  int position_ = 0;
};

// Pictures of one size, used by tree views by index.
class TImageList : public TComponent {
public:
  explicit TImageList(TComponent* owner);
  int Width = 16;
  int Height = 16;
  int Count() const { return int(images_.size()); }
  // Adds the bitmap (cut into Width-wide pictures when it is wider); index
  // of the first.
  int Add(const TBitmap& bitmap);
  const TBitmap& Images(int index) const { return images_.at(size_t(index)); }
  void Clear() { images_.clear(); }
  void Draw(TCanvas& canvas, int x, int y, int index) const;
  const TPropertyTable& Properties() const;

private:
  std::vector<TBitmap> images_;
};

class TTreeView;
class TTreeNodes;
struct TTreeItemPeer;

class TTreeNode {
public:
  ~TTreeNode();
  TTreeNode(const TTreeNode&) = delete;
  TTreeNode& operator=(const TTreeNode&) = delete;

  const std::string& Text() const { return text_; }
  void SetText(const std::string& text);
  void* Data = nullptr;
  int ImageIndex() const { return imageIndex_; }
  void SetImageIndex(int i);
  int SelectedIndex = -1;
  int StateIndex() const { return stateIndex_; }
  void SetStateIndex(int i);

  TTreeNode* Parent() const { return parent_; }
  int Count() const { return int(children_.size()); }
  TTreeNode* Item(int index) const { return children_.at(size_t(index)); }
  bool HasChildren() const { return !children_.empty(); }
  int Index() const;
  int Level() const;
  TTreeNode* GetFirstChild() const { return children_.empty() ? nullptr : children_.front(); }
  TTreeNode* GetNextSibling() const;
  TTreeNode* GetPrevSibling() const;
  // The next node in display order (children first), or null.
  TTreeNode* GetNext() const;

  bool Expanded() const;
  void SetExpanded(bool expanded);
  void Expand(bool recurse);
  void Collapse(bool recurse);
  bool Selected() const;
  void SetSelected(bool selected);
  void MakeVisible();
  // Frees the node and its children.
  void Delete();
  void DeleteChildren();
  TTreeView* TreeView() const { return tree_; }

private:
  friend class TTreeNodes;
  friend class TTreeView;
  TTreeNode(TTreeView* tree, TTreeNode* parent);
  TTreeView* tree_;
  TTreeNode* parent_;
  std::vector<TTreeNode*> children_;
  std::string text_;
  int imageIndex_ = -1;
  int stateIndex_ = -1;
  std::unique_ptr<TTreeItemPeer> item_;
};

class TTreeNodes {
public:
  // All nodes, in display order.
  int Count() const;
  TTreeNode* Item(int index) const;
  TTreeNode* GetFirstNode() const;
  // A node after the last sibling of `sibling` (at the top level when null).
  TTreeNode* Add(TTreeNode* sibling, const std::string& text);
  TTreeNode* AddObject(TTreeNode* sibling, const std::string& text, void* data);
  TTreeNode* AddChild(TTreeNode* parent, const std::string& text);
  TTreeNode* AddChildObject(TTreeNode* parent, const std::string& text, void* data);
  TTreeNode* Insert(TTreeNode* before, const std::string& text);
  void Delete(TTreeNode* node) { node->Delete(); }
  void Clear();
  void BeginUpdate();
  void EndUpdate();
  // Sorts every level by text, ignoring case.
  void AlphaSort();

private:
  friend class TTreeView;
  friend class TTreeNode;
  explicit TTreeNodes(TTreeView* tree) : tree_(tree) {}
  TTreeNode* Make(TTreeNode* parent, int index, const std::string& text, void* data);
  TTreeView* tree_;
  std::vector<TTreeNode*> roots_;
};

using TTVChangedEvent = std::function<void(TComponent* sender, TTreeNode* node)>;
using TTVExpandingEvent =
    std::function<void(TComponent* sender, TTreeNode* node, bool& allowExpansion)>;

class TTreeView : public TWinControl {
public:
  explicit TTreeView(TComponent* owner);
  ~TTreeView() override;
  TTreeNodes& Items() { return items_; }
  TTreeNode* Selected() const { return selected_; }
  // Fires OnChange when it changes.
  void SetSelected(TTreeNode* node);
  TImageList* Images = nullptr;
  TImageList* StateImages = nullptr;
  // Draw the pictures again (after the lists changed).
  void ImagesChanged();
  bool ReadOnly = false;
  void SetShowLines(bool v);
  void SetShowRoot(bool v);
  void FullExpand();
  void FullCollapse();
  // The node at a client point, or null.
  TTreeNode* GetNodeAt(int x, int y) const;
  TTVChangedEvent OnChange;
  TTVExpandingEvent OnExpanding;
  const TPropertyTable& Properties() const override;

protected:
  bool ClicksFromMouse() const override { return false; }

private:
  friend class TTreeNode;
  friend class TTreeNodes;
  void NodeGone(TTreeNode* node);
  void ApplyImages(TTreeNode* node);
  TTreeNodes items_;
  TTreeNode* selected_ = nullptr;
  bool updatingSelection_ = false;
};

// Name=value pairs in a two-column grid; the user edits the values.
class TValueListEditor : public TWinControl {
public:
  explicit TValueListEditor(TComponent* owner);
  ~TValueListEditor() override;
  // "name=value" lines; editing them edits the grid.
  TStrings& Strings() { return *strings_; }
  std::string Values(const std::string& key) const { return strings_->Values(key); }
  void SetValues(const std::string& key, const std::string& value);
  std::string Keys(int row) const;
  int RowCount() const { return strings_->Count(); }
  void SetTitles(const std::string& key, const std::string& value);
  TNotifyEvent OnStringsChange;
  const TPropertyTable& Properties() const override;

private:
  std::unique_ptr<TStrings> strings_;
};
