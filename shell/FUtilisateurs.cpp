#include "shell/FUtilisateurs.h"

#include <memory>

#include "core/Traductions.h"
#include "ui/TraductionsFormes.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/FormLoader.h"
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

}  // namespace

TFUtilisateur::TFUtilisateur(TComponent* owner) : TForm(owner) {
  DefineMethod("btAjouterClick", TNotifyEvent([this](TComponent* s) { btAjouterClick(s); }));
  DefineMethod("btSupprimerClick", TNotifyEvent([this](TComponent* s) { btSupprimerClick(s); }));
  DefineMethod("btOKClick", TNotifyEvent([this](TComponent* s) { btOKClick(s); }));
  DefineMethod("btJournalClick", TNotifyEvent([this](TComponent* s) { btJournalClick(s); }));
  LoadFormFromResource("FUtilisateur.dfm", this);
  ValueListEditor = FormComponent<TValueListEditor>(this, "ValueListEditor");
  lbNom = FormComponent<TLabel>(this, "lbNom");
  edNom = FormComponent<TEdit>(this, "edNom");
  lbMotDePasse = FormComponent<TLabel>(this, "lbMotDePasse");
  edMotDePasse = FormComponent<TEdit>(this, "edMotDePasse");
  btAjouter = FormComponent<TButton>(this, "btAjouter");
  btSupprimer = FormComponent<TButton>(this, "btSupprimer");
  btOK = FormComponent<TButton>(this, "btOK");
  btJournal = FormComponent<TButton>(this, "btJournal");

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
