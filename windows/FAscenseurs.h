#pragma once
// The lift controller window: the controller's parameters on many pages,
// its per-floor tables built at opening from one template row (one row per
// floor, each bound to its own address), the floor display codes and
// message lists in combo boxes, and what the controller's version shows.
#include <map>
#include <string>

#include "windows/CodesAscenseur.h"
#include "windows/KalderForms.h"

class TBitBtn;
class TCheckBox;
class TComboBox;
class TImage;
class TLabel;
class TPageControl;
class TPanel;
class TScrollBox;
class TSpinEdit;
class TTabSheet;

class TFAscenseur : public TKalderForm {
public:
  explicit TFAscenseur(TComponent* owner);

  // Reads the version from the node's name, builds the per-floor tables,
  // then binds and polls as any device window.
  void Ouvrir(TNoeud* noeud) override;

  void NIVSUPChange();
  void CacherParametres();
  void DSERVSClick();
  void cbPaysReptChange();
  void cbLangCrepChange();
  // Ticked or not: the script of its binding writes bit 6 into every floor
  // display, each keeping its code. Not before every display has been read:
  // until then the choice waits, and goes at the refresh that has them all.
  void cbDefilantClick();
  // Every floor display of the controller has been read by the window.
  bool AfficheursLus() const;
  void WndProc(TMessage& message) override;
  // A choice of scrolling displays waits for them to be read.
  bool DefilantEnAttente() const { return defilantEnAttente_; }
  // The display choice waiting, if any, cannot go now: it is said.
  void PrendreSaisie() override;
  void TRAPMClick();
  void NBOPERChange();
  void btCopie2Click(TBitBtn* bouton);

  // One per-floor table: its template control and where its entries lie.
  struct TTable {
    const char* Modele;
    bool Bits;         // one bit per floor (else bytes)
    int32_t Base;      // bit address of floor 0's entry
    int Pas;           // bytes between two floors (byte tables)
    bool Compactable;  // four floors per byte when packing is on
    // The high half of each packed byte: bound and shown only with packing.
    bool SeulCompacte = false;
  };
  // A control of a table's row: its floor is kept here, not in its Tag
  // (which holds its binding).
  struct TRangee {
    const TTable* Table;
    int Niveau;
    // Its entry lies beyond its table's variable (packing puts the last
    // floors into the next table): unbound and hidden, never a neighbour's value.
    bool HorsTable = false;
  };
  const TRangee* Rangee(TControl* control) const;
  // The control of a table's row for a floor, or null.
  TControl* Controle(const std::string& modele, int niveau) const;

  TModeleAscenseur Modele;
  std::string NomNoeud;
  TPageControl* PageControl1;
  TSpinEdit* NIVSUP;
  TSpinEdit* NIVINF;
  TSpinEdit* NivConsulte;
  TLabel* lbTempoNiveau;
  TLabel* lbVersion;
  TBitBtn* btReset;
  TComboBox* cbPaysRept;
  TComboBox* cbLangCrep;
  TCheckBox* cbDefilant;
  TComboBox* cbMsgHS;
  TComboBox* cbGroupe;
  TBitBtn* btCopie1;
  TBitBtn* btCopie2;
  TCheckBox* cbCompacte;
  TScrollBox* sbEtages;
  TPanel* PnRept;
  TPanel* PnPortes;
  TPanel* PnAppels;
  TImage* imPalM;
  TImage* imPalD;
  TCheckBox* BLOCAG;
  TCheckBox* DPLX;
  TCheckBox* APCL;
  TCheckBox* DSERVS;
  TCheckBox* TRAPM;
  TLabel* UTPRAU;
  TLabel* UTPRAU2;
  TSpinEdit* NBOPER;
  TComboBox* NIVRAU;  // a level of the lift, 0 to its top floor
  TTabSheet* tsOper1;
  TTabSheet* tsOper2;
  TTabSheet* tsGroupe;

private:
  void Configurer();
  void ConstruireTables(TNoeud* noeud);
  bool DansTable(const TTable& table, const std::string& adresse, TNoeud* noeud) const;
  void Disposer();
  void RelierBits();
  // NIVRAU's levels for the top floor as it is now, `montre` chosen.
  void ProposerNiveaux(const std::string& montre);
  void Rafraichi();
  void AfficherTexte(TControl* control, std::string& texte);
  void ValiderTexte(TControl* control, std::string& texte);
  std::map<TControl*, TRangee> rangees_;
  bool premierRafraichissement_ = true;
  bool defilantEnAttente_ = false;
  int hauteurRangee_ = 25;  // the template panel's height
};
