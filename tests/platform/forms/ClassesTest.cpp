// The class registry and setting properties by name, as the form-file
// reader uses them.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

#include "platform/forms/Classes.h"
#include "platform/forms/ComCtrls.h"
#include "platform/forms/ExtCtrls.h"
#include "platform/forms/Forms.h"
#include "platform/forms/Menus.h"
#include "platform/forms/StdCtrls.h"
#include "platform/rtl/Text.h"

namespace {

using V = TFormValue;

TEST(ClassRegistry, CreatesEveryClassAFormFileMayNameByItsName) {
  TForm form(nullptr);
  for (const char* name :
       {"TBitBtn",    "TLabel",       "TEdit",      "TLabeledEdit", "TTabSheet", "TPageControl",
        "TGroupBox",  "TRadioButton", "TImage",     "TSpinEdit",    "TPanel",    "TComboBox",
        "TCheckBox",  "TStatusBar",   "TShape",     "TBevel",       "TMemo",     "TButton",
        "TListBox",   "TTreeView",    "TMainMenu",  "TPopupMenu",   "TMenuItem", "TTimer",
        "TScrollBox", "TProgressBar", "TTrackBar",  "TSpeedButton", "TPaintBox", "TValueListEditor",
        "TImageList", "TOpenDialog",  "TSaveDialog"}) {
    TComponent* c = CreateComponent(name, &form);
    // Each created component is an instance of the named class and is owned by the form passed in.
    EXPECT_EQ(ClassNameOf(c), name);
    EXPECT_EQ(c->Owner(), &form);
  }
  // Lookup in the registry ignores case.
  EXPECT_NE(dynamic_cast<TEdit*>(CreateComponent("tedit", &form)), nullptr) << "names ignore case";
}

TEST(ClassRegistry, UnknownClassIsAnErrorNamingIt) {
  TForm form(nullptr);
  try {
    CreateComponent("TDBGrid", &form);
    FAIL();
  } catch (const EClassNotFound& e) {
    // The error message names the missing class.
    EXPECT_NE(std::string(e.what()).find("TDBGrid"), std::string::npos);
  }
  // A failed creation adds nothing to the form.
  EXPECT_EQ(form.ComponentCount(), 0);
}

TEST(Properties, TypedValuesReachTheControl) {
  TForm form(nullptr);
  auto* panel = static_cast<TPanel*>(CreateComponent("TPanel", &form));
  // Every value set below is expected to report psSet.
  auto set = [&](TComponent* c, const char* name, const V& v) {
    EXPECT_EQ(SetComponentProperty(c, name, v), psSet) << name;
  };
  set(panel, "Name", V::String("pVitesse"));
  set(panel, "Tag", V::Integer(2));
  set(panel, "Left", V::Integer(100));
  set(panel, "Caption", V::String("Vitesse"));
  set(panel, "Color", V::Ident("clWindow"));
  set(panel, "Font.Style", V::Set({"fsBold", "fsItalic"}));
  set(panel, "Font.Color", V::Integer(clNavy));
  set(panel, "BevelOuter", V::Ident("bvNone"));
  set(panel, "Alignment", V::Ident("taRightJustify"));
  set(panel, "Visible", V::Boolean(false));
  // The name given as "pVitesse" is found as "pvitesse", so component lookup ignores case.
  EXPECT_EQ(form.FindComponent("pvitesse"), panel);
  EXPECT_EQ(panel->Tag, 2);
  EXPECT_EQ(panel->Left(), 100);
  EXPECT_EQ(panel->Caption(), "Vitesse");
  // Colours can arrive as identifiers, like clWindow here, or as integers, like Font.Color below.
  // Dotted names reach into sub-objects such as the font.
  EXPECT_EQ(panel->Color(), clWindow);
  EXPECT_EQ(panel->Font().Style(), TFontStyles(fsBold | fsItalic));
  EXPECT_EQ(panel->Font().Color(), clNavy);
  EXPECT_EQ(panel->BevelOuter(), bvNone);
  EXPECT_EQ(panel->Alignment(), taRightJustify);
  EXPECT_FALSE(panel->Visible());

  // Items must be set before ItemIndex: index 1 only selects "Marche" once the list holds it, and
  // the text follows the selection.
  auto* combo = static_cast<TComboBox*>(CreateComponent("TComboBox", &form));
  set(combo, "Style", V::Ident("csDropDownList"));
  set(combo, "Items.Strings", V::Strings({"Arret", "Marche"}));
  set(combo, "ItemIndex", V::Integer(1));
  EXPECT_EQ(combo->Text(), "Marche");

  // A collection value carries one property list per item, which creates two panels and applies
  // each list to its panel.
  auto* status = static_cast<TStatusBar*>(CreateComponent("TStatusBar", &form));
  set(status, "Panels",
      V::MakeCollection({TFormCollectionItem{{}, {{"Width", V::Integer(50)}}},
                         TFormCollectionItem{{}, {{"Style", V::Ident("psOwnerDraw")}}}}));
  ASSERT_EQ(status->PanelCount(), 2);
  EXPECT_EQ(status->Panels(1)->Style, psOwnerDraw);
}

TEST(Properties, UnknownNamesAndWrongValuesAreReported) {
  TForm form(nullptr);
  TComponent* edit = CreateComponent("TEdit", &form);
  // An unknown name is reported as psUnknown. A known property given the wrong kind of value
  // throws instead.
  EXPECT_EQ(SetComponentProperty(edit, "Glyph.Data", V::Binary("x")), psUnknown);
  EXPECT_THROW(SetComponentProperty(edit, "Left", V::String("ten")), EPropertyError);
  EXPECT_THROW(SetComponentProperty(edit, "Color", V::Ident("clNoSuchColour")), EPropertyError);
  EXPECT_THROW(SetComponentProperty(edit, "Align", V::Ident("alSideways")), EPropertyError);
}

TEST(Properties, ValuesAreReadAsThePropertyWantsThem) {
  struct Case {
    V value;
    // kNone, the most negative int64, marks a case where AsInt must throw.
    int64_t asInt;  // or throws when kNone
    const char* asString;
  };
  constexpr int64_t kNone = INT64_MIN;
  const Case cases[] = {
      {V::Integer(-300), -300, nullptr},
      {V::Extended(2.0L), 2, nullptr},
      {V::Extended(2.5L), kNone, nullptr},
      {V::Currency(30000), 3, nullptr},
      {V::String("Vitesse"), kNone, "Vitesse"},
      {V::Ident("clRed"), kNone, "clRed"},
      {V::Binary(std::string("\0\1", 2)), kNone, "\0\1"},
      {V::Boolean(true), kNone, nullptr},
  };
  for (const Case& c : cases) {
    if (c.asInt == kNone)
      EXPECT_THROW(c.value.AsInt("Left"), EPropertyError);
    else
      EXPECT_EQ(c.value.AsInt("Left"), c.asInt);
    if (c.asString)
      EXPECT_EQ(c.value.AsString("Caption"), std::string(c.asString, c.value.Text.size()));
    else
      EXPECT_THROW(c.value.AsString("Caption"), EPropertyError);
  }
  // AsBool accepts the identifiers true and False in any case, but not an integer.
  EXPECT_TRUE(V::Ident("true").AsBool("Visible"));
  EXPECT_FALSE(V::Ident("False").AsBool("Visible"));
  EXPECT_THROW(V::Integer(1).AsBool("Visible"), EPropertyError);
  // AsStrings turns each list element into text, so the integer 7 becomes "7".
  EXPECT_EQ(V::List({V::String("a"), V::Integer(7)}).AsStrings("Items.Strings"),
            (std::vector<std::string>{"a", "7"}));
  try {
    V::String("ten").AsInt("Left");
    FAIL();
  } catch (const EPropertyError& e) {
    // The error names the property and the kinds expected and found.
    EXPECT_STREQ(e.what(), "La propriété Left attend un entier, pas une chaîne");
  }
}

TEST(PropertyTables, EveryClassResolvesItsOwnAndInheritedNamesNearestFirst) {
  TForm form(nullptr);
  // Every registered class is created and its own property table walked, along with each base
  // table in turn.
  for (const TComponentClass* cls : RegisteredClasses()) {
    TComponent* c = cls->Create(&form);
    const TPropertyTable& table = cls->Properties(*c);
    for (const TPropertyTable* t = &table; t; t = t->Base())
      for (const std::string& name : t->OwnNames()) {
        // The nearest table that has the name is the one whose setter counts.
        const TPropertyTable* nearest = &table;
        while (!std::ranges::count(nearest->OwnNames(), name)) nearest = nearest->Base();
        // Looking up the lower-cased name from the class's own table must return the nearest
        // table's entry. So lookup ignores case and a derived table's entry shadows its bases'.
        EXPECT_EQ(table.Find(LowerCase(name)), nearest->Find(name)) << cls->Name << "." << name;
      }
    // Ctl3D and pixelsPerInch are accepted by every class, while an unknown name is psUnknown for
    // each one.
    EXPECT_EQ(SetComponentProperty(c, "Ctl3D", V::Boolean(true)), psSet) << cls->Name;
    EXPECT_EQ(SetComponentProperty(c, "pixelsPerInch", V::Integer(96)), psSet) << cls->Name;
    EXPECT_EQ(SetComponentProperty(c, "NoSuchProperty", V::Integer(1)), psUnknown) << cls->Name;
  }
}

TEST(PropertyTables, AClassThatHasAnIgnoredPropertySetsIt) {
  TForm form(nullptr);
  struct Case {
    const char* className;
    const char* property;
    V value;
  };
  // Properties others ignore: here the class's own setter must refuse a bad value.
  const Case cases[] = {
      {"TLabel", "Alignment", V::Ident("taNowhere")},
      {"TEdit", "ReadOnly", V::Integer(3)},
      {"TComboBox", "Style", V::Ident("csNowhere")},
      {"TBitBtn", "Layout", V::Ident("blNowhere")},
      {"TPanel", "BorderStyle", V::Ident("bsNowhere")},
      {"TForm", "BorderStyle", V::Ident("bsNowhere")},
  };
  // For each of these classes the property is its own, so a bad value is refused with an error
  // instead of being ignored.
  for (const Case& c : cases) {
    TComponent* component = CreateComponent(c.className, &form);
    EXPECT_THROW(SetComponentProperty(component, c.property, c.value), EPropertyError)
        << c.className << "." << c.property;
  }
  TComponent* memo = CreateComponent("TMemo", &form);
  // TMemo has no Alignment property of its own, so even a bad value is accepted and dropped.
  EXPECT_EQ(SetComponentProperty(memo, "Alignment", V::Ident("taNowhere")), psSet)
      << "read and ignored where the class has no such property";
}

TEST(Properties, ReferencesToComponentsNotYetReadWaitForThem) {
  TForm form(nullptr);
  TComponent* label = CreateComponent("TLabel", &form);
  // No component is named Edit1 yet, so the reference is left unresolved for a later try.
  EXPECT_EQ(SetComponentProperty(label, "FocusControl", V::Ident("Edit1")), psUnresolved);
  TComponent* edit = CreateComponent("TEdit", &form);
  edit->SetName("Edit1");
  // Once Edit1 exists, the same call resolves it and stores the pointer.
  EXPECT_EQ(SetComponentProperty(label, "FocusControl", V::Ident("Edit1")), psSet);
  EXPECT_EQ(static_cast<TLabel*>(label)->FocusControl, edit);
}

TEST(Properties, EventsNameMethodsTheFormDefines) {
  TForm form(nullptr);
  int clicks = 0;
  // An event value names a method the form defined. Only a handler of a matching event type can be
  // bound to it.
  form.DefineMethod("BoutonClick", TNotifyEvent([&](TComponent*) { ++clicks; }));
  TComponent* button = CreateComponent("TButton", &form);
  EXPECT_EQ(SetComponentProperty(button, "OnClick", V::Ident("BoutonClick")), psSet);
  static_cast<TButton*>(button)->Click();
  EXPECT_EQ(clicks, 1);
  // OnExit has the same notify type as OnClick, so the same method binds.
  EXPECT_EQ(SetComponentProperty(button, "OnExit", V::Ident("BoutonClick")), psSet);
  // OnKeyPress expects a different handler type, and "Missing" was never defined, so both stay
  // unresolved.
  EXPECT_EQ(SetComponentProperty(button, "OnKeyPress", V::Ident("BoutonClick")), psUnresolved)
      << "a method of another type";
  EXPECT_EQ(SetComponentProperty(button, "OnClick", V::Ident("Missing")), psUnresolved);
}

TEST(Properties, NestedObjectsGoInsideTheirParents) {
  TForm form(nullptr);
  TComponent* pages = CreateComponent("TPageControl", &form);
  TComponent* sheet = CreateComponent("TTabSheet", &form);
  TComponent* edit = CreateComponent("TEdit", &form);
  TComponent* menu = CreateComponent("TMainMenu", &form);
  TComponent* item = CreateComponent("TMenuItem", &form);
  TComponent* sub = CreateComponent("TMenuItem", &form);
  // SetParentComponent places each object in its container: the sheet in the page control, the
  // edit in the sheet, and menu items under a menu or another item.
  ASSERT_TRUE(SetParentComponent(pages, &form));
  ASSERT_TRUE(SetParentComponent(sheet, pages));
  ASSERT_TRUE(SetParentComponent(edit, sheet));
  ASSERT_TRUE(SetParentComponent(item, menu));
  ASSERT_TRUE(SetParentComponent(sub, item));
  // The first sheet given to an empty page control becomes its active page.
  EXPECT_EQ(static_cast<TPageControl*>(pages)->ActivePage(), sheet);
  EXPECT_EQ(static_cast<TControl*>(edit)->Parent(), sheet);
  EXPECT_EQ(static_cast<TMenuItem*>(sub)->Parent(), item);
  // A control cannot be put inside a menu, so the call returns false.
  EXPECT_FALSE(SetParentComponent(edit, menu));
}

}  // namespace
