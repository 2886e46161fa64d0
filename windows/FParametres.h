#pragma once
// The quick parameter search: a tool window that finds a device parameter
// by words of its description, its name or its device type across the
// definition files of the installation (or of one device tree), and sends
// the one found to the window that opened it (WM_MONTRER_VARIABLE).
#include <optional>
#include <string>

#include "platform/forms/Forms.h"
#include "windows/IndexParametres.h"

class TComboBox;
class TEdit;
class TLabel;
class TPanel;
class TSpeedButton;
class TCustomNoeud;
class TNoeud;

// Brings a parameter into view; LParam names a parameter left in the
// mailbox below (the search window may be gone when it arrives).
constexpr UINT WM_MONTRER_VARIABLE = WM_USER + 258;

// The found parameter travels by value: DeposerParametre keeps a copy and
// gives the number to post; RetirerParametre takes it back once.
LPARAM DeposerParametre(const TParametreTrouve& parametre);
std::optional<TParametreTrouve> RetirerParametre(LPARAM numero);
// Posts WM_MONTRER_VARIABLE with a copy of the parameter to a window.
void EnvoyerParametre(HWND fenetre, const TParametreTrouve& parametre);

class TFParametre : public TForm {
public:
  explicit TFParametre(TComponent* owner);
  ~TFParametre() override;

  // The index over every definition file named in section "Fichiers" of the
  // settings file `config` (files in its folder), or over one device tree.
  void IndexerFichiers(const std::string& config);
  void IndexerArbre(TCustomNoeud* noeud);
  void Chercher();
  void Effacer();
  void Atteindre();

  TIndexParametres Index;
  std::optional<TParametreTrouve> Trouve;

  TLabel* Label1;
  TComboBox* CBCarte;
  TLabel* Label2;
  TComboBox* CBNom;
  TLabel* Label5;
  TEdit* EDMotsCles;
  TLabel* LbResultat;
  TLabel* lAdrPC;
  TPanel* PAdrPC;
  TLabel* lAdrJov;
  TPanel* PAdrJov;
  TLabel* lCommentaire;
  TPanel* PComment;
  TSpeedButton* btChercher;
  TSpeedButton* btEffacer;
  TSpeedButton* btAtteindre;
  TPanel* PInitialisation;

private:
  void MontrerDetails(bool montrer);
  int hauteurRecherche_ = 0;
};

// The search window now open (at most one), or null.
TFParametre* RechercheParametres();
// Replaces the open search window by a new one owned by `owner`, indexed
// over `noeud`'s tree, or over every definition file (`config` the settings
// file) when `noeud` is null, and searched once.
TFParametre* AfficherRechercheParametres(TCustomNoeud* noeud, TForm* owner, const std::string& config);
