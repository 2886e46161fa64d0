#pragma once
// Helpers shared by the binary and the text form streams.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "FormStreams.h"
#include "platform/rtl/Encoding.h"
#include "platform/rtl/RuntimeTexts.h"

// What both readers say of a file nested deeper than they follow.
inline constexpr TTextPair kNestedTooDeeply = {"objets ou valeurs imbriqués trop profondément",
                                               "objects or values nested too deeply"};

// Names compared as the class library does: ASCII letters without regard to case.
bool SameFormName(std::string_view a, std::string_view b);
// The smallest integer value type that holds `v`, as the writers choose it.
TFormValueType FormIntegerType(int64_t v);

// The 10-byte x87 extended of a stream (little-endian) and back: the bytes
// of a long double on x86-64.
long double ExtendedFromBytes(std::string_view tenBytes);
std::string ExtendedBytes(long double v);

// A name of a stream (class, object, property, identifier) to UTF-8: ASCII
// as it is, anything else read as Windows-1252.
std::string ShortStringToUtf8(std::string_view bytes);

std::string Utf8ToUtf16(std::string_view utf8);
std::vector<uint32_t> Utf8CodePoints(std::string_view utf8);
