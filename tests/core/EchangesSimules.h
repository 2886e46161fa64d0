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

// Queues the request and lets time pass until it ends; its result, or
// reTimeOut1 when it never ended.
inline TResultatRequete Echanger(InstallationSimulee& installation, TNoeud* noeud, TRequeteLecture* requete,
                                 int maxMs) {
  bool fini = false;
  TResultatRequete statut = reTimeOut1;
  requete->OnTerminee = [&](TCustomNoeud*, TRequete* q) {
    fini = true;
    statut = q->Statut;
  };
  noeud->AjouterRequete(requete);
  Attendre(installation, [&] { return fini; }, maxMs);
  LibererRequete(requete);
  return fini ? statut : reTimeOut1;
}

// The result of a read of the variable's bits.
inline TResultatRequete LireVariable(InstallationSimulee& installation, TNoeud* noeud, const std::string& nom,
                                     int maxMs = 30000) {
  TVariable* v = noeud->TrouverVariable(nom);
  if (!v) return reFormat;
  return Echanger(installation, noeud,
                  noeud->ClasseLecture(nullptr, noeud, v->BitAdresse, v->BitAdresse + v->NbBits() - 1, nullptr),
                  maxMs);
}

// Edits the variable and writes what changed.
inline TResultatRequete EcrireVariable(InstallationSimulee& installation, TNoeud* noeud, const std::string& nom,
                                       const std::string& texte, int maxMs = 30000) {
  TVariable* v = noeud->TrouverVariable(nom);
  if (!v) return reFormat;
  noeud->EcrireTexte(nom, texte);
  return Echanger(installation, noeud,
                  noeud->ClasseEcriture(nullptr, noeud, v->BitAdresse, v->BitAdresse + v->NbBits() - 1, true, nullptr),
                  maxMs);
}
