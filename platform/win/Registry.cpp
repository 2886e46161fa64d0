#include "platform/win/Registry.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/rtl/FileLocks.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/RuntimeTexts.h"
#include "platform/rtl/Text.h"
#include "platform/win/RegistryText.h"

namespace {

using Path = TRegPath;

// Empty components ("a\\b", a trailing "\") are dropped, as a key name can't be empty.
Path SplitPath(std::string_view path) {
  Path parts;
  for (std::string& part : SplitString(path, '\\'))
    if (!part.empty()) parts.push_back(std::move(part));
  return parts;
}

std::string JoinPath(const Path& path) {
  std::string s;
  for (const std::string& part : path) {
    if (!s.empty()) s += '\\';
    s += part;
  }
  return s;
}

// ---------------------------------------------------------------------------
// Problems told to the program, each once while it lasts.

struct Problems {
  std::mutex mutex;
  TRegistryProblemHandler handler;
  std::vector<TRegistryProblem> waiting;  // met before a handler was set
  std::set<std::string> told;             // keys of the problems told and not gone
};

Problems& TheProblems() {
  static Problems* const p = new Problems;  // never destroyed, as the hives
  return *p;
}

// What one registry operation found, told once the hive is unlocked (a
// handler may well use the registry).
TRegistryProblem Problem(TRegistryProblem::Kind kind, const std::string& file) {
  TRegistryProblem p;
  p.kind = kind;
  p.file = file;
  return p;
}

// A problem is known by its kind and file: "save" covers the folder too.
std::string Key(TRegistryProblem::Kind kind, const std::string& file) {
  switch (kind) {
    case TRegistryProblem::Unreadable: return "read " + file;
    case TRegistryProblem::LinesKept: return "lines " + file;
    default: return "save " + file;
  }
}

class Notes {
public:
  void Tell(TRegistryProblem problem) { tell_.push_back(std::move(problem)); }
  void Gone(TRegistryProblem::Kind kind, const std::string& file) { gone_.push_back(Key(kind, file)); }
  void Deliver() {
    Problems& p = TheProblems();
    std::vector<TRegistryProblem> problems;
    TRegistryProblemHandler handler;
    {
      std::lock_guard guard(p.mutex);
      for (const std::string& key : gone_) p.told.erase(key);
      for (TRegistryProblem& problem : tell_) {
        if (!p.told.insert(Key(problem.kind, problem.file)).second) continue;
        (p.handler ? problems : p.waiting).push_back(std::move(problem));
      }
      handler = p.handler;
    }
    for (const TRegistryProblem& problem : problems) handler(problem);
  }

private:
  std::vector<TRegistryProblem> tell_;
  std::vector<std::string> gone_;
};

// ---------------------------------------------------------------------------
// The file on disk and the cache of it.

// What tells that the file was replaced or changed since it was loaded.
struct FileId {
  bool exists = false;
  bool folder = false;
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  time_t seconds = 0;
  long nanoseconds = 0;
  bool operator==(const FileId&) const = default;
};

// Nothing when the file can't even be looked at (as opposed to missing).
std::optional<FileId> StatFile(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return FileId{};
    return std::nullopt;
  }
  return FileId{true, S_ISDIR(st.st_mode), st.st_dev, st.st_ino, st.st_size, st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
}

// One per root key, shared by every TRegistry of the process.
struct Hive {
  std::mutex mutex;
  std::string path;            // the file `tree` was loaded from
  bool loaded = false;
  std::optional<FileId> id;    // the file's when loaded; nothing when it could not be looked at
  bool unreadable = false;     // the file is there but could not be read: never written over
  TRegTree tree;
};

Hive& HiveOf(HKEY root) {
  // Never destroyed: a settings object may still save while statics go away.
  static Hive* const hives = new Hive[2];
  return hives[root == HKEY_LOCAL_MACHINE ? 1 : 0];
}

std::string Reason() { return SystemErrorText(errno); }

// Loads the file again when it is not the one loaded last. A file that is
// there but cannot be read leaves memory as it was (the defaults at first)
// and is marked never to be written over.
void Refresh(Hive& h, const std::string& path, Notes& notes) {
  std::optional<FileId> id = StatFile(path);
  if (h.loaded && h.path == path && id && h.id && *id == *h.id) return;
  std::string reason = !id ? Reason() : "";
  h.path = path;
  h.loaded = true;
  h.id = id;
  if (id && id->folder) {
    reason = SystemErrorText(EISDIR);
  } else if (id && !id->exists) {
    h.tree = TRegTree();
    notes.Gone(TRegistryProblem::LinesKept, path);
  } else if (id) {
    std::optional<std::string> bytes = ReadFileBytes(path);
    if (bytes) {
      TRegUnread unread;
      h.tree = ParseRegistryText(*bytes, &unread);
      if (unread.count > 0) {
        TRegistryProblem p = Problem(TRegistryProblem::LinesKept, path);
        p.lines = unread.count;
        p.firstLine = unread.firstLine;
        p.first = unread.first;
        notes.Tell(std::move(p));
      } else {
        notes.Gone(TRegistryProblem::LinesKept, path);
      }
    } else {
      reason = Reason();
    }
  }
  h.unreadable = !reason.empty();
  if (h.unreadable) {
    TRegistryProblem p = Problem(TRegistryProblem::Unreadable, path);
    p.reason = reason;
    notes.Tell(std::move(p));
  } else {
    notes.Gone(TRegistryProblem::Unreadable, path);
  }
}

// Why the folder cannot be made, or "" when it is there.
std::string MakeFolder(const std::string& folder) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (DirectoryExists(folder)) return {};
  // A file in the folder's place: that it is no folder says more than "exists".
  return SystemErrorText(ec && ec != std::errc::file_exists ? ec.value() : ENOTDIR);
}

template <typename F>
auto Read(HKEY rootKey, F f) {
  Hive& h = HiveOf(rootKey);
  Notes notes;
  auto result = [&] {
    std::lock_guard guard(h.mutex);
    Refresh(h, RegistryFileName(rootKey), notes);
    return f(std::as_const(h.tree.root));
  }();
  notes.Deliver();
  return result;
}

// Under the lock: takes in what another instance saved, applies the change
// (which returns false when it changed nothing) and saves the whole file.
// When the file cannot be saved, the change stays in memory for the session
// and the problem is told; it is saved with the next change that can be.
template <typename F>
bool Change(HKEY rootKey, F apply) {
  Hive& h = HiveOf(rootKey);
  Notes notes;
  bool changed;
  {
    std::lock_guard guard(h.mutex);
    std::string path = RegistryFileName(rootKey);
    TRegistryProblem problem = Problem(TRegistryProblem::FolderNotMade, path);
    problem.folder = ExtractFilePath(path);
    problem.reason = MakeFolder(problem.folder);
    std::optional<TFileLock> lock;
    if (problem.reason.empty()) {
      problem.kind = TRegistryProblem::Unsaved;
      problem.folder.clear();
      problem.reason = lock.emplace(path).Error();
    }
    Refresh(h, path, notes);
    changed = apply(h.tree.root);
    if (changed && !h.unreadable) {
      if (problem.reason.empty()) {
        try {
          WriteFileAtomic(path, RegistryText(h.tree), 0600);  // settings hold the journal and access code
        } catch (const EFileError& e) {
          problem.reason = e.Reason();
        }
      }
      if (problem.reason.empty()) {
        // Nobody else saves while we hold the lock: this is the file just written.
        h.id = StatFile(path);
        notes.Gone(TRegistryProblem::Unsaved, path);
      } else {
        notes.Tell(std::move(problem));
      }
    }
  }
  notes.Deliver();
  return changed;
}

std::string InQuotes(const std::string& name) { return "'" + name + "'"; }

}  // namespace

std::string RegistryFileName(HKEY root) {
  return UserConfigFolder() + (root == HKEY_LOCAL_MACHINE ? "/brenmar/machine.reg" : "/brenmar/registry.reg");
}

TRegistry::TRegistry() = default;
TRegistry::~TRegistry() = default;

std::string TRegistry::CurrentPath() const { return current_; }

std::vector<std::string> TRegistry::Resolve(const std::string& key) const {
  Path path;
  bool absolute = !key.empty() && key[0] == '\\';
  if (open_ && !absolute) path = SplitPath(current_);
  for (std::string& part : SplitPath(key)) path.push_back(std::move(part));
  return path;
}

std::vector<std::string> TRegistry::ValueKey() const { return open_ ? SplitPath(current_) : Path(); }

bool TRegistry::Open(const std::string& key, bool canCreate, bool readOnly) {
  Path path = Resolve(key);
  bool exists = Read(RootKey, [&](const TRegKey& root) { return FindRegKey(root, path) != nullptr; });
  if (!exists) {
    if (!canCreate) return false;
    Change(RootKey, [&](TRegKey& root) { return CreateRegKey(root, path).second; });
  }
  if (!key.empty() || !open_) current_ = JoinPath(path);
  open_ = true;
  readOnly_ = readOnly;
  return true;
}

bool TRegistry::OpenKey(const std::string& key, bool canCreate) { return Open(key, canCreate, false); }

bool TRegistry::OpenKeyReadOnly(const std::string& key) { return Open(key, false, true); }

void TRegistry::CloseKey() {
  current_.clear();
  open_ = false;
  readOnly_ = false;
}

bool TRegistry::KeyExists(const std::string& key) {
  Path path = Resolve(key);
  return Read(RootKey, [&](const TRegKey& root) { return FindRegKey(root, path) != nullptr; });
}

bool TRegistry::CreateKey(const std::string& key) {
  Path path = Resolve(key);
  bool exists = Read(RootKey, [&](const TRegKey& root) { return FindRegKey(root, path) != nullptr; });
  if (!exists) Change(RootKey, [&](TRegKey& root) { return CreateRegKey(root, path).second; });
  return true;
}

bool TRegistry::DeleteKey(const std::string& key) {
  if (SplitPath(key).empty()) return false;  // never the root, nor the current key by an empty name
  Path path = Resolve(key);
  if (!KeyExists(key)) return false;
  std::string name = path.back();
  path.pop_back();
  return Change(RootKey, [&](TRegKey& root) {
    TRegKey* parent = FindRegKey(root, path);
    return parent && parent->children.erase(name) > 0;
  });
}

bool TRegistry::HasSubKeys() {
  Path path = ValueKey();
  return Read(RootKey, [&](const TRegKey& root) {
    const TRegKey* n = FindRegKey(root, path);
    return n && !n->children.empty();
  });
}

std::vector<std::string> TRegistry::GetKeyNames() {
  Path path = ValueKey();
  return Read(RootKey, [&](const TRegKey& root) {
    std::vector<std::string> names;
    if (const TRegKey* n = FindRegKey(root, path))
      for (const auto& [name, child] : n->children) names.push_back(name);
    return names;
  });
}

std::vector<std::string> TRegistry::GetValueNames() {
  Path path = ValueKey();
  return Read(RootKey, [&](const TRegKey& root) {
    const TRegKey* n = FindRegKey(root, path);
    return n ? n->ValueNames() : std::vector<std::string>();
  });
}

namespace {

std::optional<TRegValue> GetValue(HKEY rootKey, const Path& path, const std::string& name) {
  return Read(rootKey, [&](const TRegKey& root) -> std::optional<TRegValue> {
    const TRegKey* n = FindRegKey(root, path);
    const TRegValue* v = n ? n->FindValue(name) : nullptr;
    if (!v) return std::nullopt;
    return *v;
  });
}

// Reads the value of the type asked for, raising as the class library did.
TRegValue GetTyped(HKEY rootKey, const Path& path, const std::string& name, TRegDataType type) {
  std::optional<TRegValue> v = GetValue(rootKey, path, name);
  if (!v) throw ERegistryException(RuntimeText(rtRegistryUnread, InQuotes(name)));
  if (v->type != type) throw ERegistryException(RuntimeText(rtRegistryDataType, InQuotes(name)));
  return *v;
}

// Writes what `make` gives from the value as it is in the file under the lock
// (null when there is none).
template <typename F>
void UpdateValue(HKEY rootKey, const Path& path, bool readOnly, const std::string& name, F make) {
  if (readOnly) throw ERegistryException(RuntimeText(rtRegistryUnwritten, InQuotes(name)));
  Change(rootKey, [&](TRegKey& root) {
    // The current key may have been deleted since it was opened.
    TRegKey* n = FindRegKey(root, path);
    if (!n) throw ERegistryException(RuntimeText(rtRegistryUnwritten, InQuotes(name)));
    return n->SetValue(make(n->FindValue(name)));
  });
}

void PutValue(HKEY rootKey, const Path& path, bool readOnly, TRegValue v) {
  std::string name = v.name;
  UpdateValue(rootKey, path, readOnly, name, [&](const TRegValue*) { return std::move(v); });
}

TRegValue MakeValue(const std::string& name, TRegDataType type, std::string text, uint32_t number) {
  TRegValue v;
  v.name = name;
  v.type = type;
  v.text = std::move(text);
  v.number = number;
  return v;
}

}  // namespace

bool TRegistry::ValueExists(const std::string& name) { return GetValue(RootKey, ValueKey(), name).has_value(); }

bool TRegistry::DeleteValue(const std::string& name) {
  if (readOnly_ || !ValueExists(name)) return false;
  Path path = ValueKey();
  return Change(RootKey, [&](TRegKey& root) {
    TRegKey* n = FindRegKey(root, path);
    return n && n->DeleteValue(name);
  });
}

TRegDataType TRegistry::GetDataType(const std::string& name) {
  std::optional<TRegValue> v = GetValue(RootKey, ValueKey(), name);
  return v ? v->type : TRegDataType::rdUnknown;
}

std::string TRegistry::ReadString(const std::string& name) {
  std::optional<TRegValue> v = GetValue(RootKey, ValueKey(), name);
  if (!v) return std::string();
  if (v->type != TRegDataType::rdString) throw ERegistryException(RuntimeText(rtRegistryDataType, InQuotes(name)));
  return v->text;
}

void TRegistry::WriteString(const std::string& name, const std::string& value) {
  PutValue(RootKey, ValueKey(), readOnly_, MakeValue(name, TRegDataType::rdString, value, 0));
}

std::string TRegistry::UpdateString(const std::string& name,
                                    const std::function<std::string(const std::string& current)>& update) {
  std::string written;
  UpdateValue(RootKey, ValueKey(), readOnly_, name, [&](const TRegValue* current) {
    written = update(current && current->type == TRegDataType::rdString ? current->text : std::string());
    return MakeValue(name, TRegDataType::rdString, written, 0);
  });
  return written;
}

int TRegistry::ReadInteger(const std::string& name) {
  return static_cast<int>(GetTyped(RootKey, ValueKey(), name, TRegDataType::rdInteger).number);
}

void TRegistry::WriteInteger(const std::string& name, int value) {
  PutValue(RootKey, ValueKey(), readOnly_, MakeValue(name, TRegDataType::rdInteger, {}, static_cast<uint32_t>(value)));
}

bool TRegistry::ReadBool(const std::string& name) { return ReadInteger(name) != 0; }

void TRegistry::WriteBool(const std::string& name, bool value) { WriteInteger(name, value ? 1 : 0); }

std::string TRegistry::ReadBinaryData(const std::string& name) {
  return GetTyped(RootKey, ValueKey(), name, TRegDataType::rdBinary).text;
}

void TRegistry::WriteBinaryData(const std::string& name, const std::string& bytes) {
  PutValue(RootKey, ValueKey(), readOnly_, MakeValue(name, TRegDataType::rdBinary, bytes, 0));
}

TRegistryProblemHandler SetRegistryProblemHandler(TRegistryProblemHandler handler) {
  Problems& p = TheProblems();
  std::vector<TRegistryProblem> waiting;
  TRegistryProblemHandler previous;
  {
    std::lock_guard guard(p.mutex);
    previous = std::exchange(p.handler, handler);
    if (handler) waiting.swap(p.waiting);
  }
  for (const TRegistryProblem& problem : waiting) handler(problem);
  return previous;
}
