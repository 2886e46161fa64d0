#pragma once
// The root of the node tree. It owns the line: the serial port (or a
// simulator plugged in its place), the 100 ms tick that drives every node's
// time-outs, the configuration file with the identification table, and the
// messages gathered while connecting. Every frame leaves through Emettre and
// every answer enters through RecevoirPort.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/KqdFiles.h"
#include "core/Noeuds.h"
#include "link/LinkTapi.h"
#include "platform/rtl/StringLists.h"
#include "platform/win/Messages.h"

class TLinkComPort;
class TLinkTapiDevice;
class TSimu;
class TTimer;

// The root's deferred actions, posted to its hidden window.
constexpr UINT WM_KALDER = WM_USER + 256;
constexpr WPARAM KALDER_FIN_DETECTION = 0;
constexpr WPARAM KALDER_RAPPELER = 1;
constexpr WPARAM KALDER_CONNECTER = 3;
constexpr WPARAM KALDER_RACCROCHER = 4;
constexpr WPARAM KALDER_LIGNE_PERDUE = 5;

// The root's tick, which drives every time-out of the line.
constexpr int TICK_KALDER_MS = 100;

using TNotifyKalder = std::function<void(TComponent* sender)>;
using TTapiDialEvent = std::function<void(class TKalder* sender, std::string& numero)>;

class TKalder : public TCustomNoeud {
public:
  explicit TKalder(TComponent* owner);
  ~TKalder() override;

  // Opens the line named by Device and starts detection. False when Device
  // is empty, the modem is busy, or the port cannot be opened (its message is
  // then in Erreurs).
  bool Connecter();
  bool Deconnecter();
  // Stops everything: cancels the tree, closes the port, frees the nodes.
  void Arreter();
  // Asks for the call to be hung up, once the current callbacks are over.
  void Raccrocher();
  // The line is about to be given up (the program quits, the user hangs
  // up): no read starts any more, and the writes, begun or queued, go on to
  // their end or to the first frame that fails, which is not tried again
  // (EcritureEntamee, EcrituresEnAttente). Until the line stops.
  void Clore() {
    cloture_ = true;
    MessageSuivant();
  }
  bool EnCloture() const { return cloture_; }

  bool EstTapi() const;
  int NumeroPortCom() const;
  int BaudPort() const;
  bool PortOuvert() const;
  void SetPortOuvert(bool ouvert);
  TLinkComPort* Port() const { return port_; }
  TLinkTapiDevice* Tapi() const { return tapi_; }

  bool Emettre(TCustomNoeud* source, const std::string& trame) override;
  bool Recevoir(TCustomNoeud* source, TCustomNoeud* destination, const std::string& donnees, int erreur) override;
  void Tick(int ms) override;
  void DetectionTerminee() override;
  // The clock of the line's time-outs: the timers' clock.
  virtual int64_t Horloge() const;
  // Discards what the port has received and not yet handed over.
  void ViderEntree();
  // An exchange timed out: a late answer may still be on its way. Nothing is
  // sent until the line has been silent for `silenceMs` (and at least a
  // frame's time; a whole quiet time is bounded); what arrives meanwhile is
  // dropped, and the input discarded at the end.
  void ExigerCalme(int32_t silenceMs);
  bool EnCalme() const { return calme_; }
  // Count characters are waiting at the port or the simulator.
  void RecevoirPort(TComponent* cp, int nombre);

  // Called for every node created: counts device nodes, tells evNoeudCree.
  void NoeudAjoute(TCustomNoeud* noeud);
  // Running detection requests; back at 0, the end of detection is posted.
  void SetDetectionsEnCours(int nombre);
  int DetectionsEnCours() const { return detections_; }
  int NbNoeudsAjoutes() const { return noeudsAjoutes_; }
  bool Connecte() const { return connecte_; }
  bool Actif() const { return actif_; }

  TSimu* Simu() const { return simu_; }
  void SetSimu(TSimu* simu);

  // The modem call's handlers (also reached directly with the root as sender).
  void SurTapiConnexion(TComponent* sender);
  void SurTapiChiffre(char chiffre);
  void SurTapiLog(TComponent* cp, TTapiLogCode log);

  // Sorts the identification lines as the loader expects them.
  static void TrierIdentifications(TStringList& lignes);

  // Published properties.
  int Baud = 0;
  std::string Device;
  // Dial attempts and the wait between two (seconds): the modem device's.
  int TapiEssais() const;
  void SetTapiEssais(int essais);
  int TapiAttente() const;
  void SetTapiAttente(int secondes);
  std::string NomFichierConfig;
  std::string RegChemin;
  std::string RegVariable;
  TNotifyKalder OnConnection;
  TTapiDialEvent OnTapiDial;
  TTapiLogEvent OnTapiLog;
  // The direct line was lost (the port went away while open): whoever
  // handles it closes its windows and disconnects; without a handler the
  // root stops by itself.
  TNotifyKalder OnLignePerdue;
  // Full rounds of the baud rates (or probes, with a fixed rate) the search
  // of a direct line makes before it gives up, or of the two probes on a
  // modem call; 0 searches until stopped.
  int ToursSonde = 0;

  // Lines "prefix=definition file" of section "Fichiers", sorted by key in
  // descending order without regard to case.
  TStringList Identifications;
  TStringList Erreurs;
  std::unique_ptr<TKqdFile> Config;
  std::string PavoriBV = ",";
  std::string PavoriIdV = ",";
  // Folder of the configuration file, with its trailing "/"; definition files
  // are looked up there. Empty: the configuration must be read again.
  std::string Repertoire;
  TStringList Peripheriques;

  // The telephone-dialled unit: the identity expected, those already met in
  // this dial series, and whether a wrong one makes the root dial again.
  std::string IdentiteAttendue;
  std::vector<std::string> IdentitesVues;
  bool Rappel = false;
  bool AppelVocal = false;
  std::string NumeroCompose;

private:
  void Configurer();
  void WndProc(TMessage& message);

  TLinkComPort* port_;
  TLinkTapiDevice* tapi_;
  // The call now dialled reached the connected state.
  bool appelConnecte_ = false;
  TTimer* timer_;
  HWND fenetre_;
  TSimu* simu_ = nullptr;
  int detections_ = 0;
  int noeudsAjoutes_ = 0;
  bool connecte_ = false;
  bool actif_ = false;
  bool annule_ = false;
  bool cloture_ = false;
  // Lines opened so far: a loss notice names the line it was about.
  LPARAM ligne_ = 0;
  // Calls into the tree (answers, ticks) now running: a stop asked from
  // inside one (a callback) frees the nodes only once they have returned.
  int dansLArbre_ = 0;
  std::vector<TCustomNoeud*> aLiberer_;
  struct Dedans {
    explicit Dedans(TKalder* racine) : racine(racine) { ++racine->dansLArbre_; }
    ~Dedans() { racine->Sortir(); }
    TKalder* racine;
  };
  void Sortir();
  void LibererDiffere();
  // The quiet time after a time-out: when it began and when the last byte came.
  bool calme_ = false;
  int64_t debutCalme_ = 0;
  int64_t dernierOctet_ = 0;
  int64_t silenceCalme_ = 0;
  // The root's own first-answer time-out, which a voice probe raises.
  int32_t timeOut1Normal_ = 200;
};
