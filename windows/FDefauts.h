#pragma once
// The fault list of a device: each fault number with its meaning, from the
// label list of the node's fault variable (the decimal variable at the node's
// `Defaut` address). The grid window offers it when the node has one.
#include <string>

#include "platform/forms/ComCtrls.h"
#include "platform/forms/Forms.h"

class TCustomNoeud;

// "Liste des défauts": one row per fault, key the number as three digits.
class TFDefaut : public TForm {
public:
  explicit TFDefaut(TComponent* owner);
  TValueListEditor* vlDefauts;
  // The two column titles as shown (translated).
  std::string Titre0 = "Numéro";
  std::string Titre1 = "Signification";
};

// True when the node is a device node whose `Defaut` names a decimal
// variable with a label list.
bool ListeDefautsDisponible(TCustomNoeud* noeud);
// Appends a row for each fault 1..127 that has a label, in number order.
// Call only when ListeDefautsDisponible(noeud).
void RemplirDefauts(TFDefaut& dialogue, TCustomNoeud* noeud);
