/*
 * Tests the automation server's free functions directly: reply text forced to UTF-8, the
 * introspection XML, a start that must fail without a reachable session bus, and writing and
 * removing the D-Bus activation file under XDG_DATA_HOME.
 */
#include "platform/automation/ServeurAutomation.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <utility>

// Valid UTF-8 passes unchanged; a byte that does not begin a complete sequence is read as Latin-1,
// so a lone 0xC3 becomes "Ã", and in "a\xC3\x28" only 0xC3 changes while 0x28 stays "(".
TEST(ServeurAutomation, RepliesAreAlwaysValidUtf8) {
  struct Cas {
    std::string entree;
    std::string sortie;
  };
  const Cas cas[] = {
      {"", ""},
      {".Version 1.0", ".Version 1.0"},
      {";Trouve 0:Fenêtre", ";Trouve 0:Fenêtre"},                // already UTF-8
      {";Trouve 0:Fen\xEAtre", ";Trouve 0:Fenêtre"},             // Latin-1
      {"\xC3", "Ã"},                                             // cut sequence
      {"a\xC3\x28", "aÃ("},                                      // bad continuation
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},                  // four bytes
  };
  for (const Cas& c : cas) EXPECT_EQ(TexteUtf8(c.entree), c.sortie) << c.entree;
}

// Only substrings are checked, so attribute order and other XML content can change freely.
TEST(ServeurAutomation, IntrospectionDeclaresTheInterface) {
  std::string x = IntrospectionAutomation();
  for (const char* attendu : {"interface name=\"com.brenmar.Kalder.IKalderServer\"", "method name=\"Commande\"",
                              "type=\"s\" direction=\"in\"", "method name=\"Resultat\"", "direction=\"out\"",
                              "signal name=\"Notification\""})
    EXPECT_NE(x.find(attendu), std::string::npos) << attendu;
}

TEST(ServeurAutomation, WithoutASessionBusItDoesNotStart) {
  // The tests run with no session bus of their own: the start fails cleanly.
  unsetenv("DBUS_SESSION_BUS_ADDRESS");
  // The address names a socket path that does not exist, so the connection fails whatever bus the
  // environment had.
  setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus", 1);
  std::string erreur;
  EXPECT_FALSE(DemarrerServeurAutomation({}, &erreur));
  EXPECT_FALSE(erreur.empty());
  ArreterServeurAutomation();
}

TEST(ServeurAutomation, RegserverWritesTheActivationFileAndUnregserverRemovesIt) {
  const std::string dossier = testing::TempDir() + "donnees-automation";
  // The file's path is derived from XDG_DATA_HOME, so it must be set before
  // FichierServiceAutomation is called.
  setenv("XDG_DATA_HOME", dossier.c_str(), 1);
  const std::string chemin = FichierServiceAutomation();
  EXPECT_EQ(chemin, dossier + "/dbus-1/services/com.brenmar.Kalder.service");

  // A program path with a space must be quoted on the Exec line; the second install overwrites the
  // first file.
  for (const auto& [programme, exec] : {std::pair<std::string, std::string>{"/opt/k/kalder", "/opt/k/kalder"},
                                        {"/opt/mon k/kalder", "\"/opt/mon k/kalder\""}}) {
    ASSERT_TRUE(InstallerServiceAutomation(programme));
    std::ifstream f(chemin);
    std::stringstream texte;
    texte << f.rdbuf();
    EXPECT_EQ(texte.str(), "[D-BUS Service]\nName=com.brenmar.Kalder\nExec=" + exec + " -Embedding\n");
  }
  EXPECT_TRUE(RetirerServiceAutomation());
  EXPECT_FALSE(std::ifstream(chemin).good());
  // Removing an activation file that no longer exists still reports success.
  EXPECT_TRUE(RetirerServiceAutomation());  // already gone
}
