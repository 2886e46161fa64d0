#pragma once
// A page is a range of device memory with access rights and two copies of its
// content: the values last read and the values being edited. A value list maps
// raw values to labels.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/rtl/StringLists.h"

class TNoeud;
class TMemIniFile;

class TPage {
public:
  // A name starting with "%" is looked up in section "Fiches" of the root's
  // configuration file. The two byte-bit addresses may come in either order.
  TPage(TNoeud* noeud, const std::string& nom, int32_t adr1, int32_t adr2, uint8_t droits);

  // Bit within the page and the nbBits from it too (up to DernierBit + 7).
  bool Contient(int32_t bit, int32_t nbBits) const;
  bool GetBit(int32_t bit) const;            // from Lecture
  void SetBit(int32_t bit, bool valeur);     // in Edition; marks the node modified
  uint8_t GetOctet(int32_t bit) const;       // from Edition
  void SetOctet(int32_t bit, uint8_t octet); // into Lecture and Edition (read data)
  bool Modifiable() const;                   // write right in the node's mode
  bool Ecrivable(int32_t bit) const;         // within the page and its mask byte set
  void CalculerMasque();
  int NbOctets() const { return int(Lecture.size()); }

  TNoeud* Noeud;
  std::string Masque;
  std::string Nom;
  int32_t PremierBit;
  int32_t DernierBit;
  uint8_t Droits;
  std::string Lecture;
  std::string Edition;
};

// Lines "value=label" from section "@" + Nom of the definition file, then of
// the configuration file.
class TListe : public TStringList {
public:
  explicit TListe(const std::string& nom) : Nom(nom) {}

  void Charger(TMemIniFile* definition, TMemIniFile* config);
  // The label of the line whose value is exactly `valeur`; "" when absent.
  std::string Libelle(const std::string& valeur) const;
  // The value of the first line whose label is `libelle` (any case); "" when absent.
  std::string ValeurDe(const std::string& libelle) const;
  // The labels in line order, built on first use.
  const std::vector<std::string>& Libelles();

  std::string Nom;

private:
  std::vector<std::string> libelles_;
  bool libellesFaits_ = false;
};
