/*
 * Exercises TMemIniFile, which keeps an INI text in memory, answers lookups from it and writes it
 * back with UpdateFile. Lookups ignore case in section and key names and use the first section and
 * the first key of a name. Writes change only the line concerned and keep the file's spacing, line
 * ends, missing final line end and encoding. The encoding switches to UTF-8 only when a value
 * cannot be written in Windows-1252. Files are made under $HOME with FileWith, or the text is
 * handed to the constructor so the disk is not read.
 */
#include "platform/rtl/IniFiles.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "platform/rtl/Files.h"
#include "platform/rtl/StringLists.h"

namespace {

// A device file as the Windows program wrote it: Windows-1252, CR LF, no line
// end after the last line. Literals are split where a hex escape would run on.
const std::string kField =
    "; Fichier d'appareil\r\n"
    "[G\xE9n\xE9ral]\r\n"
    "Nom = Pompe \xE0 chaleur\r\n"
    "; d\xE9" "bit en l/h\r\n"
    "D\xE9" "bit=12\r\n"
    "\r\n"
    "[Param\xE8tres]\r\n"
    "Unit\xE9=\xB0" "C";

// Paths sit directly under $HOME, so tests that reuse a name overwrite the previous file.
std::string TempPath(const char* name) { return std::string(std::getenv("HOME")) + "/" + name; }

// The path of a file holding `bytes`.
std::string FileWith(const std::string& bytes, const char* name = "test.ini") {
  std::string path = TempPath(name);
  WriteFileAtomic(path, bytes);
  return path;
}

// Copies the list into a vector so that whole lists can be compared in one expectation.
std::vector<std::string> Items(const TStringList& list) { return {list.begin(), list.end()}; }

}  // namespace

TEST(MemIniFile, FieldFileLoads) {
  // The case table spells names in a different case from the file, non-ASCII letters included, so
  // each lookup also checks case folding.
  TMemIniFile ini(FileWith(kField));
  EXPECT_TRUE(ini.FileExisted());
  // Encoding() reports what was detected from the bytes read.
  EXPECT_EQ(ini.Encoding(), TTextEncoding::Windows1252);
  struct Case {
    const char* section;
    const char* ident;
    const char* value;
  };
  const Case cases[] = {
      {"G\u00C9N\u00C9RAL", "NOM", "Pompe \u00E0 chaleur"},
      {"g\u00E9n\u00E9ral", "d\u00C9BIT", "12"},
      {"PARAM\u00C8TRES", "unit\u00E9", "\u00B0C"},
  };
  // Spaces around "=" in the Nom line are trimmed from both the key and the value.
  for (const Case& c : cases) EXPECT_EQ(ini.ReadString(c.section, c.ident, "?"), c.value) << c.section << "/" << c.ident;
  EXPECT_TRUE(ini.SectionExists("param\u00E8tres"));
  // A name that differs by more than letter case is a different section.
  EXPECT_FALSE(ini.SectionExists("parametres"));
}

TEST(MemIniFile, UnchangedFileIsWrittenBackByteIdentical) {
  // Each case tests a byte-exact round trip: the Windows-1252 file, a non-ASCII file whose key
  // line is padded with spaces, a mix of CR LF, LF and lone CR line ends, lines that are neither
  // keys in a section nor comments, and an empty file.
  const std::string cases[] = {
      kField,
      "\xEF\xBB\xBF[S]\n  Key  =  value with  spaces  \n\n; \xC3\xA9t\xC3\xA9\n",
      "[A]\r\nx=1\ny=2\rz=3\r\n\r\n",
      "no section = here\n[]\n=empty key\n[unclosed\n",
      "",
  };
  for (const std::string& bytes : cases) {
    std::string path = FileWith(bytes);
    TMemIniFile ini(path);
    // EncodedBytes gives the text in the file's encoding before anything is written.
    EXPECT_EQ(ini.EncodedBytes(), bytes);
    // UpdateFile with no change must write back the same bytes.
    ini.UpdateFile();
    EXPECT_EQ(ReadFileBytes(path), bytes);
    // The same bytes given rather than read: nothing of the disk is used.
    TMemIniFile given(TempPath("absent.ini"), bytes);
    EXPECT_EQ(given.EncodedBytes(), bytes);
    EXPECT_EQ(given.Encoding(), ini.Encoding());
  }
}

TEST(MemIniFile, ChangedValueChangesOnlyItsLineInTheFileEncoding) {
  std::string path = FileWith(kField);
  TMemIniFile ini(path);
  // Both writes name the section and the key in a different case from the file. The lines keep the
  // file's spelling of the key and its spacing around "=", and only the values change.
  ini.WriteString("g\u00E9n\u00E9ral", "D\u00C9BIT", "15");
  ini.WriteString("G\u00C9N\u00C9RAL", "nom", "Chaudi\u00E8re");
  ini.UpdateFile();
  std::string expected = ReplaceAll(kField, "D\xE9" "bit=12", "D\xE9" "bit=15");
  expected = ReplaceAll(expected, "Nom = Pompe \xE0 chaleur", "Nom = Chaudi\xE8re");
  EXPECT_EQ(ReadFileBytes(path), expected);
  // Every character written fits Windows-1252, so the file keeps that encoding.
  EXPECT_EQ(ini.Encoding(), TTextEncoding::Windows1252);
}

TEST(MemIniFile, CharacterOutsideCp1252TurnsTheFileToUtf8) {
  std::string path = FileWith(kField);
  TMemIniFile ini(path);
  // This value cannot be written in Windows-1252, so the whole text turns to UTF-8, not only this
  // line.
  ini.WriteString("Param\u00E8tres", "Unit\u00E9", "\u03A9");
  EXPECT_EQ(ini.Encoding(), TTextEncoding::Utf8);
  // The expected bytes are the original text converted to UTF-8, with only this value replaced.
  EXPECT_EQ(ini.EncodedBytes(), ReplaceAll(Cp1252ToUtf8(kField), "=\u00B0C", "=\u03A9"));
  ini.UpdateFile();

  // On reload UTF-8 is detected, and the untouched values still read as before.
  TMemIniFile again(path);
  EXPECT_EQ(again.Encoding(), TTextEncoding::Utf8);
  EXPECT_EQ(again.ReadString("PARAM\u00C8TRES", "UNIT\u00C9", ""), "\u03A9");
  EXPECT_EQ(again.ReadString("G\u00E9n\u00E9ral", "Nom", ""), "Pompe \u00E0 chaleur");
}

TEST(MemIniFile, WritePlacesLines) {
  struct Write {
    const char* section;
    const char* ident;
    const char* value;
  };
  struct Case {
    const char* name;
    std::string initial;  // "" = no file
    std::vector<Write> writes;
    std::string expected;
  };
  // Two sections separated by a blank line and a comment that stands before [B].
  const std::string twoSections = "[A]\nx=1\n\n; about B\n[B]\ny=2\n";
  // A new key goes after its section's last key, so the blank line and the comment stay before
  // [B]. A new section is added at the end after a blank line. In a CR LF file with no final line
  // end, new lines use CR LF and the text still ends without one. In a section with no keys, the
  // key goes right after the header, before the comment. A file that holds only a comment gets a
  // blank line and then the section, again with no final line end.
  const Case cases[] = {
      {"new key after the last key, before the blank line and comment",
       twoSections, {{"a", "z", "3"}}, "[A]\nx=1\nz=3\n\n; about B\n[B]\ny=2\n"},
      {"new section at the end after a blank line",
       twoSections, {{"C", "k", "v"}}, twoSections + "\n[C]\nk=v\n"},
      {"CR LF file without final line end keeps both",
       "[A]\r\nx=1", {{"A", "y", "2"}, {"B", "k", "v"}}, "[A]\r\nx=1\r\ny=2\r\n\r\n[B]\r\nk=v"},
      {"section without keys: right after the header",
       "[A]\n; nothing yet\n", {{"a", "k", "v"}}, "[A]\nk=v\n; nothing yet\n"},
      {"new file", "", {{"S", "k", "v"}, {"S", "j", "w"}}, "[S]\nk=v\nj=w\n"},
      {"file with only a comment", "; only a comment", {{"S", "k", "v"}}, "; only a comment\n\n[S]\nk=v"},
      {"existing key keeps its spacing; the first of two is changed",
       "[A]\n  Key  =  old  \nkey=second\n", {{"a", "KEY", "new"}}, "[A]\n  Key  =  new  \nkey=second\n"},
      {"the first of two sections of one name is changed",
       "[A]\nx=1\n[B]\n[a]\ny=2\n", {{"A", "y", "3"}}, "[A]\nx=1\ny=3\n[B]\n[a]\ny=2\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = TempPath("placing.ini");
    // Removes the file left by the previous case. An empty initial text means there is no file at
    // all.
    std::remove(path.c_str());
    if (!c.initial.empty()) FileWith(c.initial, "placing.ini");
    TMemIniFile ini(path);
    // FileExisted tells whether the constructor found the file.
    EXPECT_EQ(ini.FileExisted(), !c.initial.empty());
    for (const Write& w : c.writes) ini.WriteString(w.section, w.ident, w.value);
    // Text() is the whole text after the writes, compared byte for byte.
    EXPECT_EQ(ini.Text(), c.expected);
    // Each written value must read back through the same case-blind lookup.
    for (const Write& w : c.writes) EXPECT_EQ(ini.ReadString(w.section, w.ident, "?"), w.value);
  }
}

TEST(MemIniFile, WhatIsAKey) {
  // The file holds a key before any section, a padded key, a comment that contains "=", a line
  // without "=", an empty value, a repeated key, a value that contains "=", and a second section
  // [s] after [S].
  TMemIniFile ini(FileWith("key=in preamble\n"
                           "[S]\n"
                           "  Name  =  spaced value  \n"
                           "; comment=not a key\n"
                           "just words\n"
                           "Empty=\n"
                           "Dup=first\n"
                           "Dup=second\n"
                           "Eq=a=b\n"
                           "[s]\n"
                           "Late=hidden\n"
                           "[T]\n"));
  // The key and the value are both trimmed of surrounding spaces.
  EXPECT_EQ(ini.ReadString("S", "name", "?"), "spaced value");
  EXPECT_EQ(ini.ReadString("S", "; comment", "?"), "?");
  EXPECT_EQ(ini.ReadString("S", "just words", "?"), "?");
  EXPECT_EQ(ini.ReadString("S", "Empty", "?"), "");
  // Of two lines with the same key, the first wins.
  EXPECT_EQ(ini.ReadString("S", "Dup", "?"), "first");
  // Only the first "=" separates the key from the value.
  EXPECT_EQ(ini.ReadString("S", "Eq", "?"), "a=b");
  // Late sits in the second section named s. Lookups use only the first section of a name, so it
  // is not found.
  EXPECT_EQ(ini.ReadString("S", "Late", "?"), "?");
  // The line before the first header does not make a section with an empty name.
  EXPECT_FALSE(ini.SectionExists(""));
  EXPECT_TRUE(ini.ValueExists("s", "EMPTY"));
  EXPECT_FALSE(ini.ValueExists("S", "Late"));
  EXPECT_FALSE(ini.ValueExists("Missing", "Name"));

  TStringList list;
  // ReadSection must clear the list first, so this stale item is gone.
  list.Add("stale");
  ini.ReadSection("S", list);
  // Key names as spelled in the file, in file order, with duplicates kept. Comment lines and plain
  // lines are left out.
  EXPECT_EQ(Items(list), (std::vector<std::string>{"Name", "Empty", "Dup", "Dup", "Eq"}));
  ini.ReadSectionValues("S", list);
  // Name=value pairs, trimmed on both sides, with each duplicate line included.
  EXPECT_EQ(Items(list), (std::vector<std::string>{"Name=spaced value", "Empty=", "Dup=first", "Dup=second", "Eq=a=b"}));
  ini.ReadSections(list);
  // Each section name appears once, spelled as at its first occurrence, so the second [s] is not
  // listed.
  EXPECT_EQ(Items(list), (std::vector<std::string>{"S", "T"}));
  ini.ReadSection("Missing", list);
  // An absent section leaves the list empty, not as it was.
  EXPECT_EQ(list.Count(), 0);
}

TEST(MemIniFile, IntegersAndBooleans) {
  struct Case {
    const char* text;
    int integer;  // with default 7
    bool boolean;  // with default false
  };
  // ReadInteger accepts decimal with a sign, "$" hex and "0x" hex, and gives the default 7 for
  // anything else. ReadBool is true for any integer except 0 and false otherwise, so even "true"
  // reads as false.
  const Case cases[] = {
      {"12", 12, true}, {"0", 0, false},   {"-3", -3, true}, {"$1F", 31, true},
      {"0x10", 16, true}, {"yes", 7, false}, {"", 7, false}, {"true", 7, false},
  };
  // The file is absent, so the writes build the text from nothing.
  TMemIniFile ini(TempPath("numbers.ini"));
  for (const Case& c : cases) {
    // Every case overwrites the same key, which is why the final text shows only the last value,
    // "true".
    ini.WriteString("N", "k", c.text);
    EXPECT_EQ(ini.ReadInteger("N", "k", 7), c.integer) << c.text;
    EXPECT_EQ(ini.ReadBool("N", "k", false), c.boolean) << c.text;
  }
  // A missing key gives the default, true here.
  EXPECT_TRUE(ini.ReadBool("N", "missing", true));
  ini.WriteInteger("N", "i", -42);
  ini.WriteBool("N", "t", true);
  ini.WriteBool("N", "f", false);
  // Booleans are written as 1 and 0, and new keys follow k in the order they were written.
  EXPECT_EQ(ini.Text(), "[N]\nk=true\ni=-42\nt=1\nf=0\n");
}

TEST(MemIniFile, DeleteKeyAndEraseSection) {
  TMemIniFile ini(FileWith("[A]\nx=1\ny=2\nX=3\n\n[B]\nz=3\n[a]\nw=4"));
  ini.DeleteKey("a", "x");  // every line of the key in the first section
  // Both x and X are gone, being the same key to a case-blind lookup. [a] and its w stay, and so
  // does the blank line before [B].
  EXPECT_EQ(ini.Text(), "[A]\ny=2\n\n[B]\nz=3\n[a]\nw=4");
  EXPECT_FALSE(ini.ValueExists("A", "x"));
  ini.WriteString("A", "v", "5");  // the index of the section is still right
  EXPECT_EQ(ini.ReadString("A", "y", ""), "2");
  EXPECT_EQ(ini.ReadString("A", "v", ""), "5");

  ini.EraseSection("A");  // both sections of the name
  // Both sections are gone with their lines and the blank line before [B]. The text still ends
  // without a line end, as the file did.
  EXPECT_EQ(ini.Text(), "[B]\nz=3");
  EXPECT_FALSE(ini.SectionExists("a"));
  EXPECT_EQ(ini.ReadString("B", "z", ""), "3");
  ini.DeleteKey("B", "missing");
  ini.EraseSection("missing");
  // Deleting a missing key or a missing section changes nothing and raises nothing.
  EXPECT_EQ(ini.Text(), "[B]\nz=3");

  ini.Clear();
  // Clear leaves an empty text and no sections.
  EXPECT_EQ(ini.Text(), "");
  EXPECT_FALSE(ini.SectionExists("B"));
}

TEST(MemIniFile, StringsRoundTrip) {
  TMemIniFile ini(FileWith(kField));
  TStringList list;
  // GetStrings gives one item per line, decoded from the file's encoding.
  ini.GetStrings(list);
  // kField has eight lines, the blank one included, and no line end after the last.
  ASSERT_EQ(list.Count(), 8);
  EXPECT_EQ(list[7], "Unit\u00E9=\u00B0C");
  ini.SetStrings(list);
  // Setting the same lines back restores the exact Windows-1252 bytes, including the CR LF endings
  // and the missing last line end.
  EXPECT_EQ(ini.EncodedBytes(), kField);

  // Replaces the third line (index 2), the Nom key, with a whole new line.
  list.Put(2, "Nom=Chaudi\u00E8re");
  ini.SetStrings(list);
  EXPECT_EQ(ini.ReadString("g\u00E9n\u00E9ral", "nom", ""), "Chaudi\u00E8re");
  // The new value fits Windows-1252, so the encoding does not change.
  EXPECT_EQ(ini.Encoding(), TTextEncoding::Windows1252);
}

TEST(MemIniFile, FilesAndRename) {
  std::string path = TempPath("new.ini");
  // A missing file starts empty and in UTF-8.
  TMemIniFile ini(path);
  EXPECT_FALSE(ini.FileExisted());
  EXPECT_EQ(ini.Encoding(), TTextEncoding::Utf8);
  ini.WriteString("S\u00E9rie", "k", "\u00E9");
  ini.UpdateFile();
  EXPECT_TRUE(ini.FileExisted());
  // The new file is written in UTF-8, with LF line ends and a final one.
  EXPECT_EQ(ReadFileBytes(path), "[S\xC3\xA9rie]\nk=\xC3\xA9\n");

  std::string other = TempPath("other.ini");
  ini.Rename(other, false);  // the content stays, written under the new name
  EXPECT_EQ(ini.FileName(), other);
  ini.UpdateFile();
  // Both files now hold the same bytes.
  EXPECT_EQ(ReadFileBytes(other), ReadFileBytes(path));

  // With true, the content is reloaded from the new name. That file is absent, so everything is
  // gone.
  ini.Rename(TempPath("absent.ini"), true);
  EXPECT_FALSE(ini.FileExisted());
  EXPECT_FALSE(ini.SectionExists("S\u00E9rie"));

  ini.Rename(TempPath("no/such/folder/x.ini"), false);
  // The error comes only when writing: Rename itself did not fail on the missing folder.
  EXPECT_THROW(ini.UpdateFile(), EFileError);
}

TEST(MemIniFile, ValueGivenFromTheFileItselfIsWrittenWhole) {
  // A file shorter than a line and a long one: the text a view points into
  // must not move while the new line is made.
  for (std::string filler : {std::string(), std::string(5000, 'x')}) {
    // The short text has no f key. The long one ends with a 5000-character value.
    TMemIniFile ini(TempPath("absent.ini"), filler.empty() ? "[S]\na=v1" : "[S]\na=v1\nf=" + filler);
    for (int i = 0; i < 50; ++i) {
      std::string key = "k" + std::to_string(i);
      // Each round copies a's value into a new key, k0 to k49, and then copies it back into a.
      // Every write therefore takes its value from the text it changes.
      ini.WriteString("S", key, *ini.ReadValue("S", "a"));
      ini.WriteString("S", "a", *ini.ReadValue("S", key));
    }
    // After 50 rounds the last key, a itself and the filler all still read intact.
    EXPECT_EQ(ini.ReadString("S", "k49", ""), "v1");
    EXPECT_EQ(ini.ReadString("S", "a", ""), "v1");
    EXPECT_EQ(ini.ReadString("S", "f", ""), filler);
  }
}

TEST(MemIniFile, ManyRewritesKeepOnlyTheLastText) {
  // The key line is padded, and the text has no final line end.
  TMemIniFile ini(TempPath("absent.ini"), "; head\n[S]\nk = 0  \nother=x");
  // 20001 writes to the same key, with the value growing from one digit to five.
  for (int i = 0; i <= 20000; ++i) ini.WriteInteger("S", "k", i);
  ini.WriteString("T", "n", "1");
  // Only the value changed: the spacing " = " and the trailing blanks stay. The new section
  // follows a blank line, with no final line end.
  EXPECT_EQ(ini.Text(), "; head\n[S]\nk = 20000  \nother=x\n\n[T]\nn=1");
}

TEST(MemIniFile, HintedReadsGiveWhatReadValueGives) {
  // Section D has key 1 twice, a comment and a line without "=". A second section, d, comes after
  // E.
  TMemIniFile ini(TempPath("absent.ini"),
                  "[D]\n0=a\n1=b\n; note\n1=duplicate\n2=c\nx\n[E]\n3=other\n[d]\n3=second section\n");
  // KeyCount counts the distinct keys of the first section of a name: 0, 1 and 2 in D, with the
  // repeated 1 counted once and nothing from [d].
  EXPECT_EQ(ini.KeyCount("d"), 3u);
  EXPECT_EQ(ini.KeyCount("E"), 1u);
  EXPECT_EQ(ini.KeyCount("none"), 0u);
  struct Case {
    const char* section;
    const char* ident;
  };
  // In the file's order, backwards, across sections, absent keys.
  const Case cases[] = {{"D", "0"}, {"D", "1"}, {"D", "2"}, {"D", "3"}, {"D", "1"}, {"D", "0"},
                        {"E", "3"}, {"d", "2"}, {"X", "0"}, {"D", "x"}, {"D", "0"}, {"D", "1"}};
  // One hint is reused for every lookup, in any order and across sections. Each result must equal
  // what ReadValue gives without a hint.
  TMemIniFile::TKeyHint hint;
  for (const Case& c : cases)
    EXPECT_EQ(ini.ReadValue(c.section, c.ident, hint), ini.ReadValue(c.section, c.ident)) << c.section << c.ident;
  // A hint kept across changes of the file.
  ini.DeleteKey("D", "1");
  // After DeleteKey, the hint must not find the deleted key.
  EXPECT_EQ(ini.ReadValue("D", "1", hint), std::nullopt);
  ini.EraseSection("D");
  // After D is erased, the same hint still reaches E and finds nothing left under D.
  EXPECT_EQ(ini.ReadValue("E", "3", hint), "other");
  EXPECT_EQ(ini.ReadValue("D", "2", hint), std::nullopt);
  // Sections that move under a hint: the first of a name still counts.
  TMemIniFile moved(TempPath("absent.ini"), "[X]\n[A]\nk=first\n[a]\nk=second\n");
  TMemIniFile::TKeyHint first;
  EXPECT_EQ(moved.ReadValue("A", "k", first), "first");
  moved.EraseSection("X");
  // Erasing [X] shifts the sections under the hint, yet the value still comes from [A], the first
  // section of that name.
  EXPECT_EQ(moved.ReadValue("A", "k", first), "first");
}
