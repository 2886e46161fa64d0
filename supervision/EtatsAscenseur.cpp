/*
 * Stores floor sets as bit strings and implements the operations on them. Packs a state record
 * into a compact byte form and reads it back, and applies the two-sample debounce. Gives each
 * state its name, text and colours. The member-pointer tables kEnsembles and kDrapeaux set the
 * order of the packed form, and both CompacterEtat and LireEtatCompact walk them, so a change to
 * either table changes the format for both. AntiRebond works on two records per lift: the previous
 * raw sample and the accepted record.
 */
#include "supervision/EtatsAscenseur.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <type_traits>

#include "platform/rtl/Numbers.h"
#include "platform/rtl/Text.h"

namespace {

// The result is as long as the longer operand, and missing bytes count as zero. For example, Ou of
// {0x0F} and {0x01,0x80} gives {0x0F,0x80}.
template <class Op>
TEnsembleEtages Combiner(const TEnsembleEtages& a, const TEnsembleEtages& b, Op op) {
  TEnsembleEtages r;
  size_t n = std::max(a.Octets.size(), b.Octets.size());
  r.Octets.assign(n, '\0');
  for (size_t i = 0; i < n; ++i) {
    uint8_t x = i < a.Octets.size() ? uint8_t(a.Octets[i]) : 0;
    uint8_t y = i < b.Octets.size() ? uint8_t(b.Octets[i]) : 0;
    r.Octets[i] = char(op(x, y));
  }
  return r;
}

// Debounce of one value: taken when the new sample repeats the previous one.
template <class T>
void Confirmer(T& precedent, T& accepte, const T& nouveau) {
  // precedent is not updated here; AntiRebond overwrites the whole previous record once every
  // field has been compared.
  if (nouveau == precedent) accepte = nouveau;
}

// stable marks the bits where the new sample equals the previous one; those bits are copied into
// accepte, and the others keep their accepted value. Example: previous 0x03, new 0x01, accepted
// 0x02 gives stable 0xFD and an accepted result of 0x03. Sets are widened with zeros but never
// shortened.
void ConfirmerEnsemble(TEnsembleEtages& precedent, TEnsembleEtages& accepte, const TEnsembleEtages& nouveau) {
  size_t n = nouveau.Octets.size();
  precedent.Octets.resize(std::max(precedent.Octets.size(), n), '\0');
  accepte.Octets.resize(std::max(accepte.Octets.size(), n), '\0');
  for (size_t i = 0; i < n; ++i) {
    uint8_t stable = uint8_t(~(uint8_t(nouveau.Octets[i]) ^ uint8_t(precedent.Octets[i])));
    accepte.Octets[i] = char((uint8_t(accepte.Octets[i]) & ~stable) | (uint8_t(nouveau.Octets[i]) & stable));
  }
}

// The parts of a record, in the order they are packed.
using Ensemble = TEnsembleEtages TEtatAscenseur::*;
constexpr Ensemble kEnsembles[] = {
    &TEtatAscenseur::AppelsCabineA, &TEtatAscenseur::AppelsCabineB,   &TEtatAscenseur::PalierMonteeA,
    &TEtatAscenseur::PalierDescenteA, &TEtatAscenseur::PalierMonteeB, &TEtatAscenseur::PalierDescenteB,
    &TEtatAscenseur::Masque4A,      &TEtatAscenseur::Masque5A,        &TEtatAscenseur::Masque4B,
    &TEtatAscenseur::Masque5B,      &TEtatAscenseur::Feux};
using Drapeau = bool TEtatAscenseur::*;
constexpr Drapeau kDrapeaux[] = {&TEtatAscenseur::NiveauJaune,   &TEtatAscenseur::NiveauVert,
                                 &TEtatAscenseur::Mouvement,     &TEtatAscenseur::PorteAOuverte,
                                 &TEtatAscenseur::PorteBOuverte, &TEtatAscenseur::FlecheRouge,
                                 &TEtatAscenseur::FlecheJaune,   &TEtatAscenseur::Marche1,
                                 &TEtatAscenseur::Marche2,       &TEtatAscenseur::Fleche1,
                                 &TEtatAscenseur::Fleche2};
constexpr size_t kNbIndicateurs = std::extent_v<decltype(TEtatAscenseur::Indicateurs)>;
// 11 flags plus 6 indicators make 17 bits, which round up to 3 bytes.
constexpr size_t kOctetsDrapeaux = (std::size(kDrapeaux) + kNbIndicateurs + 7) / 8;
// Floor, fault and start count, then the state index.
constexpr size_t kOctetsNombres = 4 + 4 + 4 + 1;

void AjouterMot(std::string& octets, uint32_t mot) {
  // Low byte first.
  for (int i = 0; i < 4; ++i) octets += char(mot >> (8 * i));
}

uint32_t LireMot(std::string_view octets, size_t position) {
  uint32_t mot = 0;
  for (size_t i = 0; i < 4; ++i) mot |= uint32_t(uint8_t(octets[position + i])) << (8 * i);
  return mot;
}

}  // namespace

// The record is appended after whatever octets already holds. Each set's length byte is capped at
// 255, and the set's bytes are cut to match. A record whose sets are all empty takes 11 + 3 + 13 =
// 27 bytes.
void CompacterEtat(const TEtatAscenseur& etat, std::string& octets) {
  for (Ensemble e : kEnsembles) {
    const std::string& ensemble = (etat.*e).Octets;
    octets += char(std::min<size_t>(ensemble.size(), 255));
    octets.append(ensemble, 0, 255);
  }
  std::string drapeaux(kOctetsDrapeaux, '\0');
  size_t bit = 0;
  auto noter = [&](bool valeur) {
    // Bit k goes in byte k/8 at position k%8; the indicators follow the flags from bit 11 on.
    if (valeur) drapeaux[bit / 8] = char(uint8_t(drapeaux[bit / 8]) | 1 << (bit % 8));
    ++bit;
  };
  for (Drapeau d : kDrapeaux) noter(etat.*d);
  for (bool indicateur : etat.Indicateurs) noter(indicateur);
  octets += drapeaux;
  // An Etage of -1 is written as 0xFFFFFFFF and comes back as -1 through the int32_t cast in the
  // reader.
  AjouterMot(octets, uint32_t(etat.Etage));
  AjouterMot(octets, etat.Defaut);
  AjouterMot(octets, uint32_t(etat.Demarrages));
  octets += char(etat.Mode);
}

bool LireEtatCompact(std::string_view& octets, TEtatAscenseur& etat) {
  // The record is decoded into a local copy, so on false both etat and octets are left untouched.
  TEtatAscenseur lu;
  size_t p = 0;
  for (Ensemble e : kEnsembles) {
    // The byte count read must fit within the bytes that follow the length byte.
    if (p >= octets.size() || octets.size() - p - 1 < uint8_t(octets[p])) return false;
    size_t n = uint8_t(octets[p]);
    (lu.*e).Octets.assign(octets.substr(p + 1, n));
    p += 1 + n;
  }
  // After the sets come 3 flag bytes and 13 number bytes, 16 in all.
  if (octets.size() - p < kOctetsDrapeaux + kOctetsNombres) return false;
  size_t bit = 0;
  auto lire = [&] {
    bool valeur = (uint8_t(octets[p + bit / 8]) >> (bit % 8)) & 1;
    ++bit;
    return valeur;
  };
  for (Drapeau d : kDrapeaux) lu.*d = lire();
  for (bool& indicateur : lu.Indicateurs) indicateur = lire();
  p += kOctetsDrapeaux;
  lu.Etage = int32_t(LireMot(octets, p));
  lu.Defaut = LireMot(octets, p + 4);
  lu.Demarrages = int32_t(LireMot(octets, p + 8));
  lu.Mode = uint8_t(octets[p + 12]);
  // Exactly one record is consumed, so repeated calls read a stream of records in order.
  octets.remove_prefix(p + kOctetsNombres);
  etat = std::move(lu);
  return true;
}

bool Etage(const TEnsembleEtages& e, int etage, bool defaut) {
  if (etage < 0 || etage >= TEnsembleEtages::NB_ETAGES_MAX || size_t(etage / 8) >= e.Octets.size()) return defaut;
  return (uint8_t(e.Octets[size_t(etage / 8)]) >> (etage % 8)) & 1;
}

void MettreEtage(TEnsembleEtages& e, int etage, bool valeur) {
  if (etage < 0 || etage >= TEnsembleEtages::NB_ETAGES_MAX) return;
  size_t i = size_t(etage / 8);
  // The set is padded with zero bytes up to the byte that holds the floor.
  if (e.Octets.size() <= i) e.Octets.resize(i + 1, '\0');
  uint8_t masque = uint8_t(1u << (etage % 8));
  e.Octets[i] = char(valeur ? uint8_t(e.Octets[i]) | masque : uint8_t(e.Octets[i]) & ~masque);
}

TEnsembleEtages Ou(const TEnsembleEtages& a, const TEnsembleEtages& b) {
  return Combiner(a, b, [](uint8_t x, uint8_t y) { return x | y; });
}
TEnsembleEtages Et(const TEnsembleEtages& a, const TEnsembleEtages& b) {
  return Combiner(a, b, [](uint8_t x, uint8_t y) { return x & y; });
}
TEnsembleEtages OuExclusif(const TEnsembleEtages& a, const TEnsembleEtages& b) {
  return Combiner(a, b, [](uint8_t x, uint8_t y) { return x ^ y; });
}
TEnsembleEtages Non(const TEnsembleEtages& a) {
  TEnsembleEtages r = a;
  for (char& c : r.Octets) c = char(~uint8_t(c));
  return r;
}

TEnsembleEtages EnsembleDepuis(const std::string& octets) { return TEnsembleEtages{octets.substr(0, 8)}; }

bool UnEtageParmi(const TEnsembleEtages& e, int n) {
  // Counting stops at 64 floors whatever n is.
  for (int f = 0; f < n && f < TEnsembleEtages::NB_ETAGES_MAX; ++f)
    if (Etage(e, f)) return true;
  return false;
}

void Separer(const TEnsembleEtages& mixte, int nbEtages, TEnsembleEtages& coteA, TEnsembleEtages& coteB) {
  // Both sides start empty, so floors from an earlier call do not remain.
  coteA = {};
  coteB = {};
  for (int i = 0; i < nbEtages && i < 32; ++i) {
    // Floor i of side A is bit (i/4)*8 + i%4, and side B is 4 bits higher. For example, floor 5 is
    // bit 9 for side A and bit 13 for side B. Eight bytes hold 32 floors per side, hence the
    // limit.
    int bit = (i / 4) * 8 + i % 4;
    MettreEtage(coteA, i, Etage(mixte, bit));
    MettreEtage(coteB, i, Etage(mixte, bit + 4));
  }
}

TEnsembleEtages Fusionner(const TEnsembleEtages& coteA, const TEnsembleEtages& coteB, int nbEtages) {
  TEnsembleEtages mixte;
  // Floors at or above nbEtages or 32 are dropped.
  for (int i = 0; i < nbEtages && i < 32; ++i) {
    int bit = (i / 4) * 8 + i % 4;
    MettreEtage(mixte, bit, Etage(coteA, i));
    MettreEtage(mixte, bit + 4, Etage(coteB, i));
  }
  return mixte;
}

void AntiRebond(TEtatAscenseur& p, TEtatAscenseur& a, const TEtatAscenseur& n) {
  ConfirmerEnsemble(p.AppelsCabineA, a.AppelsCabineA, n.AppelsCabineA);
  ConfirmerEnsemble(p.AppelsCabineB, a.AppelsCabineB, n.AppelsCabineB);
  ConfirmerEnsemble(p.PalierMonteeA, a.PalierMonteeA, n.PalierMonteeA);
  ConfirmerEnsemble(p.PalierDescenteA, a.PalierDescenteA, n.PalierDescenteA);
  ConfirmerEnsemble(p.PalierMonteeB, a.PalierMonteeB, n.PalierMonteeB);
  ConfirmerEnsemble(p.PalierDescenteB, a.PalierDescenteB, n.PalierDescenteB);
  ConfirmerEnsemble(p.Masque4A, a.Masque4A, n.Masque4A);
  ConfirmerEnsemble(p.Masque5A, a.Masque5A, n.Masque5A);
  ConfirmerEnsemble(p.Masque4B, a.Masque4B, n.Masque4B);
  ConfirmerEnsemble(p.Masque5B, a.Masque5B, n.Masque5B);
  ConfirmerEnsemble(p.Feux, a.Feux, n.Feux);
  Confirmer(p.Etage, a.Etage, n.Etage);
  Confirmer(p.Defaut, a.Defaut, n.Defaut);
  Confirmer(p.Demarrages, a.Demarrages, n.Demarrages);
  Confirmer(p.Mode, a.Mode, n.Mode);
  Confirmer(p.NiveauJaune, a.NiveauJaune, n.NiveauJaune);
  Confirmer(p.NiveauVert, a.NiveauVert, n.NiveauVert);
  Confirmer(p.Mouvement, a.Mouvement, n.Mouvement);
  Confirmer(p.PorteAOuverte, a.PorteAOuverte, n.PorteAOuverte);
  Confirmer(p.PorteBOuverte, a.PorteBOuverte, n.PorteBOuverte);
  Confirmer(p.FlecheRouge, a.FlecheRouge, n.FlecheRouge);
  Confirmer(p.FlecheJaune, a.FlecheJaune, n.FlecheJaune);
  Confirmer(p.Marche1, a.Marche1, n.Marche1);
  Confirmer(p.Marche2, a.Marche2, n.Marche2);
  Confirmer(p.Fleche1, a.Fleche1, n.Fleche1);
  Confirmer(p.Fleche2, a.Fleche2, n.Fleche2);
  // Only the first three indicators are debounced.
  for (int i = 0; i < 3; ++i) Confirmer(p.Indicateurs[i], a.Indicateurs[i], n.Indicateurs[i]);
  for (int i = 3; i < 6; ++i) a.Indicateurs[i] = n.Indicateurs[i];
  // The next call compares against this raw sample.
  p = n;
}

std::string NomEtage(const std::string& noms, int etage) {
  std::vector<std::string> liste;
  std::string courant;
  // The space added at the end flushes the last name. Repeated separators give no empty names.
  for (char c : noms + " ") {
    if (c == ' ' || c == ',' || c == '\t') {
      if (!courant.empty()) liste.push_back(courant);
      courant.clear();
    } else {
      courant += c;
    }
  }
  if (etage < 0) return std::to_string(etage);
  if (liste.empty()) return std::to_string(etage);
  if (size_t(etage) < liste.size()) return liste[size_t(etage)];
  int dernier;
  if (!TryStrToInt(liste.back(), dernier)) return liste.back();
  // For example, with "-1 RdC 1 2" (4 names) floor 5 is named 2+5-4+1 = 4.
  return std::to_string(dernier + etage - int(liste.size()) + 1);
}

TFleche FlecheDe(bool fleche1, bool fleche2) {
  if (fleche1 && fleche2) return flDeuxSens;
  if (fleche1) return flMontee;
  if (fleche2) return flDescente;
  return flAucune;
}

TCouleursMode CouleursMode(uint8_t mode) {
  constexpr int32_t blanc = 0xFFFFFF, noir = 0, jaune = 0x00FFFF, rouge = 0x0000FF, vert = 0x00FF00,
                    fuchsia = 0xFF00FF;
  switch (mode) {
    case maNormal: return {blanc, noir};
    case maDefaut: return {jaune, noir};
    case maPanne: return {rouge, blanc};
    case maIncendie: return {fuchsia, blanc};
    case maDeconnecte: return {rouge, noir};
    // Every other state, including values of NB_MODES and above, is green on black.
    default: return {vert, noir};
  }
}

const char* NomModeParDefaut(uint8_t mode) {
  static const char* const noms[NB_MODES] = {"Normal",   "Défaut",     "Panne", "Entretien", "Rappel",
                                             "Pompier",  "Incendie",   "Deconnecté", "HS"};
  // A mode of NB_MODES or above would index past the array, so it gives "".
  return mode < NB_MODES ? noms[mode] : "";
}

std::string TexteMode(const std::string& nom, uint8_t mode, uint32_t defaut) {
  if (mode != maDefaut && mode != maPanne) return nom;
  // Only the low 7 bits are shown, as three digits: a fault of 0x85 gives " (005)".
  return nom + Format(" (%.3d)", {int64_t(defaut & 127)});
}
