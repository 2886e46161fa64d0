// The form files the program ships: every picture they hold is one this
// platform shows. An image whose file carries no picture stays empty without
// a word, so one is allowed only where the window's code puts the picture in.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/forms/ExtCtrls.h"
#include "platform/forms/FormStreams.h"
#include "platform/forms/Graphics.h"

namespace {

// Images filled by their window from the program's pictures.
const std::set<std::string> kFilledByCode = {
    "FAscenseur.imPalM", "FAscenseur.imPalD", "FGrilleTransfert.Image",
    "FSuperviseur.Image1", "FSuperviseur.Image2", "FSuperviseur.Image3"};

std::vector<std::string> ShippedForms() {
  std::vector<std::string> files;
  for (const char* folder : {"/resources/forms", "/data"})
    for (const auto& e : std::filesystem::directory_iterator(std::string(KALDER_SOURCE_DIR) + folder))
      if (e.path().extension() == ".dfm") files.push_back(e.path().string());
  return files;
}

void CheckImages(const std::string& form, const TFormObject& object) {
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
  for (const TFormObject& child : object.Children) CheckImages(form, child);
}

}  // namespace

TEST(ShippedForms, EveryImageHasAPictureThePlatformReads) {
  std::vector<std::string> files = ShippedForms();
  ASSERT_GT(files.size(), 30u);
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    TFormObject root = LoadFormFile(file);
    CheckImages(root.Name, root);
  }
}
