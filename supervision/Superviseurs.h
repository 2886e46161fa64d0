#pragma once
// The supervision panel: every lift of an installation as a column (the
// shaft with the car at its floor, the car keypads, mask and floor-label
// columns, a header of state labels), lifts gathered in groups that share
// their landing keypads and forbidden/fire column. A lift draws itself from
// a state record (Afficher), repainting only what changed; keypad clicks
// become call and interdiction requests, which the feeders override to send
// commands. User-interface thread only.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/forms/ExtCtrls.h"
#include "platform/forms/StdCtrls.h"
#include "supervision/DessinSuperviseur.h"
#include "supervision/EtatsAscenseur.h"
#include "supervision/ImagesSuperviseur.h"

class TSuperviseur;
class TMultiplex;
class TAscenseur;

// The panel's option word.
constexpr uint32_t opIndicateurs = 0x1, opNiveau = 0x2, opMode = 0x4, opDemarrages = 0x8, opAltitude = 0x10,
                   opNumeros = 0x20, opLibelles = 0x40, opMasques = 0x80, opClicPalier = 0x100,
                   opClicCabine = 0x200, opEntete = 0x400, opRelais = 0x800, opAntiRebond = 0x1000,
                   opInterdits = 0x2000, opColonneInterdits = 0x4000, opBasculeRelais = 0x8000, opFeux = 0x10000,
                   opIndicateurs2 = 0x20000;
constexpr int MARGE = 5;

// A column of 16 x 16 buttons, one per floor, drawn by one control. A
// button's value is its floor number (1..n), negative for a down button.
class TClavier : public TGraphicControl {
public:
  struct TBouton {
    int Valeur;
    TRect R;
  };
  explicit TClavier(TComponent* owner);
  void Ajouter(int valeur, int x, int y);
  // Repaints the button(s) of that value.
  void Redessiner(int valeur);
  void RedessinerEtage(int etage);  // both directions of a floor (0-based)
  const std::vector<TBouton>& Boutons() const { return boutons_; }
  // The value of the button under a point, or 0.
  int BoutonEn(int x, int y) const;

  std::function<TImageSuperviseur(int valeur, bool enfonce)> Image;
  std::function<void(int valeur, TMouseButton bouton, TShiftState shift)> OnBouton;
  // The button shown pressed until the mouse is released (0: none).
  int Enfonce = 0;

protected:
  void Paint() override;

private:
  std::vector<TBouton> boutons_;
};

class TAscenseur : public TBackPanel {
public:
  TAscenseur(TSuperviseur* superviseur);
  ~TAscenseur() override;

  // Lays the column out for its group: the header over `hauteurEntete`,
  // then the floor rows of the group, and draws the record it holds.
  void Construire(int hauteurEntete, int nbEtagesGroupe);
  // The header height this lift needs under the panel's options.
  virtual int HauteurEntete() const;
  // Draws a record, repainting only what differs from the last one drawn.
  void Afficher(const TEtatAscenseur& etat);
  virtual void ConstruireEtiquettes(int& y);
  virtual void DetruireEtiquettes();
  virtual void MouvementChange();
  void AppliquerConfiguration(const TParametresAscenseur& config);

  // The top of floor row `etage` (0-based) in the column.
  int HautEtage(int etage) const;
  // Shows the car state label with the fault hint.
  void SetIndice(const std::string& indice);

  TSuperviseur* Superviseur;
  TMultiplex* Groupe = nullptr;
  int Numero = 0;
  std::string Titre;
  int Cle = 999999999;
  int NumeroGroupe = -1;
  bool Montre = true;
  std::string NomsEtages;
  int NbEtages = 0;
  int EtageBas = 0;
  int EtageHaut = -1;
  bool DeuxFaces = false;
  TParametresAscenseur Config;
  TEnsembleEtages Interdits;
  // The record last drawn.
  TEtatAscenseur Etat;
  TShape* Activite = nullptr;
  // Controls, made by Construire.
  TBevelLabels* Gaine = nullptr;
  TPaintBox* Cabine = nullptr;
  TClavier* ClavierA = nullptr;
  TClavier* ClavierB = nullptr;
  TLabel* lbNiveau = nullptr;
  TPaintBox* pbFleche = nullptr;
  TLabel* lbIndicateurs[6] = {};
  TLabel* lbMode = nullptr;
  TEdit* edDemarrages = nullptr;
  TLabel* lbTitre = nullptr;

protected:
  // Frees every control of the column (Construire makes them again).
  void Vider();
  TLabel* Etiquette(const std::string& texte, int x, int y, int largeur, TColor encre, TColor fond = clNone);

private:
  // The width the header's captions need (a long translated caption of the
  // start count).
  int LargeurLegendes() const;
  void PlacerCabine();
  void AfficherEtat();
  void PeindreFleche();
  TMasqueEtages* Masque(int x, bool colonne1);
  TBevelLabels* Libelles(int x);
  TClavier* ClavierCabine(int x, bool coteA);
  bool toutDessiner_ = false;
  int basEtages_ = 0;
  int nbEtagesGroupe_ = 0;
  int64_t debutInactivite_ = 0;
  std::vector<TMasqueEtages*> masques_;
  std::vector<TControl*> controles_;
};

// A group of lifts: the lifts side by side on one back panel with the
// group's landing keypads, forbidden/fire column and floor numbers.
class TMultiplex : public TBackPanel {
public:
  TMultiplex(TSuperviseur* superviseur, int numero);
  ~TMultiplex() override;

  void Construire();
  // Landing sets from the lifts; buttons of changed floors repainted.
  void AfficherPaliers();
  void AfficherFeux();
  // The floors every lift of the group has forbidden.
  TEnsembleEtages Interdits() const;
  void SetInterdits(const TEnsembleEtages& interdits);
  void RedessinerInterdits();

  int Numero;
  TSuperviseur* Superviseur;
  std::vector<TAscenseur*> Ascenseurs;
  int NbEtages = 0;
  std::string Titre;
  TEnsembleEtages PalierMonteeA, PalierDescenteA, PalierMonteeB, PalierDescenteB, Feux;
  TEnsembleEtages MonteeA, DescenteA, MonteeB, DescenteB;
  TClavier* PalierA = nullptr;
  TClavier* PalierB = nullptr;
  TClavier* ColonneInterdits = nullptr;
  TLabel* lbTitre = nullptr;

private:
  TClavier* ClavierPalier(int& x, int hauteurEntete, bool coteA);
  TBevelLabels* Numeros(int& x, int hauteurEntete);
  bool DeuxFaces() const;
  TEnsembleEtages interditsAffiches_;
};

using TEvenementAscenseur = std::function<void(TAscenseur* ascenseur)>;

class TSuperviseur : public TPanel {
public:
  explicit TSuperviseur(TComponent* owner);
  ~TSuperviseur() override;

  virtual void AppelCabine(TAscenseur*& ascenseur, bool coteA, int etage);
  virtual void BasculerInterdiction(TMultiplex*& groupe, int etage);
  virtual void SetOptions(uint32_t options);
  virtual void AppelPalier(TMultiplex*& groupe, bool coteA, int etage, bool montee);
  // Builds the groups and lays them out; guarded against re-entry.
  virtual void Arranger();

  void AjouterAscenseur(TAscenseur* ascenseur);
  int NbAscenseurs() const { return int(Ascenseurs.size()); }
  TAscenseur* Ascenseur(int i) const { return Ascenseurs.at(size_t(i)); }
  int NbGroupes() const { return int(Groupes.size()); }
  TMultiplex* Groupe(int i) const { return Groupes.at(size_t(i)); }
  uint32_t Options() const { return options_; }
  bool Affiche() const { return affiche_; }
  bool Arrangeant() const { return arrangeant_; }
  // The state name (translatable) of an index.
  std::string NomMode(uint8_t mode) const;

  std::vector<TAscenseur*> Ascenseurs;
  std::vector<TMultiplex*> Groupes;
  TExScrollBox* Defilement;
  bool SeulementSeuls = false;
  int LargeurVoulue = 0;
  int HauteurVoulue = 0;
  int PeriodeInactiviteMs = 0;
  std::string NomsModes[NB_MODES];
  std::string LibelleDemarrages = "Demarrages";
  std::string LibelleAltitude = "Altitude";
  // Background tiles of the group panels, the lift columns and the strips.
  const TBitmap* Fonds[3] = {};
  TMouseButton DernierBouton = mbLeft;
  TShiftState DernierShift = 0;

  TEvenementAscenseur OnChangementEtat;
  TEvenementAscenseur OnMouvement;
  std::function<void(TAscenseur* ascenseur, TEtatAscenseur& etat)> OnAffichage;
  TEvenementAscenseur OnInactivite;
  std::function<void(TAscenseur*& ascenseur, bool coteA, int etage)> OnAppelCabine;
  std::function<void(TMultiplex*& groupe, bool coteA, int etage, bool montee)> OnAppelPalier;
  std::function<void(TMultiplex*& groupe, int etage)> OnInterdiction;
  std::function<void(int& resultat, int etage)> OnClicEtage;
  std::function<void(TAscenseur*& ascenseur, bool colonne1, int ligne)> OnClicMasque;
  TNotifyEvent OnArranged;

protected:
  void LibererGroupes();

private:
  uint32_t options_ = 0;
  bool arrangeant_ = false;
  bool encore_ = false;
  bool affiche_ = false;
};
