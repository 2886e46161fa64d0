#pragma once
// The player of CAN recordings: replays a recording file into a CAN
// supervision panel at a chosen speed, forwards or backwards, frame by frame
// or by jumps. Each supervision window has its own player, driven by its own
// timer at the pace of the recording times the speed, and idle when stopped.
// It keeps the panel's state at regular points of the recording whenever
// the panel holds what the frames in order from the start give (from a
// rebuild on, through the rebuild and playing forwards after it), so that
// rebuilding the state at a frame replays only from the nearest point
// before it.
// User-interface thread only.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/Noeuds.h"
#include "platform/forms/ComCtrls.h"
#include "platform/forms/ExtCtrls.h"
#include "platform/forms/Forms.h"
#include "supervision/FichiersCan.h"

class TOpenDialog;
class TTimer;

class TFLecteur : public TForm {
public:
  static constexpr int VITESSES[7] = {1, 2, 5, 10, 20, 50, 100};
  // The most records handed over in one tick: a long catch-up goes on at
  // the next tick instead of freezing the window.
  static constexpr int64_t LOT_MAX = 20000;
  // Records between two kept states: a rebuild replays fewer than that.
  static constexpr int64_t INTERVALLE_ETATS = 16384;

  explicit TFLecteur(TComponent* owner);

  // Asks for the file, then OuvrirFichier; false when none was chosen or it
  // cannot be played.
  bool Ouvrir();
  // False, after telling the user by the file's name and why, when it cannot
  // be read or holds no recording.
  bool OuvrirFichier(const std::string& nom);
  void Positionner(int64_t index);
  // A tick of the player's timer.
  void Jouer();
  void Rafraichir();

  void LectureClick(TComponent* sender);
  void LectureArriereClick(TComponent* sender);
  void StopClick(TComponent* sender);
  void TrameSuivanteClick(TComponent* sender);
  void SautAvantClick(TComponent* sender);
  void TBPositionChange(TComponent* sender);
  void TBVitesseChange(TComponent* sender);
  void ActualiserClick(TComponent* sender);

  TSpeedButton *LectureArriere, *Stop, *Lecture, *TramePrecedente, *TrameSuivante, *SautArriere, *SautAvant,
      *Actualiser;
  TTrackBar *TBPosition, *TBVitesse;
  TLabel *LDHDebut, *LDHFin, *LCurseur, *LTrame, *LVit;
  TProgressBar* PBBuffer;
  TOpenDialog* dgOuvrir;
  TTimer* Timer;

  // Where the frames go (the panel's RecevoirTrame), and how the panel is
  // cleared before "Actualiser" hands it the frames again.
  TNotificationNoeud OnTrame;
  std::function<void()> OnRemiseAZero;
  // The panel's state to keep (empty while it has none: its lifts are not
  // known yet), and the panel put back in a kept state (false when it does
  // not fit the panel).
  std::function<std::string()> OnEtat;
  std::function<bool(const std::string& etat)> OnRestauration;
  int64_t IntervalleEtats = INTERVALLE_ETATS;

  TFichierCan Fichier;
  std::string NomFichier;
  int64_t Index = 0;
  double DateCourante = 0;
  std::string Courant;
  double Debut = 0, Fin = 0;
  int Vitesse = 1;
  int64_t Debit = 0;  // records per second on average
  bool Occupe = false;

private:
  void Ancrer();
  void Jouant(bool enAvant);
  // Hands a record's frame to the panel; false when it cannot be read.
  bool Transmettre(int64_t index, std::string& enregistrement);
  // The panel's state after frame `index`, kept when it falls on a point.
  void Garder(int64_t index);
  // The state of the frames up to `index`: from the nearest kept point.
  void Reconstruire(int64_t index);
  double ancreDate_ = 0;
  int64_t ancreMs_ = 0;
  bool positionParAffichage_ = false;
  // The panel holds what the frames up to Index give, handed in order from
  // the start to a panel that knew its lifts: its state may be kept.
  bool exact_ = false;
  // State i is the panel's after the frames up to i x IntervalleEtats - 1;
  // empty when not kept.
  std::vector<std::string> etats_;
};
