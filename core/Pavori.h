#pragma once
// A controller made of up to 16 boards, each answering as a device of its own
// and addressed by one hex digit. The controller wraps its boards' frames with
// the board digit, scans for boards (board F first, then the configured list
// PavoriIdV), and merges the boards' variables into one controller address
// space of 2048-bit windows, so that one read and one write request class
// reach every board through the controller's own pages.
//
// It is found on a line when the first four characters of an identification
// answer occur in the comma list PavoriBV of the configuration, and one is
// made under every PC-CAN board node.
#include <array>
#include <cstdint>
#include <string>

#include "core/DecoupeurTrames.h"
#include "core/Detection.h"
#include "core/Noeud.h"
#include "core/Requetes.h"

// A window of the controller's bit address space: bytes w*256 to w*256+255.
constexpr int32_t PAVORI_BITS_FENETRE = 2048;
constexpr int PAVORI_NB_FENETRES = 16;
constexpr int PAVORI_NB_CARTES = 16;
constexpr uint8_t PAVORI_SANS_CARTE = 255;

class TPavori : public TNoeud {
public:
  // `identification`: the answer that found the controller (empty under a
  // PC-CAN board). The node itself is named "Pavori", which picks its
  // definition file.
  TPavori(TComponent* owner, TCustomNoeud* parent, const std::string& identification, int32_t adresse);
  // Queues the board scan.
  void Initialiser() override;

  bool AdresseDisponible(int32_t bit) override;
  bool Emettre(TCustomNoeud* source, const std::string& trame) override;
  bool Recevoir(TCustomNoeud* source, TCustomNoeud* destination, const std::string& donnees, int erreur) override;
  // Replaces itself by a plain device node when no board answered (on a
  // direct or modem line), else lays out its windows.
  void DetectionTerminee() override;

  // The board serving a controller bit address, -1 when none.
  int CarteDe(int32_t bit) const;
  // A board found by the scan: made under the controller and entered in the
  // board table (once per digit).
  TNoeud* AjouterCarte(int carte, const std::string& nom);
  // Every window to its board per the fixed layout; the boards' variables
  // join the controller's. Done once.
  void ConstruireFenetres();

  std::string IdentificationPavori;
  std::array<TNoeud*, PAVORI_NB_CARTES> Cartes{};
  std::array<uint8_t, PAVORI_NB_FENETRES> Fenetres{};
  // Board byte address = controller byte address + offset.
  std::array<int32_t, PAVORI_NB_CARTES> Decalages{};
  TDecoupeurTrames Tampon{SOH, std::string(1, ETX), REPONSE_MAX};
  TCustomNoeud* Brut = nullptr;

private:
  bool fenetresFaites_ = false;
};

// A read through the controller: each frame goes to the board of the window
// at hand, windows without a board are skipped.
class TRequeteLecturePavori : public TRequeteLecture {
public:
  using TRequeteLecture::TRequeteLecture;
  void FaireCommande() override;
  bool Traiter(TCustomNoeud* noeud) override;
};

// A write through the controller, byte by byte to the boards.
class TRequeteEcriturePavori : public TRequeteEcriture {
public:
  using TRequeteEcriture::TRequeteEcriture;
  void FaireCommande() override;
  bool Traiter(TCustomNoeud* noeud) override;
};

// The board scan: board F, then each board of PavoriIdV.
class TRDPavori : public TRDetection {
public:
  explicit TRDPavori(TPavori* pavori);
  bool Traiter(TCustomNoeud* noeud) override;

private:
  // Moves to the next valid board digit of the list; false at its end.
  bool CarteSuivante();
  void Sonder();

  TPavori* pavori_;
  std::string liste_;
  size_t position_ = 0;
  int carte_ = -1;
  uint16_t sondees_ = 0;  // one bit per board digit probed
};

// The first bit of the window after the one holding `bit`.
inline int32_t FenetreSuivante(int32_t bit) { return (bit / PAVORI_BITS_FENETRE + 1) * PAVORI_BITS_FENETRE; }
