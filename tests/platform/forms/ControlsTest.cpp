// What the controls hold and how they look: the desktop's colours, a
// disabled control greyed; lines and items with their objects, tree nodes,
// pages, a labeled edit's label, hints.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPalette>
#include <QWidget>
#include <algorithm>
#include <functional>
#include <memory>

#include "platform/forms/ComCtrls.h"
#include "platform/forms/ExtCtrls.h"
#include "platform/forms/Forms.h"
#include "platform/forms/Menus.h"
#include "platform/forms/StdCtrls.h"
#include "tests/support/UserInput.h"
#include "tests/support/forms/TextContrast.h"

namespace {

// The colour a text is drawn in, give or take the anti-aliasing of its
// best-covered pixel.
testing::AssertionResult InkIs(TColor ink, const QColor& expected) {
  for (int shift : {0, 8, 16})
    if (std::abs((ink >> shift & 255) - (int(expected.rgb()) >> (16 - shift) & 255)) > 24)
      return testing::AssertionFailure() << "ink " << std::hex << ink << " instead of "
                                         << expected.name().toStdString();
  return testing::AssertionSuccess();
}

// A window in system colours on a dark desktop is the desktop's: its face,
// an edit's ground and a tree's are the palette's, not the classic white;
// and when the desktop turns light, the open window turns with it.
TEST(SystemColours, AreTheDesktopsOnADarkDesktopAndFollowItsChange) {
  UseDesktopPalette(TDesktopPalette::Dark);
  TForm form(nullptr);
  form.SetBounds(0, 0, 300, 200);
  auto* edit = new TEdit(&form);
  edit->SetParent(&form);
  edit->SetBounds(10, 10, 100, 24);
  auto* tree = new TTreeView(&form);
  tree->SetParent(&form);
  tree->SetBounds(10, 50, 100, 100);
  form.Show();
  TBitmap image = GetControlImage(&form);
  EXPECT_EQ(image.Pixel(250, 150), RGB(0x35, 0x35, 0x35)) << "face";
  EXPECT_EQ(image.Pixel(100, 22), RGB(0x2D, 0x2D, 0x2D)) << "edit";
  EXPECT_EQ(image.Pixel(60, 100), RGB(0x2D, 0x2D, 0x2D)) << "tree";

  UseDesktopPalette(TDesktopPalette::Light);
  image = GetControlImage(&form);
  EXPECT_EQ(image.Pixel(250, 150), RGB(0xEF, 0xEF, 0xEF)) << "face";
  EXPECT_EQ(image.Pixel(100, 22), clWhite) << "edit";
  EXPECT_EQ(image.Pixel(60, 100), clWhite) << "tree";
}

// A menu bar is the desktop's: in a window of its own grey, its items are
// the desktop's text on the desktop's ground, dark or light, and turn with
// the desktop while the window is open.
TEST(SystemColours, AMenuBarIsTheDesktopsWhateverItsWindowsColour) {
  UseDesktopPalette(TDesktopPalette::Dark);
  TForm form(nullptr);
  form.SetColor(clGray);
  auto* menu = new TMainMenu(&form);
  for (const char* caption : {"Fichier", "Voir"}) {
    auto* item = new TMenuItem(&form);
    item->SetCaption(caption);
    menu->Items()->Add(item);
  }
  form.SetMenu(menu);
  form.Show();
  for (TDesktopPalette palette : kBothPalettes) {
    SCOPED_TRACE(PaletteName(palette));
    UseDesktopPalette(palette);
    std::vector<TTextContrast> texts = TextContrasts(form);
    ASSERT_EQ(texts.size(), 2u);
    for (const TTextContrast& t : texts) {
      EXPECT_TRUE(t.enabled);
      EXPECT_GE(t.contrast, 4.5) << t.text;
      EXPECT_TRUE(InkIs(t.ink, QApplication::palette().color(QPalette::WindowText))) << t.text;
    }
  }
}

// Each kind of control that shows a text and can be disabled, as a window
// makes it.
struct ControlKind {
  const char* name;
  std::function<TControl*(TForm&)> make;
};

template <class T>
T* Place(TForm& form, const std::string& text) {
  auto* c = new T(&form);
  c->SetParent(&form);
  c->SetBounds(10, 10, 160, 60);
  if (!text.empty()) c->SetText(text);
  return c;
}

const ControlKind kControlKinds[] = {
    {"button", [](TForm& f) { return Place<TButton>(f, "Programmer"); }},
    {"bitmap button", [](TForm& f) { return Place<TBitBtn>(f, "Abandon"); }},
    {"speed button", [](TForm& f) { return Place<TSpeedButton>(f, "Lecture"); }},
    {"label", [](TForm& f) { return Place<TLabel>(f, "Fichier programme"); }},
    {"edit", [](TForm& f) { return Place<TEdit>(f, "orve.hex"); }},
    {"memo", [](TForm& f) { return Place<TMemo>(f, "Appel en cours"); }},
    {"check box", [](TForm& f) { return Place<TCheckBox>(f, "Actif"); }},
    {"radio button", [](TForm& f) { return Place<TRadioButton>(f, "COM1"); }},
    {"combo box", [](TForm& f) { return Place<TComboBox>(f, "COM1"); }},
    {"drop-down list",
     [](TForm& f) {
       auto* c = Place<TComboBox>(f, "");
       c->SetStyle(csDropDownList);
       c->Items().Add("9600 bauds");
       c->SetItemIndex(0);
       return c;
     }},
    {"list box",
     [](TForm& f) {
       auto* c = Place<TListBox>(f, "");
       c->Items().Add("COM1");
       return c;
     }},
    {"tree",
     [](TForm& f) {
       auto* c = Place<TTreeView>(f, "");
       c->Items().Add(nullptr, "Orve");
       return c;
     }},
    {"spin edit",
     [](TForm& f) {
       auto* c = Place<TSpinEdit>(f, "");
       c->SetMaxValue(100);
       c->SetValue(42);
       return c;
     }},
    {"panel", [](TForm& f) { return Place<TPanel>(f, "Panneau"); }},
    {"group box", [](TForm& f) { return Place<TGroupBox>(f, "Port"); }},
};

// The text of the control as the window draws it, with the control enabled
// or not.
TTextContrast TextOf(TControl* control, bool enabled) {
  control->SetEnabled(enabled);
  TForm& form = *GetParentForm(control);
  form.Show();
  std::vector<TTextContrast> texts = TextContrasts(form);
  EXPECT_EQ(texts.size(), 1u);
  return texts.empty() ? TTextContrast{} : texts.front();
}

class DisabledLook : public testing::TestWithParam<TDesktopPalette> {};

// In system colours, an enabled control's text is the desktop's and reads;
// a disabled one's is the desktop's greyed text, so a control nobody may use
// never looks usable.
TEST_P(DisabledLook, AControlInTheDesktopsColoursTakesItsDisabledText) {
  UseDesktopPalette(GetParam());
  const QPalette desktop = QApplication::palette();
  for (const ControlKind& kind : kControlKinds) {
    SCOPED_TRACE(kind.name);
    TForm form(nullptr);
    TControl* control = kind.make(form);
    TTextContrast enabled = TextOf(control, true);
    EXPECT_TRUE(enabled.enabled);
    EXPECT_TRUE(InkIs(enabled.ink, desktop.color(QPalette::Active, QPalette::Text)));
    EXPECT_GE(enabled.contrast, 4.5);
    TTextContrast disabled = TextOf(control, false);
    EXPECT_FALSE(disabled.enabled);
    EXPECT_TRUE(InkIs(disabled.ink, desktop.color(QPalette::Disabled, QPalette::Text)));
    EXPECT_LT(disabled.contrast, enabled.contrast - 1);
  }
}

// Colours of its own, from a form file: enabled, the pair as designed
// whatever the desktop; disabled, the classic grey text on its own ground.
TEST_P(DisabledLook, AControlInColoursOfItsOwnTakesTheClassicGreyText) {
  UseDesktopPalette(GetParam());
  struct OwnColours {
    const char* kind;
    TColor color, font;
  } cases[] = {
      {"label", clBtnFace, clMaroon},
      {"button", clBtnFace, clBlue},
      {"edit", clYellow, clBlack},
      {"panel", clNavy, clWhite},
  };
  for (const OwnColours& c : cases) {
    SCOPED_TRACE(c.kind);
    auto kind = std::find_if(std::begin(kControlKinds), std::end(kControlKinds),
                             [&](const ControlKind& k) { return k.name == std::string(c.kind); });
    TForm form(nullptr);
    TControl* control = kind->make(form);
    control->SetColor(c.color);
    control->Font().SetColor(c.font);
    TTextContrast enabled = TextOf(control, true);
    EXPECT_TRUE(InkIs(enabled.ink, QColor(GetRValue(c.font), GetGValue(c.font), GetBValue(c.font))));
    EXPECT_GE(enabled.contrast, 4.5);
    TTextContrast disabled = TextOf(control, false);
    EXPECT_TRUE(InkIs(disabled.ink, QColor(109, 109, 109)));
    EXPECT_LT(disabled.contrast, enabled.contrast - 1);
  }
}

INSTANTIATE_TEST_SUITE_P(Bureaux, DisabledLook, testing::ValuesIn(kBothPalettes), PaletteTestName);

class ControlsTest : public testing::Test {
protected:
  template <class T>
  T* Make(TWinControl* parent = nullptr) {
    auto* c = new T(&form);
    c->SetParent(parent ? parent : &form);
    return c;
  }
  TForm form{nullptr};
};

TEST_F(ControlsTest, MemoLinesEditTheText) {
  auto* memo = Make<TMemo>();
  memo->Lines().Add("Kalder version 1.0");
  memo->Lines().Add("Trouvé : QEL 1");
  memo->Lines().Insert(1, "Appel en cours");
  memo->Lines().Delete(0);
  EXPECT_EQ(memo->Lines().Count(), 2);
  EXPECT_EQ(memo->Lines()[1], "Trouvé : QEL 1");
  EXPECT_EQ(memo->Text(), "Appel en cours\nTrouvé : QEL 1");
  memo->Lines().Clear();
  EXPECT_EQ(memo->Lines().Count(), 0);
}

TEST_F(ControlsTest, FilledDropDownListHasNothingChosen) {
  auto* liste = Make<TComboBox>();
  liste->SetStyle(csDropDownList);
  liste->Items().Add("COM1");
  liste->Items().Add("COM2");
  EXPECT_EQ(liste->ItemIndex(), -1);
  EXPECT_EQ(liste->GetText(), "");
  liste->SetItemIndex(1);
  liste->Items().Add("COM3");
  EXPECT_EQ(liste->ItemIndex(), 1);  // a choice made stays
}

TEST_F(ControlsTest, ItemsKeepTheirObjects) {
  auto* combo = Make<TComboBox>();
  int com1 = 1, com2 = 2;
  combo->Items().AddObject("COM1", &com1);
  combo->Items().AddObject("COM10", &com2);
  EXPECT_EQ(combo->Items().Objects(1), &com2);
  EXPECT_EQ(combo->Items().IndexOf("com10"), 1);
  combo->SetItemIndex(5);
  EXPECT_EQ(combo->ItemIndex(), -1) << "an index out of range selects nothing";
  EXPECT_THROW(combo->Items().Strings(2), EStringListError);

  auto* list = Make<TListBox>();
  list->Items().Assign(std::vector<std::string>{"a", "b", "c"});
  list->SetItemIndex(2);
  EXPECT_EQ(list->ItemIndex(), 2);
  list->Items().Delete(0);
  EXPECT_EQ(list->Items().Text(), "b\nc\n");
}

TEST_F(ControlsTest, TreeNodesHoldDataInDisplayOrder) {
  auto* tree = Make<TTreeView>();
  int qel = 0, porte = 0;
  std::vector<TTreeNode*> changes;
  tree->OnChange = [&](TComponent*, TTreeNode* node) { changes.push_back(node); };
  TTreeNode* b = tree->Items().AddObject(nullptr, "Variateur", &qel);
  TTreeNode* a = tree->Items().Add(nullptr, "Armoire");
  TTreeNode* child = tree->Items().AddChildObject(b, "Porte", &porte);
  EXPECT_EQ(tree->Items().Count(), 3);
  EXPECT_EQ(tree->Items().Item(1), child);
  EXPECT_EQ(child->Parent(), b);
  EXPECT_EQ(child->Level(), 1);
  EXPECT_EQ(child->Data, &porte);

  tree->Items().AlphaSort();
  EXPECT_EQ(tree->Items().GetFirstNode(), a);
  EXPECT_EQ(a->GetNext(), b);

  tree->SetSelected(child);
  EXPECT_EQ(changes, std::vector<TTreeNode*>{child});
  EXPECT_TRUE(child->Selected());
  b->Delete();
  EXPECT_EQ(tree->Selected(), nullptr);
  EXPECT_EQ(tree->Items().Count(), 1);
  tree->Items().Clear();
  EXPECT_EQ(tree->Items().GetFirstNode(), nullptr);
}

TEST_F(ControlsTest, FreeingTheActivePageActivatesAnother) {
  auto* pages = Make<TPageControl>();
  auto* first = new TTabSheet(&form);
  first->SetPageControl(pages);
  auto* second = new TTabSheet(&form);
  second->SetPageControl(pages);
  pages->SetActivePage(second);
  EXPECT_EQ(pages->ActivePageIndex(), 1);
  delete second;
  EXPECT_EQ(pages->PageCount(), 1);
  EXPECT_EQ(pages->ActivePage(), first);
}

// A window lays out a page's controls from its size before showing it (rows
// as wide as the page); a sheet of nothing would make them all narrow.
TEST_F(ControlsTest, APageHasTheAreaBelowTheTabsBeforeItIsShown) {
  auto* pages = Make<TPageControl>();
  pages->SetBounds(6, 6, 420, 282);
  auto* sheet = new TTabSheet(&form);
  sheet->SetPageControl(pages);
  auto* box = Make<TScrollBox>(sheet);
  box->SetAlign(alClient);
  for (TControl* c : {static_cast<TControl*>(sheet), static_cast<TControl*>(box)}) {
    EXPECT_GT(c->Width(), 400);
    EXPECT_LE(c->Width(), 420);
    EXPECT_GT(c->Height(), 230);
    EXPECT_LT(c->Height(), 282);
  }
  pages->SetBounds(6, 6, 520, 382);
  EXPECT_GT(box->Width(), 500);
  EXPECT_GT(box->Height(), 330);
}

TEST_F(ControlsTest, LabeledEditKeepsItsLabelAbove) {
  auto* edit = Make<TLabeledEdit>();
  edit->EditLabel()->SetCaption("Vitesse");
  edit->SetBounds(100, 50, 70, 21);
  TLabel* label = edit->EditLabel();
  EXPECT_EQ(label->Left(), 100);
  EXPECT_EQ(label->Top() + label->Height() + edit->LabelSpacing(), 50);
  EXPECT_EQ(SetComponentProperty(edit, "EditLabel.Caption", TFormValue::String("Cabine")),
            psSet);
  EXPECT_EQ(label->Caption(), "Cabine");
}

// The widgets shown as windows of their own that are no form's.
int StrayWindows() {
  int stray = 0;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    bool form = false;
    for (int i = 0; i < ScreenFormCount(); ++i) form |= ScreenForms(i)->Widget() == w;
    if (w->isVisible() && !form) ++stray;
  }
  return stray;
}

// A control made before its parent (a supervision's panel, its lifts) or
// taken out of it, and shown meanwhile, never shows as a window of its own:
// its widget shows inside its form once it has one.
TEST_F(ControlsTest, AControlWithoutAParentIsNeverAWindowOfItsOwn) {
  form.Show();
  auto* panel = new TPanel(&form);
  auto* edit = new TLabeledEdit(&form);
  edit->EditLabel()->SetCaption("Vitesse");
  for (TControl* c : {static_cast<TControl*>(panel), static_cast<TControl*>(edit)}) {
    c->Hide();
    c->Show();
  }
  EXPECT_EQ(StrayWindows(), 0) << "made before its parent";
  panel->SetParent(&form);
  edit->SetParent(panel);
  EXPECT_TRUE(edit->Widget()->isVisible() && edit->EditLabel()->Widget()->isVisible());
  panel->SetParent(nullptr);
  panel->Hide();
  panel->Show();
  EXPECT_EQ(StrayWindows(), 0) << "taken out of its parent";
}

TEST_F(ControlsTest, SpinEditKeepsItsValueInRange) {
  auto* spin = Make<TSpinEdit>();
  spin->SetMinValue(1);
  spin->SetMaxValue(10);
  spin->SetValue(42);
  EXPECT_EQ(spin->Value(), 10);
  spin->SetText("3");
  EXPECT_EQ(spin->Value(), 3);
  spin->SetValueAsHeld(42);  // as a device holds it
  EXPECT_EQ(spin->Value(), 42);
  EXPECT_EQ(spin->Text(), "42");
  auto* free = Make<TSpinEdit>();
  free->SetValue(-500);
  EXPECT_EQ(free->Value(), -500) << "equal bounds bound nothing";
}

TEST_F(ControlsTest, ChildrenFollowTheParentsShowHintAndFont) {
  auto* panel = Make<TPanel>();
  auto* edit = Make<TEdit>(panel);
  form.SetShowHint(true);
  edit->SetHint("0F8CE|long text");
  EXPECT_TRUE(edit->ParentShowHint());
  form.Font().SetSize(12);
  EXPECT_EQ(edit->Font().Size(), 12);
  edit->Font().SetStyle(fsBold);
  EXPECT_FALSE(edit->ParentFont());
  form.Font().SetSize(14);
  EXPECT_EQ(edit->Font().Size(), 12) << "its own font now";
}

TEST_F(ControlsTest, VerticalTrackBarHasItsMinimumAtTheTop) {
  auto* bar = Make<TTrackBar>();
  ASSERT_EQ(bar->SetProperty("Orientation", TFormValue::Ident("trVertical")), psSet);
  bar->SetBounds(0, 0, 24, 90);
  bar->SetMax(6);
  form.Show();
  UserDrag(bar, 12, 5, 12, 88, false);
  EXPECT_EQ(bar->Position(), 6) << "dragged to the bottom";
  UserDrag(bar, 12, 85, 12, 1, false);
  EXPECT_EQ(bar->Position(), 0) << "dragged to the top";
  UserPressKey(bar, VK_DOWN, 0);
  EXPECT_EQ(bar->Position(), 1);
}

TEST_F(ControlsTest, VerticalProgressBarFillsFromTheBottom) {
  auto* bar = Make<TProgressBar>();
  ASSERT_EQ(bar->SetProperty("Orientation", TFormValue::Ident("pbVertical")), psSet);
  bar->SetBounds(0, 0, 16, 90);
  bar->SetMax(50);
  bar->SetPosition(25);
  form.Show();
  TBitmap image = GetControlImage(bar);
  TColor empty = image.Pixel(8, 20), filled = image.Pixel(8, 70);
  EXPECT_NE(filled, empty);
  bar->SetPosition(50);
  EXPECT_EQ(GetControlImage(bar).Pixel(8, 20), filled) << "full to the top";
}

}  // namespace
