#pragma once
// The sends kept for the separate history program: what was handed over
// (EnvoyerParametres) and not yet answered, in the user's data folder, so
// that neither a quit nor a kill loses it.
//
// A file of kept sends is held by one copy of the program at a time, through
// a lock on a file beside it (flock on "<file>.verrou", held for as long as
// the copy holds its sends): each kept send goes from one copy only, and no
// copy writes or removes another's. A copy takes the first file free
// ("HistoriqueEnAttente.txt", then "HistoriqueEnAttente.2.txt", ...) and
// takes over the sends of the other free ones, left by copies that ended or
// were killed. Lock files stay: removing one another copy may have open
// would let two copies hold the same file.
//
// Read line by line: the readable sends go, the unreadable lines alone are
// set aside byte for byte (".illisible", never over an earlier one). CR LF
// reads as LF; a last line without its line end is read like the others.
//
// User-interface thread only; no Qt.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// What EnvoyerParametres hands over: a listing or a write record.
struct TEnvoiHistorique {
  std::string Adresse;
  std::string Texte;
  int Mode = 0;
  bool operator==(const TEnvoiHistorique&) const = default;
};

// The text of a file of kept sends (pure): one send a line, the mode, then
// the address and the text in double quotes (QuoteText), separated by blanks.
std::string TexteEnvoisConserves(const std::vector<TEnvoiHistorique>& envois);

struct TLectureEnvois {
  std::vector<TEnvoiHistorique> Envois;
  std::string Illisible;  // the unreadable lines, as they were, line ends included
  int LignesIllisibles = 0;
  bool operator==(const TLectureEnvois&) const = default;
};
// Reads such a text (pure); blank lines are no sends.
TLectureEnvois LireEnvoisConserves(std::string_view texte);

class TEnvoisConserves {
public:
  // French lines for the message list.
  using TAvis = std::function<void(const std::string& ligne)>;

  // Takes the first free file named after `fichier` and the other free ones
  // that hold sends; `avis` hears what could not be done.
  TEnvoisConserves(std::string fichier, TAvis avis);
  ~TEnvoisConserves();
  TEnvoisConserves(const TEnvoisConserves&) = delete;
  TEnvoisConserves& operator=(const TEnvoisConserves&) = delete;

  // The file it holds; empty when it holds none (the folder cannot take
  // one): the sends then live in memory only.
  const std::string& Fichier() const { return fichier_; }
  // The sends the files it took hold, oldest first, their unreadable lines
  // set aside.
  std::vector<TEnvoiHistorique> Lire();
  // The file holds these, whole; none: no file. The files taken over go once
  // their sends are written. False (told) when the file cannot be written.
  bool Ecrire(const std::vector<TEnvoiHistorique>& envois);

private:
  struct TTenu {
    std::string Fichier;
    int Verrou;
  };
  std::vector<TEnvoiHistorique> LireFichier(const std::string& fichier);
  void MettreDeCote(const std::string& fichier, std::string_view illisible, int lignes, const std::string& raison);
  void Dire(const std::string& ligne) const;

  std::string fichier_;
  TAvis avis_;
  std::vector<TTenu> tenus_;  // its own first, then those taken over
  bool reprisEcrits_ = false;
};
