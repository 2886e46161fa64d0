#pragma once
// A folder the process can't write in, even as root: root gives up the
// privilege of overriding permissions while this lives.
#include <linux/capability.h>

#include <string>

class ReadOnlyFolder {
public:
  explicit ReadOnlyFolder(const std::string& folder);
  ~ReadOnlyFolder();
  ReadOnlyFolder(const ReadOnlyFolder&) = delete;
  ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;
  // Whether a file can still be made there (then the test cannot run here).
  bool Writable() const;

private:
  std::string folder_;
  __user_cap_header_struct header_{};
  __user_cap_data_struct saved_[2]{};
  bool lowered_ = false;
};
