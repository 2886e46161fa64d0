/*
 * Turns S-record text into address blocks, and writes and reads the SAM text format.
 * AnalyserSRecords checks each record and feeds data bytes one at a time to AjouterOctet, which
 * filters them through the keep ranges from PlagesDesLignes and grows contiguous blocks. TexteSam
 * scrambles each block and splits it into checksummed lines. LireTexteSam collects all of a
 * block's lines before unscrambling them, since the key depends on every earlier byte of the
 * block.
 */
#include "shell/FichiersSam.h"

#include <optional>

#include "platform/rtl/Encoding.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/StringLists.h"
#include "platform/rtl/Text.h"

namespace {

constexpr uint16_t kCleDepart = 51731;

// The key advances on the scrambled byte in both directions, so scrambling and unscrambling stay
// in step; the arithmetic is cut to 16 bits.
uint16_t CleSuivante(uint16_t cle, uint8_t brouille) {
  return uint16_t((uint32_t(cle) + brouille) * 27193u + 60359u);
}

int Chiffre(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The value of `nombre` hex digits from `debut`; nothing when one is not a
// hex digit or the text is too short.
std::optional<uint32_t> Hexa(std::string_view texte, size_t debut, size_t nombre) {
  // Also refuses a stretch that runs past the end of the text.
  if (debut + nombre > texte.size()) return std::nullopt;
  uint32_t valeur = 0;
  for (size_t i = debut; i < debut + nombre; ++i) {
    int c = Chiffre(texte[i]);
    if (c < 0) return std::nullopt;
    valeur = valeur * 16 + uint32_t(c);
  }
  return valeur;
}

std::string LigneIllisible(int numero) { return "Ligne " + std::to_string(numero) + " illisible"; }
// Lines counted as an editor counts them, from 1.
std::string ErreurCrc(int numero) { return "Erreur CRC! (ligne " + std::to_string(numero) + ")"; }

// The reason alone ("Pas de données", "Ligne 3 illisible") would not say
// which file is wrong.
template <typename Lecture>
void LireDansLeFichier(const std::string& nomFichier, Lecture lecture) {
  try {
    lecture();
  } catch (const Exception& e) {
    // Only Exception is rewrapped, and the inner reason follows the file name.
    throw Exception("Le fichier " + nomFichier + " ne peut pas être utilisé : " + e.what());
  }
}

bool DansLesPlages(uint32_t adresse, const TPlagesSam& plages) {
  if (plages.empty()) return true;
  for (const TPlageSam& p : plages)
    if (adresse >= p.Premier && adresse <= p.Dernier) return true;
  return false;
}

// Address digits, whether the record carries data and whether it ends the
// file, by record type. The reserved S4 has no layout of its own: only its
// count and checksum are read, and it is passed over like the header and the
// record counts.
struct TFormeRecord {
  size_t chiffresAdresse;
  bool donnees;
  bool fin;
};
std::optional<TFormeRecord> Forme(char type) {
  switch (type) {
    case '0': return TFormeRecord{4, false, false};
    case '1': return TFormeRecord{4, true, false};
    case '2': return TFormeRecord{6, true, false};
    case '3': return TFormeRecord{8, true, false};
    case '4': return TFormeRecord{0, false, false};
    case '5': return TFormeRecord{4, false, false};
    case '6': return TFormeRecord{6, false, false};
    case '7': return TFormeRecord{8, false, true};
    case '8': return TFormeRecord{6, false, true};
    case '9': return TFormeRecord{4, false, true};
    default: return std::nullopt;
  }
}

}  // namespace

std::string BrouillerBloc(std::string_view octets) {
  std::string sortie(octets.size(), '\0');
  uint16_t cle = kCleDepart;
  for (size_t i = 0; i < octets.size(); ++i) {
    // Each byte is XORed with the key's high byte, and the key then moves on from the byte
    // written.
    uint8_t b = uint8_t(uint8_t(octets[i]) ^ (cle >> 8));
    sortie[i] = char(b);
    cle = CleSuivante(cle, b);
  }
  return sortie;
}

std::string DebrouillerBloc(std::string_view octets) {
  std::string sortie(octets.size(), '\0');
  uint16_t cle = kCleDepart;
  for (size_t i = 0; i < octets.size(); ++i) {
    uint8_t b = uint8_t(octets[i]);
    sortie[i] = char(b ^ (cle >> 8));
    cle = CleSuivante(cle, b);
  }
  return sortie;
}

void AjouterOctet(uint32_t adresse, uint8_t octet, TBlocsSam& blocs, const TPlagesSam& plages) {
  if (!DansLesPlages(adresse, plages)) return;
  for (TBlocSam& b : blocs)
    if (uint64_t(b.Adresse) + b.Octets.size() == adresse) {
      b.Octets += char(octet);
      return;
    }
  blocs.push_back(TBlocSam{adresse, std::string(1, char(octet))});
}

void AnalyserSRecords(const TStringList& lignes, TBlocsSam& blocs, const TPlagesSam& plages) {
  for (int n = 0; n < lignes.Count(); ++n) {
    std::string ligne = Trim(lignes[n]);
    if (ligne.empty()) continue;
    if (ligne.size() < 4 || (ligne[0] != 'S' && ligne[0] != 's')) throw Exception(LigneIllisible(n + 1));
    std::optional<TFormeRecord> forme = Forme(ligne[1]);
    std::optional<uint32_t> compte = Hexa(ligne, 2, 2);
    // The line must be exactly 4 + 2 * count characters, and the count must cover at least the
    // address and the checksum: an S1 record needs a count of 3 or more.
    if (!forme || !compte || ligne.size() != 4 + 2 * size_t(*compte) || *compte * 2 < forme->chiffresAdresse + 2)
      throw Exception(LigneIllisible(n + 1));
    uint32_t somme = 0;
    for (size_t i = 2; i < ligne.size(); i += 2) {
      std::optional<uint32_t> octet = Hexa(ligne, i, 2);
      if (!octet) throw Exception(LigneIllisible(n + 1));
      somme += *octet;
    }
    // The sum of count, address, data and checksum bytes must end in 0xFF: "S1030000FC" gives 0x03
    // + 0x00 + 0x00 + 0xFC = 0xFF.
    if (somme % 256 != 0xFF) throw Exception("CRC non valide !");
    if (forme->fin) return;
    if (!forme->donnees) continue;
    uint32_t adresse = *Hexa(ligne, 4, forme->chiffresAdresse);
    size_t debut = 4 + forme->chiffresAdresse;
    // The data bytes lie between the address and the final checksum byte.
    size_t nombre = (ligne.size() - debut - 2) / 2;
    // Data running past the top of the address space would wrap to 0.
    if (uint64_t(adresse) + nombre > uint64_t(UINT32_MAX) + 1) throw Exception(LigneIllisible(n + 1));
    for (size_t i = 0; i < nombre; ++i)
      AjouterOctet(adresse + uint32_t(i), uint8_t(*Hexa(ligne, debut + 2 * i, 2)), blocs, plages);
  }
}

void AnalyserFichierS(const std::string& fichier, TBlocsSam& blocs, const TPlagesSam& plages) {
  TStringList lignes;
  lignes.LoadFromFile(fichier);
  LireDansLeFichier(fichier, [&] { AnalyserSRecords(lignes, blocs, plages); });
}

TPlagesSam PlagesDesLignes(const TStringList& lignes) {
  TPlagesSam plages;
  for (int n = 0; n < lignes.Count(); ++n) {
    std::string ligne = UpperCase(Trim(lignes[n]));
    // Lines that start with no hex digit are not ranges and are passed over.
    if (ligne.empty() || Chiffre(ligne[0]) < 0) continue;
    std::vector<std::string> champs;
    for (const std::string& champ : SplitString(ReplaceAll(ligne, "\t", " "), ' '))
      if (!champ.empty()) champs.push_back(champ);
    // At most eight digits per field keeps each value within 32 bits; fields after the second are
    // ignored.
    if (champs.size() < 2 || champs[0].size() > 8 || champs[1].size() > 8) throw Exception(LigneIllisible(n + 1));
    std::optional<uint32_t> premier = Hexa(champs[0], 0, champs[0].size());
    std::optional<uint32_t> dernier = Hexa(champs[1], 0, champs[1].size());
    if (!premier || !dernier) throw Exception(LigneIllisible(n + 1));
    if (plages.size() == PLAGES_SAM_MAX)
      throw Exception("Plus de " + std::to_string(PLAGES_SAM_MAX) + " blocs à garder");
    plages.push_back(TPlageSam{*premier, *dernier});
  }
  return plages;
}

std::string LigneBloc(const TBlocSam& bloc) {
  // The second value is the last address, not one past it: a block at 0x1000 of 16 bytes gives
  // 00001000 0000100F.
  return IntToHex(bloc.Adresse, 8) + " " + IntToHex(bloc.Adresse + uint32_t(bloc.Octets.size()) - 1, 8);
}

std::string TexteSam(uint16_t options, const std::string& equipement, const TPlagesSam& plages,
                     const TBlocsSam& blocs) {
  std::string texte;
  // The order is: ';' range lines, the '>' equipment line, the 'S' options line, then, for each
  // block, an 'A' line followed by its 'M' lines.
  for (const TPlageSam& p : plages) texte += ";" + IntToHex(p.Premier, 8) + " " + IntToHex(p.Dernier, 8) + "\r\n";
  texte += ">" + equipement + "\r\n";
  texte += "S" + IntToHex(options, 4) + "\r\n";
  for (const TBlocSam& b : blocs) {
    texte += "A" + IntToHex(b.Adresse, 8) + "\r\n";
    std::string brouille = BrouillerBloc(b.Octets);
    // Each line holds up to 32 bytes plus one byte that brings the sum to 0 modulo 256. A sum of
    // 0x1F3 gives 0x0D; the outer % 256 writes 00 rather than 100 when the sum is already 0.
    for (size_t i = 0; i < brouille.size(); i += 32) {
      std::string ligne = "M";
      uint32_t somme = 0;
      for (size_t j = i; j < std::min(brouille.size(), i + 32); ++j) {
        ligne += IntToHex(uint8_t(brouille[j]), 2);
        somme += uint8_t(brouille[j]);
      }
      texte += ligne + IntToHex((256 - somme % 256) % 256, 2) + "\r\n";
    }
  }
  return texte;
}

void LireTexteSam(std::string_view texte, uint16_t& options, std::string& equipement, TBlocsSam& blocs) {
  blocs.clear();
  TStringList lignes;
  lignes.SetText(texte);
  // The block being read, once an address opened one.
  TBlocSam courant;
  bool ouvert = false;
  auto fermer = [&] {
    // An address with no data lines adds no block.
    if (ouvert && !courant.Octets.empty()) blocs.push_back(TBlocSam{courant.Adresse, DebrouillerBloc(courant.Octets)});
    ouvert = false;
  };
  for (int n = 0; n < lignes.Count(); ++n) {
    // Only trailing blanks are cut, so the tag must be the first character.
    std::string ligne = TrimRight(lignes[n]);
    if (ligne.empty()) continue;
    switch (ligne[0]) {
      case '>':
        equipement = ligne.substr(1);
        break;
      case 'S': {
        std::optional<uint32_t> valeur = Hexa(ligne, 1, 4);
        if (!valeur) throw Exception(LigneIllisible(n + 1));
        options = uint16_t(*valeur);
        break;
      }
      case 'A': {
        std::optional<uint32_t> adresse = Hexa(ligne, 1, 8);
        if (!adresse) throw Exception(LigneIllisible(n + 1));
        fermer();
        courant = TBlocSam{*adresse, {}};
        ouvert = true;
        break;
      }
      case 'M': {
        // Data before any address would be sent to an address nobody chose.
        if (!ouvert) throw Exception(LigneIllisible(n + 1));
        if (ligne.size() < 3 || ligne.size() % 2 == 0) throw Exception(ErreurCrc(n + 1));
        uint32_t somme = 0;
        for (size_t i = 1; i < ligne.size(); i += 2) {
          std::optional<uint32_t> octet = Hexa(ligne, i, 2);
          if (!octet) throw Exception(ErreurCrc(n + 1));
          somme += *octet;
          // The last pair is the checksum: it is summed but not kept as data.
          if (i + 2 < ligne.size()) courant.Octets += char(*octet);
        }
        if (somme % 256 != 0) throw Exception(ErreurCrc(n + 1));
        break;
      }
      case ';':
        break;  // a keep range: what the file was made with, nothing to send
      default:
        // A data line whose tag was damaged would be passed over, and the
        // rest of its block decoded wrong, since the key runs on through
        // the block's bytes.
        throw Exception(LigneIllisible(n + 1));
    }
  }
  fermer();
  if (blocs.empty()) throw Exception("Pas de données");
}

void LireFichierSam(const std::string& nomFichier, uint16_t& options, std::string& equipement, TBlocsSam& blocs) {
  std::optional<std::string> octets = ReadFileBytes(nomFichier);
  if (!octets) throw EFileError("Le fichier " + nomFichier + " ne peut pas être lu");
  // A read failure raises EFileError naming the file, and parse errors are rewrapped with the
  // file's name.
  LireDansLeFichier(nomFichier, [&] { LireTexteSam(DecodeText(*octets).Text, options, equipement, blocs); });
}

void EcrireFichierSam(const std::string& nomFichier, uint16_t options, const std::string& equipement,
                      const TPlagesSam& plages, const TBlocsSam& blocs) {
  WriteFileAtomic(nomFichier, TexteSam(options, equipement, plages, blocs));
}
