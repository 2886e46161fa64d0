// Forms: showing, modal results, closing with its actions, the window
// handle, layout by alignment, and who frees what (run under AddressSanitizer).
#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QAction>
#include <QMenu>
#include <QScrollBar>
#include <QWidget>
#include <QCoreApplication>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/forms/ComCtrls.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/ExtCtrls.h"
#include "platform/forms/Forms.h"
#include "platform/forms/Menus.h"
#include "platform/forms/StdCtrls.h"
#include "platform/win/Application.h"
#include "tests/support/EventLoop.h"
#include "tests/support/UserInput.h"

namespace {

// Something that happens once the modal loop runs: a message posted now is
// handled from inside it.
class Later {
public:
  // Makes a hidden message window whose handler runs the callback, then posts to it. The message
  // waits in the queue until a loop pumps messages, so a Later built just before ShowModal runs
  // its callback from inside the modal loop. The handler captures this, so the object must outlive
  // that loop.
  explicit Later(std::function<void()> what) : what_(std::move(what)) {
    wnd_ = AllocateHWnd([this](TMessage&) { what_(); });
    PostMessage(wnd_, WM_USER, 0, 0);
  }
  ~Later() { DeallocateHWnd(wnd_); }

private:
  // Set in the initializer list, before the constructor body makes the window, so the handler
  // always has the callback.
  std::function<void()> what_;
  HWND wnd_;
};

// A new form starts hidden. Show makes it visible and fires OnShow exactly once, and Hide hides it
// again.
TEST(Form, IsCreatedHiddenAndShownOnRequest) {
  TForm form(nullptr);
  int shown = 0;
  form.OnShow = [&](TComponent*) { ++shown; };
  EXPECT_FALSE(form.Visible());
  form.Show();
  EXPECT_TRUE(form.Visible());
  EXPECT_EQ(shown, 1);
  form.Hide();
  EXPECT_FALSE(form.Visible());
}

// The button is owned by and parented to the form. Its ModalResult of mrOk is what ends ShowModal.
// The click also runs OnClick once and leaves the form hidden.
TEST(Form, ShowModalReturnsTheModalResultOfTheButtonClicked) {
  TForm form(nullptr);
  auto* ok = new TButton(&form);
  ok->SetParent(&form);
  ok->ModalResult = mrOk;
  int clicked = 0;
  ok->OnClick = [&](TComponent*) { ++clicked; };
  // Built before ShowModal and alive until it returns, so the click happens inside the modal loop.
  Later click([&] { UserClick(ok); });
  EXPECT_EQ(form.ShowModal(), mrOk);
  EXPECT_EQ(clicked, 1);
  EXPECT_FALSE(form.Visible());
}

// OnCloseQuery refuses the first time (asked becomes 1, and 1 > 1 is false) and accepts the
// second. Setting mrYes triggers the refused close, and the loop goes on. The posted WM_CLOSE is
// then accepted, and the expected result is mrCancel, not the refused mrYes.
TEST(Form, ModalCloseRefusedByOnCloseQueryKeepsTheLoopGoing) {
  TForm form(nullptr);
  int asked = 0;
  form.OnCloseQuery = [&](TComponent*, bool& canClose) { canClose = ++asked > 1; };
  Later first([&] {
    form.SetModalResult(mrYes);
    // Asked again only after the refused close.
    PostMessage(form.Handle(), WM_CLOSE, 0, 0);
  });
  EXPECT_EQ(form.ShowModal(), mrCancel);
  EXPECT_EQ(asked, 2);
}

// The action OnClose picks, whether the form should still be visible afterwards, and whether it
// ends up destroyed.
struct CloseCase {
  TCloseAction action;
  bool visibleAfter;
  bool freed;
};

class CloseAction : public testing::TestWithParam<CloseCase> {};

// The form is on the heap because caFree deletes it. That branch returns without delete, and the
// others delete it themselves. OnDestroy captures the local flag by reference, so the deferred
// free must happen while the test is still running, which ProcessEventsUntil provides.
TEST_P(CloseAction, DecidesWhatBecomesOfTheForm) {
  auto* form = new TForm(nullptr);
  bool destroyed = false;
  form->OnDestroy = [&](TComponent*) { destroyed = true; };
  form->OnClose = [&](TComponent*, TCloseAction& a) { a = GetParam().action; };
  form->Show();
  form->Close();
  if (GetParam().freed) {
    EXPECT_FALSE(destroyed) << "freed only once the handler that closed it is done";
    EXPECT_TRUE(ProcessEventsUntil([&] { return destroyed; }));
    return;
  }
  EXPECT_EQ(form->Visible(), GetParam().visibleAfter);
  EXPECT_FALSE(destroyed);
  delete form;
}

// Indexes the array by the action's value, so the order of the names must follow TCloseAction's
// values.
std::string CloseActionName(const testing::TestParamInfo<CloseCase>& info) {
  static const char* const names[] = {"caNone", "caHide", "caFree", "caMinimize"};
  return names[info.param.action];
}

// caHide hides the form and keeps it, caNone leaves it shown, and caFree frees it on a later pass
// of the loop.
INSTANTIATE_TEST_SUITE_P(Forms, CloseAction,
                         testing::Values(CloseCase{caHide, false, false},
                                         CloseCase{caNone, true, false},
                                         CloseCase{caFree, false, true}),
                         CloseActionName);

// Close with caFree is called from the button's own OnClick, and the handler then uses the button.
// The form and its children must therefore outlive the handler; AddressSanitizer would report the
// caption write if they were freed at once.
TEST(Form, ClosedWithCaFreeFromItsOwnButton) {
  auto* form = new TForm(nullptr);
  auto* button = new TButton(form);
  button->SetParent(form);
  bool destroyed = false;
  form->OnDestroy = [&](TComponent*) { destroyed = true; };
  form->OnClose = [](TComponent*, TCloseAction& a) { a = caFree; };
  button->OnClick = [&](TComponent*) {
    form->Close();
    button->SetCaption("still here");  // the form and its button live until the handler returns
  };
  form->Show();
  UserClick(button);
  EXPECT_TRUE(ProcessEventsUntil([&] { return destroyed; }));
}

// While a TReleaseHold on the form exists, the caFree release is not carried out, even when the
// dialog's nested modal loop delivers it. Once the hold's scope ends, a later pass of the loop
// frees the form.
TEST(Form, ClosedWithCaFreeUnderAModalLoopOfItsOwnGoesOnceTheHoldEnds) {
  auto* form = new TForm(nullptr);
  bool destroyed = false;
  form->OnDestroy = [&](TComponent*) { destroyed = true; };
  form->OnClose = [](TComponent*, TCloseAction& a) { a = caFree; };
  form->Show();
  {
    TForm::TReleaseHold hold(form);
    // Declared after the hold, so the dialog is destroyed before the hold ends at the closing
    // brace.
    TForm dialog(nullptr);
    Later closeBoth([&] {
      form->Close();
      Application->ProcessMessages();  // the release comes through the dialog's loop
      dialog.SetModalResult(mrOk);
    });
    dialog.ShowModal();
    Application->ProcessMessages();
    EXPECT_FALSE(destroyed) << "freed under the method that waits";
    // Touching the form after both loops have run shows it is still alive while the hold lasts.
    form->SetCaption("still here");
  }
  EXPECT_TRUE(ProcessEventsUntil([&] { return destroyed; }));
}

// Catches WM_USER + 256 and keeps its LParam. Every other message goes to TForm::WndProc, so the
// form still handles everything else normally.
class MessageForm : public TForm {
public:
  using TForm::TForm;
  LPARAM opened = 0;
  void WndProc(TMessage& m) override {
    if (m.Msg == WM_USER + 256)
      opened = m.LParam;
    else
      TForm::WndProc(m);
  }
};

// A posted message is handled only when the event loop runs, so the test waits for the LParam of
// 42 instead of checking right away.
TEST(Form, PostedMessagesReachItsWindowProcedure) {
  MessageForm form(nullptr);
  PostMessage(form.Handle(), WM_USER + 256, 0, 42);
  EXPECT_TRUE(ProcessEventsUntil([&] { return form.opened == 42; }));
}

// Handle() creates the window, and deleting the form destroys it, so the old handle no longer
// names a window.
TEST(Form, HandleDiesWithTheForm) {
  auto* form = new TForm(nullptr);
  HWND handle = form->Handle();
  EXPECT_TRUE(IsWindow(handle));
  delete form;
  EXPECT_FALSE(IsWindow(handle));
}

// The client area is 354 x 250. The bottom panel of 39 gets top 250 - 39 = 211, and the
// client-aligned memo takes the 211 above it. The hidden status bar takes no space.
TEST(Layout, AlignedControlsShareTheClientArea) {
  // The main window: a bottom panel of 39 and a memo over the rest.
  TForm form(nullptr);
  form.SetClientWidth(354);
  form.SetClientHeight(250);
  auto* panel = new TPanel(&form);
  panel->SetParent(&form);
  panel->SetHeight(39);
  panel->SetAlign(alBottom);
  auto* memo = new TMemo(&form);
  memo->SetParent(&form);
  memo->SetAlign(alClient);
  auto* status = new TStatusBar(&form);
  status->SetParent(&form);
  status->SetVisible(false);
  EXPECT_EQ(panel->BoundsRect(), Bounds(0, 211, 354, 39));
  EXPECT_EQ(memo->BoundsRect(), Bounds(0, 0, 354, 211));

  // The expected bounds treat the status bar as bottom-aligned with a height of 19: top 250 - 19 =
  // 231, leaving the memo 231 high. The hidden panel no longer counts.
  status->SetVisible(true);
  panel->SetVisible(false);
  EXPECT_EQ(status->BoundsRect(), Bounds(0, 250 - 19, 354, 19));
  EXPECT_EQ(memo->BoundsRect(), Bounds(0, 0, 354, 231));

  // Changing the client width lays the aligned controls out again.
  form.SetClientWidth(400);
  EXPECT_EQ(memo->Width(), 400);
}

// A box laid out while hidden (the curve options' channel rows) shows scroll
// bars only for children beyond it, once shown.
TEST(Layout, AScrollBoxScrollsOnlyForChildrenBeyondIt) {
  // The row is sized from the box's width read while the form is hidden, 30 pixels short of the
  // box's right edge (it starts at 40 and is 70 narrower), so it never reaches past the box.
  TForm form(nullptr);
  form.SetClientWidth(420);
  form.SetClientHeight(260);
  auto* box = new TScrollBox(&form);
  box->SetParent(&form);
  box->SetAlign(alClient);
  auto* row = new TEdit(&form);
  row->SetParent(box);
  row->SetBounds(40, 5, box->Width() - 70, 22);
  form.Show();
  // static_cast does no check, so this relies on the scroll box's widget being a
  // QAbstractScrollArea.
  auto* area = static_cast<QAbstractScrollArea*>(box->Widget());
  // Waits for the layout that follows showing, which widens the viewport toward the 420 client
  // width.
  ProcessEventsUntil([&] { return area->viewport()->width() > 300; });
  EXPECT_FALSE(area->horizontalScrollBar()->isVisible());
  EXPECT_FALSE(area->verticalScrollBar()->isVisible());

  // Its top at 400 is below the 260-high client area, but its right edge at 140 is not past the
  // box. Only the vertical bar should appear.
  auto* far = new TEdit(&form);
  far->SetParent(box);
  far->SetBounds(40, 400, 100, 22);
  // The extent is recomputed here explicitly after the child is added.
  box->UpdateExtent();
  EXPECT_TRUE(ProcessEventsUntil([&] { return area->verticalScrollBar()->isVisible(); }));
  EXPECT_FALSE(area->horizontalScrollBar()->isVisible());
}

// Every object is owned by the form, and most are also held by a parent, a menu or a page control.
// Deleting the form must free each exactly once. Tree nodes are not components and go with the
// tree.
TEST(Ownership, FormFreesItsControlsMenusAndNodes) {
  auto* form = new TForm(nullptr);
  auto* panel = new TPanel(form);
  panel->SetParent(form);
  auto* edit = new TLabeledEdit(form);
  edit->SetParent(panel);
  auto* tree = new TTreeView(form);
  tree->SetParent(form);
  TTreeNode* root = tree->Items().Add(nullptr, "root");
  tree->Items().AddChild(root, "child");
  tree->SetSelected(root);
  auto* menu = new TMainMenu(form);
  auto* file = new TMenuItem(form);
  menu->Items()->Add(file);
  auto* quit = new TMenuItem(form);
  file->Add(quit);
  form->SetMenu(menu);
  auto* popup = new TPopupMenu(form);
  panel->SetPopupMenu(popup);
  auto* pages = new TPageControl(form);
  pages->SetParent(form);
  (new TTabSheet(form))->SetPageControl(pages);
  delete form;  // AddressSanitizer reports anything freed twice or left behind
}

// Deleting a control takes it out of its parent's controls and its owner's components, so neither
// keeps a dangling pointer.
TEST(Ownership, ControlFreedBeforeItsForm) {
  TForm form(nullptr);
  auto* panel = new TPanel(&form);
  panel->SetParent(&form);
  auto* edit = new TEdit(&form);
  edit->SetName("Edit1");
  edit->SetParent(panel);
  delete edit;
  EXPECT_EQ(panel->ControlCount(), 0);
  EXPECT_EQ(form.FindComponent("Edit1"), nullptr);
}

// The panel frees the edit it parents, even though the form owns it. ComponentCount of 0 shows
// both the panel and the edit left the form's list.
TEST(Ownership, ParentFreesChildrenOwnedByTheForm) {
  TForm form(nullptr);
  auto* panel = new TPanel(&form);
  panel->SetParent(&form);
  auto* edit = new TEdit(&form);
  edit->SetName("Edit1");
  edit->SetParent(panel);
  delete panel;
  EXPECT_EQ(form.FindComponent("Edit1"), nullptr);
  EXPECT_EQ(form.ComponentCount(), 0);
}

// Deleting the focused control must clear ActiveControl, not leave it pointing at freed memory.
TEST(Ownership, FocusedControlFreedLeavesNoActiveControl) {
  TForm form(nullptr);
  auto* edit = new TEdit(&form);
  edit->SetParent(&form);
  ASSERT_TRUE(ShowAndActivate(&form));
  ASSERT_TRUE(UserFocus(edit));
  EXPECT_EQ(form.ActiveControl(), edit);
  delete edit;
  EXPECT_EQ(form.ActiveControl(), nullptr);
}

// Each case is checked both ways: text to shortcut, and shortcut back to the same text. A shortcut
// combines the modifier flags with the key code.
TEST(Menus, ShortcutsReadAndWriteAsText) {
  struct {
    const char* text;
    TShortCut shortCut;
  } cases[] = {{"Ctrl+S", TShortCut(scCtrl | 'S')},
               {"Alt+X", TShortCut(scAlt | 'X')},
               {"F1", VK_F1},
               {"Shift+Del", TShortCut(scShift | VK_DELETE)},
               {"Ctrl+Tab", TShortCut(scCtrl | VK_TAB)}};
  for (const auto& c : cases) {
    EXPECT_EQ(TextToShortCut(c.text), c.shortCut) << c.text;
    EXPECT_EQ(ShortCutToText(c.shortCut), c.text);
  }
  // An unknown modifier name gives 0 rather than a partial shortcut.
  EXPECT_EQ(TextToShortCut("Hyper+Q"), 0);
}

// SetChecked from code does not fire OnClick. Click fires it and, with AutoCheck, flips Checked
// from true to false. FindItem matches the caption without its ampersand.
TEST(Menus, ItemChoiceFiresOnClickButCheckedInCodeDoesNot) {
  TForm form(nullptr);
  auto* menu = new TPopupMenu(&form);
  auto* item = new TMenuItem(&form);
  item->SetCaption("&Montre");
  item->AutoCheck = true;
  menu->Items()->Add(item);
  int clicks = 0;
  item->OnClick = [&](TComponent*) { ++clicks; };
  item->SetChecked(true);
  EXPECT_EQ(clicks, 0);
  item->Click();
  EXPECT_EQ(clicks, 1);
  EXPECT_FALSE(item->Checked());
  EXPECT_EQ(menu->FindItem("Montre"), item);
}

// Whether the submenu's QAction is visible depends on its children: with only the separator left
// visible, it is hidden. The item's own Visible setting is kept apart from this, and hiding the
// item itself hides the action too.
TEST(Menus, ASubMenuWithNothingToChooseInIsNotShown) {
  TForm form(nullptr);
  auto* menu = new TMainMenu(&form);
  auto* aide = new TMenuItem(&form);
  aide->SetCaption("&Aide");
  auto* ligne = new TMenuItem(&form);
  ligne->SetCaption("-");
  auto* defauts = new TMenuItem(&form);
  defauts->SetCaption("Liste des défauts");
  menu->Items()->Add(aide);
  aide->Add(ligne);
  aide->Add(defauts);
  form.SetMenu(menu);
  EXPECT_TRUE(aide->Action()->isVisible());
  defauts->SetVisible(false);
  EXPECT_FALSE(aide->Action()->isVisible()) << "only a line left";
  EXPECT_TRUE(aide->Visible()) << "the item's own setting is kept";
  defauts->SetVisible(true);
  EXPECT_TRUE(aide->Action()->isVisible());
  aide->SetVisible(false);
  EXPECT_FALSE(aide->Action()->isVisible());
}

// The test expects the parent's OnClick to run inside popup, before the items show. By the time
// popup returns, both the item's Checked and its QAction reflect the change. hide closes the menu
// again.
TEST(Menus, OpeningASubMenuClicksItsItemBeforeItsItemsShow) {
  TForm form(nullptr);
  auto* menu = new TPopupMenu(&form);
  auto* fenetre = new TMenuItem(&form);
  fenetre->SetCaption("Fe&nêtre");
  auto* page = new TMenuItem(&form);
  page->SetCaption("&Parametres");
  menu->Items()->Add(fenetre);
  fenetre->Add(page);
  fenetre->OnClick = [&](TComponent*) { page->SetChecked(true); };
  QMenu* sousMenu = fenetre->Action()->menu();
  ASSERT_NE(sousMenu, nullptr);
  sousMenu->popup(QPoint(10, 10));
  EXPECT_TRUE(page->Checked());
  EXPECT_TRUE(page->Action()->isChecked());
  sousMenu->hide();
}

// The caption "-" becomes a separator action with empty text, while Caption still returns "-". Any
// other caption makes it a normal action carrying the text, ampersand included.
TEST(Menus, ASeparatorIsALineWithoutText) {
  TForm form(nullptr);
  auto* item = new TMenuItem(&form);
  item->SetCaption("-");
  EXPECT_TRUE(item->Action()->isSeparator());
  EXPECT_TRUE(item->Action()->text().isEmpty());
  EXPECT_EQ(item->Caption(), "-");
  item->SetCaption("&Fichier");
  EXPECT_FALSE(item->Action()->isSeparator());
  EXPECT_EQ(item->Action()->text(), "&Fichier");
}

// For each language, both Qt's own translation of Cancel and the caption MessageDlg gives an error
// follow SetUiLanguage. The language is left at FR when the test is done.
TEST(UiLanguage, QtsOwnDialogsAndTheRuntimeSpeakTheProgramsLanguage) {
  struct Cas {
    const char* langue;
    const char* annuler;
    const char* erreur;
  };
  const Cas cas[] = {{"FR", "Annuler", "Erreur"}, {"EN", "Cancel", "Error"}};
  for (const Cas& c : cas) {
    SetUiLanguage(c.langue);
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel").toStdString(), c.annuler) << c.langue;
    std::string legende;
    // The hook takes the request in place of a real box and answers mrOk. The previous hook is put
    // back right after.
    auto ancien = SetMessageBoxHook([&](const TMessageBoxRequest& r) {
      legende = r.Caption;
      return mrOk;
    });
    MessageDlg("x", mtError, mbOK);
    SetMessageBoxHook(ancien);
    EXPECT_EQ(legende, c.erreur) << c.langue;
  }
  SetUiLanguage("FR");
}

}  // namespace

namespace {

// On a shown, non-modal form, Enter typed in the edit clicks the default button and Escape clicks
// the Cancel button. Each click sets the form's ModalResult to that button's value.
TEST(Form, EnterAndEscapeClickTheDefaultAndCancelButtons) {
  TForm form(nullptr);
  auto* edit = new TEdit(&form);
  edit->SetParent(&form);
  auto* ok = new TButton(&form);
  ok->SetParent(&form);
  ok->SetDefault(true);
  ok->ModalResult = mrOk;
  auto* cancel = new TButton(&form);
  cancel->SetParent(&form);
  cancel->Cancel = true;
  cancel->ModalResult = mrCancel;
  form.Show();
  UserType(edit, "\r");
  EXPECT_EQ(form.ModalResult(), mrOk);
  UserType(edit, "\x1b");
  EXPECT_EQ(form.ModalResult(), mrCancel);
  // A key the control swallows is its own.
  form.SetModalResult(mrNone);
  // The result is reset to mrNone first, so a swallowed Enter shows up as no change.
  edit->OnKeyPress = [](TComponent*, char& key) { key = 0; };
  UserType(edit, "\r");
  EXPECT_EQ(form.ModalResult(), mrNone);
}

}  // namespace

namespace {

// The owner's frame is at 100,150, 600 x 400. WA_Moved tells whether the program moved the widget
// itself or left it to the window manager. Only poDesigned with a given place must land exactly at
// 30,40, and poDefaultPosOnly ignores the place it was given.
TEST(Form, AWindowIsPlacedWhereItsPositionSaysElseByTheWindowManager) {
  TForm proprietaire(nullptr);
  proprietaire.SetBounds(100, 150, 600, 400);
  proprietaire.Show();
  struct Cas {
    const char* quoi;
    TPosition position;
    bool place;  // Left and Top given
    bool deplacee;  // moved by the program rather than left to the window manager
  };
  const Cas cas[] = {
      {"nothing said", poDesigned, false, false},
      {"a place given", poDesigned, true, true},
      {"default position over the place its file gave", poDefaultPosOnly, true, false},
      {"centred on its owner", poOwnerFormCenter, false, true},
  };
  for (const Cas& c : cas) {
    // Owned by the owner form and destroyed at the end of each pass.
    TForm f(&proprietaire);
    if (c.place) f.SetBounds(30, 40, 320, 240);
    f.SetPosition(c.position);
    f.Show();
    // Left to the window manager, it is at most brought inside the screen
    // (here, where nothing frames it, its frame).
    if (c.deplacee)
      EXPECT_TRUE(f.Widget()->testAttribute(Qt::WA_Moved)) << c.quoi;
    else
      EXPECT_NE(f.Widget()->pos(), QPoint(30, 40)) << c.quoi;
    if (c.position == poOwnerFormCenter) {
      // Centres must match the owner's: 100 + 300 = 400 across and 150 + 200 = 350 down.
      EXPECT_EQ(f.Left() + f.Width() / 2, 100 + 600 / 2) << c.quoi;
      EXPECT_EQ(f.Top() + f.Height() / 2, 150 + 400 / 2) << c.quoi;
    }
    if (c.position == poDesigned && c.place) {
      EXPECT_EQ(f.Widget()->pos(), QPoint(30, 40)) << c.quoi;
    }
  }
}

}  // namespace

// Starting at 30,40 with poDefaultPosOnly, a SetBounds that moves the form, or any PlaceAt, gives
// it a place that is kept. PlaceAt counts even at the same 30,40. A SetBounds that keeps Left and
// Top only resizes it, so the default position still applies.
TEST(Form, APlaceGivenAfterADefaultPositionIsKept) {
  // The form file puts the window at 30,40; then it gets a default position.
  struct Cas {
    const char* quoi;
    std::function<void(TForm&)> ensuite;
    std::optional<QPoint> ou;  // none: left to the window manager
  };
  const Cas cas[] = {
      {"moved elsewhere", [](TForm& f) { f.SetBounds(50, 60, 320, 240); }, QPoint(50, 60)},
      {"a place of its own elsewhere", [](TForm& f) { f.PlaceAt(50, 60, 320, 240); }, QPoint(50, 60)},
      {"a place of its own where its file put it", [](TForm& f) { f.PlaceAt(30, 40, 400, 300); }, QPoint(30, 40)},
      {"only resized", [](TForm& f) { f.SetBounds(30, 40, 400, 300); }, std::nullopt},
  };
  for (const Cas& c : cas) {
    TForm f(nullptr);
    f.SetBounds(30, 40, 320, 240);
    f.SetPosition(poDefaultPosOnly);
    c.ensuite(f);
    f.Show();
    if (c.ou)
      EXPECT_EQ(f.Widget()->pos(), *c.ou) << c.quoi;
    else
      EXPECT_NE(f.Widget()->pos(), QPoint(30, 40)) << c.quoi;
  }
}

// The expected values treat Left and Top as the outer frame's corner and the size as inside the
// frame, which adds 8 across and 28 down. "Below the bottom", for example, gets top 770 - (300 +
// 28) = 442. "Taller than the screen" shrinks to 770 - 28 = 742 and moves to the top.
TEST(WorkArea, AWindowIsMadeSmallerThenMovedWhollyIntoTheArea) {
  const TRect area = Rect(0, 0, 1280, 770);  // a panel below
  const TFrameMargins frame{4, 24, 4, 4};
  struct {
    const char* what;
    TRect bounds, fitted;
  } cases[] = {
      {"inside already", Bounds(100, 50, 400, 300), Bounds(100, 50, 400, 300)},
      {"frame touching the edges", Bounds(0, 0, 1272, 742), Bounds(0, 0, 1272, 742)},
      {"below the bottom", Bounds(100, 600, 400, 300), Bounds(100, 770 - 328, 400, 300)},
      {"beyond the right", Bounds(1100, 50, 400, 300), Bounds(1280 - 408, 50, 400, 300)},
      {"above and left of the screen", Bounds(-50, -30, 400, 300), Bounds(0, 0, 400, 300)},
      {"taller than the screen", Bounds(100, 200, 400, 900), Bounds(100, 0, 400, 742)},
      {"larger both ways", Bounds(-10, -10, 2000, 1000), Bounds(0, 0, 1272, 742)},
  };
  for (const auto& c : cases) EXPECT_EQ(FitInArea(c.bounds, frame, area), c.fitted) << c.what;
  // A panel on top or at the left moves the area's origin.
  EXPECT_EQ(FitInArea(Bounds(0, 0, 400, 300), frame, Rect(40, 30, 1280, 800)), Bounds(40, 30, 400, 300));
}

// A window belongs to the monitor with the largest overlap. "Across, as much on each" covers 1080
// to 1480, 200 on each side, and the tie goes to the first. At -100 the window is 100 on the one
// above and 200 on the first, giving 0; at -250 it is 250 above, giving 2. With no overlap,
// including a zero-size point, it goes to the nearest monitor. An empty list gives none.
TEST(WorkArea, AWindowBelongsToTheMonitorHoldingMostOfItElseToTheNearest) {
  // Side by side, the second smaller; a third above the first.
  const std::vector<TRect> monitors = {Rect(0, 0, 1280, 800), Rect(1280, 0, 2304, 768),
                                       Rect(0, -1024, 1280, 0)};
  struct {
    const char* what;
    TRect bounds;
    std::optional<size_t> monitor;
  } cases[] = {
      {"inside the first", Bounds(100, 100, 400, 300), 0},
      {"inside the second", Bounds(1500, 100, 400, 300), 1},
      {"across, mostly on the second", Bounds(1200, 100, 400, 300), 1},
      {"across, mostly on the first", Bounds(1000, 100, 400, 300), 0},
      {"across, as much on each", Bounds(1080, 100, 400, 300), 0},
      {"wider than a monitor, mostly on the second", Bounds(1200, 100, 1500, 300), 1},
      {"across the first and the one above", Bounds(100, -100, 400, 300), 0},
      {"mostly on the one above", Bounds(100, -250, 400, 300), 2},
      {"right of the second", Bounds(2600, 100, 400, 300), 1},
      {"below the second, beside the first", Bounds(1500, 790, 400, 300), 1},
      {"below the first", Bounds(600, 900, 400, 300), 0},
      {"left of them all", Bounds(-900, -300, 400, 200), 2},
      {"a point on the second", Bounds(1500, 100, 0, 0), 1},
  };
  for (const auto& c : cases) EXPECT_EQ(MonitorHolding(c.bounds, monitors), c.monitor) << c.what;
  EXPECT_EQ(MonitorHolding(Bounds(100, 100, 400, 300), {}), std::nullopt);
}

TEST(WorkArea, AWindowPlacedOffTheScreenOpensInsideItAndStaysInsideWhenMoved) {
  // Uses the real work area of the screen the tests run on.
  const TRect r = ScreenWorkArea();
  const QRect area(r.Left, r.Top, r.Width(), r.Height());
  TForm f(nullptr);
  // Placed 100 from the right and 50 from the bottom, a 320 x 240 window sticks out; it should be
  // moved into the corner without being resized.
  f.SetBounds(r.Right - 100, r.Bottom - 50, 320, 240);
  f.Show();
  // Against the corner, frame and all.
  auto cadre = [&] { return f.Widget()->frameGeometry(); };
  EXPECT_TRUE(ProcessEventsUntil([&] { return cadre().bottomRight() == area.bottomRight(); }));
  EXPECT_EQ(f.Width(), 320);
  // 40 left of the area and 100 wider than it: the frame must be squeezed to exactly the area's
  // width while Top stays as given.
  f.SetBounds(r.Left - 40, r.Top + 10, r.Width() + 100, 240);
  EXPECT_TRUE(ProcessEventsUntil([&] { return cadre().left() == area.left() && cadre().right() == area.right(); }));
  EXPECT_EQ(f.Top(), r.Top + 10);
  EXPECT_TRUE(area.contains(cadre()));
}

TEST(Form, AVisibleWindowMovedAndResizedStaysWhereItWasPut) {
  TForm form(nullptr);
  form.Show();
  Application->ProcessMessages();
  // Moving by the client area while the window reports its frame would
  // chase the frame for ever.
  for (int i = 0; i < 3; ++i) {
    // Each pass moves by 1 and widens by 10, so a drift that builds up from one set to the next
    // would show.
    form.SetBounds(200 + i, 100, 300 + 10 * i, 250);
    Application->ProcessMessages();
    EXPECT_EQ(form.Left(), 200 + i);
    EXPECT_EQ(form.Top(), 100);
    EXPECT_EQ(form.Width(), 300 + 10 * i);
  }
}

TEST(Form, AShownFixedWindowGrowsWhereItIs) {
  // Streaming bord prints the enum's number in a failure message.
  for (TFormBorderStyle bord : {bsSingle, bsToolWindow, bsSizeable}) {
    TForm form(nullptr);
    form.SetBorderStyle(bord);
    form.SetBounds(200, 120, 300, 150);
    form.Show();
    Application->ProcessMessages();
    // Growing the client area must keep Left and Top for each of these border styles.
    form.SetClientHeight(260);
    Application->ProcessMessages();
    EXPECT_EQ(form.ClientHeight(), 260) << bord;
    EXPECT_EQ(form.Left(), 200) << bord;
    EXPECT_EQ(form.Top(), 120) << bord;
  }
}
