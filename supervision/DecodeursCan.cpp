/*
 * Reads CAN frame texts into an identifier and 8 data bytes, then names each frame's kind from its
 * identifier. In the one-lift layout the whole identifier is matched; with several lifts the first
 * two digits give the kind and the last digit gives the slot. Configuration frames are named by
 * TypeConfigurationCan and turned into parameters by ConfigurationCan. Once a lift is configured,
 * DecoderTrameCan applies its frames to a TEtatAscenseur and returns a TEffetCan saying what to
 * redraw. Group landing frames go back to the caller for PalierGroupeCan. When a lift reads fire
 * floors, its status mode stays frozen until a fire frame sets FeuxLus.
 */
#include "supervision/DecodeursCan.h"

#include <algorithm>

#include "core/Utils.h"
#include "platform/rtl/Numbers.h"

namespace {

constexpr char kStx = '\x02', kEot = '\x04';

std::string HexaOctets(const std::string& octets) {
  std::string texte;
  for (char c : octets) texte += IntToHex(uint8_t(c), 2);
  return texte;
}

}  // namespace

bool LireTexteCan(const std::string& texte, TTrameSupervision& trame) {
  // The size test runs first, so substr(3, 20) is always in range; it skips STX and the two unused
  // characters.
  return texte.size() == LONGUEUR_TEXTE_CAN && LirePayloadCan(texte.substr(3, 20), trame);
}

bool LirePayloadCan(const std::string& payload, TTrameSupervision& trame) {
  if (payload.size() != 20) return false;
  // Every character is checked before any field is written, so a rejected payload leaves the frame
  // untouched.
  for (char c : payload)
    if (ValeurHexaSansCasse(c) < 0) return false;
  trame.Identifiant.clear();
  for (size_t i = 0; i < 3; ++i) trame.Identifiant += ChiffreHexa(ValeurHexaSansCasse(payload[i]));
  // The declared length is only stored; all 8 data bytes are always decoded from characters 4-19.
  trame.Longueur = ValeurHexaSansCasse(payload[3]);
  trame.Donnees.assign(8, '\0');
  for (size_t b = 0; b < 8; ++b) trame.Donnees[b] = char(OctetHexa(payload, 4 + 2 * b));
  return true;
}

// This reads the third identifier digit, which LirePayloadCan always produces.
int SlotCan(const TTrameSupervision& trame, bool unSeul) { return unSeul ? 0 : ValeurHexaSansCasse(trame.Identifiant[2]); }

bool BitCan(const std::string& donnees, int n) {
  // For n = 37 this reads byte 4, bit 5. A negative n or data that is too short gives false.
  return n >= 0 && size_t(n / 8) < donnees.size() && ((uint8_t(donnees[size_t(n / 8)]) >> (n % 8)) & 1);
}

TTypeCan TypeConfigurationCan(const TTrameSupervision& t, bool unSeul) {
  // With several lifts the slot digit is dropped, so identifier "305" is lift 5's served frame.
  const std::string id = unSeul ? t.Identifiant : t.Identifiant.substr(0, 2);
  if (id == (unSeul ? "010" : "30")) return tcServi;
  if (id == (unSeul ? "032" : "32")) return tcMontee;
  if (id == (unSeul ? "033" : "33")) return tcDescente;
  if (id == (unSeul ? "028" : "28")) return tcFeux0;
  if (id == (unSeul ? "029" : "29")) return tcFeux32;
  return tcAutre;
}

TTypeCan TypeTrameCan(const TTrameSupervision& t, bool unSeul) {
  const std::string& id = t.Identifiant;
  if (unSeul) {
    static const struct {
      const char* id;
      TTypeCan type;
    } table[] = {{"010", tcEtat},         {"024", tcCabine},         {"02C", tcPalierMontee}, {"02D", tcPalierDescente},
                 {"034", tcMasque4},      {"035", tcMasque5},        {"028", tcFeux0},        {"029", tcFeux32}};
    for (const auto& e : table)
      if (id == e.id) return e.type;
    return tcAutre;
  }
  // Fire frames must be caught before the switch, because their second digits 8 and 9 would
  // otherwise name the group "Et" kinds.
  if (id.compare(0, 2, "28") == 0) return tcFeux0;
  if (id.compare(0, 2, "29") == 0) return tcFeux32;
  // Only the second digit is tested, so the first digit does not matter for these kinds.
  switch (id[1]) {
    case '0': return tcEtat;
    case '1': return tcCabine;
    case '6': return tcGroupeMonteeOu;
    case '7': return tcGroupeDescenteOu;
    case '8': return tcGroupeMonteeEt;
    case '9': return tcGroupeDescenteEt;
    case '4': return tcMasque4;
    case '5': return tcMasque5;
    default: return tcAutre;
  }
}

TEnsembleEtages EnsembleCan(const std::string& donnees) { return EnsembleDepuis(donnees); }

void SeparerCan(const std::string& donnees, TEnsembleEtages& coteA, TEnsembleEtages& coteB) {
  std::string octets = donnees;
  // Padding with zeros keeps substr(4, 4) in range when the data is short.
  octets.resize(8, '\0');
  coteA = EnsembleDepuis(octets.substr(0, 4));
  coteB = EnsembleDepuis(octets.substr(4, 4));
}

std::string FusionnerCan(const TEnsembleEtages& coteA, const TEnsembleEtages& coteB) {
  std::string a = coteA.Octets, b = coteB.Octets;
  a.resize(4, '\0');
  b.resize(4, '\0');
  return a + b;
}

TParametresAscenseur ConfigurationCan(const std::string& servi, const std::string& montee, const std::string& descente,
                                      bool unSeul, uint8_t& adresseCan) {
  TParametresAscenseur p;
  // The two-sided flag is bit 28 with one lift on the bus and bit 4 with several.
  p.DeuxFaces = BitCan(servi, unSeul ? 28 : 4);
  // With several lifts, byte 2 of the served frame is the lift's address; TexteAppelCabineCan and
  // TexteAppelPalierCan use it.
  adresseCan = unSeul || servi.size() < 3 ? 0 : uint8_t(servi[2]);
  TEnsembleEtages haut = Ou(EnsembleCan(montee), EnsembleCan(descente));
  int bas = -1, sommet = -1;
  // A two-sided lift has 32 floors per side, and floor f counts if side A (bit f) or side B (bit
  // f+32) has it.
  int etendue = p.DeuxFaces ? 32 : 64;
  for (int f = 0; f < etendue; ++f) {
    bool present = Etage(haut, f) || (p.DeuxFaces && Etage(haut, f + 32));
    if (!present) continue;
    if (bas < 0) bas = f;
    sommet = f;
  }
  // One-sided example: up floors 2 and 5 with down floors 3 and 7 give bas 2, sommet 7, NbEtages
  // 8. With no floor at all, EtageHaut is -1 and NbEtages is 0.
  p.EtageBas = bas < 0 ? 0 : bas;
  p.EtageHaut = sommet;
  p.NbEtages = sommet + 1;
  if (p.DeuxFaces) {
    SeparerCan(montee, p.MonteeA, p.MonteeB);
    SeparerCan(descente, p.DescenteA, p.DescenteB);
    p.DesserviA = Ou(p.MonteeA, p.DescenteA);
    p.DesserviB = Ou(p.MonteeB, p.DescenteB);
  } else {
    p.MonteeA = EnsembleCan(montee);
    p.DescenteA = EnsembleCan(descente);
    p.DesserviA = haut;
  }
  return p;
}

void DecoderEtatCan(const std::string& d, bool unSeul, bool feuxEnAttente, bool unEtageEnFeu, TEtatAscenseur& e) {
  auto bit = [&](int n) { return BitCan(d, n); };
  auto octet = [&](size_t i) { return i < d.size() ? uint8_t(d[i]) : uint8_t(0); };
  // The floor is byte 0 with one lift on the bus and byte 1 with several, keeping its low 6 bits.
  e.Etage = octet(unSeul ? 0 : 1) & 63;
  e.Defaut = octet(6) & 127;
  e.Fleche2 = bit(37);
  e.Fleche1 = bit(36);
  // While fire floors are awaited the mode is left unchanged, so maIncendie is never missed.
  // Priority runs pompier, fire floor, maintenance, breakdown, fault, out of service, then normal.
  if (!feuxEnAttente) {
    if (bit(32)) e.Mode = maPompier;
    else if (unEtageEnFeu) e.Mode = maIncendie;
    else if (bit(unSeul ? 23 : 63)) e.Mode = maEntretien;
    else if (bit(39)) e.Mode = maPanne;
    else if (e.Defaut >= 1) e.Mode = maDefaut;
    else if (bit(33)) e.Mode = maHS;
    else e.Mode = maNormal;
  }
  e.Indicateurs[2] = bit(42);
  e.Indicateurs[1] = bit(41);
  e.Indicateurs[0] = bit(40);
  e.NiveauVert = bit(44);
  e.NiveauJaune = bit(46);
  // Both doors take the same value: open when indicator 0 is set and indicator 1 is clear.
  e.PorteAOuverte = e.PorteBOuverte = e.Indicateurs[0] && !e.Indicateurs[1];
  e.FlecheRouge = bit(unSeul ? 22 : 7);
  e.Marche2 = bit(unSeul ? 18 : 5);
  e.Marche1 = bit(unSeul ? 17 : 6);
  e.Mouvement = e.Marche1 || e.Marche2;
  // Indicators 3-5 exist only in the layout with several lifts; otherwise they keep their previous
  // values.
  if (!unSeul) {
    e.Indicateurs[5] = bit(1);
    e.Indicateurs[4] = bit(2);
    e.Indicateurs[3] = bit(3);
  }
}

bool FeuxCan(const TTrameSupervision& trame, TLectureCan& lecture, TEtatAscenseur& etat) {
  if (!lecture.AvecFeux) return false;
  // A tcFeux32 frame fills bytes 4-7 and a tcFeux0 frame fills bytes 0-3. The resize only grows
  // the set, so the other half is kept.
  size_t debut = TypeConfigurationCan(trame, lecture.UnSeul) == tcFeux32 ? 4 : 0;
  etat.Feux.Octets.resize(std::max(etat.Feux.Octets.size(), debut + 4), '\0');
  for (size_t i = 0; i < 4; ++i) etat.Feux.Octets[debut + i] = trame.Donnees[i];
  lecture.UnEtageEnFeu = UnEtageParmi(etat.Feux, lecture.NbEtages);
  // Setting FeuxLus lets DecoderEtatCan decide the mode from now on.
  lecture.FeuxLus = true;
  return true;
}

namespace {

// A floor set of the data into side A, or split into sides A and B.
void Ensembles(const std::string& donnees, bool deuxFaces, TEnsembleEtages& a, TEnsembleEtages& b) {
  if (deuxFaces) SeparerCan(donnees, a, b);
  else a = EnsembleCan(donnees);
}

}  // namespace

TEffetCan DecoderTrameCan(const TTrameSupervision& trame, TLectureCan& lecture, TEtatAscenseur& etat) {
  TTypeCan type = TypeTrameCan(trame, lecture.UnSeul);
  const std::string& d = trame.Donnees;
  switch (type) {
    case tcFeux0:
    case tcFeux32:
      return FeuxCan(trame, lecture, etat) ? efDessin : efAucun;
    case tcEtat:
      DecoderEtatCan(d, lecture.UnSeul, lecture.AvecFeux && !lecture.FeuxLus, lecture.UnEtageEnFeu, etat);
      return efDessin;
    case tcCabine:
      Ensembles(d, lecture.DeuxFaces, etat.AppelsCabineA, etat.AppelsCabineB);
      return efCabine;
    case tcPalierMontee:
    case tcPalierDescente: {
      bool montee = type == tcPalierMontee;
      // A copy of the state is taken so that unchanged landing calls report only efDessin.
      TEtatAscenseur avant = etat;
      Ensembles(d, lecture.DeuxFaces, montee ? etat.PalierMonteeA : etat.PalierDescenteA,
                montee ? etat.PalierMonteeB : etat.PalierDescenteB);
      return etat == avant ? efDessin : efPaliers;
    }
    case tcGroupeMonteeOu:
    case tcGroupeDescenteOu:
    case tcGroupeMonteeEt:
    case tcGroupeDescenteEt:
      // The frame is not applied here; the caller passes it to PalierGroupeCan for each lift of
      // the group.
      return efGroupe;
    case tcMasque4:
    case tcMasque5:
      Ensembles(d, lecture.DeuxFaces, type == tcMasque4 ? etat.Masque4A : etat.Masque5A,
                type == tcMasque4 ? etat.Masque4B : etat.Masque5B);
      return efDessin;
    default:
      return efAucun;
  }
}

bool PalierGroupeCan(const TTrameSupervision& trame, TTypeCan type, bool deuxFaces, TEtatAscenseur& etat) {
  bool montee = type == tcGroupeMonteeOu || type == tcGroupeMonteeEt;
  bool ou = type == tcGroupeMonteeOu || type == tcGroupeDescenteOu;
  TEnsembleEtages a, b;
  Ensembles(trame.Donnees, deuxFaces, a, b);
  TEnsembleEtages& cibleA = montee ? etat.PalierMonteeA : etat.PalierDescenteA;
  TEnsembleEtages& cibleB = montee ? etat.PalierMonteeB : etat.PalierDescenteB;
  TEnsembleEtages avantA = cibleA, avantB = cibleB;
  // The Ou kinds add the frame's floors to the current calls, while the Et kinds keep only floors
  // present in both.
  cibleA = ou ? Ou(cibleA, a) : Et(cibleA, a);
  cibleB = ou ? Ou(cibleB, b) : Et(cibleB, b);
  return !(cibleA == avantA && cibleB == avantB);
}

std::string TexteAppelCabineCan(uint8_t adresseCan, bool unSeul, bool coteA, int etage) {
  // A side B floor below 32 goes to bit etage+32; a floor of 32 or more is used as it is on either
  // side.
  etage &= 63;
  TEnsembleEtages e;
  MettreEtage(e, coteA || etage >= 32 ? etage : etage + 32, true);
  std::string octets = e.Octets;
  octets.resize(8, '\0');
  // With several lifts, address 5 gives the prefix "3B58", followed by the 8 set bytes as 16 hex
  // digits.
  std::string texte = unSeul ? std::string("0228") : "3B" + std::string(1, ChiffreHexa(adresseCan & 15)) + "8";
  return kStx + texte + HexaOctets(octets) + kEot;
}

std::string TexteAppelPalierCan(uint8_t adresseCan, bool unSeul, bool montee, const std::string& ensemble) {
  std::string octets = ensemble;
  octets.resize(8, '\0');
  // With several lifts, up calls start with "36" and down calls with "37", followed by the low
  // digit of the address.
  std::string texte = unSeul ? std::string(montee ? "0308" : "0318")
                             : std::string(montee ? "36" : "37") + ChiffreHexa(adresseCan & 15) + "8";
  return kStx + texte + HexaOctets(octets) + kEot;
}
