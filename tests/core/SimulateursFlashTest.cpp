#include <gtest/gtest.h>

#include <memory>

#include "core/Kalder.h"
#include "core/Requetes.h"
#include "core/Simulateurs.h"
#include "platform/rtl/Numbers.h"

namespace {

std::string Cadre(const std::string& texte) { return STX + texte + ETX; }

// A data frame of 32 bytes from `premier` on, with its sum (or a wrong one).
std::string Donnees(int premier, bool sommeJuste = true) {
  std::string texte = "6001";
  int somme = 0;
  for (int i = 0; i < 32; ++i) {
    texte += IntToHex(uint8_t(premier + i), 2);
    somme += uint8_t(premier + i);
  }
  return Cadre(texte + IntToHex(uint8_t(somme + (sommeJuste ? 0 : 1)), 2));
}

struct SimulateurFlash : testing::Test {
  std::unique_ptr<TKalder> racine{CreerNoeud<TKalder>(nullptr)};
  TSimu* simu = new TSimu(racine.get(), "Orve");
};

}  // namespace

TEST_F(SimulateurFlash, AnUpdateIsAnsweredAsTheDeviceProtocolSays) {
  EXPECT_EQ(simu->Repondre(Cadre("605A123446")), Cadre("2"));
  // Erasing: the ready poll is answered "busy" a few times, then "0".
  int occupe = 0;
  std::string reponse;
  while ((reponse = simu->Repondre(Cadre("60020000000000"))) == Cadre("2")) ++occupe;
  EXPECT_EQ(occupe, 4);
  EXPECT_EQ(reponse, Cadre("0"));
  // Each answer is the byte sum of the address the next data goes to.
  EXPECT_EQ(simu->Repondre(Cadre("60020000100010")), Cadre("10"));
  EXPECT_EQ(simu->Repondre(Donnees(0)), Cadre("30"));
  EXPECT_EQ(simu->Repondre(Donnees(32)), Cadre("50"));
  EXPECT_EQ(simu->Repondre(Cadre("6003")), Cadre("50"));
  ASSERT_EQ(simu->ImageFlash.size(), 64u);
  for (uint32_t i = 0; i < 64; ++i) EXPECT_EQ(simu->ImageFlash.at(0x1000 + i), i);
}

TEST_F(SimulateurFlash, ADamagedDataFrameIsRefusedAndNotKept) {
  simu->Repondre(Cadre("60020000000000"));
  EXPECT_EQ(simu->Repondre(Cadre("600200002000" "20")), Cadre("20"));
  EXPECT_EQ(simu->Repondre(Donnees(7, false)), Cadre("1"));
  EXPECT_EQ(simu->Repondre(Cadre("6001" "0102")), Cadre("1"));
  EXPECT_TRUE(simu->ImageFlash.empty());
}

TEST_F(SimulateurFlash, ANewUpdateStartsFromABlankImage) {
  simu->Repondre(Cadre("60020000000000"));
  simu->Repondre(Cadre("60020000100010"));
  simu->Repondre(Donnees(0));
  ASSERT_FALSE(simu->ImageFlash.empty());
  simu->Repondre(Cadre("605A000000"));
  EXPECT_TRUE(simu->ImageFlash.empty());
}
