#pragma once
// A simulated device at the far end of a pseudo-terminal: the root opens the
// slave as a COM port, and a thread on the master side answers each frame as
// the simulator would. The simulator is owned by the root (it reads its
// identification table) but never plugged in: the real line carries it all.
#include <memory>
#include <string>

#include "core/Kalder.h"
#include "core/Requetes.h"
#include "core/Simulateurs.h"
#include "tests/support/PtyLine.h"

class AppareilSurLigne {
public:
  AppareilSurLigne(TKalder* racine, int comNumber, const std::string& identite)
      : ligne(comNumber), simu(new TSimu(racine, identite)) {
    racine->Device = "COM" + std::to_string(comNumber);
    appareil = std::make_unique<TPtyDevice>(ligne, [this](std::string& entree, TPtyLine&) {
      std::string reponses;
      for (size_t fin; (fin = entree.find(ETX)) != std::string::npos;) {
        reponses += simu->Repondre(entree.substr(0, fin + 1));
        entree.erase(0, fin + 1);
      }
      return reponses;
    });
  }
  ~AppareilSurLigne() { appareil->Stop(); }

  TPtyLine ligne;
  TSimu* simu;
  std::unique_ptr<TPtyDevice> appareil;
};
