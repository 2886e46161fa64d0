#pragma once
// The client of the separate parameter-history program, a peer on the D-Bus
// session bus: service "com.brenmar.Historique", object "/Historique",
// interface "com.brenmar.Historique.IHistoriqueKalder", five methods:
//   EnvoyerParametres(s Adresse, s Texte, i Mode)
//   RecupererParametres(s Adresse, i Mode) -> s Texte
//   DemandeConnexion() -> (s Numero, i Mode)
//   OuvrirHistorique(s Adresse, i Reserve)
//   NombreEnAttente(s Adresse, i Reserve) -> i Nombre
//
// User-interface thread only. A call returns at once; its end (the answer,
// or the failure: refused, malformed, unanswered after `Delai` ms) comes
// later through the event loop, so a history program that hangs freezes
// nothing. Calls go out one at a time, in the order they were made.
//
// A hung program costs one time-out: once a call has gone unanswered, the
// program counts as hung until it answers a real call (a bus library may
// answer pings while the program hangs, so a ping proves nothing). The
// unanswered call is still awaited, unseen (a question for up to a minute, a
// send as long as the client lives): its late answer shows the program is
// back, and a poll's (DemandeConnexion) ends a second time with the request
// it brings. Meanwhile other questions fail at
// once; once it is no longer awaited, a poll, which nobody waits for, goes
// out to see whether the program answers again.
//
// Nothing handed over (EnvoyerParametres) is lost, and that outranks
// nothing twice. A send is written to the file of kept sends (when one is
// given, EnvoisConserves.h) before it goes on the bus, and leaves it only
// once the history program has answered it, however late. A send that
// cannot go now (the program hangs or has left the bus) waits there and goes
// first, in order, once the program answers again or at the next start. So a
// send the program has answered never reaches it again; one whose answer
// never came (the program still had it when this program quit or was
// killed) may reach it again after a restart.
//
// The program has left the bus when the bus says so: an error the bus sends
// for the call (its no-reply for a program gone, whatever its words) before
// our own time-out of the call has passed. A send then goes again once the
// program is back. Nothing is called back once the client is gone.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/automation/EnvoisConserves.h"
#include "platform/rtl/Exceptions.h"

inline constexpr const char* HISTORIQUE_SERVICE = "com.brenmar.Historique";
inline constexpr const char* HISTORIQUE_OBJET = "/Historique";
inline constexpr const char* HISTORIQUE_INTERFACE = "com.brenmar.Historique.IHistoriqueKalder";

enum class TEchecHistorique {
  SansReponse,        // no answer within the time-out
  Erreur,             // the history program answered with an error
  ReponseInattendue,  // answered with other types than the interface says
  Injoignable,        // no bus, or nobody owns the name any more
};

// A failed call. Its message is French and names the method ("Le programme
// d'historique ne répond pas (NombreEnAttente)"); what the history program
// or the bus said is kept apart, as a detail: one readable line.
class EHistorique : public Exception {
public:
  EHistorique(TEchecHistorique nature, std::string methode, std::string detail);
  TEchecHistorique Nature;
  std::string Methode;
  std::string Detail;
};

class TServeurHistorique {
public:
  // The server when its name is owned on the session bus or the bus can
  // start it; null otherwise (no bus, no server): the history is absent.
  static std::unique_ptr<TServeurHistorique> Creer();
  ~TServeurHistorique();
  TServeurHistorique(const TServeurHistorique&) = delete;
  TServeurHistorique& operator=(const TServeurHistorique&) = delete;

  // Each end gets null and the answer, or the failure.
  using TFin = std::function<void(const EHistorique* echec)>;
  using TFinTexte = std::function<void(const EHistorique* echec, const std::string& texte)>;
  using TFinDemande = std::function<void(const EHistorique* echec, const std::string& numero, int mode)>;
  using TFinNombre = std::function<void(const EHistorique* echec, int nombre)>;
  // French lines on the sends kept and sent later (for the message list).
  using TAvis = std::function<void(const std::string& ligne)>;

  // Its end gets null too when the send is kept for later.
  void EnvoyerParametres(const std::string& adresse, const std::string& texte, int mode, TFin fin = nullptr);
  void RecupererParametres(const std::string& adresse, int mode, TFinTexte fin);
  // Answered after its time-out, its end is called again with the answer.
  void DemandeConnexion(TFinDemande fin);
  void OuvrirHistorique(const std::string& adresse, int reserve, TFin fin = nullptr);
  void NombreEnAttente(const std::string& adresse, int reserve, TFinNombre fin);

  // Keeps every send not yet answered in `fichier` (written whole at each
  // change, EnvoisConserves.h) and tells `avis` about what is kept and sent
  // later; the sends the file holds from an earlier run go out first.
  void Conserver(const std::string& fichier, TAvis avis);
  // At quit: the answer to the call out is awaited, then the sends still
  // queued go, the whole wait lasting at most `Delai` ms (none when the
  // program hangs); each one answered leaves the file, the others stay for
  // the next start. Questions still queued are dropped and no end is called
  // back.
  void Terminer();

  // Time-out of each call, ms.
  int Delai = 5000;
  // A call went unanswered and the program has not answered a call since.
  bool Muet() const;
  // A call is out or waiting to go.
  bool Occupe() const;
  // Sends not yet answered: in the file, out on the bus or waiting.
  int Conserves() const;

private:
  TServeurHistorique();
  struct TEtat;
  std::unique_ptr<TEtat> etat_;
};
