/*
 * Exercises a Windows-style registry kept in text files: each root key has its own file under the
 * user's config folder, which TRegistry objects read through a cache and rewrite whole on every
 * change. The fixture removes the program's folder before each case and collects every problem the
 * registry reports (unreadable file, failed save, folder not made, lines kept) in told, restoring
 * the previous handler afterwards. Most cases write through one TRegistry, force a reparse with
 * ReloadFromDisk or another instance's save, then check what a fresh read or the raw file text
 * shows. Some cases lower root's permission override, fill a disk or fork a second process to
 * reach failure and concurrency paths.
 */
#include "platform/win/Registry.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/Processus.h"
#include "tests/support/DisquePlein.h"
#include "tests/support/ReadOnlyFolder.h"
#include "tests/support/WithoutRootOverride.h"

#include "platform/rtl/Files.h"
#include "platform/rtl/RuntimeTexts.h"
#include "platform/rtl/Text.h"

namespace {

using Names = std::vector<std::string>;

// The program's own subfolder of the user config folder; SetUp removes it whole, so every case
// starts with no registry file.
std::string Folder() { return UserConfigFolder() + "/brenmar"; }
// Path of the current-user file; the machine root key keeps its own file in the same folder, as
// TheTwoRootKeysAreSeparateFiles checks.
std::string UserFile() { return RegistryFileName(HKEY_CURRENT_USER); }
// Raw bytes of the user file, or an empty string when it cannot be read, so a missing file and an
// empty one compare alike.
std::string FileText() { return ReadFileBytes(UserFile()).value_or(""); }

// What another instance of the program does when it saves: replaces the file.
void SaveAsAnotherInstance(const std::string& text) { WriteFileAtomic(UserFile(), text); }

// The same bytes saved anew: the cache must parse the file again, so what is
// read next comes from the file, not from memory.
void ReloadFromDisk() { SaveAsAnotherInstance(FileText()); }

// What a problem told says, at a glance.
std::string Said(TRegistryProblem::Kind kind, const std::string& file, const std::string& folder,
                 const std::string& reason) {
  // Joins the four fields with '|' so one EXPECT_EQ compares a whole problem and prints it
  // readably on failure; the kind is printed as its number.
  return std::to_string(kind) + "|" + file + "|" + folder + "|" + reason;
}
// Flattens a told problem the same way, so it compares against an expected one built from its four
// parts.
std::string Said(const TRegistryProblem& p) { return Said(p.kind, p.file, p.folder, p.reason); }

// Runs f and returns the message of the ERegistryException it throws; any other exception passes
// through, and a call that throws nothing yields a marker text that no expected message matches.
std::string ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const ERegistryException& e) {
    return e.Message();
  }
  return "(no ERegistryException)";
}

// Every case gets a registry on the default root key and a record of every problem told while it
// runs.
class RegistryTest : public testing::Test {
protected:
  // Run by hand, all cases share one process and one config folder.
  void SetUp() override {
    // Removing the folder alone is not enough: the cache may still hold what it loaded in the
    // previous case.
    std::filesystem::remove_all(Folder());
    reg.KeyExists("Software");  // the cache learns the file is gone, and what it told with it
    // SetRegistryProblemHandler returns the handler it replaces; keeping it lets TearDown put it
    // back.
    previous = SetRegistryProblemHandler([this](const TRegistryProblem& p) { told.push_back(p); });
  }
  void TearDown() override { SetRegistryProblemHandler(previous); }
  // For the next case of a table: problems of the last one gone, an empty
  // registry on no file, nothing told.
  void StartAfresh() {
    // Wipes the whole config folder, not only the program's, because table rows break the config
    // folder itself.
    std::filesystem::remove_all(UserConfigFolder());
    TRegistry r;
    // Writing a value makes the cache load and save a file, so the removal that follows is a
    // change the cache must notice.
    r.WriteInteger("Saved", 1);
    std::filesystem::remove_all(UserConfigFolder());
    // This read lets the cache see the file is gone, dropping the previous row's state and
    // problems, before told is cleared.
    r.ReadString("Saved");
    told.clear();
  }
  std::vector<TRegistryProblem> told;  // the problems told, in order
  // The handler in place before SetUp, put back by TearDown.
  TRegistryProblemHandler previous;
  // Uses the default root key, whose file is UserFile(), and starts with no key open.
  TRegistry reg;
};

// Every read and delete on a registry with no file answers empty or false, and none of them
// creates the folder, so looking never leaves files behind.
TEST_F(RegistryTest, MissingFileIsAnEmptyRegistryAndReadingCreatesNothing) {
  EXPECT_FALSE(reg.KeyExists("Software"));
  EXPECT_FALSE(reg.OpenKey("Software", false));
  EXPECT_EQ(reg.ReadString("Anything"), "");
  EXPECT_TRUE(reg.GetKeyNames().empty());
  EXPECT_FALSE(reg.DeleteKey("Software"));
  EXPECT_FALSE(reg.DeleteValue("Anything"));
  EXPECT_FALSE(DirectoryExists(Folder()));
}

// A path with a leading backslash starts at the root; any other starts under the current key, so
// after opening Kalder, 'Software' means Kalder\Software, which does not exist. An empty path
// keeps the current key, and a failed open leaves it unchanged.
TEST_F(RegistryTest, OpenKeyCreatesEveryLevelAndFollowsRelativeAndAbsolutePaths) {
  ASSERT_TRUE(reg.OpenKey("Software\\Brenmar\\Kalder", true));
  EXPECT_EQ(reg.CurrentPath(), "Software\\Brenmar\\Kalder");
  EXPECT_TRUE(reg.KeyExists("\\Software\\Brenmar"));
  EXPECT_FALSE(reg.KeyExists("Software"));  // relative: under Kalder

  ASSERT_TRUE(reg.OpenKey("Sub", true));
  EXPECT_EQ(reg.CurrentPath(), "Software\\Brenmar\\Kalder\\Sub");
  ASSERT_TRUE(reg.OpenKey("", false));
  EXPECT_EQ(reg.CurrentPath(), "Software\\Brenmar\\Kalder\\Sub");

  ASSERT_TRUE(reg.OpenKey("\\Software", false));
  EXPECT_EQ(reg.CurrentPath(), "Software");
  EXPECT_EQ(reg.GetKeyNames(), Names{"Brenmar"});  // direct subkeys only
  EXPECT_TRUE(reg.HasSubKeys());

  EXPECT_FALSE(reg.OpenKey("Missing", false));
  EXPECT_EQ(reg.CurrentPath(), "Software");

  // CloseKey returns to the root, whose only subkey is Software.
  reg.CloseKey();
  EXPECT_EQ(reg.GetKeyNames(), Names{"Software"});
  ASSERT_TRUE(reg.OpenKey("Software\\Brenmar\\Kalder\\Sub", false));
  EXPECT_FALSE(reg.HasSubKeys());
}

// Lookups fold case, letters such as É included, but the stored spelling is the first one written:
// writing NAME replaces the value of Name instead of adding a second value.
TEST_F(RegistryTest, NamesIgnoreCaseAndKeepTheFirstWrittenCase) {
  ASSERT_TRUE(reg.CreateKey("Software\\Élan"));
  ASSERT_TRUE(reg.OpenKey("SOFTWARE\\éLAN\\Port", true));
  reg.WriteString("Name", "COM1");
  reg.WriteString("NAME", "COM2");
  EXPECT_EQ(reg.GetValueNames(), Names{"Name"});
  EXPECT_EQ(reg.ReadString("name"), "COM2");

  // A second registry on the reparsed file must see the same names, so the folding holds for what
  // is read from disk too.
  ReloadFromDisk();
  TRegistry other;
  ASSERT_TRUE(other.OpenKey("software", false));
  EXPECT_EQ(other.GetKeyNames(), Names{"Élan"});
  ASSERT_TRUE(other.OpenKey("élan\\PORT", false));
  EXPECT_EQ(other.ReadString("nAmE"), "COM2");
}

// Subkey names come back sorted regardless of case, alpha then Beta then Zeta; value names keep
// the order they were first written in, here b, a, c.
TEST_F(RegistryTest, KeysAreSortedAndValuesKeepTheirOrder) {
  ASSERT_TRUE(reg.OpenKey("Software", true));
  for (const char* key : {"Zeta", "alpha", "Beta"}) reg.CreateKey(key);
  for (const char* name : {"b", "a", "c"}) reg.WriteInteger(name, 1);
  ReloadFromDisk();
  EXPECT_EQ(reg.GetKeyNames(), (Names{"alpha", "Beta", "Zeta"}));
  EXPECT_EQ(reg.GetValueNames(), (Names{"b", "a", "c"}));
}

// Each typed write must read back with the same type and value after a reparse; booleans are
// stored as integers, so ReadInteger of On gives 1.
TEST_F(RegistryTest, TypedValuesSurviveTheFile) {
  const std::string blob("\x00\xab\xff", 3);
  ASSERT_TRUE(reg.OpenKey("Software", true));
  reg.WriteString("Name", "Kalder");
  reg.WriteInteger("Count", -12);
  reg.WriteBool("On", true);
  reg.WriteBool("Off", false);
  reg.WriteBinaryData("Blob", blob);
  reg.WriteBinaryData("Empty", "");
  reg.WriteString("Gone", "x");
  // Deleting by a differently cased name still removes Gone, which afterwards reads as missing.
  EXPECT_TRUE(reg.DeleteValue("gone"));
  ReloadFromDisk();

  EXPECT_EQ(reg.GetDataType("Name"), TRegDataType::rdString);
  EXPECT_EQ(reg.GetDataType("Count"), TRegDataType::rdInteger);
  EXPECT_EQ(reg.GetDataType("On"), TRegDataType::rdInteger);
  EXPECT_EQ(reg.GetDataType("Blob"), TRegDataType::rdBinary);
  EXPECT_EQ(reg.GetDataType("Gone"), TRegDataType::rdUnknown);
  EXPECT_EQ(reg.ReadString("Name"), "Kalder");
  EXPECT_EQ(reg.ReadInteger("Count"), -12);
  EXPECT_EQ(reg.ReadInteger("On"), 1);
  EXPECT_TRUE(reg.ReadBool("On"));
  EXPECT_FALSE(reg.ReadBool("Off"));
  EXPECT_EQ(reg.ReadBinaryData("Blob"), blob);
  EXPECT_EQ(reg.ReadBinaryData("Empty"), "");
  EXPECT_FALSE(reg.ValueExists("Gone"));
  // A missing value read as a string gives an empty string, while a missing integer or binary
  // raises, as the next case shows.
  EXPECT_EQ(reg.ReadString("Gone"), "");

  reg.WriteInteger("Name", 5);  // a write replaces the type too
  EXPECT_EQ(reg.ReadInteger("Name"), 5);
}

// The wrong typed reader raises with a type message, and a missing integer or binary raises with a
// read message; the expected texts are the runtime's French ones.
TEST_F(RegistryTest, ReadingTheWrongTypeOrAMissingValueRaises) {
  ASSERT_TRUE(reg.OpenKey("Software", true));
  reg.WriteString("Text", "12");
  reg.WriteInteger("Number", 12);
  reg.WriteBinaryData("Bytes", "12");
  struct Case {
    const char* what;
    std::function<void(TRegistry&)> read;
    const char* message;
  };
  const Case cases[] = {
      {"string of an integer", [](TRegistry& r) { r.ReadString("Number"); },
       "La valeur 'Number' du registre n'est pas du type attendu"},
      {"string of binary", [](TRegistry& r) { r.ReadString("Bytes"); },
       "La valeur 'Bytes' du registre n'est pas du type attendu"},
      {"integer of a string", [](TRegistry& r) { r.ReadInteger("Text"); },
       "La valeur 'Text' du registre n'est pas du type attendu"},
      {"missing integer", [](TRegistry& r) { r.ReadInteger("None"); },
       "Impossible de lire la valeur 'None' du registre"},
      {"bool of a string", [](TRegistry& r) { r.ReadBool("Text"); },
       "La valeur 'Text' du registre n'est pas du type attendu"},
      {"binary of a string", [](TRegistry& r) { r.ReadBinaryData("Text"); },
       "La valeur 'Text' du registre n'est pas du type attendu"},
      {"missing binary", [](TRegistry& r) { r.ReadBinaryData("None"); },
       "Impossible de lire la valeur 'None' du registre"},
  };
  // All rows read through the same registry; the row name is printed so a failure points at its
  // row.
  for (const Case& c : cases) EXPECT_EQ(ErrorOf([&] { c.read(reg); }), c.message) << c.what;
}

// Deleting B under A removes B, C and the Deep value below them, while B2 and AB, which share the
// prefix, stay; a second delete of the same key reports false because it is already gone.
TEST_F(RegistryTest, DeleteKeyRemovesTheWholeSubtree) {
  ASSERT_TRUE(reg.OpenKey("A\\B\\C", true));
  reg.WriteString("Deep", "1");
  reg.CreateKey("\\A\\B2");
  reg.CreateKey("\\AB");

  ASSERT_TRUE(reg.OpenKey("\\A", false));
  // Lower-case b still matches B.
  EXPECT_TRUE(reg.DeleteKey("b"));
  EXPECT_FALSE(reg.DeleteKey("B"));
  ReloadFromDisk();
  EXPECT_FALSE(reg.KeyExists("\\A\\B\\C"));
  EXPECT_EQ(reg.GetKeyNames(), Names{"B2"});
  EXPECT_TRUE(reg.KeyExists("\\AB"));
  // The deleted value's name must be gone from the saved text, not just hidden from reads.
  EXPECT_EQ(FileText().find("Deep"), std::string::npos);
}

// Another registry deletes the key this one has open; the next write through the stale key raises
// a write error instead of recreating it.
TEST_F(RegistryTest, WritingIntoAKeyDeletedMeanwhileRaises) {
  ASSERT_TRUE(reg.OpenKey("Software\\Kalder", true));
  TRegistry other;
  ASSERT_TRUE(other.DeleteKey("Software"));
  EXPECT_EQ(ErrorOf([&] { reg.WriteString("Name", "x"); }), "Impossible d'écrire la valeur 'Name' du registre");
  // The failed write did not bring Software back.
  EXPECT_FALSE(reg.KeyExists("\\Software"));
}

// OpenKeyReadOnly opens only existing keys, allows reads, raises on writes and refuses deletes
// with false, leaving the stored value untouched.
TEST_F(RegistryTest, KeyOpenedReadOnlyRefusesWrites) {
  ASSERT_TRUE(reg.OpenKey("Software", true));
  reg.WriteString("Name", "old");
  TRegistry ro;
  EXPECT_FALSE(ro.OpenKeyReadOnly("Missing"));
  ASSERT_TRUE(ro.OpenKeyReadOnly("Software"));
  EXPECT_EQ(ro.ReadString("Name"), "old");
  EXPECT_EQ(ErrorOf([&] { ro.WriteString("Name", "new"); }), "Impossible d'écrire la valeur 'Name' du registre");
  EXPECT_FALSE(ro.DeleteValue("Name"));
  EXPECT_EQ(reg.ReadString("Name"), "old");
}

// The file's first line is a header, skipped here; after it each section is a bracketed line
// preceded by a blank line, the root is [], every ancestor gets its own section, integers are
// eight hex digits (Count 12 becomes dword:0000000c), binary is comma-separated hex, and the empty
// value name is written @.
TEST_F(RegistryTest, FileIsReadableText) {
  reg.WriteString("Top", "level");  // no key open: the root key's own value
  ASSERT_TRUE(reg.OpenKey("Software\\Brenmar\\Kalder", true));
  reg.WriteString("Name", "text");
  reg.WriteInteger("Count", 12);
  reg.WriteBinaryData("Blob", "\x01\xab\xff");
  reg.WriteString("", "default");

  std::string text = FileText();
  ASSERT_NE(text.find('\n'), std::string::npos);
  EXPECT_EQ(text.substr(text.find('\n') + 1),
            "\n[]\n\"Top\"=\"level\"\n"
            "\n[Software]\n"
            "\n[Software\\Brenmar]\n"
            "\n[Software\\Brenmar\\Kalder]\n"
            "\"Name\"=\"text\"\n"
            "\"Count\"=dword:0000000c\n"
            "\"Blob\"=hex:01,ab,ff\n"
            "@=\"default\"\n");
}

// Key names, value names and values holding quotes, backslashes, line breaks, control bytes, NUL,
// brackets, percent signs or non-ASCII text must read back exactly after a reparse.
TEST_F(RegistryTest, AnyTextRoundTripsAsKeyNameValueNameAndValue) {
  struct Case {
    std::string key, name, value;
  };
  const Case cases[] = {
      {"USB [Dev] 1", "Quote\"", "quote \" and back\\slash"},
      {"100%", "Line\nBreak", "a\nb\r\tc"},
      {"%41", "@", std::string("\x01\x7f\0end", 7)},
      {"Ünïcode 日本", "Nämé", "Grüße 日本語"},
      {" spaced ", "", " lead and trail "},
      {"tab\there;=\"", "[x]", ""},
  };
  // Puts reg on Software for the listing later; each row writes through its own registry with an
  // absolute path.
  ASSERT_TRUE(reg.OpenKey("Software", true));
  for (const Case& c : cases) {
    TRegistry w;
    ASSERT_TRUE(w.OpenKey("\\Software\\" + c.key, true)) << c.key;
    w.WriteString(c.name, c.value);
  }
  ReloadFromDisk();

  std::set<std::string> keys;
  for (const Case& c : cases) keys.insert(c.key);
  Names listed = reg.GetKeyNames();
  EXPECT_EQ(std::set<std::string>(listed.begin(), listed.end()), keys);
  for (const Case& c : cases) {
    TRegistry r;
    ASSERT_TRUE(r.OpenKey("\\Software\\" + c.key, false)) << c.key;
    EXPECT_EQ(r.GetValueNames(), Names{c.name}) << c.key;
    EXPECT_EQ(r.ReadString(c.name), c.value) << c.key;
  }
  // Whatever the names hold, every line is still one entry.
  for (const std::string& line : SplitString(FileText(), '\n')) {
    // Blank lines separate sections.
    if (line.empty()) continue;
    // Every other line must start a section, a value or the default value, or be the header line,
    // so no name or value spilled onto a line of its own.
    EXPECT_TRUE(line[0] == '[' || line[0] == '"' || line[0] == '@' || line.rfind("Kalder", 0) == 0) << line;
  }
}

// Writes under the machine root land in their own file; neither the user registry nor the user
// file sees them.
TEST_F(RegistryTest, TheTwoRootKeysAreSeparateFiles) {
  TRegistry machine;
  machine.RootKey = HKEY_LOCAL_MACHINE;
  ASSERT_TRUE(machine.OpenKey("Software", true));
  machine.WriteString("Where", "machine");
  EXPECT_FALSE(reg.KeyExists("Software"));
  EXPECT_TRUE(FileExists(Folder() + "/machine.reg"));
  EXPECT_FALSE(FileExists(UserFile()));
}

// After several saves the folder holds only the file and its lock file, so whatever a save uses on
// the way is gone each time.
TEST_F(RegistryTest, SavingLeavesNoTemporaryFile) {
  ASSERT_TRUE(reg.OpenKey("Software", true));
  for (int i = 0; i < 3; ++i) reg.WriteInteger("N" + std::to_string(i), i);
  std::set<std::string> entries;
  for (const auto& e : std::filesystem::directory_iterator(Folder())) entries.insert(e.path().filename().string());
  EXPECT_EQ(entries, (std::set<std::string>{"registry.reg", "registry.reg.lock"}));
}

// While the folder is read-only, three changes fail to save but are told only once, with EACCES;
// memory keeps them and the file on disk stays as it was.
TEST_F(RegistryTest, FailedSaveIsToldOnceAndTheChangeLastsTheSession) {
  ASSERT_TRUE(reg.OpenKey("Software", true));
  reg.WriteString("Kept", "old");
  const std::string before = FileText();
  {
    ReadOnlyFolder readOnly(Folder());
    // Where permissions do not stop writes, as for root, there is nothing to test.
    if (readOnly.Writable()) GTEST_SKIP() << "cannot make a folder read-only here";

    reg.WriteString("Kept", "new");
    reg.WriteInteger("Added", 1);
    EXPECT_TRUE(reg.CreateKey("Sub"));
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(Said(told[0]), Said(TRegistryProblem::Unsaved, UserFile(), "", SystemErrorText(EACCES)));
    EXPECT_EQ(reg.ReadString("Kept"), "new");
    EXPECT_TRUE(reg.ValueExists("Added"));
    EXPECT_TRUE(reg.KeyExists("Sub"));
    EXPECT_EQ(FileText(), before);
  }
  // The next change that can be saved saves them all; a new failure is told again.
  reg.WriteString("Later", "1");
  // Once the folder is writable again, one successful save carries every pending change, as the
  // reparse shows.
  ReloadFromDisk();
  EXPECT_EQ(reg.ReadString("Kept"), "new");
  EXPECT_TRUE(reg.ValueExists("Added"));
  EXPECT_TRUE(reg.KeyExists("Sub"));
  {
    ReadOnlyFolder readOnly(Folder());
    reg.WriteString("Later", "2");
  }
  // After a save has succeeded, the next failure counts as new and is told again.
  EXPECT_EQ(told.size(), 2u);
}

// The same on a full disk: the file is kept as it was, no temporary file is
// left beside it, and the reason is the disk's.
TEST_F(RegistryTest, ASaveOntoAFullDiskIsToldAndKeepsTheFile) {
  DisquePlein disque(Folder());
  // Impossible() gives a reason when a full disk cannot be set up here; the case is then skipped.
  if (!disque.Impossible().empty()) GTEST_SKIP() << disque.Impossible();
  ASSERT_TRUE(reg.OpenKey("Software", true));
  reg.WriteString("Kept", std::string(100, 'o'));
  const std::string before = FileText();
  ASSERT_FALSE(before.empty());
  // Lists the folder without the helper's fill file, so only entries the registry made are
  // compared.
  auto entries = [] {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(Folder()))
      if (e.path().filename() != ".remplissage") names.insert(e.path().filename().string());
    return names;
  };
  const std::set<std::string> there = entries();
  disque.Remplir();
  // With the disk filled, the 10000-byte value cannot be saved.
  reg.WriteString("Kept", std::string(10000, 'n'));
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(Said(told[0]), Said(TRegistryProblem::Unsaved, UserFile(), "", SystemErrorText(ENOSPC)));
  EXPECT_EQ(FileText(), before);
  // The same entries as before the failed save: nothing was left beside the file.
  EXPECT_EQ(entries(), there);
}

// Root reads and writes anything: these cases are made of what root cannot get
// past either (a folder where the file is expected, a file where a folder is),
// or run with root's override of file permissions lowered.
TEST_F(RegistryTest, UnreadableFileGivesTheDefaultsIsToldOnceAndIsNeverWrittenOver) {
  // lowered marks rows whose setup takes effect only with root's override of file permissions
  // removed.
  struct Case {
    const char* what;
    std::function<void()> make;
    std::string reason;
    bool lowered;
  };
  const Case cases[] = {
      {"a folder", [] { ForceDirectories(UserFile()); }, SystemErrorText(EISDIR), false},
      {"unreadable",
       [] {
         SaveAsAnotherInstance("[Software\\Brenmar\\Kalder]\n\"Baud\"=dword:00000004\n");
         ::chmod(UserFile().c_str(), 0);
       },
       SystemErrorText(EACCES), true},
  };
  for (const Case& c : cases) {
    // Each row starts from no file and an empty cache, so its problem is told as a first.
    StartAfresh();
    ForceDirectories(Folder());
    c.make();
    // Identity, modification time and mode before the registry runs, to show afterwards that the
    // file was neither replaced, rewritten nor changed.
    struct stat st {};
    ASSERT_EQ(::stat(UserFile().c_str(), &st), 0) << c.what;
    {
      std::optional<WithoutRootOverride> lowered;
      if (c.lowered) lowered.emplace();
      // A file still readable with the override lowered means the setup did not take, so the case
      // is skipped.
      if (c.lowered && ReadFileBytes(UserFile())) GTEST_SKIP() << "cannot make a file unreadable here";
      TRegistry r;
      EXPECT_FALSE(r.KeyExists("Software\\Brenmar\\Kalder")) << c.what;
      // Keys and values can still be made; they live in memory for the session only.
      ASSERT_TRUE(r.OpenKey("Software\\Brenmar\\Kalder", true)) << c.what;
      r.WriteInteger("Baud", 2);
      r.WriteString("Simulation", "TQel");
      EXPECT_EQ(r.ReadInteger("Baud"), 2) << c.what;  // for the session
      EXPECT_EQ(r.ReadString("Simulation"), "TQel") << c.what;
    }
    // Several reads and writes told the problem once, not once per call.
    ASSERT_EQ(told.size(), 1u) << c.what;
    EXPECT_EQ(Said(told[0]), Said(TRegistryProblem::Unreadable, UserFile(), "", c.reason)) << c.what;
    struct stat after {};
    ASSERT_EQ(::stat(UserFile().c_str(), &after), 0) << c.what;
    // The same inode means no replacement by rename; the same nanosecond part of the modification
    // time means no write in place.
    EXPECT_EQ(after.st_ino, st.st_ino) << c.what;
    EXPECT_EQ(after.st_mtim.tv_nsec, st.st_mtim.tv_nsec) << c.what;
    EXPECT_EQ(after.st_mode, st.st_mode) << c.what;
  }
}

// The config folder is made unusable so the program's folder cannot be created; writes still work
// in memory, and the failure is told once with the folder path ending in a slash.
TEST_F(RegistryTest, FolderThatCannotBeMadeIsToldOnceWithItsReason) {
  struct Case {
    const char* what;
    std::function<void()> make;  // on the config folder
    std::string reason;
    bool lowered;
  };
  // Captured by reference in the rows, which act on this path.
  const std::string config = UserConfigFolder();
  const Case cases[] = {
      {"config is a file", [&] { WriteFileAtomic(config, "x"); }, SystemErrorText(ENOTDIR), false},
      {"config read-only", [&] { ForceDirectories(config); ::chmod(config.c_str(), 0555); }, SystemErrorText(EACCES),
       true},
  };
  for (const Case& c : cases) {
    StartAfresh();
    c.make();
    {
      std::optional<WithoutRootOverride> lowered;
      if (c.lowered) lowered.emplace();
      TRegistry r;
      ASSERT_TRUE(r.OpenKey("Software\\Brenmar\\Kalder", true)) << c.what;
      r.WriteString("DeviceID", "COM1");
      EXPECT_EQ(r.ReadString("DeviceID"), "COM1") << c.what;
    }
    // A folder made despite a read-only config folder means permissions were not enforced, so the
    // case is skipped.
    if (c.lowered && DirectoryExists(Folder())) GTEST_SKIP() << "cannot make a folder read-only here";
    ASSERT_EQ(told.size(), 1u) << c.what;
    EXPECT_EQ(Said(told[0]), Said(TRegistryProblem::FolderNotMade, UserFile(), Folder() + "/", c.reason)) << c.what;
    ::chmod(config.c_str(), 0755);
  }
}

// A problem met while no handler is set is held and handed to the next handler the moment it is
// set.
TEST_F(RegistryTest, ProblemsMetBeforeAHandlerWaitForIt) {
  SetRegistryProblemHandler(nullptr);
  // A folder where the file belongs makes the file unreadable, a problem to tell.
  ForceDirectories(UserFile());
  EXPECT_EQ(reg.ReadString("Anything"), "");
  EXPECT_TRUE(told.empty());
  SetRegistryProblemHandler([&](const TRegistryProblem& p) { told.push_back(p); });
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].file, UserFile());
}

// The registry file is a symbolic link into another folder; a save must write the target and leave
// the link as it was, whether the link is absolute or relative to the link's own folder.
TEST_F(RegistryTest, SymbolicLinkIsSavedThroughToItsTarget) {
  const std::string elsewhere = UserConfigFolder() + "/synced";
  struct Case {
    const char* what;
    std::string link;  // what registry.reg points to
    std::string target;
  };
  const Case cases[] = {
      {"absolute", elsewhere + "/settings.reg", elsewhere + "/settings.reg"},
      {"relative", "../synced/relative.reg", elsewhere + "/relative.reg"},
  };
  for (const Case& c : cases) {
    std::filesystem::remove_all(Folder());
    std::filesystem::remove_all(elsewhere);
    ForceDirectories(Folder());
    ForceDirectories(elsewhere);
    WriteFileAtomic(c.target, "[Software]\n\"Old\"=\"1\"\n");
    std::filesystem::create_symlink(c.link, UserFile());

    TRegistry r;
    ASSERT_TRUE(r.OpenKey("Software", false)) << c.what;
    r.WriteString("New", "2");
    EXPECT_TRUE(std::filesystem::is_symlink(UserFile())) << c.what;
    EXPECT_EQ(std::filesystem::read_symlink(UserFile()).string(), c.link) << c.what;
    std::string text = ReadFileBytes(c.target).value_or("");
    EXPECT_NE(text.find("\"Old\"=\"1\""), std::string::npos) << c.what;
    EXPECT_NE(text.find("\"New\"=\"2\""), std::string::npos) << c.what;
    // Only the target is in the other folder: nothing was left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(elsewhere), {}), 1) << c.what;
  }
}

// Changes saved by someone else, by replacing the file or by editing it in place, are seen at the
// next read and kept when this registry saves its own change.
TEST_F(RegistryTest, SeesAndKeepsWhatAnotherInstanceSaved) {
  ASSERT_TRUE(reg.OpenKey("Software", true));
  reg.WriteString("Mine", "1");

  SaveAsAnotherInstance(FileText() + "\n[Software\\Other]\n\"Theirs\"=dword:00000002\n");
  EXPECT_TRUE(reg.KeyExists("Other"));

  // A hand edit in place: same file, other contents.
  std::string edited = FileText() + "\"Added\"=\"by hand\"\n";
  // Writes into the same file instead of replacing it, so noticing the change cannot rest on a new
  // file.
  std::ofstream(UserFile(), std::ios::binary | std::ios::trunc) << edited;
  TRegistry other;
  ASSERT_TRUE(other.OpenKey("Software\\Other", false));
  EXPECT_EQ(other.ReadInteger("Theirs"), 2);
  EXPECT_EQ(other.ReadString("Added"), "by hand");

  reg.WriteString("Mine", "2");  // saves the whole file: theirs must stay in it
  EXPECT_NE(FileText().find("\"Theirs\"=dword:00000002"), std::string::npos);
  EXPECT_NE(FileText().find("\"Added\"=\"by hand\""), std::string::npos);
}

// A parent and a forked child each write 20 values to one key at the same time; every write must
// survive the other process's saves.
TEST_F(RegistryTest, TwoProcessesWritingAtOnceLoseNothing) {
  constexpr int kEach = 20;
  ASSERT_TRUE(reg.OpenKey("Software", true));
  auto writeAll = [](const std::string& prefix) {
    TRegistry r;
    r.OpenKey("Software", true);
    for (int i = 0; i < kEach; ++i) r.WriteInteger(prefix + std::to_string(i), i);
  };
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // The child leaves with _exit, so it skips the test runner's exit path; status 1 reports an
  // exception.
  if (child == 0) {
    try {
      writeAll("child");
    } catch (...) {
      ::_exit(1);
    }
    ::_exit(0);
  }
  writeAll("parent");
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // Read through reg, the names of both processes must all be there: 2 * 20 = 40.
  EXPECT_EQ(reg.GetValueNames().size(), size_t(2 * kEach));
  EXPECT_EQ(reg.ReadInteger("child" + std::to_string(kEach - 1)), kEach - 1);
}

// A read and a write in one step: what another instance saved in between is
// the text changed, not lost.
TEST_F(RegistryTest, UpdateStringChangesTheValueAsTheFileHoldsIt) {
  ASSERT_TRUE(reg.OpenKey("Software", true));
  // append(t) builds an update function that adds t to whatever the value holds when the update
  // runs.
  auto append = [](const std::string& text) { return [text](const std::string& now) { return now + text; }; };
  EXPECT_EQ(reg.UpdateString("Log", append("a;")), "a;");  // missing: from ""
  reg.ReadString("Log");                                     // the cache holds "a;"
  SaveAsAnotherInstance("[Software]\n\"Log\"=\"a;theirs;\"\n\"Count\"=dword:00000002\n");
  // The update starts from the file's a;theirs;, not the cached a;, giving a;theirs;b;.
  EXPECT_EQ(reg.UpdateString("Log", append("b;")), "a;theirs;b;");
  EXPECT_EQ(reg.UpdateString("Count", append("c")), "c");  // not a string: replaced
  EXPECT_EQ(reg.GetDataType("Count"), TRegDataType::rdString);

  TRegistry ro;
  ASSERT_TRUE(ro.OpenKeyReadOnly("Software"));
  // A read-only key raises the write error and the log stays as it was.
  EXPECT_EQ(ErrorOf([&] { ro.UpdateString("Log", append("d;")); }), "Impossible d'écrire la valeur 'Log' du registre");
  EXPECT_EQ(reg.ReadString("Log"), "a;theirs;b;");

  constexpr int kEach = 20;
  auto appendAll = [&](const std::string& prefix) {
    TRegistry r;
    r.OpenKey("Software", true);
    for (int i = 0; i < kEach; ++i) r.UpdateString("Log", append(prefix + std::to_string(i) + ";"));
  };
  // The child appends its own 20 entries while the parent appends its 20.
  TAutreCopie child([&] { appendAll("child"); });
  appendAll("parent");
  ASSERT_TRUE(child.Attendre());
  std::string log = reg.ReadString("Log");
  // Three semicolons from before (a;, theirs;, b;) plus 20 from each writer: 3 + 40 = 43, so no
  // update was lost.
  EXPECT_EQ(std::count(log.begin(), log.end(), ';'), 3 + 2 * kEach) << log;
}

// Loading keeps every well-formed line and skips the rest: a value before any section, unclosed
// quotes, bad escapes, a dword too long, bad hex and trailing junk are dropped; a cut-off header
// keeps its values out of Good, and sections with a bad or backslash percent code are dropped with
// their values.
TEST_F(RegistryTest, DamagedFileLoadsWhatItCan) {
  ForceDirectories(Folder());
  SaveAsAnotherInstance(std::string("\"Orphan\"=\"before any key\"\n"
                                    "[Software\\Good]\n"
                                    "\"Name\"=\"kept\"\n"
                                    "this line is garbage\n"
                                    "\"Unclosed\"=\"no closing quote\n"
                                    "\"BadEscape\"=\"\\q\"\n"
                                    "\"TooLong\"=dword:123456789\n"
                                    "\"BadHex\"=hex:1,zz\n"
                                    "\"Trailing\"=\"x\" junk\n"
                                    "  \"Count\" = dword:2A\n"
                                    "[Software\\Cut\n"
                                    "\"Lost\"=\"must not land in Good\"\n"
                                    "[Software\\Bad%zz]\n"
                                    "\"Lost\"=\"nor here\"\n"
                                    "[Software\\Back%5Cslash]\n"
                                    "\"Lost\"=\"nor there\"\n") +
                        std::string("\0\xff\xfe[\x01\n", 6) +
                        "[Software\\Windows]\r\n"
                        "@=\"default\"\r\n"
                        "\"Blob\"=hex:de,ad\r\n"
                        "\"Tail\"=\"cut off");

  ASSERT_TRUE(reg.OpenKey("Software", false));
  EXPECT_EQ(reg.GetKeyNames(), (Names{"Good", "Windows"}));
  ASSERT_TRUE(reg.OpenKey("Good", false));
  EXPECT_EQ(reg.GetValueNames(), (Names{"Name", "Count"}));
  // dword digits are hex, so 2A reads as 42; spaces around the name and equals sign are accepted.
  EXPECT_EQ(reg.ReadInteger("Count"), 42);
  ASSERT_TRUE(reg.OpenKey("\\Software\\Windows", false));
  // CRLF line ends are accepted, and the unterminated Tail at the end is not loaded.
  EXPECT_EQ(reg.GetValueNames(), (Names{"", "Blob"}));
  EXPECT_EQ(reg.ReadString(""), "default");
  reg.CloseKey();
  // The value before any section did not land in the root key.
  EXPECT_FALSE(reg.ValueExists("Orphan"));

  reg.WriteString("Fresh", "1");  // the rewritten file keeps all that was read
  ASSERT_TRUE(reg.OpenKey("Software\\Good", false));
  EXPECT_EQ(reg.ReadString("Name"), "kept");
}

// A hand edit the reader does not understand is kept line for line, where it
// stood, through every save; the file is said to hold such lines once.
TEST_F(RegistryTest, LinesNotUnderstoodAreWrittenBackInPlaceAndToldOnce) {
  ForceDirectories(Folder());
  const std::string edited =
      "; my notes\n"
      "\"Orphan\"=\"before any key\"\n"
      "[Software\\Good]\n"
      "\"Name\"=\"kept\"\n"
      "this line is garbage\n"
      "\"BadEscape\"=\"\\q\"\n"
      "\"Unclosed\"=\"no closing quote\n"
      "\"TooLong\"=dword:123456789\n"
      "\"Count\"=dword:0000002a\n"
      "[Software\\Cut\n"
      "\"Lost\"=\"not in Good\"\n"
      "[Software\\Other]\n"
      "\"X\"=\"1\"\n";
  SaveAsAnotherInstance(edited);
  ASSERT_TRUE(reg.OpenKey("Software\\Good", false));
  EXPECT_EQ(reg.GetValueNames(), (Names{"Name", "Count"}));
  reg.WriteString("Name", "changed");
  reg.WriteString("Added", "new");
  ASSERT_TRUE(reg.OpenKey("\\Software\\Grid", true));

  // The rewrite writes the header first, keeps each line it did not understand where it stood,
  // puts the new value after the kept lines of its section, and adds the missing Software section
  // and the new Grid section in sorted order.
  EXPECT_EQ(FileText(),
            "Kalder registry 1 (UTF-8)\n"
            "; my notes\n"
            "\"Orphan\"=\"before any key\"\n"
            "\n[Software]\n"
            "\n[Software\\Good]\n"
            "\"Name\"=\"changed\"\n"
            "this line is garbage\n"
            "\"BadEscape\"=\"\\q\"\n"
            "\"Unclosed\"=\"no closing quote\n"
            "\"TooLong\"=dword:123456789\n"
            "\"Count\"=dword:0000002a\n"
            "\"Added\"=\"new\"\n"
            "[Software\\Cut\n"
            "\"Lost\"=\"not in Good\"\n"
            "\n[Software\\Grid]\n"
            "\n[Software\\Other]\n"
            "\"X\"=\"1\"\n");
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].kind, TRegistryProblem::LinesKept);
  EXPECT_EQ(told[0].file, UserFile());
  EXPECT_EQ(told[0].lines, 7);
  EXPECT_EQ(told[0].firstLine, 2);
  EXPECT_EQ(told[0].first, "\"Orphan\"=\"before any key\"");

  // What it wrote reads back the same, and says nothing new.
  const std::string written = FileText();
  // After reparsing its own output and writing a value away and back, the file comes out byte for
  // byte the same, and the kept lines are not told again.
  ReloadFromDisk();
  ASSERT_TRUE(reg.OpenKey("\\Software\\Good", false));
  reg.WriteString("Added", "again");
  reg.WriteString("Added", "new");
  EXPECT_EQ(FileText(), written);
  EXPECT_EQ(told.size(), 1u);
}

}  // namespace

// The settings hold the journal and the access code: other users must not read them.
TEST(RegistryFile, IsPrivateToTheUser) {
  // Saving a value must create the file with mode 0600, owner read and write only; the mask drops
  // the file-type bits.
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("\\Software\\Brenmar\\Kalder", true));
  reg.WriteString("CodeAcces", "1234");
  struct stat st {};
  ASSERT_EQ(::stat(RegistryFileName(HKEY_CURRENT_USER).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}
