#include "platform/rtl/FileLocks.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/rtl/Files.h"

namespace {

// Whether "<file>.lock" could be taken at once, as another program would.
bool Libre(const std::string& file) {
  int fd = ::open((file + ".lock").c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return false;
  bool libre = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
  ::close(fd);
  return libre;
}

}  // namespace

TEST(TFileLock, HeldUntilDestroyedOnALockFileBesideTheFile) {
  ASSERT_TRUE(ForceDirectories(UserDataFolder()));
  const std::string file = UserDataFolder() + "/image.sim";
  {
    TFileLock lock(file);
    EXPECT_EQ(lock.Error(), "");
    EXPECT_FALSE(Libre(file));
    EXPECT_FALSE(FileExists(file));  // the file itself is left alone
  }
  EXPECT_TRUE(Libre(file));
}

TEST(TFileLock, TellsWhyItCannotBeTaken) {
  TFileLock lock(UserDataFolder() + "/absent/image.sim");
  EXPECT_NE(lock.Error(), "");
}
