/*
 * Reads a device's curve definitions from an INI file. Each "Captures" line is split on "=" then
 * "," into trimmed fields: five fields make a profile, and any other count of at least two sets
 * the capture rate and its unit. A conversion error only records that line in Erreurs and moves
 * on. "Graph" gives the channel count and an optional trigger.
 */
#include "windows/DefinitionCourbes.h"

#include "platform/rtl/IniFiles.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/RuntimeTexts.h"
#include "platform/rtl/StringLists.h"
#include "platform/rtl/Text.h"

namespace {

std::vector<std::string> Champs(const std::string& ligne) {
  std::vector<std::string> champs;
  for (const std::string& partie : SplitString(ligne, '='))
    for (const std::string& champ : SplitString(partie, ',')) champs.push_back(Trim(champ));
  return champs;
}

double Reel(const std::string& texte) {
  double v;
  if (!TryStrToFloat(texte, v)) throw EConvertError(RuntimeText(rtInvalidFloat, texte));
  return v;
}

}  // namespace

TDefinitionCourbes LireDefinitionCourbes(const TMemIniFile& definition) {
  TDefinitionCourbes d;
  TStringList lignes;
  definition.ReadSectionValues("Captures", lignes);
  for (int i = 0; i < lignes.Count(); ++i) {
    std::vector<std::string> champs = Champs(lignes[i]);
    try {
      if (champs.size() == 5) {
        TProfile p{champs[0], champs[1], Reel(champs[2]), Reel(champs[3]), champs[4]};
        // The result is discarded: the call only checks that Code is hex, and an EConvertError it
        // raises skips the profile and records the line.
        HexToInt(p.Code);
        d.Profils.push_back(p);
      } else {
        // Example: "Cadence=0.5,ms" gives fields Cadence, 0.5 and ms; each later such line
        // overwrites the rate and unit.
        if (champs.size() < 2) throw EConvertError("'" + lignes[i] + "'");
        d.CadenceCapture = Reel(champs[1]);
        d.UniteTempsCapture = champs.size() > 2 ? champs[2] : std::string();
      }
    } catch (const EConvertError& e) {
      d.Erreurs.push_back(lignes[i] + " : " + e.what());
    }
  }
  d.NbMesures = definition.ReadInteger("Graph", "Mesures", 0);
  // A negative channel count reads as none.
  if (d.NbMesures < 0) d.NbMesures = 0;
  std::vector<std::string> champs = SplitString(definition.ReadString("Graph", "Auto", ""), ',');
  // The trigger exists only with exactly three hex fields (address, bit, level); any field that
  // fails to convert leaves it empty.
  if (champs.size() == 3) {
    try {
      d.Auto = TDeclenchement{int(HexToInt(Trim(champs[0]))), int(HexToInt(Trim(champs[1]))),
                              int(HexToInt(Trim(champs[2])))};
    } catch (const EConvertError&) {
      d.Auto.reset();
    }
  }
  return d;
}

bool NiveauAtteint(const std::string& reponse, const TDeclenchement& d) {
  if (reponse.empty()) return false;
  uint32_t octet = uint8_t(reponse[0]);
  // A bit outside 0..31 reads as 0, as do bits 8..31 of the one-byte value, so only 0 or 1 as the
  // level can ever match.
  int bit = d.Bit >= 0 && d.Bit < 32 ? int((octet >> d.Bit) & 1) : 0;
  return bit == d.Niveau;
}
