#pragma once
// The lifts of a CAN supervision panel as the frames make them, without
// drawing them: the player reads a recording through it, away from the
// window, to keep the panel's state at regular points. Its instants are the
// panel's own (TSuperviseurCan::Instantane), restored into the panel.
// Pure values.
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "supervision/DecodeursCan.h"

// One lift of an instant (its slot, fire flags and record) appended to
// `octets`; read back from the front of `octets`, which loses what was read;
// false when they hold no whole lift.
void CompacterAscenseurCan(size_t slot, const TLectureCan& lecture, const TEtatAscenseur& etat, std::string& octets);
bool LireAscenseurCan(std::string_view& octets, size_t& slot, TLectureCan& lecture, TEtatAscenseur& etat);

// A lift's record before the first frame of a recording.
TEtatAscenseur EtatDeDepart();

class TModeleCan {
public:
  struct TAscenseurModele {
    TLectureCan Lecture;
    TEtatAscenseur Etat;
    int Groupe = -1;  // lifts of one group share its landing frames; -1: none
  };

  // Every lift at its record of departure, fire floors unread.
  void RemettreAZero();
  // A frame text, as the panel hears it once its lifts are laid out.
  void RecevoirTrame(const std::string& texte);
  std::string Instantane() const;

  bool UnSeul = false;  // the panel's: one lift on the bus
  // The configured lifts by controller address.
  std::array<std::optional<TAscenseurModele>, 16> Emplacements;
};
