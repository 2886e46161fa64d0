#pragma once
// The curve window: curves measured on a device, on a chart. It captures new
// curves from the device (by itself when a device bit reaches a level, if
// the definition file says so), opens and saves capture files (".cpc", and
// reads the older binary files), superposes captures, zooms (a drag with
// Shift held; a drag without Shift measures), shows read-outs in its status
// bar, prints, copies and saves the chart as a picture.
//
// The main window opens it for a node (WM_OUVRIR with the node), or empty
// from its tools menu: without a node only the file functions work.
#include <optional>
#include <string>
#include <vector>

#include "platform/forms/Dialogs.h"
#include "platform/forms/Forms.h"
#include "windows/DefinitionCourbes.h"
#include "windows/FichiersCapture.h"
#include "windows/TravailEnCours.h"

class TChart;
class TFGraphOption;
class TKalderSeries;
class TMainMenu;
class TMenuItem;
class TNoeud;
class TOpenDialog;
class TRequete;
class TSaveDialog;
class TStatusBar;

constexpr UINT WM_OUVRIR_GRAPH = WM_USER + 256;

class TFGraph : public TForm, public TTravailEnCours {
public:
  explicit TFGraph(TComponent* owner);
  ~TFGraph() override;

  void WndProc(TMessage& message) override;
  // Reads the node's curve description, starts the trigger, reads the
  // channels. A null node leaves the window empty.
  void WMOuvrir(TNoeud* noeud);

  // One capture through the capture dialog (only with channels).
  void Capturer();
  // Opens a file as the user's "Ouvrir" (or "Superposer") does: the older
  // format first, then the capture file. Reports a bad file and changes
  // nothing then; false when nothing was read.
  bool Ouvrir(const std::string& fichier, bool superposer);
  // False when the file is not of the older format.
  bool LireAncienFichier(const std::string& fichier, bool superposer);
  void LireFichierCpc(const std::string& fichier, bool superposer);
  // Written whole or not at all; false (after saying why) when it failed.
  bool EcrireFichierCpc(const std::string& fichier);

  void LireCanaux();
  void ChoisirCanal(int canal);
  // Recomputes the scales and the reference menu after new curves.
  void Actualiser();
  void ChoisirRepere(int index);
  // After a zoom: the increments of both axes.
  void ApresZoom();

  int NbCourbes() const;
  TKalderSeries* Courbe(int index) const;
  int Repere() const { return repere_; }
  TNoeud* Noeud() const { return noeud_; }
  int NbMesures() const { return nbMesures_; }
  const TDefinitionCourbes& Definition() const { return definition_; }
  bool DeclencheurActif() const { return requeteAuto_ != nullptr; }
  TFGraphOption* Options() const { return options_; }
  // The status bar's read-out panels.
  std::string Lecture(int panneau) const;
  // A capture from the device is on the chart and was not saved since.
  bool TravailNonEnregistre() const override { return captureNonEnregistree_; }
  // Whether the window may close now, as an editor asks for an unsaved
  // document: with a capture not saved, "Oui" saves it (through the save
  // dialog), "Non" lets it go, "Annuler" (Enter) keeps the window open, as
  // does a save not done. Every close of the user's asks this.
  bool FermetureAcceptee();
  // The window is closed by the program (the line went, it was stopped):
  // an unsaved capture is offered for saving when `demander`, with no way
  // to keep the window, and the close that follows asks nothing.
  void FermetureImposee(bool demander);

  TChart* Chart;
  TStatusBar* StatusBar;
  TMainMenu* MainMenu;
  TMenuItem* miOuvrir;
  TMenuItem* miAjouter;
  TMenuItem* miEnregistrer;
  TMenuItem* miEnregistrerImage;
  TMenuItem* miCopier;
  TMenuItem* miImprimer;
  TMenuItem* miFermer;
  TMenuItem* miArretKalder;
  TMenuItem* miCapturer;
  TMenuItem* miOptionsCourbes;
  TMenuItem* miOptionsCapture;
  TMenuItem* miOptionsRepere;
  TMenuItem* cbCaptureAuto;
  TOpenDialog* OpenDialog;
  TSaveDialog* SaveDialog;
  TSaveDialog* ImageDialog;

private:
  void Charger(const TCapture& capture, bool superposer);
  // Removes every curve and makes n new ones with the registry look.
  void RemplacerCourbes(int n);
  void DemarrerDeclencheur();
  void ArreterDeclencheur();
  void FinSondage(TRequete* requete);
  void Touche(uint16_t& key, TShiftState shift);
  void Lire(int x, int y);
  void Message(const std::string& texte);
  void MenuOuvrir(bool superposer);
  // True once the chart is saved to the file chosen.
  bool MenuEnregistrer();
  // Asks whether to save the unsaved capture before the window goes.
  TModalResult DemanderEnregistrement(TMsgDlgButtons boutons, TMsgDlgButtons parDefaut);
  void MenuImage();
  void MenuImprimer();
  void MontrerOptions(bool pageCapture);
  std::string DossierCourbes() const;

  TNoeud* noeud_ = nullptr;
  TDefinitionCourbes definition_;
  int nbMesures_ = 0;
  int premiereAdresse_ = 0;
  int derniereAdresse_ = 0;
  int repere_ = -1;
  TDetecteurFront front_;
  TRequete* requeteAuto_ = nullptr;
  TRequete* requeteCanaux_ = nullptr;
  TRequete* requeteEcritureCanal_ = nullptr;
  TFGraphOption* options_;
  bool sourisGauche_ = false;
  bool ferme_ = false;
  bool captureNonEnregistree_ = false;
};

// Makes the curve window (hidden) for the main window's class table.
TForm* CreerFGraph(TComponent* owner);
