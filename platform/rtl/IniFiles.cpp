#include "IniFiles.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/rtl/Files.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/StringLists.h"

namespace {

// Every byte up to the space counts as blank, control characters included; bytes of UTF-8
// sequences are all above it.
bool IsBlank(char c) { return (unsigned char)c <= ' '; }

std::string_view TrimView(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

bool ParseHeader(std::string_view line, std::string_view& name) {
  std::string_view t = TrimView(line);
  // For example "[ Main ]" gives the name "Main"; a lone "[" is too short.
  if (t.size() < 2 || t.front() != '[' || t.back() != ']') return false;
  name = TrimView(t.substr(1, t.size() - 2));
  return true;
}

// Where the line from p ends ("\r" or "\n"), or npos: two memchr scans
// rather than a test of every character against both.
size_t LineEnd(std::string_view text, size_t p) {
  const char* debut = text.data() + p;
  size_t reste = text.size() - p;
  // The \r is sought only before the first \n: for "a\rb\n" the \n is at 3, and the \r at 1 is
  // returned. A \r\n pair returns its \r, which Parse then recognises.
  const void* lf = std::memchr(debut, '\n', reste);
  size_t jusque = lf ? size_t(static_cast<const char*>(lf) - debut) : reste;
  const void* cr = std::memchr(debut, '\r', jusque);
  if (cr) return p + size_t(static_cast<const char*>(cr) - debut);
  return lf ? p + jusque : std::string_view::npos;
}

std::string_view ValueOf(std::string_view line) {
  return TrimView(line.substr(line.find('=') + 1));
}

constexpr std::string_view kEolText[] = {"", "\n", "\r\n", "\r"};

// The hash of a key in a section's index. Keys that differ only by their
// last character - rows "0", "1"... "9", "10"... - land in neighbouring
// slots, so reading or writing keys in that order walks the index instead of
// jumping across it. Like TextHash, only the ASCII characters count, folded,
// so keys equal but for case hash the same.
uint32_t KeyHash(std::string_view key) {
  // Every folded ASCII character but the last is mixed in, each one step late; the last is held
  // back and added after the final mix, so "Row1" and "Row2" get hashes one apart.
  uint64_t h = 1469598103934665603ull;
  unsigned last = 0;
  for (char c : key) {
    unsigned b = (unsigned char)c;
    if (b >= 0x80) continue;
    if (b >= 'A' && b <= 'Z') b += 32;
    h = (h ^ last) * 1099511628211ull;
    last = b;
  }
  h ^= h >> 29;
  return uint32_t(h * 0x9E3779B97F4A7C15ull >> 32) + last;
}

}  // namespace

TMemIniFile::TMemIniFile(const std::string& fileName) : fileName_(fileName) { Load(); }

TMemIniFile::TMemIniFile(const std::string& fileName, std::string_view bytes) : fileName_(fileName) {
  // Bytes given directly count as an existing file, whatever is on disk.
  existed_ = true;
  LoadBytes(std::string(bytes));
}

void TMemIniFile::Load() {
  std::optional<std::string> bytes = ReadFileBytes(fileName_);
  existed_ = FileExists(fileName_);
  if (!bytes) {
    // Nothing readable gives an empty text with LF line ends in UTF-8.
    eol_ = kLf;
    encoding_ = TTextEncoding::Utf8;
    Clear();
    return;
  }
  LoadBytes(std::move(*bytes));
}

void TMemIniFile::LoadBytes(std::string&& bytes) {
  // Reset first, as Parse keeps the line end it has when the text holds none.
  eol_ = kLf;
  TDecodedText decoded = DecodeText(std::move(bytes));
  encoding_ = decoded.Encoding;
  Parse(std::move(decoded.Text));
}

namespace {

// Where the "=" of a key line is; npos for comments and lines without one.
size_t KeyEq(std::string_view line) {
  size_t p = 0;
  while (p < line.size() && IsBlank(line[p])) ++p;
  // A ";" first makes the line a comment, even with a "=" after it.
  if (p < line.size() && line[p] == ';') return std::string_view::npos;
  return line.find('=', p);
}

}  // namespace

void TMemIniFile::Parse(std::string&& whole) {
  Clear();
  // The whole text becomes block 0, so each parsed line's offset is simply its position in the
  // file.
  blocks_.push_back(std::move(whole));
  std::string_view text = blocks_[0];
  used_ = text.size();
  size_t count[4] = {};
  // Lines before the first header go to the preamble and are never keys.
  std::vector<Line>* into = &preamble_;
  size_t p = 0;
  while (p < text.size()) {
    Line line{p, kNoEol, 0, 0, kNoKey};
    size_t q = LineEnd(text, p);
    if (q == std::string_view::npos) {
      q = text.size();
      p = q;
    } else if (text[q] == '\r' && q + 1 < text.size() && text[q + 1] == '\n') {
      line.eol = kCrLf;
      p = q + 2;
    } else {
      line.eol = text[q] == '\n' ? kLf : kCr;
      p = q + 1;
    }
    // A last line without a line end counts under kNoEol, which the vote below ignores.
    ++count[line.eol];
    line.size = uint32_t(q - line.offset);
    std::string_view lineText = text.substr(line.offset, line.size);
    std::string_view name;
    if (ParseHeader(lineText, name)) {
      sections_.push_back(Section{std::string(name), {}, {}, 0});
      into = &sections_.back().lines;
    } else if (into != &preamble_) {
      size_t eq = KeyEq(lineText);
      if (eq != std::string_view::npos) line.eq = uint32_t(eq);
    }
    into->push_back(line);
  }
  // A text without any line end keeps the line end used so far.
  size_t crlf = count[kCrLf], lf = count[kLf], cr = count[kCr];
  // The most used line end wins, ties going to CRLF, then LF: 3 CRLF and 3 LF give CRLF.
  if (crlf + lf + cr > 0) eol_ = crlf >= lf && crlf >= cr ? kCrLf : lf >= cr ? kLf : kCr;
  for (Section& s : sections_) IndexKeys(s);
  IndexSections();
}

std::string_view TMemIniFile::KeyOf(const Line& line) const {
  return TrimView(TextOf(line).substr(0, line.eq));
}

uint32_t TMemIniFile::FindKey(const Section& section, std::string_view key) const {
  if (section.table.empty()) return 0;
  uint32_t hash = KeyHash(key);
  size_t mask = section.table.size() - 1;
  for (size_t i = hash & mask;; i = (i + 1) & mask) {
    const Slot& slot = section.table[i];
    if (slot.line == 0) return 0;
    if (slot.hash == hash && TextEqual{}(KeyOf(section.lines[slot.line]), key)) return slot.line;
  }
}

void TMemIniFile::AddKey(Section& section, uint32_t line) {
  // Grows before the table would be more than half full: with 16 slots the ninth key doubles it to
  // 32. The slots are placed again from their stored hashes.
  if ((section.keys + 1) * 2 > section.table.size()) {
    std::vector<Slot> old(std::max<size_t>(16, section.table.size() * 2));
    old.swap(section.table);
    size_t mask = section.table.size() - 1;
    for (const Slot& slot : old) {
      if (slot.line == 0) continue;
      size_t i = slot.hash & mask;
      while (section.table[i].line != 0) i = (i + 1) & mask;
      section.table[i] = slot;
    }
  }
  std::string_view key = KeyOf(section.lines[line]);
  uint32_t hash = KeyHash(key);
  size_t mask = section.table.size() - 1;
  size_t i = hash & mask;
  for (; section.table[i].line != 0; i = (i + 1) & mask) {
    const Slot& slot = section.table[i];
    // A key already indexed keeps its first line; this later duplicate stays unindexed, and
    // FindKey never returns it.
    if (slot.hash == hash && TextEqual{}(KeyOf(section.lines[slot.line]), key)) return;
  }
  section.table[i] = Slot{hash, line};
  // indexed lets ReadValue's hint path trust this line as the one FindKey would return for its
  // key.
  section.lines[line].indexed = 1;
  ++section.keys;
}

void TMemIniFile::IndexKeys(Section& section) {
  section.table.clear();
  section.keys = 0;
  size_t keys = 0;
  for (size_t i = 1; i < section.lines.size(); ++i) keys += section.lines[i].eq != kNoKey;
  // Sized for all key lines at once, so AddKey does not grow it here: 20 keys give 64 slots, the
  // first power of two from 16 reaching 40.
  size_t size = 16;
  while (size < keys * 2) size *= 2;
  section.table.resize(keys ? size : 0);
  for (Line& line : section.lines) line.indexed = 0;
  for (size_t i = 1; i < section.lines.size(); ++i)
    if (section.lines[i].eq != kNoKey) AddKey(section, uint32_t(i));
}

void TMemIniFile::IndexSections() {
  // Sections may have moved, so every TKeyHint taken before no longer matches layout_.
  ++layout_;
  sectionIndex_.clear();
  // emplace keeps the first section of a name when several share it, and that one is found.
  for (size_t i = 0; i < sections_.size(); ++i) sectionIndex_.emplace(sections_[i].name, i);
}

TMemIniFile::Line TMemIniFile::NewLine(std::string_view a, std::string_view b, std::string_view c) {
  // Its line end follows its text, so that Text() copies runs of lines whole.
  std::string_view eol = kEolText[eol_];
  size_t size = a.size() + b.size() + c.size();
  // A new block is started when the last one's reserved room cannot take the text and its line
  // end.
  if (blocks_.empty() || blocks_.back().capacity() - blocks_.back().size() < size + eol.size()) {
    // Each new block as large as the text so far, within bounds: few blocks
    // for a large file, little room unused for a small one.
    std::string block;
    // Example: with 100000 bytes in use, a new block reserves 100000; in an empty file it reserves
    // 256, unless the line needs more.
    block.reserve(std::max(size + eol.size(), std::clamp<size_t>(used_, 256, size_t(1) << 24)));
    blocks_.push_back(std::move(block));
  }
  std::string& block = blocks_.back();
  Line line{uint64_t(blocks_.size() - 1) << kBlockBits | block.size(), eol_, 0, uint32_t(size), kNoKey};
  block.append(a).append(b).append(c).append(eol);
  used_ += size;
  size_t eq = KeyEq(TextOf(line));
  if (eq != std::string_view::npos) line.eq = uint32_t(eq);
  return line;
}

void TMemIniFile::Compact() {
  // Rewrites only once at least 4096 bytes are unused and they are at least the bytes in use, so
  // the cost is spread over many writes.
  if (unused_ < 4096 || unused_ < used_) return;
  std::string text;
  text.reserve(used_ + used_ / 8);
  auto move = [&](std::vector<Line>& lines) {
    for (Line& line : lines) {
      size_t offset = text.size();
      // Each line is copied with its own line end, so Text() can again copy runs whole; all the
      // new offsets fall in block 0.
      text.append(TextOf(line)).append(kEolText[line.eol]);
      line.offset = offset;
    }
  };
  move(preamble_);
  for (Section& s : sections_) move(s.lines);
  blocks_.clear();
  blocks_.push_back(std::move(text));
  unused_ = 0;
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
  // Switches the file to UTF-8 as soon as written text has a character Windows-1252 lacks; the
  // converted bytes are discarded.
  if (encoding_ == TTextEncoding::Windows1252 && !Utf8ToCp1252(text, bytes)) encoding_ = TTextEncoding::Utf8;
}

TMemIniFile::Section& TMemIniFile::AppendSection(std::string_view name) {
  // The new header takes over the end of the file: when the file did not end
  // with a line end, the new last line does not either.
  Eol headerEol = eol_;
  if (Line* last = LastLine()) {
    bool blank = TrimView(TextOf(*last)).empty();
    if (last->eol == kNoEol) {
      last->eol = eol_;
      headerEol = kNoEol;
    }
    // A blank line is put between a non-blank last line and the new header.
    if (!blank) {
      std::vector<Line>& tail = sections_.empty() ? preamble_ : sections_.back().lines;
      tail.push_back(Line{0, eol_, 0, 0, kNoKey});
    }
  }
  Line header = NewLine("[", name, "]");
  // A name holding "=" would otherwise make the header look like a key.
  header.eq = kNoKey;
  header.eol = headerEol;
  sections_.push_back(Section{std::string(name), {header}, {}, 0});
  // Appending at the end moves no section, so layout_ stays and hints still hold.
  sectionIndex_.emplace(std::string(name), sections_.size() - 1);
  return sections_.back();
}

void TMemIniFile::InsertLine(Section& section, size_t pos, Line line) {
  Line& before = section.lines[pos - 1];
  if (before.eol == kNoEol) {  // the last line of a file without a final line end
    before.eol = eol_;
    line.eol = kNoEol;
  }
  section.lines.insert(section.lines.begin() + ptrdiff_t(pos), line);
}

std::optional<std::string_view> TMemIniFile::ReadValue(std::string_view section, std::string_view ident) const {
  if (const Section* s = FindSection(section))
    if (uint32_t line = FindKey(*s, ident)) return ValueOf(TextOf(s->lines[line]));
  return std::nullopt;
}

std::optional<std::string_view> TMemIniFile::ReadValue(std::string_view section, std::string_view ident,
                                                      TKeyHint& hint) const {
  // The hint's section while no section has moved and the name is the same:
  // the first of its name still, as sections are only added at the end.
  size_t index = hint.section;
  bool same = hint.layout == layout_ && index < sections_.size() && TextEqual{}(sections_[index].name, section);
  if (!same) {
    auto it = sectionIndex_.find(section);
    if (it == sectionIndex_.end()) return std::nullopt;
    index = it->second;
  }
  const Section& s = sections_[index];
  // Keys read in file order make the line after the last hit the likely one. It is taken when
  // indexed and of this key; otherwise FindKey searches.
  uint32_t line = hint.line + 1;
  bool next = same && line < s.lines.size() && s.lines[line].indexed && TextEqual{}(KeyOf(s.lines[line]), ident);
  if (!next) line = FindKey(s, ident);
  if (!line) return std::nullopt;
  hint = TKeyHint{index, line, layout_};
  return ValueOf(TextOf(s.lines[line]));
}

std::string TMemIniFile::ReadString(std::string_view section, std::string_view ident, std::string_view def) const {
  return std::string(ReadValue(section, ident).value_or(def));
}

void TMemIniFile::WriteString(std::string_view section, std::string_view ident, std::string_view value) {
  Section* s = FindSection(section);
  if (s) {
    if (uint32_t found = FindKey(*s, ident)) {
      AllowText(value);
      // Everything but the value stays: key, its spacing, blanks after "=".
      Line& line = s->lines[found];
      std::string_view text = TextOf(line);
      // Only the value between the blanks after "=" and the trailing blanks is replaced: "Width =
      // 10  " written 12 becomes "Width = 12  ".
      size_t begin = line.eq + 1;
      while (begin < text.size() && IsBlank(text[begin])) ++begin;
      size_t end = text.size();
      while (end > begin && IsBlank(text[end - 1])) --end;
      Line changed = NewLine(text.substr(0, begin), value, TextOf(line).substr(end));
      Forget(line);
      // The prefix is unchanged, so the "=" stays where it was and the key keeps its slot.
      changed.eq = line.eq;
      changed.eol = line.eol;
      changed.indexed = line.indexed;
      line = changed;
      Compact();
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
  while (pos > 1 && s->lines[pos - 1].eq == kNoKey) --pos;
  Line line = NewLine(ident, "=", value);
  InsertLine(*s, pos, line);
  // An ident starting with ";" makes a comment line, which is not indexed.
  if (line.eq != kNoKey) AddKey(*s, uint32_t(pos));
}

int TMemIniFile::ReadInteger(std::string_view section, std::string_view ident, int def) const {
  // A missing key reads as an empty text, which is left to StrToIntDef with def.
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
  for (size_t i = 1; i < s->lines.size(); ++i)
    if (s->lines[i].eq != kNoKey) list.Add(std::string(KeyOf(s->lines[i])));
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
    const Line& line = s->lines[i];
    if (line.eq != kNoKey) list.Add(std::string(KeyOf(line)) + "=" + std::string(ValueOf(TextOf(line))));
  }
}

bool TMemIniFile::SectionExists(std::string_view section) const { return FindSection(section) != nullptr; }

size_t TMemIniFile::KeyCount(std::string_view section) const {
  const Section* s = FindSection(section);
  // Counts indexed keys only, so duplicate key lines count once.
  return s ? s->keys : 0;
}

size_t TMemIniFile::LineNumber(std::string_view section, std::string_view ident) const {
  const Section* s = FindSection(section);
  uint32_t line = s ? FindKey(*s, ident) : 0;
  if (!line) return 0;
  size_t before = preamble_.size();
  // Sections lie contiguously in sections_, so the lines of those before s are summed by walking
  // up to it.
  for (const Section* t = sections_.data(); t != s; ++t) before += t->lines.size();
  // Counting from 1: with a 2-line preamble and the key at index 3 of the first section, 2 + 3 + 1
  // = 6.
  return before + line + 1;
}

bool TMemIniFile::ValueExists(std::string_view section, std::string_view ident) const {
  const Section* s = FindSection(section);
  return s && FindKey(*s, ident) != 0;
}

void TMemIniFile::EraseSection(std::string_view section) {
  if (!FindSection(section)) return;
  // Whether the file ends without a line end is noted first, so that the new last line can be
  // given that ending again.
  bool openEnd = LastLine()->eol == kNoEol;
  // Every section of that name goes, not only the one FindSection returned.
  std::erase_if(sections_, [&](const Section& s) {
    if (!SameText(s.name, section)) return false;
    for (const Line& line : s.lines) Forget(line);
    return true;
  });
  // Later sections have moved down, so the name index is rebuilt.
  IndexSections();
  if (Line* last = LastLine(); last && openEnd) last->eol = kNoEol;
  Compact();
}

void TMemIniFile::DeleteKey(std::string_view section, std::string_view ident) {
  Section* s = FindSection(section);
  if (!s || !FindKey(*s, ident)) return;
  // The header always stays, so back() is still valid after the removal.
  bool openEnd = s->lines.back().eol == kNoEol;
  std::vector<Line> kept;
  kept.reserve(s->lines.size());
  for (size_t i = 0; i < s->lines.size(); ++i) {
    const Line& line = s->lines[i];
    // Every key line of that name goes, unindexed duplicates included; the header at index 0 never
    // does.
    if (i > 0 && line.eq != kNoKey && SameText(KeyOf(line), ident))
      Forget(line);
    else
      kept.push_back(line);
  }
  s->lines = std::move(kept);
  if (openEnd) s->lines.back().eol = kNoEol;
  // Line positions have shifted, so the key table is rebuilt.
  IndexKeys(*s);
  Compact();
}

void TMemIniFile::Clear() {
  blocks_.clear();
  used_ = 0;
  unused_ = 0;
  preamble_.clear();
  sections_.clear();
  ++layout_;
  sectionIndex_.clear();
}

void TMemIniFile::GetStrings(TStringList& list) const {
  list.Clear();
  for (const Line& line : preamble_) list.Add(std::string(TextOf(line)));
  for (const Section& s : sections_)
    for (const Line& line : s.lines) list.Add(std::string(TextOf(line)));
}

void TMemIniFile::SetStrings(const TStringList& list) {
  Line* last = LastLine();
  // The new text ends with a line end unless the current file did not.
  bool finalEol = !last || last->eol != kNoEol;
  std::string text;
  for (int i = 0; i < list.Count(); ++i) {
    text += list[i];
    if (i + 1 < list.Count() || finalEol) text += kEolText[eol_];
  }
  AllowText(text);
  Parse(std::move(text));
}

std::string TMemIniFile::Text() const {
  size_t size = 0;
  auto measure = [&](const std::vector<Line>& lines) {
    // The exact length is known ahead, so text is allocated once.
    for (const Line& line : lines) size += line.size + kEolText[line.eol].size();
  };
  measure(preamble_);
  for (const Section& s : sections_) measure(s.lines);
  std::string text;
  text.reserve(size);
  // Lines that follow one another in a block, each with its line end, are
  // copied as one run.
  const std::string* block = nullptr;
  size_t begin = 0, end = 0;
  auto flush = [&] { if (block) text.append(*block, begin, end - begin); };
  auto append = [&](const std::vector<Line>& lines) {
    for (const Line& line : lines) {
      const std::string* in = &blocks_[line.offset >> kBlockBits];
      size_t at = line.offset & ((uint64_t(1) << kBlockBits) - 1);
      // A line not directly after the current run starts a new one.
      if (in != block || at != end) {
        flush();
        block = in;
        begin = end = at;
      }
      end += line.size;
      std::string_view eol = kEolText[line.eol];
      // A line whose line end was changed after its text was stored has other bytes, or none,
      // after it. Then the run stops and the line end is added on its own.
      if (block->compare(end, eol.size(), eol) == 0 && end + eol.size() <= block->size()) {
        end += eol.size();
      } else {
        flush();
        text.append(eol);
        block = nullptr;
      }
    }
  };
  append(preamble_);
  for (const Section& s : sections_) append(s.lines);
  flush();
  return text;
}

std::string TMemIniFile::EncodedBytes() const {
  // A copy, as the method is const; a fallback to UTF-8 while encoding is not recorded in
  // encoding_.
  TTextEncoding encoding = encoding_;
  return EncodeText(Text(), encoding);
}

void TMemIniFile::UpdateFile() {
  WriteFileAtomic(fileName_, EncodedBytes());
  existed_ = true;
}

void TMemIniFile::Rename(const std::string& newName, bool reload) {
  fileName_ = newName;
  // Without reload the contents stay, and UpdateFile saves them under the new name.
  if (reload) Load();
}
