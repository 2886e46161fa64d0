/*
 * Converts integers and floats to text and back, scales integers with rounding, and expands
 * printf-style format strings. The Try functions do the parsing and report failure by returning
 * false; the others either throw EConvertError with a runtime text or fall back to a default.
 * Integer parsing goes through ParseInteger, which handles the sign and the "$" or "0x" prefix.
 * Float text uses std::to_chars and std::from_chars, which ignore the locale. Format hands each
 * conversion to snprintf, so float output has the locale's decimal point replaced with a dot.
 */
#include "Numbers.h"

#include "platform/rtl/RuntimeTexts.h"

#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdio>
#include <clocale>
#include <cstdlib>

#include "Exceptions.h"
#include "Text.h"

std::string IntToStr(int64_t v) { return std::to_string(v); }

int64_t MulDiv(int64_t a, int64_t b, int64_t c) {
  if (c == 0) return -1;
  // The product of two 64-bit values always fits in 128 bits, so only the final quotient can fail
  // to fit.
  __int128 produit = __int128(a) * b;
  __int128 quotient = produit / c, reste = produit % c;
  auto absolu = [](__int128 v) { return v < 0 ? -v : v; };
  // Division truncates, so a remainder of at least half of c moves the quotient one step away from
  // zero. For 7×1/2, the quotient is 3 with remainder 1, giving 4; for -7×1/2, the quotient is -3
  // with remainder -1 and the signs differ, giving -4.
  if (2 * absolu(reste) >= absolu(c)) quotient += (produit < 0) != (c < 0) ? -1 : 1;
  if (quotient > INT64_MAX || quotient < INT64_MIN) return -1;
  return int64_t(quotient);
}

std::string IntToHex(uint64_t v, int digits) {
  // Made by hand: device frames are turned into hex digits a byte at a time,
  // millions of them when a recording is replayed.
  char buf[16];
  // Digits are written backwards from the end of the buffer; 16 places hold any 64-bit value.
  char* fin = buf + sizeof buf;
  char* p = fin;
  // A do-while loop makes 0 come out as "0" rather than empty.
  do {
    *--p = "0123456789ABCDEF"[v & 15];
    v >>= 4;
  } while (v);
  size_t n = size_t(fin - p);
  // Zeros are padded on the left up to `digits`, so 0xA with 4 digits gives "000A"; a smaller or
  // negative `digits` adds nothing.
  std::string texte(digits > int(n) ? size_t(digits) - n : 0, '0');
  return texte.append(p, n);
}

namespace {

// Decimal or "$"/"0x" hexadecimal; hexadecimal texts give a bit pattern.
bool ParseInteger(std::string_view text, int64_t& value, bool& hex) {
  std::string s = Trim(text);
  size_t p = 0;
  bool negative = false;
  // The sign comes before the prefix, so "-$10" is -16.
  if (p < s.size() && (s[p] == '-' || s[p] == '+')) negative = s[p++] == '-';
  hex = false;
  if (p < s.size() && s[p] == '$') {
    hex = true;
    ++p;
  } else if (p + 1 < s.size() && s[p] == '0' && (s[p + 1] == 'x' || s[p + 1] == 'X')) {
    hex = true;
    p += 2;
  }
  // Text that is empty, or only a sign or prefix, fails here.
  if (p >= s.size()) return false;
  uint64_t magnitude = 0;
  auto [end, ec] = std::from_chars(s.data() + p, s.data() + s.size(), magnitude, hex ? 16 : 10);
  if (ec != std::errc() || end != s.data() + s.size()) return false;
  // A negative number may reach one past INT64_MAX, so INT64_MIN parses. Hexadecimal is not
  // limited: "$FFFFFFFFFFFFFFFF" gives -1.
  if (!hex && magnitude > uint64_t(INT64_MAX) + (negative ? 1 : 0)) return false;
  // Negation is done on the unsigned magnitude and wraps before the cast, so it never overflows.
  value = static_cast<int64_t>(negative ? 0 - magnitude : magnitude);
  return true;
}

}  // namespace

bool TryStrToInt64(std::string_view text, int64_t& value) {
  bool hex;
  return ParseInteger(text, value, hex);
}

bool TryStrToInt(std::string_view text, int& value) {
  int64_t v;
  bool hex;
  if (!ParseInteger(text, v, hex)) return false;
  // Hexadecimal text that fits 32 bits is taken as an int bit pattern: "$FFFFFFFF" gives -1
  // instead of failing the range check.
  if (hex && v >= 0 && v <= int64_t(UINT32_MAX)) v = static_cast<int32_t>(static_cast<uint32_t>(v));
  if (v < INT_MIN || v > INT_MAX) return false;
  value = static_cast<int>(v);
  return true;
}

int StrToInt(std::string_view s) {
  int v;
  if (!TryStrToInt(s, v)) throw EConvertError(RuntimeText(rtInvalidInteger, s));
  return v;
}

int StrToIntDef(std::string_view s, int def) {
  int v;
  return TryStrToInt(s, v) ? v : def;
}

bool TryHexToInt(std::string_view text, uint32_t& value) {
  std::string s = Trim(text);
  uint32_t v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, 16);
  // Only plain digits are accepted, so a "$" or "0x" prefix fails, and so does any value over 32
  // bits.
  if (s.empty() || ec != std::errc() || end != s.data() + s.size()) return false;
  value = v;
  return true;
}

uint32_t HexToInt(std::string_view text) {
  uint32_t v = 0;
  if (!TryHexToInt(text, v)) throw EConvertError(RuntimeText(rtInvalidHexadecimal, text));
  return v;
}

std::string FloatToStr(double v) {
  char buf[64];
  // Fifteen significant digits in general form: 0.1 gives "0.1" and 1e20 gives "1e+20".
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 15);
  return ec == std::errc() ? std::string(buf, end) : std::string("0");
}

bool TryStrToFloat(std::string_view text, double& value) {
  std::string s = Trim(text);
  // std::from_chars rejects a leading "+", so one is removed first.
  if (!s.empty() && s[0] == '+') s.erase(0, 1);
  if (s.empty()) return false;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  return ec == std::errc() && end == s.data() + s.size();
}

double StrToFloat(std::string_view s) {
  double v;
  if (!TryStrToFloat(s, v)) throw EConvertError(RuntimeText(rtInvalidFloat, s));
  return v;
}

namespace {

// printf follows LC_NUMERIC, which a desktop session may set to a comma.
std::string WithDotDecimal(std::string text) {
  const char* point = std::localeconv()->decimal_point;
  if (point && *point && std::string_view(point) != ".") text = ReplaceAll(text, point, ".");
  return text;
}

}  // namespace

std::string Format(std::string_view fmt, const std::vector<FormatArg>& args) {
  std::string out;
  size_t next = 0;
  for (size_t i = 0; i < fmt.size(); ++i) {
    if (fmt[i] != '%') {
      out += fmt[i];
      continue;
    }
    // `start` is at the "%", so `spec` holds the percent sign, the flags, the width and the
    // precision.
    size_t start = i++;
    if (i < fmt.size() && fmt[i] == '%') {
      out += '%';
      continue;
    }
    while (i < fmt.size() && std::string_view("-+ 0#").find(fmt[i]) != std::string_view::npos) ++i;
    while (i < fmt.size() && (isdigit(static_cast<unsigned char>(fmt[i])) || fmt[i] == '.')) ++i;
    if (i >= fmt.size()) throw EConvertError(RuntimeText(rtBadFormat, fmt));
    char conv = fmt[i];
    std::string spec(fmt.substr(start, i - start));
    // Each conversion takes the next argument in order; arguments left over at the end are
    // ignored.
    if (next >= args.size()) throw EConvertError(RuntimeText(rtBadFormat, fmt));
    const FormatArg& arg = args[next++];
    char buf[512];
    switch (conv) {
      case 's': {
        if (auto* str = std::get_if<std::string>(&arg)) {
          // Width and precision apply to strings too; small specs only.
          if (spec == "%") {
            out += *str;
          } else {
            std::snprintf(buf, sizeof buf, (spec + "s").c_str(), str->c_str());
            out += buf;
          }
        } else if (auto* n = std::get_if<int64_t>(&arg)) {
          // Numbers given to %s ignore any width and precision in the spec.
          out += IntToStr(*n);
        } else {
          out += FloatToStr(std::get<double>(arg));
        }
        break;
      }
      case 'd': case 'u': case 'x': case 'X': {
        auto* n = std::get_if<int64_t>(&arg);
        if (!n) throw EConvertError(RuntimeText(rtBadFormat, fmt));
        // The "ll" modifier matches the 64-bit argument, so "%08x" becomes "%08llx".
        std::snprintf(buf, sizeof buf, (spec + "ll" + conv).c_str(), static_cast<long long>(*n));
        out += buf;
        break;
      }
      case 'f': case 'e': case 'g': {
        double d;
        // Integer arguments are accepted by the float conversions and widened to double.
        if (auto* f = std::get_if<double>(&arg)) d = *f;
        else if (auto* n = std::get_if<int64_t>(&arg)) d = double(*n);
        else throw EConvertError(RuntimeText(rtBadFormat, fmt));
        std::snprintf(buf, sizeof buf, (spec + conv).c_str(), d);
        out += WithDotDecimal(buf);
        break;
      }
      default:
        throw EConvertError(RuntimeText(rtBadFormat, fmt));
    }
  }
  return out;
}
