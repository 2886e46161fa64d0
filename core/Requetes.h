#pragma once
// A request is one exchange, or a run of exchanges, with one device over the
// node tree: a framed command in printable text, the answer collected
// character by character, a result code, attempts, two time-outs and a
// completion callback. Requests are released only with LibererRequete.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class TComponent;
class TCustomNoeud;
class TRequete;

constexpr char STX = '\x02';
constexpr char ETX = '\x03';
constexpr char NAK = '\x15';
// An answer longer than this is cut with reDepassement.
constexpr size_t REPONSE_MAX = 10000;

enum TResultatRequete : uint8_t {
  reAucune = 0,        // no error
  reTimeOut1 = 1,      // nothing received in time, or a NAK
  reTimeOut2 = 2,      // the answer stopped between two characters
  reDepassement = 3,   // the answer exceeded REPONSE_MAX characters
  reFormat = 4,        // the decoded answer has the wrong number of bytes
  reNoeudDetruit = 5,  // the node was cancelled
  reDétruit = 6,       // the request itself was destroyed
};

// States of TRequete::Etat.
constexpr uint8_t ETAT_CREE = 0;
constexpr uint8_t ETAT_A_ENVOYER = 1;
constexpr uint8_t ETAT_ENVOYE = 2;
constexpr uint8_t ETAT_TERMINE = 3;

// The bytes an answer's hexadecimal text stands for, its framing (the
// characters below 32 at either end) left out; nullopt when a pair is not
// hexadecimal. With the byte counts the answer may have (`tailles`) the digits
// must be exactly twice one of them: a character lost on a line without a
// checksum must not become a value. Without any, an odd last digit is a
// byte's high half.
std::optional<std::string> DecoderReponse(const std::string& reponse, const std::vector<int32_t>& tailles);

// Called once when the request ends; `noeud` is null when the node was cancelled.
using TRequeteTerminee = std::function<void(TCustomNoeud* noeud, TRequete* requete)>;
using TRequeteProgression = std::function<void(TRequete* requete)>;

class TRequete {
public:
  TRequete(TComponent* owner, const std::string& commande, TRequeteTerminee onTerminee);
  virtual ~TRequete();
  TRequete(const TRequete&) = delete;
  TRequete& operator=(const TRequete&) = delete;

  // Completion step; true when the request is finished.
  virtual bool Traiter(TCustomNoeud* noeud);
  // Collects a chunk of the answer; true when the exchange is over.
  virtual bool Recevoir(TCustomNoeud* source, const std::string& donnees, int erreur);
  // Called when the request is queued.
  virtual void Preparer() {}

  void SetCommande(const std::string& trame);
  // Calls OnTerminee through a copy: the callback may free the request, and
  // with it the function it is running in.
  void Terminee(TCustomNoeud* noeud);
  void SetEtat(uint8_t etat);
  // Part of the answer arrived: the countdown between characters starts over.
  void RelancerDecompte();
  // Whether the time allowed for what is awaited now (the first character,
  // or the next one) has really passed since it started, on the line's clock.
  bool DelaiEcoule(int64_t maintenant) const;
  // The answer decoded from hexadecimal text (cached until the next send);
  // empty when it is damaged (see DecoderReponse).
  const std::string& ReponseBinaire();

  // The node the request belongs to. A node that goes away detaches its
  // requests, so this never points at a freed node.
  TCustomNoeud* Noeud() const { return noeud_; }
  void SetNoeud(TCustomNoeud* noeud);

  bool LibererApres = false;
  bool RienRecu = false;
  TComponent* Owner;
  std::string Commande;
  std::string Reponse;
  std::string ReponseDecodee;
  TResultatRequete Statut = reAucune;
  TRequeteTerminee OnTerminee;
  int32_t TimeOut1 = 0;
  int32_t TimeOut2 = 0;
  int32_t Decompte = 0;
  // When the running countdown started (the frame left, or the last
  // character arrived), in ms on the line's clock.
  int64_t DepartDecompte = 0;
  int32_t Essais = 2;
  // Sent after a write for the device to take it (its re-initialisation):
  // part of the write, it goes on while the line is given up.
  bool SuiteEcriture = false;
  uint8_t Etat = ETAT_CREE;
  int32_t TypeReponse = 0;
  // The number of bytes the answer must decode to, when the request knows
  // it (reads); another count is a format error, the frame is sent again.
  // 0: unknown, no check.
  int32_t NbOctetsAttendus = 0;
  // The counts the answer may have when there are several (a lift's status),
  // checked as NbOctetsAttendus is; empty: no check.
  std::vector<int32_t> TaillesAdmises;

private:
  friend class TCustomNoeud;
  // The counts the decoded answer is held to: NbOctetsAttendus, else TaillesAdmises.
  std::vector<int32_t> TaillesControlees() const;
  TCustomNoeud* noeud_ = nullptr;
};

// The only way to release a request: one waiting for its answer is flagged
// and freed when its exchange ends; any other is freed at once. Null is fine.
void LibererRequete(TRequete* requete);

// A read of the bit range [PremierBit, DernierBit] into the node's pages.
class TRequeteLecture : public TRequete {
public:
  TRequeteLecture(TComponent* owner, TCustomNoeud* noeud, int32_t premierBit, int32_t dernierBit,
                  TRequeteTerminee onTerminee);

  bool Traiter(TCustomNoeud* noeud) override;
  void Preparer() override;
  // Builds the frame for BitCourant, and sets the count of bytes it asks for.
  virtual void FaireCommande();

  int32_t PremierBit;
  int32_t DernierBit;
  int32_t BitCourant = 0;
  TRequeteProgression OnProgression;

protected:
  // The end of Traiter: freed when flagged, next frame, or finished.
  bool Conclure(TCustomNoeud* noeud, bool termine);
  // The request is finished: its state and its callback.
  virtual void Achever(TCustomNoeud* noeud);
};

// A write of the edited bytes of the node's pages in [PremierBit, DernierBit].
class TRequeteEcriture : public TRequeteLecture {
public:
  TRequeteEcriture(TComponent* owner, TCustomNoeud* noeud, int32_t premierBit, int32_t dernierBit,
                   bool seulementModifies, TRequeteTerminee onTerminee);

  bool Traiter(TCustomNoeud* noeud) override;
  bool Recevoir(TCustomNoeud* source, const std::string& donnees, int erreur) override;
  void Preparer() override;
  void FaireCommande() override;
  // Finds the next byte to write from BitCourant on; false when none is left.
  bool ProchainOctet();
  // The bit addresses of the bytes not written yet, the one whose frame is
  // out or failed included; none once the write has ended.
  std::vector<int32_t> OctetsRestants() const;

protected:
  void Achever(TCustomNoeud* noeud) override;

public:

  uint8_t Valeur = 0;
  int IndexPage = -1;
  bool SeulementModifies;
};

// A curve stream: every chunk goes to OnTerminee until the device falls silent.
class TRequeteCourbe : public TRequete {
public:
  TRequeteCourbe(TComponent* owner, TRequeteTerminee onTerminee);
  bool Recevoir(TCustomNoeud* source, const std::string& donnees, int erreur) override;
};

// A request that keeps the connection in its detecting state while it lives.
class TRDetection : public TRequete {
public:
  TRDetection(TCustomNoeud* noeud, const std::string& commande, TRequeteTerminee onTerminee);
  ~TRDetection() override;

  int32_t Donnee = 0;  // for the use of the detection kinds

private:
  class TKalder* racine_;
};

// Factories for the request classes a node asks its callers to use.
using TClasseLecture = std::function<TRequeteLecture*(TComponent* owner, TCustomNoeud* noeud, int32_t premierBit,
                                                      int32_t dernierBit, TRequeteTerminee onTerminee)>;
using TClasseEcriture =
    std::function<TRequeteEcriture*(TComponent* owner, TCustomNoeud* noeud, int32_t premierBit, int32_t dernierBit,
                                    bool seulementModifies, TRequeteTerminee onTerminee)>;
