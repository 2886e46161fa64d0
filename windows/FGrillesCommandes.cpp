// The automation grid commands of the parameter grid window:
// LitVersFichier, LitParametres and EcritParametres.
#include "windows/FGrilles.h"

#include "core/Pages.h"
#include "core/Qel.h"
#include "core/TextFields.h"
#include "core/Utils.h"
#include "platform/rtl/Numbers.h"
#include "windows/FichiersParametres.h"

namespace {

const char* const kLit = "LitParametres";
const char* const kEcrit = "EcritParametres";
const char* const kFichier = "LitVersFichier";

bool Commence(const std::string& texte, const char* motCle) {
  std::string debut = texte.substr(0, texte.find(' '));
  return !debut.empty() && MemeIdentification(debut, motCle);
}

}  // namespace

void TFGrille::LirePageFichier() {
  LibererFichier();
  TPage* page = Grilles.at(size_t(pageFichier_))->Page;
  if (!Noeud) return EchecCommande();
  // The file describes the whole page: read it all, not only the rows in view.
  auto fin = [this](TCustomNoeud* n, TRequete* r) {
    if (r != requeteFichier_) return;
    bool bon = n && r->Statut == reAucune;
    LibererFichier();
    if (pageFichier_ < 0) return;
    if (!bon) return EchecCommande();
    int page = pageFichier_;
    std::string nom = fichierCommande_;
    AbandonnerCommande();
    Repondre((SauverPage(page, nom) ? "." : "!") + std::string(kFichier));
  };
  requeteFichier_ = Noeud->ClasseLecture
                        ? Noeud->ClasseLecture(this, Noeud, page->PremierBit, page->DernierBit, fin)
                        : new TRequeteLecture(this, Noeud, page->PremierBit, page->DernierBit, fin);
  requeteFichier_->OnProgression = [this](TRequete*) { Activite(); };
  Noeud->AjouterRequete(requeteFichier_);
}

void TFGrille::LibererFichier() {
  if (!requeteFichier_) return;
  requeteFichier_->OnTerminee = nullptr;
  LibererRequete(requeteFichier_);
  requeteFichier_ = nullptr;
}

void TFGrille::FixerCommande(const std::string& commande) {
  Commande = commande;
  minuterieCommande_->SetEnabled(false);
  minuterieCommande_->SetInterval(DelaiCommande);
  minuterieCommande_->SetEnabled(!Commande.empty() || pageFichier_ >= 0);
}

void TFGrille::AbandonnerCommande() {
  Commande.clear();
  LibererFichier();
  pageFichier_ = -1;
  fichierCommande_.clear();
  minuterieCommande_->SetEnabled(false);
}

void TFGrille::EchecCommande() {
  std::string motCle = pageFichier_ >= 0 ? kFichier : Commence(Commande, kLit) ? kLit : Commence(Commande, kEcrit) ? kEcrit : "";
  if (motCle.empty()) return;
  // A write answered as failed must not reach the device later on.
  if (motCle == kEcrit)
    for (TGrille* g : Grilles) g->AbandonnerEcriture();
  AbandonnerCommande();
  Repondre("!" + motCle);
}

void TFGrille::ExecuterCommande(const std::string& commande) {
  std::string ligne = commande;
  if (StripKeyword(kFichier, ligne)) {
    NextCommaItem(ligne);  // the address path: this window is already the device's
    std::string page = NextCommaItem(ligne);
    std::string fichier = NextCommaItem(ligne);
    if (fichier.empty()) {
      Repondre(std::string("!") + kFichier);
      return;
    }
    for (size_t i = 0; i < Grilles.size(); ++i)
      if (SameText(Grilles[i]->Page->Nom, page)) {
        EchecCommande();  // the command it replaces is answered
        pageFichier_ = int(i);
        fichierCommande_ = fichier;
        FixerCommande("");
        LirePageFichier();
        return;
      }
    Repondre(std::string("!") + kFichier);
    return;
  }
  if (!Commence(commande, kLit) && !Commence(commande, kEcrit)) return;
  size_t espace = commande.find(' ');
  std::string motCle = commande.substr(0, espace);
  size_t virgule = espace == std::string::npos ? std::string::npos : commande.find(',', espace);
  std::string reste = virgule == std::string::npos ? "" : Trim(commande.substr(virgule + 1));
  if (reste.empty()) {
    Repondre("!" + motCle);
    return;
  }
  // "=" marks the values this window fills in: an item that brings its own
  // would be taken as answered without being read or written.
  for (const std::string& item : SplitString(reste, ','))
    if (item.find('=') != std::string::npos) {
      Repondre(Format(";Parametre invalide: %s", {Trim(item)}));
      Repondre("!" + motCle);
      return;
    }
  EchecCommande();  // the command it replaces is answered
  // A value is asked of the device now: one read before the command (the
  // device silent since, or its value changed) is no answer.
  for (TGrille* g : Grilles) g->OublierLectures();
  FixerCommande(std::string(Commence(commande, kLit) ? kLit : kEcrit) + " " + reste);
  CommandeLitParametres();
  CommandeEcritParametres();
}

namespace {

// The items of a command's argument list, with where each one sits.
struct TElement {
  size_t debut, fin;
  std::string texte;
};

std::vector<TElement> Elements(const std::string& commande) {
  std::vector<TElement> r;
  size_t p = commande.find(' ');
  if (p == std::string::npos) return r;
  ++p;
  while (p <= commande.size()) {
    size_t v = commande.find(',', p);
    if (v == std::string::npos) v = commande.size();
    r.push_back({p, v, commande.substr(p, v - p)});
    p = v + 1;
  }
  return r;
}

}  // namespace

void TFGrille::CommandeLitParametres() {
  if (Commande.empty() || !Commence(Commande, kLit)) return;
  std::vector<TElement> elements = Elements(Commande);
  // Applied from the end so that inserting "=value" keeps the earlier positions.
  std::vector<std::pair<size_t, std::string>> insertions;
  for (const TElement& e : elements) {
    std::string nom = Trim(e.texte);
    if (nom.empty() || nom.find('=') != std::string::npos) continue;
    int ligne = 0;
    TGrille* trouvee = TrouverParametre(nom, kLit, ligne);
    if (!trouvee) return;
    if (!trouvee->ValeurFraiche(ligne)) {
      AttendreLecture(trouvee);
      break;
    }
    insertions.emplace_back(e.fin, "=" + Trim(trouvee->Grille->Cells(2, ligne)));
  }
  for (auto it = insertions.rbegin(); it != insertions.rend(); ++it) Commande.insert(it->first, it->second);
  // A value read is progress: the next one has its own time to come.
  if (!insertions.empty()) FixerCommande(Commande);
  if (insertions.size() < size_t(std::count_if(elements.begin(), elements.end(), [](const TElement& e) {
        std::string t = Trim(e.texte);
        return !t.empty() && t.find('=') == std::string::npos;
      })))
    return;
  std::string reponse = "." + Commande;
  AbandonnerCommande();
  Repondre(reponse);
}

void TFGrille::AttendreLecture(TGrille* grille) {
  // Its page is read next rather than in its turn: a parameter page's turn
  // comes only every fifteenth read.
  grille->Compteur = 0;
}

TGrille* TFGrille::TrouverParametre(const std::string& nom, const char* motCle, int& ligne) {
  for (TGrille* g : Grilles)
    if (g->Rechercher(nom, true) > 0) {
      // A bit found inside a binary variable is the row the search made current.
      ligne = g->Grille->Row();
      return g;
    }
  Repondre(Format(";Parametre inconnu: %s", {nom}));
  AbandonnerCommande();
  Repondre(std::string("!") + motCle);
  return nullptr;
}

void TFGrille::CommandeEcritParametres() {
  if (Commande.empty() || !Commence(Commande, kEcrit)) return;
  for (const TElement& e : Elements(Commande)) {
    std::string item = Trim(e.texte);
    if (item.empty() || item.find('=') != std::string::npos) continue;
    size_t deuxPoints = item.find(':');
    std::string nom = Trim(item.substr(0, deuxPoints));
    int ligne = 0;
    TGrille* trouvee = TrouverParametre(nom, kEcrit, ligne);
    if (!trouvee) return;
    if (deuxPoints != std::string::npos) {
      // The write sends the row's bytes whole: the bits around a bit or a
      // short variable go as the edit buffer holds them, so they must have
      // been read for this command first.
      if (!trouvee->ValeurFraiche(ligne)) return AttendreLecture(trouvee);
      std::string valeur = Trim(item.substr(deuxPoints + 1));
      try {
        trouvee->EcrireValeur(ligne, valeur);
      } catch (const Exception& x) {
        // The edit buffer keeps nothing of a refused value.
        if (trouvee->Noeud) {
          AnnulerEdition(*trouvee->Noeud, *trouvee->Page);
          trouvee->Noeud->Modifie = false;
        }
        AbandonnerCommande();
        Repondre(";" + x.Message());
        Repondre(std::string("!") + kEcrit);
        return;
      }
      Commande.replace(e.debut, e.fin - e.debut, nom);
      // Each write has its own time to be read back.
      FixerCommande(Commande);
      trouvee->MarquerARelire(ligne);
      PostMessage(trouvee->Handle(), WM_ECRIRE, 0, ligne);
      return;
    }
    if (!trouvee->ValeurFraiche(ligne)) return AttendreLecture(trouvee);
    Commande.insert(e.fin, "=" + Trim(trouvee->Grille->Cells(2, ligne)));
    FixerCommande(Commande);
    return CommandeEcritParametres();  // positions moved: scan again
  }
  std::string reponse = "." + Commande;
  AbandonnerCommande();
  Repondre(reponse);
}
