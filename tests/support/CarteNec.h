#pragma once
// A Jov board in programming mode at the far end of a pseudo-terminal: its
// microcontroller speaks the serial flash-programming protocol byte for byte
// (command frames checked by their checksum and acknowledged, an erase that
// takes its time, 256-byte data frames checked and kept), so the flashing
// thread can be run against it from start to end. Faults are given per step:
// silence, a wrong answer, or the cable pulled.
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/PtyLine.h"

class TCarteNec {
public:
  enum class TPanne { Muette, MauvaiseReponse, Raccroche };
  // Command bytes of the steps.
  static constexpr uint8_t RESET = 0x00, FREQUENCE = 0x90, VITESSE = 0x9A, SIGNATURE = 0xC0, VERSION = 0xC5,
                           SOMME = 0x32, EFFACEMENT = 0x20, PROGRAMMATION = 0x40;

  explicit TCarteNec(int comNumber);
  ~TCarteNec();

  // The fault at the n-th time (from 1) the command comes.
  void PanneCommande(uint8_t commande, TPanne panne, int fois = 1);
  // The fault at the data frame of that index (from 0).
  void PanneDonnees(int trame, TPanne panne);
  // The erase then lasts until RelacherEffacement (or the board goes).
  void RetenirEffacement();
  void RelacherEffacement();
  bool EffacementEnCours() const;
  // The answer to that data frame (from 0) then waits until RelacherDonnees
  // (or the board goes); the flashing thread gives up after its 2 s.
  void RetenirDonnees(int trame);
  void RelacherDonnees();
  bool DonneesRetenues() const;

  // The bytes of the data frames received, in order.
  std::string Recu() const;
  // The commands received, in order.
  std::vector<uint8_t> Commandes() const;

  TPtyLine ligne;

private:
  std::string Repondre(std::string& entree);
  // The answer to a step; nothing when the board hangs up.
  std::optional<std::string> Commande(uint8_t commande);
  std::optional<std::string> Donnees(const std::string& trame);
  // The fault for this step, if any, counted off.
  const TPanne* Panne(std::map<int, TPanne>& pannes, int cle);

  mutable std::mutex verrou_;
  std::condition_variable relache_;
  bool retenir_ = false;
  bool effacement_ = false;
  int trameRetenue_ = -1;
  bool donneesRetenues_ = false;
  bool fini_ = false;
  std::string recu_;
  std::vector<uint8_t> commandes_;
  std::map<uint8_t, int> vues_;
  int trames_ = 0;
  // Keyed by command * 1000 + occurrence, and by data frame index.
  std::map<int, TPanne> pannesCommandes_;
  std::map<int, TPanne> pannesDonnees_;
  std::unique_ptr<TPtyDevice> appareil_;
};
