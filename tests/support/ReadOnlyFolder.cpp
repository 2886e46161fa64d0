/*
 * The folder is set to 0555 while this lives, and back to 0755 only if that chmod worked; Writable
 * checks by creating and removing a probe file.
 */
#include "ReadOnlyFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

ReadOnlyFolder::ReadOnlyFolder(const std::string& folder)
    : folder_(folder), changed_(::chmod(folder_.c_str(), 0555) == 0) {}

ReadOnlyFolder::~ReadOnlyFolder() {
  if (changed_) ::chmod(folder_.c_str(), 0755);
}

bool ReadOnlyFolder::Writable() const {
  std::string probe = folder_ + "/probe";
  int fd = ::open(probe.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  ::close(fd);
  ::unlink(probe.c_str());
  return true;
}
