#pragma once
// A variable is a named, typed view of some bits inside one page: it turns the
// bits into text for display and text back into bits, checking the access
// rights. Its kind comes from the base letter of its definition line.
#include <bitset>
#include <cstdint>
#include <string>

#include "platform/rtl/StringLists.h"

class TNoeud;
class TPage;
class TListe;
class TMemIniFile;

class TVariable {
public:
  // Finds the last page of the node whose [first, last] bit range holds the
  // address, takes its rights and joins the node's variable list. Without a
  // page the variable stays outside the list and its creator frees it.
  TVariable(TNoeud* noeud, int32_t bitAdresse);
  virtual ~TVariable();  // leaves the node's variable list
  TVariable(const TVariable&) = delete;
  TVariable& operator=(const TVariable&) = delete;

  virtual char Base() const { return 'H'; }
  virtual std::string Nom() const { return {}; }
  virtual int32_t NbBits() const { return 8; }
  virtual std::string BufferVersTexte(const std::string& buffer) const;
  virtual std::string BufferVersAffichage(const std::string& buffer) const;
  virtual std::string TexteVersBuffer(const std::string& texte) const;
  virtual void EcrireDefinition(TMemIniFile& ini) const {}

  int32_t NbOctets() const { return (NbBits() - 1) / 8 + 1; }
  bool Lisible() const;
  bool Modifiable() const;
  bool ModifiableLouM() const;
  std::string GetBuffer() const;
  void SetBuffer(const std::string& buffer);
  std::string GetTexte() const;
  void SetTexte(const std::string& texte);
  // Whether the variable holds what the text means: the bits SetTexte would
  // store for it are those last read. False when the variable cannot be read
  // or its address is not served; a refused text raises as SetTexte does.
  // Nothing is written.
  bool Vaut(const std::string& texte) const;
  std::string GetAffichage() const;
  bool EstNulle() const;
  std::string AdresseTexte() const;

  uint8_t Droits = 0;
  TPage* Page = nullptr;
  int32_t BitAdresse;
  TNoeud* Noeud;

protected:
  // A variable with no address and no page yet (the default variable).
  explicit TVariable(TNoeud* noeud);
  // Finds the page and rights for BitAdresse (joining the node's list when found).
  void Placer(int32_t bitAdresse);
  // Copies the buffer's bits into the page's edit buffer; the buffer is
  // converted before anything changes, so a refusal leaves all as it was.
  void Stocker(const std::string& buffer);
};

// The common part of a definition line "address=name,bits,base(picture),rights".
class TCustomVariable : public TVariable {
public:
  TCustomVariable(TNoeud* noeud, const std::string& ligne);

  char Base() const override { return BaseLettre; }
  std::string Nom() const override { return NomVariable; }
  int32_t NbBits() const override { return Bits; }

  char BaseLettre = 'H';
  std::string NomVariable;
  int32_t Bits = 8;

protected:
  // For the default variable, which has no definition line.
  explicit TCustomVariable(TNoeud* noeud);
  std::string Image;          // the picture between parentheses
  std::string DroitsTexte;    // the rights field, as written
  // The definition line written back: address key and value.
  void EcrireLigne(TMemIniFile& ini, const std::string& image) const;
};

class TVariableDecimal : public TCustomVariable {
public:
  TVariableDecimal(TNoeud* noeud, const std::string& ligne);
  std::string BufferVersTexte(const std::string& buffer) const override;
  std::string BufferVersAffichage(const std::string& buffer) const override;
  std::string TexteVersBuffer(const std::string& texte) const override;
  void EcrireDefinition(TMemIniFile& ini) const override;

  TListe* Liste = nullptr;
  bool Signe = false;
  std::string Prefixe;
  std::string Suffixe;
  int NbEntiers = 1;
  int NbDecimales = 0;
};

class TVariableHexa : public TCustomVariable {
public:
  TVariableHexa(TNoeud* noeud, const std::string& ligne);
  std::string BufferVersTexte(const std::string& buffer) const override;
  std::string BufferVersAffichage(const std::string& buffer) const override;
  std::string TexteVersBuffer(const std::string& texte) const override;
  void EcrireDefinition(TMemIniFile& ini) const override;

  TListe* Liste = nullptr;
  int NbChiffres = 2;
  std::string ImageHexa;

protected:
  // For the default variable, which has no definition line.
  explicit TVariableHexa(TNoeud* noeud);
  // For a line whose picture is not a hex picture (a bit field's names).
  struct SansImage {};
  TVariableHexa(TNoeud* noeud, const std::string& ligne, SansImage);
};

class TVariableBinaire : public TVariableHexa {
public:
  TVariableBinaire(TNoeud* noeud, const std::string& ligne);
  std::string BufferVersTexte(const std::string& buffer) const override;
  std::string BufferVersAffichage(const std::string& buffer) const override;
  std::string TexteVersBuffer(const std::string& texte) const override;
  void EcrireDefinition(TMemIniFile& ini) const override;

  TStringList Noms;            // name of bit k at index k
  std::bitset<256> Nommes;     // bit k was named in the definition
};

class TVariableChaine : public TCustomVariable {
public:
  TVariableChaine(TNoeud* noeud, const std::string& ligne);
  std::string BufferVersTexte(const std::string& buffer) const override;
  std::string TexteVersBuffer(const std::string& texte) const override;
  void EcrireDefinition(TMemIniFile& ini) const override;
};

class TVariableTelephone : public TCustomVariable {
public:
  TVariableTelephone(TNoeud* noeud, const std::string& ligne);
  std::string BufferVersTexte(const std::string& buffer) const override;
  std::string TexteVersBuffer(const std::string& texte) const override;
  void EcrireDefinition(TMemIniFile& ini) const override;

  int NbChiffres = 0;
};

// Every device node's default variable: two hex digits of any byte, re-targeted
// to whatever address a lookup asks for.
class TVariableParDefaut : public TVariableHexa {
public:
  explicit TVariableParDefaut(TNoeud* noeud);
  void SetBitAdresse(int32_t bit);
};

// The variable of a definition line, of the kind its base letter names (the
// first letter of the third comma-separated part). Raises ECreationVariable
// "Base erronée" for any other letter, and what the kind's constructor raises.
TVariable* CreerVariable(TNoeud* noeud, const std::string& ligne);

// One bit from a text typed or read from a file: "0" or "1", blanks around
// it left out. Any other text raises EErreurValeur naming it ("Aucune valeur
// saisie" for a blank one): a bit is never guessed from a text.
bool TexteVersBit(const std::string& texte);

// The value list a decimal or hexadecimal variable shows its labels from;
// null for any other variable or one without a list.
TListe* ListeDeValeurs(const TVariable* variable);

// A text chosen for a variable with a value list, as the grid's list editor
// takes it: one of the list's labels or the value of one of its lines, as
// the variable reads it ("001" is "1"). Any other text raises EErreurValeur
// naming it, or what the variable raises for it. Parameter files and
// scripts keep taking any value the variable holds: a saved file may hold
// one read from a device.
void ExigerValeurDeLaListe(const TVariable& variable, const std::string& texte);
