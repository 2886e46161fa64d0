// Every form file the program ships, read as the windows read them: each
// control whose size the file fixes (neither sizing itself nor aligned) is
// where the file puts it and as large, with each object's properties in the
// file's order, reversed and shuffled: a setter that sizes a control at once,
// while the file's other properties are not all set, can show where the
// file's own order hides it. Every picture they hold is one this platform
// shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <set>

#include "platform/chart/Chart.h"
#include "platform/forms/ComCtrls.h"
#include "platform/forms/FormLoader.h"
#include "platform/forms/ExtCtrls.h"
#include "platform/forms/Forms.h"
#include "platform/forms/Graphics.h"
#include "tests/support/forms/TextContrast.h"

namespace {

// Images filled by their window from the program's pictures: an image whose
// file carries no picture stays empty without a word, so one is allowed only
// there.
const std::set<std::string> kFilledByCode = {
    "FAscenseur.imPalM", "FAscenseur.imPalD", "FGrilleTransfert.Image",
    "FSuperviseur.Image1", "FSuperviseur.Image2", "FSuperviseur.Image3"};

std::vector<std::string> ShippedFormFiles() {
  std::vector<std::string> files;
  for (const char* folder : {"/resources/forms", "/data"})
    for (const auto& entry :
         std::filesystem::directory_iterator(std::string(KALDER_SOURCE_DIR) + folder))
      if (entry.path().extension() == ".dfm") files.push_back(entry.path().string());
  std::sort(files.begin(), files.end());
  return files;
}

// A form answering every handler its file names, as the window class would.
struct AnyWindow : TForm {
  explicit AnyWindow(const TFormObject& object) : TForm(nullptr) { DefineHandlers(object); }
  void DefineHandlers(const TFormObject& object) {
    for (const TFormProperty& p : object.Properties) {
      if (p.Value.Type != TFormValueType::vaIdent || p.Name.rfind("On", 0) != 0) continue;
      const std::string& method = p.Value.Text;
      if (p.Name == "OnKeyPress")
        DefineMethod(method, TKeyPressEvent([](TComponent*, char&) {}));
      else if (p.Name == "OnKeyDown" || p.Name == "OnKeyUp")
        DefineMethod(method, TKeyEvent([](TComponent*, uint16_t&, TShiftState) {}));
      else if (p.Name == "OnClose")
        DefineMethod(method, TCloseEvent([](TComponent*, TCloseAction&) {}));
      else if (p.Name == "OnCloseQuery")
        DefineMethod(method, TCloseQueryEvent([](TComponent*, bool&) {}));
      else
        DefineMethod(method, TNotifyEvent([](TComponent*) {}));
    }
    for (const TFormObject& child : object.Children) DefineHandlers(child);
  }
};

bool SizesItself(const TControl* control) {
  if (control->AutoSize()) return true;
  // A page's bounds are its page control's.
  auto* sheet = dynamic_cast<const TTabSheet*>(control);
  return sheet && sheet->PageControl();
}

void ExpectFileBounds(TForm& form, const TFormObject& object, const std::string& path) {
  auto* control = dynamic_cast<TControl*>(form.FindComponent(object.Name));
  if (control && control != &form && control->Align() == alNone && !SizesItself(control)) {
    struct Side {
      const char* name;
      int actual;
    };
    for (const Side& side : {Side{"Left", control->Left()}, Side{"Top", control->Top()},
                             Side{"Width", control->Width()}, Side{"Height", control->Height()}})
      if (const TFormProperty* p = object.FindProperty(side.name))
        EXPECT_EQ(side.actual, p->Value.AsInt(side.name))
            << std::filesystem::path(path).filename().string() << ": " << object.Name << "."
            << side.name;
  }
  for (const TFormObject& child : object.Children) ExpectFileBounds(form, child, path);
}

void ExpectPictures(const std::string& form, const TFormObject& object) {
  if (object.ClassName == "TImage") {
    SCOPED_TRACE(object.Name);
    const TFormProperty* data = object.FindProperty("Picture.Data");
    if (!data) {
      EXPECT_TRUE(kFilledByCode.count(form + "." + object.Name)) << "no picture";
    } else {
      TBitmap picture;
      EXPECT_TRUE(LoadPictureData(picture, data->Value.AsString(data->Name)));
      EXPECT_FALSE(picture.Empty());
    }
  }
  for (const TFormObject& child : object.Children) ExpectPictures(form, child);
}

enum class Order { File, Reversed, Shuffled };

// The same objects, each with its properties in that order. The shuffle is
// the same on every run and every standard library.
TFormObject Reordered(TFormObject object, Order order, std::mt19937& random) {
  std::vector<TFormProperty>& p = object.Properties;
  if (order == Order::Reversed) std::reverse(p.begin(), p.end());
  if (order == Order::Shuffled)
    for (size_t i = p.size(); i > 1; --i) std::swap(p[i - 1], p[random() % i]);
  for (TFormObject& child : object.Children) child = Reordered(std::move(child), order, random);
  return object;
}

class ShippedForm : public testing::TestWithParam<std::string> {};

TEST_P(ShippedForm, ControlsHaveTheBoundsTheFileGivesThemWhateverTheOrderOfTheirProperties) {
  RegisterChartClasses();
  const TFormObject object = LoadFormFile(GetParam());
  for (auto [order, name] : {std::pair{Order::File, "file order"}, {Order::Reversed, "reversed"},
                             {Order::Shuffled, "shuffled"}}) {
    SCOPED_TRACE(name);
    std::mt19937 random(7);
    TFormObject reordered = Reordered(object, order, random);
    AnyWindow form(reordered);
    ReadComponentRes(reordered, &form);
    ExpectFileBounds(form, object, GetParam());
  }
}

TEST_P(ShippedForm, EveryImageHasAPictureThePlatformReads) {
  TFormObject object = LoadFormFile(GetParam());
  ExpectPictures(object.Name, object);
}

// On a dark desktop and a light one, each text an enabled control shows, and
// each item of the menu bar, reads on the background it is drawn on (4.5:1,
// the least WCAG asks of text).
TEST_P(ShippedForm, EveryTextReadsOnItsOwnBackgroundOnADarkAndALightDesktop) {
  RegisterChartClasses();
  const TFormObject object = LoadFormFile(GetParam());
  for (TDesktopPalette palette : kBothPalettes) {
    SCOPED_TRACE(PaletteName(palette));
    UseDesktopPalette(palette);
    AnyWindow form(object);
    ReadComponentRes(object, &form);
    form.Show();
    for (const TTextContrast& t : TextContrasts(form))
      if (t.enabled) EXPECT_GE(t.contrast, 4.5) << t.control << " \"" << t.text << "\"";
  }
}

INSTANTIATE_TEST_SUITE_P(FormFiles, ShippedForm, testing::ValuesIn(ShippedFormFiles()),
                         [](const testing::TestParamInfo<std::string>& info) {
                           std::filesystem::path p(info.param);
                           return p.parent_path().filename().string() + "_" + p.stem().string();
                         });

}  // namespace
