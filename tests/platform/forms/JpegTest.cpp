/*
 * Makes small JPEGs in memory with libjpeg's compressor, then checks that DecodeJpeg fills a
 * TBitmap with their size and colours, within a tolerance. Data that is not a whole JPEG must
 * throw EJpegError and leave the bitmap as it was. Last, a TImage reads a JPEG from form-file data
 * that has a class-name prefix, and TPicture loads the bare bytes.
 */
#include <gtest/gtest.h>
#include <jpeglib.h>

#include <cstdio>
#include <cstdlib>

#include "platform/forms/ExtCtrls.h"
#include "platform/forms/Jpeg.h"

namespace {

// A 16 x 8 picture, red on the left half and blue on the right, made with
// libjpeg's own compressor.
std::string TwoColourJpeg(J_COLOR_SPACE space = JCS_RGB) {
  jpeg_compress_struct info;
  jpeg_error_mgr err;
  info.err = jpeg_std_error(&err);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // jpeg_mem_dest allocates and grows the output buffer; it is copied into the string and then
  // released with std::free.
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = 16;
  info.image_height = 8;
  info.input_components = space == JCS_GRAYSCALE ? 1 : 3;
  info.in_color_space = space;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 95, TRUE);
  jpeg_start_compress(&info, TRUE);
  // One row serves for every scanline: the left 8 pixels one colour, the right 8 the other.
  std::vector<unsigned char> row(16 * size_t(info.input_components));
  for (int x = 0; x < 16; ++x) {
    if (space == JCS_GRAYSCALE) {
      row[size_t(x)] = x < 8 ? 40 : 220;
    } else {
      row[size_t(x) * 3] = x < 8 ? 255 : 0;
      row[size_t(x) * 3 + 1] = 0;
      row[size_t(x) * 3 + 2] = x < 8 ? 0 : 255;
    }
  }
  while (info.next_scanline < info.image_height) {
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&info, &r, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::string bytes(reinterpret_cast<char*>(buffer), size);
  std::free(buffer);
  return bytes;
}

// Compares each channel within 24, since JPEG is lossy and colours come back only close.
bool Near(TColor c, int r, int g, int b) {
  return std::abs(GetRValue(c) - r) < 24 && std::abs(GetGValue(c) - g) < 24 &&
         std::abs(GetBValue(c) - b) < 24;
}

TEST(Jpeg, DecodesIntoTheBitmap) {
  TBitmap bitmap;
  DecodeJpeg(TwoColourJpeg(), bitmap);
  ASSERT_EQ(bitmap.Width(), 16);
  ASSERT_EQ(bitmap.Height(), 8);
  // Pixels 2 and 13 are kept away from the colour edge at x = 8.
  EXPECT_TRUE(Near(bitmap.Pixel(2, 4), 255, 0, 0)) << std::hex << bitmap.Pixel(2, 4);
  EXPECT_TRUE(Near(bitmap.Pixel(13, 4), 0, 0, 255)) << std::hex << bitmap.Pixel(13, 4);

  TBitmap grey;
  DecodeJpeg(TwoColourJpeg(JCS_GRAYSCALE), grey);
  EXPECT_TRUE(Near(grey.Pixel(13, 4), 220, 220, 220)) << std::hex << grey.Pixel(13, 4);
}

TEST(Jpeg, BadOrCutPicturesAreErrorsAndLeaveTheBitmapAlone) {
  std::string good = TwoColourJpeg();
  for (const std::string& bad :
       {std::string("not a picture"), good.substr(0, 3), good.substr(0, good.size() / 2),
        good.substr(0, good.size() - 40), std::string("\xFF\xD8\xFF\xE0\x00\x02garbage", 13)}) {
    SCOPED_TRACE(bad.size());
    // A 3 x 2 bitmap, so an unchanged width proves a failed decode left it alone.
    TBitmap bitmap(3, 2);
    EXPECT_THROW(DecodeJpeg(bad, bitmap), EJpegError);
    EXPECT_EQ(bitmap.Width(), 3);
    EXPECT_FALSE(bitmap.LoadFromStream(bad));
  }
}

// A form file's TJPEGImage: the class name, the length, the JPEG.
TEST(Jpeg, ImageTakesAJpegPictureFromItsFormFileData) {
  std::string jpeg = TwoColourJpeg();
  uint32_t n = uint32_t(jpeg.size());
  // One length byte of 10 (the characters of TJPEGImage), the class name, the JPEG's length in
  // four little-endian bytes, then the JPEG.
  std::string data = std::string("\x0ATJPEGImage") + char(n & 255) + char(n >> 8 & 255) +
                     char(n >> 16 & 255) + char(n >> 24) + jpeg;
  TImage image(nullptr);
  EXPECT_EQ(image.SetProperty("Picture.Data", TFormValue::Binary(data)), psSet);
  EXPECT_EQ(image.Picture().Width(), 16);
  EXPECT_TRUE(Near(image.Picture().Bitmap().Pixel(13, 1), 0, 0, 255));
  try {
    // Cut data must raise EPropertyError naming the property.
    image.SetProperty("Picture.Data", TFormValue::Binary(data.substr(0, data.size() / 2)));
    ADD_FAILURE() << "no error";
  } catch (const EPropertyError& e) {
    EXPECT_NE(e.Message().find("Picture.Data"), std::string::npos) << e.Message();
  }
  TPicture picture;
  // TPicture also takes the JPEG bytes on their own, without the prefix.
  EXPECT_TRUE(picture.LoadFromStream(jpeg));
  EXPECT_EQ(picture.Height(), 8);
}

}  // namespace
