#pragma once
// The generic device window: controls bound to a device's variables through
// the text in their Hint, polled, shown and written back as the user edits.
// A window comes from a form file, or is generated from the node's variables
// (and written as a form file) when that file does not exist yet.
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/forms/Forms.h"
#include "windows/FParametres.h"
#include "windows/TravailEnCours.h"

class TNoeud;
class TVariable;
class TRequete;
class TCustomNoeud;
class TControl;
class TStatusBar;
class TOscilloIcon;
class TFInformation;
class TStrings;
class TBitmap;


// A binding text taken apart: "#script", or address[!][=value].
struct TTexteLiaison {
  bool EstScript = false;
  std::string Script;
  std::string Adresse;  // with "0" in front when it began with a letter
  bool MasquerZero = false;
  std::string Valeur;
};
TTexteLiaison AnalyserLiaison(const std::string& texte);

// Adds a 16-byte poll block for each address (4 hex digits) not covered yet
// by a block of `blocs`.
void AjouterBlocs(std::vector<std::string>& blocs, std::vector<std::string> adresses);

// Which block is read next: RAM blocks every pass, parameter blocks every
// tenth pass, all of them after opening and after a write.
struct TCalendrierScrutation {
  int NbRam = 0;
  int NbBlocs = 0;
  int Index = 0;
  int Cycle = 99999;
  // After a block's answer; true when a complete pass ends (refresh).
  bool Suivant(bool ecritureEnCours);
};

// One bound control.
struct TLiaison {
  std::string Script;
  std::string Texte;
  TNotifyEvent OnClick, OnExit, OnChange;
  TKeyPressEvent OnKeyPress;
  std::string Adresse;
  bool MasquerZero = false;
  bool Libelles = false;
  std::string Valeur;
  TVariable* Variable = nullptr;
  // The text last shown (without the display blank), for "unchanged".
  std::string Affiche;
  // The window disabled the control for a write: the refresh enables it again.
  bool DesactiveParFenetre = false;
  // A spin edit stays in use while its write goes out: a step or a number
  // taken meanwhile waits for the read-back and then goes as one write.
  bool EnEcriture = false;
  bool ARecrire = false;
};

using TTextEvent = std::function<void(TControl* sender, std::string& text)>;
using TCheckEvent = std::function<void(TControl* sender, bool& check)>;
using TRecenseAdr = std::function<void(std::vector<std::string>& adrRam, std::vector<std::string>& adrPar)>;

class TKalderForm : public TForm, public TSaisieEnCours {
public:
  explicit TKalderForm(TComponent* owner);
  // A form file's window; generated at opening when `fileName` does not
  // exist. Raises (with the file named) when the file cannot be read.
  static TKalderForm* CreerDepuisFichier(TComponent* owner, const std::string& fileName);
  ~TKalderForm() override;

  void WndProc(TMessage& message) override;
  void MontrerDialogue();
  // Brings the control bound at that address into view (quick search).
  bool MontrerVariable(const std::string& adresse);
  // The quick search's parameter: shown here when it is this device's and
  // bound here, else offered in the device's parameter grid.
  void MontrerParametre(const TParametreTrouve& parametre);
  void PMChercherParametreClick();
  static void ViderControle(TControl* control);
  static void ViderControles(TWinControl* container);

  TTextEvent OnValideText, OnAfficheText;
  TCheckEvent OnValideChecked, OnAfficheChecked;
  TRecenseAdr OnRecenseAdr;
  TNotifyEvent OnAffiche;

  TNoeud* Noeud = nullptr;
  std::vector<std::string> Scrutation;  // poll block start addresses
  TCalendrierScrutation Calendrier;
  std::vector<TControl*> Liees;
  TStatusBar* StatusBar = nullptr;
  int CodeDefaut = -1;
  TVariable* VariableDefaut = nullptr;
  std::string NomGeneration;   // the form file to generate
  std::string NomFormulaire;   // the form file's name without folder
  std::string FichierEcrit;    // where the generated form file went
  bool RafraichiUneFois = false;
  TFInformation* Information = nullptr;
  bool Affichage = false;
  TOscilloIcon* Icone = nullptr;
  // The window's icon says the state of the window's own binding.
  TBitmap* RondRouge = nullptr;
  TBitmap* RondVert = nullptr;
  bool IconeRouge = false;

  static TLiaison* LiaisonDe(TControl* control);
  bool EcriturEnCours() const { return !ecritures_.empty(); }
  // The poll of this window has read that byte from the device.
  bool Lu(int32_t octet) const;
  // What the box with the focus holds and has not written yet (a text typed
  // without Enter, a list choice made with the keyboard, a number typed into
  // a spin box) goes to the device now, as leaving the box would send it; a
  // value refused is said in a box. The window's close and the program's
  // quit call it.
  void PrendreSaisie() override;

  // Step by step (the message handlers call them).
  virtual void Ouvrir(TNoeud* noeud);
  void Rafraichir();
  void Changer(TControl* control);
  void GenererFiche();

private:
  void InitialisationCommune(const std::string& section);
  void Lier(TControl* control, std::vector<std::string>& ram, std::vector<std::string>& par);
  void Afficher(TControl* control);
  void Scruter();
  void ReponseScrutation(TCustomNoeud* noeud, TRequete* requete);
  void ReponseEcriture(TCustomNoeud* noeud, TRequete* requete);
  void ReponseRelecture(TControl* control, TCustomNoeud* noeud, TRequete* requete);
  // The control's value into the edit buffer; `choisi`: it is the one the
  // user changed (the others are taken back as they show).
  bool Reprendre(TControl* control, bool choisi);
  bool ExecuterScript(const std::string& script, int& premier, int& dernier);
  bool Etat(TLiaison* l) const;
  std::string TexteValeur(TControl* control, TLiaison* l);
  void AfficherDefaut();
  void NoeudDetruit();
  void Liberer(TRequete* requete);
  void MontrerControle(TWinControl* control);
  std::string NomUnique(const std::string& base);
  // The value of the variable last written, once read back, goes to the
  // parameter history.
  void NoterEcriture(TControl* control, TLiaison* l);
  // The window closes (or the program quits) after the device took that
  // write, before its read-back: the record goes with the value written.
  void NoterEcritureSansRelecture();
  TVariable* derniereEcrite_ = nullptr;
  bool ecrite_ = false;  // the device took the write of derniereEcrite_

  TRequete* scrutation_ = nullptr;
  std::set<TRequete*> ecritures_;
  std::set<TRequete*> relectures_;
  // The first byte of each poll block read.
  std::set<int32_t> blocsLus_;
  TLiberationApresEcriture liberation_;
  std::string dernierStatut_;
  TWinControl* aMontrer_ = nullptr;
  std::vector<TLiaison*> liaisons_;
};

// The stay-on-top box that says what is happening while the first values
// are read.
class TFInformation : public TForm {
public:
  explicit TFInformation(TComponent* owner);
  class TPanel* Panel1;
};

// The factory the table holds: null (after telling the user) on failure.
TForm* CreerKalderForm(TComponent* owner, const std::string& chemin);
// A built-in window made by `creer`: null (after telling the user) when its
// layout cannot be read.
TForm* CreerFiche(const std::function<TForm*()>& creer);
