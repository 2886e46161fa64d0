#pragma once
// The user editor and its entry point from the main window's menu.
#include <string>
#include <vector>

#include "platform/forms/ComCtrls.h"
#include "platform/forms/Forms.h"
#include "platform/forms/StdCtrls.h"
#include "shell/Journal.h"

// "Gestion des utilisateurs". The grid lists the users, a placeholder in
// place of each password (the stored hashes are never shown); the user
// names can be edited in the grid. Below it, a name and a password: "Ajouter"
// gives that user this new password (a new user, last, when no user has that
// name); "Supprimer" removes the user of that name. OK stores the list.
class TFUtilisateur : public TForm {
public:
  explicit TFUtilisateur(TComponent* owner);

  TValueListEditor* ValueListEditor;  // titles "Mot de passe", "Nom utilisateur"
  TLabel* lbNom;
  TEdit* edNom;
  TLabel* lbMotDePasse;
  TEdit* edMotDePasse;  // masked
  TButton* btAjouter;
  TButton* btSupprimer;
  TButton* btOK;
  TButton* btJournal;

  // The users being edited, in the grid's order.
  std::vector<TUtilisateur> Utilisateurs;

  // Reloads the list from the registry (done on creation and on show).
  void Charger();
  void FormShow(TComponent* sender);
  void btAjouterClick(TComponent* sender);
  void btSupprimerClick(TComponent* sender);
  // Takes the names from the grid, hashes any password still in clear and
  // writes "Utilisateurs"; then closes with OK.
  void btOKClick(TComponent* sender);
  // Shows a new TFJournal modally, then frees it.
  void btJournalClick(TComponent* sender);

private:
  void Afficher();
  void LireNomsDeLaGrille();
};

// Shown in the grid in place of every password.
inline constexpr const char* kMasqueMotDePasse = "********";

// Created by the main window at start; GererUtilisateurs makes a passing
// one when it is null.
extern TFUtilisateur* FUtilisateur;

// Menu "Gestion des utilisateurs": with users, only the first user's
// password (exact comparison) opens the editor, any other answer shows
// message 116; with none, the editor opens at once.
void GererUtilisateurs();
