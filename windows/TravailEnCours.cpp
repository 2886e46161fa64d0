/*
 * Asks any window, through a dynamic cast, about unsaved work or a pending entry; a window without
 * that interface gives false or nothing happens.
 */
#include "windows/TravailEnCours.h"

#include "platform/forms/Forms.h"

bool TravailNonEnregistre(TForm* fenetre) {
  auto* travail = dynamic_cast<TTravailEnCours*>(fenetre);
  return travail && travail->TravailNonEnregistre();
}

void PrendreSaisie(TForm* fenetre) {
  if (auto* saisie = dynamic_cast<TSaisieEnCours*>(fenetre)) saisie->PrendreSaisie();
}

void TLiberationApresEcriture::Liberer(TForm& fenetre, bool enCours) {
  if (!retenue_ || enCours) return;
  retenue_ = false;
  fenetre.Release();
}
