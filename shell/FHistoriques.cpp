/*
 * Links the device tree to an external history program reached through Serveur. It reads a
 * device's writable page and sends the listing, records each write, and restores parameters that
 * the history program hands back. Timer1 polls the history program for connection requests
 * whenever the program is idle. An accepted request dials through the main window. Once connected,
 * Parcourir asks the history program for each device's pending count and text, one device at a
 * time. InstallationSuivante then restores or verifies each device in turn and hangs up at the
 * end. Sends wait in envois_ and leave from the message loop through posted messages. tournee_ is
 * counted up on each connect or end, so answers from an earlier round are ignored.
 */
#include "shell/FHistoriques.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <utility>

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
#include "platform/rtl/Files.h"
#include "platform/rtl/Text.h"
#include "shell/FAnnuaires.h"
#include "shell/FPreferences.h"
#include "shell/FPrincipales.h"
#include "ui/TraductionsFormes.h"

namespace {

// The translation section for the window's operation texts and for its menu items.
constexpr const char* kSection = "TFHistorique";
const std::string kCrLf = "\r\n";

std::string Operation(const char* cle, const char* defaut) { return TraduireTexte(kSection, cle, defaut); }

// A depth-first search from `depuis`. Vivant uses it to check that a node pointer kept across an
// asynchronous answer is still in the tree before it is used.
bool ArbreContient(const TCustomNoeud* depuis, const TNoeud* cherche) {
  if (depuis == cherche) return true;
  for (int i = 0; i < depuis->NbEnfants(); ++i)
    if (ArbreContient(depuis->Enfant(i), cherche)) return true;
  return false;
}

// Device nodes with a display address, depth first in child order.
void NoeudsHistorique(TCustomNoeud* noeud, std::vector<TNoeud*>& trouves) {
  // A node with no display address is skipped, but its children are still searched.
  auto* n = dynamic_cast<TNoeud*>(noeud);
  if (n && !n->AdresseAffichee.empty()) trouves.push_back(n);
  for (int i = 0; i < noeud->NbEnfants(); ++i) NoeudsHistorique(noeud->Enfant(i), trouves);
}

}  // namespace

std::string TexteListing(const std::string& numero, const std::string& typeNoeud, const std::string& nom,
                         const TStringList& lignes) {
  // Three header lines and then one line per listing entry, each ending in CR LF. For example,
  // "12", "Orve", "A" and two lines give "12\r\nOrve\r\nA\r\nl1\r\nl2\r\n".
  std::string texte = numero + kCrLf + typeNoeud + kCrLf + nom + kCrLf;
  for (const std::string& l : lignes) texte += l + kCrLf;
  return texte;
}

std::string TexteEcriture(const std::string& numero, const std::string& typeNoeud, const std::string& nom,
                          const std::string& a, const std::string& b) {
  // The same three-line header, then the pair as "a||b|" with no line end. "X" and "1" give
  // "X||1|".
  return numero + kCrLf + typeNoeud + kCrLf + nom + kCrLf + a + "||" + b + "|";
}

int ProgressionLecture(int32_t courant, int32_t debut, int32_t fin) {
  // An empty or reversed range counts as complete.
  if (fin <= debut) return 100;
  // Reports 16 units ahead of the current position. With debut 0, fin 64 and courant 16, (16 + 16)
  // × 100 / 64 = 50. The result is clamped to 0–100.
  int64_t p = (int64_t(courant) + 16 - debut) * 100 / (int64_t(fin) - debut);
  return int(std::clamp<int64_t>(p, 0, 100));
}

TPage* PageEcrivable(TNoeud* noeud) {
  // The first page in order that reports itself Modifiable. It is null when there is none, and
  // callers then do nothing.
  for (int i = 0; i < noeud->NbPages(); ++i)
    if (noeud->Page(i)->Modifiable()) return noeud->Page(i);
  return nullptr;
}

std::vector<std::string> AppliquerTexteRestauration(TNoeud* noeud, const std::string& texte) {
  std::vector<std::string> ignorees;
  TStringList lignes;
  lignes.SetText(texte);
  // Each non-blank line is split on "|". The first field names a bit, when it contains a '.', or a
  // variable; the third field is the value. The returned list holds the keys that were not
  // applied.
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
            page->SetBit(bit, TexteVersBit(valeur));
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
  // What could not reach the history program in an earlier run goes first.
  if (Serveur)
    Serveur->Conserver(ProgramDataFolder() + "HistoriqueEnAttente.txt", [this](const std::string& l) { Noter(l); });
}

TFHistorique::~TFHistorique() {
  for (TRequete* r : requetes_) LibererRequete(r);
  // Clears the global history pointer only while it still points at this window.
  if (Historique() == this) DefinirHistorique(nullptr);
  // Nothing handed over is lost at quit: what waits goes, or is kept.
  if (!Serveur) return;
  // Sent with no completion handler, because this window is being destroyed. Terminer follows the
  // last of them.
  for (const TEnvoiEnAttente& e : envois_) Serveur->EnvoyerParametres(e.Adresse, e.Texte, e.Mode);
  Serveur->Terminer();
}

bool TFHistorique::Vivant(TNoeud* noeud) const {
  // A node counts as alive only while the main window's root tree still contains it.
  return noeud && principale_ && principale_->FKalder && ArbreContient(principale_->FKalder, noeud);
}

void TFHistorique::Noter(const std::string& ligne, const std::string& detail) {
  if (principale_) {
    principale_->Memo->Lines().Add(ligne);
    if (!detail.empty()) principale_->Memo->Lines().Add("    " + detail);
  }
  // The log line is written to stderr even when the message list exists, with the detail after ":
  // " when present.
  std::fprintf(stderr, "kalder: %s%s%s\n", ligne.c_str(), detail.empty() ? "" : ": ", detail.c_str());
}

void TFHistorique::Signaler(const EHistorique& e) {
  // While the history drives or a script does, nobody may be there to
  // answer a box: the message list and the program's log keep it.
  if (FPiloteParServeur || (principale_ && principale_->ModeAutomation))
    Noter(e.Message(), e.Detail);
  else
    MessageDlg(e.Message() + "\n\n" + e.Detail, mtError, mbOK);
}

void TFHistorique::Afficher(const std::string& operation, TNoeud* noeud) {
  Label1->SetCaption(operation);
  // Resets the bar for the new operation.
  Label2->SetCaption(noeud->AdresseAffichee);
  ProgressBar->SetPosition(0);
  // Nothing shows while the program serves automation hidden.
  if (!principale_ || principale_->Visible()) Show();
}

bool TFHistorique::AjouterMenuHistorique(TComponent* owner, TNoeud* noeud, TMenuItem* menu, int index) {
  // No menu, or a node with no display address, adds nothing. A null node still gets "Ouvrir",
  // aimed at an empty address.
  if (!menu || (noeud && noeud->AdresseAffichee.empty())) return false;
  // position moves forward with each insert, so the items keep the order they are added in,
  // starting at the clamped index.
  int position = std::clamp(index, 0, menu->Count());
  auto ajouter = [&](const std::string& nom, const std::string& libelle, std::function<void()> action) {
    auto* item = new TMenuItem(owner);
    // An empty name marks a separator, which has no translation and no action.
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
  // The text is written back only if the node is still in the tree when the answer comes.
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
  // The number dialled, or empty when there is no main window or root.
  std::string numero = principale_ && principale_->FKalder ? principale_->FKalder->NumeroCompose : std::string();
  // Each write keeps its own record: two writes before the first is sent
  // are both sent.
  envois_.push_back({noeud->AdresseAffichee, TexteEcriture(numero, noeud->TypeNoeud, noeud->Nom, a, b), 1, false});
  // The send leaves from the message loop. A write record has Listing false, so its answer does
  // not move to the next installation.
  PostMessage(Handle(), WM_HISTORIQUE_ECRIT, 0, 0);
}

// Modes seen here: 0 verify, 1 validate, 2 read after a write, 3 read before a restore. Returns
// false when the node has no writable page, so callers can move on.
bool TFHistorique::LireParametres(TNoeud* noeud, int mode) {
  TPage* page = noeud ? PageEcrivable(noeud) : nullptr;
  if (!page) return false;
  Afficher(Operation("lbLecture", "Lecture des paramètres en cours ..."), noeud);
  const int32_t debut = page->PremierBit, fin = page->DernierBit;
  auto fini = [this, noeud, mode](TCustomNoeud*, TRequete* r) { FinLecture(r, noeud, mode); };
  // A node's own ClasseLecture builds the request when it provides one. Otherwise a plain
  // TRequeteLecture does.
  TRequeteLecture* r = noeud->ClasseLecture ? noeud->ClasseLecture(this, noeud, debut, fin, fini)
                                            : new TRequeteLecture(this, noeud, debut, fin, fini);
  r->OnProgression = [this, debut, fin](TRequete* q) { Progression(q, debut, fin); };
  // Kept in requetes_ so that the destructor releases it if it has not completed.
  requetes_.insert(r);
  noeud->AjouterRequete(r);
  return true;
}

void TFHistorique::Progression(TRequete* requete, int32_t debut, int32_t fin) {
  auto* lecture = dynamic_cast<TRequeteLecture*>(requete);
  // Bits are converted to bytes for the percentage.
  if (lecture) ProgressBar->SetPosition(ProgressionLecture(lecture->BitCourant / 8, debut / 8, fin / 8));
}

void TFHistorique::FinLecture(TRequete* requete, TNoeud* noeud, int mode) {
  const bool bonne = requete->Statut == reAucune;
  // The request is released before any further step, so its pointer is not used after this.
  requetes_.erase(requete);
  LibererRequete(requete);
  if (!bonne) {
    Hide();
    Suivante();
    return;
  }
  // Mode 3 writes the pending restore text once the read succeeds. If the text cannot be written,
  // the round moves on.
  if (mode == 3) {
    if (!EcrireTexte(noeud, FTexte)) Suivante();
    return;
  }
  // The listing is queued with Listing true. The history program's answer then moves on to the
  // next installation.
  envois_.push_back({noeud->AdresseAffichee, Listing(noeud), mode, true});
  PostMessage(Handle(), WM_HISTORIQUE_LU, 0, 0);
}

void TFHistorique::Suivante() {
  // Only a round driven by the history program moves on. A user's menu action stops here.
  if (Pilote()) PostMessage(Handle(), WM_HISTORIQUE_SUIVANTE, 0, 0);
}

bool TFHistorique::EcrireTexte(TNoeud* noeud, const std::string& texte) {
  TPage* page = noeud ? PageEcrivable(noeud) : nullptr;
  if (texte.empty() || !page) return false;
  // The text is applied to the node's values first, then the whole writable page is written to the
  // device.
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
  // After a good write, a mode 2 read sends the history program what the device now holds.
  // Otherwise the round moves on.
  if (bonne && LireParametres(noeud, 2)) return;
  Suivante();
}

void TFHistorique::WndProc(TMessage& message) {
  switch (message.Msg) {
    case WM_HISTORIQUE_LU:
    // Each posted message sends one queued entry, and each entry in envois_ posts one message.
    case WM_HISTORIQUE_ECRIT: EnvoyerSuivant(); return;
    case WM_HISTORIQUE_SUIVANTE: InstallationSuivante(); return;
    default: TForm::WndProc(message);
  }
}

std::string TFHistorique::Listing(TNoeud* noeud) const {
  TPage* page = PageEcrivable(noeud);
  TStringList lignes;
  if (page) noeud->Lister(lignes, page->PremierBit, page->DernierBit, true);
  std::string numero = RetirerPrefixeModem(principale_->FKalder->NumeroCompose,
                                           FPreference ? FPreference->PrefixeModem->GetText() : std::string());
  return TexteListing(numero, noeud->TypeNoeud, noeud->Nom, lignes);
}

void TFHistorique::EnvoyerSuivant() {
  if (envois_.empty()) return;
  TEnvoiEnAttente envoi = std::move(envois_.front());
  envois_.pop_front();
  // Captured so that a listing's answer from an earlier round does not advance the current one.
  const unsigned tournee = tournee_;
  const bool listing = envoi.Listing;
  Serveur->EnvoyerParametres(envoi.Adresse, envoi.Texte, envoi.Mode, [this, tournee, listing](const EHistorique* e) {
    if (e) Signaler(*e);
    // A failed listing moves on to the next installation all the same.
    if (listing && tournee == tournee_) Suivante();
  });
  if (envoi.Listing) Hide();
}

void TFHistorique::InstallationSuivante() {
  if (!FPiloteParServeur) return;
  // Pending devices are taken in order, and devices that left the tree are dropped. A read that
  // starts returns here. Its listing's answer posts the next WM_HISTORIQUE_SUIVANTE.
  while (!FAttente.empty()) {
    auto [texte, noeud] = std::move(FAttente.front());
    FAttente.pop_front();
    if (!Vivant(noeud)) continue;
    FTexte = texte;
    // An empty pending text: a verification read instead of a restore.
    if (LireParametres(noeud, FTexte.empty() ? 0 : 3)) return;
  }
  // With nothing left, the round ends, its state is cleared and polling starts again.
  Connexion(nullptr);
  // Hang up the connection this client made, and only that one.
  if (principale_ && principale_->FEnLigne) principale_->BoutonClick(this);
}

void TFHistorique::Connexion(TKalder* racine) {
  // Every start or end of a round counts up, so answers from the previous round are ignored.
  ++tournee_;
  if (!racine) {
    FPiloteParServeur = false;
    FConnexionSeule = false;
    FNumero.clear();
    FAttente.clear();
    Timer1->SetEnabled(true);
    return;
  }
  // A connection-only request (mode 1) walks no devices.
  if (FConnexionSeule) return;
  FAttente.clear();
  std::vector<TNoeud*> noeuds;
  NoeudsHistorique(racine, noeuds);
  // Devices are asked one at a time in depth-first order. The round number travels with the list.
  Parcourir({std::deque<TNoeud*>(noeuds.begin(), noeuds.end()), tournee_});
}

void TFHistorique::Parcourir(TParcours parcours) {
  std::deque<TNoeud*>& restants = parcours.Restants;
  while (!restants.empty() && !Vivant(restants.front())) restants.pop_front();
  if (restants.empty()) {
    // Every device has been asked, so what was gathered is processed from the message loop.
    PostMessage(Handle(), WM_HISTORIQUE_SUIVANTE, 0, 0);
    return;
  }
  TNoeud* noeud = restants.front();
  restants.pop_front();
  Serveur->NombreEnAttente(noeud->AdresseAffichee, 0,
                           [this, noeud, parcours = std::move(parcours)](const EHistorique* e, int nombre) mutable {
                             NombreRecu(noeud, std::move(parcours), e, nombre);
                           });
}

void TFHistorique::NombreRecu(TNoeud* noeud, TParcours parcours, const EHistorique* e, int nombre) {
  // An answer from an earlier round is dropped and its list ends there.
  if (parcours.Tournee != tournee_) return;
  if (e) EchecParcours(*e, parcours);
  // A failure, a count of zero or a departed node moves straight to the next device.
  if (e || nombre <= 0 || !Vivant(noeud)) {
    Parcourir(std::move(parcours));
    return;
  }
  Serveur->RecupererParametres(
      noeud->AdresseAffichee, 2,
      [this, noeud, parcours = std::move(parcours)](const EHistorique* e, const std::string& texte) mutable {
        TexteRecu(noeud, std::move(parcours), e, texte);
      });
}

void TFHistorique::TexteRecu(TNoeud* noeud, TParcours parcours, const EHistorique* e, const std::string& texte) {
  if (parcours.Tournee != tournee_) return;
  if (e)
    EchecParcours(*e, parcours);
  else if (Vivant(noeud))
    FAttente.emplace_back(texte, noeud);
  Parcourir(std::move(parcours));
}

void TFHistorique::EchecParcours(const EHistorique& e, TParcours& parcours) {
  Signaler(e);
  // That installation is left out and the others are asked, unless the
  // history program does not answer at all: nothing more is asked then, and
  // what was gathered is processed.
  if (e.Nature == TEchecHistorique::SansReponse) parcours.Restants.clear();
}

bool TFHistorique::Libre() const {
  // Idle means not online, the main connect button enabled, and the root not active.
  return principale_ && !principale_->FEnLigne && principale_->Bouton->Enabled() && !principale_->FKalder->Actif();
}

void TFHistorique::Timer1Timer(TComponent*) {
  // Stopped while a question is out. Every path that does not dial enables it again.
  Timer1->SetEnabled(false);
  // Only while the program is idle: a request must never take over a line
  // the user is working on.
  if (!Libre()) {
    Timer1->SetEnabled(true);
    return;
  }
  // A request that came while the line was taken goes before a new question.
  if (demandeRetenue_) {
    // Taken out of demandeRetenue_ before it is handled, so it is asked only once.
    const TDemande demande = *std::exchange(demandeRetenue_, std::nullopt);
    Demande(demande.Numero, demande.Mode);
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
  // An empty number means nothing is asked for, so polling resumes.
  if (numero.empty()) {
    Timer1->SetEnabled(true);
    return;
  }
  // The user may have taken the line while the question was out: the
  // request waits until the line is free again.
  if (!Libre()) {
    demandeRetenue_ = TDemande{numero, mode};
    Timer1->SetEnabled(true);
    return;
  }
  FPiloteParServeur = true;
  FNumero = numero;
  FMode = mode;
  // Mode 1 connects only. Connexion then walks no devices.
  FConnexionSeule = mode == 1;
  principale_->BoutonClick(this);
  // The connection could not even start: nothing will end it later.
  if (!principale_->FEnLigne) Connexion(nullptr);
}

TFHistorique* CreerHistorique(TFPrincipale* owner) {
  // No history unless the preference is checked and the history program can be reached, in which
  // case the result is null.
  if (!FPreference || !FPreference->cbHistorique->Checked()) return nullptr;
  TWaitCursor attente;
  std::unique_ptr<TServeurHistorique> serveur = TServeurHistorique::Creer();
  if (!serveur) return nullptr;
  auto* h = new TFHistorique(owner, std::move(serveur));
  // Registered as the program's history, which the destructor undoes.
  DefinirHistorique(h);
  return h;
}
