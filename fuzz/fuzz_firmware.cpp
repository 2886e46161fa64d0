// Firmware files come from anywhere: any bytes read as a SAM file, as
// S-records and as an Intel HEX file must end in blocks, an image or an
// exception, never in a crash; what is read as SAM writes back the same.
#include <cstdint>
#include <string>

#include "platform/rtl/StringLists.h"
#include "shell/FichiersHex.h"
#include "shell/FichiersSam.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string texte(reinterpret_cast<const char*>(data), size);
  try {
    uint16_t options = 0;
    std::string equipement;
    TBlocsSam blocs;
    LireTexteSam(texte, options, equipement, blocs);
    TBlocsSam relus;
    uint16_t optionsRelues = 0;
    std::string equipementRelu;
    LireTexteSam(TexteSam(options, equipement, {}, blocs), optionsRelues, equipementRelu, relus);
    if (relus != blocs || optionsRelues != options) __builtin_trap();
  } catch (const std::exception&) {
  }
  try {
    TStringList lignes;
    lignes.SetText(texte);
    TBlocsSam blocs;
    AnalyserSRecords(lignes, blocs, {{0x100, 0x1FF}, {0x10000, 0xFFFFFFFF}});
  } catch (const std::exception&) {
  }
  try {
    std::string image;
    LireTexteHex(texte, image);
    if (image.size() != TAILLE_IMAGE_NEC) __builtin_trap();
  } catch (const std::exception&) {
  }
  return 0;
}
