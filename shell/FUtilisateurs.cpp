#include "shell/FUtilisateurs.h"

#include <memory>

#include "core/Traductions.h"
#include "ui/TraductionsFormes.h"
#include "platform/forms/Dialogs.h"
#include "platform/win/Application.h"
#include "shell/FJournals.h"
#include "shell/FMotPasses.h"

TFUtilisateur* FUtilisateur = nullptr;

namespace {

std::string Rogne(const std::string& s) {
  size_t debut = s.find_first_not_of(" \t");
  if (debut == std::string::npos) return {};
  size_t fin = s.find_last_not_of(" \t");
  return s.substr(debut, fin - debut + 1);
}

void Refuser(const std::string& raison) {
  MessageDlg(raison, mtError, mbOK);
}

TButton* Bouton(TForm* forme, const char* nom, const char* texte, int x, int y) {
  auto* b = new TButton(forme);
  b->SetName(nom);
  b->SetParent(forme);
  b->SetCaption(texte);
  b->SetBounds(x, y, 75, 25);
  return b;
}

TEdit* Edition(TForm* forme, const char* nom, int x, int y) {
  auto* e = new TEdit(forme);
  e->SetName(nom);
  e->SetParent(forme);
  e->SetBounds(x, y, 150, 22);
  e->SetText("");
  return e;
}

TLabel* Etiquette(TForm* forme, const char* nom, const char* texte, int x, int y) {
  auto* l = new TLabel(forme);
  l->SetName(nom);
  l->SetParent(forme);
  l->SetCaption(texte);
  l->SetBounds(x, y, 150, 16);
  return l;
}

}  // namespace

TFUtilisateur::TFUtilisateur(TComponent* owner) : TForm(owner) {
  SetName("FUtilisateur");
  SetCaption("Gestion des utilisateurs");
  SetBorderStyle(bsSingle);
  SetBorderIcons(biSystemMenu);
  SetPosition(poScreenCenter);
  SetClientWidth(340);
  SetClientHeight(330);

  ValueListEditor = new TValueListEditor(this);
  ValueListEditor->SetName("ValueListEditor");
  ValueListEditor->SetParent(this);
  ValueListEditor->SetBounds(8, 8, 324, 180);

  lbNom = Etiquette(this, "lbNom", "Nom utilisateur", 8, 196);
  edNom = Edition(this, "edNom", 8, 214);
  lbMotDePasse = Etiquette(this, "lbMotDePasse", "Nouveau mot de passe", 170, 196);
  edMotDePasse = Edition(this, "edMotDePasse", 170, 214);
  edMotDePasse->SetPasswordChar('*');
  btAjouter = Bouton(this, "btAjouter", "Ajouter", 8, 244);
  btAjouter->OnClick = [this](TComponent* s) { btAjouterClick(s); };
  btSupprimer = Bouton(this, "btSupprimer", "Supprimer", 91, 244);
  btSupprimer->OnClick = [this](TComponent* s) { btSupprimerClick(s); };

  btOK = Bouton(this, "btOK", "OK", 174, 296);
  btOK->SetDefault(true);
  btOK->OnClick = [this](TComponent* s) { btOKClick(s); };
  btJournal = Bouton(this, "btJournal", "Journal", 257, 296);
  btJournal->OnClick = [this](TComponent* s) { btJournalClick(s); };

  TraduireForme(this);
  ValueListEditor->SetTitles(TraduireTexte(NomClasseForme(this), "Titre0", "Mot de passe"),
                             TraduireTexte(NomClasseForme(this), "Titre1", "Nom utilisateur"));
  OnShow = [this](TComponent* s) { FormShow(s); };
  Charger();
}

void TFUtilisateur::Charger() {
  Utilisateurs = LireUtilisateurs();
  Afficher();
}

void TFUtilisateur::FormShow(TComponent*) {
  // The main window keeps one editor: changes left without OK are dropped.
  Charger();
  edNom->SetText("");
  edMotDePasse->SetText("");
}

void TFUtilisateur::Afficher() {
  std::vector<std::string> lignes;
  for (const TUtilisateur& u : Utilisateurs) lignes.push_back(std::string(kMasqueMotDePasse) + "=" + u.Nom);
  ValueListEditor->Strings().Assign(lignes);
}

void TFUtilisateur::LireNomsDeLaGrille() {
  TStrings& lignes = ValueListEditor->Strings();
  for (int i = 0; i < lignes.Count() && size_t(i) < Utilisateurs.size(); ++i) {
    std::string ligne = lignes[i];
    size_t egal = ligne.find('=');
    Utilisateurs[size_t(i)].Nom = Rogne(egal == std::string::npos ? std::string() : ligne.substr(egal + 1));
  }
}

void TFUtilisateur::btAjouterClick(TComponent*) {
  LireNomsDeLaGrille();
  std::string nom = Rogne(edNom->Text());
  std::string motDePasse = edMotDePasse->Text();
  std::string refus = RefusNom(nom);
  if (refus.empty()) refus = RefusMotDePasse(motDePasse);
  if (!refus.empty()) return Refuser(refus);
  int cible = -1;
  for (size_t i = 0; i < Utilisateurs.size(); ++i)
    if (Utilisateurs[i].Nom == nom) cible = int(i);
  // A password finds its user: two users cannot share one.
  for (size_t i = 0; i < Utilisateurs.size(); ++i)
    if (int(i) != cible && VerifierMotDePasse(motDePasse, Utilisateurs[i].MotDePasse))
      return Refuser("Ce mot de passe est déjà celui d'un autre utilisateur.");
  if (cible < 0)
    Utilisateurs.push_back({HacherMotDePasse(motDePasse), nom});
  else
    Utilisateurs[size_t(cible)].MotDePasse = HacherMotDePasse(motDePasse);
  Afficher();
  edNom->SetText("");
  edMotDePasse->SetText("");
}

void TFUtilisateur::btSupprimerClick(TComponent*) {
  LireNomsDeLaGrille();
  std::string nom = Rogne(edNom->Text());
  for (size_t i = 0; i < Utilisateurs.size(); ++i)
    if (Utilisateurs[i].Nom == nom) {
      Utilisateurs.erase(Utilisateurs.begin() + std::ptrdiff_t(i));
      Afficher();
      edNom->SetText("");
      return;
    }
  Refuser("Aucun utilisateur ne porte ce nom.");
}

void TFUtilisateur::btOKClick(TComponent*) {
  LireNomsDeLaGrille();
  for (size_t i = 0; i < Utilisateurs.size(); ++i) {
    std::string refus = RefusNom(Utilisateurs[i].Nom);
    if (refus.empty())
      for (size_t j = 0; j < i; ++j)
        if (Utilisateurs[j].Nom == Utilisateurs[i].Nom) refus = "Deux utilisateurs portent le nom " + Utilisateurs[i].Nom + ".";
    if (!refus.empty()) return Refuser(refus);
  }
  // Lists from older versions held the passwords themselves.
  for (TUtilisateur& u : Utilisateurs)
    if (!EstHache(u.MotDePasse)) u.MotDePasse = HacherMotDePasse(u.MotDePasse);
  EcrireUtilisateurs(Utilisateurs);
  SetModalResult(mrOk);
}

void TFUtilisateur::btJournalClick(TComponent*) {
  std::unique_ptr<TFJournal> journal(new TFJournal(this));
  journal->ShowModal();
}

void GererUtilisateurs() {
  std::vector<TUtilisateur> utilisateurs = LireUtilisateurs();
  if (!utilisateurs.empty() && !VerifierMotDePasse(DemanderMotDePasse(), utilisateurs.front().MotDePasse)) {
    MessageDlg(MessageTraduit(116), mtError, mbOK);
    return;
  }
  if (FUtilisateur) {
    FUtilisateur->ShowModal();
    return;
  }
  std::unique_ptr<TFUtilisateur> passant(new TFUtilisateur(Application ? Application->MainForm() : nullptr));
  passant->ShowModal();
}
