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
// name); "Supprimer" removes the user of that name. OK stores what was
// changed here onto the list as it is then: users another copy of the
// program added or changed meanwhile stay.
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
  // Takes the names from the grid and applies, in one step under the
  // settings file's lock, the users added, changed and removed here to
  // "Utilisateurs" as it is then, hashing any password still in clear; then
  // closes with OK. Nothing changed: nothing is written. A name or password
  // that another copy gave a user meanwhile is refused, nothing written.
  void btOKClick(TComponent* sender);
  // Shows a new TFJournal modally, then frees it.
  void btJournalClick(TComponent* sender);

private:
  void Afficher();
  void LireNomsDeLaGrille();
  // Whether a user was added, changed or removed here.
  bool Modifie() const;
  // Applies the changes made here to `liste`, the stored list as it is now;
  // the reason when the result cannot be stored, else "".
  std::string Appliquer(std::vector<TUtilisateur>& liste) const;

  // Where each user of `Utilisateurs` comes from: its index in `lus_`, -1
  // for one added here; and the password typed here for it, "" when none.
  struct Origine {
    int lu = -1;
    std::string motDePasse;
  };
  std::vector<Origine> origines_;
  std::vector<TUtilisateur> lus_;  // the list as loaded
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
