#pragma once
// The automation object: another program drives this one with command
// lines over the session bus (service "com.brenmar.Kalder", object
// "/KalderServer"). Each line is handed to the main window, which queues it
// and interprets it on the user-interface thread; the client collects the
// reply lines with `Resultat`.
#include <functional>
#include <string>

class TForm;
class TFPrincipale;

// Hands a grid command line ("LitParametres ...", "EcritParametres ...",
// "LitVersFichier ...") to the grid window opened for its address: by default
// `TFGrille::ExecuterCommande`; tests put their own (null restores it).
using TExecuterCommandeFenetre = std::function<void(TForm* fenetre, const std::string& ligne)>;
void DefinirExecuteurGrille(TExecuterCommandeFenetre executeur);
// The same for "Superviseur": called once the supervision window is open
// (none by default: the open window is the whole answer).
void DefinirExecuteurSuperviseur(TExecuterCommandeFenetre executeur);

class TKalderServer {
public:
  explicit TKalderServer(TFPrincipale* principale);
  ~TKalderServer();
  TKalderServer(const TKalderServer&) = delete;
  TKalderServer& operator=(const TKalderServer&) = delete;

  // Registers the object and takes the bus name; false (with the reason in
  // Erreur) when there is no session bus or another instance serves it.
  bool Demarrer();
  const std::string& Erreur() const { return erreur_; }

  // What the bus methods do.
  void SetCommande(const std::string& valeur);
  std::string GetResultat();

private:
  TFPrincipale* principale_;
  std::string erreur_;
  bool demarre_ = false;
};
