#include "Files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <vector>

#include "Exceptions.h"
#include "Text.h"

bool FileExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool DirectoryExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool ForceDirectories(const std::string& path) {
  std::error_code ec;
  std::filesystem::create_directories(path, ec);
  return DirectoryExists(path);
}

std::string ExtractFilePath(std::string_view path) {
  size_t p = path.rfind('/');
  return p == std::string_view::npos ? std::string() : std::string(path.substr(0, p + 1));
}

std::string ExtractFileName(std::string_view path) {
  size_t p = path.rfind('/');
  return std::string(p == std::string_view::npos ? path : path.substr(p + 1));
}

std::string ExtractFileExt(std::string_view path) {
  std::string name = ExtractFileName(path);
  size_t p = name.rfind('.');
  return p == std::string::npos ? std::string() : name.substr(p);
}

std::string ChangeFileExt(std::string_view path, std::string_view ext) {
  std::string name = ExtractFileName(path);
  size_t p = name.rfind('.');
  std::string stem = p == std::string::npos ? name : name.substr(0, p);
  return ExtractFilePath(path) + stem + std::string(ext);
}

std::string IncludeTrailingPathDelimiter(std::string_view path) {
  std::string s(path);
  if (s.empty() || s.back() != '/') s += '/';
  return s;
}

std::string ExpandFileName(std::string_view path) {
  if (path.empty()) return {};
  std::error_code ec;
  std::filesystem::path whole = std::filesystem::absolute(std::filesystem::path(path), ec);
  if (ec) return std::string(path);
  std::string expanded = whole.lexically_normal().string();
  // A folder keeps its trailing "/", as it was given.
  if (path.back() == '/' && expanded.back() != '/') expanded += '/';
  return expanded;
}

std::optional<std::string> FindFileNoCase(const std::string& folder, std::string_view name) {
  std::string dir = folder.empty() ? std::string("./") : IncludeTrailingPathDelimiter(folder);
  std::string exact = dir + std::string(name);
  struct stat st;
  if (::stat(exact.c_str(), &st) == 0) return exact;
  std::unique_ptr<DIR, int (*)(DIR*)> d(::opendir(dir.c_str()), ::closedir);
  if (!d) return std::nullopt;
  while (dirent* e = ::readdir(d.get())) {
    if (SameText(e->d_name, name)) return dir + e->d_name;
  }
  return std::nullopt;
}

std::optional<std::string> ReadFileBytes(const std::string& path, std::string* reason) {
  auto failed = [reason] {
    if (reason) *reason = SystemErrorText(errno);
    return std::nullopt;
  };
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return failed();
  std::string bytes;
  struct stat st;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) bytes.reserve(size_t(st.st_size));
  char buf[65536];
  while (true) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      int error = errno;
      ::close(fd);
      errno = error;
      return failed();
    }
    if (n == 0) break;
    bytes.append(buf, size_t(n));
  }
  ::close(fd);
  return bytes;
}

namespace {

constexpr size_t kTempSuffix = 6;  // ".XXXXXX", as mkstemp made them

bool TempChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }

// Where a save of `path` lands: through symbolic links to the file they name
// (a link whose target is missing yet names the file to create).
std::string FinalTarget(std::string path) {
  for (int depth = 0; depth < 40; ++depth) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
    std::error_code ec;
    std::string target = std::filesystem::read_symlink(path, ec).string();
    if (ec || target.empty()) break;
    path = target[0] == '/' ? target : ExtractFilePath(path) + target;
  }
  return path;
}

// A name for the temporary file a save of `name` is first written to.
std::string TempName(const std::string& name) {
  static constexpr char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  static thread_local std::mt19937 random{std::random_device{}()};
  std::string temp = "." + name + ".";
  for (size_t i = 0; i < kTempSuffix; ++i) temp += kChars[random() % (sizeof kChars - 1)];
  return temp;
}

// The file name a temporary entry was made for, or "" when it is not one.
std::string TempTarget(const std::string& entry) {
  if (entry.size() < kTempSuffix + 3 || entry[0] != '.') return {};
  size_t dot = entry.size() - kTempSuffix - 1;
  if (entry[dot] != '.') return {};
  for (size_t i = dot + 1; i < entry.size(); ++i)
    if (!TempChar(entry[i])) return {};
  return entry.substr(1, dot - 1);
}

// Removes the temporary files that saves killed midway left in `folder`: those
// of `name`, or of a file the folder holds. A save in progress holds a lock on
// its temporary file, so only a dead one's can be taken.
void RemoveLeftovers(const std::string& folder, const std::string& name) {
  std::unique_ptr<DIR, int (*)(DIR*)> d(::opendir(folder.c_str()), ::closedir);
  if (!d) return;
  std::vector<std::string> leftovers;
  while (dirent* e = ::readdir(d.get())) {
    std::string target = TempTarget(e->d_name);
    if (target.empty()) continue;
    if (target == name || FileExists(folder + target)) leftovers.push_back(folder + e->d_name);
  }
  for (const std::string& path : leftovers) {
    int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat held, now;
    if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        ::lstat(path.c_str(), &now) == 0 && now.st_ino == held.st_ino && now.st_dev == held.st_dev)
      ::unlink(path.c_str());
    ::close(fd);
  }
}

// A new temporary file for `name` in `folder` (its name in `temp`), locked
// for as long as it stays open. -1 with errno set when it cannot be made.
int CreateTemp(const std::string& folder, const std::string& name, mode_t mode, std::string& temp) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    temp = folder + TempName(name);
    int fd = ::open(temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return -1;
    }
    // A clean-up may have taken it before the lock: then it is no longer ours.
    struct stat held, now;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &held) == 0 && ::lstat(temp.c_str(), &now) == 0 &&
        now.st_ino == held.st_ino && now.st_dev == held.st_dev)
      return fd;
    ::close(fd);
  }
  errno = EEXIST;
  return -1;
}

}  // namespace

TAtomicFile::TAtomicFile(const std::string& path, int mode) : path_(path) {
  const std::string target = FinalTarget(path);
  folder_ = ExtractFilePath(target).empty() ? std::string("./") : ExtractFilePath(target);
  target_ = folder_ + ExtractFileName(target);
  // A new file gets what the umask allows; a replaced one keeps its permissions.
  struct stat st;
  bool exists = ::stat(target_.c_str(), &st) == 0;
  // Renaming over it would succeed: the folder allows it. A file the user
  // made read-only is kept, as writing into it would be refused.
  if (exists && S_ISREG(st.st_mode) && ::faccessat(AT_FDCWD, target_.c_str(), W_OK, AT_EACCESS) != 0) {
    std::string reason = SystemErrorText(errno);
    throw EFileError(RuntimeText(rtFileUnwritable, {path, reason}), reason);
  }
  bool replaced = mode < 0 && exists;
  if (replaced) mode = int(st.st_mode & 07777);
  fd_ = CreateTemp(folder_, ExtractFileName(target_), mode < 0 ? 0666 : 0600, temp_);
  if (fd_ < 0) {
    std::string reason = SystemErrorText(errno);
    throw EFileError(RuntimeText(rtFileNotCreated, {path, reason}), reason);
  }
  if (mode >= 0 && ::fchmod(fd_, mode_t(mode)) != 0) Fail(rtFileNotCreated);
}

TAtomicFile::~TAtomicFile() { Abandon(); }

void TAtomicFile::Abandon() {
  if (fd_ < 0) return;
  ::close(fd_);
  ::unlink(temp_.c_str());
  fd_ = -1;
}

void TAtomicFile::Fail(TRuntimeText what) {
  std::string reason = SystemErrorText(errno);
  Abandon();
  throw EFileError(RuntimeText(what, {path_, reason}), reason);
}

void TAtomicFile::RaiseIfEnded() const {
  if (fd_ < 0) throw EFileError(RuntimeText(rtFileEnded, path_));
}

void TAtomicFile::Write(std::string_view bytes) {
  RaiseIfEnded();
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) Fail(rtFileUnwritable);
    done += size_t(n);
  }
}

void TAtomicFile::Commit() {
  RaiseIfEnded();
  if (::fsync(fd_) != 0) Fail(rtFileUnwritable);
  if (::rename(temp_.c_str(), target_.c_str()) != 0) Fail(rtFileNotReplaced);
  ::close(fd_);  // the lock goes with it, once the name is the file's own
  fd_ = -1;
  RemoveLeftovers(folder_, ExtractFileName(target_));
}

void WriteFileAtomic(const std::string& path, std::string_view bytes, int mode) {
  TAtomicFile file(path, mode);
  file.Write(bytes);
  file.Commit();
}

namespace {

std::string EnvFolder(const char* variable, const char* fallbackUnderHome) {
  const char* v = std::getenv(variable);
  if (v && *v) return v;
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : "/tmp") + "/" + fallbackUnderHome;
}

}  // namespace

std::string UserConfigFolder() { return EnvFolder("XDG_CONFIG_HOME", ".config"); }
std::string UserDataFolder() { return EnvFolder("XDG_DATA_HOME", ".local/share"); }

std::string ProgramDataFolder() { return UserDataFolder() + "/kalder/"; }

std::string ProgramFolder() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string("./") : ExtractFilePath(exe.string());
}
