#include "FileLocks.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "RuntimeTexts.h"

TFileLock::TFileLock(const std::string& file) {
  std::string name = file + ".lock";
  fd_ = ::open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  const int notMade = errno;
  // A lock file left in a folder we may no longer write still serves.
  if (fd_ < 0) fd_ = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) {
    // None there: why it could not be made is the reason.
    error_ = SystemErrorText(errno == ENOENT ? notMade : errno);
    return;
  }
  while (::flock(fd_, LOCK_EX) != 0) {
    if (errno == EINTR) continue;
    error_ = SystemErrorText(errno);
    ::close(fd_);
    fd_ = -1;
    return;
  }
}

TFileLock::~TFileLock() {
  if (fd_ >= 0) ::close(fd_);
}
