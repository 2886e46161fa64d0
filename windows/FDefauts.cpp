/*
 * Fills the fault list dialog from the label list of a node's fault variable. Both the
 * availability test and the filling go through one lookup, so the dialog is offered exactly when
 * it would find a list.
 */
#include "windows/FDefauts.h"

#include "core/Noeud.h"
#include "core/Pages.h"
#include "core/Traductions.h"
#include "core/Variables.h"
#include "platform/forms/FormLoader.h"
#include "platform/rtl/Numbers.h"
#include "ui/TraductionsFormes.h"

namespace {

// Null when the node is not a TNoeud, has an empty `Defaut`, names a variable that is not decimal,
// or that variable has no label list.
TVariableDecimal* VariableDefaut(TCustomNoeud* noeud) {
  auto* n = dynamic_cast<TNoeud*>(noeud);
  if (!n || n->Defaut.empty()) return nullptr;
  auto* v = dynamic_cast<TVariableDecimal*>(n->TrouverVariable(n->Defaut));
  return v && v->Liste ? v : nullptr;
}

}  // namespace

TFDefaut::TFDefaut(TComponent* owner) : TForm(owner) {
  LoadFormFromResource("FDefaut.dfm", this);
  vlDefauts = FormComponent<TValueListEditor>(this, "vlDefauts");
  TraduireForme(this);
  Titre0 = TraduireTexte("TFDefaut", "Titre0", Titre0);
  Titre1 = TraduireTexte("TFDefaut", "Titre1", Titre1);
  vlDefauts->SetTitles(Titre0, Titre1);
}

bool ListeDefautsDisponible(TCustomNoeud* noeud) { return VariableDefaut(noeud) != nullptr; }

void RemplirDefauts(TFDefaut& dialogue, TCustomNoeud* noeud) {
  TVariableDecimal* v = VariableDefaut(noeud);
  if (!v) return;
  // Keys are zero-padded to three digits (7 gives "007"), and numbers without a label are skipped,
  // so gaps leave no empty rows.
  for (int numero = 1; numero <= 127; ++numero) {
    std::string cle = Format("%.3d", {int64_t(numero)});
    std::string libelle = v->Liste->Libelle(cle);
    if (!libelle.empty()) dialogue.vlDefauts->Strings().Add(cle + "=" + libelle);
  }
}
