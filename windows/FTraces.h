#pragma once
// The trace window: the traffic of a node of the device tree as it happens
// (frames sent, characters received, information texts, CAN frames), each
// run introduced by a short prefix, on a black character screen of 50 x 25
// that scrolls like a terminal. One at a time: the main window makes it on
// the root when the trace option is on and frees it when the option goes
// off. A click stops the trace and another resumes it.
#include <array>
#include <cstdint>
#include <string>

#include "core/Noeuds.h"
#include "platform/forms/ExtCtrls.h"
#include "platform/forms/Forms.h"
#include "platform/win/Timers.h"

// The character screen: writing always happens on the bottom row.
class TEcranTrace {
public:
  static constexpr int COLONNES = 50;
  static constexpr int LIGNES = 25;

  TEcranTrace();
  // One character: 13 ends the line (the screen scrolls); any other byte,
  // control characters included, takes the next cell of the bottom row, and
  // the screen scrolls after the 50th.
  void Ecrire(char c);
  void Ecrire(const std::string& texte);
  // Rows 2..25 move up, row 25 becomes blank, writing resumes at column 1.
  void Defiler();

  // Row 1..25 as its 50 bytes.
  const std::string& Ligne(int ligne) const { return lignes_.at(size_t(ligne - 1)); }
  // The next column written on the bottom row, 1..50.
  int Colonne() const { return colonne_; }
  // Set by every character written; the painting clears it.
  bool Sale = false;

private:
  std::array<std::string, LIGNES> lignes_;
  int colonne_ = 1;
};

// Option bits of the trace window.
enum : uint8_t {
  optTrameCan = 1,       // listen to evTrameCan ("T:")
  optHexControle = 2,    // a character below 32 shows as "[" + two hex digits + "]"
  optEmission = 4,       // evEmission ("E:")
  optReception = 8,      // evReception ("R:")
  optErreur = 16,        // evErreur ("!:")
  optInfo = 32,          // evInfo ("S:")
};
// Frames sent, characters received and information texts, control
// characters as they are.
constexpr uint8_t OPTIONS_TRACE_DEFAUT = optEmission | optReception | optInfo;

class TFTrace : public TForm {
public:
  // Hidden, listening to nothing, sized to 50 x 25 cells of its font.
  explicit TFTrace(TComponent* owner);
  // Stops listening.
  ~TFTrace() override;

  // The node listened to, or null. Setting it leaves the previous node and
  // subscribes to the new one.
  TCustomNoeud* Noeud() const { return noeud_; }
  void SetNoeud(TCustomNoeud* noeud);
  // Opened from the device tree, the window gets its node in LParam of
  // WM_USER + 256, as every window opened there.
  void WndProc(TMessage& message) override;
  uint8_t Options() const { return options_; }
  // A new value subscribes again with the new set of events.
  void SetOptions(uint8_t options);
  // The events subscribed for the options: evNoeudDetruit always.
  static TEvenementsNoeud EvenementsPour(uint8_t options);

  // What a notification of the node does.
  void Notification(TCustomNoeud* source, TEvenementNoeud evenement, const std::string& texte);
  // Stops the trace (caption "STOP") when it is listening to received
  // characters, else resumes it with the default options (caption "Trace").
  void Basculer();

  const TEcranTrace& Ecran() const { return ecran_; }
  // Width and height of a character cell ("W" in the window's font).
  int LargeurCellule() const { return largeur_; }
  int HauteurCellule() const { return hauteur_; }
  // How many times the screen was painted.
  int Peintures() const { return peintures_; }

  TPaintBox* Affichage;  // the screen, over the whole client area; takes the clicks
  TTimer* TmUpdate;      // repaints every 200 ms when something was written

private:
  void Abonner();
  void Desabonner();
  void Peindre();

  TEcranTrace ecran_;
  TCustomNoeud* noeud_ = nullptr;
  uint8_t options_ = OPTIONS_TRACE_DEFAUT;
  TEvenementNoeud dernier_ = evAucun;
  int largeur_ = 8;
  int hauteur_ = 12;
  int peintures_ = 0;
};

// Makes the trace window (hidden) for the main window's class table.
TForm* CreerFTrace(TComponent* owner);
