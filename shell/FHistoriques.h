#pragma once
// The parameter-history client: a small progress window that owns the
// connection to the separate history program (a peer on the session bus,
// platform/automation/ClientHistorique.h). It sends the parameters read from
// a device to the history (to verify them, or to validate them as the new
// reference), records each parameter write, restores the parameters the
// history supplies, opens the history's own view, and polls the history for
// connection requests: the history may then make the program connect, read
// or restore every device with something pending, one after another, and
// hang up. Only device nodes with a display address take part.
//
// Nothing handed to the history program is lost: each record is kept in the
// user's data folder until the history program has answered it, and what
// could not reach it (it hangs, it has left the bus, the program quit or was
// killed) goes first once it answers or at the next start; the message list
// says how many were kept and, later, sent. A connection it asks for while
// the user has the line is made once the line is free.
//
// User-interface thread only. Steps are chained through posted messages so
// that each request's callback returns first, and through the answers of the
// history program, which come later through the event loop: a history
// program that hangs never freezes the windows nor the automation server.
#include <deque>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "platform/forms/ComCtrls.h"
#include "platform/forms/Forms.h"
#include "platform/forms/Menus.h"
#include "platform/forms/StdCtrls.h"
#include "platform/win/Timers.h"
#include "windows/Historiques.h"

class TFPrincipale;
class TKalder;
class TNoeud;
class TPage;
class TRequete;
class TCustomNoeud;
class TServeurHistorique;
class EHistorique;

// Private messages of the window.
constexpr UINT WM_HISTORIQUE_LU = WM_USER + 1;        // a read ended well: send its listing
constexpr UINT WM_HISTORIQUE_ECRIT = WM_USER + 2;     // a write was noted: send its record
constexpr UINT WM_HISTORIQUE_SUIVANTE = WM_USER + 3;  // next pending installation

// Texts exchanged with the history (pure).
// The listing of a read: the number dialled less the modem prefix, the
// node's type, its name, then the listing lines; each line ends with CR LF.
std::string TexteListing(const std::string& numero, const std::string& typeNoeud, const std::string& nom,
                         const TStringList& lignes);
// The record of a write: number as dialled, type, name, then "A||B|".
std::string TexteEcriture(const std::string& numero, const std::string& typeNoeud, const std::string& nom,
                          const std::string& a, const std::string& b);
// Progress in percent of a read at `courant` over [debut, fin] (bytes),
// between 0 and 100; a range of one address is done as soon as it starts.
int ProgressionLecture(int32_t courant, int32_t debut, int32_t fin);
// Applies a restore text to the node's edit buffers: lines split at "|",
// field 1 a variable name or address, field 3 the value; an address with
// "." sets that bit to its value, "0" or "1". Lines whose field 1 names
// nothing, or whose value the variable (or the bit) refuses, are skipped;
// their field 1 is returned.
std::vector<std::string> AppliquerTexteRestauration(TNoeud* noeud, const std::string& texte);
// The node's first page the node may write, or null.
TPage* PageEcrivable(TNoeud* noeud);

class TFHistorique : public TForm, public THistoriqueFenetres {
public:
  TFHistorique(TFPrincipale* principale, std::unique_ptr<TServeurHistorique> serveur);
  ~TFHistorique() override;

  TLabel* Label1;
  TLabel* Label2;
  TProgressBar* ProgressBar;
  TTimer* Timer1;

  std::unique_ptr<TServeurHistorique> Serveur;
  std::string FTexte;  // restore text of the installation being processed
  // Pending installations of a server-driven connection: text and node.
  std::deque<std::pair<std::string, TNoeud*>> FAttente;
  int FMode = 0;
  bool FConnexionSeule = false;
  std::string FNumero;
  bool FPiloteParServeur = false;

  bool AjouterMenuHistorique(TComponent* owner, TNoeud* noeud, TMenuItem* menu, int index) override;
  void VerifierParametres(TNoeud* noeud) override;
  void NoterEcriture(TNoeud* noeud, const std::string& a, const std::string& b) override;
  // The main window's news: a connection ended (null) or a scan ended.
  void Connexion(TKalder* racine);

  // Reads the node's first writable page and hands it to the history with
  // the mode (3: then restore FTexte). False when nothing was queued.
  bool LireParametres(TNoeud* noeud, int mode);
  // Restores the text into the node and writes what changed; false when
  // there was nothing to write.
  bool EcrireTexte(TNoeud* noeud, const std::string& texte);
  void Timer1Timer(TComponent* sender);
  void WndProc(TMessage& message) override;

private:
  // A listing or a write record waiting for its posted message.
  struct TEnvoiEnAttente {
    std::string Adresse, Texte;
    int Mode;
    bool Listing;  // a read's listing: a driven connection goes on after it
  };
  // A connection the history program asked for.
  struct TDemande {
    std::string Numero;
    int Mode;
  };
  // The walk asking each device for its pending texts.
  struct TParcours {
    std::deque<TNoeud*> Restants;
    unsigned Tournee;  // tells a later connection's walk apart
  };
  void FinLecture(TRequete* requete, TNoeud* noeud, int mode);
  void FinEcriture(TRequete* requete, TNoeud* noeud);
  void Progression(TRequete* requete, int32_t debut, int32_t fin);
  std::string Listing(TNoeud* noeud) const;
  void EnvoyerSuivant();
  void InstallationSuivante();
  void Recuperer(TNoeud* noeud);
  void Afficher(const std::string& operation, TNoeud* noeud);
  bool Pilote() const { return FPiloteParServeur && !FConnexionSeule; }
  void Suivante();
  bool Vivant(TNoeud* noeud) const;
  // Nobody works on the line: a request of the history may take it.
  bool Libre() const;
  void Demande(const std::string& numero, int mode);
  // Asks for the pending texts of the devices left, one after another, then
  // starts processing them.
  void Parcourir(TParcours parcours);
  void NombreRecu(TNoeud* noeud, TParcours parcours, const EHistorique* e, int nombre);
  void TexteRecu(TNoeud* noeud, TParcours parcours, const EHistorique* e, const std::string& texte);
  void EchecParcours(const EHistorique& e, TParcours& parcours);
  // A line in the message list and the program's log.
  void Noter(const std::string& ligne, const std::string& detail = "");
  // A failed call: a message box, or memo lines while nobody may answer one.
  void Signaler(const EHistorique& e);

  TFPrincipale* principale_;
  std::deque<TEnvoiEnAttente> envois_;
  std::set<TRequete*> requetes_;
  bool pollEnEchec_ = false;
  std::optional<TDemande> demandeRetenue_;
  // Counts the connections and their ends: an answer for an earlier one is
  // dropped.
  unsigned tournee_ = 0;
};

// The client when the setting "Historique" is on and the history program
// can be reached; null otherwise, without a word.
TFHistorique* CreerHistorique(TFPrincipale* owner);
