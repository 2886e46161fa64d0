#pragma once
// `TFGrille`: the parameter grid window of one device node. Every page of the
// node's definition is a `TGrille` panel side by side, a four-column grid with
// one row per variable (address, marker and name, value, type). The rows in
// view are kept fresh by one chain of reads; an edited value is written at
// once and read back; binary variables open into one row per named bit. The
// window also serves the automation grid commands `LitVersFichier`,
// `LitParametres` and `EcritParametres`.
//
// The window lives in the windows library, below the main window: what it
// needs from it (automation mode, the reply line, whether it is on screen)
// comes through DefinirContexteGrilles, which the main window sets at start.
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/forms/ExtCtrls.h"
#include "platform/forms/Forms.h"
#include "platform/win/Messages.h"
#include "windows/TravailEnCours.h"
#include "windows/XYStringGrid.h"

class TNoeud;
class TPage;
class TRequete;
class TRequeteLecture;
class TCustomNoeud;
class TStatusBar;
class TOscilloIcon;
class TTimer;
class TFGrille;
class TFGrilleTransfert;
class TMainMenu;
class TPopupMenu;
class TMenuItem;
class TSaveDialog;
class TOpenDialog;

struct TContexteGrilles {
  // True while the program runs as an automation server.
  std::function<bool()> ModeAutomation;
  // Sends a reply line to the automation client.
  std::function<void(const std::string& ligne)> EnvoyerReponse;
  // Whether the main window is on screen (hidden automation keeps grids hidden).
  std::function<bool()> PrincipaleVisible;
};
void DefinirContexteGrilles(TContexteGrilles contexte);

// The window-class table's factory for "TFGrille".
TForm* CreerFGrille(TComponent* owner);

// Posted to a page panel: write the row in LParam (out of the editor's validation).
constexpr UINT WM_ECRIRE = WM_USER + 1;

class TGrille : public TPanel {
public:
  TGrille(TFGrille* owner, int pageIndex);
  ~TGrille() override;

  // Queues one read of the rows in view (the previous read is dropped).
  void LireLignes();
  // The row whose column text matches (0 when none; the found row becomes current).
  int Rechercher(const std::string& texte, bool exact);
  void Developper(int ligne);
  void Reduire(int ligne);
  void DevelopperTout();
  void ReduireTout();
  // The value of a row as the core renders it now.
  std::string LireValeur(int ligne);
  // Sets a row's value in the edit buffer (may throw on a bad text).
  void EcrireValeur(int ligne, const std::string& texte);
  // Writes the row (all its bytes) and reads it back.
  void Ecrire(int ligne);
  // Drops the pending write, if any, and the edit it carried.
  void AbandonnerEcriture();
  // Values of the rows in view from the read buffer.
  void Rafraichir();
  // First and last bit of the variable of the row, with all its bits.
  void PlageLigne(int ligne, int32_t& premier, int32_t& dernier);
  // The rows in view (the current row in automation mode).
  void LignesVisibles(int& premiere, int& derniere);
  // True when the row's value came from a good read made after its last
  // write started: an automation command may answer with it.
  bool ValeurFraiche(int ligne) const;
  // The row is about to be written: its value is no answer until read back.
  void MarquerARelire(int ligne);
  // A new command came: the values shown so far were read before it, and
  // only a read that ends from now on answers it.
  void OublierLectures() { lues_.clear(); }
  // The window closes, its node goes or the program quits after the device
  // took a write whose read-back has not come: its record goes to the
  // history with the value written.
  void NoterEcritureSansRelecture();

  TFGrille* Fenetre;
  int IndexPage;
  TPage* Page;
  TNoeud* Noeud;
  bool EstParametres = false;
  // The page's tiled background picture, or none.
  void AppliquerFond(bool fond);
  bool EstQel = false;
  int Compteur = 1;
  TXYStringGrid* Grille = nullptr;
  TPanel* Titre = nullptr;
  TEditCellEditor* EditeurTexte = nullptr;
  TComboCellEditor* EditeurListe = nullptr;
  TRequeteLecture* RequeteLecture = nullptr;
  TRequete* RequeteEcriture = nullptr;
  bool EnErreur = true;
  int LigneQel = 1;
  std::string DerniereAdresse;
  // Opens the current "+" row a second after it was selected, one at a time.
  TTimer* Minuterie = nullptr;
  int DebutAuto = 0, FinAuto = 0;
  HWND Handle() const { return handle_; }
  // A value is being edited in its cell.
  bool EnEdition() const;
  // The width that shows every column whole, with room for the values.
  int LargeurNaturelle() const;
  // Opens a "+" row, closes a "-" row.
  void Basculer(int ligne);
  void ExpansionAutomatique();

private:
  void Construire();
  void FinLecture(TCustomNoeud* noeud, TRequete* requete);
  void FinEcriture(TCustomNoeud* noeud, TRequete* requete);
  TCellEditor* ChoisirEditeur(int col, int ligne);
  // A text typed in a value cell is written (a list editor's only when the
  // list has it); a refused one is said in a box and the cell shows the
  // device's value again.
  void ValiderCellule(TCellEditor* editeur, std::string& texte, int ligne, bool& accepte);
  void BulleCellule(int col, int ligne, std::string& bulle);
  void DoubleClic(int col, int ligne);
  void ToucheEnfoncee(uint16_t& key, TShiftState shift);
  // Double click, selection and its timer.
  void BrancherSouris();
  // The address, name and type columns take their widest text.
  void AjusterColonnes();
  void SelectionnerCellule(int col, bool& accepte);
  void WndProc(TMessage& message);
  void Liberer(TRequete*& requete);
  void Liberer(TRequeteLecture*& requete);
  std::string Adresse(int ligne) const;
  char Marqueur(int ligne) const;

  HWND handle_ = 0;
  // The device took the write of DerniereAdresse.
  bool ecrite_ = false;
  // Addresses whose value came from a good read, and those written since.
  std::set<std::string> lues_;
  // Rows written, with the number of the last read queued before their
  // write: only a later read gives their new value.
  std::map<std::string, uint64_t> aRelire_;
  // Reads queued so far, and the number of the one pending.
  uint64_t lecturesCreees_ = 0, numeroLecture_ = 0;
  // The bits the read that just ended covered, and its number: only those
  // rows count as read.
  int32_t lusDe_ = 0, lusA_ = -1;
  uint64_t numeroLu_ = 0;
  int sourisX_ = -1, sourisY_ = -1;  // where the last click was
};

class TFGrille : public TForm, public TTravailEnCours, public TSaisieEnCours {
public:
  explicit TFGrille(TComponent* owner);
  ~TFGrille() override;

  // A value is being typed into a page's cell.
  bool TravailNonEnregistre() const override;
  // The text typed in a page's cell is taken as Enter takes it: written, or
  // refused in a box.
  void PrendreSaisie() override;
  // A page's write has ended: a window closed meanwhile goes now.
  void EcritureTerminee();

  void WndProc(TMessage& message) override;
  // Builds the pages of the node and starts the read chain.
  void Initialiser(TNoeud* noeud);
  // Picks the next read: the page or fault variable whose turn it is.
  void Planifier();
  // Lays the visible pages out side by side.
  void Reorganiser();
  // The grid commands, with their whole command line.
  void ExecuterCommande(const std::string& commande);
  void CommandeLitParametres();
  void CommandeEcritParametres();
  // Replies "!" + the pending command's keyword and drops it.
  void EchecCommande();
  // Saves the page under that name (`LitVersFichier`); false when it failed.
  bool SauverPage(int page, const std::string& nomFichier);
  void Activite();
  void AfficherDefaut();
  // The node went (a request of the window met its end) or is about to (the
  // window was closed for good, the nodes go next): a write it took is
  // recorded, then nothing of it is touched any more, by the window or by
  // its pages.
  void OublierNoeud();

  // Menu actions (also what the menus' OnClick call).
  // Saves a page through the save dialog, or under `NomFichier` when preset.
  void CreerFichier(int page);
  // Prints a page on the program's printer (a PDF file when it names one);
  // false when nothing could be printed.
  bool ImprimerPage(int page);
  // Reads the whole page first, in the transfer dialog (its picture says
  // whether for a save or a print); false when cancelled or when the read
  // failed (then reported).
  bool LirePage(int page, bool impression);
  // Asks for a name and searches every page from the current one, wrapping
  // round (`toutes`), or the current page only.
  void RechercherParametre(bool toutes);
  // Shows or hides a page (the `Fe&nêtre` page items).
  void BasculerPage(int page);
  void DevelopperPage();
  void ReduirePage();
  // Writes a parameter file chosen with the open dialog into its page
  // ("Transférer Tout"; only the changed bytes with `differences`), then
  // shows what differs after the read-back. False when nothing was written.
  bool TransfererFichier(bool differences);
  // After a transfer: asks whether to see the values read back that differ
  // from the file, and shows them in the text viewer.
  void MontrerDifferences(const TPage* page, const std::string& erreurs);
  // The node's fault list, modal.
  void ListeDefauts();

  TMainMenu* MenuPrincipal = nullptr;
  TPopupMenu* PopupGrilles = nullptr;
  TMenuItem* miCreer = nullptr;
  TMenuItem* miImprimer = nullptr;
  TMenuItem* miFermer = nullptr;
  TMenuItem* miTransfererTout = nullptr;
  TMenuItem* miTransfererDif = nullptr;
  TOpenDialog* DgOuvrir = nullptr;
  TMenuItem* miRParametre = nullptr;
  TMenuItem* miRRapide = nullptr;
  TMenuItem* miFenetre = nullptr;
  TMenuItem* miDevelopper = nullptr;
  TMenuItem* miReduire = nullptr;
  TMenuItem* miListeDefauts = nullptr;
  TMenuItem* miPreferences = nullptr;
  TMenuItem* miEditer = nullptr;
  TMenuItem* miArretKalder = nullptr;
  // The saved options: folder of the parameter files, bits in saved pages.
  void ChargerOptions();
  void AppliquerOptions();
  void MontrerOptions();
  bool OptionBinaire = false;
  bool FondEcran = true;  // the pages' background pictures
  TMenuItem* pmRechercher = nullptr;
  TMenuItem* pmCreerFichier = nullptr;
  TMenuItem* pmImprimer = nullptr;
  TSaveDialog* dgEnregistrer = nullptr;

  // The automation context (see DefinirContexteGrilles).
  bool ModeAutomation() const;
  void Repondre(const std::string& ligne);

  TNoeud* Noeud = nullptr;
  std::vector<TGrille*> Grilles;
  int PageCourante = 0;
  TStringList* Hints = nullptr;
  int32_t ValeurDefaut = -1;
  std::string TexteDefaut;
  int CompteurDefaut = 0;
  TRequeteLecture* RequeteDefaut = nullptr;
  TOscilloIcon* Oscillo = nullptr;
  std::string NomFichier;
  // The pending automation grid command, or empty.
  std::string Commande;
  // A command that makes no progress for this long is answered "!".
  unsigned DelaiCommande = 10000;
  TStatusBar* StatusBar = nullptr;

  // The window's own keys (key preview): Alt+Enter opens or closes the
  // current row's variable, Home and End go to the first and last row.
  void ToucheFenetre(uint16_t& key, TShiftState shift);

private:
  // Runs a transfer in the transfer dialog until it ends; false when the
  // node went under it (the line lost: the main window says so, this window
  // says nothing more).
  bool MontrerTransfert(TFGrilleTransfert* t, const char* image);
  // The menus come from the layout: their handlers are defined before it
  // loads, their items found after.
  void DefinirMethodesMenus();
  void TrouverMenus();
  void ConstruireMenusPages();
  void LireDefaut();
  void FinLectureDefaut(TCustomNoeud* noeud, TRequete* requete);
  void FixerCommande(const std::string& commande);
  void LirePageFichier();
  void LibererFichier();
  TRequeteLecture* requeteFichier_ = nullptr;
  TLiberationApresEcriture liberation_;
  bool EcritureEnCours() const;
  void AbandonnerCommande();
  // The grid and row of a parameter named in a command (the row the search
  // made current); null after replying ";Parametre inconnu" and "!" + the
  // command's keyword.
  TGrille* TrouverParametre(const std::string& nom, const char* motCle, int& ligne);
  // A command waits for a value of this page: it is read at the next turn.
  void AttendreLecture(TGrille* grille);
  TTimer* minuterieCommande_ = nullptr;
  // `LitVersFichier` waiting for its page's read: page index, or -1.
  int pageFichier_ = -1;
  std::string fichierCommande_;
};
