/*
 * Decodes the status replies and memory reads of serial lift controllers from three families,
 * which FamilleDe picks from the node type or identification. A caller reads the ranges given by
 * PlageConfiguration, PlageFeux and PlageDemarrages. It passes the configuration bytes to
 * ConfigurationDepuis through a reader callback, and the others to DecoderFeux and
 * DecoderDemarrages. The configuration's NbEtages and DeuxFaces then shape DecoderEtat,
 * OctetsAutorises and InterditsDepuis, which split or merge the two sides. The frame builders wrap
 * hex text in STX and ETX.
 */
#include "supervision/DecodeursSerie.h"

#include <algorithm>

#include "core/Requetes.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Text.h"

namespace {

bool Bit(uint8_t octet, int n) { return (octet >> n) & 1; }

void MettreOctet(TEnsembleEtages& e, size_t index, uint8_t valeur) {
  // The set grows with zero bytes so that writing byte `index` stays in range.
  if (e.Octets.size() <= index) e.Octets.resize(index + 1, '\0');
  e.Octets[index] = char(valeur);
}

std::string Encadrer(const std::string& texte) { return std::string(1, STX) + texte + ETX; }

// Every floor from `bas` to `haut`.
TEnsembleEtages Intervalle(int bas, int haut) {
  TEnsembleEtages e;
  // The set is empty when bas exceeds haut, for example a one-floor range minus its top.
  for (int f = bas; f <= haut; ++f) MettreEtage(e, f, true);
  return e;
}

// 0x47 gives 47; nibbles above 9 are not checked.
int Bcd(uint8_t b) { return (b >> 4) * 10 + (b & 15); }

// A bit of the three bytes of a set as the controller stores it: plain
// floors, or for two-sided lifts side A in the low nibbles, side B in the high.
int PositionMixte(int etage, bool coteB) { return (etage / 4) * 8 + etage % 4 + (coteB ? 4 : 0); }

}  // namespace

TFamille FamilleDe(const std::string& typeNoeud, const std::string& identification) {
  // The node type is tested first; any identification without the two prefixes falls to famE.
  if (SameText(typeNoeud, "ZRN") || SameText(typeNoeud, "ZRW")) return famZ;
  if (identification.compare(0, 4, "QX73") == 0 || identification.compare(0, 4, "QX58") == 0) return famQ;
  return famE;
}

bool DecoderEtat(const std::string& octets, const TContexteEtat& contexte, TEtatAscenseur& etat) {
  size_t n = octets.size();
  // Only the sizes listed in TAILLES_ETAT are accepted; any other reply leaves the state unchanged
  // and returns false.
  if (std::find(TAILLES_ETAT.begin(), TAILLES_ETAT.end(), int32_t(n)) == TAILLES_ETAT.end()) return false;
  auto o = [&](size_t i) { return uint8_t(octets[i]); };

  etat.Etage = o(0) & 63;
  if (n > 3) etat.Defaut = o(3) & 127;

  // The Z family keeps only the low nibble, so its mode, recall and arrow bits in 0x10-0x80 always
  // read as clear.
  uint8_t s = contexte.Famille == famZ ? uint8_t(o(1) & 15) : o(1);
  if (!contexte.FeuxEnAttente) {
    // Recall needs both 0x30 bits, so it must be tested before pompier (0x20) and maintenance
    // (0x10).
    if ((s & 0x30) == 0x30) etat.Mode = maRappel;
    else if (s & 0x20) etat.Mode = maPompier;
    else if (contexte.UnEtageEnFeu) etat.Mode = maIncendie;
    else if (s & 0x10) etat.Mode = maEntretien;
    else if (s & 0x08) etat.Mode = maPanne;
    else if (etat.Defaut >= 1) etat.Mode = maDefaut;
    else etat.Mode = maNormal;
  }
  etat.Indicateurs[2] = Bit(s, 2);
  etat.Indicateurs[1] = Bit(s, 1);
  etat.Indicateurs[0] = Bit(s, 0);
  etat.Fleche1 = Bit(s, 6);
  etat.Fleche2 = Bit(s, 7);

  uint8_t d = o(2);
  etat.NiveauVert = Bit(d, 7);
  etat.NiveauJaune = Bit(d, 6);
  // The door bits are inverted: a clear bit means the door is open.
  etat.PorteBOuverte = !Bit(d, 5);
  etat.PorteAOuverte = !Bit(d, 4);
  etat.FlecheRouge = Bit(d, 2);
  etat.Mouvement = (d & 3) != 0;
  etat.Marche2 = Bit(d, 1);
  etat.Marche1 = Bit(d, 0);
  if (contexte.Famille == famZ) {
    // The Z family takes its arrows from the run bits, since its byte 1 has none.
    etat.Fleche2 = etat.Marche2;
    etat.Fleche1 = etat.Marche1;
    etat.FlecheRouge = etat.Mouvement;
  }

  // A Q reply of at least 13 bytes holds three 3-byte sets from byte 4. Otherwise the bytes
  // interleave per rank r (car 4+3r, up 5+3r, down 6+3r), reading only ranks the reply reaches: 10
  // bytes give ranks 0 and 1.
  if (contexte.Famille == famQ && n >= 13) {
    etat.AppelsCabineA = EnsembleDepuis(octets.substr(4, 3));
    etat.PalierMonteeA = EnsembleDepuis(octets.substr(7, 3));
    etat.PalierDescenteA = EnsembleDepuis(octets.substr(10, 3));
  } else {
    for (size_t rang = 0; rang < 3 && n > 4 + 3 * rang; ++rang) {
      MettreOctet(etat.AppelsCabineA, rang, o(4 + 3 * rang));
      MettreOctet(etat.PalierMonteeA, rang, o(5 + 3 * rang));
      MettreOctet(etat.PalierDescenteA, rang, o(6 + 3 * rang));
    }
  }
  if (contexte.DeuxFaces) {
    // Copies are taken because Separer writes into the side A sets it would otherwise read from.
    TEnsembleEtages cabine = etat.AppelsCabineA, montee = etat.PalierMonteeA, descente = etat.PalierDescenteA;
    Separer(cabine, contexte.NbEtages, etat.AppelsCabineA, etat.AppelsCabineB);
    Separer(montee, contexte.NbEtages, etat.PalierMonteeA, etat.PalierMonteeB);
    Separer(descente, contexte.NbEtages, etat.PalierDescenteA, etat.PalierDescenteB);
  }
  return true;
}

TPlage PlageConfiguration(TFamille famille, bool zrn) {
  switch (famille) {
    // The ZRW's bottom floor lies just past its parameter block: read it too.
    case famZ: return zrn ? TPlage{0xF880, 0xF89F} : TPlage{0xF800, 0xF820};
    case famQ: return {0x400, 0x4FF};
    default: return {0xE000, 0xE01F};
  }
}

TParametresAscenseur ConfigurationDepuis(TFamille famille, bool zrn, const TLireOctet& lire, int& hautLu) {
  // A byte the reader cannot supply counts as 0.
  auto octet = [&](int32_t adresse) { return int(lire(adresse).value_or(0)); };
  auto ensemble = [&](int32_t premier) {
    std::string octets;
    for (int32_t a = premier; a < premier + 3; ++a) octets += char(octet(a));
    return EnsembleDepuis(octets);
  };
  TParametresAscenseur p;
  TEnsembleEtages desservi, montee, descente;
  int haut, bas;
  switch (famille) {
    case famZ:
      // The Z family reads only the floor limits, and its sets are built from them below.
      haut = octet(zrn ? 0xF897 : 0xF809);
      bas = octet(zrn ? 0xF896 : 0xF820);
      break;
    case famQ:
      haut = octet(0x402);
      bas = octet(0x403);
      p.DeuxFaces = octet(0x400) & 4;
      desservi = ensemble(0x4E0);
      montee = ensemble(0x4E8);
      descente = ensemble(0x4F0);
      break;
    default:
      haut = octet(0xE004);
      bas = octet(0xE005);
      p.DeuxFaces = octet(0xE002) & 4;
      desservi = ensemble(0xE010);
      montee = ensemble(0xE013);
      descente = ensemble(0xE016);
      break;
  }
  // hautLu reports the raw value, before it is clamped to the maximum floor.
  hautLu = haut;
  p.EtageHaut = std::min(haut, TEnsembleEtages::NB_ETAGES_MAX - 1);
  p.EtageBas = std::min(bas, p.EtageHaut);
  p.NbEtages = p.EtageHaut + 1;
  if (famille == famZ) {
    // Every floor in range is served, up calls exist below the top, and down calls above the
    // bottom.
    desservi = Intervalle(p.EtageBas, p.EtageHaut);
    montee = Intervalle(p.EtageBas, p.EtageHaut - 1);
    descente = Intervalle(p.EtageBas + 1, p.EtageHaut);
  }
  if (p.DeuxFaces) {
    Separer(desservi, p.NbEtages, p.DesserviA, p.DesserviB);
    Separer(montee, p.NbEtages, p.MonteeA, p.MonteeB);
    Separer(descente, p.NbEtages, p.DescenteA, p.DescenteB);
  } else {
    p.DesserviA = desservi;
    p.MonteeA = montee;
    p.DescenteA = descente;
  }
  return p;
}

TPlage PlageFeux(TFamille famille, int etageHaut) {
  int32_t premier = famille == famQ ? 0x618 : 0xFF09;
  // One byte covers 8 floors: a top floor of 20 gives premier to premier+2.
  return {premier, premier + std::clamp(etageHaut, 0, TEnsembleEtages::NB_ETAGES_MAX - 1) / 8};
}

TPlage PlageDemarrages(TFamille famille) {
  switch (famille) {
    case famQ: return {0x584, 0x587};
    case famZ: return {0xF914, 0xF917};
    default: return {0xE022, 0xE024};
  }
}

int32_t DecoderDemarrages(TFamille famille, const std::string& octets) {
  auto o = [&](size_t i) { return i < octets.size() ? uint32_t(uint8_t(octets[i])) : 0u; };
  switch (famille) {
    // A 31-bit little-endian count; the top bit of byte 3 is dropped.
    case famQ: return int32_t(o(0) | o(1) << 8 | o(2) << 16 | (o(3) & 0x7F) << 24);
    // Two little-endian 16-bit words: bytes 10 27 02 00 give 10000 + 2*10000 = 30000.
    case famZ: return int32_t((o(0) | o(1) << 8) + (o(2) | o(3) << 8) * 10000);
    // Three BCD bytes, lowest first: 45 23 01 give 45 + 2300 + 10000 = 12345.
    default: return Bcd(uint8_t(o(0))) + Bcd(uint8_t(o(1))) * 100 + Bcd(uint8_t(o(2))) * 10000;
  }
}

TEnsembleEtages DecoderFeux(const std::string& octets) { return Non(EnsembleDepuis(octets)); }

std::string OctetsAutorises(const TEnsembleEtages& coteA, const TEnsembleEtages& coteB, const TEnsembleEtages& interdits,
                            const TParametresAscenseur& config, const std::string& actuels) {
  // Starting from the current bytes keeps every bit beyond the floors written below as it was.
  TEnsembleEtages resultat = EnsembleDepuis(actuels);
  resultat.Octets.resize(3, '\0');
  // Three bytes hold 24 floors, or 12 per side when mixed positions are used.
  int n = std::min(config.NbEtages, config.DeuxFaces ? 12 : 24);
  for (int f = 0; f < n; ++f) {
    bool libre = !Etage(interdits, f);
    if (config.DeuxFaces) {
      MettreEtage(resultat, PositionMixte(f, false), Etage(coteA, f) && libre);
      MettreEtage(resultat, PositionMixte(f, true), Etage(coteB, f) && libre);
    } else {
      MettreEtage(resultat, f, Etage(coteA, f) && libre);
    }
  }
  return resultat.Octets;
}

TEnsembleEtages InterditsDepuis(const TParametresAscenseur& config, const std::string& octets) {
  std::string neuf = octets;
  // Nine bytes are three 3-byte sets: served, up, then down.
  neuf.resize(9, '\0');
  TEnsembleEtages courants[6];  // served, up, down; side A then side B
  for (int k = 0; k < 3; ++k) {
    TEnsembleEtages e = EnsembleDepuis(neuf.substr(size_t(k) * 3, 3));
    if (config.DeuxFaces) Separer(e, config.NbEtages, courants[k], courants[k + 3]);
    else courants[k] = e;
  }
  const TEnsembleEtages* configures[6] = {&config.DesserviA, &config.MonteeA, &config.DescenteA,
                                          &config.DesserviB, &config.MonteeB, &config.DescenteB};
  TEnsembleEtages interdits;
  for (int f = 0; f < config.NbEtages; ++f) {
    bool interdit = false;
    // A floor is forbidden when any configured set has it but the matching current set lacks it.
    for (int k = 0; k < 6; ++k) interdit = interdit || (Etage(*configures[k], f) && !Etage(courants[k], f));
    MettreEtage(interdits, f, interdit);
  }
  return interdits;
}

std::string TrameEtat() { return Encadrer("10"); }

std::string TrameAppelCabine(int etage, bool faceAppel, bool coteA) {
  int code = etage & 63;
  // The face flag adds 0x80 for side A and 0x40 for side B: floor 5 on side A gives "4085".
  if (faceAppel) code += coteA ? 0x80 : 0x40;
  return Encadrer("40" + IntToHex(uint32_t(code), 2));
}

std::string TrameAppelPalier(int etage, bool montee) {
  // The code is the floor plus 128: floor 3 up gives "400083".
  return Encadrer((montee ? "4000" : "400000") + IntToHex(uint32_t((etage & 63) + 128), 2));
}

std::string TrameRelais(bool relais1, bool relais2) {
  // The two relay bits form a decimal value from 00 to 03.
  return Encadrer("40" + Format("%.2d", {int64_t((relais1 ? 1 : 0) + (relais2 ? 2 : 0))}));
}

std::string TrameReset() { return Encadrer("0005"); }
