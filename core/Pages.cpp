/*
 * Holds device memory pages and value lists. Device reads fill both copies of a page through
 * SetOctet, while edits change only Edition through SetBit and mark the node modified.
 * CalculerMasque must run after the node's variables are loaded: it picks the bytes that may be
 * written from the page's rights and its writable variables. TListe gathers "value=label" lines
 * from the definition and configuration files and maps values to labels both ways.
 */
#include "Pages.h"

#include <algorithm>

#include "core/Kalder.h"
#include "core/Noeud.h"
#include "core/Utils.h"
#include "core/Variables.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/Text.h"

TPage::TPage(TNoeud* noeud, const std::string& nom, int32_t adr1, int32_t adr2, uint8_t droits)
    : Noeud(noeud),
      Nom(nom),
      PremierBit(std::min(adr1, adr2)),
      DernierBit(std::max(adr1, adr2)),
      Droits(droits) {
  // "%NAME" pages take the name the site's configuration gives that sheet.
  if (!Nom.empty() && Nom[0] == '%' && Noeud && Noeud->Racine() && Noeud->Racine()->Config)
    Nom = Noeud->Racine()->Config->ReadString("Fiches", Nom, Nom);
  // Addresses are bits: for PremierBit 0 and DernierBit 15, (15-0)/8+1 gives 2 bytes.
  size_t taille = size_t((DernierBit - PremierBit) / 8 + 1);
  Masque.assign(taille, '\0');
  Lecture.assign(taille, '\0');
  Edition.assign(taille, '\0');
}

bool TPage::Contient(int32_t bit, int32_t nbBits) const {
  // A variable may start in the last byte and run to its end, e.g. with DernierBit 8, bit 8 with 8
  // bits ends at 15 and fits.
  int64_t fin = int64_t(DernierBit) + 7;
  return bit >= PremierBit && bit <= fin && int64_t(bit) + nbBits - 1 <= fin;
}

bool TPage::GetBit(int32_t bit) const {
  int32_t n = bit - PremierBit;
  // Bits count from the low end of each byte: PremierBit+10 is byte 1, bit 2.
  return (uint8_t(Lecture.at(size_t(n / 8))) >> (n % 8)) & 1;
}

void TPage::SetBit(int32_t bit, bool valeur) {
  int32_t n = bit - PremierBit;
  char& octet = Edition.at(size_t(n / 8));
  uint8_t masque = uint8_t(1u << (n % 8));
  octet = char(valeur ? (uint8_t(octet) | masque) : (uint8_t(octet) & ~masque));
  // An edit must not be overwritten by the next poll of the device.
  if (Noeud) Noeud->Modifie = true;
}

uint8_t TPage::GetOctet(int32_t bit) const {
  return uint8_t(Edition.at(size_t((bit - PremierBit) / 8)));
}

void TPage::SetOctet(int32_t bit, uint8_t octet) {
  size_t i = size_t((bit - PremierBit) / 8);
  Lecture.at(i) = char(octet);
  Edition.at(i) = char(octet);
}

bool TPage::Modifiable() const {
  bool modem = Noeud && (Noeud->Drapeaux & DRAPEAU_MODEM);
  // The modem flag decides which write right applies.
  return Droits & (modem ? DROIT_MW : DROIT_LW);
}

bool TPage::Ecrivable(int32_t bit) const {
  if (bit < PremierBit || bit > DernierBit) return false;
  return Masque[size_t((bit - PremierBit) / 8)] != 0;
}

void TPage::CalculerMasque() {
  // A read-only page may still hold writable variables: the bytes holding
  // them get written whole.
  Masque.assign(Lecture.size(), Modifiable() ? char(0xFF) : '\0');
  if (!Noeud) return;
  for (TVariable* v : Noeud->Variables) {
    if (v->Page != this || !v->Modifiable()) continue;
    int32_t debut = v->BitAdresse - PremierBit;
    // A variable at offset 6 with 4 bits sets bits 6 and 7 of byte 0 and bits 0 and 1 of byte 1.
    for (int32_t n = debut; n < debut + v->NbBits(); ++n) {
      size_t i = size_t(n / 8);
      if (i < Masque.size()) Masque[i] = char(uint8_t(Masque[i]) | (1u << (n % 8)));
    }
  }
}

void TListe::Charger(TMemIniFile* definition, TMemIniFile* config) {
  // Configuration lines come after the definition's, so for a duplicate value the lookups find the
  // definition's line first.
  for (TMemIniFile* ini : {definition, config}) {
    if (!ini) continue;
    TStringList lignes;
    ini->ReadSectionValues("@" + Nom, lignes);
    AddStrings(lignes);
  }
  // Libelles rebuilds its cache on its next call.
  libellesFaits_ = false;
}

std::string TListe::Libelle(const std::string& valeur) const {
  // Compared as text: "03" is not the value "3".
  for (int i = 0; i < Count(); ++i)
    if (Strings(i).find('=') != std::string::npos && Names(i) == valeur) return ValueFromIndex(i);
  return {};
}

std::string TListe::ValeurDe(const std::string& libelle) const {
  for (int i = 0; i < Count(); ++i)
    if (Strings(i).find('=') != std::string::npos && SameText(ValueFromIndex(i), libelle)) return Names(i);
  return {};
}

const std::vector<std::string>& TListe::Libelles() {
  if (!libellesFaits_) {
    libelles_.clear();
    for (int i = 0; i < Count(); ++i) libelles_.push_back(ValueFromIndex(i));
    libellesFaits_ = true;
  }
  return libelles_;
}
