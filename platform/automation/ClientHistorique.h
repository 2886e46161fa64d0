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
// unanswered call is still awaited, unseen, for up to a minute: its late
// answer shows the program is back, and a poll's (DemandeConnexion) ends a
// second time with the request it brings. Meanwhile other questions fail at
// once; once it is no longer awaited, a poll, which nobody waits for, goes
// out to see whether the program answers again.
//
// Nothing handed over (EnvoyerParametres) is lost: a send that cannot go now
// (the program hangs or has left the bus) is kept, in a file when one is
// given, and goes first, in order, once the program answers again or at the
// next start. A send that reached the bus counts as handed over, answered or
// not: the bus delivers it to the program, so sending it again would record
// it twice; unless the bus says the program left it without answering,
// when it is kept. Nothing is called back once the client is gone.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// What EnvoyerParametres hands over: a listing or a write record.
struct TEnvoiHistorique {
  std::string Adresse;
  std::string Texte;
  int Mode = 0;
  bool operator==(const TEnvoiHistorique&) const = default;
};

// The file of kept sends (pure): one send a line, the mode, then the
// address and the text in double quotes (QuoteText), separated by blanks.
std::string TexteEnvoisConserves(const std::vector<TEnvoiHistorique>& envois);
// Nothing when a line is not such a send.
std::optional<std::vector<TEnvoiHistorique>> LireEnvoisConserves(std::string_view texte);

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

  // Keeps the sends that cannot go in `fichier` (written whole at each
  // change) and tells `avis` about them; the sends the file holds from an
  // earlier run go out first. A file that is not such a list is set aside
  // (".illisible" added to its name), never overwritten.
  void Conserver(const std::string& fichier, TAvis avis);
  // At quit: the sends still queued go, the wait lasting at most `Delai` ms
  // (none when the program hangs); what could not go is kept. Questions
  // still queued are dropped and no end is called back.
  void Terminer();

  // Time-out of each call, ms.
  int Delai = 5000;
  // A call went unanswered and the program has not answered a call since.
  bool Muet() const;
  // A call is out or waiting to go.
  bool Occupe() const;
  // Sends kept for later.
  int Conserves() const;

private:
  TServeurHistorique();
  struct TEtat;
  std::unique_ptr<TEtat> etat_;
};
