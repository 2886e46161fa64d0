#pragma once
// The two long page operations of the grid window, as state machines that
// advance only on request completions: reading a whole page (before a save
// or a print) and writing a parameter file into a page with a read-back
// check. No window here: the grid window shows the texts and the progress
// (`OnChangement`) in its transfer dialog and turns the end (`OnFin`) into
// its messages.
//
// A transfer always reads the page first, "Tout" as well as "Différences":
// the file need not describe every byte, and the bytes it leaves out must go
// back to the device as the device has them, never as a stale edit buffer.
// Then the file is checked and applied (nothing applied when a line is bad),
// written (only the changed bytes with `Differences`, every byte else) and
// read back and compared. Any abort, cancel included, puts the edit buffer
// back from the read buffer.
//
// Usage: construct, set the callbacks, `Demarrer()`; `Annuler()` stops it.
// `OnFin` is called once, last: the object may be deleted inside it.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/rtl/Components.h"
#include "windows/FichiersParametres.h"

class TNoeud;
class TPage;
class TRequete;
class TRequeteLecture;
class TCustomNoeud;

// The error kind at the end (the object's `Tag`).
enum TErreurTransfert : int {
  etAucune = 0,
  etLecture = 1,      // a read failed: message 132
  etEcriture = 2,     // the write failed: message 131
  etDifferences = 3,  // the read-back differs from the file: `Erreurs` lists it
  etFichier = 4,      // the file is malformed or a value refused: `Erreurs`
};

// The end (`ResultatModal`): 0 running or not started.
constexpr int mrTransfertOk = 1;
constexpr int mrTransfertAnnule = 2;
constexpr int mrTransfertAbandon = 3;

class TFGrilleTransfert : public TComponent {
public:
  // Page-read mode: the whole page is read (`Impression`: for printing).
  TFGrilleTransfert(TComponent* owner, TNoeud& noeud, TPage& page, bool impression = false);
  // Transfer mode: the file's `lignes` into the page, matched against
  // `rangees` (the grid's rows, or `TRangeesPage(noeud, page)`).
  TFGrilleTransfert(TComponent* owner, const TRangeesPage& rangees, std::vector<std::string> lignes,
                    bool differences);
  ~TFGrilleTransfert() override;

  void Demarrer();
  // Drops the pending request and resets the edit buffer; ends with
  // mrTransfertAnnule. Bytes already sent by a write cannot be taken back:
  // a cancel before the write step leaves the device untouched.
  void Annuler();

  // Bar position for a request at bit `position` of [premier, dernier],
  // mapped onto [base, base + etendue] and kept there (a one-byte range
  // has no width to divide by).
  static int Progression(int32_t position, int32_t premier, int32_t dernier, int base, int etendue);

  bool ModeLecture = false;
  bool ModeTransfert = false;
  bool Differences = false;
  bool Impression = false;
  // The steps of a transfer (a read alone is in epLectureInitiale until its end).
  enum TEtapeTransfert {
    epPasCommence,       // not started
    epLectureInitiale,   // the page is read: the edit buffer gets the device's bytes
    epFichierApplique,   // the file goes on top of them
    epEcritureFichier,   // the page is written
    epRelecture,         // read back and compared with the file
  };
  TEtapeTransfert Etat = epPasCommence;
  int ResultatModal = 0;
  // Error kind (TErreurTransfert) is kept in `Tag`.
  std::string Erreurs;
  std::string Titre;   // the dialog's caption (message 124 or 125)
  std::string Texte;   // the step text (messages 127 to 130)
  int Position = 0;    // 0-100
  // True when the node went away under the transfer (disconnect): nothing
  // of it may be touched any more.
  bool NoeudPerdu = false;

  std::function<void(TFGrilleTransfert*)> OnChangement;  // text or bar moved
  std::function<void(TFGrilleTransfert*)> OnActivite;    // an answer arrived
  std::function<void(TFGrilleTransfert*)> OnFin;

private:
  void Lire();
  void Ecrire();
  void Etape(TCustomNoeud* noeud, TRequete* requete);
  void EtapeLecture(bool ok);
  void EtapeTransfert(bool ok);
  void Progres(TRequete* requete);
  void Finir(int resultat);
  void Liberer();
  void Changer();

  TNoeud& noeud_;
  TPage& page_;
  std::unique_ptr<TRangeesPage> rangees_;
  std::vector<std::string> lignes_;
  TRequeteLecture* requete_ = nullptr;
  bool fini_ = false;
};
