/*
 * Converts a registry file's text to a tree of keys and back. ParseRegistryText splits the text
 * into lines and reads each one with a LineReader. It makes keys through CreateRegKey and stores
 * values through TRegKey::SetValue, so a repeated value name keeps the first name's case and the
 * last data. Lines it cannot read stay in the tree where they were and are counted in TRegUnread.
 * RegistryText walks the same tree through WriteKey, escaping key names with EscapeKeyName, which
 * ParseKeyLine undoes through UnescapeKeyName.
 */
#include "platform/win/RegistryText.h"

#include <cstdio>
#include <optional>

namespace {

// The first line of every file we write; on reading it is not required, so a
// file a user wrote by hand loads as well.
constexpr std::string_view kFileHeader = "Kalder registry 1 (UTF-8)";

constexpr char kHexDigits[] = "0123456789abcdef";

// The value of one hex digit in either case, or -1, which every caller takes as "not hex".
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Two lowercase digits, high nibble first: 0xAB gives "ab".
void AppendHexByte(std::string& out, unsigned char c) {
  out += kHexDigits[c >> 4];
  out += kHexDigits[c & 15];
}

// Key names may hold anything but "\" (which separates them); what would end
// or confuse the "[...]" line, or break the line, is written as %XX.
std::string EscapeKeyName(std::string_view name) {
  std::string out;
  for (unsigned char c : name) {
    // '%' itself is escaped so that unescaping is unambiguous; bytes from 0x80 up pass through as
    // they are. For example, "a]b" becomes "a%5db".
    if (c == '%' || c == '[' || c == ']' || c < 0x20 || c == 0x7F) {
      out += '%';
      AppendHexByte(out, c);
    } else {
      out += char(c);
    }
  }
  return out;
}

std::optional<std::string> UnescapeKeyName(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '%') {
      out += s[i];
      continue;
    }
    // A '%' needs two characters after it: for "%4" at the end, i + 2 equals the size, and the
    // name is refused rather than read past the end.
    if (i + 2 >= s.size()) return std::nullopt;
    int hi = HexValue(s[i + 1]), lo = HexValue(s[i + 2]);
    // "%5C" would make a name that no path can reach.
    if (hi < 0 || lo < 0 || hi * 16 + lo == '\\') return std::nullopt;
    out += char(hi * 16 + lo);
    i += 2;
  }
  return out;
}

// Reads a line of the file piece by piece; every method returns false, rather
// than throwing, on what doesn't fit, so the caller just skips the line.
class LineReader {
public:
  explicit LineReader(std::string_view line) : s_(line) {}

  void SkipBlanks() {
    while (p_ < s_.size() && (s_[p_] == ' ' || s_[p_] == '\t')) ++p_;
  }
  bool AtEnd() {
    SkipBlanks();
    return p_ == s_.size();
  }
  bool Peek(char c) const { return p_ < s_.size() && s_[p_] == c; }
  bool Take(char c) {
    if (!Peek(c)) return false;
    ++p_;
    return true;
  }
  bool TakeWord(std::string_view word) {
    if (!StartsText(word, s_.substr(p_))) return false;
    p_ += word.size();
    return true;
  }
  std::string_view Rest() const { return s_.substr(p_); }

  bool Quoted(std::string& out) {
    std::optional<std::pair<std::string, size_t>> quoted = ReadQuotedText(s_.substr(p_));
    if (!quoted) return false;
    out += quoted->first;
    p_ += quoted->second;
    return true;
  }

  // At most eight hex digits, so the value fits in 32 bits; a ninth digit, or none at all, fails.
  // "0000000c" gives 12.
  bool Dword(uint32_t& out) {
    out = 0;
    size_t digits = 0;
    while (p_ < s_.size() && HexValue(s_[p_]) >= 0) {
      if (++digits > 8) return false;
      out = out * 16 + uint32_t(HexValue(s_[p_++]));
    }
    return digits > 0;
  }

  bool Bytes(std::string& out) {
    // An empty "hex:" is valid and gives empty data.
    if (AtEnd()) return true;
    while (true) {
      SkipBlanks();
      // Each byte is exactly two digits, with commas between bytes and blanks allowed around them:
      // "01, ab,ff" gives three bytes, while a trailing comma or a lone digit fails.
      if (p_ + 2 > s_.size()) return false;
      int hi = HexValue(s_[p_]), lo = HexValue(s_[p_ + 1]);
      if (hi < 0 || lo < 0) return false;
      out += char(hi * 16 + lo);
      p_ += 2;
      SkipBlanks();
      if (!Take(',')) return true;
    }
  }

private:
  std::string_view s_;
  size_t p_ = 0;
};

std::optional<TRegPath> ParseKeyLine(LineReader& r) {
  // The '[' is known to be there (IsKeyLine checked). The path runs up to the first ']', and only
  // blanks may follow it.
  r.Take('[');
  std::string_view rest = r.Rest();
  size_t close = rest.find(']');
  if (close == std::string_view::npos) return std::nullopt;
  std::string_view inside = rest.substr(0, close);
  LineReader after(rest.substr(close + 1));
  if (!after.AtEnd()) return std::nullopt;
  TRegPath path;
  // Empty parts are skipped, so "[]" is the root and a leading, trailing or doubled "\" changes
  // nothing; one badly escaped part rejects the whole line.
  for (const std::string& part : SplitString(inside, '\\')) {
    if (part.empty()) continue;
    std::optional<std::string> name = UnescapeKeyName(part);
    if (!name) return std::nullopt;
    path.push_back(std::move(*name));
  }
  return path;
}

std::optional<TRegValue> ParseValueLine(LineReader& r) {
  TRegValue v;
  // The name is '@' for the default value, or else a quoted text appended to the still-empty name.
  if (!r.Take('@') && !r.Quoted(v.name)) return std::nullopt;
  r.SkipBlanks();
  if (!r.Take('=')) return std::nullopt;
  r.SkipBlanks();
  bool ok;
  // What follows '=' chooses the type: a quote, "dword:" or "hex:". Anything else, or anything
  // left after the data, rejects the line.
  if (r.Peek('"')) {
    v.type = TRegDataType::rdString;
    ok = r.Quoted(v.text);
  } else if (r.TakeWord("dword:")) {
    v.type = TRegDataType::rdInteger;
    ok = r.Dword(v.number);
  } else if (r.TakeWord("hex:")) {
    v.type = TRegDataType::rdBinary;
    ok = r.Bytes(v.text);
  } else {
    ok = false;
  }
  if (!ok || !r.AtEnd()) return std::nullopt;
  return v;
}

// Writes the key line, then its lines in order (kept ones unchanged), then the kept lines after a
// damaged key line, then each child recursively, its escaped name joined to the path with "\", in
// the map's order.
void WriteKey(std::string& out, const TRegKey& key, const std::string& escapedPath) {
  out += "\n[" + escapedPath + "]\n";
  for (const TRegLine& line : key.lines) {
    if (line.kept) {
      out += line.text + '\n';
      continue;
    }
    const TRegValue& v = line.value;
    // The empty name is written as '@', which ParseValueLine reads back as the default value.
    out += v.name.empty() ? std::string("@") : QuoteText(v.name);
    out += '=';
    switch (v.type) {
      case TRegDataType::rdInteger: {
        char digits[9];
        // Eight digits plus the terminating NUL fill the nine-byte buffer; 12 is written as
        // "0000000c".
        std::snprintf(digits, sizeof digits, "%08x", unsigned(v.number));
        out += "dword:";
        out += digits;
        break;
      }
      case TRegDataType::rdBinary:
        out += "hex:";
        for (size_t i = 0; i < v.text.size(); ++i) {
          // Bytes are joined by commas with no blanks: "\x01\xab" is written as 01,ab.
          if (i) out += ',';
          AppendHexByte(out, static_cast<unsigned char>(v.text[i]));
        }
        break;
      default:
        out += QuoteText(v.text);
    }
    out += '\n';
  }
  for (const std::string& line : key.after) out += line + '\n';
  for (const auto& [name, child] : key.children) {
    std::string path = escapedPath.empty() ? EscapeKeyName(name) : escapedPath + "\\" + EscapeKeyName(name);
    WriteKey(out, *child, path);
  }
}

// Called after AtEnd has skipped leading blanks, so an indented key line still counts.
bool IsKeyLine(LineReader& r) { return r.Peek('['); }

}  // namespace

const TRegValue* TRegKey::FindValue(std::string_view name) const {
  for (const TRegLine& line : lines)
    if (!line.kept && SameText(line.value.name, name)) return &line.value;
  return nullptr;
}

// Returns false when the stored value has the same type, text and number, leaving the key
// unchanged.
bool TRegKey::SetValue(TRegValue v) {
  for (TRegLine& line : lines) {
    if (line.kept || !SameText(line.value.name, v.name)) continue;
    if (line.value.SameData(v)) return false;
    // The stored name keeps its case: writing "count" over "Count" leaves "Count".
    v.name = std::move(line.value.name);
    line.value = std::move(v);
    return true;
  }
  // A new name goes at the end of the key's lines, after any kept lines.
  lines.push_back(TRegLine{false, {}, std::move(v)});
  return true;
}

// Only the first match is removed. SetValue never adds a second value under a matching name, so
// there is at most one.
bool TRegKey::DeleteValue(std::string_view name) {
  for (auto it = lines.begin(); it != lines.end(); ++it) {
    if (!it->kept && SameText(it->value.name, name)) {
      lines.erase(it);
      return true;
    }
  }
  return false;
}

std::vector<std::string> TRegKey::ValueNames() const {
  std::vector<std::string> names;
  for (const TRegLine& line : lines)
    if (!line.kept) names.push_back(line.value.name);
  return names;
}

const TRegKey* FindRegKey(const TRegKey& root, const TRegPath& path) {
  const TRegKey* k = &root;
  for (const std::string& name : path) {
    auto it = k->children.find(name);
    if (it == k->children.end()) return nullptr;
    k = it->second.get();
  }
  return k;
}

TRegKey* FindRegKey(TRegKey& root, const TRegPath& path) {
  // Reuses the const lookup; since root is non-const here, the key found may be changed.
  return const_cast<TRegKey*>(FindRegKey(std::as_const(root), path));
}

std::pair<TRegKey*, bool> CreateRegKey(TRegKey& root, const TRegPath& path) {
  TRegKey* k = &root;
  bool created = false;
  for (const std::string& name : path) {
    // operator[] inserts an empty pointer for a missing name, which is filled just below. An empty
    // path returns the root with false.
    auto& child = k->children[name];
    if (!child) {
      child = std::make_unique<TRegKey>();
      created = true;
    }
    k = child.get();
  }
  return {k, created};
}

TRegTree ParseRegistryText(std::string_view text, TRegUnread* unread) {
  TRegTree tree;
  TRegKey* key = nullptr;        // the key the lines go to
  bool damagedKey = false;       // since the last key line, which was damaged
  int number = 0;
  bool first = true;
  for (const std::string& raw : SplitString(text, '\n')) {
    // Line numbers count every line from 1, blank ones included.
    ++number;
    std::string_view line = raw;
    while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    LineReader r(line);
    // Blank lines are dropped and are not written back.
    if (r.AtEnd()) continue;
    // The header is skipped only when it is the first non-blank line; the exchange clears `first`
    // on that line whatever it holds.
    if (std::exchange(first, false) && line == kFileHeader) continue;
    bool comment = r.Peek(';');
    std::optional<TRegValue> value;
    if (!comment && IsKeyLine(r)) {
      // A repeated key line reopens the same key, so its values merge with the earlier ones.
      if (std::optional<TRegPath> path = ParseKeyLine(r)) {
        key = CreateRegKey(tree.root, *path).first;
        damagedKey = false;
        continue;
      }
      // The previous key stays current: this line, and every line up to the next good key line,
      // goes to that key's `after`, or to `before` when no key was read yet.
      damagedKey = true;
    } else if (!comment && key && !damagedKey) {
      value = ParseValueLine(r);
    }
    if (value) {
      key->SetValue(std::move(*value));
      continue;
    }
    // Kept as it stands, where it stands.
    if (!key)
      tree.before.emplace_back(line);
    else if (damagedKey)
      key->after.emplace_back(line);
    else
      key->lines.push_back(TRegLine{true, std::string(line), {}});
    // Comments are kept but not counted as unread; only the first unread line's number and text
    // are recorded.
    if (comment || !unread) continue;
    if (unread->count++ == 0) {
      unread->firstLine = number;
      unread->first = std::string(line);
    }
  }
  return tree;
}

std::string RegistryText(const TRegTree& tree) {
  // Always starts with the header, which ParseRegistryText skips when it reads the text back.
  std::string out(kFileHeader);
  out += '\n';
  for (const std::string& line : tree.before) out += line + '\n';
  // The root key's own values go under "[]"; every other key is written, even
  // an empty one, so keys created on purpose survive the round trip.
  const TRegKey& root = tree.root;
  // The root's values are copied into a key without children, because WriteKey would otherwise
  // write every child here and again just below.
  if (!root.lines.empty() || !root.after.empty()) {
    TRegKey values;
    values.lines = root.lines;
    values.after = root.after;
    WriteKey(out, values, "");
  }
  for (const auto& [name, child] : root.children) WriteKey(out, *child, EscapeKeyName(name));
  return out;
}
