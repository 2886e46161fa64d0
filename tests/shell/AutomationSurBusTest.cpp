// The program as the automation server on a private session bus, driven by a
// script's client through the bus daemon.
#include <gtest/gtest.h>

#include <string>

#include "platform/rtl/Files.h"
#include "platform/rtl/Text.h"
#include "shell/KalderServers.h"
#include "tests/support/BusPrive.h"
#include "tests/support/ProgrammeEssai.h"
#include "ui/FAbouts.h"

using namespace std::string_literals;

namespace {

class AutomationSurBus : public ProgrammeEssai {
protected:
  ~AutomationSurBus() override {
    automation.reset();
    delete fenetre;
    fenetre = nullptr;
  }
  void Demarrer() {
    ProgrammeEssai::Demarrer({"-Embedding"}, "Orve-V02 16/01/2003");
    automation = std::make_unique<TKalderServer>(fenetre);
    ASSERT_TRUE(automation->Demarrer()) << automation->Erreur();
  }

  TBusPrive bus;
  std::unique_ptr<TKalderServer> automation;
};

}  // namespace

TEST_F(AutomationSurBus, ADefinitionLineWithControlBytesIsReportedEscapedAndCutsNoReply) {
  // A variable line damaged on the way: a NUL, a control byte, an escape.
  std::string texte = *ReadFileBytes(dossier + "orve.kqd");
  const std::string apres = "[Variables]\n";
  texte.insert(texte.find(apres) + apres.size(), "F8A0=Da\0ma\x01ge\x1B,8,Q(zz)\n"s);
  WriteFileAtomic(dossier + "orve.kqd", texte);
  Demarrer();
  TClientAutomation script(bus);
  std::string r = script.Envoyer("Ouvre COM1", 1, 30000);
  EXPECT_NE(r.find(";ErreurSysteme : Fichier \"orve.kqd\", Ligne 20, "), std::string::npos) << r;
  EXPECT_NE(r.find("F8A0=Da\\x00ma\\x01ge\\x1B,8,Q(zz)"), std::string::npos) << r;
  EXPECT_EQ(r.substr(r.rfind('\r') + 1), ".Ouvre COM1") << r;
  EXPECT_EQ(script.Envoyer("Version"), ".Version " + VersionCourte());
}
