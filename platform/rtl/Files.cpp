#include "Files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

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

std::optional<std::string> ReadFileBytes(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string bytes;
  char buf[65536];
  while (true) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    bytes.append(buf, size_t(n));
  }
  ::close(fd);
  return bytes;
}

void WriteFileAtomic(const std::string& path, std::string_view bytes, int mode) {
  std::string folder = ExtractFilePath(path);
  std::string temp = (folder.empty() ? std::string("./") : folder) + "." + ExtractFileName(path) + ".XXXXXX";
  int fd = ::mkstemp(temp.data());
  auto fail = [&](const char* what) {
    std::string reason = std::strerror(errno);
    if (fd >= 0) ::close(fd);
    ::unlink(temp.c_str());
    throw EFileError("Cannot " + std::string(what) + " file \"" + path + "\": " + reason);
  };
  if (fd < 0) throw EFileError("Cannot create file \"" + path + "\": " + std::strerror(errno));
  // Keep the old file's permissions; mkstemp makes the file private.
  struct stat st;
  if (mode < 0) mode = ::stat(path.c_str(), &st) == 0 ? int(st.st_mode & 07777) : 0644;
  ::fchmod(fd, mode_t(mode));
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) fail("write");
    done += size_t(n);
  }
  if (::fsync(fd) != 0) fail("write");
  if (::close(fd) != 0) {
    fd = -1;
    fail("write");
  }
  fd = -1;
  if (::rename(temp.c_str(), path.c_str()) != 0) fail("replace");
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

std::string ProgramFolder() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string("./") : ExtractFilePath(exe.string());
}
