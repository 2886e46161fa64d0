/*
 * TdskSurveillance owns a change notification, a hidden window and a worker thread. The thread
 * waits for batches of changed names and hands each batch through synchro_ to the window, whose
 * handler runs the callback on the window's thread. The folder monitor maps its filters to CHANGE_
 * flags and calls OnChange for every batch. The registry monitor watches the folder of the
 * settings file and compares text snapshots from dskRegistrySnapshot, so OnChange fires only when
 * the key reads differently. While a monitor is active, its setters rebuild its watcher through
 * Reprendre so the new settings take effect.
 */
#include "desktop/dskMonitors.h"

#include <algorithm>

#include "platform/rtl/Files.h"
#include "platform/rtl/RuntimeTexts.h"
#include "platform/win/ChangeNotify.h"

namespace {

// The message given to synchro_ for handing batches to the hidden window; the window's handler
// reacts to no other message.
constexpr UINT WM_CHANGEMENTS = WM_USER + 2;

// Translates bit by bit; no filters give 0.
unsigned FiltresDossier(TFolderMonitorFilters f) {
  unsigned r = 0;
  if (f & fmfFileNameChange) r |= CHANGE_FILE_NAME;
  if (f & fmfDirNameChange) r |= CHANGE_DIR_NAME;
  if (f & fmfAttributeChange) r |= CHANGE_ATTRIBUTES;
  if (f & fmfSizeChange) r |= CHANGE_SIZE;
  if (f & fmfWriteChange) r |= CHANGE_LAST_WRITE;
  if (f & fmfSecurityChange) r |= CHANGE_SECURITY;
  return r;
}

// Appends "[key]". When a value-related filter is set, it then appends sorted "name=type:value"
// lines, then a "+sub" line per subkey when rmfSubTreeChange is set, and finally recurses when
// sousCles is set. Sorting makes equal contents produce equal text whatever the enumeration order.
// A key that cannot be opened adds nothing, so creating or deleting it changes the snapshot.
void Decrire(TRegistry& registre, const std::string& cle, bool sousCles, TdskRegistryMonitorFilters filtres,
             std::string& texte) {
  // The leading backslash names the key from the root, not from the key opened last, which the
  // recursion keeps changing.
  if (!registre.OpenKeyReadOnly("\\" + cle)) return;
  texte += "[" + cle + "]\n";
  if (filtres & (rmfValueChange | rmfAttributeChange | rmfSecurityChange)) {
    std::vector<std::string> noms = registre.GetValueNames();
    std::sort(noms.begin(), noms.end());
    for (const std::string& n : noms) {
      TRegDataType type = registre.GetDataType(n);
      std::string valeur = type == TRegDataType::rdInteger  ? std::to_string(registre.ReadInteger(n))
                           : type == TRegDataType::rdBinary ? registre.ReadBinaryData(n)
                                                            : registre.ReadString(n);
      // The type number is part of the line, so a type change with the same text still counts as a
      // change.
      texte += n + "=" + std::to_string(int(type)) + ":" + valeur + "\n";
    }
  }
  std::vector<std::string> cles = registre.GetKeyNames();
  std::sort(cles.begin(), cles.end());
  if (filtres & rmfSubTreeChange)
    for (const std::string& c : cles) texte += "+" + c + "\n";
  if (!sousCles) return;
  // At the root (empty cle), subkeys are named alone; otherwise they are joined, so "Software" and
  // "App" give "Software\App".
  for (const std::string& c : cles) Decrire(registre, cle.empty() ? c : cle + "\\" + c, true, filtres, texte);
}

}  // namespace

// notification_ is built in the initializer list, so a folder that cannot be watched throws before
// any window or thread exists. thread_ is the last member and starts only after handle_ has been
// set in the body.
TdskSurveillance::TdskSurveillance(const std::string& dossier, bool sousDossiers, unsigned filtres,
                                   TChangements changements)
    : notification_(std::make_unique<TChangeNotification>(dossier, sousDossiers, filtres)),
      changements_(std::move(changements)) {
  // The handler runs on the thread that owns the window; Traiter runs the handed-over callbacks
  // there.
  handle_ = AllocateHWnd([this](TMessage& m) {
    if (m.Msg == WM_CHANGEMENTS) synchro_.Traiter();
  });
  thread_ = std::thread([this] {
    while (!arret_) {
      std::vector<std::string> noms;
      // The lambda captures its own copy of noms, because the vector is replaced on the loop's
      // next turn.
      if (notification_->Wait(&noms)) synchro_.Executer(handle_, WM_CHANGEMENTS, [this, noms] { changements_(noms); }, arret_);
    }
  });
}

// Order matters. arret_ ends the loop, Abandonner releases a handoff still waiting on the window,
// and Wake unblocks Wait so the loop can see arret_. Only after join, when nothing can still use
// handle_, is the window freed.
TdskSurveillance::~TdskSurveillance() {
  arret_ = true;
  synchro_.Abandonner();
  notification_->Wake();
  thread_.join();
  DeallocateHWnd(handle_);
}

// ------------------------------------------------------------------ folder

TdskCustomFolderMonitor::~TdskCustomFolderMonitor() = default;

void TdskCustomFolderMonitor::SetActive(bool active) {
  if (!active) {
    // Destroying the watcher stops and joins its thread before returning.
    surveillance_.reset();
    return;
  }
  // Activating an active monitor keeps the existing watcher.
  if (!surveillance_)
    surveillance_ = std::make_unique<TdskSurveillance>(folder_, subTree_, FiltresDossier(filters_),
                                                       [this](const std::vector<std::string>&) {
                                                         // The changed names are ignored; each batch calls
                                                         // OnChange once.
                                                         if (OnChange) OnChange();
                                                       });
}

// While inactive, the setters only store the new value. While active, the watcher is rebuilt from
// the current folder, filters and subtree flag.
void TdskCustomFolderMonitor::Reprendre() {
  if (!surveillance_) return;
  surveillance_.reset();
  SetActive(true);
}

void TdskCustomFolderMonitor::SetFolder(const std::string& folder) {
  folder_ = folder;
  Reprendre();
}

void TdskCustomFolderMonitor::SetNotifyFilters(TFolderMonitorFilters filters) {
  filters_ = filters;
  Reprendre();
}

void TdskCustomFolderMonitor::SetWatchSubTree(bool subTree) {
  subTree_ = subTree;
  Reprendre();
}

// ---------------------------------------------------------------- registry

std::string dskRegistrySnapshot(HKEY root, const std::string& key, bool subTree, TdskRegistryMonitorFilters filters) {
  TRegistry registre;
  registre.RootKey = root;
  std::string texte;
  std::string cle = key;
  while (!cle.empty() && cle.front() == '\\') cle.erase(0, 1);
  Decrire(registre, cle, subTree, filters, texte);
  return texte;
}

TdskCustomRegistryMonitor::~TdskCustomRegistryMonitor() = default;

// Only these two roots map to a handle; any other throws, from SetActive and thus from every
// setter while active.
HKEY TdskCustomRegistryMonitor::Racine() const {
  if (root_ == rrkCurrentUser) return HKEY_CURRENT_USER;
  if (root_ == rrkLocalMachine) return HKEY_LOCAL_MACHINE;
  throw EFileError(RuntimeText({"Cette racine du registre n'existe pas ici", "No such registry root here"}));
}

void TdskCustomRegistryMonitor::SetActive(bool active) {
  if (!active) {
    surveillance_.reset();
    return;
  }
  if (surveillance_) return;
  // Resolved first, so an unsupported root throws before any state changes.
  HKEY racine = Racine();
  // The settings are one file, saved whole by a rename: its folder is
  // watched, and a change counts when the key reads differently.
  const std::string fichier = RegistryFileName(racine);
  // The folder is created so it can be watched even before the settings were ever saved.
  ForceDirectories(ExtractFilePath(fichier));
  // The baseline: the first batch is compared against the key as it read at activation.
  etat_ = dskRegistrySnapshot(racine, key_, subTree_, filters_);
  surveillance_ = std::make_unique<TdskSurveillance>(
      ExtractFilePath(fichier), false, CHANGE_FILE_NAME | CHANGE_LAST_WRITE,
      [this, racine, fichier](const std::vector<std::string>& noms) {
        // Batches that only touch other files in the folder are ignored by comparing file-name
        // parts.
        bool touche = std::any_of(noms.begin(), noms.end(),
                                  [&](const std::string& n) { return ExtractFileName(n) == ExtractFileName(fichier); });
        if (!touche) return;
        std::string etat = dskRegistrySnapshot(racine, key_, subTree_, filters_);
        // A save that left this key reading the same gives no OnChange.
        if (etat == etat_) return;
        etat_ = etat;
        if (OnChange) OnChange();
      });
}

void TdskCustomRegistryMonitor::Reprendre() {
  if (!surveillance_) return;
  surveillance_.reset();
  SetActive(true);
}

void TdskCustomRegistryMonitor::SetRegistryKey(const std::string& key) {
  key_ = key;
  Reprendre();
}

void TdskCustomRegistryMonitor::SetRootKey(TdskRegRootKey root) {
  root_ = root;
  Reprendre();
}

void TdskCustomRegistryMonitor::SetNotifyFilters(TdskRegistryMonitorFilters filters) {
  filters_ = filters;
  Reprendre();
}

void TdskCustomRegistryMonitor::SetWatchSubTree(bool subTree) {
  subTree_ = subTree;
  Reprendre();
}
