#pragma once
// An exclusive lock that other programs (another copy of this one among
// them) take on the same file, for a read-change-write of a file replaced
// whole: the lock is on "<file>.lock" beside it, never on the file itself,
// whose inode changes with each save. Any thread; flock locks of one process
// exclude each other too, when taken through separate objects.
#include <string>

class TFileLock {
public:
  // Waits for the lock on `file` (made "<file>.lock" when missing).
  explicit TFileLock(const std::string& file);
  // Releases it.
  ~TFileLock();
  TFileLock(const TFileLock&) = delete;
  TFileLock& operator=(const TFileLock&) = delete;

  // "" when held; else the system's reason it could not be taken (the
  // folder cannot be written and holds no lock file, say).
  const std::string& Error() const { return error_; }

private:
  int fd_ = -1;
  std::string error_;
};
