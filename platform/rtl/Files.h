#pragma once
// Files and paths. Paths are kept as given: never lower-cased, since names in
// the field come in any case and Linux file names are case-sensitive.
#include <optional>
#include <string>
#include <string_view>

#include "platform/rtl/RuntimeTexts.h"

bool FileExists(const std::string& path);
bool DirectoryExists(const std::string& path);
bool ForceDirectories(const std::string& path);

std::string ExtractFilePath(std::string_view path);  // folder with its trailing "/"
std::string ExtractFileName(std::string_view path);
std::string ExtractFileExt(std::string_view path);   // with its "."
std::string ChangeFileExt(std::string_view path, std::string_view ext);
std::string IncludeTrailingPathDelimiter(std::string_view path);
// The whole path, "." and ".." resolved on its text ("bin/../share/x" is
// "<current folder>/share/x"); links are left as they are.
std::string ExpandFileName(std::string_view path);

// The entry of `folder` named `name` without regard to case: the exact name
// when it exists, else the first match in the folder, else nothing.
std::optional<std::string> FindFileNoCase(const std::string& folder, std::string_view name);

// Whole file as bytes; nothing when it cannot be read, and then in `reason`
// (when given) the system's reason in the program's language ("c'est un
// dossier", "accès refusé").
std::optional<std::string> ReadFileBytes(const std::string& path, std::string* reason = nullptr);
// Writes the file whole or not at all: a temporary file ".<name>.XXXXXX"
// beside it, fsync, then rename over the old one. Raises EFileError with the
// reason. A symbolic link is saved through: the file it names is replaced.
// The file keeps the old one's permissions, is made as the umask allows when
// new, or gets `mode` when given. Temporary files that saves killed midway
// left in the folder (of this name, or of a file the folder holds) go.
// A file the user may not write is not replaced (EFileError).
void WriteFileAtomic(const std::string& path, std::string_view bytes, int mode = -1);

// The same for a file written in pieces: the temporary file is made at once
// and becomes the file at Commit. Without a Commit (an error, an exception
// while the pieces are made) the old file stays as it was and the temporary
// one goes. Each call raises EFileError with the reason.
class TAtomicFile {
public:
  explicit TAtomicFile(const std::string& path, int mode = -1);
  ~TAtomicFile();
  TAtomicFile(const TAtomicFile&) = delete;
  TAtomicFile& operator=(const TAtomicFile&) = delete;

  void Write(std::string_view bytes);
  void Commit();

private:
  // Closes and removes the temporary file, if still open.
  void Abandon();
  // Raises `what` (a text naming the file and the reason) with errno's reason.
  [[noreturn]] void Fail(TRuntimeText what);
  // Raises once the file has been committed or abandoned.
  void RaiseIfEnded() const;

  std::string path_;    // as given, for messages
  std::string folder_;  // of the file the path leads to, with its "/"
  std::string target_;  // that file
  std::string temp_;
  int fd_ = -1;  // the temporary file, open and locked until the end
};

// $XDG_CONFIG_HOME (or ~/.config) and $XDG_DATA_HOME (or ~/.local/share).
std::string UserConfigFolder();
std::string UserDataFolder();
// Folder of the running program, with its trailing "/".
std::string ProgramFolder();
// The program's folder among the user's data, with its trailing "/": where
// what the user makes with it is kept (UserDataFolder() + "/kalder/").
std::string ProgramDataFolder();
