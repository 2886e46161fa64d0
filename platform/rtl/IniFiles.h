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
  bool ValueExists(std::string_view section, std::string_view ident) const;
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
  struct Line {
    std::string text;  // without its line end
    std::string eol;   // "\r\n", "\n", "\r", or "" for a last line without one
  };
  using KeyIndex = std::unordered_map<std::string, size_t, TextHash, TextEqual>;
  struct Section {
    std::string name;
    std::vector<Line> lines;  // lines[0] is the header
    KeyIndex keys;            // key -> index in lines of its first line
  };

  void Load();
  void LoadBytes(std::string_view bytes);
  void Parse(std::string_view text);
  void IndexKeys(Section& section);
  void IndexSections();
  const Section* FindSection(std::string_view name) const;
  Section* FindSection(std::string_view name);
  Section& AppendSection(std::string_view name);
  void InsertLine(Section& section, size_t pos, std::string text);
  // The last line of the file, or null when it is empty.
  Line* LastLine();
  // Gives up Windows-1252 when `text` cannot be written in it.
  void AllowText(std::string_view text);

  std::string fileName_;
  bool existed_ = false;
  TTextEncoding encoding_ = TTextEncoding::Utf8;
  std::string eol_ = "\n";  // the file's most used line end, for new lines
  std::vector<Line> preamble_;  // lines before the first section
  std::vector<Section> sections_;
  KeyIndex sectionIndex_;  // name -> index in sections_ of its first section
};
