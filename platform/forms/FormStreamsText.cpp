// The text form of component streams, as the class library writes it:
//
//   object Form1: TForm1
//     Caption = 'Caf'#233
//     Items.Strings = (
//       'one'
//       'two')
//     object Button1: TButton
//       Left = 8
//     end
//   end
#include <algorithm>
#include <charconv>
#include <cmath>

#include "FormStreams.h"
#include "FormStreamsInternal.h"
#include "platform/rtl/Encoding.h"

using enum TFormValueType;

namespace {

constexpr int kMaxDepth = 200;          // as the binary reader: no stack exhaustion from a hostile file
constexpr size_t kStringPartLength = 64;  // characters per line of a long string
constexpr size_t kBinaryLineBytes = 32;

constexpr TTextPair kObjectExpected = {"\"object\" attendu", "\"object\" expected"};
constexpr TTextPair kSignExpected = {"\"%s\" attendu", "\"%s\" expected"};
constexpr TTextPair kValueExpected = {"valeur attendue", "value expected"};
constexpr TTextPair kIntegerOutOfRange = {"entier hors limites", "integer out of range"};
constexpr TTextPair kNumberOutOfRange = {"nombre hors limites", "number out of range"};

// ------------------------------------------------------------------ writing

std::string Spaces(int n) { return std::string(size_t(n), ' '); }

// Shortest text that reads back as the same number, always with a point or
// an exponent so that it reads back as a float and not as an integer.
template <typename T>
std::string FloatText(T v) {
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  std::string s(buf, ec == std::errc() ? end : buf);
  if (s.find_first_of(".en") == std::string::npos) s += ".0";
  for (char& c : s)
    if (c == 'e') c = 'E';
  return s;
}

// One quoted part: printable ASCII between quotes, everything else as #code
// (UTF-16 code units, as the class library counts characters).
std::string QuotePart(const std::vector<uint32_t>& chars, size_t from, size_t to) {
  std::string r;
  bool quoted = false;
  for (size_t i = from; i < to; ++i) {
    uint32_t c = chars[i];
    if (c >= 32 && c < 127) {
      if (!quoted) r += '\'';
      quoted = true;
      r += char(c);
      if (c == '\'') r += '\'';
    } else {
      if (quoted) r += '\'';
      quoted = false;
      if (c >= 0x10000) {
        r += '#' + std::to_string(0xD800 + ((c - 0x10000) >> 10));
        r += '#' + std::to_string(0xDC00 + ((c - 0x10000) & 0x3FF));
      } else {
        r += '#' + std::to_string(c);
      }
    }
  }
  if (quoted) r += '\'';
  return r.empty() ? "''" : r;
}

// Splits the text into parts of kStringPartLength code points, each quoted by QuotePart. 130
// characters give parts of 64, 64 and 2. An empty string still yields one part, ''.
std::vector<std::string> StringParts(std::string_view utf8) {
  std::vector<uint32_t> chars = Utf8CodePoints(utf8);
  std::vector<std::string> parts;
  for (size_t i = 0; i < chars.size(); i += kStringPartLength)
    parts.push_back(QuotePart(chars, i, std::min(chars.size(), i + kStringPartLength)));
  if (parts.empty()) parts.push_back("''");
  return parts;
}

// Declared ahead because WriteValue writes the properties of collection items and WriteProperty
// writes values, so the two recurse into each other.
void WriteProperty(std::string& out, const TFormProperty& p, int indent);

// `indent` is where the lines inside the value (list items, ...) begin.
void WriteValue(std::string& out, const TFormValue& v, int indent) {
  switch (v.Type) {
    case vaNull: out += "Null"; break;
    case vaNil: out += "nil"; break;
    case vaFalse: out += "False"; break;
    case vaTrue: out += "True"; break;
    case vaInt8:
    case vaInt16:
    case vaInt32:
    case vaInt64: out += std::to_string(v.Int); break;
    case vaExtended: out += FloatText(v.Float); break;
    case vaSingle: out += FloatText(float(v.Float)) + "s"; break;
    case vaCurrency: out += std::to_string(v.Int) + "c"; break;  // the class library writes the value times 10000
    case vaDate: out += FloatText(double(v.Float)) + "d"; break;
    case vaIdent: out += v.Text; break;
    case vaString:
    case vaLString:
    case vaWString:
    case vaUString:
    case vaUTF8String: {
      // Strings inside lists or collections are joined with " +" across lines at `indent`.
      // Top-level property strings of several parts are laid out by WriteProperty instead.
      std::vector<std::string> parts = StringParts(v.Text);
      for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) out += " +\n" + Spaces(indent);
        out += parts[i];
      }
      break;
    }
    case vaBinary: {
      // Writes uppercase hex, kBinaryLineBytes bytes (64 digits) per line. Each line starts after
      // a line break at `indent`, and empty data gives "{}".
      static const char kHex[] = "0123456789ABCDEF";
      out += '{';
      for (size_t i = 0; i < v.Text.size(); ++i) {
        if (i % kBinaryLineBytes == 0) out += '\n' + Spaces(indent);
        out += kHex[uint8_t(v.Text[i]) >> 4];
        out += kHex[uint8_t(v.Text[i]) & 15];
      }
      out += '}';
      break;
    }
    case vaSet:
      out += '[';
      for (size_t i = 0; i < v.Names.size(); ++i) out += (i ? ", " : "") + v.Names[i];
      out += ']';
      break;
    // Each list item goes on its own line at `indent`, and nested values indent two further. The
    // closing parenthesis follows the last item directly, as in "'two')".
    case vaList:
      out += '(';
      for (const TFormValue& item : v.Items) {
        out += '\n' + Spaces(indent);
        WriteValue(out, item, indent + 2);
      }
      out += ')';
      break;
    // Writes one "item" per collection entry, with the optional order in brackets, its properties
    // two spaces deeper, and a closing "end" at the item's indent.
    case vaCollection:
      out += '<';
      for (const TFormCollectionItem& item : v.Collection) {
        out += '\n' + Spaces(indent) + "item";
        if (item.Order) out += " [" + std::to_string(*item.Order) + "]";
        for (const TFormProperty& p : item.Properties) {
          out += '\n' + Spaces(indent + 2);
          WriteProperty(out, p, indent + 2);
        }
        out += '\n' + Spaces(indent) + "end";
      }
      out += '>';
      break;
  }
}

// A string of one part stays on the property's line after " = ". A longer one moves below it, so
// Lines = 'a...' + 'b...' puts each part on its own line at indent + 2.
void WriteProperty(std::string& out, const TFormProperty& p, int indent) {
  out += p.Name + " =";
  if (p.Value.IsString()) {
    std::vector<std::string> parts = StringParts(p.Value.Text);
    if (parts.size() > 1) {
      // A long string starts on its own line, one part per line.
      for (size_t i = 0; i < parts.size(); ++i)
        out += '\n' + Spaces(indent + 2) + parts[i] + (i + 1 < parts.size() ? " +" : "");
      return;
    }
  }
  out += ' ';
  WriteValue(out, p.Value, indent + 2);
}

void WriteObject(std::string& out, const TFormObject& o, int indent) {
  out += Spaces(indent);
  // Only one keyword can be written, so ffInherited wins over ffInline, and ffInline over a plain
  // "object". An object without a name is written as "object TClass", which ReadObject reads back
  // as a class name alone.
  out += (o.Flags & ffInherited) ? "inherited " : (o.Flags & ffInline) ? "inline " : "object ";
  if (!o.Name.empty()) out += o.Name + ": ";
  out += o.ClassName;
  if (o.Flags & ffChildPos) out += " [" + std::to_string(o.Position) + "]";
  out += '\n';
  // All properties come before any child object, each group in the order held in the tree. Reading
  // appends in file order, so a written tree reads back with the same order.
  for (const TFormProperty& p : o.Properties) {
    out += Spaces(indent + 2);
    WriteProperty(out, p, indent + 2);
    out += '\n';
  }
  for (const TFormObject& child : o.Children) WriteObject(out, child, indent + 2);
  out += Spaces(indent) + "end\n";
}

// ------------------------------------------------------------------ reading

bool IsIdentStart(char c) {
  // Bytes from 0x80 up count as letters, so UTF-8 names pass through the reader whole.
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || static_cast<unsigned char>(c) >= 0x80;
}
// The point lets dotted property names such as Font.Name read as a single word.
bool IsIdentChar(char c) { return IsIdentStart(c) || (c >= '0' && c <= '9') || c == '.'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// A recursive-descent reader over UTF-8 text. P is the read position and Line the line number for
// messages. Each read method starts at the first significant character and leaves P just past what
// it consumed.
class TTextReader {
public:
  explicit TTextReader(std::string_view text) : S(text) {}

  TFormObject ReadRoot() {
    SkipBlanks();
    if (!IsObjectKeyword(PeekWord())) Fail(kObjectExpected);
    TFormObject o = ReadObject(0);
    SkipBlanks();
    if (P < S.size()) Fail({"texte après le dernier \"end\"", "text after the last \"end\""});
    return o;
  }

private:
  std::string_view S;
  size_t P = 0;
  // Only SkipBlanks advances this. Strings fail at a line break, so every newline crossed is
  // skipped as a blank.
  int Line = 1;

  // The message quotes up to 30 bytes of the rest of the current line as the place of the error.
  // At the end of the text it says so instead.
  [[noreturn]] void Fail(TTextPair what, std::initializer_list<std::string_view> values = {}) const {
    std::string found;
    for (size_t i = P; i < S.size() && S[i] != '\n' && S[i] != '\r' && found.size() < 30; ++i) found += S[i];
    const std::string line = std::to_string(Line), said = RuntimeText(what, values);
    if (P < S.size())
      throw EFormStreamError(RuntimeText(
          {"Fiche texte, ligne %s : %s devant \"%s\"", "Text form, line %s: %s at \"%s\""}, {line, said, found}));
    throw EFormStreamError(
        RuntimeText({"Fiche texte, ligne %s : %s à la fin du texte", "Text form, line %s: %s at the end of the text"},
                    {line, said}));
  }

  void SkipBlanks() {
    while (P < S.size() && IsBlank(S[P])) {
      if (S[P] == '\n') ++Line;
      ++P;
    }
  }

  // Returns '\0' at the end of the text, which matches no sign a caller looks for.
  char Peek() {
    SkipBlanks();
    return P < S.size() ? S[P] : '\0';
  }

  void Expect(char c) {
    if (Peek() != c) Fail(kSignExpected, {std::string_view(&c, 1)});
    ++P;
  }

  // Does not consume. Returns an empty view when the next character cannot start an identifier.
  std::string_view PeekWord() {
    SkipBlanks();
    size_t e = P;
    if (e < S.size() && IsIdentStart(S[e]))
      while (e < S.size() && IsIdentChar(S[e])) ++e;
    return S.substr(P, e - P);
  }

  // `expected` says what was expected, for when no word comes.
  std::string Ident(TTextPair expected) {
    std::string_view w = PeekWord();
    if (w.empty()) Fail(expected);
    P += w.size();
    return std::string(w);
  }

  static bool IsObjectKeyword(std::string_view w) {
    return SameFormName(w, "object") || SameFormName(w, "inherited") || SameFormName(w, "inline");
  }

  void CheckDepth(int depth) {
    if (depth > kMaxDepth) Fail(kNestedTooDeeply);
  }

  int64_t Integer() {
    // Passing kMaxDepth lets a plain number through, while any nesting inside fails at the depth
    // check. Anything that is not an integer then fails here.
    TFormValue v = Value(kMaxDepth);
    if (!v.IsInteger()) Fail({"entier attendu", "integer expected"});
    return v.Int;
  }

  TFormObject ReadObject(int depth) {
    CheckDepth(depth);
    TFormObject o;
    // The keyword itself is compared without regard to case. "object" sets no flag.
    std::string keyword = Ident(kObjectExpected);
    if (SameFormName(keyword, "inherited")) o.Flags |= ffInherited;
    if (SameFormName(keyword, "inline")) o.Flags |= ffInline;
    // In "object Button1: TButton" the first word is the name. Without a colon, as in "object
    // TButton", it is the class name.
    std::string first = Ident({"nom d'objet ou nom de classe attendu", "object name or class name expected"});
    if (Peek() == ':') {
      ++P;
      o.Name = first;
      o.ClassName = Ident({"nom de classe attendu", "class name expected"});
    } else {
      o.ClassName = first;
    }
    if (Peek() == '[') {
      ++P;
      int64_t position = Integer();
      if (position < INT32_MIN || position > INT32_MAX)
        Fail({"position de l'enfant hors limites", "child position out of range"});
      o.Position = int32_t(position);
      o.Flags |= ffChildPos;
      Expect(']');
    }
    // Reads members until "end". A word that is an object keyword starts a child one level deeper,
    // and any other word starts a property.
    for (;;) {
      std::string_view w = PeekWord();
      if (w.empty()) Fail({"propriété, objet ou \"end\" attendu", "property, object or \"end\" expected"});
      if (SameFormName(w, "end")) {
        P += w.size();
        return o;
      }
      if (IsObjectKeyword(w))
        o.Children.push_back(ReadObject(depth + 1));
      else
        o.Properties.push_back(Property(depth));
    }
  }

  TFormProperty Property(int depth) {
    TFormProperty p;
    p.Name = Ident({"nom de propriété attendu", "property name expected"});
    Expect('=');
    // The value counts one level below its property, so lists, collections and objects nested
    // inside each other all share the one kMaxDepth limit.
    p.Value = Value(depth + 1);
    return p;
  }

  TFormValue Value(int depth) {
    CheckDepth(depth);
    char c = Peek();
    // The first significant character picks the kind of value. Quote or # starts a string, and
    // minus, $ or a digit starts a number.
    if (c == '\'' || c == '#') return TFormValue::String(String());
    if (c == '-' || c == '$' || IsDigit(c)) return Number();
    if (c == '[') return Set();
    if (c == '(') {
      ++P;
      TFormValue v = TFormValue::List({});
      while (Peek() != ')') {
        if (P >= S.size()) Fail(kSignExpected, {")"});
        v.Items.push_back(Value(depth + 1));
      }
      ++P;
      return v;
    }
    if (c == '<') return Collection(depth);
    if (c == '{') return Binary();
    if (IsIdentStart(c)) {
      // "end" is never a value: taking it for one would turn a forgotten
      // value into a confusing error further down.
      if (SameFormName(PeekWord(), "end")) Fail(kValueExpected);
      std::string w = Ident(kValueExpected);
      if (SameFormName(w, "True")) return TFormValue::Boolean(true);
      if (SameFormName(w, "False")) return TFormValue::Boolean(false);
      if (SameFormName(w, "nil")) return TFormValue::Nil();
      // The keywords are matched without regard to case and become typed values. Any other word is
      // kept as an identifier, with its spelling kept as written.
      if (SameFormName(w, "Null")) return TFormValue();
      return TFormValue::Ident(w);
    }
    Fail(kValueExpected);
  }

  // Concatenates quoted parts and #codes, written next to each other or joined by "+". Quoted
  // bytes are copied as they are, so UTF-8 inside quotes is kept. Codes are decimal, or hex after
  // "#$".
  std::string String() {
    std::string out;
    uint32_t high = 0;  // first half of a surrogate pair given as two codes
    auto flushHigh = [&] {
      if (high) AppendUtf8(out, 0xFFFD);
      high = 0;
    };
    for (;;) {
      if (P < S.size() && S[P] == '\'') {
        flushHigh();
        for (++P;; ++P) {
          if (P >= S.size() || S[P] == '\n' || S[P] == '\r') Fail({"chaîne non terminée", "unterminated string"});
          if (S[P] == '\'') {
            if (P + 1 < S.size() && S[P + 1] == '\'') {
              out += '\'';
              ++P;
            } else {
              break;
            }
          } else {
            out += S[P];
          }
        }
        ++P;
      } else if (P < S.size() && S[P] == '#') {
        ++P;
        uint32_t code = 0;
        size_t start = P;
        bool hex = P < S.size() && S[P] == '$';
        if (hex) ++P, ++start;
        for (; P < S.size() && (hex ? HexDigit(S[P]) >= 0 : IsDigit(S[P])); ++P) {
          code = code * (hex ? 16 : 10) + uint32_t(hex ? HexDigit(S[P]) : S[P] - '0');
          // Checked after every digit, so a long run of digits fails before the code can overflow.
          if (code > 0x10FFFF) Fail({"code de caractère hors limites", "character code out of range"});
        }
        if (P == start) Fail({"code de caractère attendu après \"#\"", "character code expected after \"#\""});
        // A high surrogate code followed at once by a low one joins into a single code point:
        // #55357#56832 gives U+1F600. A lone half of a pair, or a high one followed by a quoted
        // part, becomes U+FFFD.
        if (high && code >= 0xDC00 && code <= 0xDFFF) {
          AppendUtf8(out, 0x10000 + ((high - 0xD800) << 10) + (code - 0xDC00));
          high = 0;
        } else {
          flushHigh();
          if (code >= 0xD800 && code <= 0xDBFF)
            high = code;
          else
            AppendUtf8(out, code >= 0xDC00 && code <= 0xDFFF ? 0xFFFD : code);
        }
      } else {
        // Parts follow each other directly, or are joined by "+" across blanks.
        size_t savedP = P;
        int savedLine = Line;
        if (Peek() == '+') {
          ++P;
          char next = Peek();
          if (next == '\'' || next == '#') continue;
          Fail({"chaîne attendue après \"+\"", "string expected after \"+\""});
        }
        // With no "+" the blanks skipped by Peek are given back. Line is restored with P, or the
        // newlines would be counted again when skipped later.
        P = savedP;
        Line = savedLine;
        break;
      }
    }
    flushHigh();
    return out;
  }

  TFormValue Number() {
    size_t start = P;
    bool negative = S[P] == '-';
    if (negative) ++P;
    // A $ number is hex. The check before each shift stops at the seventeenth digit, so at most 16
    // digits fill the 64 bits: -$FF gives -255, and $FFFFFFFFFFFFFFFF gives -1.
    if (P < S.size() && S[P] == '$') {
      ++P;
      uint64_t v = 0;
      size_t digits = P;
      for (; P < S.size() && HexDigit(S[P]) >= 0; ++P) {
        if (v >> 60) Fail(kIntegerOutOfRange);
        v = v * 16 + uint64_t(HexDigit(S[P]));
      }
      if (P == digits) Fail({"chiffres hexadécimaux attendus", "hexadecimal digits expected"});
      return TFormValue::Integer(int64_t(negative ? 0 - v : v));
    }
    size_t intStart = P;
    while (P < S.size() && IsDigit(S[P])) ++P;
    if (P == intStart) Fail({"nombre attendu", "number expected"});
    bool isFloat = false;
    if (P < S.size() && S[P] == '.') {
      isFloat = true;
      for (++P; P < S.size() && IsDigit(S[P]);) ++P;
    }
    if (P < S.size() && (S[P] == 'e' || S[P] == 'E')) {
      isFloat = true;
      ++P;
      if (P < S.size() && (S[P] == '+' || S[P] == '-')) ++P;
      size_t expStart = P;
      while (P < S.size() && IsDigit(S[P])) ++P;
      if (P == expStart) Fail({"exposant attendu", "exponent expected"});
    }
    std::string number(S.substr(start, P - start));
    // A trailing s, c or d (any case) is a suffix only when no identifier character follows it, so
    // "5cm" fails as malformed. The "| 0x20" lowercases the suffix.
    char suffix = 0;
    if (P < S.size() && std::string_view("sScCdD").find(S[P]) != std::string_view::npos &&
        (P + 1 >= S.size() || !IsIdentChar(S[P + 1])))
      suffix = char(S[P++] | 0x20);
    if (P < S.size() && IsIdentChar(S[P])) Fail({"nombre mal formé", "malformed number"});

    // Without a point or exponent, only the s and d suffixes make a float. "12" stays an integer,
    // and "150000c" becomes a currency with Int 150000, as WriteValue writes it.
    if (!isFloat && suffix != 's' && suffix != 'd') {
      int64_t i;
      auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), i);
      if (ec != std::errc() || end != number.data() + number.size()) Fail(kIntegerOutOfRange);
      return suffix == 'c' ? TFormValue::Currency(i) : TFormValue::Integer(i);
    }
    if (suffix == 's') {
      float f;
      auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), f);
      if (ec != std::errc()) Fail(kNumberOutOfRange);
      return TFormValue::Single(f);
    }
    // Read at the extended's full precision: "0.1" gives the ten bytes the
    // class library writes for it, not a double widened.
    long double d;
    auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), d);
    if (ec != std::errc()) Fail(kNumberOutOfRange);
    if (suffix == 'd') return TFormValue::Date(double(d));
    if (suffix == 'c') {
      // The negated comparison also rejects NaN. The bound keeps the result within what
      // std::llround can return as a 64-bit integer.
      if (!(std::fabs(d) < 9.2e18)) Fail({"montant monétaire hors limites", "currency out of range"});
      // A currency with a fraction or exponent is rounded to a whole number and kept, like the
      // integer form, as the value already scaled by 10000.
      return TFormValue::Currency(std::llround(d));
    }
    return TFormValue::Extended(d);
  }

  // "[]" gives an empty set. Otherwise, names are separated by commas.
  TFormValue Set() {
    ++P;
    TFormValue v = TFormValue::Set({});
    if (Peek() == ']') {
      ++P;
      return v;
    }
    for (;;) {
      v.Names.push_back(Ident({"élément d'ensemble attendu", "set element expected"}));
      char c = Peek();
      ++P;
      if (c == ']') return v;
      if (c != ',') {
        // Steps back so the message quotes the character that was neither a comma nor "]".
        --P;
        Fail({"\",\" ou \"]\" attendu", "\",\" or \"]\" expected"});
      }
    }
  }

  TFormValue Collection(int depth) {
    ++P;
    TFormValue v = TFormValue::MakeCollection({});
    // The end of the text never matches '>', because Peek returns '\0'. It then fails as a missing
    // "item".
    while (Peek() != '>') {
      std::string_view w = PeekWord();
      if (!SameFormName(w, "item")) Fail({"\"item\" ou \">\" attendu", "\"item\" or \">\" expected"});
      P += w.size();
      TFormCollectionItem item;
      if (Peek() == '[') {
        ++P;
        item.Order = Integer();
        Expect(']');
      }
      for (;;) {
        std::string_view w = PeekWord();
        if (w.empty()) Fail({"propriété ou \"end\" attendu", "property or \"end\" expected"});
        if (SameFormName(w, "end")) {
          P += w.size();
          break;
        }
        item.Properties.push_back(Property(depth + 1));
      }
      v.Collection.push_back(std::move(item));
    }
    ++P;
    return v;
  }

  // Reads pairs of hex digits until "}". Blanks may stand between pairs but not inside one, so an
  // odd number of digits fails.
  TFormValue Binary() {
    ++P;
    std::string bytes;
    for (;;) {
      char c = Peek();
      if (c == '}') {
        ++P;
        return TFormValue::Binary(std::move(bytes));
      }
      int hi = HexDigit(c);
      int lo = P + 1 < S.size() ? HexDigit(S[P + 1]) : -1;
      if (hi < 0 || lo < 0) Fail({"chiffres hexadécimaux ou \"}\" attendus", "hexadecimal digits or \"}\" expected"});
      bytes += char(hi << 4 | lo);
      P += 2;
    }
  }
};

}  // namespace

std::string WriteTextForm(const TFormObject& object) {
  std::string out;
  WriteObject(out, object, 0);
  return out;
}

// Decoding yields UTF-8 text for the reader, and every string and name in the resulting tree is
// UTF-8.
TFormObject ReadTextForm(std::string_view text) {
  std::string utf8 = DecodeText(text).Text;
  // Behind a UTF-8 byte order mark the rest is kept as it is, valid or not;
  // a text form is read whole as Windows-1252 then, like one without a mark.
  if (!IsValidUtf8(utf8)) utf8 = Cp1252ToUtf8(utf8);
  return TTextReader(utf8).ReadRoot();
}
