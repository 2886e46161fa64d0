#pragma once
// Monitors: a folder watched for changes, and a key of the settings watched
// for changes made by any process (another instance of the program that
// saves its settings, say). A thread of the monitor waits; OnChange runs in
// the user-interface thread.
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "desktop/dskThreads.h"
#include "platform/win/Registry.h"

class TChangeNotification;

using TThreadMethod = std::function<void()>;

enum TFolderMonitorFilter : unsigned {
  fmfFileNameChange = 1 << 0,
  fmfDirNameChange = 1 << 1,
  fmfAttributeChange = 1 << 2,
  fmfSizeChange = 1 << 3,
  fmfWriteChange = 1 << 4,
  fmfSecurityChange = 1 << 5,
};
using TFolderMonitorFilters = unsigned;

// A worker that waits for changes of one folder and hands each batch to the
// user-interface thread; made again when what it watches changes.
class TdskSurveillance {
public:
  using TChangements = std::function<void(const std::vector<std::string>& noms)>;
  // EFileError when the folder cannot be watched.
  TdskSurveillance(const std::string& dossier, bool sousDossiers, unsigned filtres, TChangements changements);
  ~TdskSurveillance();

private:
  std::unique_ptr<TChangeNotification> notification_;
  TChangements changements_;
  HWND handle_ = 0;
  std::atomic<bool> arret_{false};
  TdskSynchroniseur synchro_;
  std::thread thread_;
};

class TdskCustomFolderMonitor : public TdskComponent {
public:
  explicit TdskCustomFolderMonitor(TComponent* owner) : TdskComponent(owner) {}
  ~TdskCustomFolderMonitor() override;

  bool Active() const { return bool(surveillance_); }
  // EFileError when the folder cannot be watched.
  void SetActive(bool active);
  const std::string& Folder() const { return folder_; }
  void SetFolder(const std::string& folder);
  TFolderMonitorFilters NotifyFilters() const { return filters_; }
  void SetNotifyFilters(TFolderMonitorFilters filters);
  bool WatchSubTree() const { return subTree_; }
  void SetWatchSubTree(bool subTree);
  TThreadMethod OnChange;

private:
  void Reprendre();
  std::unique_ptr<TdskSurveillance> surveillance_;
  std::string folder_ = "/";
  TFolderMonitorFilters filters_ = fmfFileNameChange | fmfDirNameChange;
  bool subTree_ = false;
};

class TdskFolderMonitor : public TdskCustomFolderMonitor {
public:
  using TdskCustomFolderMonitor::TdskCustomFolderMonitor;
};

enum TdskRegRootKey { rrkClassesRoot, rrkCurrentUser, rrkLocalMachine, rrkUsers, rrkCurrentConfig, rrkDynData };
enum TdskRegistryMonitorFilter : unsigned {
  rmfSubTreeChange = 1 << 0,  // subkeys added or removed
  rmfAttributeChange = 1 << 1,
  rmfValueChange = 1 << 2,
  rmfSecurityChange = 1 << 3,
};
using TdskRegistryMonitorFilters = unsigned;

// What a key holds, as far as the filters look: its subkeys, its values.
std::string dskRegistrySnapshot(HKEY root, const std::string& key, bool subTree,
                                TdskRegistryMonitorFilters filters);

class TdskCustomRegistryMonitor : public TdskComponent {
public:
  explicit TdskCustomRegistryMonitor(TComponent* owner) : TdskComponent(owner) {}
  ~TdskCustomRegistryMonitor() override;

  bool Active() const { return bool(surveillance_); }
  // Only the current user's and the machine's keys exist here: the other
  // roots make it fail (EFileError).
  void SetActive(bool active);
  const std::string& RegistryKey() const { return key_; }
  void SetRegistryKey(const std::string& key);
  TdskRegRootKey RootKey() const { return root_; }
  void SetRootKey(TdskRegRootKey root);
  TdskRegistryMonitorFilters NotifyFilters() const { return filters_; }
  void SetNotifyFilters(TdskRegistryMonitorFilters filters);
  bool WatchSubTree() const { return subTree_; }
  void SetWatchSubTree(bool subTree);
  // The key changed, was created or was deleted.
  TThreadMethod OnChange;

private:
  void Reprendre();
  HKEY Racine() const;
  std::unique_ptr<TdskSurveillance> surveillance_;
  std::string key_;
  TdskRegRootKey root_ = rrkCurrentUser;
  TdskRegistryMonitorFilters filters_ = rmfSubTreeChange | rmfValueChange;
  bool subTree_ = false;
  std::string etat_;
};

class TdskRegistryMonitor : public TdskCustomRegistryMonitor {
public:
  using TdskCustomRegistryMonitor::TdskCustomRegistryMonitor;
};
