#pragma once
// The automation object reached over the session bus with the real gdbus
// client, as a user's script reaches it. Each call runs gdbus and turns the
// event loop until it has ended, so that a server in the test's own process
// answers it.
#include <string>

class TClientGdbus {
public:
  // Commande(ligne); false when the call failed.
  bool Commande(const std::string& ligne);
  // What Resultat() returned, its text as the server gave it.
  std::string Resultat();
};

// The string of a gdbus reply made of one string ("('text',)"), unescaped.
std::string ChaineGdbus(const std::string& sortie);
