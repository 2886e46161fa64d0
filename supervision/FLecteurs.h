#pragma once
// The player of CAN recordings: replays a recording file into a CAN
// supervision panel at a chosen speed, forwards or backwards, frame by frame
// or by jumps. Each supervision window has its own player, driven by its own
// timer at the pace of the recording times the speed, and idle when stopped.
// User-interface thread only.
#include <cstdint>
#include <functional>
#include <string>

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

  explicit TFLecteur(TComponent* owner);

  // Asks for the file, then OuvrirFichier; false when none was chosen or it
  // holds no record.
  bool Ouvrir();
  // False, after telling the user by the file's name, when it cannot be read.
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
  double ancreDate_ = 0;
  int64_t ancreMs_ = 0;
  bool positionParAffichage_ = false;
};
