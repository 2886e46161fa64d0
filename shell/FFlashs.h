#pragma once
// The firmware update through the device link ("Mise à jour programme"): the
// window opened from the device tree sends a SAM file to the device block by
// block, as ordinary frames through the node tree, so every interface on the
// way wraps its envelope around them. One request is reused for every frame;
// its completion handler Programmer is the state machine that builds the
// next frame from the answer, and each frame leaves from the message loop
// (WM_ENVOYER), never from inside the handler.
//
// User-interface thread only.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/forms/ComCtrls.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/Forms.h"
#include "platform/forms/StdCtrls.h"
#include "shell/FichiersSam.h"
#include "windows/TravailEnCours.h"

class TCustomNoeud;
class TRequete;

// The window's private messages: queue the request with its new frame; the
// device went in the middle of an update.
constexpr UINT WM_ENVOYER = WM_USER + 512, WM_APPAREIL_PARTI = WM_USER + 513;

// States of an update.
constexpr int FLASH_DEBUT = 100, FLASH_PRET = 150, FLASH_BLOC = 200, FLASH_DONNEES = 300, FLASH_FIN = 400,
              FLASH_ERREUR = 500, FLASH_VERSION = 600;

// The time left, "%d mn, %d s", once more than 3 s have passed since the
// data started; "" before (or before anything was sent).
std::string TexteTempsRestant(int64_t restants, int64_t envoyes, int64_t ecouleMs);

// Asks whether to abandon a board's reprogramming under way, naming what the
// board is left with; true on "Oui". Messages go on meanwhile: the run may
// end, and `fenetre` is kept until the answer. A run that ends (`enCours`
// turns false) closes the question by itself, answered false: there is
// nothing left to abandon, and the window tells the end once it has gone.
// Enter answers "Non".
bool ConfirmerAbandonMiseAJour(TForm* fenetre, const std::function<bool()>& enCours);

// An update under way is work the program never cuts short by itself: the
// user's own close (Abandon, Esc, the title bar) asks first, and once
// confirmed says what the device is left with.
class TFFlash : public TForm, public TTravailEnCours {
public:
  explicit TFFlash(TComponent* owner);
  // Releases the request: an exchange still running ends without it.
  ~TFFlash() override;

  void WndProc(TMessage& message) override;

  void btParcourirClick(TComponent* sender);
  void btProgrammerClick(TComponent* sender);
  void btAbandonClick(TComponent* sender);
  // "Programmer" is offered for a file that exists, whether chosen with
  // "..." or typed, and never while an update is under way.
  void edFichierChange(TComponent* sender);
  // The completion handler, also called directly to start.
  void Programmer(TCustomNoeud* noeud, TRequete* requete);
  // The line to the device is gone (`raison` says how, for the user; empty:
  // the line was closed), or the user abandoned. An update under way stops
  // there with the programming error and that reason: the device may hold
  // part of the new program only. The caller closes the window.
  void Interrompre(const std::string& raison);
  // Frames of an update have left and its end is not known yet.
  bool EnCours() const { return etat_ >= FLASH_PRET && etat_ <= FLASH_FIN; }
  bool TravailNonEnregistre() const override { return EnCours(); }

  TEdit* edFichier;
  TButton* btParcourir;
  TButton* btProgrammer;
  TButton* btAbandon;
  TLabel* lbEquipement;
  TProgressBar* ProgressBar;
  TLabel* lbTemps;
  TLabel* lbReussi;  // its text is the success message
  TOpenDialog* OpenDialog;

  TCustomNoeud* Noeud() const { return noeud_; }
  int Etat() const { return etat_; }
  const TBlocsSam& Blocs() const { return blocs_; }

private:
  void Avancer(const std::string& reponse);
  void Envoyer(const std::string& trame);
  bool Accepte(const std::string& reponse) const;
  void Progression();
  void Terminer(const std::string& message, TMsgDlgType type);
  // Tells how the update ended; while the abandon question is up, once it
  // has closed.
  void Dire(const std::string& message, TMsgDlgType type);
  void FormCloseQuery(bool& fermer);

  TCustomNoeud* noeud_ = nullptr;
  TRequete* requete_ = nullptr;
  TBlocsSam blocs_;
  uint16_t options_ = 0;
  std::string equipement_;
  int etat_ = 0;
  size_t bloc_ = 0;
  // 0: the block is not started; else the 1-based position of the chunk sent.
  size_t offset_ = 0;
  uint32_t adresse_ = 0;
  uint8_t attendu_ = 0;
  bool debutEnvoye_ = false;
  int64_t debutMs_ = -1;  // when the data started; -1: not yet
  int64_t total_ = 0;
  int64_t envoyes_ = 0;
  bool abandonDemande_ = false;
  // The end that came while the abandon question was up.
  std::optional<std::pair<std::string, TMsgDlgType>> fin_;
};

// Makes the window (hidden) for the main window's class table.
TForm* CreerFFlash(TComponent* owner);
