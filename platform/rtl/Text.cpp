/*
 * Provides trimming, case mapping, case-insensitive comparison and search over UTF-8 strings, plus
 * quoting, splitting and replacing. Case work decodes one code point at a time through
 * NextCodePoint. A byte that begins no valid sequence becomes a value above every code point, so
 * malformed input is compared and copied byte for byte instead of failing. Comparisons go through
 * Fold, which lowers case except where a non-ASCII letter would become ASCII; that lets TextHash
 * hash only ASCII bytes. ReadQuotedText reads back every escape QuoteText writes.
 */
#include "Text.h"

#include <algorithm>
#include <cctype>

#include <QChar>

#include "platform/rtl/Encoding.h"
#include "platform/rtl/Numbers.h"

namespace {

// Compared as unsigned, so every control byte and the space count as blanks, but UTF-8 bytes from
// 0x80 up never do.
bool IsBlank(unsigned char c) { return c <= ' '; }

// One past the highest code point, 0x10FFFF. kStrayByte + byte keeps stray bytes distinct from
// each other and orders them after every letter in CompareText.
constexpr char32_t kStrayByte = 0x110000;

// Reads one code point from UTF-8 at i (advancing i); a byte that begins no
// whole sequence stands for itself, above every code point.
char32_t NextCodePoint(std::string_view s, size_t& i) {
  const unsigned char c = s[i];
  const size_t length = Utf8SequenceLength(s, i);
  if (length == 0) {
    ++i;
    return kStrayByte + c;
  }
  // The lead byte keeps 5, 4 or 3 payload bits for sequences of 2, 3 or 4 bytes, and each
  // continuation byte adds 6. For "é" as C3 A9: (0x03 << 6) | 0x29 = 0xE9.
  char32_t code = length == 1 ? c : length == 2 ? c & 0x1F : length == 3 ? c & 0x0F : c & 0x07;
  for (size_t k = 1; k < length; ++k) code = (code << 6) | (s[i + k] & 0x3F);
  i += length;
  return code;
}

// Every letter that has a capital or a small letter of its own (Unicode's
// one-to-one mappings: "ß" stays "ß"); stray bytes are left as they are.
char32_t ToLower(char32_t c) {
  if (c < 0x80) return c >= 'A' && c <= 'Z' ? c + 32 : c;
  // QChar's char32_t overloads reach code points beyond 16 bits. Stray bytes are returned
  // unchanged so MapCase can copy them back.
  return c < kStrayByte ? QChar::toLower(c) : c;
}

char32_t ToUpper(char32_t c) {
  if (c < 0x80) return c >= 'a' && c <= 'z' ? c - 32 : c;
  return c < kStrayByte ? QChar::toUpper(c) : c;
}

// The letter comparisons go by. A letter beyond ASCII never folds into
// ASCII (the Kelvin sign is no "k"), which keeps TextHash's promise.
char32_t Fold(char32_t c) {
  const char32_t lower = ToLower(c);
  return c >= 0x80 && lower < 0x80 ? c : lower;
}

template <typename Map>
std::string MapCase(std::string_view s, Map map) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    const size_t start = i;
    const char32_t c = NextCodePoint(s, i);
    // A stray byte is copied back as the byte it was, so invalid UTF-8 passes through unchanged.
    if (c >= kStrayByte) out.append(s.substr(start, i - start));
    else AppendUtf8(out, map(c));
  }
  return out;
}

}  // namespace

std::string TrimLeft(std::string_view s) {
  size_t b = 0;
  while (b < s.size() && IsBlank(s[b])) ++b;
  return std::string(s.substr(b));
}

std::string TrimRight(std::string_view s) {
  size_t e = s.size();
  while (e > 0 && IsBlank(s[e - 1])) --e;
  return std::string(s.substr(0, e));
}

std::string Trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && IsBlank(s[b])) ++b;
  while (e > b && IsBlank(s[e - 1])) --e;
  return std::string(s.substr(b, e - b));
}

std::string UpperCase(std::string_view s) { return MapCase(s, ToUpper); }
std::string LowerCase(std::string_view s) { return MapCase(s, ToLower); }

int CompareText(std::string_view a, std::string_view b) {
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    char32_t ca = Fold(NextCodePoint(a, i));
    char32_t cb = Fold(NextCodePoint(b, j));
    // Order is by folded code point value, not by a locale's collation.
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  // When one text runs out first, the shorter sorts first: "ab" comes before "ABC".
  if (i < a.size()) return 1;
  if (j < b.size()) return -1;
  return 0;
}

bool SameText(std::string_view a, std::string_view b) { return CompareText(a, b) == 0; }

bool StartsText(std::string_view prefix, std::string_view s) {
  size_t i = 0, j = 0;
  while (i < prefix.size()) {
    // s ended before prefix, so s cannot start with it. An empty prefix starts every text.
    if (j >= s.size()) return false;
    if (Fold(NextCodePoint(prefix, i)) != Fold(NextCodePoint(s, j))) return false;
  }
  return true;
}

size_t PosText(std::string_view what, std::string_view s) {
  // An empty what is found at 0, even in an empty s.
  if (what.empty()) return 0;
  // Each byte offset is tried in turn with a fresh StartsText, so the cost grows with the product
  // of the two lengths.
  for (size_t p = 0; p < s.size(); ++p) {
    if (StartsText(what, s.substr(p))) return p;
  }
  return std::string_view::npos;
}

std::string LigneLisible(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s) {
    const auto octet = static_cast<unsigned char>(c);
    // Each break or tab becomes one blank, so "a\r\nb" gives "a", two blanks, then "b".
    if (c == '\r' || c == '\n' || c == '\t') {
      out += ' ';
    } else if (octet < 0x20 || octet == 0x7F) {
      out += "\\x" + IntToHex(octet, 2);
    } else {
      out += c;
    }
  }
  return out;
}

namespace {

// Two hexadecimal digits, and nothing else.
std::optional<char> HexByte(std::string_view digits) {
  uint32_t value = 0;
  const auto hex = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
  // Every character must be a hex digit before TryHexToInt sees them. A view cut short at the end
  // of s fails the size test.
  if (digits.size() != 2 || !std::all_of(digits.begin(), digits.end(), hex) || !TryHexToInt(digits, value))
    return std::nullopt;
  return char(value);
}

}  // namespace

std::string QuoteText(std::string_view s) {
  constexpr char kHex[] = "0123456789abcdef";
  std::string out = "\"";
  for (char c : s) {
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (byte < 0x20 || byte == 0x7F)
          out += std::string("\\x") + kHex[byte >> 4] + kHex[byte & 15];
        else
          out += c;
    }
  }
  return out + '"';
}

std::optional<std::pair<std::string, size_t>> ReadQuotedText(std::string_view s) {
  if (s.empty() || s[0] != '"') return std::nullopt;
  std::string out;
  size_t p = 1;
  while (p < s.size()) {
    const char c = s[p++];
    // The count is the index just past the closing quote, both quotes included. For the input
    // "a\n"rest, written with a backslash and n, it gives a and a line feed, and 5.
    if (c == '"') return std::pair(std::move(out), p);
    if (c != '\\') {
      out += c;
      continue;
    }
    // A backslash as the last character has nothing to escape, so the text counts as cut short.
    if (p == s.size()) return std::nullopt;
    switch (s[p++]) {
      case '\\': out += '\\'; break;
      case '"': out += '"'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case 'x': {
        std::optional<char> byte = HexByte(s.substr(p, 2));
        if (!byte) return std::nullopt;
        out += *byte;
        p += 2;
        break;
      }
      default: return std::nullopt;
    }
  }
  return std::nullopt;  // no closing quote
}

std::string ReplaceAll(std::string_view s, std::string_view from, std::string_view to) {
  std::string out;
  size_t p = 0;
  while (true) {
    size_t q = s.find(from, p);
    // An empty from ends the loop at once, so s comes back unchanged instead of matching at every
    // position.
    if (q == std::string_view::npos || from.empty()) break;
    out.append(s.substr(p, q - p));
    out.append(to);
    // Matches are taken left to right without overlap: "aaa" with "aa" to "b" gives "ba".
    p = q + from.size();
  }
  out.append(s.substr(p));
  return out;
}

std::vector<std::string> SplitString(std::string_view s, char separator) {
  std::vector<std::string> items;
  size_t p = 0;
  while (true) {
    size_t q = s.find(separator, p);
    if (q == std::string_view::npos) break;
    items.emplace_back(s.substr(p, q - p));
    p = q + 1;
  }
  // The piece after the last separator is always added. So "" gives one empty item, and "a," gives
  // a and an empty item.
  items.emplace_back(s.substr(p));
  return items;
}

size_t TextHash::operator()(std::string_view s) const {
  // Texts equal but for case share their ASCII characters up to case, and
  // case folding leaves the other bytes non-ASCII: hashing the ASCII ones,
  // folded, keeps equal texts together without making a folded copy.
  uint64_t h = 1469598103934665603ull;
  for (char c : s) {
    unsigned char b = (unsigned char)c;
    // Non-ASCII bytes are left out, so "é" and "É" hash alike, adding nothing. TextEqual tells
    // apart texts that differ only in such bytes.
    if (b >= 0x80) continue;
    if (b >= 'A' && b <= 'Z') b = (unsigned char)(b + 32);
    h = (h ^ b) * 1099511628211ull;
  }
  return size_t(h);
}
