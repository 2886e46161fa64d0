#pragma once
// The windows of the modules: TFBix (Bix family), TFConc (concentrator) and
// TFOrlu (Orlu family). On top of their bound controls they show the
// device's identity and clock, read its event and demand logs on request,
// and (Bix, Orlu) acknowledge an alarm and run a voice test; the Orlu
// window also resets the cabinet and opens the door.
#include <cstdint>
#include <optional>
#include <set>
#include <string>

#include "core/Requetes.h"
#include "windows/DatesModules.h"
#include "windows/KalderForms.h"

class TBitBtn;
class TButton;
class TCheckBox;
class TLabel;
class TPageControl;
class TPanel;
class TStringGrid;
class TTabSheet;

// What differs between the module windows (byte addresses).
struct TAdressesModule {
  int32_t Horloge;       // second, minute, hour, day, week from here on
  int32_t Statut;        // the key button's status byte; -1: none
  int32_t Evenements;    // event records of 8 bytes
  int NbEvenements;
  int32_t Demandes;      // 32 demand counters; -1: none
  int32_t JournalDebut;  // the logs, read on request
  int32_t JournalFin;
};
constexpr int32_t ADRESSE_IDENTITE = 0xF900;

// "F9 00 12 AB": the identity bytes.
std::string TexteIdentite(const std::string& octets);
// The device clock from its bytes second, minute, hour, day (plain), week;
// none when a byte is missing or no BCD.
std::optional<TDateHeure> HorlogeModule(const std::string& octets, TDateHeure maintenant);

// One row of the event grid, from the record's first four bytes and its
// display text. With `relatif` the date is moved by the gap between the
// device clock and the PC's. What is missing (a short text, a byte that is
// no BCD) leaves its column empty or "?".
struct TLigneEvenement {
  std::string Date, Boucles, Position;
};
TLigneEvenement LigneEvenement(const std::string& octets, const std::string& affichage, TDateHeure maintenant,
                               std::optional<TDateHeure> horloge, bool relatif);

// The key button is offered when none of the bits 0xE9 of the status byte
// is set and no acknowledge runs.
bool ClefDisponible(std::optional<uint8_t> statut, bool acquittementEnCours);

class TFModule : public TKalderForm {
public:
  ~TFModule() override;

  void btActualiserClick();
  void PagesChange();
  void cbDateRelClick();
  void btClefClick();
  void bbNtest10Click();

  TPageControl* Pages;
  TTabSheet* pgTSV;
  TTabSheet* pStat;
  TStringGrid* SgEve;
  TStringGrid* SgDem = nullptr;
  TPanel* pLectureEnCours;
  TButton* btActualiser;
  TCheckBox* cbDateRel;
  TPanel* DATE;
  TPanel* Date2;
  TPanel* CENTRALE;
  TButton* btClef = nullptr;
  TLabel* lbFormatJournal = nullptr;
  TBitBtn* bbNtest10 = nullptr;
  TLabel* lbTestPho = nullptr;
  TLabel* lbStop = nullptr;

  std::optional<TDateHeure> HorlogeAppareil;
  bool LectureEnCours = true;  // until the logs were read once
  TDateHeure Echeance = 0;     // end of the running acknowledge; 0: none
  bool TestClique = false;
  // The PC's clock; tests set their own.
  std::function<TDateHeure()> Horloge = Maintenant;
  const TAdressesModule Adresses;

protected:
  TFModule(TComponent* owner, const std::string& formulaire, const TAdressesModule& adresses);
  // The acknowledge's writes, and their undo (also when the window closes:
  // the device must not stay in the acknowledge state).
  virtual void Acquitter() = 0;
  virtual void Defaire(TComponent* proprietaire) = 0;
  // Undoes a running acknowledge now; called by each window's destructor.
  void DefaireAvantFermeture();
  // The variable's text set into the edit buffer; false when the node has
  // no variable there or refuses the value.
  bool Poser(TNoeud* noeud, const std::string& adresse, const std::string& texte);
  // Queues a write of the edited bytes [premier, dernier] of a node; without
  // `fin` it frees itself once done.
  TRequete* Ecrire(TNoeud* noeud, int32_t premier, int32_t dernier, bool seulementModifies,
                   TComponent* proprietaire, TRequeteTerminee fin = nullptr);
  // A request whose completion calls back into this window: released with it.
  void Suivre(TRequete* requete) { enCours_.insert(requete); }
  void Oublier(TRequete* requete) { enCours_.erase(requete); }
  // A byte as last read; none outside the node's pages.
  std::optional<uint8_t> Octet(TNoeud* noeud, int32_t adresse) const;
  std::string Octets(int32_t debut, int nombre) const;
  void Statut(const std::string& texte);

private:
  void Recenser(std::vector<std::string>& ram);
  void Rafraichi();
  void RemplirGrilles();
  void ReponseJournaux(TCustomNoeud* noeud, TRequete* requete);
  TRequete* journaux_ = nullptr;
  std::set<TRequete*> enCours_;
};

class TFBix : public TFModule {
public:
  explicit TFBix(TComponent* owner);
  ~TFBix() override;
  uint8_t StatutSauve = 0;

protected:
  void Acquitter() override;
  void Defaire(TComponent* proprietaire) override;
};

class TFConc : public TFModule {
public:
  explicit TFConc(TComponent* owner);

protected:
  void Acquitter() override {}
  void Defaire(TComponent*) override {}
};

class TFOrlu : public TFModule {
public:
  explicit TFOrlu(TComponent* owner);
  ~TFOrlu() override;
  void bbResetArmoireClick();
  void bbOuvPorteClick();
  TBitBtn* bbResetArmoire;
  TBitBtn* bbOuvPorte;

protected:
  void Acquitter() override;
  void Defaire(TComponent* proprietaire) override;

private:
  // The concentrator's first station when the module is behind one.
  TNoeud* Relais() const;
  void EtapeLocale();
  void Commande(const std::string& code, const std::string& nom);
};
