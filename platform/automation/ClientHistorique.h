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
// nothing. Calls go out one at a time, in the order they were made. After a
// call went unanswered, each later call first pings the history program and
// fails at once, without waiting out the full time-out, until the program
// answers the ping again. Nothing is called back once the client is gone.
#include <functional>
#include <memory>
#include <string>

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

  void EnvoyerParametres(const std::string& adresse, const std::string& texte, int mode, TFin fin = nullptr);
  void RecupererParametres(const std::string& adresse, int mode, TFinTexte fin);
  void DemandeConnexion(TFinDemande fin);
  void OuvrirHistorique(const std::string& adresse, int reserve, TFin fin = nullptr);
  void NombreEnAttente(const std::string& adresse, int reserve, TFinNombre fin);

  // Time-out of each call, ms.
  int Delai = 5000;
  // A call went unanswered and the program has not answered since.
  bool Muet() const;
  // A call is out or waiting to go.
  bool Occupe() const;

private:
  TServeurHistorique();
  struct TEtat;
  std::unique_ptr<TEtat> etat_;
};
