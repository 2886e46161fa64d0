// A private session bus run by dbus-broker, for the tests that must hold on
// the bus of several distributions as well as on dbus-daemon's.
//
//   bus_broker SOCKET
//
// dbus-broker runs without systemd when systemd-socket-activate hands it a
// listening socket, but its launcher logs to the journal's socket and will
// not start without one. This program makes a mount namespace of its own,
// with a tmpfs on /run in it (the host's /run is never touched), binds a
// datagram socket at /run/systemd/journal/socket there and throws away what
// comes on it, then starts systemd-socket-activate on SOCKET with
// dbus-broker-launch. It prints the bus's address, or "impossible: " and why
// it cannot (not root, no namespace, nothing to start), on standard output.
// On SIGTERM it ends the bus and then itself; the bus ends with it if it dies.
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

int Impossible(const std::string& pourquoi) {
  std::printf("impossible: %s\n", pourquoi.c_str());
  return 1;
}

std::string Erreur(const char* quoi) { return std::string(quoi) + ": " + std::strerror(errno); }

// The journal's socket, in a /run that only this namespace sees.
int Journal(std::string& erreur) {
  if (unshare(CLONE_NEWNS) != 0) return erreur = Erreur("unshare"), -1;
  if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return erreur = Erreur("mount /"), -1;
  if (mount("tmpfs", "/run", "tmpfs", MS_NOSUID | MS_NODEV, "mode=755") != 0) return erreur = Erreur("tmpfs"), -1;
  mkdir("/run/systemd", 0755);
  mkdir("/run/systemd/journal", 0755);
  int journal = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  sockaddr_un adresse{};
  adresse.sun_family = AF_UNIX;
  std::strcpy(adresse.sun_path, "/run/systemd/journal/socket");
  if (journal < 0 || bind(journal, reinterpret_cast<sockaddr*>(&adresse), sizeof adresse) != 0)
    return erreur = Erreur("journal"), -1;
  return journal;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: bus_broker SOCKET\n");
    return 2;
  }
  const std::string chemin = argv[1];
  if (geteuid() != 0) return Impossible("a mount namespace for the journal's socket needs root");
  std::string erreur;
  const int journal = Journal(erreur);
  if (journal < 0) return Impossible(erreur);

  sigset_t signaux;
  sigemptyset(&signaux);
  sigaddset(&signaux, SIGTERM);
  sigaddset(&signaux, SIGCHLD);
  sigprocmask(SIG_BLOCK, &signaux, nullptr);
  const int signal = signalfd(-1, &signaux, SFD_CLOEXEC);
  unlink(chemin.c_str());
  const std::string adresse = "unix:path=" + chemin;
  const std::string environnement = "DBUS_SESSION_BUS_ADDRESS=" + adresse;
  const pid_t bus = fork();
  // The launcher joins the bus it starts as a client: it is told where.
  if (bus == 0) {
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    sigprocmask(SIG_UNBLOCK, &signaux, nullptr);
    execlp("systemd-socket-activate", "systemd-socket-activate", "-l", chemin.c_str(), "-E", environnement.c_str(),
           "dbus-broker-launch", "--scope", "user", static_cast<char*>(nullptr));
    _exit(127);
  }
  if (bus < 0 || signal < 0) return Impossible(Erreur("fork"));
  // The socket is bound before the broker starts: it starts on the first
  // connection.
  struct stat etat;
  for (int i = 0; i < 1000 && stat(chemin.c_str(), &etat) != 0; ++i) {
    if (waitpid(bus, nullptr, WNOHANG) == bus) return Impossible("systemd-socket-activate did not start");
    poll(nullptr, 0, 10);
  }
  if (stat(chemin.c_str(), &etat) != 0) return Impossible("systemd-socket-activate bound nothing");
  std::printf("%s\n", adresse.c_str());
  std::fflush(stdout);

  pollfd attentes[2] = {{journal, POLLIN, 0}, {signal, POLLIN, 0}};
  for (;;) {
    if (poll(attentes, 2, -1) < 0 && errno != EINTR) break;
    char tampon[4096];
    while (read(journal, tampon, sizeof tampon) > 0) {
    }
    signalfd_siginfo recu;
    if (!(attentes[1].revents & POLLIN) || read(signal, &recu, sizeof recu) != sizeof recu) continue;
    if (recu.ssi_signo == SIGTERM) kill(bus, SIGTERM);
    if (waitpid(bus, nullptr, recu.ssi_signo == SIGTERM ? 0 : WNOHANG) == bus) break;
  }
  unlink(chemin.c_str());
  return 0;
}
