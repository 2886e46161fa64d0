// The sample installation is the first thing a new technician runs: each of
// its definition files must describe its device as the device is.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "core/Noeud.h"
#include "core/Variables.h"
#include "platform/rtl/Numbers.h"
#include "tests/core/FausseRacine.h"

namespace {

// The definition files of the sample installation (the language and
// configuration file aside).
std::vector<std::string> FichiersDefinition() {
  std::vector<std::string> noms;
  for (const auto& f : std::filesystem::directory_iterator(std::string(KALDER_SOURCE_DIR) + "/data"))
    if (f.path().extension() == ".kqd" && f.path().filename() != "Kalder.kqd")
      noms.push_back(f.path().filename().string());
  return noms;
}

}  // namespace

// Every file loads whole; no bit belongs to two variables (a value typed
// into one would change the other); a floor's bit ("Niv n") is bit n.
TEST(InstallationExemple, EachVariableHasItsOwnBitsAndFloorBitsTheirFloor) {
  const std::vector<std::string> fichiers = FichiersDefinition();
  ASSERT_GE(fichiers.size(), 10u);
  const std::regex niveau("Niv ([0-9]+)");
  int niveauxVus = 0;
  for (const std::string& fichier : fichiers) {
    SCOPED_TRACE(fichier);
    std::unique_ptr<FausseRacine> racine{CreerRacine()};
    racine->Repertoire = std::string(KALDER_SOURCE_DIR) + "/data/";
    racine->Identifications.Add("APPAREIL=" + fichier);
    auto* noeud = CreerNoeud<TNoeud>(racine.get(), racine.get(), "APPAREIL", 0);
    racine->AjouterEnfant(noeud);
    EXPECT_EQ(racine->Erreurs.Text(), "");

    // The node keeps its variables in address order.
    for (int i = 1; i < noeud->NbVariables(); ++i) {
      const TVariable* avant = noeud->Variable(i - 1);
      const TVariable* v = noeud->Variable(i);
      EXPECT_LE(avant->BitAdresse + avant->NbBits(), v->BitAdresse)
          << avant->Nom() << " (" << avant->AdresseTexte() << ", " << avant->NbBits() << " bits) runs into "
          << v->Nom() << " (" << v->AdresseTexte() << ")";
    }
    for (int i = 0; i < noeud->NbVariables(); ++i) {
      auto* b = dynamic_cast<const TVariableBinaire*>(noeud->Variable(i));
      for (int k = 0; b && k < b->NbBits(); ++k) {
        std::smatch m;
        const std::string nom = b->Noms[k];
        if (!std::regex_match(nom, m, niveau)) continue;
        ++niveauxVus;
        EXPECT_EQ(StrToInt(m[1].str()), k) << b->Nom() << ": bit " << k << " is named \"" << nom << "\"";
      }
    }
  }
  EXPECT_GT(niveauxVus, 0);  // the floor bits were found and checked
}
