#pragma once
// The player of CAN recordings: replays a recording file into a CAN
// supervision panel at a chosen speed, forwards or backwards, frame by frame
// or by jumps. Each supervision window has its own player, driven by its own
// timer at the pace of the recording times the speed, and idle when stopped.
// It keeps the panel's state at regular points of the recording, so that
// rebuilding the state at a frame replays only from the nearest point
// before it: once the panel's lifts are known, it reads the whole recording
// through a model of the panel that draws nothing, a slice of a few
// milliseconds at each tick of its own timer (dragging and the buttons stay
// smooth meanwhile), and it keeps the panel's own state whenever the panel
// holds what the frames in order from the start give (through a rebuild and
// playing forwards after it).
// User-interface thread only.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/Noeuds.h"
#include "platform/forms/ComCtrls.h"
#include "platform/forms/ExtCtrls.h"
#include "platform/forms/Forms.h"
#include "supervision/FichiersCan.h"
#include "supervision/ModelesCan.h"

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
  // The time a slice of the reading through may take, on the window's
  // thread.
  static constexpr int64_t BUDGET_LECTURE_MS = 4;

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
  // A tick of the reading through: the next slice of the recording into the
  // model, once the panel's lifts are known, for BUDGET_LECTURE_MS on
  // `horloge` (the timers' clock at each tick of TimerLecture).
  void LireUnLot(const std::function<int64_t()>& horloge);
  // The records read through so far, from the first.
  int64_t Lus() const { return lus_; }
  // The whole recording has been read through: a state is kept at every
  // point.
  bool LectureFinie() const { return Fichier.Nombre() > 0 && lus_ >= Fichier.Nombre(); }
  // Points every `intervalle` records from now on: the states kept so far
  // are dropped and the recording is read through again.
  void SetIntervalleEtats(int64_t intervalle);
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
  TTimer* TimerLecture;

  // Where the frames go (the panel's RecevoirTrame), and how the panel is
  // cleared before "Actualiser" hands it the frames again.
  TNotificationNoeud OnTrame;
  std::function<void()> OnRemiseAZero;
  // The panel's state to keep (empty while it has none: its lifts are not
  // known yet), and the panel put back in a kept state (false when it does
  // not fit the panel).
  std::function<std::string()> OnEtat;
  std::function<bool(const std::string& etat)> OnRestauration;
  // The panel's lifts at their state of departure, drawing nothing; none
  // while they are not known. Without it the recording is not read through.
  std::function<std::optional<TModeleCan>()> OnModele;
  // Set with SetIntervalleEtats.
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
  // Where the state after frame `index` is kept when it falls on a point not
  // kept yet, else null.
  std::string* Point(int64_t index);
  // The panel's state after frame `index`, kept when it falls on a point.
  void Garder(int64_t index);
  // Reads the recording through from its start.
  void Relire();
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
  // The reading through: the model (once the lifts are known) and the
  // records it has read.
  std::optional<TModeleCan> modele_;
  int64_t lus_ = 0;
};
