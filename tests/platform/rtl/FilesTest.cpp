#include "platform/rtl/Files.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/rtl/Exceptions.h"
#include "tests/support/ReadOnlyFolder.h"

namespace {

std::string Dossier() {
  std::string d = UserDataFolder() + "/files";
  ForceDirectories(d);
  return d;
}

}  // namespace

TEST(Files, PathParts) {
  EXPECT_EQ(ExtractFilePath("/a/b/Kalder.KQD"), "/a/b/");
  EXPECT_EQ(ExtractFileName("/a/b/Kalder.KQD"), "Kalder.KQD");
  EXPECT_EQ(ExtractFileExt("/a.b/Kalder"), "");
  EXPECT_EQ(ChangeFileExt("/a/Kalder.kqd", ".en"), "/a/Kalder.en");
  EXPECT_EQ(ChangeFileExt("/a.b/Kalder", ".de"), "/a.b/Kalder.de");
}

TEST(Files, FindsANameInAnyCaseAndKeepsTheRealOne) {
  std::string d = Dossier();
  WriteFileAtomic(d + "/KALDER.kqd", "x");
  EXPECT_EQ(FindFileNoCase(d, "kalder.KQD"), d + "/KALDER.kqd");
  EXPECT_EQ(FindFileNoCase(d, "KALDER.kqd"), d + "/KALDER.kqd");
  EXPECT_EQ(FindFileNoCase(d, "absent.kqd"), std::nullopt);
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
    if (lectureSeule.Writable()) GTEST_SKIP() << "cannot make a folder read-only here";
    EXPECT_THROW(WriteFileAtomic(f, "third"), EFileError);
  }
  EXPECT_EQ(ReadFileBytes(f), "second");
}
