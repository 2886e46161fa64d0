#pragma once
// The client of the separate parameter-history program, a peer on the D-Bus
// session bus: service "com.brenmar.Historique", object "/Historique",
// interface "com.brenmar.Historique.IHistoriqueKalder", five methods:
//   EnvoyerParametres(s Adresse, s Texte, i Mode)
//   RecupererParametres(s Adresse, i Mode) -> s Texte
//   DemandeConnexion() -> (s Numero, i Mode)
//   OuvrirHistorique(s Adresse, i Reserve)
//   NombreEnAttente(s Adresse, i Reserve) -> i Nombre
// Every call blocks the user-interface thread for at most `Delai` ms and
// does not run the event loop meanwhile; a failed, refused or late call
// raises EHistorique with the method named.
#include <memory>
#include <string>

#include "platform/rtl/Exceptions.h"

inline constexpr const char* HISTORIQUE_SERVICE = "com.brenmar.Historique";
inline constexpr const char* HISTORIQUE_OBJET = "/Historique";
inline constexpr const char* HISTORIQUE_INTERFACE = "com.brenmar.Historique.IHistoriqueKalder";

class EHistorique : public Exception {
public:
  using Exception::Exception;
};

class TServeurHistorique {
public:
  // The server when its name is owned on the session bus or the bus can
  // start it; null otherwise (no bus, no server): the history is absent.
  static std::unique_ptr<TServeurHistorique> Creer();

  void EnvoyerParametres(const std::string& adresse, const std::string& texte, int mode);
  std::string RecupererParametres(const std::string& adresse, int mode);
  void DemandeConnexion(std::string& numero, int& mode);
  void OuvrirHistorique(const std::string& adresse, int reserve);
  int NombreEnAttente(const std::string& adresse, int reserve);

  // Time-out of each call, ms.
  int Delai = 5000;

private:
  TServeurHistorique() = default;
};
