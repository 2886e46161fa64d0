/*
 * Implements the parameter grid window. WM_OUVRIR_GRILLE builds one TGrille per page of the node
 * and starts a read chain. On each turn Planifier reads whichever visible page or fault variable
 * has the lowest countdown, and the fault read's end calls Planifier again. Noeud is shared with
 * every page, and OublierNoeud clears it in all of them once the node goes. Options come from the
 * registry through a TFGrilleOption. A close arrives as CM_RELEASE, which is held back while a
 * page write is pending on a live node and let go by EcritureTerminee.
 */
#include "windows/FGrilles.h"

#include <algorithm>

#include "core/Qel.h"
#include "core/Traductions.h"
#include "core/Variables.h"
#include "platform/forms/FormLoader.h"
#include "platform/forms/Menus.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Numbers.h"
#include "ui/FMemos.h"
#include "ui/OscilloIcon.h"
#include "ui/TraductionsFormes.h"
#include "windows/FDefauts.h"
#include "windows/FGrilleOptions.h"
#include "windows/FParametres.h"
#include "windows/FichiersParametres.h"
#include "windows/Historiques.h"

namespace {

// Posted with the node in LParam; WndProc casts it to TNoeud*.
constexpr UINT WM_OUVRIR_GRILLE = WM_USER + 256;

// One context shared by every grid window. Its functions stay empty until DefinirContexteGrilles
// sets them, so each use checks for an empty function first.
TContexteGrilles& Contexte() {
  static TContexteGrilles contexte;
  return contexte;
}

}  // namespace

void DefinirContexteGrilles(TContexteGrilles contexte) { Contexte() = std::move(contexte); }

TForm* CreerFGrille(TComponent* owner) { return new TFGrille(owner); }

TFGrille::TFGrille(TComponent* owner) : TForm(owner) {
  DefinirMethodesMenus();
  // The grids of two devices may be open at once: the loader names the
  // second window apart.
  LoadFormFromResource("FGrille.dfm", this);
  TrouverMenus();
  StatusBar = FormComponent<TStatusBar>(this, "StatusBar");
  OnKeyDown = [this](TComponent*, uint16_t& key, TShiftState shift) { ToucheFenetre(key, shift); };
  // Panel 0 paints the activity icon. The other panels draw only once the node has a fault
  // variable (ValeurDefaut not -1): red with white text while the fault value is nonzero, button
  // face otherwise.
  StatusBar->OnDrawPanel = [this](TStatusBar* barre, TStatusPanel* panneau, const TRect& r) {
    TCanvas& c = barre->Canvas();
    if (panneau->Index == 0) {
      if (Oscillo) Oscillo->PaintTo(c, r);
      return;
    }
    if (ValeurDefaut == -1) return;
    c.Brush.Color = ValeurDefaut != 0 ? clRed : clBtnFace;
    c.Font.SetColor(ValeurDefaut != 0 ? clWhite : clBlack);
    c.FillRect(r);
    c.TextOut(r.Left + 2, r.Top, panneau->Text);
  };
  Oscillo = new TOscilloIcon(this);
  minuterieCommande_ = new TTimer(this);
  minuterieCommande_->SetEnabled(false);
  minuterieCommande_->SetOnTimer([this](TComponent*) {
    // Fires while a command or a LitVersFichier page is still pending; EchecCommande answers it
    // with "!".
    if (!Commande.empty() || pageFichier_ >= 0) EchecCommande();
  });
  OnResize = [this](TComponent*) { Reorganiser(); };
  // However it closes, a value typed in a cell goes first.
  OnCloseQuery = [this](TComponent*, bool&) { PrendreSaisie(); };
  TraduireForme(this);
}

TFGrille::~TFGrille() {
  for (TGrille* g : Grilles) g->NoterEcritureSansRelecture();
  // Closed under a command (the line lost, the user): the command is answered.
  EchecCommande();
  LibererFichier();
  if (RequeteDefaut) {
    RequeteDefaut->OnTerminee = nullptr;
    LibererRequete(RequeteDefaut);
  }
}

bool TFGrille::ModeAutomation() const {
  return Contexte().ModeAutomation && Contexte().ModeAutomation();
}

void TFGrille::Repondre(const std::string& ligne) {
  if (Contexte().EnvoyerReponse) Contexte().EnvoyerReponse(ligne);
}

void TFGrille::WndProc(TMessage& message) {
  // Closed for good: whoever closed it frees the nodes next, perhaps while a
  // method of this window still waits in a modal loop and holds the release.
  if (message.Msg == CM_RELEASE && liberation_.Retenir(Noeud && EcritureEnCours())) return;
  // A release that goes on forgets the node first, so nothing in the window or its pages touches
  // it afterwards.
  if (message.Msg == CM_RELEASE) OublierNoeud();
  if (message.Msg == WM_OUVRIR_GRILLE) {
    Initialiser(reinterpret_cast<TNoeud*>(message.LParam));
    ChargerOptions();
    // Without a context function the window shows.
    bool visible = !Contexte().PrincipaleVisible || Contexte().PrincipaleVisible();
    if (visible) Show();
    return;
  }
  if (message.Msg == WM_MONTRER_VARIABLE) {
    // The first page that holds the parameter's name shows it.
    if (auto p = RetirerParametre(message.LParam))
      for (TGrille* g : Grilles)
        if (g->Rechercher(p->Nom, true) > 0) {
          if (g->Grille->CanFocus()) g->Grille->SetFocus();
          break;
        }
    return;
  }
  TForm::WndProc(message);
}

void TFGrille::Initialiser(TNoeud* noeud) {
  Noeud = noeud;
  if (!Noeud) return;
  // Opened from the tree, the window already names its station.
  if (Caption() == "Grille") SetCaption(Noeud->Texte + " - " + Noeud->Nom);
  for (int i = 0; i < Noeud->NbPages(); ++i) Grilles.push_back(new TGrille(this, i));
  Hints = &Noeud->Hints();
  // -1 means the node has no fault variable, so the status panel and AfficherDefaut skip it; 0
  // holds until the first read.
  ValeurDefaut = Noeud->Defaut.empty() ? -1 : 0;
  for (TGrille* g : Grilles) g->SetVisible(true);
  // Wide enough for every page's columns, within the monitor it is on.
  int largeur = 0;
  for (TGrille* g : Grilles) largeur += g->LargeurNaturelle();
  // The width never shrinks. Example: natural widths 300 and 400 on a 1024-pixel work area give
  // min(700, 984) = 700, kept only if the window is narrower.
  SetClientWidth(std::max(ClientWidth(), std::min(largeur, WorkArea().Width() - 40)));
  Reorganiser();
  // Reversed: the last page gets tab order 0, the first page gets size - 1.
  for (size_t i = 0; i < Grilles.size(); ++i) Grilles[i]->SetTabOrder(int(Grilles.size() - 1 - i));
  ConstruireMenusPages();
  Planifier();
  if (THistoriqueFenetres* historique = Historique()) {
    historique->AjouterMenuHistorique(this, Noeud, miFermer->Parent(), miFermer->MenuIndex());
    historique->VerifierParametres(Noeud);
  }
}

void TFGrille::Reorganiser() {
  std::vector<TGrille*> visibles;
  for (TGrille* g : Grilles)
    if (g->Visible()) visibles.push_back(g);
  if (visibles.empty()) return;
  // Integer division. Example: 1000 pixels for 3 pages gives 333 each, leaving 1 pixel unused at
  // the right.
  int largeur = ClientWidth() / int(visibles.size());
  int hauteur = ClientHeight() - (StatusBar ? StatusBar->Height() : 0);
  int x = 0;
  for (TGrille* g : visibles) {
    g->SetBounds(x, 0, largeur, hauteur);
    x += largeur;
    // The value column takes what the others leave.
    auto* grille = g->Grille;
    int reste = grille->ClientWidth() - grille->ColWidths(0) - grille->ColWidths(1) - grille->ColWidths(3) -
                5 * grille->GridLineWidth();
    // At least 40 pixels, even when the other columns already fill the page.
    grille->SetColWidths(2, std::max(40, reste));
    // Made current while the grid had no width, the value column scrolled the
    // addresses out of view.
    grille->SetLeftCol(0);
  }
}

void TFGrille::Planifier() {
  // aucun means no read this turn, defaut means the fault variable, and a value of 0 or more is a
  // page index.
  enum { aucun = -2, defaut = -1 };
  int candidat = aucun;
  int meilleur = INT_MAX;
  if (Noeud && !Noeud->Defaut.empty()) {
    candidat = defaut;
    meilleur = CompteurDefaut;
  }
  for (size_t i = 0; i < Grilles.size(); ++i) {
    TGrille* g = Grilles[i];
    // Strict "<": the fault variable keeps its turn on a tie, and among pages the first with the
    // lowest counter wins. Pages whose node was forgotten never compete.
    if (g->Visible() && g->Grille->Visible() && g->Noeud && g->Compteur < meilleur) {
      candidat = int(i);
      meilleur = g->Compteur;
    }
  }
  // Every counter counts down each turn, including the chosen one before it is reset. Example: a
  // parameter page reset to 15 waits while plain pages reset to 1 come back after one turn.
  for (TGrille* g : Grilles)
    if (g->Compteur > 0) --g->Compteur;
  if (CompteurDefaut > 0) --CompteurDefaut;
  if (candidat >= 0) {
    TGrille* g = Grilles[size_t(candidat)];
    g->LireLignes();
    g->Compteur = g->EstParametres ? 15 : 1;
  } else if (candidat == defaut) {
    LireDefaut();
    CompteurDefaut = 10;
  }
  // Each turn also lets the pending automation commands go on.
  CommandeLitParametres();
  CommandeEcritParametres();
}

void TFGrille::LireDefaut() {
  // A pending fault read is dropped, with its callback detached first so it cannot reach
  // FinLectureDefaut.
  if (RequeteDefaut) {
    RequeteDefaut->OnTerminee = nullptr;
    LibererRequete(RequeteDefaut);
    RequeteDefaut = nullptr;
  }
  if (!Noeud) return;
  TVariable* v = Noeud->TrouverVariable(Noeud->Defaut);
  if (!v) return;
  auto fin = [this](TCustomNoeud* n, TRequete* r) { FinLectureDefaut(n, r); };
  // Uses the node's own read class when it gives one, otherwise a plain read. Either way it covers
  // one bit, the variable's BitAdresse.
  RequeteDefaut = Noeud->ClasseLecture
                      ? Noeud->ClasseLecture(this, Noeud, v->BitAdresse, v->BitAdresse, fin)
                      : new TRequeteLecture(this, Noeud, v->BitAdresse, v->BitAdresse, fin);
  RequeteDefaut->OnProgression = [this](TRequete*) { Activite(); };
  Noeud->AjouterRequete(RequeteDefaut);
}

void TFGrille::FinLectureDefaut(TCustomNoeud* noeud, TRequete* requete) {
  // A read already replaced by a later LireDefaut is ignored.
  if (requete != RequeteDefaut) return;
  bool detruit = !noeud || requete->Statut == reNoeudDetruit;
  requete->OnTerminee = nullptr;
  LibererRequete(requete);
  RequeteDefaut = nullptr;
  // With the node forgotten, AfficherDefaut returns at once and Planifier finds no candidate, so
  // the read chain stops here.
  if (detruit) OublierNoeud();
  AfficherDefaut();
  Planifier();
}

void TFGrille::AfficherDefaut() {
  if (ValeurDefaut == -1 || !Noeud) return;
  try {
    TexteDefaut = Noeud->LireAffichage(Noeud->Defaut);
    // A text that is not a number counts as 0 (no fault). A throw leaves the panel showing its
    // previous text.
    ValeurDefaut = StrToIntDef(Trim(Noeud->LireTexte(Noeud->Defaut)), 0);
  } catch (const Exception&) {
    return;
  }
  std::string texte = TexteDefaut;
  if (ValeurDefaut >= 1) {
    char b[512];
    // The fault value and its display text fill message 122's format.
    std::snprintf(b, sizeof b, MessageTraduit(122).c_str(), ValeurDefaut, TexteDefaut.c_str());
    texte = b;
  }
  StatusBar->SetPanelText(1, texte);
}

void TFGrille::OublierNoeud() {
  // Still there: a write it took is recorded before it is forgotten.
  for (TGrille* g : Grilles) g->NoterEcritureSansRelecture();
  Noeud = nullptr;
  Hints = nullptr;
  for (TGrille* g : Grilles) g->Noeud = nullptr;
}

bool TFGrille::TravailNonEnregistre() const {
  for (const TGrille* g : Grilles)
    if (g->EnEdition()) return true;
  return false;
}

void TFGrille::PrendreSaisie() {
  for (TGrille* g : Grilles)
    if (g->EnEdition())
      if (auto* editeur = dynamic_cast<TMetaCellEditor*>(g->Grille->Editor())) editeur->Validate();
}

bool TFGrille::EcritureEnCours() const {
  return std::any_of(Grilles.begin(), Grilles.end(), [](const TGrille* g) { return g->RequeteEcriture != nullptr; });
}

void TFGrille::EcritureTerminee() { liberation_.Liberer(*this, Noeud && EcritureEnCours()); }

void TFGrille::Activite() {
  // The status bar is repainted only when Advance reports a change of the icon.
  if (Oscillo && Oscillo->Advance(2.0) && StatusBar) StatusBar->Invalidate();
}

void TFGrille::ChargerOptions() {
  // A dialog used only to read the registry through its controls, then discarded.
  TFGrilleOption options(nullptr);
  options.Charger();
  OptionBinaire = options.OptBinaire();
  FondEcran = options.FondEcran();
  dgEnregistrer->InitialDir = options.Dossier();
  AppliquerOptions();
}

void TFGrille::AppliquerOptions() {
  // The open dialog follows the save dialog's folder. A folder that does not exist is created, and
  // an empty one is left as it is.
  DgOuvrir->InitialDir = dgEnregistrer->InitialDir;
  if (!dgEnregistrer->InitialDir.empty() && !DirectoryExists(dgEnregistrer->InitialDir))
    ForceDirectories(dgEnregistrer->InitialDir);
  for (TGrille* g : Grilles) g->AppliquerFond(FondEcran);
}

void TFGrille::MontrerOptions() {
  // Applied on closing, perhaps after the line was lost meanwhile.
  TReleaseHold attente(this);
  TFGrilleOption options(nullptr);
  options.Charger();
  // Captures the local dialog by reference; it is called only from within ShowModal (box clicks
  // and the close), while the dialog still exists.
  options.OnAppliquer = [this, &options] {
    OptionBinaire = options.OptBinaire();
    FondEcran = options.FondEcran();
    dgEnregistrer->InitialDir = options.Dossier();
    AppliquerOptions();
  };
  options.ShowModal();
}

bool TFGrille::SauverPage(int page, const std::string& nomFichier) {
  TGrille* g = Grilles.at(size_t(page));
  try {
    SauverFichierParametres(nomFichier, *Noeud, *g->Page, OptionBinaire);
    return true;
  } catch (const Exception& e) {
    // The error is shown in a box only outside automation; an automation caller learns of it
    // through the false result alone.
    if (!ModeAutomation()) MessageDlg(e.Message(), mtError, mbOK, 0);
    return false;
  }
}
