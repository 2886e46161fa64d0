#pragma once
// The index behind the quick parameter search: one entry per variable of
// each indexed definition file and one per named bit of a bit field, found
// by the words of their description (accents and case folded), by name or
// by device type. Pure: the files are read by the caller.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TMemIniFile;
class TStringList;

// Upper case, French accents taken off ("Tempé" -> "TEMPE"); UTF-8 in and out.
std::string Plier(std::string_view texte);
// The keyword field folded and cut at blanks, at most ten words.
std::vector<std::string> MotsCles(std::string_view champ);

struct TEntreeParametre {
  std::string Nom;
  std::string Adresse;      // "F802"; "F802.3" for a bit or a variable inside a byte
  std::string Commentaire;  // the hint text
  std::string Recherche;    // the folded comment
  std::string Format;       // empty when it names a label list
  int Type = 0;             // index into the device types
  char Base = 0;            // D, H, B, S, T
  int32_t Octet = 0;
  bool Selection = false;
};

struct TTypeAppareil {
  std::string Cle;    // the type key, as indexed
  std::string Texte;  // "KEY (TEXT)", upper case
  // Bit address of the parameter zone; none when the file has no writable variable.
  std::optional<int32_t> Base;
};

// What a search found: the parameter and the device type it belongs to,
// handed around by value.
struct TParametreTrouve {
  std::string TypeNoeud;
  std::string Nom;
  std::string Adresse;
};

class TIndexParametres {
public:
  // Indexes one definition file under its type key; false (nothing done)
  // when that key is already indexed. `hints` is a "name=text" list.
  bool Indexer(const std::string& cle, const TMemIniFile& definition, const TStringList& hints);
  // Both sort orders; call once after the last Indexer.
  void Trier();

  struct TResultat {
    int Nombre = 0;
    std::vector<std::string> Noms;   // in name order, consecutive repeats once
    std::vector<std::string> Types;  // in type order, likewise
    int Unique = -1;                 // the entry when exactly one was selected
  };
  // Selects the entries whose folded comment holds every keyword, whose name
  // equals `nom` (when given, case ignored) and whose device type text equals
  // `type` (when given, case ignored).
  TResultat Chercher(std::string_view motsCles, std::string_view nom, std::string_view type);

  // The address counted from the file's parameter zone ("" when the file has
  // none); a bit keeps its bit part.
  std::string AdresseJov(const TEntreeParametre& e) const;
  TParametreTrouve Trouve(int entree) const;

  const std::vector<TEntreeParametre>& Entrees() const { return entrees_; }
  const std::vector<TTypeAppareil>& Types() const { return types_; }

private:
  std::vector<TEntreeParametre> entrees_;
  std::vector<TTypeAppareil> types_;
  std::vector<int> parNom_, parType_;
};
