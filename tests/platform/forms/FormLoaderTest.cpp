/*
 * Loads form files, from a fixture, from text and from a built-in layout, into forms, then checks
 * where each control lands, its property values, and how references and event-handler names were
 * resolved once all components existed. Loaded forms are written back to binary and re-read, so a
 * fixture's bytes survive unchanged, later edits survive a write, and a form built in code writes
 * only what differs from its defaults. A load that fails throws an exception naming the component,
 * property or file at fault, in French or English by the runtime language, and leaves the form
 * without any components. DeviceForm registers the handler names the fixture uses before each
 * load, so their calls can be counted.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include "platform/forms/ComCtrls.h"
#include "platform/forms/ExtCtrls.h"
#include "platform/forms/FormLoader.h"
#include "platform/forms/Forms.h"
#include "platform/forms/Menus.h"
#include "platform/forms/StdCtrls.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/RuntimeTexts.h"
#include "platform/rtl/Text.h"

namespace {

// Fixture path built from the test-data folder macro given at build time.
const std::string kFixture = std::string(KALDER_TEST_DATA) + "/DeviceWindow.dfm";

// A form with the methods the fixture names, counting their calls.
struct DeviceForm : TForm {
  int clicks = 0, changes = 0, keys = 0;
  DeviceForm() : TForm(nullptr) {
    // Registered before loading so the event names in the file find a method; each carries the
    // signature of the event it serves, and each call bumps one counter.
    DefineMethod("BoutonClick", TNotifyEvent([this](TComponent*) { ++clicks; }));
    DefineMethod("Change", TNotifyEvent([this](TComponent*) { ++changes; }));
    DefineMethod("ToucheFrappee", TKeyPressEvent([this](TComponent*, char&) { ++keys; }));
  }
  template <class T>
  T* Find(const std::string& name) {
    // A missing name and a component of another class both give null; the non-fatal expectation
    // names it, so callers that dereference assert first.
    auto* c = dynamic_cast<T*>(FindComponent(name));
    EXPECT_NE(c, nullptr) << name;
    return c;
  }
};

std::string Home() {
  // Home folder of the running user; the tests write their form files there.
  return std::getenv("HOME");
}

TEST(FormLoader, BuildsTheDeviceWindowWhereTheFilePutsItsControls) {
  DeviceForm form;
  LoadFormFromFile(kFixture, &form);
  EXPECT_EQ(form.Name(), "FVariateur");
  EXPECT_EQ(form.Caption(), "Variateur 1 - Paramètres");
  EXPECT_EQ(form.ClientWidth(), 460);
  // A window just loaded stays hidden.
  EXPECT_FALSE(form.Visible());

  struct Placed {
    const char* name;
    const char* parent;
    int left, top, width, height;
  };
  for (const Placed& p : std::initializer_list<Placed>{
           {"LTitre", "FVariateur", 8, 8, 180, 16},
           {"Lampe", "FVariateur", 420, 8, 15, 15},
           {"PageControl1", "FVariateur", 8, 32, 444, 250},
           {"TabSheet1", "PageControl1", -1, -1, -1, -1},
           {"pVitesse", "TabSheet1", 112, 12, 70, 21},
           {"rbDescente", "gbSens", 12, 48, 100, 17},
           {"bbEcrire", "TabSheet1", 340, 196, 85, 25},
           {"LEntrees", "TabSheet2", 12, 16, -1, -1},
       }) {
    SCOPED_TRACE(p.name);
    auto* c = form.Find<TControl>(p.name);
    ASSERT_NE(c, nullptr);
    // Each control is owned by the form, whatever parent the file gives it.
    EXPECT_EQ(c->Owner(), &form);
    ASSERT_NE(c->Parent(), nullptr);
    EXPECT_EQ(c->Parent()->Name(), p.parent);
    if (p.left < 0) continue;  // a tab sheet takes its page control's inside
    EXPECT_EQ(c->Left(), p.left);
    EXPECT_EQ(c->Top(), p.top);
    if (p.width < 0) continue;  // an auto-sized label: its size follows its text
    EXPECT_EQ(c->Width(), p.width);
    EXPECT_EQ(c->Height(), p.height);
  }
  // The status bar is aligned to the bottom of the form.
  auto* status = form.Find<TStatusBar>("StatusBar");
  // The status bar's bottom edge meets the form's client height.
  EXPECT_EQ(status->Top() + status->Height(), form.ClientHeight());
  ASSERT_EQ(status->PanelCount(), 2);
  EXPECT_EQ(status->Panels(0)->Style, psOwnerDraw);
  EXPECT_EQ(status->Panels(1)->Text, "Défaut 0");

  // Values of every kind reached their controls; what the file omits keeps
  // the class's default.
  auto* title = form.Find<TLabel>("LTitre");
  EXPECT_EQ(title->Font().Color(), clNavy);
  EXPECT_EQ(title->Font().Style(), TFontStyles(fsBold));
  EXPECT_EQ(form.Find<TLabel>("LVitesse")->Tag, 1);
  EXPECT_EQ(form.Find<TPanel>("Lampe")->Hint(), "1A02.3");
  EXPECT_EQ(form.Find<TPanel>("Lampe")->BevelInner(), bvNone);
  EXPECT_EQ(form.Find<TLabeledEdit>("eAcceleration")->EditLabel()->Caption(), "Accélération");
  auto* mode = form.Find<TComboBox>("cbMode");
  ASSERT_EQ(mode->Items().Count(), 3);
  EXPECT_EQ(mode->Items()[0], "Arrêt");
  EXPECT_EQ(form.Find<TSpinEdit>("seRampe")->Value(), 12);
  EXPECT_TRUE(form.Find<TCheckBox>("chkFrein")->Checked());
  EXPECT_TRUE(form.Find<TRadioButton>("rbMonte")->Checked());
  EXPECT_FALSE(form.Find<TRadioButton>("rbDescente")->Checked());
  EXPECT_EQ(form.Find<TShape>("Voyant")->Shape(), stCircle);
  auto* logo = form.Find<TImage>("Logo");
  EXPECT_EQ(logo->Picture().Width(), 16) << "the JPEG of the file, decoded";
  EXPECT_EQ(logo->Picture().Height(), 16);

  // References and event names resolved once everything existed.
  auto* pages = form.Find<TPageControl>("PageControl1");
  EXPECT_EQ(pages->PageCount(), 2);
  EXPECT_EQ(pages->ActivePage(), form.FindComponent("TabSheet1"));
  EXPECT_EQ(form.Find<TLabel>("LVitesse")->FocusControl, form.FindComponent("pVitesse"));
  form.Find<TBitBtn>("bbEcrire")->Click();
  form.Find<TCheckBox>("chkFrein")->SetChecked(false);
  // Two clicks: bbEcrire's Click and unchecking chkFrein in code, which fires OnClick, both bound
  // to BoutonClick; the spin going from its loaded 12 to 13 gives the single change.
  EXPECT_EQ(form.clicks, 2);
  form.Find<TSpinEdit>("seRampe")->SetValue(13);
  EXPECT_EQ(form.changes, 1);
  char key = 'a';
  form.Find<TEdit>("pVitesse")->DoKeyPress(key);
  EXPECT_EQ(form.keys, 1);
}

// binary -> components -> binary: a file from the field read into a window
// and written again is the same file, 8-bit texts included.
TEST(FormLoader, BinaryFileReadIntoAFormAndWrittenAgainIsTheSameFile) {
  // Passing the fixture through the resource writer first gives the bytes the later write must
  // reproduce exactly.
  std::string bytes = WriteResourceFile(LoadFormFile(kFixture));
  ASSERT_NE(bytes.find("Param\xE8tres"), std::string::npos) << "texts stored in Windows-1252";

  DeviceForm form;
  ReadComponentRes(ReadResourceFile(bytes), &form);
  EXPECT_EQ(form.Find<TTabSheet>("TabSheet1")->Caption(), "Paramètres");
  std::string again = WriteResourceFile(WriteComponentRes(&form));
  // The text forms are compared before the raw bytes so that any difference reads as properties
  // rather than bytes.
  EXPECT_EQ(WriteTextForm(ReadResourceFile(again)), WriteTextForm(ReadResourceFile(bytes)));
  EXPECT_EQ(again, bytes);
}

TEST(FormLoader, WritesWhatChangedSinceTheLoad) {
  DeviceForm form;
  LoadFormFromFile(kFixture, &form);
  form.Find<TEdit>("pVitesse")->SetText("1750");
  form.Find<TEdit>("pVitesse")->SetLeft(120);
  form.Find<TCheckBox>("chkFrein")->SetChecked(false);
  form.Find<TLabel>("LEntrees")->SetHint("0F810");
  form.Find<TStatusBar>("StatusBar")->SetPanelText(1, "Défaut 3 : surchauffe");
  form.Find<TComboBox>("cbMode")->Items().Add("Maintenance");
  // Written straight from the live controls, so each edit above must come from a control's current
  // state.
  TFormObject written = WriteComponentRes(&form);

  DeviceForm copy;
  ReadComponentRes(written, &copy);
  EXPECT_EQ(copy.Find<TEdit>("pVitesse")->Text(), "1750");
  EXPECT_EQ(copy.Find<TEdit>("pVitesse")->Left(), 120);
  EXPECT_FALSE(copy.Find<TCheckBox>("chkFrein")->Checked());
  EXPECT_EQ(copy.Find<TLabel>("LEntrees")->Hint(), "0F810");
  EXPECT_EQ(copy.Find<TStatusBar>("StatusBar")->Panels(1)->Text, "Défaut 3 : surchauffe");
  EXPECT_EQ(copy.Find<TStatusBar>("StatusBar")->Panels(0)->Style, psOwnerDraw);
  EXPECT_EQ(copy.Find<TComboBox>("cbMode")->Items().Count(), 4);
  // What cannot be read back from a control is written as it was read.
  copy.Find<TBitBtn>("bbEcrire")->Click();
  EXPECT_EQ(copy.clicks, 1);
  EXPECT_EQ(copy.Find<TImage>("Logo")->Picture().Width(), 16);
}

// A window made in code, as a generated device window is, written to a file
// and read back: what differs from each class's defaults survives.
TEST(FormLoader, FormMadeInCodeIsWrittenWithWhatDiffersFromTheDefaults) {
  TForm form(nullptr);
  form.SetName("FGenere");
  form.SetShowHint(true);
  auto* lamp = new TPanel(&form);
  lamp->SetName("P1A020");
  lamp->SetParent(&form);
  lamp->SetBounds(0, 0, 15, 15);
  lamp->SetBevelOuter(bvNone);
  lamp->SetBorderStyle(bsSingleBorder);
  lamp->SetParentColor(true);
  lamp->SetCaption("");
  lamp->SetHint("1A02.0");
  auto* label = new TLabel(&form);
  label->SetName("LP1A020");
  label->SetParent(&form);
  label->SetBounds(20, 0, 60, 13);
  label->SetCaption("Porte ouverte");
  label->FocusControl = nullptr;
  label->Font().SetColor(clNavy);
  label->Tag = 1;
  auto* box = new TCheckBox(&form);
  box->SetName("VENT0");
  box->SetParent(&form);
  box->SetBounds(0, 20, 120, 17);
  box->SetCaption("Ventilation");
  box->Font().SetColor(clRed);
  box->SetHint("1A03.0");

  std::string path = Home() + "/genere.dfm";
  // Saved as a binary resource, then loaded back through the same path a file from the field
  // takes.
  SaveFormToFile(path, &form, TFormFileKind::Resource);
  TForm copy(nullptr);
  LoadFormFromFile(path, &copy);
  auto* lamp2 = dynamic_cast<TPanel*>(copy.FindComponent("P1A020"));
  ASSERT_NE(lamp2, nullptr);
  EXPECT_EQ(lamp2->BoundsRect(), Bounds(0, 0, 15, 15));
  EXPECT_EQ(lamp2->BevelOuter(), bvNone);
  EXPECT_EQ(lamp2->BorderStyle(), bsSingleBorder);
  EXPECT_TRUE(lamp2->ParentColor());
  EXPECT_EQ(lamp2->Caption(), "");
  auto* label2 = dynamic_cast<TLabel*>(copy.FindComponent("LP1A020"));
  ASSERT_NE(label2, nullptr);
  EXPECT_EQ(label2->Font().Color(), clNavy);
  EXPECT_EQ(label2->Tag, 1);
  EXPECT_EQ(label2->Caption(), "Porte ouverte");
  auto* box2 = dynamic_cast<TCheckBox*>(copy.FindComponent("VENT0"));
  ASSERT_NE(box2, nullptr);
  EXPECT_EQ(box2->Font().Color(), clRed);
  EXPECT_EQ(box2->Hint(), "1A03.0");
  EXPECT_TRUE(copy.ShowHint());

  // Defaults are not written: the check box says nothing of its state.
  const TFormObject written = WriteComponentRes(&form);
  // Children keep creation order, so index 2 is the check box; its Checked and Visible sit at
  // their defaults and are left out, while its Caption is written.
  ASSERT_EQ(written.Children.size(), 3u);
  EXPECT_EQ(written.Children[2].FindProperty("Checked"), nullptr);
  EXPECT_EQ(written.Children[2].FindProperty("Visible"), nullptr);
  EXPECT_NE(written.Children[2].FindProperty("Caption"), nullptr);
}

// A file that cannot be built is an error naming what is wrong, and the
// form is left without any of the components the load created.
TEST(FormLoader, ErrorsNameTheCulpritAndLeaveNoComponentsBehind) {
  // Every case starts with a valid button, so the load has already created a component before it
  // fails, and the checks after the catch show it was removed.
  const std::string head = "object F: TForm\n  object Bouton: TButton\n    Caption = 'Ok'\n  end\n";
  struct Case {
    const char* what;
    std::string text;
    const char* expected;  // in the message
    // Names the exception class the case must throw; each catch below checks that its class
    // matches.
    enum { ClassNotFound, Property, Component } error;
  };
  for (const Case& c : std::initializer_list<Case>{
           {"unknown class", head + "  object Jauge: TGauge\n  end\nend\n", "TGauge", Case::ClassNotFound},
           {"unknown class nested", head + "  object P: TPanel\n    object Jauge: TGauge\n    end\n  end\nend\n",
            "Jauge", Case::ClassNotFound},
           {"unknown property", head + "  object E: TEdit\n    Couleur = clRed\n  end\nend\n",
            "E: TEdit : propriété Couleur inconnue", Case::Property},
           {"value of the wrong kind", head + "  object E: TEdit\n    Left = 'gauche'\n  end\nend\n", "E: TEdit",
            Case::Property},
           {"method the form lacks", head + "  object E: TEdit\n    OnExit = SortieEdit\n  end\nend\n", "SortieEdit",
            Case::Property},
           {"damaged picture",
            head + "  object I: TImage\n    Picture.Data = "
                   "{0A544A504547496D61676504000000FFD8FFE0}\n  end\nend\n",
            "I: TImage", Case::Property},
           {"name used twice", head + "  object Bouton: TButton\n  end\nend\n", "Bouton", Case::Component},
       }) {
    SCOPED_TRACE(c.what);
    TForm form(nullptr);
    // The text is only parsed here; each error comes from building the components.
    TFormObject object = ReadTextForm(c.text);
    try {
      ReadComponentRes(object, &form);
      ADD_FAILURE() << "no error";
    } catch (const EClassNotFound& e) {
      EXPECT_EQ(c.error, Case::ClassNotFound);
      EXPECT_NE(e.Message().find(c.expected), std::string::npos) << e.Message();
    } catch (const EPropertyError& e) {
      EXPECT_EQ(c.error, Case::Property);
      EXPECT_NE(e.Message().find(c.expected), std::string::npos) << e.Message();
    } catch (const EComponentError& e) {
      EXPECT_EQ(c.error, Case::Component);
      EXPECT_NE(e.Message().find(c.expected), std::string::npos) << e.Message();
    }
    // Neither the owned components nor the child controls of the failed load remain.
    EXPECT_EQ(form.ComponentCount(), 0);
    EXPECT_EQ(form.ControlCount(), 0);
  }
}

TEST(FormLoader, WhatDependsOnSeveralPropertiesFollowsTheirFinalValues) {
  TForm form(nullptr);
  // The form's client size lets the label at 100 wide 150 end on the form and the panels stack
  // along its top.
  ReadComponentRes(ReadTextForm("object F: TForm\n"
                                "  ClientWidth = 300\n"
                                "  ClientHeight = 200\n"
                                // Caption and alignment before AutoSize = False.
                                "  object Fixe: TLabel\n"
                                "    Left = 4\n    Top = 2\n    Width = 32\n    Height = 21\n"
                                "    Caption = '10'\n    Alignment = taRightJustify\n"
                                "    AutoSize = False\n"
                                "  end\n"
                                // Sized to its text, its text ending where the file's does.
                                "  object Libre: TLabel\n"
                                "    Left = 100\n    Top = 2\n    Width = 150\n    Height = 13\n"
                                "    Alignment = taRightJustify\n    Caption = 'Fin'\n"
                                "  end\n"
                                // Stacked in the order of the file's positions.
                                "  object Bas: TPanel\n"
                                "    Align = alTop\n    Top = 50\n    Height = 20\n"
                                "  end\n"
                                "  object Haut: TPanel\n"
                                "    Align = alTop\n    Top = 0\n    Height = 30\n"
                                "  end\n"
                                "end\n"),
                   &form);
  auto* fixe = FormComponent<TLabel>(&form, "Fixe");
  // AutoSize = False comes after Caption and Alignment yet the label keeps the file's 32 by 21, so
  // sizing follows the final values, not each property as read.
  EXPECT_EQ(fixe->BoundsRect(), Bounds(4, 2, 32, 21));
  auto* libre = FormComponent<TLabel>(&form, "Libre");
  EXPECT_LT(libre->Width(), 150);
  // Sized to "Fin" it narrows below 150, but being right-justified its right edge stays at 100 +
  // 150 = 250, where the file put it.
  EXPECT_EQ(libre->Left() + libre->Width(), 250);
  EXPECT_EQ(FormComponent<TPanel>(&form, "Haut")->Top(), 0);
  // Bas comes first in the file but has the larger Top, so it stacks below Haut: Haut at 0 and Bas
  // at Haut's 30 high.
  EXPECT_EQ(FormComponent<TPanel>(&form, "Bas")->Top(), 30);
}

TEST(FormLoader, ReferenceToAComponentNotInTheFileIsLeftUnset) {
  TForm form(nullptr);
  ReadComponentRes(ReadTextForm("object F: TForm\n  object L: TLabel\n    FocusControl = Absent\n"
                                "  end\nend\n"),
                   &form);
  auto* label = dynamic_cast<TLabel*>(form.FindComponent("L"));
  ASSERT_NE(label, nullptr);
  // A name not found among the loaded components leaves the reference null instead of failing the
  // load.
  EXPECT_EQ(label->FocusControl, nullptr);
}

// A form file from the field that cannot be used is named to the user in
// the program's French.
// What a technician who broke a form file by hand reads: the file, then
// where and what the reader found, in French.
TEST(FormLoader, DamagedMissingOrForeignFileIsNamedWithWhatIsWrong) {
  const TFormObject small = ReadTextForm("object F: TForm\n  Caption = 'Porte'\nend\n");
  const std::string binary = WriteBinaryStream(small);
  std::string badSignature = WriteResourceFile(small);
  // Replacing the stream signature keeps the resource header valid, so the load fails only at the
  // signature.
  badSignature.replace(badSignature.find("TPF0"), 4, "TPF1");
  struct Cas {
    const char* file;
    std::optional<std::string> bytes;  // none: no such file
    std::string reason;
  } cas[] = {
      {"coupe.dfm", WriteResourceFile(small).substr(0, 39),
       "Fichier de fiche : en-tête de ressource incorrect, taille de données 29 à l'octet 11 mais seuls 24 octets "
       "suivent"},
      {"tronque.dfm", binary.substr(0, 24), "Flux de fiche : flux tronqué en lisant la chaîne à l'octet 22"},
      {"signature.dfm", badSignature, "Flux de fiche : signature incorrecte à l'octet 15 (\"TPF0\" attendu)"},
      {"propriete.dfm", "object F: TForm\n  Couleur = clRed\nend\n", "F: TForm : propriété Couleur inconnue"},
      {"genre.dfm", "object F: TForm\n  Left = 'gauche'\nend\n",
       "F: TForm : La propriété Left attend un entier, pas une chaîne"},
      {"valeur.dfm", "object F: TForm\n  object P: TPanel\n    Align = alMilieu\n  end\nend\n",
       "P: TPanel : Valeur alMilieu incorrecte pour la propriété Align"},
      {"syntaxe.dfm", "object F: TForm\n  Left 8\nend\n", "Fiche texte, ligne 2 : \"=\" attendu devant \"8\""},
      {"etrangere.dfm", "object F: TForm\n  object X: TClasseInconnue\n  end\nend\n",
       "La classe TClasseInconnue est introuvable (composant X dans F: TForm)"},
  };
  for (const Cas& c : cas) {
    const std::string path = Home() + "/" + c.file;
    // Each file is written to the home folder before loading, so the message carries that full
    // path.
    if (c.bytes) WriteFileAtomic(path, *c.bytes);
    TForm form(nullptr);
    try {
      LoadFormFromFile(path, &form);
      ADD_FAILURE() << "no error for " << c.file;
    } catch (const Exception& e) {
      // Every failure is wrapped alike: the file's path, then the reason from the layer that
      // failed.
      EXPECT_EQ(e.Message(), "Le fichier de fiche \"" + path + "\" ne peut pas être utilisé : " + c.reason);
    }
    // A failed load leaves the form without components, whichever layer failed.
    EXPECT_EQ(form.ComponentCount(), 0) << c.file;
  }
  TForm form(nullptr);
  const std::string absent = Home() + "/absent.dfm";
  try {
    LoadFormFromFile(absent, &form);
    ADD_FAILURE() << "no error for a missing file";
  } catch (const EFileError& e) {
    // A missing file fails before any parsing and comes as EFileError, not as a form-file error.
    EXPECT_EQ(e.Message(), "Impossible de lire le fichier \"" + absent + "\" : le fichier ou le dossier n'existe pas");
  }
  // With English chosen, the account follows.
  SetRuntimeLanguage("EN");
  // The syntax file written in the loop is loaded again, now reported in English.
  const std::string syntaxe = Home() + "/syntaxe.dfm";
  try {
    LoadFormFromFile(syntaxe, &form);
    ADD_FAILURE() << "no error in English";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "The form file \"" + syntaxe + "\" cannot be used: Text form, line 2: \"=\" expected at \"8\"");
  }
  // French is restored for the tests that follow.
  SetRuntimeLanguage("FR");
}

TEST(FormLoader, SecondFormFromTheSameFileGetsAUniqueName) {
  TComponent owner(nullptr);
  auto* first = new TForm(&owner);
  auto* second = new TForm(&owner);
  TFormObject object = ReadTextForm("object FVariateur: TForm\nend\n");
  ReadComponentRes(object, first);
  ReadComponentRes(object, second);
  EXPECT_EQ(first->Name(), "FVariateur");
  // Both forms share one owner, so the second load takes the name with "_1" appended.
  EXPECT_EQ(second->Name(), "FVariateur_1");
}

}  // namespace

TEST(FormLoader, BuiltInLayoutIsReadLikeAFileAndAMissingOneIsNamed) {
  TForm form(nullptr);
  // Handler names defined before loading, so the layout's event names find methods.
  for (const char* handler : {"btEnregistrerClick", "bbQuitterClick"})
    form.DefineMethod(handler, TNotifyEvent([](TComponent*) {}));
  LoadFormFromResource("FMemo.dfm", &form);
  EXPECT_EQ(form.Name(), "FMemo");
  EXPECT_NE(FormComponent<TButton>(&form, "btFermer"), nullptr);
  // FormComponent throws EComponentError when the named component is of another class.
  EXPECT_THROW(FormComponent<TEdit>(&form, "btFermer"), EComponentError);
  try {
    LoadFormFromResource("Absente.dfm", &form);
    ADD_FAILURE() << "no error";
  } catch (const EFileError& e) {
    // A missing built-in layout is reported with its name in the message.
    EXPECT_NE(e.Message().find("Absente.dfm"), std::string::npos) << e.Message();
  }
}

TEST(FormLoader, AWindowOwnedByAnotherTakesItsOwnComponentsOfTheSameName) {
  TForm principale(nullptr);
  auto* menuPrincipal = new TMainMenu(&principale);
  menuPrincipal->SetName("MainMenu1");
  principale.SetMenu(menuPrincipal);
  auto* fenetre = new TForm(&principale);
  // The window and its owner each have a MainMenu1; the Menu reference must resolve to the
  // component the load created in the window.
  ReadComponentRes(ReadTextForm("object F: TForm\n  Menu = MainMenu1\n  object MainMenu1: TMainMenu\n  end\nend\n"),
                   fenetre);
  ASSERT_NE(fenetre->Menu(), nullptr);
  EXPECT_NE(fenetre->Menu(), menuPrincipal);
  // The window's own menu, not the owner's menu of the same name.
  EXPECT_EQ(fenetre->Menu()->Owner(), fenetre);
}
