/*
 * Checks the frame cutter fed one character at a time: a frame runs from the start byte to either
 * end byte, noise and over-long frames are dropped, a new start restarts the frame, and a frame
 * left open stays pending in EnCours.
 */
#include "core/DecoupeurTrames.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Collects each frame for which Ajouter reports a frame completed from this character.
std::vector<std::string> Decouper(TDecoupeurTrames& d, const std::string& flux) {
  std::vector<std::string> trames;
  std::string trame;
  for (char c : flux)
    if (d.Ajouter(c, trame)) trames.push_back(trame);
  return trames;
}

}  // namespace

TEST(DecoupeurTrames, CutsFramesOutOfAStream) {
  struct Cas {
    const char* quoi;
    std::string flux;
    std::vector<std::string> trames;
    std::string enCours;
  };
  const Cas cas[] = {
      {"two frames, either end byte", "<ab>xx<c!", {"<ab>", "<c!"}, ""},
      {"noise before a start is dropped", "zz>q<a>", {"<a>"}, ""},
      {"a start in a frame starts over", "<ab<cd>", {"<cd>"}, ""},
      {"a frame left open is kept", "<ab>  <cd", {"<ab>"}, "<cd"},
      {"longer than the limit: dropped whole", "<123456>", {}, ""},
      {"at the limit: kept", "<12345>", {"<12345>"}, ""},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.quoi);
    TDecoupeurTrames d('<', ">!", 6);
    EXPECT_EQ(Decouper(d, c.flux), c.trames);
    EXPECT_EQ(d.EnCours(), c.enCours);
  }
}
