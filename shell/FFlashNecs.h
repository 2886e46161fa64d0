#pragma once
// Flashing the Jov board's microcontroller over a serial port ("Mise à jour
// programme"): the board is put in programming mode with a jumper and a
// reset, and an Intel HEX file is programmed by the worker thread
// TFlashThread (shell/FlashThreads.h) on a port of its own.
//
// The window borrows the root's serial line: the root's port is closed for
// the window's whole life and given back, as it was, once the thread has
// been stopped and joined. A 500 ms timer shows what the thread does; the
// window only ever writes "cancelled" into the shared state. The byte log
// goes to Flashlog.txt in the user's data folder, and only when that file
// already exists when a run starts.
//
// A run erasing or programming the board is never cut short by the program
// itself: the user's own close (Abandon, Esc, the title bar) asks first, as
// the firmware update through the line does, and once confirmed says that the
// board's program is incomplete.
//
// User-interface thread only.
#include <memory>
#include <string>

#include "platform/forms/ComCtrls.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/Forms.h"
#include "platform/forms/StdCtrls.h"
#include "platform/rtl/StringLists.h"
#include "platform/win/Timers.h"
#include "shell/FlashThreads.h"
#include "windows/TravailEnCours.h"

class TKalder;

class TFFlashNec : public TForm, public TTravailEnCours {
public:
  // `device` is the main window's device text ("COM2", ...), for the port
  // number when the root's port is not open.
  TFFlashNec(TComponent* owner, TKalder* racine, const std::string& device);
  // Stops the thread, saves the log, gives the root its port back.
  ~TFFlashNec() override;

  void btParcourirClick(TComponent* sender);
  void btProgrammerClick(TComponent* sender);
  void btAbandonClick(TComponent* sender);
  void TimerTimer(TComponent* sender);
  // Stops a run under way without asking (the user said yes elsewhere, to
  // cutting the line) and closes the window, saying what the board is left
  // with. A run that ended meanwhile is told as it ended.
  void Abandonner();

  TEdit* edFichier;
  TButton* btParcourir;
  TButton* btProgrammer;
  TButton* btAbandon;
  TProgressBar* ProgressBar;
  TLabel* lbEtat;
  TTimer* Timer;
  TOpenDialog* OpenDialog;

  int PortCom() const { return etat_->PortCom; }
  uint8_t Etat() const { return etat_->Etat.load(); }
  // A run is erasing or programming the board (or preparing to).
  bool EnCours() const { return Etat() == flEffacement || Etat() == flProgrammation; }
  bool TravailNonEnregistre() const override { return EnCours(); }
  const TStringList& Log() const { return log_; }
  // $XDG_DATA_HOME/kalder/Flashlog.txt
  static std::string FichierLog();

private:
  // Once: stops and joins the thread, saves the log, gives the port back.
  // With `signaler`, a port that cannot be reopened is reported.
  void Rendre(bool signaler);
  void FormCloseQuery(bool& fermer);

  TKalder* racine_;
  bool portOuvert_ = false;
  bool rendu_ = false;
  bool abandonAccepte_ = false;
  std::shared_ptr<TEtatFlashNec> etat_ = std::make_shared<TEtatFlashNec>();
  std::unique_ptr<TFlashThread> fil_;
  TStringList log_;
  std::string msgComplet_, msgPrepare_, msgErreurFlash_, msgErreurFichier_, msgAbandon_;
};
