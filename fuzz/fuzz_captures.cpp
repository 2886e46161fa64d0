// Capture files as a user may bring them: either format is read or refused
// with ECaptureIllisible, and a capture read, written and read again keeps
// its samples from then on.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/rtl/IniFiles.h"
#include "windows/FichiersCapture.h"

namespace {

TCapture Relire(const TCapture& capture) {
  std::string texte;
  EcrireCpc(capture, [&](std::string_view morceau) { texte += morceau; });
  TMemIniFile ini("relu.cpc", texte);
  return LireCpc(ini);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view octets(reinterpret_cast<const char*>(data), size);
  TCapture capture;
  std::string raison;
  try {
    if (LireAncienFormat(octets, capture, raison) == TLectureAncienne::Autre) {
      TMemIniFile ini("fuzz.cpc", octets);
      capture = LireCpc(ini);
    }
    // Written once, the samples are whole numbers: from then on they stay.
    TCapture une = Relire(capture);
    TCapture deux = Relire(une);
    if (une.Courbes.size() != capture.Courbes.size() || deux.Courbes.size() != une.Courbes.size())
      __builtin_trap();
    for (size_t j = 0; j < une.Courbes.size(); ++j)
      if (une.Courbes[j].Bruts != deux.Courbes[j].Bruts) __builtin_trap();
  } catch (const ECaptureIllisible&) {
  }
  return 0;
}
