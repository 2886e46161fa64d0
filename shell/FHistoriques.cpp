#include "shell/FHistoriques.h"

#include <algorithm>
#include <cstdio>
#include <exception>

#include "core/Kalder.h"
#include "core/Noeud.h"
#include "core/Pages.h"
#include "core/Requetes.h"
#include "core/TextFields.h"
#include "core/Traductions.h"
#include "core/Utils.h"
#include "core/Variables.h"
#include "platform/automation/ClientHistorique.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/FormLoader.h"
#include "platform/rtl/Text.h"
#include "shell/FAnnuaires.h"
#include "shell/FPreferences.h"
#include "shell/FPrincipales.h"
#include "ui/TraductionsFormes.h"

namespace {

constexpr const char* kSection = "TFHistorique";
const std::string kCrLf = "\r\n";

std::string Operation(const char* cle, const char* defaut) { return TraduireTexte(kSection, cle, defaut); }

bool ArbreContient(const TCustomNoeud* depuis, const TNoeud* cherche) {
  if (depuis == cherche) return true;
  for (int i = 0; i < depuis->NbEnfants(); ++i)
    if (ArbreContient(depuis->Enfant(i), cherche)) return true;
  return false;
}

// Device nodes with a display address, depth first in child order.
void NoeudsHistorique(TCustomNoeud* noeud, std::vector<TNoeud*>& trouves) {
  auto* n = dynamic_cast<TNoeud*>(noeud);
  if (n && !n->AdresseAffichee.empty()) trouves.push_back(n);
  for (int i = 0; i < noeud->NbEnfants(); ++i) NoeudsHistorique(noeud->Enfant(i), trouves);
}

}  // namespace

std::string TexteListing(const std::string& numero, const std::string& typeNoeud, const std::string& nom,
                         const TStringList& lignes) {
  std::string texte = numero + kCrLf + typeNoeud + kCrLf + nom + kCrLf;
  for (const std::string& l : lignes) texte += l + kCrLf;
  return texte;
}

std::string TexteEcriture(const std::string& numero, const std::string& typeNoeud, const std::string& nom,
                          const std::string& a, const std::string& b) {
  return numero + kCrLf + typeNoeud + kCrLf + nom + kCrLf + a + "||" + b + "|";
}

int ProgressionLecture(int32_t courant, int32_t debut, int32_t fin) {
  if (fin <= debut) return 100;
  int64_t p = (int64_t(courant) + 16 - debut) * 100 / (int64_t(fin) - debut);
  return int(std::clamp<int64_t>(p, 0, 100));
}

TPage* PageEcrivable(TNoeud* noeud) {
  for (int i = 0; i < noeud->NbPages(); ++i)
    if (noeud->Page(i)->Modifiable()) return noeud->Page(i);
  return nullptr;
}

std::vector<std::string> AppliquerTexteRestauration(TNoeud* noeud, const std::string& texte) {
  std::vector<std::string> ignorees;
  TStringList lignes;
  lignes.SetText(texte);
  for (const std::string& ligne : lignes) {
    if (Trim(ligne).empty()) continue;
    const std::string cle = Trim(ExtractField(1, ligne, "|"));
    const std::string valeur = Trim(ExtractField(3, ligne, "|"));
    bool fait = false;
    try {
      if (cle.find('.') != std::string::npos) {
        int32_t bit = TexteVersAdresse(cle);
        for (TPage* page : noeud->Pages)
          if (!fait && page->Contient(bit, 1)) {
            page->SetBit(bit, valeur != "0");
            fait = true;
          }
      } else if (TVariable* v = noeud->TrouverVariable(cle)) {
        v->SetTexte(valeur);
        fait = true;
      }
    } catch (const std::exception&) {
      // A value the variable refuses: that line is left out, the rest goes on.
    }
    if (!fait) ignorees.push_back(cle);
  }
  return ignorees;
}

// ---------------------------------------------------------------------------

TFHistorique::TFHistorique(TFPrincipale* principale, std::unique_ptr<TServeurHistorique> serveur)
    : TForm(principale), Serveur(std::move(serveur)), principale_(principale) {
  DefineMethod("Timer1Timer", TNotifyEvent([this](TComponent* s) { Timer1Timer(s); }));
  LoadFormFromResource("FHistorique.dfm", this);
  Label1 = FormComponent<TLabel>(this, "Label1");
  Label2 = FormComponent<TLabel>(this, "Label2");
  ProgressBar = FormComponent<TProgressBar>(this, "ProgressBar");
  Timer1 = FormComponent<TTimer>(this, "Timer1");
  TraduireForme(this);
}

TFHistorique::~TFHistorique() {
  for (TRequete* r : requetes_) LibererRequete(r);
  if (Historique() == this) DefinirHistorique(nullptr);
}

bool TFHistorique::Vivant(TNoeud* noeud) const {
  return noeud && principale_ && principale_->FKalder && ArbreContient(principale_->FKalder, noeud);
}

void TFHistorique::Signaler(const EHistorique& e) {
  // While the history drives or a script does, nobody may be there to
  // answer a box: the message list and the program's log keep it.
  if (FPiloteParServeur || (principale_ && principale_->ModeAutomation)) {
    if (principale_) {
      principale_->Memo->Lines().Add(e.Message());
      principale_->Memo->Lines().Add("    " + e.Detail);
    }
    std::fprintf(stderr, "kalder: %s: %s\n", e.what(), e.Detail.c_str());
    return;
  }
  MessageDlg(e.Message() + "\n\n" + e.Detail, mtError, mbOK);
}

void TFHistorique::Afficher(const std::string& operation, TNoeud* noeud) {
  Label1->SetCaption(operation);
  Label2->SetCaption(noeud->AdresseAffichee);
  ProgressBar->SetPosition(0);
  // Nothing shows while the program serves automation hidden.
  if (!principale_ || principale_->Visible()) Show();
}

bool TFHistorique::AjouterMenuHistorique(TComponent* owner, TNoeud* noeud, TMenuItem* menu, int index) {
  if (!menu || (noeud && noeud->AdresseAffichee.empty())) return false;
  int position = std::clamp(index, 0, menu->Count());
  auto ajouter = [&](const std::string& nom, const std::string& libelle, std::function<void()> action) {
    auto* item = new TMenuItem(owner);
    if (!nom.empty()) {
      item->SetName(nom);
      item->SetCaption(libelle);
      TraduireComposant(kSection, item);
      item->OnClick = [action = std::move(action)](TComponent*) { action(); };
    } else {
      item->SetCaption("-");
    }
    menu->Insert(position++, item);
  };
  ajouter("", "", nullptr);
  ajouter("miHOuvrir", "Ouvrir l'historique", [this, noeud] {
    Serveur->OuvrirHistorique(noeud ? noeud->AdresseAffichee : std::string(), 0, [this](const EHistorique* e) {
      if (e) Signaler(*e);
    });
  });
  if (noeud) {
    ajouter("miHVerifier", "Vérifier les paramètres", [this, noeud] { LireParametres(noeud, 0); });
    ajouter("miHValider", "Valider les paramètres", [this, noeud] { LireParametres(noeud, 1); });
    ajouter("miHRecuperer", "Récuperer les paramètres", [this, noeud] { Recuperer(noeud); });
  }
  ajouter("", "", nullptr);
  return true;
}

void TFHistorique::Recuperer(TNoeud* noeud) {
  Serveur->RecupererParametres(noeud->AdresseAffichee, 0, [this, noeud](const EHistorique* e, const std::string& texte) {
    if (e)
      Signaler(*e);
    else if (Vivant(noeud))
      EcrireTexte(noeud, texte);
  });
}

void TFHistorique::VerifierParametres(TNoeud* noeud) {
  if (noeud && !noeud->AdresseAffichee.empty()) LireParametres(noeud, 0);
}

void TFHistorique::NoterEcriture(TNoeud* noeud, const std::string& a, const std::string& b) {
  if (!noeud || noeud->AdresseAffichee.empty()) return;
  std::string numero = principale_ && principale_->FKalder ? principale_->FKalder->NumeroCompose : std::string();
  // Each write keeps its own record: two writes before the first is sent
  // are both sent.
  ecritures_.emplace_back(noeud, TexteEcriture(numero, noeud->TypeNoeud, noeud->Nom, a, b));
  PostMessage(Handle(), WM_HISTORIQUE_ECRIT, 0, 0);
}

bool TFHistorique::LireParametres(TNoeud* noeud, int mode) {
  TPage* page = noeud ? PageEcrivable(noeud) : nullptr;
  if (!page) return false;
  Afficher(Operation("lbLecture", "Lecture des paramètres en cours ..."), noeud);
  const int32_t debut = page->PremierBit, fin = page->DernierBit;
  auto fini = [this, noeud, mode](TCustomNoeud*, TRequete* r) { FinLecture(r, noeud, mode); };
  TRequeteLecture* r = noeud->ClasseLecture ? noeud->ClasseLecture(this, noeud, debut, fin, fini)
                                            : new TRequeteLecture(this, noeud, debut, fin, fini);
  r->OnProgression = [this, debut, fin](TRequete* q) { Progression(q, debut, fin); };
  requetes_.insert(r);
  noeud->AjouterRequete(r);
  return true;
}

void TFHistorique::Progression(TRequete* requete, int32_t debut, int32_t fin) {
  auto* lecture = dynamic_cast<TRequeteLecture*>(requete);
  if (lecture) ProgressBar->SetPosition(ProgressionLecture(lecture->BitCourant / 8, debut / 8, fin / 8));
}

void TFHistorique::FinLecture(TRequete* requete, TNoeud* noeud, int mode) {
  const bool bonne = requete->Statut == reAucune;
  requetes_.erase(requete);
  LibererRequete(requete);
  if (!bonne) {
    Hide();
    Suivante();
    return;
  }
  if (mode == 3) {
    if (!EcrireTexte(noeud, FTexte)) Suivante();
    return;
  }
  lus_.push_back({noeud, mode});
  PostMessage(Handle(), WM_HISTORIQUE_LU, 0, 0);
}

void TFHistorique::Suivante() {
  if (Pilote()) PostMessage(Handle(), WM_HISTORIQUE_SUIVANTE, 0, 0);
}

bool TFHistorique::EcrireTexte(TNoeud* noeud, const std::string& texte) {
  TPage* page = noeud ? PageEcrivable(noeud) : nullptr;
  if (texte.empty() || !page) return false;
  AppliquerTexteRestauration(noeud, texte);
  Afficher(Operation("lbEcriture", "Ecriture des paramètres en cours ..."), noeud);
  auto fini = [this, noeud](TCustomNoeud*, TRequete* r) { FinEcriture(r, noeud); };
  TRequete* r = noeud->ClasseEcriture
                    ? noeud->ClasseEcriture(this, noeud, page->PremierBit, page->DernierBit, true, fini)
                    : new TRequeteEcriture(this, noeud, page->PremierBit, page->DernierBit, true, fini);
  requetes_.insert(r);
  noeud->AjouterRequete(r);
  return true;
}

void TFHistorique::FinEcriture(TRequete* requete, TNoeud* noeud) {
  const bool bonne = requete->Statut == reAucune;
  requetes_.erase(requete);
  LibererRequete(requete);
  Hide();
  if (bonne && LireParametres(noeud, 2)) return;
  Suivante();
}

void TFHistorique::WndProc(TMessage& message) {
  switch (message.Msg) {
    case WM_HISTORIQUE_LU: EnvoyerListing(); return;
    case WM_HISTORIQUE_ECRIT: EnvoyerEcriture(); return;
    case WM_HISTORIQUE_SUIVANTE: InstallationSuivante(); return;
    default: TForm::WndProc(message);
  }
}

void TFHistorique::EnvoyerListing() {
  if (lus_.empty()) return;
  TLecture lu = lus_.front();
  lus_.pop_front();
  if (Vivant(lu.Noeud)) {
    TPage* page = PageEcrivable(lu.Noeud);
    TStringList lignes;
    if (page) lu.Noeud->Lister(lignes, page->PremierBit, page->DernierBit, true);
    std::string numero = RetirerPrefixeModem(principale_->FKalder->NumeroCompose,
                                             FPreference ? FPreference->PrefixeModem->GetText() : std::string());
    const unsigned tournee = tournee_;
    Serveur->EnvoyerParametres(lu.Noeud->AdresseAffichee,
                               TexteListing(numero, lu.Noeud->TypeNoeud, lu.Noeud->Nom, lignes), lu.Mode,
                               [this, tournee](const EHistorique* e) {
                                 if (e) Signaler(*e);
                                 // A failed send moves on to the next installation all the same.
                                 if (tournee == tournee_) Suivante();
                               });
  } else {
    Suivante();
  }
  Hide();
}

void TFHistorique::EnvoyerEcriture() {
  if (ecritures_.empty()) return;
  auto [noeud, texte] = std::move(ecritures_.front());
  ecritures_.pop_front();
  Serveur->EnvoyerParametres(noeud->AdresseAffichee, texte, 1, [this](const EHistorique* e) {
    if (e) Signaler(*e);
  });
}

void TFHistorique::InstallationSuivante() {
  if (!FPiloteParServeur) return;
  while (!FAttente.empty()) {
    auto [texte, noeud] = std::move(FAttente.front());
    FAttente.pop_front();
    if (!Vivant(noeud)) continue;
    FTexte = texte;
    // An empty pending text: a verification read instead of a restore.
    if (LireParametres(noeud, FTexte.empty() ? 0 : 3)) return;
  }
  Connexion(nullptr);
  // Hang up the connection this client made, and only that one.
  if (principale_ && principale_->FEnLigne) principale_->BoutonClick(this);
}

void TFHistorique::Connexion(TKalder* racine) {
  ++tournee_;
  if (!racine) {
    FPiloteParServeur = false;
    FConnexionSeule = false;
    FNumero.clear();
    FAttente.clear();
    Timer1->SetEnabled(true);
    return;
  }
  if (FConnexionSeule) return;
  FAttente.clear();
  std::vector<TNoeud*> noeuds;
  NoeudsHistorique(racine, noeuds);
  Parcourir(std::deque<TNoeud*>(noeuds.begin(), noeuds.end()), tournee_);
}

void TFHistorique::Parcourir(std::deque<TNoeud*> restants, unsigned tournee) {
  while (!restants.empty() && !Vivant(restants.front())) restants.pop_front();
  if (restants.empty()) {
    PostMessage(Handle(), WM_HISTORIQUE_SUIVANTE, 0, 0);
    return;
  }
  TNoeud* noeud = restants.front();
  restants.pop_front();
  const std::string adresse = noeud->AdresseAffichee;
  // A failure leaves that installation out and the others are asked, unless
  // the history program does not answer at all: nothing more is asked then,
  // and what was gathered is processed.
  auto echec = [this](const EHistorique& e, std::deque<TNoeud*>& reste) {
    Signaler(e);
    if (e.Nature == TEchecHistorique::SansReponse) reste.clear();
  };
  Serveur->NombreEnAttente(adresse, 0, [=, this](const EHistorique* e, int nombre) mutable {
    if (tournee != tournee_) return;
    if (e) echec(*e, restants);
    if (e || nombre <= 0) {
      Parcourir(std::move(restants), tournee);
      return;
    }
    Serveur->RecupererParametres(adresse, 2, [=, this](const EHistorique* e, const std::string& texte) mutable {
      if (tournee != tournee_) return;
      if (e)
        echec(*e, restants);
      else if (Vivant(noeud))
        FAttente.emplace_back(texte, noeud);
      Parcourir(std::move(restants), tournee);
    });
  });
}

bool TFHistorique::Libre() const {
  return principale_ && !principale_->FEnLigne && principale_->Bouton->Enabled() && !principale_->FKalder->Actif();
}

void TFHistorique::Timer1Timer(TComponent*) {
  Timer1->SetEnabled(false);
  // Only while the program is idle: a request must never take over a line
  // the user is working on.
  if (!Libre()) {
    Timer1->SetEnabled(true);
    return;
  }
  Serveur->DemandeConnexion([this](const EHistorique* e, const std::string& numero, int mode) {
    if (e) {
      // Told once; polling goes on and says nothing more until it works again.
      if (!pollEnEchec_) Signaler(*e);
      pollEnEchec_ = true;
      Timer1->SetEnabled(true);
      return;
    }
    pollEnEchec_ = false;
    Demande(numero, mode);
  });
}

void TFHistorique::Demande(const std::string& numero, int mode) {
  // The user may have taken the line while the question was out.
  if (numero.empty() || !Libre()) {
    Timer1->SetEnabled(true);
    return;
  }
  FPiloteParServeur = true;
  FNumero = numero;
  FMode = mode;
  FConnexionSeule = mode == 1;
  principale_->BoutonClick(this);
  // The connection could not even start: nothing will end it later.
  if (!principale_->FEnLigne) Connexion(nullptr);
}

TFHistorique* CreerHistorique(TFPrincipale* owner) {
  if (!FPreference || !FPreference->cbHistorique->Checked()) return nullptr;
  TWaitCursor attente;
  std::unique_ptr<TServeurHistorique> serveur = TServeurHistorique::Creer();
  if (!serveur) return nullptr;
  auto* h = new TFHistorique(owner, std::move(serveur));
  DefinirHistorique(h);
  return h;
}
