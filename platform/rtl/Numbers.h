#pragma once
// Numbers to text and back, always with "." as the decimal point whatever the
// user's locale: device files and command lines are written that way. And the
// platform's scaling of an integer by a ratio.
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

std::string IntToStr(int64_t v);

// a x b / c rounded to the nearest, halves away from zero, as the platform's
// MulDiv; the product never overflows. -1 when c is 0 or the result does not
// fit.
int64_t MulDiv(int64_t a, int64_t b, int64_t c);
// Upper-case hexadecimal, at least `digits` digits.
std::string IntToHex(uint64_t v, int digits);

// Decimal, or hexadecimal after "$" or "0x"; blanks around are allowed.
// Raises EConvertError with the class library's message when the text is not
// a 32-bit integer.
int StrToInt(std::string_view s);
int StrToIntDef(std::string_view s, int def);
bool TryStrToInt(std::string_view s, int& value);
bool TryStrToInt64(std::string_view s, int64_t& value);
// Hexadecimal digits only (either case), blanks around allowed; raises
// EConvertError otherwise.
uint32_t HexToInt(std::string_view s);
bool TryHexToInt(std::string_view s, uint32_t& value);

std::string FloatToStr(double v);
double StrToFloat(std::string_view s);
bool TryStrToFloat(std::string_view s, double& value);

// printf-style formatting as the class library's Format: %s, %d, %u, %x, %X,
// %f, %e, %g with flags, width and precision, and %% for a percent sign.
// An argument of the wrong kind or a missing one raises EConvertError.
using FormatArg = std::variant<int64_t, double, std::string>;
std::string Format(std::string_view fmt, const std::vector<FormatArg>& args);
