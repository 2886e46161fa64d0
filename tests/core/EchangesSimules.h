#pragma once
// Reading and writing one variable of a node of a simulated installation,
// through the request classes the node asks for, time passing until the end.
#include <string>

#include "core/Noeud.h"
#include "core/Variables.h"
#include "tests/core/InstallationSimulee.h"

// Advances by 100 ms steps until `fini` holds or `maxMs` passed.
template <class Condition>
bool Attendre(InstallationSimulee& installation, Condition fini, int maxMs) {
  for (int fait = 0; fait < maxMs && !fini(); fait += 100) installation.Avancer(100);
  return fini();
}

// The result of a read of the variable's bits; reTimeOut1 when it never ended.
inline TResultatRequete LireVariable(InstallationSimulee& installation, TNoeud* noeud, const std::string& nom,
                                     int maxMs = 30000) {
  TVariable* v = noeud->TrouverVariable(nom);
  if (!v) return reFormat;
  bool fini = false;
  TResultatRequete statut = reTimeOut1;
  TRequeteLecture* r = noeud->ClasseLecture(nullptr, noeud, v->BitAdresse, v->BitAdresse + v->NbBits() - 1,
                                            [&](TCustomNoeud*, TRequete* q) {
                                              fini = true;
                                              statut = q->Statut;
                                            });
  noeud->AjouterRequete(r);
  Attendre(installation, [&] { return fini; }, maxMs);
  LibererRequete(r);
  return fini ? statut : reTimeOut1;
}

// Edits the variable and writes what changed.
inline TResultatRequete EcrireVariable(InstallationSimulee& installation, TNoeud* noeud, const std::string& nom,
                                       const std::string& texte, int maxMs = 30000) {
  TVariable* v = noeud->TrouverVariable(nom);
  if (!v) return reFormat;
  noeud->EcrireTexte(nom, texte);
  bool fini = false;
  TResultatRequete statut = reTimeOut1;
  TRequeteEcriture* r = noeud->ClasseEcriture(nullptr, noeud, v->BitAdresse, v->BitAdresse + v->NbBits() - 1, true,
                                              [&](TCustomNoeud*, TRequete* q) {
                                                fini = true;
                                                statut = q->Statut;
                                              });
  noeud->AjouterRequete(r);
  Attendre(installation, [&] { return fini; }, maxMs);
  LibererRequete(r);
  return fini ? statut : reTimeOut1;
}
