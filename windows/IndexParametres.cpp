/*
 * Builds a searchable index from definition files. Indexer parses each "Variables" line into one
 * entry, plus one entry per named bit of a 'B' field. Each entry records its device type by index
 * and finds its help text in the hints list. Trier builds two index permutations, by name and by
 * type text. Chercher marks matches in each entry's Selection flag and reads those flags back
 * through both orders. AdresseJov and Trouve translate a chosen entry for the windows.
 */
#include "windows/IndexParametres.h"

#include <algorithm>
#include <numeric>
#include <unordered_map>

#include "core/Utils.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/StringLists.h"
#include "platform/rtl/Text.h"

namespace {

// The accented capitals of French (two bytes of UTF-8) and their letter.
struct TPli {
  const char* Accent;
  char Lettre;
};
// Only these two-byte sequences are replaced; any other byte is copied unchanged, including the
// second byte of an unlisted sequence.
constexpr TPli PLIS[] = {
    {"À", 'A'}, {"Â", 'A'}, {"Ä", 'A'}, {"Ç", 'C'}, {"É", 'E'}, {"È", 'E'}, {"Ê", 'E'}, {"Ë", 'E'},
    {"Î", 'I'}, {"Ï", 'I'}, {"Ô", 'O'}, {"Ö", 'O'}, {"Ù", 'U'}, {"Û", 'U'}, {"Ü", 'U'},
};

// The parts of a definition line "name,bits,base(picture),rights".
struct TLigneVariable {
  std::string Nom;
  int Bits = 8;
  char Base = 'H';
  std::string Format;  // between the parentheses
  std::string Droits;
};

// Example: "Temp, 16, D(0.0), RW" gives Nom "Temp", Bits 16, Base 'D', Format "0.0" and Droits
// "RW". A missing or non-numeric bit count falls back to 8, and a missing base to 'H'.
TLigneVariable AnalyserLigne(const std::string& valeur) {
  TLigneVariable l;
  size_t v1 = valeur.find(',');
  l.Nom = Trim(valeur.substr(0, v1));
  if (v1 == std::string::npos) return l;
  size_t v2 = valeur.find(',', v1 + 1);
  l.Bits = StrToIntDef(Trim(valeur.substr(v1 + 1, v2 == std::string::npos ? v2 : v2 - v1 - 1)), 8);
  if (v2 == std::string::npos) return l;
  std::string reste = TrimLeft(valeur.substr(v2 + 1));
  if (reste.empty()) return l;
  l.Base = char(toupper(uint8_t(reste[0])));
  size_t fin = 1;
  if (reste.size() > 1 && reste[1] == '(') {
    size_t ferme = reste.find(')', 2);
    l.Format = reste.substr(2, ferme == std::string::npos ? ferme : ferme - 2);
    // Without a closing parenthesis the format runs to the end, and no rights can follow it.
    fin = ferme == std::string::npos ? reste.size() : ferme + 1;
  }
  size_t virgule = reste.find(',', fin);
  if (virgule != std::string::npos) l.Droits = Trim(reste.substr(virgule + 1));
  return l;
}

struct TPageDefinition {
  int32_t Premier, Dernier;
  uint8_t Droits = 0;
};

std::vector<TPageDefinition> Pages(const TMemIniFile& definition) {
  std::vector<TPageDefinition> pages;
  TStringList lignes;
  // Each value is "first,last[,rights]"; a line with fewer than two fields is skipped.
  definition.ReadSectionValues("Pages", lignes);
  for (int i = 0; i < lignes.Count(); ++i) {
    std::vector<std::string> champs = SplitString(lignes.ValueFromIndex(i), ',');
    if (champs.size() < 2) continue;
    try {
      // Adding 7 turns the last byte into its last bit, so the page covers every bit of that byte.
      TPageDefinition p{TexteVersAdresse("0" + Trim(champs[0])), TexteVersAdresse("0" + Trim(champs[1])) + 7, 0};
      if (champs.size() > 2) TexteVersDroits(Trim(champs[2]), p.Droits);
      pages.push_back(p);
    } catch (const std::exception&) {
      // a page line the node would refuse: no rights from it
    }
  }
  return pages;
}

// Whether the variable's rights, its page's modified by its own, allow a write.
bool Ecrivable(const std::vector<TPageDefinition>& pages, int32_t bit, const std::string& droitsVariable) {
  const TPageDefinition* page = nullptr;
  for (const auto& p : pages)
    if (bit >= p.Premier && bit <= p.Dernier) page = &p;  // the last page holding it
  if (!page) return false;
  uint8_t droits = page->Droits;
  // The variable's rights text changes the page's rights in place; a variable outside every page
  // is never writable.
  if (!droitsVariable.empty()) TexteVersDroits(droitsVariable, droits);
  return droits & DROIT_W;
}

// Masked to 16 bits, so an address always gives exactly four hex digits.
std::string Hex4(int32_t octet) { return IntToHex(uint32_t(octet) & 0xFFFF, 4); }

}  // namespace

std::string Plier(std::string_view texte) {
  const std::string capitales = UpperCase(texte);
  const std::string_view t = capitales;
  std::string r;
  r.reserve(t.size());
  for (size_t i = 0; i < t.size(); ++i) {
    // A byte of 0x80 or above starts a possible two-byte accent only when a second byte follows
    // it.
    if (uint8_t(t[i]) >= 0x80 && i + 1 < t.size()) {
      const TPli* pli =
          std::find_if(std::begin(PLIS), std::end(PLIS), [&](const TPli& p) { return t.substr(i, 2) == p.Accent; });
      if (pli != std::end(PLIS)) {
        r += pli->Lettre;
        ++i;
        continue;
      }
    }
    r += t[i];
  }
  return r;
}

std::vector<std::string> MotsCles(std::string_view champ) {
  std::vector<std::string> mots;
  std::string plie = Plier(champ);
  size_t i = 0;
  // Words beyond the tenth are dropped; runs of blanks give no empty words.
  while (mots.size() < 10) {
    i = plie.find_first_not_of(' ', i);
    if (i == std::string::npos) break;
    size_t fin = plie.find(' ', i);
    mots.push_back(plie.substr(i, fin == std::string::npos ? fin : fin - i));
    i = fin;
  }
  return mots;
}

bool TIndexParametres::Indexer(const std::string& cle, const TMemIniFile& definition, const TStringList& hints) {
  std::string cleMaj = UpperCase(cle);
  // A key already indexed, in any case, leaves the index unchanged.
  if (std::any_of(types_.begin(), types_.end(), [&](const TTypeAppareil& t) { return UpperCase(t.Cle) == cleMaj; }))
    return false;
  TTypeAppareil type{cle, UpperCase(cle + " (" + definition.ReadString("Kalder", "Texte", "") + ")"), std::nullopt};
  // Some controllers number their parameters from a fixed point of their memory.
  if (cleMaj == "QX29") type.Base = -2048;
  else if (cleMaj == "QX58") type.Base = 8192;
  else if (cleMaj == "QX86") type.Base = -10240;
  // The index this type will have once it is pushed at the end, so every entry can name it now.
  const int numero = int(types_.size());
  std::vector<TPageDefinition> pages = Pages(definition);
  // Looked up once per entry: a map, not a walk through the list each time.
  std::unordered_map<std::string, std::string> aides;
  // For a hint name that appears twice, emplace keeps the first text.
  for (int i = 0; i < hints.Count(); ++i) aides.emplace(UpperCase(Trim(hints.Names(i))), hints.ValueFromIndex(i));
  auto aide = [&](const std::string& nom) {
    auto it = aides.find(UpperCase(nom));
    return it == aides.end() ? std::string() : it->second;
  };

  TStringList lignes;
  definition.ReadSectionValues("Variables", lignes);
  for (int i = 0; i < lignes.Count(); ++i) {
    int32_t bit;
    try {
      // An unparsable key skips the whole line.
      bit = TexteVersAdresse("0" + Trim(lignes.Names(i)));
    } catch (const std::exception&) {
      continue;  // the node refuses such a line too
    }
    TLigneVariable l = AnalyserLigne(lignes.ValueFromIndex(i));
    if (l.Nom.empty()) continue;
    // Without a fixed base, the first writable variable's bit becomes the zone start.
    if (!type.Base && Ecrivable(pages, bit, l.Droits)) type.Base = bit;
    TEntreeParametre e;
    e.Nom = l.Nom;
    e.Octet = bit / 8;
    // A variable inside a byte keeps its bit, so that it is found again.
    e.Adresse = Hex4(e.Octet) + (bit % 8 ? "." + std::to_string(bit % 8) : std::string());
    e.Base = l.Base;
    // A format that starts with '@' is dropped, so only a picture or bit names remain.
    e.Format = !l.Format.empty() && l.Format[0] == '@' ? std::string() : l.Format;
    e.Commentaire = aide(l.Nom);
    e.Recherche = Plier(e.Commentaire);
    e.Type = numero;
    entrees_.push_back(e);
    if (l.Base != 'B' || l.Format.empty()) continue;
    // Bit names run from the highest bit down to bit 0.
    std::vector<std::string> noms = SplitString(l.Format, ',');
    int nb = std::min<int>(int(noms.size()), 8);
    for (int p = 0; p < nb; ++p) {
      std::string nom = Trim(noms[size_t(p)]);
      // The first name is the highest bit. With "A,B,C", A is bit+2, B is bit+1 and C is bit
      // itself.
      int rang = int(noms.size()) - 1 - p;
      if (nom.empty() || rang >= 8) continue;
      int32_t b = bit + rang;
      TEntreeParametre eb;
      eb.Nom = nom;
      eb.Octet = b / 8;
      eb.Adresse = Hex4(b / 8) + "." + std::to_string(b % 8);
      eb.Base = 'B';
      eb.Commentaire = aide(nom);
      eb.Recherche = Plier(eb.Commentaire);
      eb.Type = numero;
      entrees_.push_back(eb);
    }
  }
  types_.push_back(type);
  return true;
}

void TIndexParametres::Trier() {
  // Both vectors hold indexes into entrees_, not copies. The stable sorts keep indexing order
  // among equal keys.
  parNom_.resize(entrees_.size());
  std::iota(parNom_.begin(), parNom_.end(), 0);
  parType_ = parNom_;
  std::stable_sort(parNom_.begin(), parNom_.end(),
                   [this](int a, int b) { return CompareText(entrees_[size_t(a)].Nom, entrees_[size_t(b)].Nom) < 0; });
  std::stable_sort(parType_.begin(), parType_.end(), [this](int a, int b) {
    return types_[size_t(entrees_[size_t(a)].Type)].Texte < types_[size_t(entrees_[size_t(b)].Type)].Texte;
  });
}

TIndexParametres::TResultat TIndexParametres::Chercher(std::string_view motsCles, std::string_view nom,
                                                       std::string_view type) {
  // Entries added since the last sort make the sizes differ, so the orders are rebuilt first.
  if (parNom_.size() != entrees_.size()) Trier();
  std::vector<std::string> mots = MotsCles(motsCles);
  std::string nomMaj = UpperCase(Trim(nom)), typeMaj = UpperCase(Trim(type));
  TResultat r;
  for (size_t i = 0; i < entrees_.size(); ++i) {
    TEntreeParametre& e = entrees_[i];
    // With no keywords, all_of is true, so only the name and type filters select.
    e.Selection = std::all_of(mots.begin(), mots.end(),
                              [&](const std::string& m) { return e.Recherche.find(m) != std::string::npos; }) &&
                  (nomMaj.empty() || UpperCase(e.Nom) == nomMaj) &&
                  (typeMaj.empty() || types_[size_t(e.Type)].Texte == typeMaj);
    if (!e.Selection) continue;
    ++r.Nombre;
    // The first match records its index; any later match resets Unique to -1.
    r.Unique = r.Nombre == 1 ? int(i) : -1;
  }
  for (int i : parNom_) {
    const TEntreeParametre& e = entrees_[size_t(i)];
    // Equal names sit next to each other in name order, so comparing with the last pushed name
    // removes repeats.
    if (e.Selection && (r.Noms.empty() || r.Noms.back() != e.Nom)) r.Noms.push_back(e.Nom);
  }
  for (int i : parType_) {
    const TEntreeParametre& e = entrees_[size_t(i)];
    const std::string& t = types_[size_t(e.Type)].Texte;
    if (e.Selection && (r.Types.empty() || r.Types.back() != t)) r.Types.push_back(t);
  }
  return r;
}

std::string TIndexParametres::AdresseJov(const TEntreeParametre& e) const {
  const TTypeAppareil& t = types_.at(size_t(e.Type));
  // An empty optional means the file had no writable variable and no fixed base.
  if (!t.Base) return {};
  int32_t relative = TexteVersAdresse("0" + e.Adresse) - *t.Base;
  // An entry below the zone start gets "-" rather than a negative address.
  if (relative < 0) return "-";  // before the parameter zone
  std::string a = AdresseVersTexte(relative);
  // A bit entry keeps a bit part even when its relative address text comes out without one.
  if (e.Adresse.find('.') != std::string::npos && a.find('.') == std::string::npos) a += ".0";
  return a;
}

TParametreTrouve TIndexParametres::Trouve(int entree) const {
  // at() throws for an entry or type index out of range.
  const TEntreeParametre& e = entrees_.at(size_t(entree));
  return {types_.at(size_t(e.Type)).Cle, e.Nom, e.Adresse};
}
