#pragma once
// The maker's PC bus interface board. The board joins a token-passing bus of
// up to 49 stations, numbered with one base-49 digit each; the program
// becomes one station of that bus. It listens to the token traffic to learn
// the station numbers in use, picks a free number, logs in with a
// resynchronisation command, then probes every station of the range.
// Stations named "GORVEX..." become TGorvex nodes, others TOrluUniversel.
// While connected the board node keeps per-station counters driven by the
// token rounds, measures the bus load, and resynchronises the board when the
// line looks broken. A spy mode lets every received character reach the
// board node directly.
#include <array>
#include <cstdint>
#include <string>

#include "core/DecoupeurTrames.h"
#include "core/Detection.h"
#include "core/Modules.h"

constexpr char ESC = '\x1B';
constexpr char LF = '\x0A';
constexpr int DEXUL_NB_STATIONS = 49;

// A station of the bus: a module with a sub-module, without a definition
// file of its own. Some firmware versions want a checksum on byte writes.
class TGorvex : public TOrluSerie {
public:
  TGorvex(TComponent* owner, TCustomNoeud* parent, const std::string& nom, int32_t adresse);
  void ChargerDefinitions() override {}
  bool SommeEcritureEnfants() const override { return SommeEcriture; }

  // "GORVEX-0" followed by version 3 or above: writes carry a checksum.
  bool SommeEcriture = false;
};

class TDexul : public TNoeud {
public:
  TDexul(TComponent* owner, TCustomNoeud* parent, const std::string& nom, int32_t adresse);
  // Leaves spy mode first: the port must not call a node that is gone.
  ~TDexul() override;
  // Queues the bus detection.
  void Initialiser() override;

  bool Emettre(TCustomNoeud* source, const std::string& trame) override;
  bool Recevoir(TCustomNoeud* source, TCustomNoeud* destination, const std::string& donnees, int erreur) override;
  void Annuler() override;
  void Tick(int ms) override;

  // Spy mode: everything received goes to this node, and the line is never held.
  void SetEspion(bool actif);
  // XOFF, XON, then the login text again (when the port is open); the error
  // score starts over, so a dead line is retried every 5 s, not every tick.
  void Resynchroniser();
  // The own station number, -1 while unset.
  int NumeroStation() const;

  char Station = 0;  // own station digit; 0 while unset
  int Charge = 0;    // bus load, percent
  int64_t DernierCalcul = 0;
  int NbCaracteres = 0;
  std::array<TCustomNoeud*, DEXUL_NB_STATIONS> Stations{};
  // Bus frames (SOH ... EOT) and tokens (SOH s s ESC).
  TDecoupeurTrames TamponJeton{SOH, std::string{EOT, ESC}, REPONSE_MAX};
  char PremierJeton = 0;
  std::array<int, DEXUL_NB_STATIONS> DecompteRequete{};
  std::array<int, DEXUL_NB_STATIONS> DecompteAbsence{};
  std::array<int, DEXUL_NB_STATIONS> DecomptePresence{};
  int Score = 0;
  std::string TexteResync;
  bool Espion = false;
  // Station range seen on the bus.
  int Min = DEXUL_NB_STATIONS;
  int Max = -1;

private:
  // An SOH ... EOT frame of the bus; true when it ended an exchange.
  bool TrameBus(TCustomNoeud* source, const std::string& trame);
  // A token frame SOH x y ESC; true when the round it ends ended an exchange.
  bool Jeton(char x, char y);
  bool TourDeJeton();
  void RecevoirEspion(int nombre);
};

// The bus detection: listen for a token round, log in, probe the stations.
class TRDDexul : public TRDetection {
public:
  explicit TRDDexul(TDexul* dexul);
  bool Recevoir(TCustomNoeud* source, const std::string& donnees, int erreur) override;
  bool Traiter(TCustomNoeud* noeud) override;

  enum TPhase { Ecoute, Connexion, Sondage };
  TPhase Phase = Ecoute;
  // Stations named in a token frame.
  std::array<bool, DEXUL_NB_STATIONS> Vues{};

private:
  bool Ecouter(const std::string& donnees, int erreur);
  // The own station once a whole round was heard; false when none is free.
  bool ChoisirStation();
  bool DerniereTentative() const;
  // The first station from `depuis` on that is not the own one; false past
  // the range.
  bool StationSuivante(int depuis);
  void Sonder();
  bool Finir();

  TDexul* dexul_;
  std::string jeton_;
  char precedent_ = 0;
  int destination_ = -1;
  bool complet_ = false;
};
