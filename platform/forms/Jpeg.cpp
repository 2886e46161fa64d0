#include "Jpeg.h"

#include <jpeglib.h>

#include <csetjmp>
#include <cstdio>  // jpeglib.h wants FILE declared
#include <vector>

#include "platform/rtl/RuntimeTexts.h"

namespace {

// libjpeg's default error_exit ends the program; ours jumps back to the
// decoder with the message, which then raises. No C++ object with a
// destructor lives between setjmp and the jump.
struct TErrorManager {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

void ErrorExit(j_common_ptr info) {
  auto* err = reinterpret_cast<TErrorManager*>(info->err);
  (*info->err->format_message)(info, err->message);
  std::longjmp(err->jump, 1);
}

// Warnings (a premature end of data among them) are kept, so that a cut
// picture is an error rather than a grey lower half.
void EmitMessage(j_common_ptr info, int level) {
  if (level < 0) {
    auto* err = reinterpret_cast<TErrorManager*>(info->err);
    if (err->pub.num_warnings++ == 0) (*info->err->format_message)(info, err->message);
  }
}

// Returns false with the message when libjpeg gave up. Kept apart from
// anything with a destructor because of the longjmp.
bool Decode(const unsigned char* data, unsigned long size, std::vector<unsigned char>& rgb,
            int& width, int& height, char* message) {
  jpeg_decompress_struct info;
  TErrorManager err;
  info.err = jpeg_std_error(&err.pub);
  err.pub.error_exit = ErrorExit;
  err.pub.emit_message = EmitMessage;
  err.message[0] = 0;
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&info);
    std::snprintf(message, JMSG_LENGTH_MAX, "%s", err.message);
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, const_cast<unsigned char*>(data), size);
  jpeg_read_header(&info, TRUE);
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  width = int(info.output_width);
  height = int(info.output_height);
  rgb.resize(size_t(width) * size_t(height) * 3);
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = rgb.data() + size_t(info.output_scanline) * size_t(width) * 3;
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  bool cut = err.pub.num_warnings > 0;
  jpeg_destroy_decompress(&info);
  if (cut) {
    std::snprintf(message, JMSG_LENGTH_MAX, "%s", err.message);
    return false;
  }
  return true;
}

}  // namespace

bool IsJpeg(std::string_view bytes) {
  return bytes.size() >= 3 && uint8_t(bytes[0]) == 0xFF && uint8_t(bytes[1]) == 0xD8 &&
         uint8_t(bytes[2]) == 0xFF;
}

void DecodeJpeg(std::string_view bytes, TBitmap& bitmap) {
  if (!IsJpeg(bytes)) throw EJpegError(RuntimeText({"Ce n'est pas une image JPEG", "Not a JPEG picture"}));
  std::vector<unsigned char> rgb;
  int width = 0, height = 0;
  char message[JMSG_LENGTH_MAX] = {0};
  if (!Decode(reinterpret_cast<const unsigned char*>(bytes.data()), (unsigned long)bytes.size(),
              rgb, width, height, message))
    throw EJpegError(RuntimeText({"Image JPEG endommagée : %s", "Bad JPEG picture: %s"}, {message}));
  std::vector<TColor> pixels(size_t(width) * size_t(height));
  for (size_t i = 0; i < pixels.size(); ++i)
    pixels[i] = RGB(rgb[i * 3], rgb[i * 3 + 1], rgb[i * 3 + 2]);
  bitmap.SetPixels(width, height, pixels);
}
