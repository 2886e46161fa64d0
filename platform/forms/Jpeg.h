#pragma once
// JPEG pictures through libjpeg: what a form file's TJPEGImage holds and what
// the device pictures of the field are stored as.
#include <string>
#include <string_view>

#include "platform/forms/Graphics.h"
#include "platform/rtl/Exceptions.h"

// A JPEG that libjpeg cannot decode (not a JPEG, damaged or cut short); the
// message says what libjpeg found.
class EJpegError : public Exception {
public:
  using Exception::Exception;
};

// Whether the bytes begin as a JPEG does (the SOI marker).
bool IsJpeg(std::string_view bytes);

// Decodes the JPEG into the bitmap (any colour space libjpeg converts to
// RGB: greyscale, YCbCr, CMYK is refused). EJpegError on a bad picture; the
// bitmap is unchanged then.
void DecodeJpeg(std::string_view bytes, TBitmap& bitmap);
