#pragma once
// A folder the process can't write in, even as root: root gives up the
// privilege of overriding permissions while this lives.
#include <string>

#include "tests/support/WithoutRootOverride.h"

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
  bool changed_;
  WithoutRootOverride held_;
};
