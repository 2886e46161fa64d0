// The simulated lift a bus station carries: its motion, its status frame and
// its commands.
#include <gtest/gtest.h>

#include <memory>

#include "core/SimulateursBus.h"
#include "platform/win/Timers.h"
#include "tests/core/FausseRacine.h"

namespace {

struct Ascenseur : testing::Test {
  std::unique_ptr<FausseRacine> racine{CreerRacine()};
  std::unique_ptr<TSimuAscenseur> simu{new TSimuAscenseur(racine.get())};

  void SetUp() override {
    simu->Timer->SetEnabled(false);  // the test moves it
    simu->ChargerImage();
    simu->Page1.assign(255, '\0');
    simu->Page1[9] = char(255);
  }
  // The floor every 500 ms over `ms`, moving as the timer would.
  std::vector<int> Etages(int ms) {
    std::vector<int> etages;
    for (int t = 100; t <= ms; t += 100) {
      simu->Avancer(100);
      if (t % 500 == 0) etages.push_back(simu->Niveau);
    }
    return etages;
  }
  std::string Commande(const std::string& argument) {
    simu->Recevoir(Trame("41" + argument));
    return simu->Reponse;
  }
};

}  // namespace

TEST_F(Ascenseur, ServesACarCallAndCountsTheStop) {
  simu->Niveau = 5;
  simu->AppelsCabine[3] = true;
  // Down one floor every 500 ms, then 500 ms to stop, 2000 ms door open,
  // 1000 ms to close.
  EXPECT_EQ(Etages(1500), (std::vector<int>{5, 4, 3}));
  EXPECT_EQ(simu->Page2[34], 0);
  Etages(1000);
  EXPECT_TRUE(simu->PorteOuverte);
  EXPECT_FALSE(simu->AppelsCabine[3]);
  EXPECT_EQ(simu->Page2[34], 1);
  Etages(2000);
  EXPECT_TRUE(simu->PorteOuverte);
  Etages(100);
  EXPECT_FALSE(simu->PorteOuverte);
  EXPECT_EQ(simu->Niveau, 3);
}

TEST_F(Ascenseur, IdleItShuttlesBetweenTheEnds) {
  simu->Niveau = 2;
  simu->Avancer(100);
  EXPECT_TRUE(simu->AppelsMontee[0]);
  EXPECT_EQ(Etages(1500), (std::vector<int>{2, 1, 0}));
}

TEST_F(Ascenseur, StatusFrame) {
  struct Cas {
    int niveau, cible, defaut;
    bool porte, option;
    std::string etat;  // floor, A, B, fault, car, up, down
  } cas[] = {
      {2, -1, 0, false, false, "02071000000000"},
      {2, -1, 0, true, false, "02010000000000"},
      {2, 5, 0, false, false, "02471500000000"},  // target above: A +64, B +4 +1
      {5, 2, 0, false, false, "05871600000000"},  // below: A +128, B +4 +2
      {3, 3, 0, true, false, "03C1C000000000"},   // at the target, door open
      {3, 3, 132, false, true, "03DFD084000000"},  // fault above 128, option
  };
  for (const Cas& c : cas) {
    simu->Niveau = c.niveau;
    simu->Cible = c.cible;
    simu->CodeDefaut = c.defaut;
    simu->PorteOuverte = c.porte;
    simu->Option = c.option;
    simu->Recevoir(Trame("11"));
    EXPECT_EQ(simu->Reponse, Trame(c.etat)) << c.etat;
  }
  simu->AppelsCabine[1] = simu->AppelsMontee[0] = simu->AppelsDescente[7] = true;
  simu->Recevoir(Trame("11"));
  EXPECT_EQ(simu->Reponse.substr(9, 6), "020180");
}

TEST_F(Ascenseur, CommandsTakeTheirArgumentAfterTheCommand) {
  EXPECT_EQ(Commande("04"), Trame("0"));
  EXPECT_EQ(simu->CodeDefaut, 31);
  Commande("04");
  EXPECT_EQ(simu->CodeDefaut, 0);
  Commande("85");  // taken modulo 128
  EXPECT_EQ(simu->CodeDefaut, 132);
  Commande("06");
  EXPECT_TRUE(simu->Option);
  Commande("07");
  EXPECT_EQ(uint8_t(simu->Page1[9]), 122);
  Commande("07");
  EXPECT_EQ(uint8_t(simu->Page1[9]), 255);
  Commande("0B");
  EXPECT_TRUE(simu->AppelsCabine[3]);
  EXPECT_EQ(Commande("ZZ"), "");
}
