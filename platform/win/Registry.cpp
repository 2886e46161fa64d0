#include "platform/win/Registry.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <utility>

#include "platform/rtl/Files.h"
#include "platform/rtl/Text.h"

namespace {

// The first line of every file we write; on reading it is not required, so a
// file a user wrote by hand loads as well.
constexpr std::string_view kFileHeader = "Kalder registry 1 (UTF-8)";

using Path = std::vector<std::string>;

struct Value {
  std::string name;  // "" for the key's default value
  TRegDataType type = TRegDataType::rdString;
  std::string text;  // string or binary data
  uint32_t number = 0;

  bool SameData(const Value& other) const {
    return type == other.type && text == other.text && number == other.number;
  }
};

struct Node {
  std::vector<Value> values;  // in the order they were first written
  // Keyed by the name as first created; the map compares without regard to case.
  std::map<std::string, std::unique_ptr<Node>, TextLess> children;

  const Value* FindValue(std::string_view name) const {
    for (const Value& v : values)
      if (SameText(v.name, name)) return &v;
    return nullptr;
  }

  // Adds the value, or replaces the data of the one of that name while keeping
  // the name's case. False when nothing changed.
  bool SetValue(Value v) {
    for (Value& old : values) {
      if (!SameText(old.name, v.name)) continue;
      if (old.SameData(v)) return false;
      v.name = std::move(old.name);
      old = std::move(v);
      return true;
    }
    values.push_back(std::move(v));
    return true;
  }

  bool DeleteValue(std::string_view name) {
    for (auto it = values.begin(); it != values.end(); ++it) {
      if (SameText(it->name, name)) {
        values.erase(it);
        return true;
      }
    }
    return false;
  }
};

const Node* Find(const Node& root, const Path& path) {
  const Node* n = &root;
  for (const std::string& name : path) {
    auto it = n->children.find(name);
    if (it == n->children.end()) return nullptr;
    n = it->second.get();
  }
  return n;
}

Node* Find(Node& root, const Path& path) { return const_cast<Node*>(Find(std::as_const(root), path)); }

// Creates every missing level of the path. Returns the key and whether any
// level was created.
std::pair<Node*, bool> Create(Node& root, const Path& path) {
  Node* n = &root;
  bool created = false;
  for (const std::string& name : path) {
    auto& child = n->children[name];
    if (!child) {
      child = std::make_unique<Node>();
      created = true;
    }
    n = child.get();
  }
  return {n, created};
}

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
// The file's text.

constexpr char kHexDigits[] = "0123456789abcdef";

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

void AppendHexByte(std::string& out, unsigned char c) {
  out += kHexDigits[c >> 4];
  out += kHexDigits[c & 15];
}

// Key names may hold anything but "\" (which separates them); what would end
// or confuse the "[...]" line, or break the line, is written as %XX.
std::string EscapeKeyName(std::string_view name) {
  std::string out;
  for (unsigned char c : name) {
    if (c == '%' || c == '[' || c == ']' || c < 0x20 || c == 0x7F) {
      out += '%';
      AppendHexByte(out, c);
    } else {
      out += char(c);
    }
  }
  return out;
}

std::optional<std::string> UnescapeKeyName(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '%') {
      out += s[i];
      continue;
    }
    if (i + 2 >= s.size()) return std::nullopt;
    int hi = HexValue(s[i + 1]), lo = HexValue(s[i + 2]);
    // "%5C" would make a name that no path can reach.
    if (hi < 0 || lo < 0 || hi * 16 + lo == '\\') return std::nullopt;
    out += char(hi * 16 + lo);
    i += 2;
  }
  return out;
}

std::string Quote(std::string_view s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          out += "\\x";
          AppendHexByte(out, c);
        } else {
          out += char(c);
        }
    }
  }
  out += '"';
  return out;
}

void WriteKey(std::string& out, const Node& node, const std::string& escapedPath) {
  out += "\n[" + escapedPath + "]\n";
  for (const Value& v : node.values) {
    out += v.name.empty() ? std::string("@") : Quote(v.name);
    out += '=';
    switch (v.type) {
      case TRegDataType::rdInteger: {
        char digits[9];
        std::snprintf(digits, sizeof digits, "%08x", unsigned(v.number));
        out += "dword:";
        out += digits;
        break;
      }
      case TRegDataType::rdBinary:
        out += "hex:";
        for (size_t i = 0; i < v.text.size(); ++i) {
          if (i) out += ',';
          AppendHexByte(out, static_cast<unsigned char>(v.text[i]));
        }
        break;
      default:
        out += Quote(v.text);
    }
    out += '\n';
  }
  for (const auto& [name, child] : node.children) {
    std::string path = escapedPath.empty() ? EscapeKeyName(name) : escapedPath + "\\" + EscapeKeyName(name);
    WriteKey(out, *child, path);
  }
}

std::string FileText(const Node& root) {
  std::string out(kFileHeader);
  out += '\n';
  // The root key's own values go under "[]"; every other key is written, even
  // an empty one, so keys created on purpose survive the round trip.
  if (!root.values.empty()) {
    Node values;
    values.values = root.values;
    WriteKey(out, values, "");
  }
  for (const auto& [name, child] : root.children) WriteKey(out, *child, EscapeKeyName(name));
  return out;
}

// Reads a line of the file piece by piece; every method returns false, rather
// than throwing, on what doesn't fit, so the caller just skips the line.
class LineReader {
public:
  explicit LineReader(std::string_view line) : s_(line) {}

  void SkipBlanks() {
    while (p_ < s_.size() && (s_[p_] == ' ' || s_[p_] == '\t')) ++p_;
  }
  bool AtEnd() {
    SkipBlanks();
    return p_ == s_.size();
  }
  bool Peek(char c) const { return p_ < s_.size() && s_[p_] == c; }
  bool Take(char c) {
    if (!Peek(c)) return false;
    ++p_;
    return true;
  }
  bool TakeWord(std::string_view word) {
    if (!StartsText(word, s_.substr(p_))) return false;
    p_ += word.size();
    return true;
  }
  std::string_view Rest() const { return s_.substr(p_); }
  void SkipAll() { p_ = s_.size(); }

  bool Quoted(std::string& out) {
    if (!Take('"')) return false;
    while (p_ < s_.size()) {
      char c = s_[p_++];
      if (c == '"') return true;
      if (c != '\\') {
        out += c;
        continue;
      }
      if (p_ >= s_.size()) return false;
      char e = s_[p_++];
      switch (e) {
        case '\\': out += '\\'; break;
        case '"': out += '"'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'x': {
          if (p_ + 2 > s_.size()) return false;
          int hi = HexValue(s_[p_]), lo = HexValue(s_[p_ + 1]);
          if (hi < 0 || lo < 0) return false;
          out += char(hi * 16 + lo);
          p_ += 2;
          break;
        }
        default: return false;
      }
    }
    return false;  // no closing quote: the line was cut
  }

  bool Dword(uint32_t& out) {
    out = 0;
    size_t digits = 0;
    while (p_ < s_.size() && HexValue(s_[p_]) >= 0) {
      if (++digits > 8) return false;
      out = out * 16 + uint32_t(HexValue(s_[p_++]));
    }
    return digits > 0;
  }

  bool Bytes(std::string& out) {
    if (AtEnd()) return true;
    while (true) {
      SkipBlanks();
      if (p_ + 2 > s_.size()) return false;
      int hi = HexValue(s_[p_]), lo = HexValue(s_[p_ + 1]);
      if (hi < 0 || lo < 0) return false;
      out += char(hi * 16 + lo);
      p_ += 2;
      SkipBlanks();
      if (!Take(',')) return true;
    }
  }

private:
  std::string_view s_;
  size_t p_ = 0;
};

std::optional<Path> ParseKeyLine(LineReader& r) {
  r.Take('[');
  std::string_view rest = r.Rest();
  size_t close = rest.find(']');
  if (close == std::string_view::npos) return std::nullopt;
  std::string_view inside = rest.substr(0, close);
  LineReader after(rest.substr(close + 1));
  if (!after.AtEnd()) return std::nullopt;
  Path path;
  for (const std::string& part : SplitString(inside, '\\')) {
    if (part.empty()) continue;
    std::optional<std::string> name = UnescapeKeyName(part);
    if (!name) return std::nullopt;
    path.push_back(std::move(*name));
  }
  return path;
}

std::optional<Value> ParseValueLine(LineReader& r) {
  Value v;
  if (!r.Take('@') && !r.Quoted(v.name)) return std::nullopt;
  r.SkipBlanks();
  if (!r.Take('=')) return std::nullopt;
  r.SkipBlanks();
  bool ok;
  if (r.Peek('"')) {
    v.type = TRegDataType::rdString;
    ok = r.Quoted(v.text);
  } else if (r.TakeWord("dword:")) {
    v.type = TRegDataType::rdInteger;
    ok = r.Dword(v.number);
  } else if (r.TakeWord("hex:")) {
    v.type = TRegDataType::rdBinary;
    ok = r.Bytes(v.text);
  } else {
    ok = false;
  }
  if (!ok || !r.AtEnd()) return std::nullopt;
  return v;
}

// Loads whatever can be understood. A line that can't be is skipped; after a
// damaged key line, values are skipped up to the next good key line, so they
// never land in the wrong key.
void ParseFileText(std::string_view text, Node& root) {
  Node* key = nullptr;
  for (const std::string& raw : SplitString(text, '\n')) {
    std::string_view line = raw;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    LineReader r(line);
    if (r.AtEnd() || r.Peek(';')) continue;
    if (r.Peek('[')) {
      std::optional<Path> path = ParseKeyLine(r);
      key = path ? Create(root, *path).first : nullptr;
      continue;
    }
    if (!key) continue;
    if (std::optional<Value> v = ParseValueLine(r)) key->SetValue(std::move(*v));
  }
}

// ---------------------------------------------------------------------------
// The file on disk and the cache of it.

// What tells that the file was replaced or changed since it was loaded.
struct FileId {
  bool exists = false;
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
  return FileId{true, st.st_dev, st.st_ino, st.st_size, st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
}

// One per root key, shared by every TRegistry of the process.
struct Hive {
  std::mutex mutex;
  std::string path;   // the file `root` was loaded from
  bool valid = false; // `root` is what the file held when it had `id`
  FileId id;
  Node root;
};

Hive& HiveOf(HKEY root) {
  // Never destroyed: a settings object may still save while statics go away.
  static Hive* const hives = new Hive[2];
  return hives[root == HKEY_LOCAL_MACHINE ? 1 : 0];
}

std::string Reason() { return std::strerror(errno); }

// Loads the file again when it is not the one loaded last. With `forWriting`,
// a file that exists but can't be read raises: saving over it would lose it.
void Refresh(Hive& h, const std::string& path, bool forWriting) {
  std::optional<FileId> id = StatFile(path);
  if (id && h.valid && h.path == path && h.id == *id) return;
  h.valid = false;
  h.root = Node();
  h.path = path;
  if (!id) {
    if (forWriting) throw ERegistryException("Cannot read the registry file \"" + path + "\": " + Reason());
    return;
  }
  if (id->exists) {
    std::optional<std::string> bytes = ReadFileBytes(path);
    if (!bytes) {
      if (forWriting) throw ERegistryException("Cannot read the registry file \"" + path + "\": " + Reason());
      return;
    }
    ParseFileText(*bytes, h.root);
  }
  h.id = *id;
  h.valid = true;
}

// An exclusive lock on "<file>.lock", shared with the other instances of the
// program; released when closed.
class FileLock {
public:
  explicit FileLock(const std::string& registryFile) {
    std::string name = registryFile + ".lock";
    fd_ = ::open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ < 0) fd_ = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) throw ERegistryException("Cannot save the registry file \"" + registryFile + "\": " + Reason());
    while (::flock(fd_, LOCK_EX) != 0) {
      if (errno == EINTR) continue;
      std::string reason = Reason();
      ::close(fd_);
      throw ERegistryException("Cannot lock the registry file \"" + registryFile + "\": " + reason);
    }
  }
  ~FileLock() { ::close(fd_); }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

private:
  int fd_ = -1;
};

template <typename F>
auto Read(HKEY rootKey, F f) {
  Hive& h = HiveOf(rootKey);
  std::lock_guard guard(h.mutex);
  Refresh(h, RegistryFileName(rootKey), false);
  return f(std::as_const(h.root));
}

// Under the lock: takes in what another instance saved, applies the change
// (which returns false when it changed nothing) and saves the whole file.
template <typename F>
bool Change(HKEY rootKey, F apply) {
  Hive& h = HiveOf(rootKey);
  std::lock_guard guard(h.mutex);
  std::string path = RegistryFileName(rootKey);
  ForceDirectories(ExtractFilePath(path));
  FileLock lock(path);
  Refresh(h, path, true);
  if (!apply(h.root)) return false;
  try {
    WriteFileAtomic(path, FileText(h.root), 0600);  // settings hold the journal and access code
  } catch (const EFileError& e) {
    // The file still holds the old state: so must memory.
    h.valid = false;
    Refresh(h, path, false);
    throw ERegistryException("Cannot save the registry: " + e.Message());
  }
  // Nobody else saves while we hold the lock: this is the file just written.
  std::optional<FileId> id = StatFile(path);
  h.valid = id.has_value();
  if (id) h.id = *id;
  return true;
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
  bool exists = Read(RootKey, [&](const Node& root) { return Find(root, path) != nullptr; });
  if (!exists) {
    if (!canCreate) return false;
    Change(RootKey, [&](Node& root) { return Create(root, path).second; });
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
  return Read(RootKey, [&](const Node& root) { return Find(root, path) != nullptr; });
}

bool TRegistry::CreateKey(const std::string& key) {
  Path path = Resolve(key);
  bool exists = Read(RootKey, [&](const Node& root) { return Find(root, path) != nullptr; });
  if (!exists) Change(RootKey, [&](Node& root) { return Create(root, path).second; });
  return true;
}

bool TRegistry::DeleteKey(const std::string& key) {
  if (SplitPath(key).empty()) return false;  // never the root, nor the current key by an empty name
  Path path = Resolve(key);
  if (!KeyExists(key)) return false;
  std::string name = path.back();
  path.pop_back();
  return Change(RootKey, [&](Node& root) {
    Node* parent = Find(root, path);
    return parent && parent->children.erase(name) > 0;
  });
}

bool TRegistry::HasSubKeys() {
  Path path = ValueKey();
  return Read(RootKey, [&](const Node& root) {
    const Node* n = Find(root, path);
    return n && !n->children.empty();
  });
}

std::vector<std::string> TRegistry::GetKeyNames() {
  Path path = ValueKey();
  return Read(RootKey, [&](const Node& root) {
    std::vector<std::string> names;
    if (const Node* n = Find(root, path))
      for (const auto& [name, child] : n->children) names.push_back(name);
    return names;
  });
}

std::vector<std::string> TRegistry::GetValueNames() {
  Path path = ValueKey();
  return Read(RootKey, [&](const Node& root) {
    std::vector<std::string> names;
    if (const Node* n = Find(root, path))
      for (const Value& v : n->values) names.push_back(v.name);
    return names;
  });
}

namespace {

std::optional<Value> GetValue(HKEY rootKey, const Path& path, const std::string& name) {
  return Read(rootKey, [&](const Node& root) -> std::optional<Value> {
    const Node* n = Find(root, path);
    const Value* v = n ? n->FindValue(name) : nullptr;
    if (!v) return std::nullopt;
    return *v;
  });
}

// Reads the value of the type asked for, raising as the class library did.
Value GetTyped(HKEY rootKey, const Path& path, const std::string& name, TRegDataType type) {
  std::optional<Value> v = GetValue(rootKey, path, name);
  if (!v) throw ERegistryException("Failed to get data for " + InQuotes(name));
  if (v->type != type) throw ERegistryException("Invalid data type for " + InQuotes(name));
  return *v;
}

void PutValue(HKEY rootKey, const Path& path, bool readOnly, Value v) {
  std::string name = v.name;
  if (readOnly) throw ERegistryException("Failed to set data for " + InQuotes(name));
  Change(rootKey, [&](Node& root) {
    // The current key may have been deleted since it was opened.
    Node* n = Find(root, path);
    if (!n) throw ERegistryException("Failed to set data for " + InQuotes(name));
    return n->SetValue(std::move(v));
  });
}

Value MakeValue(const std::string& name, TRegDataType type, std::string text, uint32_t number) {
  Value v;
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
  return Change(RootKey, [&](Node& root) {
    Node* n = Find(root, path);
    return n && n->DeleteValue(name);
  });
}

TRegDataType TRegistry::GetDataType(const std::string& name) {
  std::optional<Value> v = GetValue(RootKey, ValueKey(), name);
  return v ? v->type : TRegDataType::rdUnknown;
}

std::string TRegistry::ReadString(const std::string& name) {
  std::optional<Value> v = GetValue(RootKey, ValueKey(), name);
  if (!v) return std::string();
  if (v->type != TRegDataType::rdString) throw ERegistryException("Invalid data type for " + InQuotes(name));
  return v->text;
}

void TRegistry::WriteString(const std::string& name, const std::string& value) {
  PutValue(RootKey, ValueKey(), readOnly_, MakeValue(name, TRegDataType::rdString, value, 0));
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
