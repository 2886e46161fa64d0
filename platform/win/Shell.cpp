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
#include <memory>

#include "platform/rtl/RuntimeTexts.h"
#include "platform/win/Messages.h"
#include "platform/win/Timers.h"

extern char** environ;

bool OuvrirDansEditeur(const std::string& fichier, std::function<void()> echec) {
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
  // desktops). It is looked at from time to time until then, so that it does
  // not stay a zombie while we run and its failure is told.
  auto fenetre = std::make_shared<HWND>(0);
  *fenetre = AllocateHWnd([pid, echec = std::move(echec), fenetre](TMessage& m) {
    if (m.Msg != WM_TIMER) return;
    int statut = 0;
    pid_t fini = ::waitpid(pid, &statut, WNOHANG);
    if (fini == 0 || (fini < 0 && errno == EINTR)) return;
    KillTimer(*fenetre, 1);
    DeallocateHWnd(*fenetre);  // the procedure lives on until it returns
    if (fini == pid && !(WIFEXITED(statut) && WEXITSTATUS(statut) == 0) && echec) echec();
  });
  SetTimer(*fenetre, 1, 250);
  return true;
}

bool MoveToTrash(const std::string& path, std::string* error) {
  // The user's trash lives in the data folder, which may not exist yet.
  QDir().mkpath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
  QFile file(QString::fromStdString(path));
  if (file.moveToTrash()) return true;
  if (error)
    *error = RuntimeText({"%s : impossible de le mettre à la corbeille", "%s: cannot be moved to the trash"}, {path});
  return false;
}
