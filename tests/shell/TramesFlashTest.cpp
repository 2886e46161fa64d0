/*
 * Checks the text of the frames sent during a flash update and how an answer frame is matched;
 * Cadre wraps each expected text in the STX and ETX markers.
 */
#include "shell/TramesFlash.h"

#include <gtest/gtest.h>

#include "core/Requetes.h"

namespace {
std::string Cadre(const std::string& texte) { return STX + texte + ETX; }
}  // namespace

// The last two hex digits are the low byte of the sum of the value's bytes: 0x12 + 0x34 = 0x46,
// 0xFF + 0xFF = 0x1FE gives FE, and 0x12 + 0x34 + 0x56 + 0x78 = 0x114 gives 14.
TEST(TramesFlash, FramesOfAnUpdate) {
  struct Cas {
    std::string trame, attendu;
  } cas[] = {
      {TrameDebutFlash(0x1234), Cadre("605A123446")},
      {TrameDebutFlash(0xFFFF), Cadre("605AFFFFFE")},
      {TramePretFlash(), Cadre("60020000000000")},
      {TrameBlocFlash(0x12345678), Cadre("600212345678" "14")},
      {TrameBlocFlash(0xFFFFFFFF), Cadre("6002FFFFFFFF" "FC")},
      {TrameFinFlash(), Cadre("6003")},
  };
  for (const Cas& c : cas) EXPECT_EQ(c.trame, c.attendu);
}

TEST(TramesFlash, AShortChunkIsPaddedWithFFAndSummed) {
  std::string huit = "\x01\x02\x03\x04\x05\x06\x07\x08";
  std::string trame = TrameDonneesFlash(huit);
  std::string attendu = "6001" "0102030405060708";
  for (int i = 0; i < 24; ++i) attendu += "FF";
  // 36 + 24 * 255 = 6156 = 0x180C
  EXPECT_EQ(trame, Cadre(attendu + "0C"));
}

// An answer matches only when the whole text is the framed code, so an extra digit, a missing
// frame or a trailing byte fails.
TEST(TramesFlash, AnswersAreRecognisedWhole) {
  EXPECT_TRUE(ReponseFlashEst(Cadre("0"), "0"));
  EXPECT_TRUE(ReponseFlashEst(Cadre("1A"), "1A"));
  EXPECT_FALSE(ReponseFlashEst(Cadre("00"), "0"));
  EXPECT_FALSE(ReponseFlashEst("0", "0"));
  EXPECT_FALSE(ReponseFlashEst(Cadre("2") + "x", "2"));
}
