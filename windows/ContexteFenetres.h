#pragma once
// What the device windows ask of the main window, which sets it at start:
// the journal of privileged operations and the windows of the device tree.
#include <functional>
#include <string>

class TForm;
class TNoeud;

struct TContexteFenetres {
  // Writes a journal entry after identifying the user; false when refused.
  std::function<bool(const std::string& texte)> Journaliser;
  // Opens (or finds) the window of that class of the node's tree entries;
  // null when the node offers none or it did not open.
  std::function<TForm*(TNoeud* noeud, const std::string& classe)> OuvrirFiche;
};
void DefinirContexteFenetres(TContexteFenetres contexte);
const TContexteFenetres& ContexteFenetres();
