/*
 * Keeps lift records as frames change them, without a window, and packs them in the layout the
 * panel's own instants use. Each packed lift is a slot byte, a flags byte, then the compact
 * record. RecevoirTrame decodes a frame into the lift at its slot and passes group landing frames
 * on to that lift's group.
 */
#include "supervision/ModelesCan.h"

namespace {

// What a lift keeps beside its record.
constexpr uint8_t kFeuxLus = 1, kUnEtageEnFeu = 2;

}  // namespace

void CompacterAscenseurCan(size_t slot, const TLectureCan& lecture, const TEtatAscenseur& etat, std::string& octets) {
  octets += char(slot);
  // Bit 0 marks fire floors read, bit 1 one floor on fire.
  octets += char((lecture.FeuxLus ? kFeuxLus : 0) | (lecture.UnEtageEnFeu ? kUnEtageEnFeu : 0));
  CompacterEtat(etat, octets);
}

bool LireAscenseurCan(std::string_view& octets, size_t& slot, TLectureCan& lecture, TEtatAscenseur& etat) {
  if (octets.size() < 2) return false;
  std::string_view reste = octets.substr(2);
  // octets only advances once the whole lift is read, so a failed read leaves it where it was.
  if (!LireEtatCompact(reste, etat)) return false;
  slot = uint8_t(octets[0]);
  lecture.FeuxLus = octets[1] & kFeuxLus;
  lecture.UnEtageEnFeu = octets[1] & kUnEtageEnFeu;
  octets = reste;
  return true;
}

TEtatAscenseur EtatDeDepart() {
  TEtatAscenseur etat;
  etat.Etage = 0;
  etat.Demarrages = 0;
  return etat;
}

void TModeleCan::RemettreAZero() {
  for (std::optional<TAscenseurModele>& a : Emplacements) {
    if (!a) continue;
    a->Etat = EtatDeDepart();
    a->Lecture.FeuxLus = a->Lecture.UnEtageEnFeu = false;
  }
}

void TModeleCan::RecevoirTrame(const std::string& texte) {
  TTrameSupervision trame;
  if (!LireTexteCan(texte, trame)) return;
  std::optional<TAscenseurModele>& a = Emplacements[size_t(SlotCan(trame, UnSeul))];
  if (!a) return;
  // Only group landing frames go further, and only from a lift in a group. Every lift of that
  // group, the sender included, then applies the frame to its own landings.
  if (DecoderTrameCan(trame, a->Lecture, a->Etat) != efGroupe || a->Groupe < 0) return;
  TTypeCan type = TypeTrameCan(trame, a->Lecture.UnSeul);
  for (std::optional<TAscenseurModele>& b : Emplacements)
    if (b && b->Groupe == a->Groupe) PalierGroupeCan(trame, type, b->Lecture.DeuxFaces, b->Etat);
}

std::string TModeleCan::Instantane() const {
  std::string octets;
  for (size_t slot = 0; slot < Emplacements.size(); ++slot)
    if (Emplacements[slot]) CompacterAscenseurCan(slot, Emplacements[slot]->Lecture, Emplacements[slot]->Etat, octets);
  return octets;
}
