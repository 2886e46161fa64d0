#pragma once
// A PC bus line with its stations, each carrying a lift, for running the
// program without an installation: TSimuK208 stands for the PC bus board and
// the bus traffic, and keeps one station simulator and one lift simulator per
// station, whose replies it wraps in the bus envelope.
#include <array>
#include <string>
#include <vector>

#include "core/Simulateurs.h"

// The lift a bus station carries: 8 floors, calls, a door, a fault code.
// It moves by itself, one floor per 500 ms, and stops at every floor called.
class TSimuAscenseur : public TSimu {
public:
  static constexpr int NB_NIVEAUX = 8;
  // The model the lift simulator answers as.
  static const std::string MODELE;

  TSimuAscenseur(TKalder* owner, const std::string& nom = MODELE);

  void ChargerDefinition() override;
  // The factory image, then the image file over it.
  void ChargerImage() override;
  // Replies, then the motion.
  void SurTimer() override;
  // Status ("1") and commands ("4"); anything else as a plain device.
  void Recevoir(const std::string& trame) override;

  // STX, then two hex digits each of floor, state bytes A and B, fault code,
  // car, up and down call masks, ETX.
  std::string EtatTexte() const;
  // The lift moves on by `ms`.
  void Avancer(int ms);

  int Niveau = 0;
  int Cible = -1;
  std::array<bool, NB_NIVEAUX> AppelsCabine{};
  std::array<bool, NB_NIVEAUX> AppelsMontee{};
  std::array<bool, NB_NIVEAUX> AppelsDescente{};
  int CodeDefaut = 0;
  bool Option = false;
  bool PorteOuverte = false;
  int DecompteMs = 0;
  int EtatMouvement = 0;  // 0 idle, 1 moving, 2 stopping, 3 door open

private:
  std::string Commande(const std::string& trame);
  bool AppelA(int niveau) const;
};

// The PC bus board "DEXUL-V02 100103" and stations 1 to NbStations
// ("GORVEX-V02 010103"), each with a lift. A name ending in ":" and a number
// sets the station count (3 by default).
class TSimuK208 : public TSimu {
public:
  static const std::string IDENTITE;
  static const std::string IDENTITE_STATION;
  // The station digit after the last station must exist too.
  static constexpr int NB_STATIONS_MAX = 47;

  TSimuK208(TKalder* owner, const std::string& nom);
  ~TSimuK208() override;

  void Recevoir(const std::string& trame) override;

  // The bus traffic of stations premier..dernier: for each, its answer when
  // it is the one answering, then the token it passes on.
  std::string Trafic(int premier, int dernier, int repondant, const std::string& reponse) const;

  int NbStations = 3;
  // Indexed by station number; entry 0 (the board itself) is empty.
  std::vector<TSimu*> Stations;
  std::vector<TSimuAscenseur*> Ascenseurs;

private:
  void Relayer(int station, TSimu* simu, int nombre);
};
