/*
 * Builds, saves, loads and checks the text image of one page of one node. Saving puts two header
 * lines before the node's listing of the page, converts the text to Windows-1252 when every
 * character fits, and writes the file atomically. Loading decodes and splits the bytes into lines,
 * and the header picks the page. LireFichier and VerifierFichier then match each data line against
 * the rows of a TRangeesPage by address and type. Each search starts at the row the previous line
 * matched, so lines are taken in the page's row order. Messages are joined with "\r".
 */
#include "windows/FichiersParametres.h"

#include "core/Variables.h"

#include "core/Noeud.h"
#include "core/Pages.h"
#include "core/Traductions.h"
#include "core/Utils.h"
#include "platform/rtl/Encoding.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/StringLists.h"
#include "platform/rtl/Text.h"

namespace {

// Translation section for every text this file shows.
constexpr std::string_view kSection = "FichiersParametres";

std::string Texte(std::string_view cle, std::string_view defaut) { return TraduireTexte(kSection, cle, defaut); }

// The Windows program reads its own code page; a text it has no byte for is
// kept in UTF-8 rather than lost.
std::string VersOctets(const std::string& texte) {
  std::string octets;
  // The whole text falls back to UTF-8 when any one character has no Windows-1252 byte; characters
  // are never mixed.
  return Utf8ToCp1252(texte, octets) ? octets : texte;
}

// Each message is added with a trailing "\r"; this drops the last one so the result ends with
// text. An empty string stays empty.
std::string SansCRFinal(std::string texte) {
  if (!texte.empty() && texte.back() == '\r') texte.pop_back();
  return texte;
}

// A line cut into its four right-trimmed fields; false when it has not four.
bool Decouper(const std::string& ligne, std::vector<std::string>& champs) {
  // A value holding '|' splits into more than four fields, and its line is refused. Only the right
  // side is trimmed: leading blanks stay.
  champs = SplitString(ligne, '|');
  if (champs.size() != 4) return false;
  for (auto& c : champs) c = TrimRight(c);
  return true;
}

// Skips the leading ";" lines, so both header lines go. An empty line ends the skip, as does the
// first line not starting with ";".
size_t PremiereLigneUtile(const std::vector<std::string>& lignes) {
  size_t i = 0;
  while (i < lignes.size() && !lignes[i].empty() && lignes[i][0] == ';') ++i;
  return i;
}

struct TLigneLue {
  std::vector<std::string> Champs;
  // The line as an editor shows it, so that a technician lands on it: every
  // line of the file counted from 1, header and comments included.
  int Numero;
};

// The lines after the header, each split; those that do not split go to
// `erreurs` as message 134.
std::vector<TLigneLue> Analyser(const std::vector<std::string>& lignes, std::string& erreurs) {
  std::vector<TLigneLue> lues;
  for (size_t i = PremiereLigneUtile(lignes); i < lignes.size(); ++i) {
    TLigneLue l{{}, int(i) + 1};
    if (!Decouper(lignes[i], l.Champs)) {
      // A bad line does not stop the scan, so every bad line gets its own message.
      erreurs += Format(MessageTraduit(134), {int64_t(l.Numero)}) + "\r";
      continue;
    }
    lues.push_back(std::move(l));
  }
  return lues;
}

// Every page is scanned and the last one holding the bit wins; null when no page holds it.
TPage* PageDuBit(TNoeud& noeud, int32_t bit) {
  TPage* page = nullptr;
  for (int i = 0; i < noeud.NbPages(); ++i)
    if (noeud.Page(i)->Contient(bit, 1)) page = noeud.Page(i);
  return page;
}

}  // namespace

TGenreFichier GenreFichier(const TPage& page) {
  if (page.Droits & (DROIT_LW | DROIT_MW)) return {".par", Texte("Parametres", "Fichiers de paramètres")};
  return {".var", Texte("Variables", "Fichiers de variables")};
}

std::vector<std::string> ListeFichierParametres(TNoeud& noeud, TPage& page, bool binaire) {
  TStringList liste;
  // The page's whole bit range; `binaire` chooses the bit option of the listing.
  noeud.Lister(liste, page.PremierBit, page.DernierBit, binaire);
  std::vector<std::string> lignes;
  for (int i = 0; i < liste.Count(); ++i) lignes.push_back(liste[i]);
  return lignes;
}

std::string TexteFichierParametres(TNoeud& noeud, TPage& page, bool binaire) {
  // For node "N1" and page "P" the text starts ";N1 (P)\r\n;#Version 2\r\n". Conversion applies to
  // the whole text, header included.
  std::string texte = ";" + noeud.Nom + " (" + page.Nom + ")\r\n;#Version 2\r\n";
  for (const std::string& ligne : ListeFichierParametres(noeud, page, binaire)) texte += ligne + "\r\n";
  return VersOctets(texte);
}

void SauverFichierParametres(const std::string& nomFichier, TNoeud& noeud, TPage& page, bool binaire) {
  if (nomFichier.empty()) throw EFichierParametres(Texte("NomVide", "Aucun nom de fichier n'est donné"));
  std::string octets = TexteFichierParametres(noeud, page, binaire);
  try {
    // Only file errors are turned into EFichierParametres, keeping their message; other exceptions
    // pass through unchanged.
    WriteFileAtomic(nomFichier, octets);
  } catch (const EFileError& e) {
    throw EFichierParametres(e.Message());
  }
}

std::vector<std::string> LignesFichierParametres(const std::string& octets) {
  std::string texte = DecodeText(octets).Text;
  std::vector<std::string> lignes;
  size_t debut = 0;
  // A final LF adds no empty last line: "a\r\nb\n" gives ["a","b"], "a\n\nb" gives ["a","","b"],
  // and an empty text gives no lines.
  while (debut < texte.size()) {
    size_t fin = texte.find('\n', debut);
    if (fin == std::string::npos) fin = texte.size();
    std::string ligne = texte.substr(debut, fin - debut);
    if (!ligne.empty() && ligne.back() == '\r') ligne.pop_back();
    lignes.push_back(std::move(ligne));
    debut = fin + 1;
  }
  return lignes;
}

std::vector<std::string> ChargerFichierParametres(const std::string& nomFichier) {
  if (nomFichier.empty()) throw EFichierParametres(Texte("NomVide", "Aucun nom de fichier n'est donné"));
  auto octets = ReadFileBytes(nomFichier);
  // An empty result means the file could not be read; message 0 is shown with the file name.
  if (!octets) throw EFichierParametres(Format(MessageTraduit(0), {nomFichier}));
  return LignesFichierParametres(*octets);
}

TEnteteFichier LireEntete(const std::string& ligne) {
  TEnteteFichier e;
  std::string l = TrimRight(ligne);
  size_t ouvrante = l.rfind('(');
  // After the right trim, the line must start with ";", end with ")" and hold a "(" past the first
  // character. For ";ASC 1 (PAGE A)" this gives node "ASC 1" and page "PAGE A".
  if (l.size() < 2 || l[0] != ';' || l.back() != ')' || ouvrante == std::string::npos || ouvrante == 0) return e;
  e.Noeud = TrimRight(l.substr(1, ouvrante - 1));
  e.Page = l.substr(ouvrante + 1, l.size() - ouvrante - 2);
  e.Valide = true;
  return e;
}

TPage* PageDuFichier(TNoeud& noeud, const std::vector<std::string>& lignes) {
  TEnteteFichier e = lignes.empty() ? TEnteteFichier{} : LireEntete(lignes[0]);
  if (!e.Valide) throw EFichierParametres(Format(MessageTraduit(134), {int64_t(1)}));
  for (int i = 0; i < noeud.NbPages(); ++i)
    if (SameText(noeud.Page(i)->Nom, e.Page)) return noeud.Page(i);
  throw EFichierParametres(Format(Texte("PageInconnue", "La page \"%s\" n'existe pas dans %s"), {e.Page, noeud.Nom}));
}

TRangeesPage::TRangeesPage(TNoeud& noeud, TPage& page, std::vector<TRangee> rangees)
    : Noeud(noeud), Page(page), Rangees(std::move(rangees)) {}

TRangeesPage::TRangeesPage(TNoeud& noeud, TPage& page) : Noeud(noeud), Page(page) {
  TStringList liste;
  // Expanded listing (`binaire` true), so bit rows appear. Address and type are trimmed on both
  // sides. The name keeps its leading character so the marker stays first. Lines without four
  // fields give no row.
  noeud.Lister(liste, page.PremierBit, page.DernierBit, true);
  std::vector<std::string> champs;
  for (int i = 0; i < liste.Count(); ++i)
    if (Decouper(liste[i], champs)) Rangees.push_back({Trim(champs[0]), champs[1], Trim(champs[3])});
}

std::string TRangeesPage::LireValeur(int rangee) const {
  // at() raises for a row index out of range.
  const TRangee& r = Rangees.at(size_t(rangee));
  if (r.EstBit()) {
    int32_t bit = TexteVersAdresse(r.Adresse);
    TPage* page = PageDuBit(Noeud, bit);
    // The bit comes from the last page holding it; "0" when no page does.
    return page && page->GetBit(bit) ? "1" : "0";
  }
  if (r.Nom.empty() || r.Nom[0] == '+' || r.Nom[0] == '-') return Noeud.LireTexte(r.Adresse);
  return Noeud.LireAffichage(r.Adresse);
}

void TRangeesPage::EcrireValeur(int rangee, const std::string& valeur) {
  const TRangee& r = Rangees.at(size_t(rangee));
  // A page is saved whole, read-only values included (free bytes of a
  // read-only page too): those are not the file's to change, and refusing
  // them would refuse every saved page.
  TVariable* v = Noeud.TrouverVariable(r.Adresse);
  // A variable decides through its own Modifiable. Without one, a bit row passes and any other row
  // follows the page. A skipped value returns quietly, and LireFichier counts it as applied.
  if (v ? !v->Modifiable() : !r.EstBit() && !Page.Modifiable()) return;
  if (r.EstBit()) {
    int32_t bit = TexteVersAdresse(r.Adresse);
    // A bit no page holds is skipped. TexteVersBit is only reached, and can only raise, when a
    // page exists.
    if (TPage* page = PageDuBit(Noeud, bit)) page->SetBit(bit, TexteVersBit(valeur));
    return;
  }
  Noeud.EcrireTexte(r.Adresse, valeur);
}

int TRangeesPage::Chercher(const std::string& adresse, const std::string& type, int depuis) const {
  bool bit = type == "B1";
  int32_t numero = 0;
  if (bit) {
    // An address text that does not parse matches nothing. A row whose own address does not parse
    // never equals `numero`.
    std::optional<int32_t> a = AdresseDuTexte(adresse);
    if (!a) return -1;
    numero = *a;
  }
  // `depuis` is inclusive: two lines with the same address and type both match the same row.
  for (int i = depuis; i < int(Rangees.size()); ++i) {
    const TRangee& r = Rangees[size_t(i)];
    if (r.Type != type) continue;
    if (bit ? AdresseDuTexte(r.Adresse) == numero : r.Adresse == adresse) return i;
  }
  return -1;
}

bool TRangeesPage::Tient(int rangee, const std::string& valeur) const {
  const TRangee& r = Rangees.at(size_t(rangee));
  try {
    // A bit row holds the value when the file's bit equals the bit now read.
    if (r.EstBit()) return TexteVersBit(valeur) == (LireValeur(rangee) == "1");
    return Noeud.Vaut(r.Adresse, valeur);
  } catch (const Exception&) {
    return false;  // a refused text means no value: the device cannot hold it
  }
}

void AnnulerEdition(TNoeud& noeud, TPage& page) {
  page.Edition = page.Lecture;
  noeud.Modifie = false;
}

std::string LireFichier(TRangeesPage& rangees, const std::vector<std::string>& lignes) {
  std::string erreurs;
  std::vector<TLigneLue> lues = Analyser(lignes, erreurs);
  // A bad line leaves the whole file unapplied: half a file in a lift
  // controller is worse than none.
  if (!erreurs.empty()) return SansCRFinal(erreurs);
  // Each match becomes the start of the next search. With rows A, B, C, a file listing B then A
  // never finds A, and that line is skipped.
  int depuis = 0;
  for (const TLigneLue& l : lues) {
    const auto& c = l.Champs;
    int r = rangees.Chercher(c[0], c[3], depuis);
    // A line whose address and type match no row is skipped without a message.
    if (r < 0) continue;
    // An empty value is only written for types starting with "B" or "S". For other types, an empty
    // value leaves the row as it is.
    if (!c[2].empty() || (!c[3].empty() && (c[3][0] == 'B' || c[3][0] == 'S'))) {
      try {
        rangees.EcrireValeur(r, c[2]);
      } catch (const std::exception& e) {
        // This undoes the lines already applied too: they only ever reached the edit buffer.
        AnnulerEdition(rangees.Noeud, rangees.Page);
        // Message 134 with the editor line number, then "\r" and the exception's text.
        return Format(MessageTraduit(134), {int64_t(l.Numero)}) + "\r" + e.what();
      }
    }
    depuis = r;
  }
  return {};
}

std::string VerifierFichier(TRangeesPage& rangees, const std::vector<std::string>& lignes) {
  std::string erreurs, ignorees;
  // Lines that do not split are dropped here: the messages go to `ignorees` and are never
  // returned.
  std::vector<TLigneLue> lues = Analyser(lignes, ignorees);
  int depuis = 0;
  for (const TLigneLue& l : lues) {
    const auto& c = l.Champs;
    int r = rangees.Chercher(c[0], c[3], depuis);
    if (r < 0) continue;
    depuis = r;
    // When the file's name field starts with "+", the device value is taken as display text, not
    // as the raw text LireValeur gives for such a row.
    std::string lue = !c[1].empty() && c[1][0] == '+' ? rangees.Noeud.LireAffichage(rangees.Rangees[size_t(r)].Adresse)
                                                       : rangees.LireValeur(r);
    // Plain text equality is tried first; Tient is only asked about values that differ.
    if (lue != c[2] && !rangees.Tient(r, c[2]))
      erreurs += Format(MessageTraduit(135), {c[0], c[1], c[2], rangees.LireValeur(r)}) + "\r";
  }
  return SansCRFinal(erreurs);
}
