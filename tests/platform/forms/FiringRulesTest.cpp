// When the controls fire their events: the rules the device windows rely on
// to tell a value they show from a value the user changed.
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QSpinBox>

#include "platform/forms/ComCtrls.h"
#include "platform/forms/ExtCtrls.h"
#include "platform/forms/Forms.h"
#include "platform/forms/StdCtrls.h"
#include "tests/support/EventLoop.h"
#include "tests/support/UserInput.h"

namespace {

// A form with one of each control and a count of the events each fired.
struct Board {
  // Declared first because members are initialized in declaration order, and every control below
  // passes form.get() as its owner.
  std::unique_ptr<TForm> form = std::make_unique<TForm>(nullptr);
  TCheckBox* check = new TCheckBox(form.get());
  TRadioButton* radio1 = new TRadioButton(form.get());
  TRadioButton* radio2 = new TRadioButton(form.get());
  TEdit* edit = new TEdit(form.get());
  TMemo* memo = new TMemo(form.get());
  TSpinEdit* spin = new TSpinEdit(form.get());
  TComboBox* combo = new TComboBox(form.get());
  TListBox* list = new TListBox(form.get());
  TPageControl* pages = new TPageControl(form.get());
  // The two tab sheets are left out of the loop in the constructor, so they get no counting
  // handlers; SetPageControl places them instead of SetParent.
  TTabSheet* page1 = new TTabSheet(form.get());
  TTabSheet* page2 = new TTabSheet(form.get());
  TTrackBar* track = new TTrackBar(form.get());
  // Shared by the handlers of all ten controls; the parameterized test zeroes both counts after
  // arranging, so only the act under test is counted.
  int clicks = 0, changes = 0;

  Board() {
    // Each control is parented to the form and counts its clicks; only those that are TWinControl
    // also count changes, since OnChange is reached through that class.
    for (TControl* c :
         {(TControl*)check, (TControl*)radio1, (TControl*)radio2, (TControl*)edit, (TControl*)memo,
          (TControl*)spin, (TControl*)combo, (TControl*)list, (TControl*)pages, (TControl*)track}) {
      c->SetParent(form.get());
      c->OnClick = [this](TComponent*) { ++clicks; };
      if (auto* wc = dynamic_cast<TWinControl*>(c))
        wc->OnChange = [this](TComponent*) { ++changes; };
    }
    page1->SetPageControl(pages);
    page2->SetPageControl(pages);
    // Three combo items and two list items make indexes 2 and 1 valid for the rules; a maximum of
    // 10 puts track position 4 inside the bar's range.
    combo->Items().SetText("a\nb\nc\n");
    list->Items().SetText("a\nb\n");
    track->SetMax(10);
  }
};

// One row of the table: `arrange` brings the board to a starting state, `act` does what is being
// judged, and `clicks`/`changes` are the counts that act alone must produce.
struct Rule {
  const char* what;
  std::function<void(Board&)> arrange;
  std::function<void(Board&)> act;
  int clicks;
  int changes;
};

// Used as `arrange` where the board's freshly built state is the start.
void Nothing(Board&) {}

class FiringRules : public testing::TestWithParam<Rule> {};

TEST_P(FiringRules, FiresAsTheLibraryDid) {
  const Rule& rule = GetParam();
  Board b;
  rule.arrange(b);
  // Arranging may fire events of its own (checking the box first fires one click), so the counts
  // are cleared before acting.
  b.clicks = b.changes = 0;
  rule.act(b);
  EXPECT_EQ(b.clicks, rule.clicks) << rule.what;
  EXPECT_EQ(b.changes, rule.changes) << rule.what;
}

// Some rows here are easy to misread. A check box set in code fires OnClick, not OnChange, and
// nothing at all if already in that state. Checking radio2 clears radio1 with no event for radio1,
// so one click in all. A spin edit fires nothing while typed into, only on Enter or an arrow step.
// Item indexes and active pages set in code fire nothing; a combo box chosen by the user fires
// both events.
const Rule kRules[] = {
    {"check box checked in code", Nothing, [](Board& b) { b.check->SetChecked(true); }, 1, 0},
    {"check box unchecked in code", [](Board& b) { b.check->SetChecked(true); },
     [](Board& b) { b.check->SetChecked(false); }, 1, 0},
    {"check box set to its own state", [](Board& b) { b.check->SetChecked(true); },
     [](Board& b) { b.check->SetChecked(true); }, 0, 0},
    {"check box clicked by the user", Nothing, [](Board& b) { UserClick(b.check); }, 1, 0},
    {"radio button checked in code", Nothing, [](Board& b) { b.radio1->SetChecked(true); }, 1, 0},
    {"radio button unchecked in code", [](Board& b) { b.radio1->SetChecked(true); },
     [](Board& b) { b.radio1->SetChecked(false); }, 0, 0},
    {"radio button checked clears its sibling silently",
     [](Board& b) { b.radio1->SetChecked(true); }, [](Board& b) { b.radio2->SetChecked(true); }, 1,
     0},
    {"radio button clicked by the user", Nothing, [](Board& b) { UserClick(b.radio2); }, 1, 0},
    {"checked radio button clicked again", [](Board& b) { b.radio2->SetChecked(true); },
     [](Board& b) { UserClick(b.radio2); }, 0, 0},
    {"edit text set in code", Nothing, [](Board& b) { b.edit->SetText("12"); }, 0, 1},
    {"edit text set to the same", [](Board& b) { b.edit->SetText("12"); },
     [](Board& b) { b.edit->SetText("12"); }, 0, 0},
    {"edit typed into", Nothing, [](Board& b) { UserType(b.edit, "ab"); }, 0, 2},
    {"memo text set in code", Nothing, [](Board& b) { b.memo->SetText("x"); }, 0, 1},
    {"memo line added in code", Nothing, [](Board& b) { b.memo->Lines().Add("x"); }, 0, 1},
    {"spin edit value set in code", Nothing, [](Board& b) { b.spin->SetValue(5); }, 0, 1},
    {"spin edit value set to the same", [](Board& b) { b.spin->SetValue(5); },
     [](Board& b) { b.spin->SetValue(5); }, 0, 0},
    {"spin edit typed into", Nothing, [](Board& b) { UserType(b.spin, "12"); }, 0, 0},
    {"spin edit typed into then Enter", Nothing, [](Board& b) { UserType(b.spin, "12\r"); }, 0, 1},
    {"spin edit typed into then Escape", Nothing, [](Board& b) { UserType(b.spin, "12\x1b"); }, 0, 0},
    {"spin edit stepped by an arrow", Nothing, [](Board& b) { UserPressKey(b.spin, VK_UP, 0); }, 0, 1},
    {"combo box item index set in code", Nothing, [](Board& b) { b.combo->SetItemIndex(1); }, 0, 0},
    {"combo box text set in code", Nothing, [](Board& b) { b.combo->SetText("c"); }, 0, 0},
    {"combo box item chosen by the user", Nothing, [](Board& b) { UserChoose(b.combo, 2); }, 1, 1},
    {"list box item index set in code", Nothing, [](Board& b) { b.list->SetItemIndex(1); }, 0, 0},
    {"active page set in code", Nothing, [](Board& b) { b.pages->SetActivePage(b.page2); }, 0, 0},
    {"tab chosen by the user", Nothing, [](Board& b) { UserSelectTab(b.pages, 1); }, 0, 1},
    {"track bar position set in code", Nothing, [](Board& b) { b.track->SetPosition(4); }, 0, 1},
};

// "check box checked in code" -> CheckBoxCheckedInCode
std::string RuleName(const testing::TestParamInfo<Rule>& info) {
  // Builds a test name from `what`: every run of non-alphanumeric characters is dropped and the
  // letter after it is uppercased, so "spin edit typed into then Enter" gives
  // SpinEditTypedIntoThenEnter; gtest accepts only letters, digits and underscores here, and the
  // results must differ between rows.
  std::string name;
  bool upper = true;
  for (const char* c = info.param.what; *c; ++c) {
    // The cast to unsigned char keeps isalnum and toupper defined for bytes above 127.
    if (!std::isalnum(static_cast<unsigned char>(*c))) {
      upper = true;
      continue;
    }
    name += upper ? char(std::toupper(static_cast<unsigned char>(*c))) : *c;
    upper = false;
  }
  return name;
}

// One test per row of kRules, each named by RuleName.
INSTANTIATE_TEST_SUITE_P(Controls, FiringRules, testing::ValuesIn(kRules), RuleName);

// `other` sits in a group box while radio1 and radio2 sit on the form: checking radio2 clears
// radio1 only, and `other` stays checked though it was checked before both.
TEST(FiringRules, RadioButtonClearsOnlySiblingsOfTheSameParent) {
  Board b;
  auto* group = new TGroupBox(b.form.get());
  group->SetParent(b.form.get());
  auto* other = new TRadioButton(b.form.get());
  other->SetParent(group);
  other->SetChecked(true);
  b.radio1->SetChecked(true);
  b.radio2->SetChecked(true);
  EXPECT_FALSE(b.radio1->Checked());
  EXPECT_TRUE(b.radio2->Checked());
  EXPECT_TRUE(other->Checked());
}

TEST(FiringRules, UserTabChangeCanBeRefused) {
  Board b;
  // Refusing in OnChanging must leave page1 active and fire no OnChange.
  b.pages->OnChanging = [](TComponent*, bool& allow) { allow = false; };
  UserSelectTab(b.pages, 1);
  EXPECT_EQ(b.pages->ActivePage(), b.page1);
  EXPECT_EQ(b.changes, 0);
}

TEST(FiringRules, ChainedHandlersSeeTheControlThatFired) {
  // The device windows save a control's own OnClick and call it from theirs.
  Board b;
  std::string calls;
  b.check->OnClick = [&](TComponent* sender) { calls += sender == b.check ? "own " : "? "; };
  // The first handler is copied before it is replaced; the new one calls it first with the same
  // sender, so the expected order is "own window".
  TNotifyEvent saved = b.check->OnClick;
  b.check->OnClick = [&](TComponent* sender) {
    if (saved) saved(sender);
    calls += "window";
  };
  UserClick(b.check);
  EXPECT_EQ(calls, "own window");
}

TEST(KeyPress, SwallowsReplacesOrPassesKeys) {
  Board b;
  std::string seen;
  // Setting `key` to 0 swallows the key and changing it replaces it: 'x' and Enter (13, logged as
  // '#') are swallowed and 'a' becomes 'A', so "axb\r" leaves "Ab".
  b.edit->OnKeyPress = [&](TComponent*, char& key) {
    seen += key == 13 ? '#' : key;
    if (key == 'x' || key == 13) key = 0;
    if (key == 'a') key = 'A';
  };
  UserType(b.edit, "axb\r");
  EXPECT_EQ(seen, "axb#");
  EXPECT_EQ(b.edit->Text(), "Ab");
}

TEST(KeyPress, FormWithKeyPreviewSeesKeysFirst) {
  Board b;
  // With KeyPreview the form's handler runs before the edit's for each key; the 'q' it zeroes
  // never reaches the edit's handler nor its text, giving "form edit form " and "a".
  b.form->KeyPreview = true;
  std::string order;
  b.form->OnKeyPress = [&](TComponent*, char& key) {
    order += "form ";
    if (key == 'q') key = 0;
  };
  b.edit->OnKeyPress = [&](TComponent*, char&) { order += "edit "; };
  UserType(b.edit, "aq");
  EXPECT_EQ(order, "form edit form ");
  EXPECT_EQ(b.edit->Text(), "a");
}

TEST(FocusEvents, ExitOnlyWhenFocusMovesWithinTheForm) {
  Board b;
  auto* other = new TEdit(b.form.get());
  other->SetParent(b.form.get());
  std::string events;
  b.edit->OnEnter = [&](TComponent*) { events += "enter "; };
  b.edit->OnExit = [&](TComponent*) { events += "exit "; };
  ASSERT_TRUE(ShowAndActivate(b.form.get()));
  ASSERT_TRUE(UserFocus(b.edit));

  TForm second(nullptr);
  auto* elsewhere = new TEdit(&second);
  elsewhere->SetParent(&second);
  ASSERT_TRUE(ShowAndActivate(&second));
  ASSERT_TRUE(UserFocus(elsewhere));
  // Moving to another window fires no OnExit; coming back fires no second OnEnter, which is why
  // the final string holds only one "enter".
  EXPECT_EQ(events, "enter ") << "focus went to another window: no exit";

  ASSERT_TRUE(ShowAndActivate(b.form.get()));
  ASSERT_TRUE(UserFocus(other));
  EXPECT_EQ(events, "enter exit ");
}

// The board shown, `text` typed over the spin edit's; every value it takes
// over goes to `taken`.
bool TypedInSpin(Board& b, std::vector<int>& taken, const std::string& text) {
  // Replaces the spin's OnChange, so the board's `changes` count no longer sees the spin. Returns
  // false when the form cannot be shown or the spin focused; callers assert on it. Select-all
  // makes the typed text replace what the box shows.
  b.spin->OnChange = [&b, &taken](TComponent*) { taken.push_back(b.spin->Value()); };
  if (!ShowAndActivate(b.form.get()) || !UserFocus(b.spin)) return false;
  UserSelectAll(b.spin);
  UserType(b.spin, text);
  return true;
}

// "12" typed over 0 is only shown until Enter, and Value stays 0 meanwhile. Leaving after Enter
// adds nothing, but "7" typed and then left is taken on leaving, giving {12, 7}.
TEST(SpinEdit, TakesATypedNumberOverWholeOnEnterOrOnLeavingTheBox) {
  Board b;
  std::vector<int> taken;
  ASSERT_TRUE(TypedInSpin(b, taken, "12"));
  EXPECT_TRUE(taken.empty());
  EXPECT_EQ(b.spin->Value(), 0);
  UserType(b.spin, "\r");
  EXPECT_EQ(taken, std::vector<int>{12});
  // Leaving with the text it took takes nothing more; a new text is taken.
  ASSERT_TRUE(UserFocus(b.edit));
  ASSERT_TRUE(UserFocus(b.spin));
  UserSelectAll(b.spin);
  UserType(b.spin, "7");
  ASSERT_TRUE(UserFocus(b.edit));
  EXPECT_EQ(taken, (std::vector<int>{12, 7}));
}

// Typed over 12 in a box of 0..15 (a backspace empties it), then Enter,
// leaving the box ("") or Escape: the box shows what is typed, then the
// value it took or kept.
TEST(SpinEdit, ShowsWhatIsTypedAndTakesANumberOverWithinItsLimits) {
  // For each case the box starts at 12 within 0..15: 20, 99 and a number too long for an int are
  // taken as 15, -3 as 0, and 7 as is; letters, an emptied box or Escape bring back 12 and take
  // nothing.
  struct Case {
    const char* typed;
    const char* then;
    const char* shown;
    std::vector<int> taken;
  };
  const Case cases[] = {
      {"20", "\r", "15", {15}},  {"20", "", "15", {15}},   {"99", "\r", "15", {15}},
      {"7", "\r", "7", {7}},     {"-3", "\r", "0", {0}},  {"123456789012345678901", "\r", "15", {15}},
      {"abc", "\r", "12", {}},   {"abc", "", "12", {}},    {"\b", "\r", "12", {}},
      {"20", "\x1b", "12", {}},
  };
  for (const Case& c : cases) {
    // An empty `then` stands for leaving the box, traced as "leaving".
    SCOPED_TRACE(std::string(c.typed) + " then " + (*c.then ? c.then : "leaving"));
    Board b;
    b.spin->SetMaxValue(15);
    b.spin->SetValue(12);
    std::vector<int> taken;
    ASSERT_TRUE(TypedInSpin(b, taken, c.typed));
    auto* box = qobject_cast<QSpinBox*>(b.spin->Widget());
    // Before Enter or leaving the box shows exactly what was typed; a lone backspace has emptied
    // it.
    EXPECT_EQ(box->text().toStdString(), c.typed == std::string("\b") ? "" : c.typed);
    if (*c.then)
      UserType(b.spin, c.then);
    else
      ASSERT_TRUE(UserFocus(b.edit));
    EXPECT_EQ(box->text().toStdString(), c.shown);
    // The value read through the control must agree with the text the box shows.
    EXPECT_EQ(std::to_string(b.spin->Value()), c.shown);
    EXPECT_EQ(taken, c.taken);
  }
}

// A device holds 20 where the box goes from 0 to 15: the box shows 20; what
// the user then types or steps to is taken within 0..15, and Enter on the
// 20 itself takes nothing.
TEST(SpinEdit, AValueHeldBeyondTheLimitsIsShownAsItIsAndWhatTheUserTakesStaysWithinThem) {
  struct Case {
    const char* what;
    std::function<void(TSpinEdit*)> act;
    std::vector<int> taken;
    const char* shown;
  };
  const Case cases[] = {
      {"nothing", [](TSpinEdit*) {}, {}, "20"},
      {"Enter", [](TSpinEdit* s) { UserType(s, "\r"); }, {}, "20"},
      {"99 typed", [](TSpinEdit* s) { UserSelectAll(s); UserType(s, "99\r"); }, {15}, "15"},
      {"18 typed", [](TSpinEdit* s) { UserSelectAll(s); UserType(s, "18\r"); }, {15}, "15"},
      {"7 typed", [](TSpinEdit* s) { UserSelectAll(s); UserType(s, "7\r"); }, {7}, "7"},
      {"a step down", [](TSpinEdit* s) { UserPressKey(s, VK_DOWN, 0); }, {15}, "15"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Board b;
    b.spin->SetMaxValue(15);
    // Holds 20 beyond the maximum of 15: Value and text both read 20 without being brought into
    // range.
    b.spin->SetValueAsHeld(20);
    auto* box = qobject_cast<QSpinBox*>(b.spin->Widget());
    EXPECT_EQ(b.spin->Value(), 20);
    EXPECT_EQ(box->text().toStdString(), "20");
    std::vector<int> taken;
    // Installed after the value is held, so holding it is never recorded; only what the act takes
    // is.
    b.spin->OnChange = [&](TComponent*) { taken.push_back(b.spin->Value()); };
    ASSERT_TRUE(ShowAndActivate(b.form.get()));
    ASSERT_TRUE(UserFocus(b.spin));
    // A step down from the held 20 lands on the maximum of 15, not 19; Enter on the untouched 20
    // takes nothing and leaves 20 shown.
    c.act(b.spin);
    EXPECT_EQ(taken, c.taken);
    EXPECT_EQ(box->text().toStdString(), c.shown);
    EXPECT_EQ(std::to_string(b.spin->Value()), c.shown);
  }
}

TEST(SpinEdit, AnotherWindowTakesNothingOverAndTheTypingGoesOnOnReturn) {
  Board b;
  std::vector<int> taken;
  ASSERT_TRUE(TypedInSpin(b, taken, "1"));
  TForm second(nullptr);
  auto* elsewhere = new TEdit(&second);
  elsewhere->SetParent(&second);
  ASSERT_TRUE(ShowAndActivate(&second));
  ASSERT_TRUE(UserFocus(elsewhere));
  EXPECT_TRUE(taken.empty());
  ASSERT_TRUE(ShowAndActivate(b.form.get()));
  // The spin gets its focus back only through the event loop, so the test waits for it before
  // typing.
  ASSERT_TRUE(ProcessEventsUntil([&] { return b.spin->Focused(); }));
  // The "1" typed before switching windows is still in the box, so "2" continues it and Enter
  // takes 12.
  UserType(b.spin, "2\r");
  EXPECT_EQ(taken, std::vector<int>{12});
}

TEST(SpinEdit, EscapePutsTheValueBackAndNothingIsTaken) {
  Board b;
  b.spin->SetValue(12);
  ASSERT_TRUE(ShowAndActivate(b.form.get()));
  ASSERT_TRUE(UserFocus(b.spin));
  // SetValue(12) above already fired OnChange through the board's counter; cleared so only the
  // typing and leaving are counted.
  b.changes = 0;
  UserSelectAll(b.spin);
  UserType(b.spin, "5\x1b");
  EXPECT_EQ(qobject_cast<QSpinBox*>(b.spin->Widget())->text(), "12");
  ASSERT_TRUE(UserFocus(b.edit));
  EXPECT_EQ(b.changes, 0);
  EXPECT_EQ(b.spin->Value(), 12);
}

TEST(SpinEdit, EnterTakesTheNumberBeforeTheDefaultButtonReadsIt) {
  Board b;
  auto* ok = new TButton(b.form.get());
  ok->SetParent(b.form.get());
  ok->SetDefault(true);
  int read = -1;
  // The default button reads the spin's value when Enter presses it; 42 shows the typed text was
  // taken first, where 0 would mean it was not.
  ok->OnClick = [&](TComponent*) { read = b.spin->Value(); };
  ASSERT_TRUE(ShowAndActivate(b.form.get()));
  ASSERT_TRUE(UserFocus(b.spin));
  UserSelectAll(b.spin);
  UserType(b.spin, "42\r");
  EXPECT_EQ(read, 42);
}

TEST(FocusEvents, ADisabledControlKeepsTheFocusAndHasItBackWhenEnabled) {
  Board b;
  std::string events;
  b.spin->OnExit = [&](TComponent*) { events += "exit "; };
  b.edit->OnEnter = [&](TComponent*) { events += "enter "; };
  ASSERT_TRUE(ShowAndActivate(b.form.get()));
  ASSERT_TRUE(UserFocus(b.spin));
  // Disabling the focused spin gives the keys to the form itself, yet the form keeps the spin as
  // its active control and fires neither OnExit nor OnEnter.
  b.spin->SetEnabled(false);
  EXPECT_EQ(FocusedControl(), b.form.get()) << "no other control takes the keys";
  EXPECT_EQ(b.form->ActiveControl(), b.spin);
  b.spin->SetEnabled(true);
  EXPECT_TRUE(b.spin->Focused());
  EXPECT_EQ(events, "");
  // Put elsewhere meanwhile, it stays there.
  b.spin->SetEnabled(false);
  ASSERT_TRUE(UserFocus(b.edit));
  b.spin->SetEnabled(true);
  EXPECT_TRUE(b.edit->Focused());
}

}  // namespace
