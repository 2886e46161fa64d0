#pragma once
// Text helpers over UTF-8 strings, with the class library's rules: upper
// and lower case, and case-insensitive comparisons, cover every letter (the
// accented letters of French texts, the œ, š, ž and ÿ of Windows-1252 files
// and any other); trimming removes blanks and control characters.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

std::string Trim(std::string_view s);
std::string TrimLeft(std::string_view s);
std::string TrimRight(std::string_view s);

std::string UpperCase(std::string_view s);
std::string LowerCase(std::string_view s);

// <0, 0, >0 like strcmp, ignoring case.
int CompareText(std::string_view a, std::string_view b);
bool SameText(std::string_view a, std::string_view b);
// Whether s begins with prefix, ignoring case.
bool StartsText(std::string_view prefix, std::string_view s);
// Position of the first occurrence of what in s ignoring case, or npos.
size_t PosText(std::string_view what, std::string_view s);

// Every occurrence of from replaced by to (from must not be empty).
std::string ReplaceAll(std::string_view s, std::string_view from, std::string_view to);

// The text as one line a person can read and a receiver cannot cut: line
// breaks and tabs become blanks, any other control byte shows as \xNN (a
// NUL would end the text where it goes, an escape would drive a terminal).
// Bytes from 128 up are left as they are.
std::string LigneLisible(std::string_view s);

// The text in double quotes, on one line whatever it holds: "\" and the
// quote escaped with "\", line breaks and tabs as \n, \r, \t, any other
// control byte as \xnn. Bytes from 128 up are left as they are.
std::string QuoteText(std::string_view s);
// The quoted text s begins with, and how many characters it takes there;
// nothing when s does not begin with one (an unknown escape, no closing
// quote: a line cut short).
std::optional<std::pair<std::string, size_t>> ReadQuotedText(std::string_view s);

// Cuts s at every separator character; "a,,b" gives three items.
std::vector<std::string> SplitString(std::string_view s, char separator);

// Hash and equality for unordered containers keyed without regard to case.
struct TextHash {
  using is_transparent = void;  // found by a string_view without a copy
  size_t operator()(std::string_view s) const;
};
struct TextEqual {
  using is_transparent = void;
  // The same bytes are the usual case: no folding needed then.
  bool operator()(std::string_view a, std::string_view b) const { return a == b || SameText(a, b); }
};
struct TextLess {
  bool operator()(std::string_view a, std::string_view b) const { return CompareText(a, b) < 0; }
};
