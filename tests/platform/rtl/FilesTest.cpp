/*
 * Checks the file helpers against a real folder under UserDataFolder(): splitting paths, finding
 * names without regard to case, reading with a reason, and atomic saves that replace a file whole
 * through a temporary beside it. The atomic-save tests look at the target's bytes, its permission
 * bits and any symbolic links leading to it. They also check that no temporary is left in the
 * folder, including those left by killed saves. The umask is process-wide, so the test that
 * changes it puts the old value back right after each save.
 */
#include "platform/rtl/Files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/RuntimeTexts.h"
#include "tests/support/ReadOnlyFolder.h"
#include "tests/support/WithoutRootOverride.h"

namespace {

// Returns the "files" folder under UserDataFolder() and creates it on each call. The result of
// ForceDirectories is ignored.
std::string Dossier() {
  std::string d = UserDataFolder() + "/files";
  ForceDirectories(d);
  return d;
}

}  // namespace

TEST(Files, PathParts) {
  EXPECT_EQ(ExtractFilePath("/a/b/Kalder.KQD"), "/a/b/");
  EXPECT_EQ(ExtractFileName("/a/b/Kalder.KQD"), "Kalder.KQD");
  // Only the last path component is looked at, so the dot in the folder name "a.b" gives no
  // extension.
  EXPECT_EQ(ExtractFileExt("/a.b/Kalder"), "");
  EXPECT_EQ(ChangeFileExt("/a/Kalder.kqd", ".en"), "/a/Kalder.en");
  EXPECT_EQ(ChangeFileExt("/a.b/Kalder", ".de"), "/a.b/Kalder.de");
  // ".." removes the component before it and "." is dropped. A trailing slash stays, as the next
  // case shows.
  EXPECT_EQ(ExpandFileName("/opt/kalder/bin/../share/kalder/Kalder.kqd"), "/opt/kalder/share/kalder/Kalder.kqd");
  EXPECT_EQ(ExpandFileName("/opt/kalder/bin/./../share/kalder/"), "/opt/kalder/share/kalder/");
  // A relative name is resolved against the process's current directory.
  EXPECT_EQ(ExpandFileName("kalder.ini"), std::filesystem::current_path().string() + "/kalder.ini");
}

TEST(Files, FindsANameInAnyCaseAndKeepsTheRealOne) {
  std::string d = Dossier();
  WriteFileAtomic(d + "/KALDER.kqd", "x");
  // The lookup ignores case both ways but returns the name as it is spelled on disk.
  EXPECT_EQ(FindFileNoCase(d, "kalder.KQD"), d + "/KALDER.kqd");
  EXPECT_EQ(FindFileNoCase(d, "KALDER.kqd"), d + "/KALDER.kqd");
  EXPECT_EQ(FindFileNoCase(d, "absent.kqd"), std::nullopt);
  // A folder that does not exist gives nullopt, not an exception.
  EXPECT_EQ(FindFileNoCase(d + "/nowhere", "x"), std::nullopt);
}

TEST(Files, AtomicWriteReplacesWholeOrNotAtAll) {
  std::string d = Dossier();
  std::string f = d + "/f.txt";
  WriteFileAtomic(f, "first");
  WriteFileAtomic(f, "second");
  EXPECT_EQ(ReadFileBytes(f), "second");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(d), {}), 1);  // no temporary left

  {
    ReadOnlyFolder lectureSeule(d);
    // If the folder stays writable, the failing save cannot be shown, so the rest of the test is
    // skipped.
    if (lectureSeule.Writable()) GTEST_SKIP() << "cannot make a folder read-only here";
    EXPECT_THROW(WriteFileAtomic(f, "third"), EFileError);
  }
  // Once the scope has ended, the earlier content is still intact: the failed save changed
  // nothing.
  EXPECT_EQ(ReadFileBytes(f), "second");
}

// Renaming over a read-only file would succeed (the folder allows it); the
// user made it read-only to keep it.
TEST(Files, AtomicWriteLeavesAFileTheUserMayNotWriteAsItWas) {
  std::string f = Dossier() + "/protege.cpc";
  WriteFileAtomic(f, "old");
  ::chmod(f.c_str(), 0444);
  {
    // The save is tried while tenu is in scope.
    WithoutRootOverride tenu;
    try {
      WriteFileAtomic(f, "new");
      ADD_FAILURE() << "a read-only file was replaced";
    } catch (const EFileError& e) {
      // The reason is exactly SystemErrorText(EACCES), so a caller can show it as it is.
      EXPECT_EQ(e.Reason(), SystemErrorText(EACCES));
    }
  }
  EXPECT_EQ(ReadFileBytes(f), "old");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Dossier()), {}), 1);  // no temporary left
}

// What a caller tells the user when a file is there but cannot be read.
TEST(Files, ReadingSaysWhyAFileCannotBeRead) {
  std::string d = Dossier();
  WriteFileAtomic(d + "/secret.cpc", "x");
  ::chmod((d + "/secret.cpc").c_str(), 0);
  struct Case {
    std::string path;
    int error;
  };
  // Each path fails for a different reason: the folder gives EISDIR, the mode-0 file EACCES and
  // the absent file ENOENT.
  const Case cases[] = {{d, EISDIR}, {d + "/secret.cpc", EACCES}, {d + "/absent.cpc", ENOENT}};
  WithoutRootOverride tenu;
  for (const Case& c : cases) {
    std::string reason;
    // A failed read returns nullopt and fills the reason with that errno's text.
    EXPECT_EQ(ReadFileBytes(c.path, &reason), std::nullopt) << c.path;
    EXPECT_EQ(reason, SystemErrorText(c.error)) << c.path;
  }
}

TEST(Files, AFileWrittenInPiecesAppearsOnlyWhenCommitted) {
  std::string d = Dossier() + "/pieces";
  // The folder is made fresh so that the entry count at the end counts only the target.
  std::filesystem::remove_all(d);
  ForceDirectories(d);
  std::string f = d + "/f.txt";
  WriteFileAtomic(f, "old");
  {
    TAtomicFile file(f);
    file.Write("new ");
    // Until Commit the target still reads "old".
    EXPECT_EQ(ReadFileBytes(f), "old");
    file.Write("text");
    file.Commit();
    // After Commit the object takes no more writes.
    EXPECT_THROW(file.Write("more"), EFileError);
  }
  EXPECT_EQ(ReadFileBytes(f), "new text");
  // Pieces whose making fails: the file stays, nothing is left beside it.
  try {
    TAtomicFile file(f);
    file.Write("half");
    // Leaving the block by an exception destroys the uncommitted file, which must drop its pieces.
    throw std::runtime_error("the pieces could not be made");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(ReadFileBytes(f), "new text");
  // Only f.txt remains in the folder.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(d), {}), 1);
}

namespace {

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  // Keeps the permission bits plus setuid, setgid and sticky. If stat fails, the zeroed struct
  // yields 0.
  return st.st_mode & 07777;
}

std::set<std::string> Entries(const std::string& folder) {
  std::set<std::string> names;
  // Keeps file names only, so the sets compare without regard to the folder path or the listing
  // order.
  for (const auto& e : std::filesystem::directory_iterator(folder)) names.insert(e.path().filename().string());
  return names;
}

}  // namespace

// A parameter page may hold the device's access code: a new file is made as
// the umask says, never more open; a replaced one keeps its permissions.
TEST(Files, AtomicWriteFollowsTheUmaskForNewFilesAndKeepsTheOldPermissions) {
  std::string d = Dossier();
  struct Case {
    mode_t umask;
    mode_t made;
  };
  // A new file gets 0666 with the umask's bits cleared: 077 leaves 0600, 022 leaves 0644, 027
  // leaves 0640 and 0 leaves 0666.
  const Case cases[] = {{077, 0600}, {022, 0644}, {027, 0640}, {0, 0666}};
  for (const Case& c : cases) {
    std::string f = d + "/new" + std::to_string(c.umask) + ".par";
    // The old umask goes back right after the save so that later tests are not affected.
    mode_t before = ::umask(c.umask);
    WriteFileAtomic(f, "page");
    ::umask(before);
    EXPECT_EQ(ModeOf(f), c.made) << std::oct << c.umask;
  }
  std::string kept = d + "/kept.par";
  // The file is set to 0604 before a save under umask 077, which would give a new file 0600. The
  // replacement must keep 0604.
  WriteFileAtomic(kept, "1");
  ::chmod(kept.c_str(), 0604);
  mode_t before = ::umask(077);
  WriteFileAtomic(kept, "2");
  // The mode is given as a third argument. Here it equals what umask 077 would give.
  WriteFileAtomic(d + "/given.reg", "x", 0600);
  ::umask(before);
  EXPECT_EQ(ModeOf(kept), 0604u);
  EXPECT_EQ(ModeOf(d + "/given.reg"), 0600u);
}

TEST(Files, AtomicWriteSavesThroughASymbolicLink) {
  std::string d = Dossier();
  ForceDirectories(d + "/real");
  WriteFileAtomic(d + "/real/p.par", "old");
  // Relative link targets are read from the link's folder: chain.par points to link.par, which
  // points to real/p.par.
  std::filesystem::create_symlink("real/p.par", d + "/link.par");
  std::filesystem::create_symlink("link.par", d + "/chain.par");
  // This absolute target does not exist yet, so saving through the link must create the file
  // there.
  std::filesystem::create_symlink(d + "/real/new.par", d + "/dangling.par");

  // Saving through two links reaches real/p.par, and the links themselves are not turned into
  // plain files.
  WriteFileAtomic(d + "/chain.par", "new");
  WriteFileAtomic(d + "/dangling.par", "made");
  EXPECT_TRUE(std::filesystem::is_symlink(d + "/link.par"));
  EXPECT_TRUE(std::filesystem::is_symlink(d + "/chain.par"));
  EXPECT_TRUE(std::filesystem::is_symlink(d + "/dangling.par"));
  EXPECT_EQ(ReadFileBytes(d + "/real/p.par"), "new");
  EXPECT_EQ(ReadFileBytes(d + "/real/new.par"), "made");
  // real holds just the two targets: no temporary was left there.
  EXPECT_EQ(Entries(d + "/real"), (std::set<std::string>{"p.par", "new.par"}));
}

// Saves killed midway leave ".<name>.XXXXXX": the next save in the folder
// takes away those of its own name or of a file the folder holds, unless a
// save still running holds one.
TEST(Files, AtomicWriteRemovesTheTemporaryFilesOfKilledSaves) {
  std::string d = Dossier() + "/leftovers";
  ForceDirectories(d);
  WriteFileAtomic(d + "/q.par", "other page");
  // Each name is "." plus a file name plus "." plus six letters or digits. Two belong to p.par,
  // the file about to be saved, and one to q.par, which the folder holds.
  const std::vector<std::string> gone = {".p.par.AbC123", ".p.par.zzzzzz", ".q.par.X1y2Z3"};
  const std::vector<std::string> kept = {
      ".notes.backup",   // no file "notes": not ours
      ".p.par.abc",      // not the pattern
      ".p.par.ab-123",   // nor this
      "p.par.AbC123",    // nor this
      ".p.par.Held01",   // a save still running
  };
  // These are written as plain files so that they exist before the save that should clear them.
  for (const auto& n : gone) WriteFileAtomic(d + "/" + n, "cut");
  for (const auto& n : kept) WriteFileAtomic(d + "/" + n, "mine");
  // The lock stands for a save that is still running. flock works on a read-only descriptor as
  // well.
  int held = ::open((d + "/.p.par.Held01").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);

  // This save of p.par must remove the three leftovers and none of the kept names.
  WriteFileAtomic(d + "/p.par", "page");
  ::close(held);
  std::set<std::string> expected = {"p.par", "q.par"};
  expected.insert(kept.begin(), kept.end());
  EXPECT_EQ(Entries(d), expected);
}
