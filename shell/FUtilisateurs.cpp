/*
 * Edits the stored user list in a dialog. Charger reads the list into lus_, copies it into
 * Utilisateurs, and gives each copy an Origine that points back at its loaded index. The grid
 * shows a mask for every password and the editable names. Each handler first reads the names back
 * from the grid, then edits Utilisateurs and origines_ together so the two stay index for index.
 * On OK, Appliquer replays these edits, inside ModifierRegistre, onto the list as it is stored at
 * that moment rather than overwriting it.
 */
#include "shell/FUtilisateurs.h"

#include <memory>

#include "core/Registres.h"
#include "core/Traductions.h"
#include "ui/TraductionsFormes.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/FormLoader.h"
#include "platform/win/Application.h"
#include "shell/FJournals.h"
#include "shell/FMotPasses.h"

TFUtilisateur* FUtilisateur = nullptr;

namespace {

// Strips spaces and tabs at both ends: "  abc\t" gives "abc", and a line of blanks gives ""
// because find_first_not_of finds nothing.
std::string Rogne(const std::string& s) {
  size_t debut = s.find_first_not_of(" \t");
  if (debut == std::string::npos) return {};
  size_t fin = s.find_last_not_of(" \t");
  return s.substr(debut, fin - debut + 1);
}

void Refuser(const std::string& raison) {
  MessageDlg(raison, mtError, mbOK);
}

const char* const kMotDePassePris = "Ce mot de passe est déjà celui d'un autre utilisateur.";

std::string NomEnDouble(const std::string& nom) { return "Deux utilisateurs portent le nom " + nom + "."; }

// Index in `liste` of the stored user `u`: the same stored password (the
// list's key), else the same name; -1 when it is gone.
int Retrouver(const std::vector<TUtilisateur>& liste, const TUtilisateur& u) {
  // The stored password is tried first because a name may have been changed here or by another
  // copy; the name is the fallback when the password itself changed.
  for (size_t i = 0; i < liste.size(); ++i)
    if (liste[i].MotDePasse == u.MotDePasse) return int(i);
  for (size_t i = 0; i < liste.size(); ++i)
    if (liste[i].Nom == u.Nom) return int(i);
  return -1;
}

// The first index wins; Appliquer relies on this to spot a duplicate name as a later entry whose
// first match lies elsewhere.
int ParNom(const std::vector<TUtilisateur>& liste, const std::string& nom) {
  for (size_t i = 0; i < liste.size(); ++i)
    if (liste[i].Nom == nom) return int(i);
  return -1;
}

// Compares the serialized texts, so order, names and stored passwords all count.
bool MemesUtilisateurs(const std::vector<TUtilisateur>& a, const std::vector<TUtilisateur>& b) {
  return TexteUtilisateurs(a) == TexteUtilisateurs(b);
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
  lus_ = LireUtilisateurs();
  Utilisateurs = lus_;
  origines_.clear();
  // Each loaded user starts as its own origin with no typed password, which Modifie reads as
  // unchanged.
  for (size_t i = 0; i < lus_.size(); ++i) origines_.push_back({int(i), {}});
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
  // Each row is mask=name, so the password column never holds the stored hash. Rebuilding the grid
  // drops any name typed into it, which is why every handler reads the grid first.
  for (const TUtilisateur& u : Utilisateurs) lignes.push_back(std::string(kMasqueMotDePasse) + "=" + u.Nom);
  ValueListEditor->Strings().Assign(lignes);
}

void TFUtilisateur::LireNomsDeLaGrille() {
  TStrings& lignes = ValueListEditor->Strings();
  // Rows are matched to users by position only, and extra rows are ignored. A row without '='
  // yields an empty name, which RefusNom judges at OK.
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
  // cible ends as the last user of that name; -1 means the name is new.
  int cible = -1;
  for (size_t i = 0; i < Utilisateurs.size(); ++i)
    if (Utilisateurs[i].Nom == nom) cible = int(i);
  // A password finds its user: two users cannot share one.
  for (size_t i = 0; i < Utilisateurs.size(); ++i)
    if (int(i) != cible && VerifierMotDePasse(motDePasse, Utilisateurs[i].MotDePasse))
      return Refuser(kMotDePassePris);
  // Either way, the typed password is kept in origines_ so that Appliquer can check it against
  // users another copy stored meanwhile. A new user gets origin -1.
  if (cible < 0) {
    Utilisateurs.push_back({HacherMotDePasse(motDePasse), nom});
    origines_.push_back({-1, motDePasse});
  } else {
    Utilisateurs[size_t(cible)].MotDePasse = HacherMotDePasse(motDePasse);
    origines_[size_t(cible)].motDePasse = motDePasse;
  }
  Afficher();
  edNom->SetText("");
  edMotDePasse->SetText("");
}

void TFUtilisateur::btSupprimerClick(TComponent*) {
  LireNomsDeLaGrille();
  std::string nom = Rogne(edNom->Text());
  for (size_t i = 0; i < Utilisateurs.size(); ++i)
    if (Utilisateurs[i].Nom == nom) {
      // origines_ is erased at the same index so it stays parallel to Utilisateurs.
      Utilisateurs.erase(Utilisateurs.begin() + std::ptrdiff_t(i));
      origines_.erase(origines_.begin() + std::ptrdiff_t(i));
      Afficher();
      edNom->SetText("");
      return;
    }
  Refuser("Aucun utilisateur ne porte ce nom.");
}

void TFUtilisateur::btOKClick(TComponent*) {
  LireNomsDeLaGrille();
  // Each name must pass RefusNom and differ from every earlier name; the first failure stops OK
  // with nothing written.
  for (size_t i = 0; i < Utilisateurs.size(); ++i) {
    std::string refus = RefusNom(Utilisateurs[i].Nom);
    if (refus.empty())
      for (size_t j = 0; j < i; ++j)
        if (Utilisateurs[j].Nom == Utilisateurs[i].Nom) refus = NomEnDouble(Utilisateurs[i].Nom);
    if (!refus.empty()) return Refuser(refus);
  }
  // Lists from older versions held the passwords themselves: OK stores them hashed.
  bool enClair = false;
  // Any loaded password not yet hashed forces a write even when nothing was edited.
  for (const TUtilisateur& u : lus_) enClair = enClair || !EstHache(u.MotDePasse);
  std::string refus;
  if (enClair || Modifie())
    ModifierRegistre("Utilisateurs", [&](const std::string& texte) {
      // The list is parsed again from the text as it is under the lock, so edits made meanwhile by
      // another copy form the base. On a refusal the text is returned unchanged.
      const std::vector<TUtilisateur> avant = AnalyserUtilisateurs(texte);
      std::vector<TUtilisateur> liste = avant;
      refus = Appliquer(liste);
      if (!refus.empty()) return texte;
      for (TUtilisateur& u : liste)
        if (!EstHache(u.MotDePasse)) u.MotDePasse = HacherMotDePasse(u.MotDePasse);
      // Written back in its own form when nothing changed: the file stays as it is.
      return MemesUtilisateurs(liste, avant) ? texte : TexteUtilisateurs(liste);
    });
  if (!refus.empty()) return Refuser(refus);
  SetModalResult(mrOk);
}

bool TFUtilisateur::Modifie() const {
  // Origins catch shifts too: with two loaded users, removing the first and adding one keeps the
  // size, but origines_[0].lu is then 1, not 0.
  if (Utilisateurs.size() != lus_.size()) return true;
  for (size_t u = 0; u < Utilisateurs.size(); ++u)
    if (origines_[u].lu != int(u) || Utilisateurs[u].Nom != lus_[u].Nom ||
        Utilisateurs[u].MotDePasse != lus_[u].MotDePasse)
      return true;
  return false;
}

std::string TFUtilisateur::Appliquer(std::vector<TUtilisateur>& liste) const {
  // Removed here: gone from the list, if still there.
  for (size_t l = 0; l < lus_.size(); ++l) {
    // A loaded user that no origin points at was removed here; it is erased from the current list
    // if still found there.
    bool garde = false;
    for (const Origine& o : origines_) garde = garde || o.lu == int(l);
    int i = garde ? -1 : Retrouver(liste, lus_[l]);
    if (i >= 0) liste.erase(liste.begin() + i);
  }
  // Changed here: only what was changed, on the user as it is now (put back
  // when another copy removed it meanwhile); added here: last, or the new
  // password of the user of that name another copy added meanwhile.
  std::vector<int> places(Utilisateurs.size(), -1);
  for (size_t u = 0; u < Utilisateurs.size(); ++u) {
    const TUtilisateur& ici = Utilisateurs[u];
    int i;
    // A loaded user is found by its loaded values. If another copy removed it and nothing changed
    // here, it stays removed; if it changed here, it is appended again. Only the fields changed
    // here overwrite the stored entry.
    if (origines_[u].lu >= 0) {
      const TUtilisateur& lu = lus_[size_t(origines_[u].lu)];
      bool renomme = ici.Nom != lu.Nom, nouveauMotDePasse = ici.MotDePasse != lu.MotDePasse;
      i = Retrouver(liste, lu);
      if (i < 0 && !renomme && !nouveauMotDePasse) continue;
      if (i < 0) {
        liste.push_back(ici);
        i = int(liste.size()) - 1;
      }
      if (renomme) liste[size_t(i)].Nom = ici.Nom;
      if (nouveauMotDePasse) liste[size_t(i)].MotDePasse = ici.MotDePasse;
    } else {
      // A user added here merges with one of the same name that another copy added, taking this
      // password; otherwise it goes last.
      i = ParNom(liste, ici.Nom);
      if (i < 0) {
        liste.push_back(ici);
        i = int(liste.size()) - 1;
      }
      liste[size_t(i)].MotDePasse = ici.MotDePasse;
    }
    places[u] = i;
  }
  // ParNom returns the first index, so a later entry with an earlier name is a duplicate.
  for (size_t i = 0; i < liste.size(); ++i)
    if (ParNom(liste, liste[i].Nom) != int(i)) return NomEnDouble(liste[i].Nom);
  // A password typed here was checked against the users this editor knows;
  // those another copy stored meanwhile are checked now.
  auto connu = [&](const std::string& stocke) {
    for (const auto* connus : {&lus_, &Utilisateurs})
      for (const TUtilisateur& c : *connus)
        if (c.MotDePasse == stocke) return true;
    return false;
  };
  for (size_t u = 0; u < Utilisateurs.size(); ++u) {
    // Only users given a typed password here and placed in the list are checked, against the
    // stored values this editor never saw.
    if (origines_[u].motDePasse.empty() || places[u] < 0) continue;
    for (size_t i = 0; i < liste.size(); ++i)
      if (int(i) != places[u] && !connu(liste[i].MotDePasse) &&
          VerifierMotDePasse(origines_[u].motDePasse, liste[i].MotDePasse))
        return kMotDePassePris;
  }
  return {};
}

void TFUtilisateur::btJournalClick(TComponent*) {
  // The journal window is freed when ShowModal returns.
  std::unique_ptr<TFJournal> journal(new TFJournal(this));
  journal->ShowModal();
}

void GererUtilisateurs() {
  std::vector<TUtilisateur> utilisateurs = LireUtilisateurs();
  // With no users the editor opens at once; otherwise only the first user's stored password
  // unlocks it.
  if (!utilisateurs.empty() && !VerifierMotDePasse(DemanderMotDePasse(), utilisateurs.front().MotDePasse)) {
    MessageDlg(MessageTraduit(116), mtError, mbOK);
    return;
  }
  // The main window's editor is reused; its FormShow reloads the list, dropping edits left without
  // OK.
  if (FUtilisateur) {
    FUtilisateur->ShowModal();
    return;
  }
  std::unique_ptr<TFUtilisateur> passant(new TFUtilisateur(Application ? Application->MainForm() : nullptr));
  passant->ShowModal();
}
