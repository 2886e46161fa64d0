#pragma once
// Parameter files (".par" for a parameter page, ".var" for a variable page):
// the text image of one page of one node, as the grid window saves it, writes
// it back into a device and compares it after the write. No window here: the
// grid window and automation call this.
//
// Format: ";" + node name + " (" + page name + ")", ";#Version 2", then the
// node's listing of the page, one "address|name|value|type" line per address,
// fields padded to 8, 12, 30 and 3 characters. Lines end with CR LF; the text
// is Windows-1252 (what the Windows program reads), UTF-8 only when a text has
// no Windows-1252 byte.
#include <string>
#include <vector>

#include "platform/rtl/Exceptions.h"

class TNoeud;
class TPage;

// A parameter file cannot be written, or its header names no page of the node.
class EFichierParametres : public Exception {
public:
  using Exception::Exception;
};

// What a page is saved as: ".par" and "Fichiers de paramètres" for a page
// writable in either access mode, ".var" and "Fichiers de variables" else.
struct TGenreFichier {
  std::string Extension;
  std::string Description;
};
TGenreFichier GenreFichier(const TPage& page);

// The node's listing of the page (bit option `binaire`), one line per
// address: the file without its two header lines, what a print shows. The
// page's values are taken as they are: read the page first.
std::vector<std::string> ListeFichierParametres(TNoeud& noeud, TPage& page, bool binaire);
// The file's bytes for a page: header and listing.
std::string TexteFichierParametres(TNoeud& noeud, TPage& page, bool binaire);

// Writes the file whole or not at all (temporary file, then rename). An empty
// name or a failed write raises EFichierParametres with the reason.
void SauverFichierParametres(const std::string& nomFichier, TNoeud& noeud, TPage& page, bool binaire);

// The file's lines (ended by LF or CR LF), decoded to the program's text,
// without line ends: line n of an editor is element n - 1.
std::vector<std::string> LignesFichierParametres(const std::string& octets);
// Reads the file's lines; EFichierParametres when it cannot be read.
std::vector<std::string> ChargerFichierParametres(const std::string& nomFichier);

// The header line ";node (page)". Names may themselves hold "(": the page
// name is taken from the last "(".
struct TEnteteFichier {
  bool Valide = false;
  std::string Noeud;
  std::string Page;
};
TEnteteFichier LireEntete(const std::string& ligne);
// The node's page the file's first line names (any case, as page names are
// kept upper-case); EFichierParametres naming it when the node has none.
TPage* PageDuFichier(TNoeud& noeud, const std::vector<std::string>& lignes);

// One row of the page as the grid shows it (its binary variables expanded):
// address text, name with its marker ("+", "-", " " for a bit, "" for a free
// byte) and type text.
struct TRangee {
  std::string Adresse;
  std::string Nom;
  std::string Type;
  bool EstBit() const { return Type == "B1"; }
};

// The rows a file's lines are matched against, with the grid's value access.
// The grid window builds it from its own rows; `TRangeesPage(noeud, page)`
// builds the same rows from the node's expanded listing.
class TRangeesPage {
public:
  TRangeesPage(TNoeud& noeud, TPage& page);
  TRangeesPage(TNoeud& noeud, TPage& page, std::vector<TRangee> rangees);

  // The row's value: a bit from the read buffer, else the raw text for a
  // free byte or a binary variable, the display text otherwise.
  std::string LireValeur(int rangee) const;
  // A bit row sets its bit ("0" or "1", anything else raises) in the edit
  // buffer; any other row goes through the node's text conversion (which
  // may raise).
  void EcrireValeur(int rangee, const std::string& valeur);
  // The row of the line's address and type from `depuis` on; -1 when none.
  // Bit lines match by bit address, since the listing writes bit 0 without
  // ".0" while the grid's bit-0 row carries it.
  int Chercher(const std::string& adresse, const std::string& type, int depuis) const;
  // Whether the row holds what a file's value means: a bit row "0" or "1"
  // (blanks aside), any other row through its variable's conversion of the
  // text (grouping of a telephone number, case of hex digits, a label...).
  // A text the variable refuses is held by no row. Nothing is written.
  bool Tient(int rangee, const std::string& valeur) const;

  TNoeud& Noeud;
  TPage& Page;
  std::vector<TRangee> Rangees;
};

// Applies the file's lines (all of them, from the file's first; the leading
// ";" lines skipped) to the page. Every line is checked first: when one does
// not split into four fields, the result lists message 134 for each such
// line, numbered as an editor numbers the file's lines, and nothing is
// applied. When a value is refused while applying, the page's edit buffer is
// put back from its read buffer, nothing stays edited and the result holds
// the reason. Empty result: the file was applied whole.
std::string LireFichier(TRangeesPage& rangees, const std::vector<std::string>& lignes);

// After the page was written and read back: message 135 for each line whose
// row does not hold what its value means (`TRangeesPage::Tient`), one per
// line, with the value as the file writes it and as the device shows it.
// Empty: no difference.
std::string VerifierFichier(TRangeesPage& rangees, const std::vector<std::string>& lignes);

// Puts the page's edit buffer back from its read buffer and clears the node's
// edited flag: what any abort of a file transfer leaves.
void AnnulerEdition(TNoeud& noeud, TPage& page);
