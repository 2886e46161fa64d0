#include "IniFiles.h"

#include <cstring>
#include <utility>

#include "platform/rtl/Files.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/StringLists.h"

namespace {

bool IsBlank(char c) { return (unsigned char)c <= ' '; }

std::string_view TrimView(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

bool ParseHeader(std::string_view line, std::string_view& name) {
  std::string_view t = TrimView(line);
  if (t.size() < 2 || t.front() != '[' || t.back() != ']') return false;
  name = TrimView(t.substr(1, t.size() - 2));
  return true;
}

// Splits a key line; false for comments and lines without "=".
bool ParseKey(std::string_view line, std::string_view& key, size_t& eq) {
  std::string_view t = TrimView(line);
  if (!t.empty() && t.front() == ';') return false;
  eq = line.find('=');
  if (eq == std::string_view::npos) return false;
  key = TrimView(line.substr(0, eq));
  return true;
}

// Where the line from p ends ("\r" or "\n"), or npos: two memchr scans
// rather than a test of every character against both.
size_t LineEnd(std::string_view text, size_t p) {
  const char* debut = text.data() + p;
  size_t reste = text.size() - p;
  const void* lf = std::memchr(debut, '\n', reste);
  size_t jusque = lf ? size_t(static_cast<const char*>(lf) - debut) : reste;
  const void* cr = std::memchr(debut, '\r', jusque);
  if (cr) return p + size_t(static_cast<const char*>(cr) - debut);
  return lf ? p + jusque : std::string_view::npos;
}

std::string_view ValueOf(std::string_view line) {
  return TrimView(line.substr(line.find('=') + 1));
}

}  // namespace

TMemIniFile::TMemIniFile(const std::string& fileName) : fileName_(fileName) { Load(); }

TMemIniFile::TMemIniFile(const std::string& fileName, std::string_view bytes) : fileName_(fileName) {
  existed_ = true;
  LoadBytes(bytes);
}

void TMemIniFile::Load() {
  std::optional<std::string> bytes = ReadFileBytes(fileName_);
  existed_ = FileExists(fileName_);
  if (!bytes) {
    eol_ = "\n";
    encoding_ = TTextEncoding::Utf8;
    Clear();
    return;
  }
  LoadBytes(*bytes);
}

void TMemIniFile::LoadBytes(std::string_view bytes) {
  eol_ = "\n";
  TDecodedText decoded = DecodeText(bytes);
  encoding_ = decoded.Encoding;
  Parse(decoded.Text);
}

void TMemIniFile::Parse(std::string_view text) {
  Clear();
  size_t crlf = 0, lf = 0, cr = 0;
  std::vector<Line>* into = &preamble_;
  size_t p = 0;
  while (p < text.size()) {
    Line line;
    size_t q = LineEnd(text, p);
    if (q == std::string_view::npos) {
      line.text = text.substr(p);
      p = text.size();
    } else {
      line.text = text.substr(p, q - p);
      if (text[q] == '\r' && q + 1 < text.size() && text[q + 1] == '\n') {
        line.eol = "\r\n";
        ++crlf;
      } else {
        line.eol = text[q];
        ++(text[q] == '\n' ? lf : cr);
      }
      p = q + line.eol.size();
    }
    std::string_view name;
    if (ParseHeader(line.text, name)) {
      sections_.push_back(Section{std::string(name), {}, {}});
      into = &sections_.back().lines;
    }
    into->push_back(std::move(line));
  }
  // A text without any line end keeps the line end used so far.
  if (crlf + lf + cr > 0) eol_ = crlf >= lf && crlf >= cr ? "\r\n" : lf >= cr ? "\n" : "\r";
  for (Section& s : sections_) IndexKeys(s);
  IndexSections();
}

void TMemIniFile::IndexKeys(Section& section) {
  section.keys.clear();
  section.keys.reserve(section.lines.size());
  for (size_t i = 1; i < section.lines.size(); ++i) {
    std::string_view key;
    size_t eq;
    if (ParseKey(section.lines[i].text, key, eq)) section.keys.emplace(std::string(key), i);
  }
}

void TMemIniFile::IndexSections() {
  sectionIndex_.clear();
  for (size_t i = 0; i < sections_.size(); ++i) sectionIndex_.emplace(sections_[i].name, i);
}

const TMemIniFile::Section* TMemIniFile::FindSection(std::string_view name) const {
  auto it = sectionIndex_.find(name);
  return it == sectionIndex_.end() ? nullptr : &sections_[it->second];
}

TMemIniFile::Section* TMemIniFile::FindSection(std::string_view name) {
  return const_cast<Section*>(std::as_const(*this).FindSection(name));
}

TMemIniFile::Line* TMemIniFile::LastLine() {
  if (!sections_.empty()) return &sections_.back().lines.back();
  return preamble_.empty() ? nullptr : &preamble_.back();
}

void TMemIniFile::AllowText(std::string_view text) {
  std::string bytes;
  if (encoding_ == TTextEncoding::Windows1252 && !Utf8ToCp1252(text, bytes)) encoding_ = TTextEncoding::Utf8;
}

TMemIniFile::Section& TMemIniFile::AppendSection(std::string_view name) {
  // The new header takes over the end of the file: when the file did not end
  // with a line end, the new last line does not either.
  std::string headerEol = eol_;
  if (Line* last = LastLine()) {
    if (last->eol.empty()) {
      last->eol = eol_;
      headerEol.clear();
    }
    if (!TrimView(last->text).empty()) {
      std::vector<Line>& tail = sections_.empty() ? preamble_ : sections_.back().lines;
      tail.push_back(Line{std::string(), eol_});
    }
  }
  std::string header = "[" + std::string(name) + "]";
  sections_.push_back(Section{std::string(name), {Line{header, headerEol}}, {}});
  sectionIndex_.emplace(std::string(name), sections_.size() - 1);
  return sections_.back();
}

void TMemIniFile::InsertLine(Section& section, size_t pos, std::string text) {
  Line line{std::move(text), eol_};
  Line& before = section.lines[pos - 1];
  if (before.eol.empty()) {  // the last line of a file without a final line end
    before.eol = eol_;
    line.eol.clear();
  }
  section.lines.insert(section.lines.begin() + ptrdiff_t(pos), std::move(line));
}

std::optional<std::string_view> TMemIniFile::ReadValue(std::string_view section, std::string_view ident) const {
  if (const Section* s = FindSection(section)) {
    auto it = s->keys.find(ident);
    if (it != s->keys.end()) return ValueOf(s->lines[it->second].text);
  }
  return std::nullopt;
}

std::string TMemIniFile::ReadString(std::string_view section, std::string_view ident, std::string_view def) const {
  return std::string(ReadValue(section, ident).value_or(def));
}

void TMemIniFile::WriteString(std::string_view section, std::string_view ident, std::string_view value) {
  Section* s = FindSection(section);
  if (s) {
    auto it = s->keys.find(ident);
    if (it != s->keys.end()) {
      AllowText(value);
      // Everything but the value stays: key, its spacing, blanks after "=".
      std::string& text = s->lines[it->second].text;
      size_t begin = text.find('=') + 1;
      while (begin < text.size() && IsBlank(text[begin])) ++begin;
      size_t end = text.size();
      while (end > begin && IsBlank(text[end - 1])) --end;
      text.replace(begin, end - begin, value);
      return;
    }
  } else {
    AllowText(section);
    s = &AppendSection(section);
  }
  AllowText(ident);
  AllowText(value);
  // After the last key line, so the blank lines and comments that end the
  // section (often the heading of the next one) stay where they are. No key
  // line follows, so no index of the section moves.
  size_t pos = s->lines.size();
  while (pos > 1) {
    std::string_view key;
    size_t eq;
    if (ParseKey(s->lines[pos - 1].text, key, eq)) break;
    --pos;
  }
  InsertLine(*s, pos, std::string(ident) + "=" + std::string(value));
  s->keys.emplace(std::string(TrimView(ident)), pos);
}

int TMemIniFile::ReadInteger(std::string_view section, std::string_view ident, int def) const {
  return StrToIntDef(ReadString(section, ident, ""), def);
}

void TMemIniFile::WriteInteger(std::string_view section, std::string_view ident, int value) {
  WriteString(section, ident, IntToStr(value));
}

bool TMemIniFile::ReadBool(std::string_view section, std::string_view ident, bool def) const {
  return ReadInteger(section, ident, def ? 1 : 0) != 0;
}

void TMemIniFile::WriteBool(std::string_view section, std::string_view ident, bool value) {
  WriteString(section, ident, value ? "1" : "0");
}

void TMemIniFile::ReadSection(std::string_view section, TStringList& list) const {
  list.Clear();
  const Section* s = FindSection(section);
  if (!s) return;
  for (size_t i = 1; i < s->lines.size(); ++i) {
    std::string_view key;
    size_t eq;
    if (ParseKey(s->lines[i].text, key, eq)) list.Add(std::string(key));
  }
}

void TMemIniFile::ReadSections(TStringList& list) const {
  list.Clear();
  for (size_t i = 0; i < sections_.size(); ++i)
    if (sectionIndex_.at(sections_[i].name) == i) list.Add(sections_[i].name);
}

void TMemIniFile::ReadSectionValues(std::string_view section, TStringList& list) const {
  list.Clear();
  const Section* s = FindSection(section);
  if (!s) return;
  for (size_t i = 1; i < s->lines.size(); ++i) {
    std::string_view key;
    size_t eq;
    const std::string& text = s->lines[i].text;
    if (ParseKey(text, key, eq)) list.Add(std::string(key) + "=" + std::string(ValueOf(text)));
  }
}

bool TMemIniFile::SectionExists(std::string_view section) const { return FindSection(section) != nullptr; }

bool TMemIniFile::ValueExists(std::string_view section, std::string_view ident) const {
  const Section* s = FindSection(section);
  return s && s->keys.find(ident) != s->keys.end();
}

void TMemIniFile::EraseSection(std::string_view section) {
  if (!FindSection(section)) return;
  bool openEnd = LastLine()->eol.empty();
  std::erase_if(sections_, [&](const Section& s) { return SameText(s.name, section); });
  IndexSections();
  if (Line* last = LastLine(); last && openEnd) last->eol.clear();
}

void TMemIniFile::DeleteKey(std::string_view section, std::string_view ident) {
  Section* s = FindSection(section);
  if (!s || s->keys.find(ident) == s->keys.end()) return;
  bool openEnd = s->lines.back().eol.empty();
  std::vector<Line> kept;
  kept.reserve(s->lines.size());
  for (size_t i = 0; i < s->lines.size(); ++i) {
    std::string_view key;
    size_t eq;
    if (i > 0 && ParseKey(s->lines[i].text, key, eq) && SameText(key, ident)) continue;
    kept.push_back(std::move(s->lines[i]));
  }
  s->lines = std::move(kept);
  if (openEnd) s->lines.back().eol.clear();
  IndexKeys(*s);
}

void TMemIniFile::Clear() {
  preamble_.clear();
  sections_.clear();
  sectionIndex_.clear();
}

void TMemIniFile::GetStrings(TStringList& list) const {
  list.Clear();
  for (const Line& line : preamble_) list.Add(line.text);
  for (const Section& s : sections_)
    for (const Line& line : s.lines) list.Add(line.text);
}

void TMemIniFile::SetStrings(const TStringList& list) {
  Line* last = LastLine();
  bool finalEol = !last || !last->eol.empty();
  std::string text;
  for (int i = 0; i < list.Count(); ++i) {
    text += list[i];
    if (i + 1 < list.Count() || finalEol) text += eol_;
  }
  AllowText(text);
  Parse(text);
}

std::string TMemIniFile::Text() const {
  size_t size = 0;
  auto measure = [&](const std::vector<Line>& lines) {
    for (const Line& line : lines) size += line.text.size() + line.eol.size();
  };
  measure(preamble_);
  for (const Section& s : sections_) measure(s.lines);
  std::string text;
  text.reserve(size);
  auto append = [&](const std::vector<Line>& lines) {
    for (const Line& line : lines) {
      text += line.text;
      text += line.eol;
    }
  };
  append(preamble_);
  for (const Section& s : sections_) append(s.lines);
  return text;
}

std::string TMemIniFile::EncodedBytes() const {
  TTextEncoding encoding = encoding_;
  return EncodeText(Text(), encoding);
}

void TMemIniFile::UpdateFile() {
  WriteFileAtomic(fileName_, EncodedBytes());
  existed_ = true;
}

void TMemIniFile::Rename(const std::string& newName, bool reload) {
  fileName_ = newName;
  if (reload) Load();
}
