#pragma once
// Fields of a text cut by a set of separator characters, and the keywords and
// comma items taken off the front of a command line. Field numbers count from 1.
#include <string>
#include <string_view>
#include <vector>

// 0 for an empty text, else 1 + the number of separator characters in it.
int FieldCount(std::string_view texte, std::string_view separateurs);
// Field n; two separators in a row give an empty field; empty beyond the last.
std::string ExtractField(int n, std::string_view texte, std::string_view separateurs);
// Clears champs[0..dernier], puts field k (from 0) in champs[k] while
// k <= dernier, and returns 1 + the number of separators met on the way.
int SplitFields(std::string_view texte, std::string_view separateurs, std::vector<std::string>& champs,
                int dernier);
// The text without any separator that directly follows another separator.
std::string SqueezeDelimiters(std::string_view texte, std::string_view separateurs);

// The text before the first ",", trimmed; the line keeps what follows it,
// trimmed. Without a "," the whole line is taken and the line left empty.
std::string NextCommaItem(std::string& ligne);
// When the line begins with the keyword (any case), takes it off, trims the
// rest and returns true.
bool StripKeyword(std::string_view motCle, std::string& ligne);
// Index of the first of motsCles[0..dernier] that begins the line (taken off
// as StripKeyword does), or -1.
int FindKeyword(const std::vector<std::string>& motsCles, int dernier, std::string& ligne);
