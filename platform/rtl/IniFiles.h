#pragma once
// The class library's in-memory INI file. The whole file is read when the
// object is made and written whole by UpdateFile. Unlike the original, every
// line is kept as it was read - comments, blank lines, spacing, the line end
// of each line, the file's encoding - so a file written back unchanged is
// identical byte for byte, and a changed value changes only its own line.
// Device definition files are edited by hand and compared with diff tools;
// rewriting them wholesale would bury the user's change in noise.
//
// Rules, as the class library has them:
// - a section header is a line "[name]" (blanks around are allowed);
// - a line whose first non-blank character is ";" is a comment;
// - inside a section, a line with "=" is a key: the key is the text before
//   the first "=", the value the text after it, both trimmed of blanks;
//   other lines are kept but are not keys; lines before the first section
//   are never keys;
// - sections and keys are found without regard to case; when a section or a
//   key appears twice, the first one counts.
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/rtl/Encoding.h"
#include "platform/rtl/Text.h"

class TStringList;

class TMemIniFile {
public:
  // A missing or unreadable file gives an empty INI file.
  explicit TMemIniFile(const std::string& fileName);
  // The file's bytes are given, as if read from `fileName` (which may not exist).
  TMemIniFile(const std::string& fileName, std::string_view bytes);
  virtual ~TMemIniFile() = default;
  TMemIniFile(const TMemIniFile&) = delete;
  TMemIniFile& operator=(const TMemIniFile&) = delete;

  const std::string& FileName() const { return fileName_; }
  // Whether the file existed when it was last read.
  bool FileExisted() const { return existed_; }

  // An existing key with an empty value reads as "", not as the default.
  std::string ReadString(std::string_view section, std::string_view ident, std::string_view def) const;
  // An existing key gets the new value on its own line; a new key goes after
  // the last key of its section; a new section goes at the end of the file.
  void WriteString(std::string_view section, std::string_view ident, std::string_view value);
  // The value of an existing key as it stands in its line, without a copy;
  // valid until the file changes. Nothing when there is no such key.
  std::optional<std::string_view> ReadValue(std::string_view section, std::string_view ident) const;
  // Where the last key was found: reading many keys in the order of the
  // file, each is found next to the one before, with no index probe. Any
  // hint gives the same value as ReadValue; a fresh one knows nothing.
  struct TKeyHint {
    size_t section = SIZE_MAX;
    uint32_t line = 0;
    uint64_t layout = 0;  // the sections' layout it was taken in
  };
  std::optional<std::string_view> ReadValue(std::string_view section, std::string_view ident, TKeyHint& hint) const;
  // Decimal, or hexadecimal after "$" or "0x"; anything else gives `def`.
  int ReadInteger(std::string_view section, std::string_view ident, int def) const;
  void WriteInteger(std::string_view section, std::string_view ident, int value);
  // Read as an integer: 0 is false, any other number true; "1"/"0" written.
  bool ReadBool(std::string_view section, std::string_view ident, bool def) const;
  void WriteBool(std::string_view section, std::string_view ident, bool value);

  // These fill `list` after clearing it, in file order.
  void ReadSection(std::string_view section, TStringList& list) const;  // keys
  void ReadSections(TStringList& list) const;                           // each name once
  void ReadSectionValues(std::string_view section, TStringList& list) const;  // "key=value"

  bool SectionExists(std::string_view section) const;
  // How many different keys the section holds, at once.
  size_t KeyCount(std::string_view section) const;
  bool ValueExists(std::string_view section, std::string_view ident) const;
  // The line of the file, counted from 1 as an editor counts, that holds
  // the key (its first line); 0 when there is none.
  size_t LineNumber(std::string_view section, std::string_view ident) const;
  // Removes every section of that name with all its lines.
  void EraseSection(std::string_view section);
  // Removes every line of that key from the section.
  void DeleteKey(std::string_view section, std::string_view ident);
  // Removes every line; the encoding and line end stay for what is written next.
  void Clear();

  // Every line of the file, comments included.
  void GetStrings(TStringList& list) const;
  void SetStrings(const TStringList& list);

  // The whole text in UTF-8, without a byte order mark.
  std::string Text() const;
  // The bytes UpdateFile writes.
  std::string EncodedBytes() const;
  // The encoding the file was read in, or UTF-8 once a character was written
  // that Windows-1252 cannot hold. New files are UTF-8.
  TTextEncoding Encoding() const { return encoding_; }

  // Writes EncodedBytes() whole or not at all; raises EFileError.
  virtual void UpdateFile();
  // Changes the file name; with `reload`, reads the file of the new name.
  void Rename(const std::string& newName, bool reload);

private:
  // Lines are spans of a few large blocks: reading a file makes no
  // allocation per line, and a capture file holds hundreds of thousands of
  // them. The file read is the first block; a changed or new line's text is
  // appended to the last one, which never grows past the room it was made
  // with, so no text moves while lines are added. The text a change
  // replaced stays, unused, until it outweighs the rest.
  enum Eol : uint8_t { kNoEol, kLf, kCrLf, kCr };
  static constexpr uint32_t kNoKey = UINT32_MAX;
  struct Line {
    uint64_t offset : 61;  // block << kBlockBits | where its text starts in it
    uint64_t eol : 2;      // an Eol
    uint64_t indexed : 1;  // the first line of its key, the one the index holds
    uint32_t size;
    uint32_t eq;  // where its key's "=" is, or kNoKey when the line holds no key
  };
  // Open addressing: the line of each key, with its hash for the probes.
  struct Slot {
    uint32_t hash;
    uint32_t line;  // 0 for an empty slot: lines[0] is the header, never a key
  };
  struct Section {
    std::string name;
    std::vector<Line> lines;  // lines[0] is the header
    std::vector<Slot> table;  // a power of two, at most half full
    size_t keys = 0;
  };
  using SectionIndex = std::unordered_map<std::string, size_t, TextHash, TextEqual>;

  static constexpr int kBlockBits = 40;
  std::string_view TextOf(const Line& line) const {
    return std::string_view(blocks_[line.offset >> kBlockBits])
        .substr(line.offset & ((uint64_t(1) << kBlockBits) - 1), line.size);
  }
  std::string_view KeyOf(const Line& line) const;
  // The line of a key in the section, or 0.
  uint32_t FindKey(const Section& section, std::string_view key) const;
  // Adds a key line unless its key is there already (the first one counts).
  void AddKey(Section& section, uint32_t line);
  // Appends a line's text to the buffer.
  Line NewLine(std::string_view a, std::string_view b = {}, std::string_view c = {});
  void Forget(const Line& line) {
    used_ -= line.size;
    unused_ += line.size;
  }
  // Rewrites the buffer with only the text of the lines when it is mostly unused.
  void Compact();
  void Load();
  void LoadBytes(std::string&& bytes);
  // Parses `text`, the whole text.
  void Parse(std::string&& text);
  void IndexKeys(Section& section);
  void IndexSections();
  const Section* FindSection(std::string_view name) const;
  Section* FindSection(std::string_view name);
  Section& AppendSection(std::string_view name);
  void InsertLine(Section& section, size_t pos, Line line);
  // The last line of the file, or null when it is empty.
  Line* LastLine();
  // Gives up Windows-1252 when `text` cannot be written in it.
  void AllowText(std::string_view text);

  std::string fileName_;
  bool existed_ = false;
  TTextEncoding encoding_ = TTextEncoding::Utf8;
  Eol eol_ = kLf;  // the file's most used line end, for new lines
  std::deque<std::string> blocks_;  // a deque: a short block's text stays put too
  size_t used_ = 0;    // bytes of blocks_ lines use
  size_t unused_ = 0;  // bytes of blocks_ no line uses
  std::vector<Line> preamble_;  // lines before the first section
  std::vector<Section> sections_;
  SectionIndex sectionIndex_;  // name -> index in sections_ of its first section
  // Changes whenever a section may have moved in sections_, so that a hint
  // from before is looked up again.
  uint64_t layout_ = 1;
};
