#include "ReadOnlyFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

ReadOnlyFolder::ReadOnlyFolder(const std::string& folder) : folder_(folder) {
  ::chmod(folder_.c_str(), 0555);
  header_.version = _LINUX_CAPABILITY_VERSION_3;
  if (::syscall(SYS_capget, &header_, saved_) == 0) {
    __user_cap_data_struct lowered[2] = {saved_[0], saved_[1]};
    lowered[0].effective &= ~(1u << CAP_DAC_OVERRIDE);
    lowered_ = ::syscall(SYS_capset, &header_, lowered) == 0;
  }
}

ReadOnlyFolder::~ReadOnlyFolder() {
  if (lowered_) ::syscall(SYS_capset, &header_, saved_);
  ::chmod(folder_.c_str(), 0755);
}

bool ReadOnlyFolder::Writable() const {
  std::string probe = folder_ + "/probe";
  int fd = ::open(probe.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  ::close(fd);
  ::unlink(probe.c_str());
  return true;
}
