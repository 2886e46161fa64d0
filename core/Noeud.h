#pragma once
// The node of a device whose memory the system knows: pages, variables and
// value lists built from the definition file its identification selects.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/KqdFiles.h"
#include "core/Noeuds.h"
#include "platform/rtl/StringLists.h"

class TPage;
class TVariable;
class TVariableParDefaut;
class TListe;

class TNoeud : public TCustomNoeud {
public:
  TNoeud(TComponent* owner, TCustomNoeud* parent, const std::string& nom, int32_t adresse);
  ~TNoeud() override;
  // Loads the definitions and queues the identification-word read.
  void Initialiser() override;

  // Finds the definition file of the node's identification and loads it.
  virtual void ChargerDefinitions();
  // Builds the pages, variables and value lists of a definition file already
  // read; errors go to the root's error list.
  void ChargerDefinition(std::unique_ptr<TKqdFile> definition);
  virtual void CalculerAdresseAffichee();

  // A variable by name (any case) or, for a key starting with a digit, by the
  // address of one of its bits; null when none (a key that is no address
  // included).
  TVariable* TrouverVariable(const std::string& cle);
  // Through the variable named or, for an address, the default variable;
  // EVariableAbsent otherwise.
  std::string LireTexte(const std::string& cle);
  std::string LireAffichage(const std::string& cle);
  std::string LireBuffer(const std::string& cle);
  void EcrireTexte(const std::string& cle, const std::string& texte);
  // TVariable::Vaut of the variable named or, for an address, the default
  // variable: whether the device's value read is what the text means.
  bool Vaut(const std::string& cle, const std::string& texte);
  void EcrireBuffer(const std::string& cle, const std::string& buffer);

  int NbPages() const { return int(Pages.size()); }
  TPage* Page(int index) const { return Pages.at(size_t(index)); }
  int NbVariables() const { return int(Variables.size()); }
  TVariable* Variable(int index) const { return Variables.at(size_t(index)); }
  TStringList& Hints();
  void Lister(TStringList& liste, int32_t debut, int32_t fin, bool developper);
  // Callback of the identification-word read; kinds that share the word
  // with another node extend it.
  virtual void IdentificationLue(TCustomNoeud* noeud, TRequete* requete);

  // The value list of that name, made empty and added when missing.
  TListe* Liste(const std::string& nom);

  std::string Defaut;
  std::vector<TListe*> Listes;
  std::vector<TVariable*> Variables;
  bool EcrAdr16 = false;
  bool Reinit = false;
  std::vector<TPage*> Pages;
  std::string Texte;
  std::unique_ptr<TKqdFile> Definition;
  TVariableParDefaut* VariableParDefaut = nullptr;
  std::string Identification;
  std::unique_ptr<TStringList> ListeHints;
  std::string TypeNoeud;
  std::string AdresseAffichee;

private:
  TVariable* VariableOuAdresse(const std::string& cle);
};
