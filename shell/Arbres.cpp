/*
 * Keeps a table of window classes by name and builds the main window's tree of devices and their
 * windows from each device definition's "Fiches" section. It opens and closes those windows from
 * the tree, and saves or restores their places under a desktop key in the registry. Group rows
 * carry the device node and ETAT_GROUPE; window rows carry a TFicheArbre owned by fiches_. Every
 * other way of opening a window goes through TreeViewClick by CliquerNoeud, so the access check
 * and placement happen in one place. Opening and closing let messages through, so afterwards the
 * code checks that the entry is still in fiches_.
 */
#include "shell/Arbres.h"

#include <algorithm>
#include <map>
#include <memory>

#include "core/Kalder.h"
#include "core/KqdFiles.h"
#include "core/Noeud.h"
#include "platform/forms/Dialogs.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Text.h"
#include "platform/win/Registry.h"
#include "shell/FFlashNecs.h"
#include "shell/FFlashs.h"
#include "shell/FPreferences.h"
#include "shell/FPrincipales.h"
#include "core/Registres.h"
#include "windows/FMotDePasses.h"
#include "windows/FGraphs.h"
#include "supervision/FSuperviseurs.h"
#include "ui/Placement.h"
#include "windows/FGrilles.h"
#include "windows/FAscenseurs.h"
#include "windows/FModules.h"
#include "windows/FParametres.h"
#include "windows/FTraces.h"
#include "windows/KalderForms.h"
#include "windows/TravailEnCours.h"

// Walks the Ancetre chain from the class itself, so a class inherits from itself. A device window
// registered with CLASSE_FICHE_FORMULAIRE as ancestor inherits from the form-file class.
bool TClasseFiche::HeriteDe(const TClasseFiche* classe) const {
  for (const TClasseFiche* c = this; c; c = c->Ancetre)
    if (c == classe) return true;
  return false;
}

// Names accepted in a device definition whether or not they are registered: such a row still shows
// in the tree, though clicking it opens nothing.
const std::vector<std::string>& ClassesFichesIntegrees() {
  static const std::vector<std::string> noms = {"TFGrille", "TFGraph",     "TFSuperviseur", "TFBix",     "TFConc",
                                                "TFOrlu",   "TFAscenseur", "TFFlash",       "TFFlashNec"};
  return noms;
}

namespace {

// Keyed by the upper-cased name.
std::map<std::string, TClasseFiche*>& Table() {
  // Lookups trim and upper-case the name, so "tfgrille " and "TFGrille" find one entry.
  // Registering a name again replaces the pointer, while the older entry stays alive in Entrees.
  static std::map<std::string, TClasseFiche*> table;
  return table;
}

// Every entry ever made. None is freed before the program ends: trees and
// descendant classes keep pointers to them, even to those taken out.
std::vector<std::unique_ptr<TClasseFiche>>& Entrees() {
  static std::vector<std::unique_ptr<TClasseFiche>> entrees;
  return entrees;
}

}  // namespace

// CLASSE_FICHE_FORMULAIRE is registered before the device windows because their ancestor is looked
// up at the moment they are registered.
void EnregistrerFichesConstruites() {
  // A class already in the table (a test's own window) stays.
  auto enregistrer = [](const std::string& nom, TCreerFiche creer) {
    if (!ClasseFiche(nom)) EnregistrerClasseFiche(nom, std::move(creer));
  };
  enregistrer(CLASSE_FICHE_FORMULAIRE, CreerKalderForm);
  enregistrer("TFTrace", [](TComponent* owner, const std::string&) { return CreerFTrace(owner); });
  enregistrer("TFGrille", [](TComponent* owner, const std::string&) { return CreerFGrille(owner); });
  enregistrer("TFGraph", [](TComponent* owner, const std::string&) { return CreerFGraph(owner); });
  enregistrer("TFSuperviseur", [](TComponent* owner, const std::string&) { return CreerFSuperviseur(owner); });
  enregistrer("TFFlash", [](TComponent* owner, const std::string&) { return CreerFFlash(owner); });
  enregistrer("TFFlashNec", [](TComponent* owner, const std::string&) -> TForm* {
    // Null while the main window does not exist; TreeViewClick then puts the row back to closed.
    return FPrincipale ? new TFFlashNec(owner, FPrincipale->FKalder, FPrincipale->Devices->Text()) : nullptr;
  });
  // The device windows built on the form-file window.
  auto appareil = [](const std::string& nom, std::function<TForm*(TComponent*)> creer) {
    if (ClasseFiche(nom)) return;
    // Each device window gets CLASSE_FICHE_FORMULAIRE as its ancestor, so OuvrirFiche asked for
    // the form-file class opens it too.
    EnregistrerClasseFiche(
        nom, [creer](TComponent* owner, const std::string&) { return CreerFiche([&] { return creer(owner); }); },
        CLASSE_FICHE_FORMULAIRE);
  };
  appareil("TFBix", [](TComponent* o) { return new TFBix(o); });
  appareil("TFConc", [](TComponent* o) { return new TFConc(o); });
  appareil("TFOrlu", [](TComponent* o) { return new TFOrlu(o); });
  appareil("TFAscenseur", [](TComponent* o) { return new TFAscenseur(o); });
}

// The ancestor is resolved once, here: an empty or unknown ancestor name leaves Ancetre null for
// good, even if that class is registered later.
const TClasseFiche* EnregistrerClasseFiche(const std::string& nom, TCreerFiche creer, const std::string& ancetre) {
  auto* classe = Entrees()
                    .emplace_back(std::make_unique<TClasseFiche>(
                        TClasseFiche{nom, std::move(creer), ancetre.empty() ? nullptr : ClasseFiche(ancetre)}))
                    .get();
  Table()[UpperCase(Trim(nom))] = classe;
  return classe;
}

const TClasseFiche* ClasseFiche(const std::string& nom) {
  auto it = Table().find(UpperCase(Trim(nom)));
  return it == Table().end() ? nullptr : it->second;
}

// Only the lookup goes; the entry stays in Entrees, so pointers already taken remain valid.
void RetirerClasseFiche(const std::string& nom) { Table().erase(UpperCase(Trim(nom))); }

// Keeps what comes before the first '-': "3:Lift-north" becomes "3:Lift", and a text with no dash
// comes back whole.
std::string CouperNom(const std::string& texte) {
  size_t tiret = texte.find('-');
  return tiret == std::string::npos ? texte : texte.substr(0, tiret);
}

// Climbs to the nearest node that has both a parent and an address, then prefixes the addresses of
// its addressed ancestors. A node at 4 under one at 2 gives "2.4:Name". Returns empty when no such
// node exists.
std::string NomParAdresse(const TCustomNoeud* n) {
  // The root is no device of the tree: its address, if any, is never shown.
  auto adresse = [](const TCustomNoeud* c) { return c->Parent && c->Adresse != -1; };
  while (n && !adresse(n)) n = n->Parent;
  if (!n) return std::string();
  std::string chemin = std::to_string(n->Adresse);
  for (const TCustomNoeud* c = n->Parent; c; c = c->Parent)
    if (adresse(c)) chemin = std::to_string(c->Adresse) + "." + chemin;
  return chemin + ":" + n->Nom;
}

// --- The tree of the main window ---------------------------------------------

TFicheArbre* TFPrincipale::Fiche(TTreeNode* noeud) const {
  // A group row's Data is a device node, not a TFicheArbre, so it must never be cast.
  if (!noeud || noeud->StateIndex() == ETAT_GROUPE) return nullptr;
  return static_cast<TFicheArbre*>(noeud->Data);
}

// Windows are closed before the rows and TFicheArbre entries they are linked to are freed.
void TFPrincipale::ViderArbre(const std::string& raison) {
  FermerFenetres(raison);
  TreeView->Items().Clear();
  fiches_.clear();
}

// Adds under p one row for each entry of the device's "Fiches" section, then one group row for
// each addressed child, recursing into it. Children with address -1 get no row: their content is
// added at the same level. prefixe carries the dotted address of the enclosing groups.
void TFPrincipale::ConstruireArbre(TCustomNoeud* n, TTreeNode* p, const std::string& prefixe) {
  auto ajouter = [&](const std::string& texte, void* donnee, int etat) {
    TTreeNode* t = p ? TreeView->Items().AddChildObject(p, texte, donnee) : TreeView->Items().AddObject(nullptr, texte, donnee);
    t->SetStateIndex(etat);
    return t;
  };

  auto* appareil = dynamic_cast<TNoeud*>(n);
  if (appareil && appareil->Definition) {
    TStringList cles;
    appareil->Definition->ReadSection("Fiches", cles);
    for (const std::string& cle : cles) {
      auto fiche = std::make_unique<TFicheArbre>();
      fiche->Noeud = appareil;
      std::string nom = Trim(cle);
      // A key containing ".DFM" names a form file beside the definition file; it is opened by the
      // form-file class with that path.
      if (UpperCase(nom).find(".DFM") != std::string::npos) {
        fiche->Classe = ClasseFiche(CLASSE_FICHE_FORMULAIRE);
        fiche->Nom = nom;
        fiche->Chemin = ExtractFilePath(appareil->Definition->FileName()) + nom;
      } else {
        const auto& integrees = ClassesFichesIntegrees();
        auto it = std::find_if(integrees.begin(), integrees.end(), [&](const std::string& i) { return SameText(i, nom); });
        // A built-in name keeps the list's spelling even when its class is not registered yet, so
        // the row shows but opens nothing.
        fiche->Classe = ClasseFiche(nom);
        if (it != integrees.end())
          fiche->Nom = *it;
        else if (fiche->Classe)
          fiche->Nom = fiche->Classe->Nom;
        else
          continue;  // neither a form file nor a window class
      }
      // A label starting with '%' names a key of the configuration's "Fiches" section whose value
      // replaces it, so "%Grid" shows Config's "Grid". If that key is missing, the '%' text itself
      // stays as the label.
      std::string libelle = appareil->Definition->ReadString("Fiches", cle, "");
      if (!libelle.empty() && libelle[0] == '%' && FKalder && FKalder->Config &&
          FKalder->Config->ValueExists("Fiches", libelle.substr(1)))
        libelle = FKalder->Config->ReadString("Fiches", libelle.substr(1), "");
      ajouter(libelle, fiche.get(), ETAT_FERMEE);
      fiches_.push_back(std::move(fiche));
    }
  }

  for (int i = 0; i < n->NbEnfants(); ++i) {
    TCustomNoeud* c = n->Enfant(i);
    if (c->Adresse == -1) {
      ConstruireArbre(c, p, prefixe);
      continue;
    }
    std::string s = std::to_string(c->Adresse);
    if (!prefixe.empty()) s = prefixe + "." + s;
    // In automation mode each device found is reported to the client with its full address.
    // Otherwise a lone child's label has no address, and clearing s also leaves its children
    // without a prefix.
    if (ModeAutomation) {
      if (RepondreConnexion()) EnvoyerReponse(";Trouve " + s + ":" + c->Nom);
    } else if (n->NbEnfants() < 2) {
      s.clear();
    }
    TTreeNode* groupe = ajouter(s.empty() ? c->Nom : s + ":" + c->Nom, c, ETAT_GROUPE);
    ConstruireArbre(c, groupe, s);
  }
}

void TFPrincipale::CliquerNoeud(TTreeNode* noeud) {
  TreeView->SetSelected(noeud);
  TreeViewClick(TreeView);
}

void TFPrincipale::TreeViewKeyDown(uint16_t& touche) {
  // Enter opens the row as a click does; never the window's default button.
  if (touche != VK_RETURN) return;
  // Zeroing the key keeps it from going any further.
  touche = 0;
  TreeViewClick(TreeView);
}

void TFPrincipale::TreeViewClick(TComponent*) {
  TTreeNode* noeud = TreeView->Selected();
  TFicheArbre* fiche = Fiche(noeud);
  if (!fiche) return;
  // The row is marked closed before Close, so it already shows closed while pending messages are
  // handled.
  if (noeud->StateIndex() == ETAT_OUVERTE) {
    noeud->SetStateIndex(ETAT_FERMEE);
    Application->ProcessMessages();
    if (fiche->Fenetre) fiche->Fenetre->Close();
    // A window may ask first (an update under way) and stay; the line may
    // have gone, and the tree with it, while it asked.
    bool toujours = std::any_of(fiches_.begin(), fiches_.end(), [&](const auto& f) { return f.get() == fiche; });
    // FermetureFenetre clears Fenetre when the window really goes, so a Fenetre still set here
    // means the window refused and the row is marked open again.
    if (toujours && fiche->Fenetre) noeud->SetStateIndex(ETAT_OUVERTE);
    return;
  }
  // A window class not built yet: the entry stays, and opens nothing.
  if (!fiche->Classe || !fiche->Classe->Creer) return;
  // The access code checked is the device's Identification; a refusal leaves the row closed.
  if (!VerifierCodeAcces(fiche->Noeud ? fiche->Noeud->Identification : std::string())) return;
  // The main window is minimised unless the preference keeps it visible; FermetureFenetre brings
  // it back to normal.
  if (!(FPreference && FPreference->cbTjVisible->Checked())) SetWindowState(wsMinimized);
  // The row is marked open before creation, so a click that arrives during Creer takes the closing
  // path.
  noeud->SetStateIndex(ETAT_OUVERTE);
  Application->ProcessMessages();
  TForm* fenetre = fiche->Classe->Creer(this, fiche->Chemin);
  if (!fenetre) {
    noeud->SetStateIndex(ETAT_FERMEE);
    return;
  }
  fiche->Fenetre = fenetre;
  // Every window opened here closes through FermetureFenetre, which frees it and resets its rows.
  fenetre->OnClose = [this](TComponent* s, TCloseAction& a) { FermetureFenetre(s, a); };
  fenetre->SetPosition(poDefaultPosOnly);
  // Its device by address, so that the windows of devices of one name (the
  // lifts of a bus) can be told apart; the tree may leave the address out.
  std::string parAdresse = NomParAdresse(fiche->Noeud);
  // Without an address the caption falls back on the group's label, or on the row's own label at
  // the top level.
  fenetre->SetCaption(!parAdresse.empty() ? parAdresse : noeud->Parent() ? noeud->Parent()->Text() : noeud->Text());
  // The window takes its node at once (a grid sizes itself to its pages):
  // the place and size the desktop saved come after it, and stay. Should the
  // line go meanwhile (a box up), the window and the tree may be gone.
  {
    TForm::TReleaseHold garde(fenetre);
    // The device node reaches the window as the LPARAM of WM_OUVRIR.
    SendMessage(fenetre->Handle(), WM_OUVRIR, 0, LPARAM(fiche->Noeud));
  }
  bool toujours = std::any_of(fiches_.begin(), fiches_.end(), [&](const auto& f) { return f.get() == fiche; });
  // The entry was removed or its window replaced during the message, so fenetre may no longer be
  // valid.
  if (!toujours || fiche->Fenetre != fenetre) return;
  RestaurerFenetre(fenetre);
  // Nothing shows while the program runs hidden (automation server).
  if (Visible()) fenetre->Show();
}

void TFPrincipale::FermetureFenetre(TComponent* sender, TCloseAction& action) {
  // caFree: the window is freed once it has closed.
  action = caFree;
  TTreeNodes& noeuds = TreeView->Items();
  // Each row showing this window is reset, not just the first one found.
  for (int i = 0; i < noeuds.Count(); ++i) {
    TFicheArbre* fiche = Fiche(noeuds.Item(i));
    if (fiche && fiche->Fenetre == sender) {
      fiche->Fenetre = nullptr;
      noeuds.Item(i)->SetStateIndex(ETAT_FERMEE);
    }
  }
  // Undoes the minimising done when the window was opened.
  if (WindowState() == wsMinimized) SetWindowState(wsNormal);
}

void TFPrincipale::FermerFenetres(const std::string& raison) {
  bool fermees = false;
  for (auto& fiche : fiches_)
    if (fiche->Fenetre) {
      // A grid command still waiting gets its reply before its window goes.
      if (auto* grille = dynamic_cast<TFGrille*>(fiche->Fenetre)) grille->EchecCommande();
      // An update cut short is told, never closed in silence.
      if (auto* flash = dynamic_cast<TFFlash*>(fiche->Fenetre)) flash->Interrompre(raison);
      // A capture not saved is offered for saving, unless a script drives.
      if (auto* courbes = dynamic_cast<TFGraph*>(fiche->Fenetre)) courbes->FermetureImposee(!ModeAutomation);
      // The box above let messages through: the window may have gone with them.
      if (!fiche->Fenetre) continue;
      fiche->Fenetre->Close();
      fermees = true;
    }
  // The closed windows are freed now, while the nodes they show still exist.
  if (fermees) Application->ProcessMessages();
  AfficherArbre(false);
}

// Goes over n's window rows. Rows whose class inherits from classe are opened if closed, and the
// last such window is returned. With fermerAutres, the device's other open windows are closed
// unless they hold unsaved work. A null classe only closes.
TForm* TFPrincipale::OuvrirFiche(TNoeud* n, const TClasseFiche* classe, bool fermerAutres) {
  TForm* resultat = nullptr;
  TTreeNodes& noeuds = TreeView->Items();
  for (int i = 0; i < noeuds.Count(); ++i) {
    TTreeNode* t = noeuds.Item(i);
    TFicheArbre* fiche = Fiche(t);
    if (!fiche || fiche->Noeud != n) continue;
    if (classe && fiche->Classe && fiche->Classe->HeriteDe(classe)) {
      if (t->StateIndex() == ETAT_FERMEE) {
        CliquerNoeud(t);
        Application->ProcessMessages();
      }
      resultat = fiche->Fenetre;
    } else if (fermerAutres && t->StateIndex() == ETAT_OUVERTE && !TravailNonEnregistre(fiche->Fenetre)) {
      CliquerNoeud(t);
    }
  }
  return resultat;
}

// Finds the entry of class classe directly under the group whose label starts with "adresse:", so
// "2.4" matches "2.4:Lift" but not "2.41:Lift". It then closes every other open window that holds
// no unsaved work and opens the target. Null when no such entry exists.
TForm* TFPrincipale::OuvrirFenetreAdresse(const std::string& adresse, const TClasseFiche* classe) {
  if (!classe) return nullptr;
  // The entry of that window under the device's group.
  TTreeNode* cible = nullptr;
  TTreeNodes& noeuds = TreeView->Items();
  for (int i = 0; i < noeuds.Count() && !cible; ++i) {
    TTreeNode* t = noeuds.Item(i);
    // Window rows are skipped: only group labels are compared, and only their direct children are
    // searched.
    if (Fiche(t) || !StartsText(adresse + ":", t->Text())) continue;
    for (int j = 0; j < t->Count() && !cible; ++j) {
      TFicheArbre* f = Fiche(t->Item(j));
      if (f && f->Classe == classe) cible = t->Item(j);
    }
  }
  // Every other window goes first, and is gone before the one asked for opens.
  bool fermees = false;
  for (int i = 0; i < noeuds.Count(); ++i) {
    TTreeNode* t = noeuds.Item(i);
    TFicheArbre* fiche = Fiche(t);
    if (!fiche || t == cible || t->StateIndex() != ETAT_OUVERTE || !fiche->Fenetre) continue;
    if (TravailNonEnregistre(fiche->Fenetre)) continue;
    // A grid's pending command gets its failure reply before its window closes.
    if (auto* grille = dynamic_cast<TFGrille*>(fiche->Fenetre)) grille->EchecCommande();
    CliquerNoeud(t);
    fermees = true;
  }
  if (fermees) Application->ProcessMessages();
  if (!cible) return nullptr;
  if (cible->StateIndex() == ETAT_FERMEE) {
    CliquerNoeud(cible);
    Application->ProcessMessages();
  }
  // The entry is read again because the window may have refused to open or have closed while
  // messages were handled.
  return Fiche(cible) ? Fiche(cible)->Fenetre : nullptr;
}

// Depth-first: the first device whose TypeNoeud matches, case aside.
TNoeud* TFPrincipale::ChercherNoeud(TCustomNoeud* n, const std::string& nom) {
  if (!n) return nullptr;
  if (auto* appareil = dynamic_cast<TNoeud*>(n); appareil && SameText(appareil->TypeNoeud, nom)) return appareil;
  for (int i = 0; i < n->NbEnfants(); ++i)
    if (TNoeud* trouve = ChercherNoeud(n->Enfant(i), nom)) return trouve;
  return nullptr;
}

void TFPrincipale::ChercherParametre() {
  if (!FKalder) return;
  // With no child under FKalder, the search gets no tree, only the configuration file's name.
  bool connecte = FKalder->NbEnfants() > 0;
  AfficherRechercheParametres(connecte ? FKalder : nullptr, this, FKalder->NomFichierConfig);
}

void TFPrincipale::MontrerVariable(LPARAM numero) {
  // A parameter found earlier is taken out by its number; nothing happens if it is gone or there
  // is no tree.
  std::optional<TParametreTrouve> p = RetirerParametre(numero);
  if (!p || !FKalder) return;
  TNoeud* n = ChercherNoeud(FKalder, p->TypeNoeud);
  if (!n) {
    MessageDlg("Aucun appareil " + p->TypeNoeud + " n'est connecté.", mtInformation, mbOK, 0);
    return;
  }
  // The form-file window is preferred and the grid tried next; either call closes the device's
  // other windows.
  TForm* f = OuvrirFiche(n, ClasseFiche(CLASSE_FICHE_FORMULAIRE), true);
  if (!f) f = OuvrirFiche(n, ClasseFiche("TFGrille"), true);
  if (f) EnvoyerParametre(f->Handle(), *p);
}

// --- The desktop --------------------------------------------------------------

std::string TFPrincipale::CleBureau() const {
  // The key is named after the first root row's label, cut at '-' and after its ':', so "1:Bus-A"
  // gives "Bus". Empty when the tree is empty, and callers then do nothing.
  TTreeNode* premier = TreeView->Items().GetFirstNode();
  if (!premier) return std::string();
  std::string nom = CouperNom(premier->Text());
  size_t deuxPoints = nom.find(':');
  if (deuxPoints != std::string::npos) nom.erase(0, deuxPoints + 1);
  return std::string(CLE_KALDER) + "\\Bureau\\" + nom;
}

void TFPrincipale::LirePosition(TRegistry& registre, TForm* f) {
  // Values never written (a window first saved minimised) are left as they are.
  auto ecrite = [&](const char* nom) {
    return registre.ValueExists(nom) && registre.GetDataType(nom) == TRegDataType::rdInteger;
  };
  auto lire = [&](const char* nom, int actuelle) { return ecrite(nom) ? registre.ReadInteger(nom) : actuelle; };
  int gauche = lire("Left", f->Left()), haut = lire("Top", f->Top());
  int largeur = f->Width(), hauteur = f->Height();
  // Only resizable windows take a saved size; the others keep their own.
  if (f->BorderStyle() == bsSizeable || f->BorderStyle() == bsSizeToolWin) {
    largeur = lire("Width", largeur);
    hauteur = lire("Height", hauteur);
  }
  // The place saved is the window's own, even where its form file puts it.
  if (ecrite("Left") || ecrite("Top"))
    f->PlaceAt(gauche, haut, largeur, hauteur);
  else
    f->SetBounds(gauche, haut, largeur, hauteur);
  // A saved state outside wsNormal to wsMaximized is ignored.
  int etat = lire("WindowState", int(f->WindowState()));
  if (etat >= wsNormal && etat <= wsMaximized) f->SetWindowState(TWindowState(etat));
}

// Writes the places of the main window and the trace, then, for each group, those of its open
// windows, and deletes the keys of its closed ones. A group with no window open loses its whole
// key.
void TFPrincipale::EnregistrerBureau() {
  std::string cle = CleBureau();
  if (cle.empty()) return;
  TRegistry registre;
  if (!registre.OpenKey(cle + "\\TFPrincipale", true)) return;
  WriteFormPosition(registre, this);
  if (FTrace && registre.OpenKey(cle + "\\TFTrace", true)) WriteFormPosition(registre, FTrace);
  TTreeNodes& noeuds = TreeView->Items();
  for (int i = 0; i < noeuds.Count(); ++i) {
    TTreeNode* g = noeuds.Item(i);
    if (g->StateIndex() != ETAT_GROUPE) continue;
    std::string cleGroupe = cle + "\\" + CouperNom(g->Text());
    bool uneOuverte = false;
    for (int j = 0; j < g->Count(); ++j) {
      TFicheArbre* fiche = Fiche(g->Item(j));
      if (!fiche) continue;
      std::string cleFenetre = cleGroupe + "\\" + fiche->Nom;
      if (fiche->Fenetre) {
        uneOuverte = true;
        if (registre.OpenKey(cleFenetre, true)) WriteFormPosition(registre, fiche->Fenetre);
      } else {
        registre.DeleteKey(cleFenetre);
      }
    }
    if (!uneOuverte) registre.DeleteKey(cleGroupe);
  }
}

// With f null, restores the whole desktop: the trace, then every closed window that has a saved
// key is opened and placed. With f, only f is placed. Either way the main window is placed when
// the preference keeps it visible.
void TFPrincipale::RestaurerFenetre(TForm* f) {
  std::string cle = CleBureau();
  if (cle.empty()) return;
  TRegistry registre;
  if (!registre.KeyExists(cle)) return;
  if (FPreference && FPreference->cbTjVisible->Checked() && registre.OpenKey(cle + "\\TFPrincipale", false))
    LirePosition(registre, this);
  if (!f && FTrace && registre.OpenKey(cle + "\\TFTrace", false)) LirePosition(registre, FTrace);
  TTreeNodes& noeuds = TreeView->Items();
  for (int i = 0; i < noeuds.Count(); ++i) {
    TTreeNode* g = noeuds.Item(i);
    if (g->StateIndex() != ETAT_GROUPE) continue;
    std::string cleGroupe = cle + "\\" + CouperNom(g->Text());
    for (int j = 0; j < g->Count(); ++j) {
      TTreeNode* w = g->Item(j);
      TFicheArbre* fiche = Fiche(w);
      if (!fiche || !registre.KeyExists(cleGroupe + "\\" + fiche->Nom)) continue;
      if (f) {
        if (fiche->Fenetre == f && registre.OpenKey(cleGroupe + "\\" + fiche->Nom, false)) LirePosition(registre, f);
      } else if (w->StateIndex() == ETAT_FERMEE) {
        // Opening already calls this method for the new window; the read that follows places it
        // once more.
        CliquerNoeud(w);
        if (fiche->Fenetre && registre.OpenKey(cleGroupe + "\\" + fiche->Nom, false))
          LirePosition(registre, fiche->Fenetre);
      }
    }
  }
}
