/*
 * Makes a full-disk folder. The constructor enters a private mount namespace once, then mounts a
 * 512 KiB tmpfs on the folder; when either step fails, it records the reason in impossible_.
 * Remplir then fills the tmpfs, and the destructor unmounts it.
 */
#include "DisquePlein.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace {

std::string Erreur(const char* quoi) { return std::string(quoi) + ": " + std::strerror(errno); }

// The calling thread's own mount namespace, made once: mounts there reach
// neither the machine nor other processes.
std::string NamespacePrive() {
  // The lambda runs once per process; later instances get the same result, failure reason
  // included.
  static const std::string erreur = [] {
    if (::geteuid() != 0) return std::string("a full disk is a tmpfs, which only root can mount here");
    if (::unshare(CLONE_NEWNS) != 0) return Erreur("unshare");
    // Marking every mount private keeps the tmpfs from propagating back into the namespace it was
    // unshared from.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return Erreur("mount /");
    return std::string();
  }();
  return erreur;
}

}  // namespace

DisquePlein::DisquePlein(const std::string& dossier) : dossier_(dossier) {
  std::error_code ec;
  std::filesystem::create_directories(dossier_, ec);
  impossible_ = NamespacePrive();
  if (!impossible_.empty()) return;
  if (::mount("tmpfs", dossier_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=512k,mode=755") != 0) {
    impossible_ = Erreur("mount tmpfs");
    return;
  }
  monte_ = true;
}

DisquePlein::~DisquePlein() {
  // MNT_DETACH unmounts even while files in the folder are still open.
  if (monte_) ::umount2(dossier_.c_str(), MNT_DETACH);
}

void DisquePlein::Remplir() {
  int fd = ::open((dossier_ + "/.remplissage").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return;
  static const char zeros[4096] = {};
  // By pages, then by bytes for what a page leaves.
  for (size_t morceau : {sizeof zeros, size_t(1)})
    while (::write(fd, zeros, morceau) == ssize_t(morceau)) {
    }
  ::close(fd);
}
