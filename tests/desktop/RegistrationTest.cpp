/*
 * Checks that dskRegisterComponents makes every desktop component class, and each of its base
 * classes, findable by name through FindClass. It then writes a form file and loads it, checking
 * that each kind of property lands in the matching member: enumerations, booleans, sets, string
 * lists and plain strings. The registry monitor's RegistryKey and NotifyFilters are read back
 * through accessor methods rather than fields.
 */
#include <gtest/gtest.h>

#include <string>

#include "desktop/dskFileOperations.h"
#include "desktop/dskMonitors.h"
#include "desktop/dskSessions.h"
#include "desktop/dskThreads.h"
#include "desktop/dskUtils.h"
#include "platform/forms/Classes.h"
#include "platform/forms/FormLoader.h"
#include "platform/forms/Forms.h"
#include "platform/rtl/Files.h"

TEST(DesktopRegistration, EveryComponentAndItsBasesCanBeNamedByAFormFile) {
  // Registration must come first, because both FindClass and the form loader resolve classes by
  // these names.
  dskRegisterComponents();
  for (const char* nom :
       {"TdskComponent", "TdskCustomThreadComponent", "TdskThreadComponent", "TdskCustomThreadTimer", "TdskThreadTimer",
        "TdskCustomTimer", "TdskCustomWndProcHook", "TdskWndProcHook", "TdskFileOperation", "TdskFileAssociation",
        "TdskCustomFileStorage", "TdskFileStorage", "TdskColorPicker", "TdskTrayIcon", "TdskOneInstance",
        "TdskAutoRun", "TdskShutdown", "TdskWav", "TdskCustomFolderMonitor", "TdskFolderMonitor",
        "TdskCustomRegistryMonitor", "TdskRegistryMonitor"})
    EXPECT_NE(FindClass(nom), nullptr) << nom;

  // ForceDirectories runs before the write so the user data folder exists.
  const std::string fichier = UserDataFolder() + "/bureau.dfm";
  ForceDirectories(UserDataFolder());
  // Each object block reads "name: class"; sets sit in square brackets and string lists in
  // parentheses of quoted items. The doubled backslash in the C++ literal leaves one backslash in
  // the file.
  WriteFileAtomic(fichier,
                  "object Bureau: TForm\n"
                  "  object Arret: TdskShutdown\n    ActionType = aatReboot\n    Force = True\n  end\n"
                  "  object Copie: TdskFileOperation\n    Operation = fotMove\n    Options = [fofSilent, fofNoErrorUI]\n"
                  "    FileList.Strings = (\n      'a.par'\n      'b.par')\n    DestFolder = 'rangement'\n  end\n"
                  "  object Fil: TdskThreadComponent\n    Priority = tpLower\n    Synchronized = True\n  end\n"
                  "  object Moniteur: TdskRegistryMonitor\n    RegistryKey = 'Software\\Brenmar'\n"
                  "    NotifyFilters = [rmfValueChange]\n  end\n"
                  "end\n");
  TForm forme(nullptr);
  LoadFormFromFile(fichier, &forme);
  // The component is found by its object name from the file, and dynamic_cast yields null if it
  // was built with another class.
  auto* arret = dynamic_cast<TdskShutdown*>(forme.FindComponent("Arret"));
  ASSERT_NE(arret, nullptr);
  EXPECT_EQ(arret->ActionType, aatReboot);
  EXPECT_TRUE(arret->Force);
  auto* copie = dynamic_cast<TdskFileOperation*>(forme.FindComponent("Copie"));
  ASSERT_NE(copie, nullptr);
  EXPECT_EQ(copie->Operation, fotMove);
  // The set property loads as a bitmask, so the two flags are compared as their OR.
  EXPECT_EQ(copie->Options, unsigned(fofSilent | fofNoErrorUI));
  EXPECT_EQ(copie->FileList.Count(), 2);
  EXPECT_EQ(copie->DestFolder, "rangement");
  auto* fil = dynamic_cast<TdskThreadComponent*>(forme.FindComponent("Fil"));
  ASSERT_NE(fil, nullptr);
  EXPECT_EQ(fil->Priority, tpLower);
  EXPECT_TRUE(fil->Synchronized);
  auto* moniteur = dynamic_cast<TdskRegistryMonitor*>(forme.FindComponent("Moniteur"));
  ASSERT_NE(moniteur, nullptr);
  EXPECT_EQ(moniteur->RegistryKey(), "Software\\Brenmar");
  EXPECT_EQ(moniteur->NotifyFilters(), unsigned(rmfValueChange));
}
