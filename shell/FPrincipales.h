#pragma once
// The main window: the program's shell. It owns the root device object,
// offers the connection devices and one connect/stop button, shows the
// progress of a connection in a memo and, once the line has been scanned,
// the tree of the devices' windows in its place.
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "core/Kalder.h"
#include "platform/forms/ComCtrls.h"
#include "platform/forms/ExtCtrls.h"
#include "platform/forms/Forms.h"
#include "platform/forms/Menus.h"
#include "platform/forms/StdCtrls.h"
#include "shell/Arbres.h"
#include "shell/AvisReglages.h"

class TdskTrayIcon;
class TFHistorique;
class TRegistry;
class TSimu;

// Built-in French texts of the main window's numbered messages.
inline constexpr int MSG_TROUVE = 100;            // "Trouvé : %s"
inline constexpr int MSG_APPEL_EN_COURS = 101;    // "Appel en cours : %s"
inline constexpr int MSG_APPEL_ABANDONNE = 102;   // "Appel abandonné"
inline constexpr int MSG_MODEM_CONNECTE = 103;    // "Modem connecté ..."
inline constexpr int MSG_LIGNE_OCCUPEE = 104;     // "Ligne occupée"
inline constexpr int MSG_ERREUR_LIGNE = 105;      // "Erreur de ligne téléphonique ou de modem"
inline constexpr int MSG_QEL_INTROUVABLE = 106;   // "Impossible de trouver le QEL %s au numero %s !"
inline constexpr int MSG_ERREURS_DETECTEES = 107; // "Des erreurs on été détectées.§voulez vous les consulter ?"
inline constexpr int MSG_LISTE_ERREURS = 108;     // "Liste des erreurs"
inline constexpr int MSG_CONNECTER = 109;         // "Connecter"
inline constexpr int MSG_ARRETER = 110;           // "Arrêter"
inline constexpr int MSG_LIAISON_PERDUE = 118;    // "%s : liaison perdue"
inline constexpr int MSG_AUCUNE_REPONSE = 119;    // "%s : aucun appareil n'a répondu"

// The message posted to each window opened from the tree, with the device
// node as LParam.
constexpr UINT WM_OUVRIR = WM_USER + 256;
// Posted to the main window once per automation command line queued.
constexpr UINT WM_COMMANDE = WM_USER + 257;
// The main window's hot key that brings forward the next window (Ctrl+Tab).
constexpr int ID_CTRL_TAB = 1;

// The program's command line, without the program's own name; set by the
// program entry before the main window is made.
extern std::vector<std::string> ArgumentsProgramme;
// Whether the main window shows at start: not when the first argument is
// exactly "-Embedding" (started as an automation server).
bool MontrerAuDemarrage(const std::vector<std::string>& arguments);

class TFPrincipale : public TForm {
public:
  // Builds the components; FormCreate runs from OnCreate (CreateForm).
  explicit TFPrincipale(TComponent* owner);
  ~TFPrincipale() override;

  TStatusBar* StatusBar;
  TPanel* Panel;
  TComboBox* Devices;
  TButton* Bouton;
  TMemo* Memo;
  TTreeView* TreeView;
  TImageList* ImageList1;
  TMainMenu* MainMenu1;
  TMenuItem* miFichier;
  TMenuItem* miReduire;
  TMenuItem* miDeconnecter;
  TMenuItem* miEnregistrerBureau;
  TMenuItem* miPreferences;
  TMenuItem* miArretKalder;
  TMenuItem* miOutils;
  TMenuItem* miGraphiques;
  TMenuItem* miFlashJov50;  // the board flashing tool, for a serial line only
  TMenuItem* miUtilisateurs;
  TMenuItem* miChercherParametre = nullptr;
  TMenuItem* miAide;
  TMenuItem* miAPropos;
  TdskTrayIcon* TrayIcon;  // shown in automation mode only
  TPopupMenu* TrayMenu;
  TMenuItem* miCache;
  TMenuItem* miMontre;
  TMenuItem* miQuitte;

  TKalder* FKalder = nullptr;
  TSimu* FSimulateur = nullptr;
  // The trace window on the root while the "Trace" setting is on.
  TForm* FTrace = nullptr;
  std::string FCommande;
  std::string FResultat;  // automation replies, lines joined by CR
  std::string FNumero;
  std::string FCodeAcces;
  TNotifyEvent OnMessage;
  bool ModeAutomation = false;
  std::string FCommandeEnCours;
  std::string FLibelleArreter;
  std::string FLibelleConnecter;
  // Connected, or connecting: the button stops rather than connects.
  bool FEnLigne = false;
  void DefinirEnLigne(bool enLigne);
  // The language code "/COUNTRY:" gave ("" without one).
  std::string FCodePays;
  // The parameter-history client, null when the setting is off or the
  // history program cannot be reached.
  TFHistorique* FHistorique = nullptr;
  // The history program drives the connection: no dialogs, no desktop.
  bool HistoriqueActif() const;
  // The connection on the line (or the last one) was the history's.
  bool FConnexionHistorique = false;
  // Whether what the connection does is told to the script: in automation
  // mode, unless the history drives it and none of the script's commands
  // waits (replies go to the script only for commands it sent).
  bool RepondreConnexion() const;

  void FormCreate(TComponent* sender);
  void FormClose(TComponent* sender, TCloseAction& action);
  // Quitting while a board is being reprogrammed leaves it without a whole
  // program, and a curve window with a capture not saved loses it: the user
  // is asked first (a script is not).
  void FormCloseQuery(TComponent* sender, bool& fermer);
  // A firmware update or a board flashing run of this program is under way.
  bool MiseAJourEnCours() const;
  // The user's steps that end the line.
  enum class TCoupure { Quitter, Deconnecter };
  // Whether the step may cut the reprogramming of a board under way: the
  // user is asked, Enter answering "Non"; a script is not asked. True when
  // nothing is under way.
  bool CoupureAcceptee(TCoupure coupure);
  // Connect, or stop the connection.
  void BoutonClick(TComponent* sender);
  void DevicesChange(TComponent* sender);
  void SurConnexion(TComponent* sender);
  // The line went away under the connection: said, windows closed, disconnected.
  void LignePerdue();
  // The line is given up (the program quits, the user hangs up): a value
  // left in a window's box is written first, then no read starts any more,
  // and every write begun or queued goes (AttendreEcritures), so that a write
  // the device took is recorded. The message list says what is awaited, a
  // write left unconfirmed and what could not be written (NommerNonEcrites).
  void CloreLigne();
  // Every frame of every write, each within its own time-out; the first
  // frame that fails ends the wait (a silent device never holds the quit).
  void AttendreEcritures();
  // The values still to write, by device: in the message list, and in a box
  // for a user.
  void NommerNonEcrites();
  void SurTapiDial(TKalder* sender, std::string& numero);
  void SurTapiLog(TComponent* sender, TTapiLogCode code);
  void SurEvenementNoeud(TCustomNoeud* source, TEvenementNoeud evenement, const std::string& texte);
  // Applies the command-line arguments that start with Option (any case).
  void LireParametre(const std::string& option);
  void AfficherArbre(bool visible);
  // Hands the settings to the root.
  void AppliquerConfig();
  void MontrerFenetres(TComponent* fenetre, bool montrer);
  // Brings forward the program's next visible window (Ctrl+Tab).
  void FenetreSuivante();
  // One automation reply line, added to FResultat; then OnMessage.
  void EnvoyerReponse(const std::string& ligne);
  // A settings file cannot be read or saved, or holds lines not understood:
  // a memo line and stderr, and a warning box unless driven by automation.
  void SignalerReglages(const std::string& message);
  // A line in the message list and on stderr (read there when hidden).
  void Noter(const std::string& ligne);

  // Automation (shell/KalderServers.cpp). Queues one command line and posts
  // WM_COMMANDE; returns at once.
  void ExecuterCommande(const std::string& ligne);
  // The reply lines gathered so far, joined by CR; empties the buffer.
  std::string LireResultat();
  // Interprets the queued command lines, oldest first.
  void TraiterCommande();
  void WndProc(TMessage& message) override;

  // The device tree and its windows (shell/Arbres.cpp).
  void ConstruireArbre(TCustomNoeud* noeud, TTreeNode* parent, const std::string& prefixe);
  void TreeViewClick(TComponent* sender);
  void TreeViewKeyDown(uint16_t& touche);
  void FermetureFenetre(TComponent* sender, TCloseAction& action);
  // Closes every window of the tree. `raison`, when the line went under
  // them, is told to a window whose work it cuts short (a firmware update).
  void FermerFenetres(const std::string& raison = "");
  // Brings up the device's window of that class; `fermerAutres` closes its
  // other windows, but never one holding what the user has not saved.
  TForm* OuvrirFiche(TNoeud* noeud, const TClasseFiche* classe, bool fermerAutres);
  // Closes every other window (but those holding unsaved work) and opens the
  // window of that class of the device at that address.
  TForm* OuvrirFenetreAdresse(const std::string& adresse, const TClasseFiche* classe);
  TNoeud* ChercherNoeud(TCustomNoeud* noeud, const std::string& nom);
  // The quick search over the connected tree, or over every definition file.
  void ChercherParametre();
  // A parameter the search sent: shown in its device's window or grid.
  void MontrerVariable(LPARAM numero);
  void EnregistrerBureau();
  void RestaurerFenetre(TForm* fenetre);
  // The desktop's registry key ("" when the tree is empty).
  std::string CleBureau() const;

private:
  void Connecter();
  void Arreter();
  // The button and "Déconnecter" as the user presses them: stopping the
  // line during an update asks first.
  void BoutonUtilisateur(TComponent* sender);
  // Each curve window holding a capture not saved asks as at its own close;
  // false once one of them stays open.
  bool CourbesAbandonnees();
  void LibererSimulateur();
  void VoirErreurs();
  TFicheArbre* Fiche(TTreeNode* noeud) const;
  void CliquerNoeud(TTreeNode* noeud);
  static void LirePosition(TRegistry& registre, TForm* fenetre);
  // The window records of the tree, freed with it.
  std::vector<std::unique_ptr<TFicheArbre>> fiches_;
  void ViderArbre(const std::string& raison = "");
  // Command lines not yet interpreted, oldest first: a line sent before the
  // previous one is handled must not replace it.
  std::deque<std::string> FFileCommandes;
  bool FTraitementEnCours = false;
  void TraiterLigne();
  std::unique_ptr<TAvisReglages> avisReglages_;
};

extern TFPrincipale* FPrincipale;
