/*
 * Keeps one process per name by holding an exclusive flock on "<name>.lock" in the user's runtime
 * folder, with a FIFO beside it as a doorbell. Acquire takes the lock, recreates the FIFO and
 * listens on it through a Qt socket notifier that calls OnActivate. ActivateHolder, run in a later
 * process, writes one byte to that FIFO. The destructor stops listening before it removes the FIFO
 * and closes the lock.
 */
#include "platform/win/InstanceUnique.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cstdlib>

struct TNamedInstance::Listener {
  int lecture = -1, ecriture = -1;
  std::unique_ptr<QSocketNotifier> notifier;
  ~Listener() {
    notifier.reset();
    if (lecture >= 0) close(lecture);
    if (ecriture >= 0) close(ecriture);
  }
};

namespace {

std::string Dossier() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && *runtime) return runtime;
  // This is a per-user fallback folder with mode 0700; mkdir failing because the folder exists is
  // ignored.
  std::string d = "/tmp/kalder-" + std::to_string(getuid());
  mkdir(d.c_str(), 0700);
  return d;
}

// A name any text may give, fit for a file.
std::string NomFichier(const std::string& nom) {
  std::string r;
  // Example: "a/b" becomes "a_b".
  for (char c : nom) r += (c == '/' || c == '\0') ? '_' : c;
  return r;
}

}  // namespace

TNamedInstance::TNamedInstance(const std::string& name) : base_(Dossier() + "/" + NomFichier(name)) {}

TNamedInstance::~TNamedInstance() {
  listener_.reset();
  if (lock_ < 0) return;
  unlink((base_ + ".fifo").c_str());
  close(lock_);
}

bool TNamedInstance::Acquire() {
  if (lock_ >= 0) return true;
  int fd = open((base_ + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  // LOCK_NB makes a lock held elsewhere fail at once instead of blocking.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    close(fd);
    return false;
  }
  lock_ = fd;
  const std::string fifo = base_ + ".fifo";
  // A FIFO left by an earlier holder is replaced.
  unlink(fifo.c_str());
  if (mkfifo(fifo.c_str(), 0600) == 0) {
    listener_ = std::make_unique<Listener>();
    listener_->lecture = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    // Kept open so that the pipe never reads as closed between two callers.
    listener_->ecriture = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    listener_->notifier = std::make_unique<QSocketNotifier>(listener_->lecture, QSocketNotifier::Read);
    QObject::connect(listener_->notifier.get(), &QSocketNotifier::activated, [this] {
      char octets[64];
      // The bytes carry nothing; draining them keeps the notifier from firing again for the same
      // ones.
      while (read(listener_->lecture, octets, sizeof octets) > 0) {
      }
      if (OnActivate) OnActivate();
    });
  }
  return true;
}

bool TNamedInstance::ActivateHolder() {
  // Opening for writing with O_NONBLOCK fails when no reader has the FIFO open, so a missing
  // holder gives false instead of a hang.
  int fd = open((base_ + ".fifo").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  bool fait = write(fd, "!", 1) == 1;
  close(fd);
  return fait;
}
