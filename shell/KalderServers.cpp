#include "shell/KalderServers.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/automation/ServeurAutomation.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Text.h"
#include "platform/win/Messages.h"
#include "shell/Arbres.h"
#include "ui/FAbouts.h"
#include "shell/FPrincipales.h"
#include "windows/FGrilles.h"
#include "windows/FParametres.h"

namespace {

void ExecuterDansGrille(TForm* fenetre, const std::string& ligne) {
  if (auto* grille = dynamic_cast<TFGrille*>(fenetre)) grille->ExecuterCommande(ligne);
}

TExecuterCommandeFenetre& ExecuteurGrille() {
  static TExecuterCommandeFenetre executeur = ExecuterDansGrille;
  return executeur;
}

TExecuterCommandeFenetre& ExecuteurSuperviseur() {
  static TExecuterCommandeFenetre executeur;
  return executeur;
}

}  // namespace

void DefinirExecuteurGrille(TExecuterCommandeFenetre executeur) {
  ExecuteurGrille() = executeur ? std::move(executeur) : TExecuterCommandeFenetre(ExecuterDansGrille);
}
void DefinirExecuteurSuperviseur(TExecuterCommandeFenetre executeur) { ExecuteurSuperviseur() = std::move(executeur); }

// ---------------------------------------------------------------------------
// The main window's side: queue, reply buffer and interpreter.

void TFPrincipale::ExecuterCommande(const std::string& ligne) {
  FFileCommandes.push_back(ligne);
  PostMessage(Handle(), WM_COMMANDE, 0, 0);
}

std::string TFPrincipale::LireResultat() {
  std::string texte;
  texte.swap(FResultat);
  return texte;
}

void TFPrincipale::WndProc(TMessage& message) {
  if (message.Msg == WM_COMMANDE) {
    TraiterCommande();
    return;
  }
  if (message.Msg == WM_HOTKEY) {
    if (message.WParam == WPARAM(ID_CTRL_TAB)) FenetreSuivante();
    return;
  }
  if (message.Msg == WM_MONTRER_VARIABLE) {
    MontrerVariable(message.LParam);
    return;
  }
  TForm::WndProc(message);
}

namespace {
// The line begins with the keyword, in any case.
bool CommencePar(std::string_view ligne, const char* motCle) {
  size_t n = std::strlen(motCle);
  return ligne.size() >= n && SameText(ligne.substr(0, n), motCle);
}
}  // namespace

void TFPrincipale::TraiterCommande() {
  // A command may pump messages (a scan, opening a window) and may end long
  // after this returns (a scan, a dialled call, a grid read): a line that
  // arrives meanwhile waits until the current one has its final reply, so
  // that each reply answers its own line. The final reply takes the queue up
  // again.
  if (FTraitementEnCours) return;
  FTraitementEnCours = true;
  try {
    while (!FFileCommandes.empty()) {
      // Except "Ferme", which gives up a connection still being made
      // wherever it waits: the lines before it are answered in turn, then it
      // hangs up.
      if (FCommandeEnCours == "Ouvre" &&
          std::any_of(FFileCommandes.begin(), FFileCommandes.end(),
                      [](const std::string& ligne) { return CommencePar(ligne, "Ferme"); }))
        EnvoyerReponse("!Ouvre");
      if (!FCommandeEnCours.empty()) break;
      FCommande = std::move(FFileCommandes.front());
      FFileCommandes.pop_front();
      TraiterLigne();
    }
  } catch (...) {
    FTraitementEnCours = false;
    throw;
  }
  FTraitementEnCours = false;
}

namespace {
// No command needs more: a longer line is refused, not interpreted.
constexpr size_t kLongueurCommandeMax = 64 * 1024;
// How much of a refused line's first word the reply repeats.
constexpr size_t kMotRepete = 32;
}  // namespace

void TFPrincipale::TraiterLigne() {
  if (FCommande.size() > kLongueurCommandeMax) {
    std::string mot = FCommande.substr(0, std::min({FCommande.find(' '), FCommande.find(','), kMotRepete}));
    std::string taille = std::to_string(FCommande.size());
    std::string().swap(FCommande);
    EnvoyerReponse(Format(";Commande trop longue (%s octets, %s au plus)", {taille, std::to_string(kLongueurCommandeMax)}));
    EnvoyerReponse("!" + mot);
    return;
  }
  const std::string ligne = FCommande;
  std::string reste;
  auto motCle = [&](const char* mot) {
    if (!CommencePar(ligne, mot)) return false;
    reste = Trim(std::string_view(ligne).substr(std::strlen(mot)));
    FCommandeEnCours = mot;
    return true;
  };
  // The grid and supervision windows of the device at the command's address.
  auto ouvrirFenetre = [&](const char* classe) -> TForm* {
    std::string adresse = Trim(reste.substr(0, reste.find(',')));
    const TClasseFiche* c = ClasseFiche(classe);
    if (!c || adresse.empty()) return nullptr;
    return OuvrirFenetreAdresse(adresse, c);
  };

  if (motCle("ChargeNumero")) {
    FNumero = reste;
    EnvoyerReponse(".ChargeNumero");
  } else if (motCle("ChargeCode")) {
    FCodeAcces = reste;
    EnvoyerReponse(".ChargeCode");
  } else if (motCle("Ouvre")) {
    if (reste == "?") {
      for (int i = 0; i < Devices->Items().Count(); ++i) EnvoyerReponse(";" + Devices->Items()[i]);
      EnvoyerReponse(".Ouvre");
      return;
    }
    if (!reste.empty()) {
      int choisi = -1;
      for (int i = 0; i < Devices->Items().Count(); ++i)
        if (SameText(Devices->Items()[i], reste)) choisi = i;
      // A name that is no device must not connect the previous selection.
      if (choisi < 0) {
        EnvoyerReponse("!Ouvre");
        return;
      }
      Devices->SetItemIndex(choisi);
    }
    if (!FEnLigne && Devices->ItemIndex() < 0) {
      EnvoyerReponse("!Ouvre");
      return;
    }
    BoutonClick(this);
  } else if (motCle("Version")) {
    EnvoyerReponse(".Version " + VersionCourte());
  } else if (motCle("Montre")) {
    EnvoyerReponse(".Montre");
    MontrerFenetres(this, true);
  } else if (motCle("Cache")) {
    EnvoyerReponse(".Cache");
    MontrerFenetres(this, false);
  } else if (motCle("Ferme")) {
    Arreter();
  } else if (motCle("LitVersFichier") || motCle("EcritParametres") || motCle("LitParametres")) {
    std::string mot = FCommandeEnCours;
    // Whatever goes wrong on the way, the command is answered.
    try {
      TForm* grille = ouvrirFenetre("TFGrille");
      if (!grille) {
        EnvoyerReponse("!" + mot);
        return;
      }
      ExecuteurGrille()(grille, FCommande);
    } catch (const std::exception& e) {
      EnvoyerReponse(";" + std::string(e.what()));
      EnvoyerReponse("!" + mot);
    }
  } else if (motCle("Superviseur")) {
    TForm* superviseur = ouvrirFenetre("TFSuperviseur");
    if (!superviseur) {
      EnvoyerReponse("!Superviseur");
      return;
    }
    if (ExecuteurSuperviseur()) ExecuteurSuperviseur()(superviseur, FCommande);
    EnvoyerReponse(".Superviseur");
  } else {
    EnvoyerReponse("?" + ligne);
  }
}

// ---------------------------------------------------------------------------
// The bus object.

TKalderServer::TKalderServer(TFPrincipale* principale) : principale_(principale) {}

TKalderServer::~TKalderServer() {
  if (demarre_) ArreterServeurAutomation();
}

bool TKalderServer::Demarrer() {
  TRappelsAutomation rappels;
  rappels.Commande = [this](const std::string& ligne) { SetCommande(ligne); };
  rappels.Resultat = [this] { return GetResultat(); };
  demarre_ = DemarrerServeurAutomation(std::move(rappels), &erreur_);
  return demarre_;
}

void TKalderServer::SetCommande(const std::string& valeur) {
  if (principale_) principale_->ExecuterCommande(valeur);
}

std::string TKalderServer::GetResultat() { return principale_ ? principale_->LireResultat() : std::string(); }
