/*
 * Converts between the program's UTF-8 text and file bytes. DecodeText strips a byte order mark,
 * keeps strict UTF-8 as it is, or turns anything else from Windows-1252 into UTF-8; EncodeText
 * reverses this for the recorded encoding. Utf8SequenceLength is the check that IsValidUtf8 and
 * Utf8ToCp1252 share, and AppendUtf8 builds every character written out. UTF-16 is only decoded,
 * and only when marked.
 */
#include "Encoding.h"

#include <cstdint>
#include <cstring>
#include <utility>

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

// Characters of the bytes 0x80..0x9F; the undefined ones stand for themselves.
constexpr char32_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98
};

}  // namespace

size_t Utf8SequenceLength(std::string_view s, size_t i) {
  // Bytes past the end read as 0 and cont also checks the bound, so a sequence cut short by the
  // end gives 0 instead of reading beyond s.
  auto at = [&](size_t k) { return i + k < s.size() ? (unsigned char)s[i + k] : 0u; };
  auto cont = [&](size_t k, unsigned lo = 0x80, unsigned hi = 0xBF) {
    unsigned b = at(k);
    return i + k < s.size() && b >= lo && b <= hi;
  };
  unsigned c = at(0);
  if (c < 0x80) return 1;
  // Leads 0xC0 and 0xC1 could only start overlong ASCII, so they fall through to 0, as do lone
  // continuation bytes and leads above 0xF4.
  if (c >= 0xC2 && c <= 0xDF) return cont(1) ? 2 : 0;
  if (c >= 0xE0 && c <= 0xEF) {
    // For example E0 80 80 fails, its second byte being under 0xA0.
    unsigned lo = c == 0xE0 ? 0xA0 : 0x80;  // overlong below U+0800
    unsigned hi = c == 0xED ? 0x9F : 0xBF;  // surrogates
    return cont(1, lo, hi) && cont(2) ? 3 : 0;
  }
  if (c >= 0xF0 && c <= 0xF4) {
    unsigned lo = c == 0xF0 ? 0x90 : 0x80;  // overlong below U+10000
    unsigned hi = c == 0xF4 ? 0x8F : 0xBF;  // above U+10FFFF
    return cont(1, lo, hi) && cont(2) && cont(3) ? 4 : 0;
  }
  return 0;
}


void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += char(c);
  } else if (c < 0x800) {
    out += char(0xC0 | (c >> 6));
    out += char(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += char(0xE0 | (c >> 12));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  } else {
    out += char(0xF0 | (c >> 18));
    out += char(0x80 | ((c >> 12) & 0x3F));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  }
}

bool IsValidUtf8(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    // ASCII, the bulk of every file, eight bytes at a time.
    uint64_t word;
    while (i + sizeof word <= s.size()) {
      std::memcpy(&word, s.data() + i, sizeof word);
      // A set high bit in any of the eight bytes stops the fast scan; the check below then starts
      // at the word's first byte, which may still be ASCII (length 1).
      if (word & 0x8080808080808080ull) break;
      i += sizeof word;
    }
    if (i == s.size()) break;
    size_t n = Utf8SequenceLength(s, i);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

std::string Cp1252ToUtf8(std::string_view bytes) {
  std::string out;
  // Bytes from 0x80 take two or three bytes, hence the extra eighth. Bytes 0xA0..0xFF are code
  // points of the same value: 0xE9 gives C3 A9.
  out.reserve(bytes.size() + bytes.size() / 8);
  for (unsigned char b : bytes) {
    if (b >= 0x80 && b <= 0x9F)
      AppendUtf8(out, kCp1252High[b - 0x80]);
    else
      AppendUtf8(out, b);
  }
  return out;
}

bool Utf8ToCp1252(std::string_view utf8, std::string& out) {
  std::string result;
  result.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    size_t n = Utf8SequenceLength(utf8, i);
    if (n == 0 || n == 4) return false;  // nothing beyond U+FFFF is in the table
    char32_t c = (unsigned char)utf8[i];
    if (n == 2) c = ((c & 0x1F) << 6) | (utf8[i + 1] & 0x3F);
    if (n == 3) c = ((c & 0x0F) << 12) | ((utf8[i + 1] & 0x3F) << 6) | (utf8[i + 2] & 0x3F);
    i += n;
    // Below 0x80 and 0xA0..0xFF a code point is its own byte; above 0xFF the table is searched for
    // the byte that maps to it.
    if (c < 0x80 || c >= 0xA0) {
      if (c > 0xFF) {
        int found = -1;
        for (int k = 0; k < 32 && found < 0; ++k)
          if (kCp1252High[k] == c) found = k;
        if (found < 0) return false;
        c = 0x80 + char32_t(found);
      }
    } else if (kCp1252High[c - 0x80] != c) {
      return false;  // a C1 control other than the five undefined bytes
    }
    result += char(c);
  }
  // Built aside, so `out` keeps its old value on every failure above.
  out = std::move(result);
  return true;
}

bool IsPlainText(std::string_view bytes) {
  for (unsigned char c : bytes)
    if (c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f' && c != 0x1A) return false;
  if (IsValidUtf8(bytes)) return true;
  // Reached only for bytes that are not UTF-8 and so would be read as Windows-1252.
  for (unsigned char c : bytes)
    if (c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D) return false;
  return true;
}

std::string Utf16ToUtf8(std::string_view le) {
  std::string out;
  auto unit = [&](size_t i) { return uint32_t(uint8_t(le[2 * i])) | uint32_t(uint8_t(le[2 * i + 1])) << 8; };
  size_t n = le.size() / 2;
  for (size_t i = 0; i < n; ++i) {
    uint32_t c = unit(i);
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && unit(i + 1) >= 0xDC00 && unit(i + 1) <= 0xDFFF) {
      // Example: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      c = 0x10000 + ((c - 0xD800) << 10) + (unit(i + 1) - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;  // a lone half of a pair has no UTF-8 form
    }
    AppendUtf8(out, c);
  }
  return out;
}

std::optional<std::string> DecodeUtf16Text(std::string_view bytes) {
  if (bytes.size() % 2 != 0 || bytes.size() < 2) return std::nullopt;
  std::string_view mark = bytes.substr(0, 2);
  if (mark == "\xFF\xFE") return Utf16ToUtf8(bytes.substr(2));
  if (mark != "\xFE\xFF") return std::nullopt;
  std::string little(bytes.substr(2));
  // Big-endian: each byte pair is swapped in a copy, which is then read as little-endian.
  for (size_t i = 0; i + 1 < little.size(); i += 2) std::swap(little[i], little[i + 1]);
  return Utf16ToUtf8(little);
}

TDecodedText DecodeText(std::string&& bytes) {
  if (std::string_view(bytes).substr(0, kBom.size()) == kBom) {
    bytes.erase(0, kBom.size());
    return {std::move(bytes), TTextEncoding::Utf8Bom};
  }
  if (IsValidUtf8(bytes)) return {std::move(bytes), TTextEncoding::Utf8};
  return {Cp1252ToUtf8(bytes), TTextEncoding::Windows1252};
}

TDecodedText DecodeText(std::string_view bytes) { return DecodeText(std::string(bytes)); }

std::string EncodeText(std::string&& utf8, TTextEncoding& encoding) {
  switch (encoding) {
    case TTextEncoding::Utf8Bom:
      utf8.insert(0, kBom);
      break;
    case TTextEncoding::Windows1252: {
      std::string bytes;
      if (Utf8ToCp1252(utf8, bytes)) return bytes;
      // The caller's encoding becomes UTF-8, telling it what the returned bytes are.
      encoding = TTextEncoding::Utf8;
      break;
    }
    case TTextEncoding::Utf8:
      break;
  }
  return std::move(utf8);
}

std::string EncodeText(std::string_view utf8, TTextEncoding& encoding) { return EncodeText(std::string(utf8), encoding); }
