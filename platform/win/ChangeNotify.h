#pragma once
// Changes in a folder, waited for by a worker thread: the stand-in for the
// system's change notifications, on inotify. Each kind of change the
// caller asks for is one flag; with `subtree` the folders below are watched
// too (also those created later).
#include <string>
#include <vector>

#include "platform/rtl/Exceptions.h"

enum : unsigned {
  CHANGE_FILE_NAME = 0x1,   // a file created, deleted or renamed
  CHANGE_DIR_NAME = 0x2,    // the same for a folder
  CHANGE_ATTRIBUTES = 0x4,
  CHANGE_SIZE = 0x8,
  CHANGE_LAST_WRITE = 0x10,
  CHANGE_SECURITY = 0x100,
};

class TChangeNotification {
public:
  // EFileError when the folder cannot be watched.
  TChangeNotification(const std::string& folder, bool subtree, unsigned filters);
  ~TChangeNotification();
  TChangeNotification(const TChangeNotification&) = delete;
  TChangeNotification& operator=(const TChangeNotification&) = delete;

  // Blocks until changes come (true; the full paths of the entries changed
  // in `names` when given) or Wake is called (false).
  bool Wait(std::vector<std::string>* names = nullptr);
  // Ends the current or next Wait; any thread.
  void Wake();

private:
  void Watch(const std::string& folder);
  int inotify_ = -1;
  int wake_ = -1;
  unsigned mask_;
  bool subtree_;
  std::vector<std::pair<int, std::string>> watches_;
};
