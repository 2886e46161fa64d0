#pragma once
// The supervision of lift controllers that answer text commands: one on the
// serial line itself, those behind the PC bus board (one per bus station)
// and those behind the remote concentrator. Each lift reads its
// configuration once, then polls its status back to back (the next command
// leaves when the answer is in), reads fire floors and start counters, and
// sends calls and forbidden-floor changes. All requests go through the node
// tree; user-interface thread only.
#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/forms/StdCtrls.h"
#include "platform/rtl/StringLists.h"
#include "supervision/DecodeursSerie.h"
#include "supervision/Superviseurs.h"

class TCustomNoeud;
class TNoeud;
class TRequete;
class TTimer;
class TSuperviseurSerie;

// Lift option bits.
constexpr uint32_t oaEtat = 1, oaRelais = 4, oaDemarrages = 8, oaFeux = 16;

// Whether a node is a lift controller: types ZRN and ZRW, identifications
// QX73 and QX58, or a device with a page at byte 0xE000.
bool EstControleurAscenseur(const TCustomNoeud* noeud);

class TAscenseurSerie : public TAscenseur {
public:
  // `noeud` may be null: a lift that is only listened to.
  TAscenseurSerie(TSuperviseurSerie* superviseur, TNoeud* noeud, int numero);
  ~TAscenseurSerie() override;

  virtual void LireEtat();
  virtual void LireDemarrages();
  virtual void EcrireInterdits();
  virtual void SetOptions(uint32_t bits);
  // The controller's parameter bytes as hexadecimal text ("" for family Z).
  virtual void LireMemoire(std::string& texte);
  virtual void EnvoyerAppel(bool coteA, int etage);
  void EnvoyerAppelPalier(int etage, bool montee);
  void MouvementChange() override;
  // Queues the configuration read.
  void LireConfiguration();
  // Draws the lift as no longer answering.
  void AfficherDeconnecte();
  // Draws a record once the panel is displayed, else only keeps it.
  void Dessiner(const TEtatAscenseur& etat);
  // The fault hint follows a new fault code.
  void NoterDefaut(uint32_t avant, uint32_t apres);

  TSuperviseurSerie* SuperviseurSerie;
  TNoeud* Noeud;
  // Status commands go here: the module's node for a sub-module, else the node.
  TCustomNoeud* File;
  std::string Identification;
  TFamille Famille;
  bool Zrn = false;
  bool FaceAppel = false;
  uint32_t OptionsAsc = 0;
  bool Configure = false;
  bool FeuxLus = false;
  bool UnEtageEnFeu = false;
  TEtatAscenseur Precedent;
  TEnsembleEtages AppelsA, AppelsB;
  bool EcritureEnAttente = false;
  int DecompteFeux = 0;
  int NbErreurs = 0;
  std::string DernierTexte;
  std::string Indice;
  // The top floor the controller reported, when it had to be clamped.
  int HautSignale = -1;

protected:
  // Queues a request made for this lift, remembering it in `attente`.
  void Envoyer(TRequete*& attente, TRequete* requete, TCustomNoeud* noeud);
  // Frees a request once ended and forgets it.
  void Finir(TRequete*& attente, TRequete* requete);

private:
  void EtatRecu(TRequete* requete);
  void ConfigurationLue(TRequete* requete);
  void FeuxRecus(TRequete* requete);
  void DemarragesLus(TRequete* requete);
  void EcritureFinie(TRequete* requete);
  void RelectureFinie(TRequete* requete);
  std::optional<uint8_t> Octet(int32_t adresse) const;
  std::string Octets(TPlage plage) const;

  TRequete* etat_ = nullptr;
  TRequete* configuration_ = nullptr;
  TRequete* feux_ = nullptr;
  TRequete* demarrages_ = nullptr;
  TRequete* ecriture_ = nullptr;
  bool feuxEchoues_ = false;
};

// A lift behind a PC bus station: also polls its station's relays and inputs.
class TAscenseurBus : public TAscenseurSerie {
public:
  using TAscenseurSerie::TAscenseurSerie;
  ~TAscenseurBus() override;
  void LireEtat() override;
  int HauteurEntete() const override;
  void ConstruireEtiquettes(int& y) override;
  void DetruireEtiquettes() override;
  // What the relay poll answered (exactly one byte).
  void RelaisRecus(const std::string& octets);

  bool Relais1 = false, Relais2 = false;
  bool Entree1 = false, Entree2 = false;
  bool RelaisClique = false;
  int DecompteRelais = 0;
  TLabel* lbRelais[4] = {};

private:
  void Colorer();
  TRequete* relais_ = nullptr;
};

// A lift behind the remote concentrator, with its "Reset" label.
class TAscenseurQuorvane : public TAscenseurSerie {
public:
  using TAscenseurSerie::TAscenseurSerie;
  int HauteurEntete() const override;
  void ConstruireEtiquettes(int& y) override;
  void DetruireEtiquettes() override;
  TLabel* lbReset = nullptr;
};

// The diagnostics box of a bus link: a cell per station, the bus load, the
// last lift that answered and the frames per second.
class TDiagBus : public TGroupBox {
public:
  static constexpr int COLONNES = 4;
  static constexpr int LIGNES = 13;  // 49 stations
  TDiagBus(TComponent* owner, TSuperviseurSerie* superviseur);
  void RemplirGrille(int premiere, int derniere);
  void SurTimer();
  std::string Cellule(int station) const;
  TEdit* edDialogue;
  TEdit* edTrames;
  TPanel* pnCharge;
  TPaintBox* Grille;
  TTimer* Timer;

private:
  void PeindreGrille();
  TSuperviseurSerie* superviseur_;
  std::array<std::string, COLONNES * LIGNES> cellules_;
  int seuil_ = -1;
  int decompteSilence_ = 10;
};

// The diagnostics box of the remote concentrator link.
class TDiagQuorvane : public TGroupBox {
public:
  TDiagQuorvane(TComponent* owner, TSuperviseurSerie* superviseur);
  TEdit* edDialogue;
  TEdit* edTrames;
  TTimer* Timer;

private:
  TSuperviseurSerie* superviseur_;
};

class TSuperviseurSerie : public TSuperviseur {
public:
  explicit TSuperviseurSerie(TComponent* owner);

  void AppelCabine(TAscenseur*& ascenseur, bool coteA, int etage) override;
  void BasculerInterdiction(TMultiplex*& groupe, int etage) override;
  void SetOptions(uint32_t options) override;
  void AppelPalier(TMultiplex*& groupe, bool coteA, int etage, bool montee) override;
  virtual void Attacher(TCustomNoeud* lien);
  virtual void SetLibellesRelais(const std::string& r1, const std::string& r2, const std::string& e1,
                                 const std::string& e2);
  // A status answer came in from that lift.
  void CompterTrame(TAscenseurSerie* ascenseur);
  // Every lift has read its configuration.
  virtual void ConfigurationLue(TAscenseurSerie* ascenseur);
  // Reads the fault list of the link's configuration.
  void LireDefauts(TCustomNoeud* lien);
  // The caption shown for a relay or input (the text after the first "&").
  std::string LibelleRelais(int i) const;
  std::string TexteDefaut(uint32_t defaut) const;

  TCustomNoeud* Lien = nullptr;
  TStringList Defauts;
  int CompteurTrames = 0;
  int DernierAscenseur = -1;
  TGroupBox* Diag = nullptr;
  std::string LibellesRelais[4] = {"Relais1", "Relais2", "Entree1", "Entree2"};
  std::function<void(TAscenseurSerie* ascenseur)> OnParametresLus;
  std::function<void(TAscenseurSerie* ascenseur)> OnTrame;

private:
  void Ajouter(TAscenseurSerie* ascenseur);
};
