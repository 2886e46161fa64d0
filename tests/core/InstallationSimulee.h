#pragma once
// The sample installation copied into the test's own folder, a root on a
// fake clock, and a simulated device: the core end to end, in milliseconds.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/Kalder.h"
#include "core/Simulateurs.h"
#include "platform/rtl/Files.h"
#include "platform/win/Messages.h"
#include "platform/win/Timers.h"
#include "tests/support/Installation.h"

class InstallationSimulee {
public:
  InstallationSimulee() {
    CopierInstallation(dossier);
    racine.reset(CreerNoeud<TKalder>(nullptr));
    racine->NomFichierConfig = dossier + "Kalder.kqd";
    racine->Device = "COM1";
    racine->OnConnection = [this](TComponent*) { ++connexions; };
    racine->Abonner(Evenements({evInfo, evEmission}), this,
                    [this](TCustomNoeud*, TEvenementNoeud e, const std::string& t) {
                      (e == evInfo ? infos : trames).push_back(t);
                    });
  }

  // Gives the board a fault variable the simulator answers with random
  // bytes: a fault simulated on purpose (the sample board is healthy).
  void SimulerDefaut(const std::string& adresse) {
    std::string fichier = dossier + "orve.kqd";
    std::string texte = ReadFileBytes(fichier).value_or("");
    size_t section = texte.find("[Kalder]\n");
    ASSERT_NE(section, std::string::npos);
    texte.insert(section + 9, "Defaut=" + adresse + "\n");
    WriteFileAtomic(fichier, texte);
  }

  // Time passes: timers fire, then the messages they posted are handled.
  void Avancer(int ms) {
    for (int fait = 0; fait < ms; fait += 10) {
      horloge.Advance(10);
      DispatchPostedMessages();
    }
  }

  TFakeClock horloge;
  std::string dossier = UserDataFolder() + "/installation/";
  std::unique_ptr<TKalder> racine;
  int connexions = 0;
  std::vector<std::string> infos;
  std::vector<std::string> trames;
};
