/*
 * Pure helpers for the lift controller window. They read a model from a controller name, build the
 * code lists for floor displays and messages, and convert between display bytes and list indexes.
 * They also format table addresses and build write scripts. The window fills its combos from the
 * lists, translates each way with IndexAfficheur and OctetAfficheur, uses the addresses as hints
 * and binds the scripts to buttons.
 */
#include "windows/CodesAscenseur.h"

#include <algorithm>

#include "core/Utils.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Text.h"

namespace {

// One comma-separated list per country or language number 1 to 4, taken at number - 1 by Liste; a
// code's position in its list is the index a display byte refers to.
const char* const LISTES[] = {
    "0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,-0,-1,-2,-3,-4,-5,ES,RJ,RC,RH,RB,SS,P0,P1,P2,P3,RS,ME,P4,P5,"
    "P6,P7,P8,P9,20,21,22,23,HORS SERVICE,SERVICE INCENDIE,CABINE RESERVEE,LIBRE,SURCHARGE",
    "0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,-0,-1,-2,F,UB,B,E,G,LG,M,LB,A,C,D,B1,B2,OS,20,21,22,23,-3,UG,"
    "P,H,K,L,B3,OUT OF SERVICE,FIRE CONTROL,SPECIAL SERVICE,IN SERVICE,OVERLOAD",
    "0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,-0,-1,-2,-3,-4,-5,F,H,UB,B,E,G,K,LG,M,OG,P,UG,W,EG,DG,SG,U1,"
    "U2,01,02,03,04,AUSSER BETRIEB,BRANDFALL STEUERUNG,SONDERFAHRT,IN BETRIEB",
    "0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,-0,-1,-2,-3,-4,-5,PB,EN,RC,B,0F,SS,G,S,PR,S1,S2,S3,S4,S5,S6,S7,"
    "S8,S9,20,21,22,23,24,HS,--",
};

std::vector<std::string> Hexadecimaux(int nombre) {
  std::vector<std::string> codes;
  // Two hex digits per index: 3 gives "00","01","02"; 48 ends at "2F" and 128 at "7F".
  for (int i = 0; i < nombre; ++i) codes.push_back(IntToHex(uint32_t(i), 2));
  return codes;
}

std::vector<std::string> Liste(int numero) {
  // Any number outside 1..4 gives an empty list, which CodesEtage returns unchanged.
  if (numero < 1 || numero > 4) return {};
  return SplitString(LISTES[numero - 1], ',');
}

}  // namespace

TModeleAscenseur ModeleDepuisNom(const std::string& nom) {
  TModeleAscenseur m;
  // The tests run in this order: a name holding "191" is version 191 even if it also holds "32" or
  // "22". A name matching none keeps the default 255 with 63 as its highest floor.
  if (nom.find("191") != std::string::npos) m = {191, 23};
  else if (nom.find("32") != std::string::npos) m = {32, 15};
  else if (nom.find("22") != std::string::npos) m = {22, 11};
  // A capital 'B' or 'H' anywhere in the name sets the variant; lower case does not.
  m.VarianteB = nom.find('B') != std::string::npos;
  m.VarianteH = nom.find('H') != std::string::npos;
  // H caps the highest floor at 15: "191 H" gives 15 instead of 23, and 32 already has 15.
  if (m.VarianteH) m.NiveauMax = std::min(m.NiveauMax, 15);
  return m;
}

std::vector<std::string> CodesEtage(int pays, bool court) {
  if (pays == 0) return Hexadecimaux(48);
  std::vector<std::string> codes = Liste(pays);
  // Full lists are kept for the long displays, for an empty list, and for a list already ending in
  // "--" (list 4).
  if (!court || codes.empty() || codes.back() == "--") return codes;
  // The short displays end on three two-character codes instead of the status texts.
  codes.erase(std::remove_if(codes.begin(), codes.end(), [](const std::string& c) { return c.size() > 3; }),
              codes.end());
  // After entries longer than three characters are removed, these three are appended: list 1 loses
  // its five texts and ends with "24","HS","--".
  codes.insert(codes.end(), {"24", "HS", "--"});
  return codes;
}

std::vector<std::string> ListeMessages(int langue) { return langue == 0 ? Hexadecimaux(128) : Liste(langue); }

std::optional<int> IndexAfficheur(uint8_t octet, bool hexadecimal, int nbCodes) {
  // With a language, the low six bits are the index (bits 6 and 7 are dropped); in hex mode the
  // whole byte is. Byte 0x45 gives 5 with a language and 69 in hex, and an index beyond nbCodes
  // gives none.
  int index = hexadecimal ? octet : octet & 63;
  if (index >= nbCodes) return std::nullopt;
  return index;
}

std::optional<std::string> OctetAfficheur(int index, bool defilant, int nbCodes) {
  // Only indexes 0..63 fit the six-bit field; scrolling adds bit 6, so index 5 gives "45".
  if (index < 0 || index >= nbCodes || index > 63) return std::nullopt;
  return IntToHex(uint32_t(index + (defilant ? 64 : 0)), 2);
}

std::vector<std::string> NiveauxProposes(int niveauSup, const std::string& tenu) {
  std::vector<std::string> niveaux;
  for (int niveau = 0; niveau <= niveauSup; ++niveau) niveaux.push_back(std::to_string(niveau));
  // A held level outside 0..niveauSup goes at the end: 3 with "7" gives 0,1,2,3,7. An empty `tenu`
  // or one already listed adds nothing.
  if (!tenu.empty() && std::find(niveaux.begin(), niveaux.end(), tenu) == niveaux.end()) niveaux.push_back(tenu);
  return niveaux;
}

int BornerNiveau(int niveau, int niveauMax) { return std::clamp(niveau, 0, niveauMax); }

std::string AdresseTableOctets(int32_t octetBase, int pas, int niveau) {
  // The result is cut to 16 bits: base E080, step 2 and floor 3 give "E086".
  return IntToHex(uint32_t(octetBase + niveau * pas) & 0xFFFF, 4);
}

std::string AdresseTableBits(int32_t bitBase, int niveau, bool compacte) {
  // Packed tables put four floors in bits 0..3 of each byte. From bit base E010*8, floor 5 gives
  // "E011.1" when packed and "E010.5" when not.
  int32_t bit = compacte ? bitBase + (niveau / 4) * 8 + niveau % 4 : bitBase + niveau;
  return IntToHex(uint32_t(bit / 8) & 0xFFFF, 4) + "." + std::to_string(bit % 8);
}

std::string ScriptRemplir(const std::string& valeur, const std::vector<std::string>& adresses) {
  std::string s = "Remplir(" + valeur;
  // Example: value "00" and addresses E000, E001 give "Remplir(00,E000,E001)".
  for (const auto& a : adresses) s += "," + a;
  return s + ")";
}

std::string ScriptEcrire(const std::vector<std::pair<std::string, std::string>>& valeursAdresses) {
  std::string s = "Ecrire(";
  // A comma goes before each pair but the first, known by "(" being the last character:
  // ("45","E028"),("03","E029") gives "Ecrire(45,E028,03,E029)", and no pair gives "Ecrire()".
  for (const auto& [valeur, adresse] : valeursAdresses) s += (s.back() == '(' ? "" : ",") + valeur + "," + adresse;
  return s + ")";
}
