#pragma once
// Text file encodings. Inside the program all text is UTF-8; files read from
// the field were often written by the Windows program in Windows-1252, files
// we create are UTF-8. A file is written back in the encoding it was read in,
// so the Windows program can still read what we changed.
#include <optional>
#include <string>
#include <string_view>

enum class TTextEncoding { Utf8, Utf8Bom, Windows1252 };

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool IsValidUtf8(std::string_view s);
// Length of the valid UTF-8 sequence at s[i], or 0 when there is none.
size_t Utf8SequenceLength(std::string_view s, size_t i);
// Appends the UTF-8 bytes of one character (at most U+10FFFF).
void AppendUtf8(std::string& out, char32_t codePoint);

// Every byte has a character: the five bytes Windows-1252 leaves undefined
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) become U+0081... as Windows' own conversion
// does, so that decoding then encoding gives back every byte unchanged.
std::string Cp1252ToUtf8(std::string_view bytes);
// False when `utf8` is not valid UTF-8 or holds a character Windows-1252 has
// no byte for; `out` is then left as it was.
bool Utf8ToCp1252(std::string_view utf8, std::string& out);

// UTF-16 little-endian code units as UTF-8; a lone half of a surrogate pair
// becomes U+FFFD.
std::string Utf16ToUtf8(std::string_view littleEndian);
// A text saved in UTF-16 with its byte order mark (Notepad's "Unicode"), in
// either byte order, as UTF-8 without the mark; nothing when the bytes do
// not begin with such a mark or are an odd number.
std::optional<std::string> DecodeUtf16Text(std::string_view bytes);

struct TDecodedText {
  std::string Text;  // UTF-8, without the byte order mark
  TTextEncoding Encoding = TTextEncoding::Utf8;
};

// True when `bytes` are text a person could have written: no NUL nor other
// control character than tab, line ends, form feed and the DOS end-of-file
// mark, and in an encoding the program reads (UTF-8, or Windows-1252 without
// the five bytes it leaves undefined). A picture or a program is not.
bool IsPlainText(std::string_view bytes);

// A byte order mark means UTF-8 with a mark (the rest is kept as it is);
// otherwise valid UTF-8 (pure ASCII included) is UTF-8, anything else is
// taken as Windows-1252.
TDecodedText DecodeText(std::string_view bytes);
// The same, taking over `bytes`: a UTF-8 text is not copied.
TDecodedText DecodeText(std::string&& bytes);

// The bytes of `utf8` in `encoding`. A Windows-1252 text holding a character
// Windows-1252 cannot hold is written as UTF-8 instead, and `encoding` is
// changed to say so: losing the character would be worse.
std::string EncodeText(std::string_view utf8, TTextEncoding& encoding);
// The same, taking over `utf8`: a UTF-8 text is not copied.
std::string EncodeText(std::string&& utf8, TTextEncoding& encoding);
