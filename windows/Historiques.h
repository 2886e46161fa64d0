#pragma once
// What the device windows ask of the parameter-history client, which lives
// in the shell above them: the main window sets it while it has one, and
// the grid and form-file windows call it when it is there.
#include <string>

class TComponent;
class TMenuItem;
class TNoeud;

class THistoriqueFenetres {
public:
  virtual ~THistoriqueFenetres() = default;
  // Adds the history items for the node to `menu` at `index`; false when
  // the node takes no part (no display address).
  virtual bool AjouterMenuHistorique(TComponent* owner, TNoeud* noeud, TMenuItem* menu, int index) = 0;
  // The window has opened: the node's parameters go to the history.
  virtual void VerifierParametres(TNoeud* noeud) = 0;
  // The window wrote `valeur` at `adresse` and read it back.
  virtual void NoterEcriture(TNoeud* noeud, const std::string& adresse, const std::string& valeur) = 0;
};

// The client, or null when the program has none.
THistoriqueFenetres* Historique();
void DefinirHistorique(THistoriqueFenetres* historique);
