// The fault list dialog: which nodes have one and the rows it shows.
#include "windows/FDefauts.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/rtl/Files.h"
#include "tests/core/FausseRacine.h"

namespace {

// Each test gets its own fake root whose Repertoire is a per-user folder, so every node that Noeud
// builds finds its definition file there.
struct ListeDefauts : testing::Test {
  std::unique_ptr<FausseRacine> racine{CreerRacine()};
  // The trailing slash matters because Noeud appends the file name directly to this path.
  std::string dossier = UserDataFolder() + "/defauts/";
  int numero = 0;

  void SetUp() override {
    ForceDirectories(dossier);
    racine->Repertoire = dossier;
  }
  // A node of a type of its own, built from `definition`.
  TNoeud* Noeud(const std::string& definition) {
    // Each call makes a new type name, T1, T2 and so on. The five cases of the first test
    // therefore get five separate definition files and identifications and never overwrite one
    // another.
    std::string type = "T" + std::to_string(++numero);
    WriteFileAtomic(dossier + type + ".kqd", definition);
    racine->Identifications.Add(type + "=" + type + ".kqd");
    // The identification list is sorted again after each addition, so it stays ordered as further
    // types are added during one test.
    TKalder::TrierIdentifications(racine->Identifications);
    auto* n = CreerNoeud<TNoeud>(racine.get(), racine.get(), type, 0);
    racine->AjouterEnfant(n);
    return n;
  }
};

// Every definition shares this pages section, so only the Kalder and Variables parts differ
// between cases.
const char* kPages = "[Pages]\nVariables=0000,00FF,R\n";

// Each false case changes one thing from the first: the variable has no label list, the format is
// H instead of D, Defaut points at an address with no variable, or Defaut is absent.
TEST_F(ListeDefauts, OnlyADecimalFaultVariableWithALabelListHasOne) {
  struct Cas {
    const char* nom;
    std::string definition;
    bool disponible;
  } cas[] = {
      {"decimal with list", "[Kalder]\nDefaut=0010\n" + std::string(kPages) + "[Variables]\n0010=Defaut,8,D(@D)\n[@D]\n001=Surcharge\n", true},
      {"decimal without list", "[Kalder]\nDefaut=0010\n" + std::string(kPages) + "[Variables]\n0010=Defaut,8,D\n", false},
      {"hexadecimal with list", "[Kalder]\nDefaut=0010\n" + std::string(kPages) + "[Variables]\n0010=Defaut,8,H(@D)\n[@D]\n001=Surcharge\n", false},
      {"no variable there", "[Kalder]\nDefaut=0020\n" + std::string(kPages) + "[Variables]\n0010=Defaut,8,D(@D)\n[@D]\n001=Surcharge\n", false},
      {"no Defaut", "[Kalder]\n" + std::string(kPages) + "[Variables]\n0010=Defaut,8,D(@D)\n[@D]\n001=Surcharge\n", false},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    EXPECT_EQ(ListeDefautsDisponible(Noeud(c.definition)), c.disponible);
  }
  // The root itself and a null node both answer false.
  EXPECT_FALSE(ListeDefautsDisponible(racine.get()));
  EXPECT_FALSE(ListeDefautsDisponible(nullptr));
}

// The labels come out of order and include 000, an empty 004 and 128. Only the non-empty labels
// from 1 to 127 become rows, sorted by number as "number=label": 000, 004 and 128 drop out, which
// leaves 001, 005 and 127.
TEST_F(ListeDefauts, RowsAreTheLabelledFaultsOneTo127InOrder) {
  TNoeud* n = Noeud("[Kalder]\nDefaut=0010\n" + std::string(kPages) +
                    "[Variables]\n0010=Defaut,8,D(@D)\n"
                    "[@D]\n127=Dernier\n000=Aucun\n005=Porte ouverte\n004=\n001=Surcharge\n128=Hors liste\n");
  ASSERT_TRUE(ListeDefautsDisponible(n));
  TFDefaut dialogue(nullptr);
  EXPECT_EQ(dialogue.Caption(), "Liste des défauts");
  EXPECT_EQ(dialogue.Titre0, "Numéro");
  EXPECT_EQ(dialogue.Titre1, "Signification");
  RemplirDefauts(dialogue, n);
  std::vector<std::string> lignes;
  // The rows are copied into a vector so that their content and order are compared in one check.
  for (int i = 0; i < dialogue.vlDefauts->Strings().Count(); ++i) lignes.push_back(dialogue.vlDefauts->Strings()[i]);
  EXPECT_EQ(lignes, (std::vector<std::string>{"001=Surcharge", "005=Porte ouverte", "127=Dernier"}));
}

}  // namespace
