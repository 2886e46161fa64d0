/*
 * Plays a sound by starting /bin/sh, which runs the chosen player with the file name or event id
 * as its argument. The shell's process id is kept in one variable that all three functions share.
 * SoundPlaying reaps the shell without blocking, StopSound signals its whole group and waits, and
 * PlaySoundRequest stops or refuses a running sound before it starts its own.
 */
#include "platform/win/Sound.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "platform/rtl/RuntimeTexts.h"

extern char** environ;

namespace {

// -1 when no sound started here is known to run, else the pid of the shell, which also leads its
// own process group.
pid_t joueur = -1;

// Splits PATH on ':' and looks in each non-empty folder for an executable of that name. For
// "/usr/bin::/bin" it tries /usr/bin and /bin and skips the empty field; with PATH unset the
// answer is false.
bool DansLeChemin(const std::string& programme) {
  const char* chemin = std::getenv("PATH");
  std::string p = chemin ? chemin : "";
  size_t debut = 0;
  while (debut <= p.size()) {
    size_t fin = p.find(':', debut);
    std::string dossier = p.substr(debut, fin == std::string::npos ? std::string::npos : fin - debut);
    if (!dossier.empty() && access((dossier + "/" + programme).c_str(), X_OK) == 0) return true;
    if (fin == std::string::npos) break;
    debut = fin + 1;
  }
  return false;
}

}  // namespace

bool SoundPlaying() {
  if (joueur <= 0) return false;
  // Any result other than 0, whether the child was reaped or waitpid failed, counts as ended.
  if (waitpid(joueur, nullptr, WNOHANG) == 0) return true;
  joueur = -1;
  return false;
}

void StopSound() {
  if (!SoundPlaying()) return;
  // The player and, for a loop, the shell around it.
  kill(-joueur, SIGTERM);
  // Reaping here keeps the shell from staying a zombie.
  waitpid(joueur, nullptr, 0);
  joueur = -1;
}

bool PlaySoundRequest(const TSoundRequest& r, std::string* error) {
  auto echec = [&](const std::string& raison) {
    if (error) *error = raison;
    return false;
  };
  if (SoundPlaying()) {
    if (r.NoStop) return echec(RuntimeText({"un son est en cours", "a sound is playing"}));
    StopSound();
  }
  std::string commande;
  if (!r.Event.empty()) {
    if (!DansLeChemin("canberra-gtk-play"))
      return echec(RuntimeText(
          {"aucun lecteur de sons d'événements (canberra-gtk-play)", "no event sound player (canberra-gtk-play)"}));
    // The event id is not part of the command text: it reaches the shell as $1, so quotes or
    // spaces in it are never read as shell syntax.
    commande = "canberra-gtk-play --id=\"$1\"";
  } else {
    if (access(r.FileName.c_str(), R_OK) != 0)
      return echec(RuntimeText(rtFileUnreadable, {r.FileName, SystemErrorText(errno)}));
    for (const char* p : {"pw-play", "paplay", "aplay"})
      if (DansLeChemin(p)) {
        commande = std::string(p) + " \"$1\"";
        break;
      }
    if (commande.empty())
      return echec(RuntimeText(
          {"aucun lecteur de sons (pw-play, paplay ou aplay)", "no sound player (pw-play, paplay or aplay)"}));
  }
  // The loop restarts the player for as long as it exits with status 0, so a failing player ends
  // it.
  if (r.Loop && r.Async) commande = "while " + commande + "; do :; done";
  std::string argument = r.Event.empty() ? r.FileName : r.Event;
  // "son" becomes the shell's $0 and the file or event its $1.
  std::vector<char*> argv{const_cast<char*>("sh"), const_cast<char*>("-c"), commande.data(),
                          const_cast<char*>("son"), argument.data(), nullptr};
  posix_spawnattr_t attributs;
  posix_spawnattr_init(&attributs);
  // Its own group: stopping a loop stops the player inside it too.
  posix_spawnattr_setflags(&attributs, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attributs, 0);
  pid_t pid;
  int e = posix_spawn(&pid, "/bin/sh", nullptr, &attributs, argv.data(), environ);
  posix_spawnattr_destroy(&attributs);
  if (e != 0) return echec(RuntimeText({"le lecteur de sons ne démarre pas", "cannot start the player"}));
  joueur = pid;
  if (r.Async) return true;
  int statut = 0;
  waitpid(pid, &statut, 0);
  joueur = -1;
  return WIFEXITED(statut) && WEXITSTATUS(statut) == 0
             ? true
             : echec(RuntimeText({"le lecteur de sons a échoué", "the player failed"}));
}
