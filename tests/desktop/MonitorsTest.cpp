/*
 * Tests the folder and registry monitors, checking that OnChange runs on the thread that created
 * the monitor while ProcessEventsUntil pumps events. The folder monitor fires for a new file in
 * its folder, fires for a subfolder once WatchSubTree is on, and activating it on a missing folder
 * throws EFileError and leaves it inactive. Registry changes are made by forked child processes,
 * so notifications must cross processes. A save under another key does not count, while a value
 * write and the key's deletion count once each.
 */
#include "desktop/dskMonitors.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "platform/win/Registry.h"
#include "tests/support/EventLoop.h"

namespace {

// Another process changes the settings, as another instance would.
void DansUnAutreProcessus(const std::function<void(TRegistry&)>& modifier) {
  // The child opens its own TRegistry and ends with _exit, which skips the exit handlers and
  // buffered output inherited from the test process.
  pid_t pid = fork();
  if (pid == 0) {
    TRegistry r;
    modifier(r);
    _exit(0);
  }
  int statut = 0;
  waitpid(pid, &statut, 0);
  // Zero means the child ended normally with code 0; the ASSERT returns only from this helper.
  ASSERT_EQ(statut, 0);
}

}  // namespace

TEST(FolderMonitor, AChangeInTheFolderOrBelowReachesTheInterfaceThread) {
  const std::string dossier = std::string(std::getenv("HOME")) + "/surveille";
  std::filesystem::create_directories(dossier + "/sous");
  TdskFolderMonitor moniteur(nullptr);
  int changements = 0;
  // The flag is ANDed on every call, so a single call off the interface thread leaves it false.
  bool dansUi = true;
  const auto ui = std::this_thread::get_id();
  moniteur.OnChange = [&] {
    ++changements;
    dansUi = dansUi && std::this_thread::get_id() == ui;
  };
  moniteur.SetFolder(dossier);
  moniteur.SetActive(true);
  std::ofstream(dossier + "/nouveau.par") << "x";
  ASSERT_TRUE(ProcessEventsUntil([&] { return changements > 0; }));
  EXPECT_TRUE(dansUi);

  // Below the folder: only with WatchSubTree.
  moniteur.SetWatchSubTree(true);
  // The counter is reset so only the change in the subfolder is counted.
  changements = 0;
  std::ofstream(dossier + "/sous/autre.par") << "y";
  EXPECT_TRUE(ProcessEventsUntil([&] { return changements > 0; }));

  moniteur.SetActive(false);
  moniteur.SetFolder(dossier + "/absent");
  EXPECT_THROW(moniteur.SetActive(true), EFileError);
  EXPECT_FALSE(moniteur.Active());
}

TEST(RegistryMonitor, SeesAnotherProcessSaveTheKeyAndNotOtherKeys) {
  TRegistry r;
  r.OpenKey("\\Software\\Brenmar\\Kalder", true);
  // Writing a value first ensures the key exists before the monitor opens it.
  r.WriteString("Simulation", "");
  TdskRegistryMonitor moniteur(nullptr);
  int changements = 0;
  moniteur.OnChange = [&] { ++changements; };
  moniteur.SetRegistryKey("Software\\Brenmar\\Kalder");
  moniteur.SetActive(true);

  DansUnAutreProcessus([](TRegistry& autre) {
    autre.OpenKey("\\Software\\Brenmar\\Autre", true);
    autre.WriteString("X", "1");
  });
  DansUnAutreProcessus([](TRegistry& autre) {
    autre.OpenKey("\\Software\\Brenmar\\Kalder", true);
    autre.WriteString("Simulation", "TModemQuorvane");
  });
  ASSERT_TRUE(ProcessEventsUntil([&] { return changements > 0; }));
  // Exactly one change shows that the write under the other key was ignored.
  EXPECT_EQ(changements, 1);  // the other key's save did not count

  // The key deleted.
  DansUnAutreProcessus([](TRegistry& autre) { autre.DeleteKey("\\Software\\Brenmar\\Kalder"); });
  // Deleting the watched key is reported as a second change.
  ASSERT_TRUE(ProcessEventsUntil([&] { return changements == 2; }));
}
