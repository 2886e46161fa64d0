/*
 * Watches a folder through one inotify descriptor and lets another thread end a wait through an
 * eventfd. With subtree, every folder below is watched too. The constructor turns the caller's
 * change flags into an inotify mask, opens both descriptors and adds the first watch. Watch
 * descends into subfolders, and Wait adds watches for folders created later as their events
 * arrive. Wait blocks on both descriptors, then reads events in batches until the nonblocking read
 * runs dry.
 */
#include "platform/win/ChangeNotify.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/rtl/RuntimeTexts.h"

TChangeNotification::TChangeNotification(const std::string& folder, bool subtree, unsigned filters)
    : subtree_(subtree) {
  mask_ = 0;
  // Example: CHANGE_SIZE alone gives IN_MODIFY | IN_CLOSE_WRITE.
  if (filters & (CHANGE_FILE_NAME | CHANGE_DIR_NAME)) mask_ |= IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
  if (filters & (CHANGE_ATTRIBUTES | CHANGE_SECURITY)) mask_ |= IN_ATTRIB;
  if (filters & (CHANGE_SIZE | CHANGE_LAST_WRITE)) mask_ |= IN_MODIFY | IN_CLOSE_WRITE;
  // Folders created later are watched too.
  if (subtree_) mask_ |= IN_CREATE;
  inotify_ = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  wake_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (inotify_ < 0 || wake_ < 0) throw EFileError(folder + " : " + SystemErrorText(errno));
  Watch(folder);
}

TChangeNotification::~TChangeNotification() {
  if (inotify_ >= 0) close(inotify_);
  if (wake_ >= 0) close(wake_);
}

void TChangeNotification::Watch(const std::string& folder) {
  int w = inotify_add_watch(inotify_, folder.c_str(), mask_ | IN_ONLYDIR);
  // Only the top folder's failure throws. The destructor does not run when the constructor throws,
  // so both descriptors are closed here. A subfolder that cannot be watched is skipped.
  if (w < 0) {
    if (watches_.empty()) {
      std::string raison = SystemErrorText(errno);
      close(inotify_);
      close(wake_);
      inotify_ = wake_ = -1;
      throw EFileError(folder + " : " + raison);
    }
    return;
  }
  watches_.emplace_back(w, folder);
  if (!subtree_) return;
  // The error code keeps an unreadable folder from throwing; symbolic links are not followed.
  std::error_code e;
  for (const auto& entree : std::filesystem::directory_iterator(folder, e))
    if (entree.is_directory(e) && !entree.is_symlink(e)) Watch(entree.path().string());
}

bool TChangeNotification::Wait(std::vector<std::string>* names) {
  pollfd p[2] = {{inotify_, POLLIN, 0}, {wake_, POLLIN, 0}};
  while (poll(p, 2, -1) < 0)
    if (errno != EINTR) return false;
  // A wake-up wins: the counter is read back to zero, and changes already queued wait for the next
  // call.
  if (p[1].revents) {
    uint64_t n;
    (void)!read(wake_, &n, sizeof n);
    return false;
  }
  alignas(inotify_event) char tampon[8192];
  bool change = false;
  ssize_t lu;
  while ((lu = read(inotify_, tampon, sizeof tampon)) > 0) {
    for (char* q = tampon; q < tampon + lu;) {
      auto* ev = reinterpret_cast<inotify_event*>(q);
      // Each record is followed by len bytes of name, so the next record starts after them.
      q += sizeof(inotify_event) + ev->len;
      std::string dossier;
      for (const auto& [w, f] : watches_)
        if (w == ev->wd) dossier = f;
      std::string chemin = dossier + "/" + (ev->len ? ev->name : "");
      if (subtree_ && (ev->mask & IN_CREATE) && (ev->mask & IN_ISDIR)) Watch(chemin);
      // Events outside the mask the caller asked for, such as IN_IGNORED, are not reported.
      if (!(ev->mask & mask_)) continue;
      change = true;
      if (names) names->push_back(chemin);
    }
  }
  return change;
}

void TChangeNotification::Wake() {
  uint64_t un = 1;
  (void)!write(wake_, &un, sizeof un);
}
