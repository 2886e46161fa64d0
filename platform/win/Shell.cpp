#include "Shell.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <thread>

extern char** environ;

bool OuvrirDansEditeur(const std::string& fichier) {
  // A name starting with "-" would be taken for an option.
  std::string nom = !fichier.empty() && fichier[0] == '-' ? "./" + fichier : fichier;
  std::string programme = "xdg-open";
  char* argv[] = {programme.data(), nom.data(), nullptr};

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawnattr_t attributs;
  posix_spawnattr_init(&attributs);
  // The editor must outlive us and not get our terminal's signals, nor the
  // signal mask and dispositions of whichever thread asked for it.
  sigset_t aucun;
  sigemptyset(&aucun);
  sigset_t parDefaut;
  sigemptyset(&parDefaut);
  sigaddset(&parDefaut, SIGPIPE);
  sigaddset(&parDefaut, SIGCHLD);
  sigaddset(&parDefaut, SIGINT);
  sigaddset(&parDefaut, SIGTERM);
  posix_spawnattr_setsigmask(&attributs, &aucun);
  posix_spawnattr_setsigdefault(&attributs, &parDefaut);
  posix_spawnattr_setflags(&attributs, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSID);

  pid_t pid = 0;
  int erreur = posix_spawnp(&pid, programme.c_str(), &actions, &attributs, argv, environ);
  posix_spawnattr_destroy(&attributs);
  posix_spawn_file_actions_destroy(&actions);
  if (erreur != 0) return false;

  // xdg-open ends once the editor is started (or when it is closed, for some
  // desktops); reap it then, so it does not stay a zombie while we run.
  std::thread([pid] {
    int statut;
    while (::waitpid(pid, &statut, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return true;
}

bool MoveToTrash(const std::string& path, std::string* error) {
  // The user's trash lives in the data folder, which may not exist yet.
  QDir().mkpath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
  QFile file(QString::fromStdString(path));
  if (file.moveToTrash()) return true;
  if (error) *error = path + ": " + (file.errorString().isEmpty() ? std::string("no trash") : file.errorString().toStdString());
  return false;
}
