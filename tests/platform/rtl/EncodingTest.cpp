/*
 * Checks the text encoding helpers: Windows-1252 to UTF-8 and back, UTF-8 validation, telling
 * plain text from binary data, and decoding that reports the encoding so that re-encoding gives
 * the same bytes. Also covers UTF-16 with a byte order mark and the switch to UTF-8 when a
 * character has no Windows-1252 byte.
 */
#include "platform/rtl/Encoding.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

// Covers all 256 bytes, NUL included. Each must round-trip alone and, in order, as one 256-byte
// string.
TEST(Encoding, EveryCp1252ByteRoundTrips) {
  std::string all;
  for (int b = 0; b < 256; ++b) {
    std::string one(1, char(b));
    std::string utf8 = Cp1252ToUtf8(one);
    EXPECT_TRUE(IsValidUtf8(utf8)) << "byte " << b;
    std::string back;
    ASSERT_TRUE(Utf8ToCp1252(utf8, back)) << "byte " << b;
    EXPECT_EQ(back, one) << "byte " << b;
    all += one;
  }
  std::string back;
  ASSERT_TRUE(Utf8ToCp1252(Cp1252ToUtf8(all), back));
  EXPECT_EQ(back, all);
}

TEST(Encoding, Cp1252Characters) {
  struct Case {
    unsigned char byte;
    const char* utf8;
  };
  // The five bytes Windows-1252 leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the code
  // point of the same number. 0x80, 0x92 and 0x9F map to other characters.
  const Case cases[] = {
      {'A', "A"},           {0x80, "\u20AC"}, {0x81, "\u0081"}, {0x8D, "\u008D"}, {0x8F, "\u008F"},
      {0x90, "\u0090"},     {0x92, "\u2019"}, {0x9D, "\u009D"}, {0x9F, "\u0178"}, {0xA0, "\u00A0"},
      {0xB0, "\u00B0"},     {0xE9, "\u00E9"}, {0xFF, "\u00FF"},
  };
  for (const Case& c : cases) EXPECT_EQ(Cp1252ToUtf8(std::string(1, char(c.byte))), c.utf8) << int(c.byte);
}

TEST(Encoding, CharactersWithoutCp1252Byte) {
  const char* cases[] = {
      "\u03A9",            // Greek
      "\u0080",            // a C1 control that is not one of the undefined bytes
      "\U0001F600",        // beyond U+FFFF
      "ab\xE9",            // not UTF-8 at all
  };
  for (const char* text : cases) {
    // Preset so the test can check that a failed conversion leaves the output untouched.
    std::string out = "unchanged";
    EXPECT_FALSE(Utf8ToCp1252(text, out)) << text;
    EXPECT_EQ(out, "unchanged");
  }
}

TEST(Encoding, Utf8Validation) {
  struct Case {
    std::string_view bytes;
    bool valid;
  };
  const Case cases[] = {
      {"", true},
      {"plain", true},
      {"\u00E9t\u00E9 \u20AC \U0001F600", true},
      {"\xE9t\xE9", false},          // Windows-1252
      {"\xC0\xAF", false},           // overlong "/"
      {"\xE0\x80\xAF", false},       // overlong, three bytes
      {"\xED\xA0\x80", false},       // surrogate
      {"\xF4\x90\x80\x80", false},   // above U+10FFFF
      {"\xE2\x82", false},           // cut short
      {"\x80", false},               // stray continuation byte
  };
  for (const Case& c : cases) EXPECT_EQ(IsValidUtf8(c.bytes), c.valid) << testing::PrintToString(c.bytes);
}

// Tab, form feed, 0x1A, CR and LF count as text; other control bytes do not. Bytes that are not
// UTF-8 pass only if every one is defined in Windows-1252.
TEST(Encoding, PlainTextIsTextAPersonWrote) {
  using namespace std::string_view_literals;
  struct Case {
    std::string_view bytes;
    bool text;
  };
  const Case cases[] = {
      {"", true},
      {"01/02/26, 10:00=Ecriture Martin\r\n", true},
      {"a\tb\fc\x1A", true},                       // tab, form feed, DOS end of file
      {"\xEF\xBB\xBFk=\xC3\xA9t\xC3\xA9", true},        // UTF-8 with its mark
      {"k=\xE9t\xE9 \x80", true},                     // Windows-1252
      {"BM6\0\0\0"sv, false},                       // a bitmap's header
      {"a\x01b", false},                             // another control character
      {"\x1B[0m", false},
      {"\xE9t\xE9\x81", false},                      // not UTF-8, undefined in Windows-1252
  };
  for (const Case& c : cases) EXPECT_EQ(IsPlainText(c.bytes), c.text) << testing::PrintToString(c.bytes);
}

TEST(Encoding, DecodeTellsTheEncoding) {
  struct Case {
    std::string_view bytes;
    std::string text;
    TTextEncoding encoding;
  };
  const Case cases[] = {
      {"\xEF\xBB\xBFk=\xC3\xA9t\xC3\xA9", "k=\u00E9t\u00E9", TTextEncoding::Utf8Bom},
      {"k=\xC3\xA9t\xC3\xA9", "k=\u00E9t\u00E9", TTextEncoding::Utf8},
      {"k=plain", "k=plain", TTextEncoding::Utf8},
      {"k=\xE9t\xE9 \x80", "k=\u00E9t\u00E9 \u20AC", TTextEncoding::Windows1252},
  };
  for (const Case& c : cases) {
    TDecodedText d = DecodeText(c.bytes);
    EXPECT_EQ(d.Text, c.text);
    EXPECT_EQ(d.Encoding, c.encoding) << c.text;
    // EncodeText takes the encoding by reference. For these cases it must give back the input
    // bytes, byte order mark included, and leave the encoding as decoded. Plain ASCII is reported
    // as UTF-8.
    TTextEncoding e = d.Encoding;
    EXPECT_EQ(EncodeText(d.Text, e), c.bytes);
    EXPECT_EQ(e, c.encoding);
  }
}

TEST(Encoding, Utf16WithItsMarkInEitherOrder) {
  using namespace std::string_view_literals;
  struct Case {
    std::string_view bytes;
    std::optional<std::string> text;
  };
  // Little- and big-endian input carry the same text, including a surrogate pair for the character
  // beyond U+FFFF. A mark alone gives an empty string. A UTF-8 mark is not taken as UTF-16.
  const Case cases[] = {
      {"\xFF\xFEk\0=\0\xE9\0\x3D\xD8\x00\xDE"sv, "k=\u00E9\U0001F600"},
      {"\xFE\xFF\0k\0=\0\xE9\xD8\x3D\xDE\x00"sv, "k=\u00E9\U0001F600"},
      {"\xFF\xFE"sv, ""},
      {"\xFF\xFEk\0="sv, std::nullopt},  // an odd number of bytes
      {"k\0=\0"sv, std::nullopt},         // no mark
      {"\xEF\xBB\xBFk="sv, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(DecodeUtf16Text(c.bytes), c.text) << c.bytes.size();
}

// Ω has no Windows-1252 byte, so EncodeText returns the text as UTF-8 and changes the encoding
// passed in to Utf8.
TEST(Encoding, CharacterOutsideCp1252SwitchesToUtf8) {
  TTextEncoding e = TTextEncoding::Windows1252;
  std::string text = "\u00E9t\u00E9 \u03A9";
  EXPECT_EQ(EncodeText(text, e), text);
  EXPECT_EQ(e, TTextEncoding::Utf8);
}
