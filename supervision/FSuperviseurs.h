#pragma once
// The live supervision window. The main window makes it and posts it
// WM_OUVRIR with the link node; the window picks the panel for that link,
// sets its options, attaches it, starts the lifts polling, shows a box while
// the lifts read their configuration, and sizes itself to the lifts once
// they are laid out. Its menus switch the panel's views. User-interface
// thread only.
#include <string>
#include <utility>
#include <vector>

#include "platform/forms/ExtCtrls.h"
#include "platform/forms/Forms.h"
#include "platform/forms/Menus.h"
#include "platform/forms/StdCtrls.h"
#include "windows/TravailEnCours.h"

class TCustomNoeud;
class TFInformation;
class TFLecteur;
class TLorim;
class TSaveDialog;
class TSuperviseurSerie;
class TTimer;

constexpr UINT WM_OUVRIR_SUPERVISEUR = WM_USER + 256;

// The information box's title while lifts read their configuration: the
// title up to its first ":" (or the title and " :"), then each lift's
// number followed by " " when read, or "(" number ") " when not yet.
std::string TitreLecture(const std::string& titre, const std::vector<std::pair<int, bool>>& ascenseurs);

// The client size and position the window takes once the panel is laid
// out: as wide as the lifts need within 80 % of the screen, never shorter
// than it is, kept on the screen (`ecran`: the monitor it is on).
constexpr int LARGEUR_MIN = 260;
struct TPlacement {
  int Left, Top, ClientWidth, ClientHeight;
};
TPlacement PlacementArrange(TPlacement actuel, int largeurPanneau, int hauteurPanneau, int largeurVoulue,
                            int hauteurVoulue, TRect ecran);

class TFSuperviseur : public TForm, public TSaisieEnCours {
public:
  explicit TFSuperviseur(TComponent* owner);
  ~TFSuperviseur() override;
  // A forbidden floor chosen waits for its car to stop before it is
  // written: a close or a quit before then writes nothing, and says so.
  void PrendreSaisie() override;
  void WndProc(TMessage& message) override;
  // What WM_OUVRIR does; the link may be null (nothing to supervise).
  void Ouvrir(TCustomNoeud* lien);

  void miEnrTrameClick(TComponent* sender);
  void btFermerClick(TComponent* sender);
  void miDiagClick(TComponent* sender);
  void cbNivFeuClick(TComponent* sender);
  void cbDemarragesClick(TComponent* sender);
  void cbK208Click(TComponent* sender);
  void cbMasquesClick(TComponent* sender);
  void Timer1Timer(TComponent* sender);

  TImage* Image1;
  TImage* Image2;
  TImage* Image3;
  TPanel* PnGauche;
  TLabel* lbLitParamAsc;
  TTimer* Timer1;
  TSaveDialog* dgEnregistrer;
  TMainMenu* MainMenu1;
  TMenuItem* miEnrTrame;
  TMenuItem* miFermer;
  TMenuItem* miDiag;
  TMenuItem* cbNivFeu;
  TMenuItem* cbDemarrages;
  TMenuItem* cbK208;
  TMenuItem* cbMasques;

  TCustomNoeud* Lien = nullptr;
  // The PC-CAN board when the link is one: its lifts are heard, not polled.
  TLorim* Lorim = nullptr;
  TSuperviseurSerie* Superviseur = nullptr;
  TFInformation* Information = nullptr;
  // The player of a replay (no link), this window's own.
  TFLecteur* Lecteur = nullptr;

private:
  // The board stopped the recording on a write error: the item is
  // unticked and the error told in a box.
  void EnregistrementArrete(const std::string& erreur);
  void Arrange();
  // Puts the player under the window.
  void PlacerLecteur();
  void ParametresLus();
  // Sets or clears option bits of the panel.
  void Basculer(TMenuItem* item, uint32_t bits);

  // The steps of Ouvrir. The panel for the link (a CAN one for the board
  // and for a replay), with its texts and pictures.
  void CreerPanneau();
  // The menus that apply to the link.
  void MontrerMenus();
  // The panel in the window, with its options, supervising the link.
  void AttacherPanneau();
  // The player of a replay, feeding the panel; false when it opened no
  // recording.
  bool OuvrirLecteur();
  // The panel's diagnostics box, if it has one, in the left panel.
  void PlacerDiagnostic();
  // Whether the window is to be shown: not while the main window is hidden
  // (automation).
  bool Montrable() const;
  // The box shown while the lifts read their configuration.
  void AttendreParametres(bool visible);

  std::string erreurEnregistrement_;  // to be told
};

// The window-class table's factory for "TFSuperviseur".
TForm* CreerFSuperviseur(TComponent* owner);
