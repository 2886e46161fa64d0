#pragma once
// The registry the program keeps its settings in, on files of our own.
//
// Each root key is one file under $XDG_CONFIG_HOME/brenmar/ holding keys
// (names compared without regard to case, case kept as first written) and
// typed values (string, integer, binary). Every change is saved at once, whole,
// through a temporary file, fsync and rename, under a lock shared with other
// instances of the program; every read sees what another instance saved.
//
// A file that cannot be read or saved never stops the program: the settings
// then live in memory for the session (the defaults when the file could not
// be read, and that file is never written over) and the problem is told once,
// with the file and the reason, to the handler the program sets; so is a file
// holding lines the reader does not understand (kept and written back as they
// stand). Any thread; the hive of each root key is guarded by its own mutex.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/rtl/Exceptions.h"

// A value of the wrong type, a missing value read as an integer, a write into
// a key opened read-only or deleted meanwhile.
class ERegistryException : public Exception {
public:
  using Exception::Exception;
};

enum class HKEY { HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE };
constexpr HKEY HKEY_CURRENT_USER = HKEY::HKEY_CURRENT_USER;
constexpr HKEY HKEY_LOCAL_MACHINE = HKEY::HKEY_LOCAL_MACHINE;

enum class TRegDataType { rdUnknown, rdString, rdInteger, rdBinary };

// The class library's registry object: a root key, one current key, and the
// operations on it. Key paths use "\"; a leading "\" is from the root, else
// from the current key. Key names are never used as file names: any text
// (a device's identification, say) is a valid key name except the empty one.
class TRegistry {
public:
  TRegistry();
  ~TRegistry();
  TRegistry(const TRegistry&) = delete;
  TRegistry& operator=(const TRegistry&) = delete;

  HKEY RootKey = HKEY_CURRENT_USER;
  std::string CurrentPath() const;  // without the leading "\"

  bool OpenKey(const std::string& key, bool canCreate);
  bool OpenKeyReadOnly(const std::string& key);
  void CloseKey();
  bool KeyExists(const std::string& key);
  bool CreateKey(const std::string& key);
  bool DeleteKey(const std::string& key);  // with all its subkeys
  bool HasSubKeys();
  std::vector<std::string> GetKeyNames();
  std::vector<std::string> GetValueNames();

  bool ValueExists(const std::string& name);
  bool DeleteValue(const std::string& name);
  TRegDataType GetDataType(const std::string& name);

  std::string ReadString(const std::string& name);  // "" when missing
  void WriteString(const std::string& name, const std::string& value);
  // Reads the string and writes what `update` makes of it in one step, under
  // the lock other instances take, so that what they save meanwhile is kept.
  // The current text is "" when the value is missing or not a string (which
  // the string then replaces). `update` runs with the registry locked and
  // must not use it. Returns the text written.
  std::string UpdateString(const std::string& name,
                           const std::function<std::string(const std::string& current)>& update);
  int ReadInteger(const std::string& name);  // raises when missing or not an integer
  void WriteInteger(const std::string& name, int value);
  bool ReadBool(const std::string& name);  // an integer, not 0
  void WriteBool(const std::string& name, bool value);
  std::string ReadBinaryData(const std::string& name);  // raises when missing or not binary
  void WriteBinaryData(const std::string& name, const std::string& bytes);

private:
  std::vector<std::string> Resolve(const std::string& key) const;
  std::vector<std::string> ValueKey() const;
  bool Open(const std::string& key, bool canCreate, bool readOnly);

  std::string current_;  // current key path, "" for the root
  bool open_ = false;
  bool readOnly_ = false;  // opened with OpenKeyReadOnly: values cannot be written
};

// The file that holds a root key (for tests and diagnostics).
std::string RegistryFileName(HKEY root);

// A problem with a settings file, as the program tells it.
struct TRegistryProblem {
  enum Kind {
    Unreadable,     // the file is there but cannot be read: defaults, never written over
    FolderNotMade,  // its folder cannot be made: changes last the session
    Unsaved,        // it cannot be saved: changes last the session
    LinesKept,      // it holds lines the reader does not understand, kept as they stand
  };
  Kind kind = Unreadable;
  std::string file;
  std::string folder;  // FolderNotMade
  std::string reason;  // the system's reason, but for LinesKept
  int lines = 0;       // LinesKept: how many, the first one's number and text
  int firstLine = 0;
  std::string first;
};

// Where problems with the settings files are told, each once while it lasts
// (told again if it comes back after going). Problems met before a handler is
// set wait for it and are told when it is. The handler runs on the thread that
// met the problem, no registry lock held. Returns the handler in place.
using TRegistryProblemHandler = std::function<void(const TRegistryProblem& problem)>;
TRegistryProblemHandler SetRegistryProblemHandler(TRegistryProblemHandler handler);
