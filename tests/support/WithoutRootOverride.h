#pragma once
// While this lives, the calling thread (even as root) is held to file
// permissions: the capabilities to override them and to read or search
// anything are lowered, then raised back. Tests of files and folders that
// cannot be read or written use it, as the tests run as root.
#include <linux/capability.h>

class WithoutRootOverride {
public:
  WithoutRootOverride();
  ~WithoutRootOverride();
  WithoutRootOverride(const WithoutRootOverride&) = delete;
  WithoutRootOverride& operator=(const WithoutRootOverride&) = delete;

private:
  __user_cap_header_struct header_{};
  __user_cap_data_struct saved_[2]{};
  bool lowered_ = false;
};
