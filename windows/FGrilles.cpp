#include "windows/FGrilles.h"

#include "platform/rtl/RuntimeTexts.h"
#include "ui/FMemos.h"
#include "ui/InputQuerys.h"
#include "platform/rtl/Files.h"
#include "platform/win/Application.h"
#include "platform/win/Shell.h"
#include "windows/FGrilleOptions.h"

#include <algorithm>
#include <climits>
#include <cstdio>

#include "core/Noeud.h"
#include "ui/OscilloIcon.h"
#include "core/Pages.h"
#include "core/Qel.h"
#include "core/Requetes.h"
#include "core/TextFields.h"
#include "core/Traductions.h"
#include "ui/TraductionsFormes.h"
#include "core/Utils.h"
#include "core/Variables.h"
#include "platform/forms/ComCtrls.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/ExtCtrls.h"
#include "platform/forms/FormLoader.h"
#include "platform/forms/Menus.h"
#include "platform/forms/Printers.h"
#include "platform/forms/StdCtrls.h"
#include "windows/FDefauts.h"
#include "windows/FGrillesTransferts.h"
#include "windows/FParametres.h"
#include "windows/Historiques.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Text.h"
#include "platform/win/Resources.h"
#include "platform/win/Timers.h"
#include "windows/FichiersParametres.h"

namespace {

constexpr UINT WM_OUVRIR_GRILLE = WM_USER + 256;
// Posted to a page panel: say that a write failed (out of the request's callback).
constexpr UINT WM_ECHEC_ECRITURE = WM_USER + 2;
constexpr TColor kFondVariables = 0xA59D43;
const char* const kLit = "LitParametres";
const char* const kEcrit = "EcritParametres";
const char* const kFichier = "LitVersFichier";

TContexteGrilles& Contexte() {
  static TContexteGrilles contexte;
  return contexte;
}

std::string Message(int numero, const char* defaut) {
  std::string m = MessageTraduit(numero);
  return m.empty() ? defaut : m;
}

bool Commence(const std::string& texte, const char* motCle) {
  std::string debut = texte.substr(0, texte.find(' '));
  return !debut.empty() && MemeIdentification(debut, motCle);
}

}  // namespace

void DefinirContexteGrilles(TContexteGrilles contexte) { Contexte() = std::move(contexte); }

TForm* CreerFGrille(TComponent* owner) { return new TFGrille(owner); }

// ---------------------------------------------------------------- TGrille

TGrille::TGrille(TFGrille* owner, int pageIndex)
    : TPanel(owner), Fenetre(owner), IndexPage(pageIndex), Page(owner->Noeud->Page(pageIndex)),
      Noeud(owner->Noeud) {
  EstParametres = Page->Droits & (DROIT_LW | DROIT_MW);
  EstQel = dynamic_cast<TQel*>(Noeud) != nullptr;
  handle_ = AllocateHWnd([this](TMessage& m) { WndProc(m); });
  Construire();
}

TGrille::~TGrille() {
  Liberer(RequeteLecture);
  Liberer(RequeteEcriture);
  DeallocateHWnd(handle_);
}

void TGrille::Liberer(TRequeteLecture*& requete) {
  TRequete* r = requete;
  Liberer(r);
  requete = nullptr;
}

void TGrille::Liberer(TRequete*& requete) {
  if (!requete) return;
  // The callback of a dropped request must never reach this panel again.
  requete->OnTerminee = nullptr;
  LibererRequete(requete);
  requete = nullptr;
}

void TGrille::Construire() {
  SetCaption("");
  SetBevelInner(bvLowered);
  SetVisible(false);
  SetParent(Fenetre);

  Titre = new TPanel(this);
  Titre->SetParent(this);
  Titre->SetAlign(alTop);
  Titre->SetHeight(18);
  Titre->SetBevelOuter(bvNone);
  Titre->SetAlignment(taLeftJustify);
  Titre->SetCaption("   " + Page->Nom);
  Titre->SetColor(clInactiveCaption);

  TColor fond = EstParametres ? clSilver : kFondVariables;
  Grille = new TXYStringGrid(this);
  Grille->SetParent(this);
  Grille->SetAlign(alClient);
  Grille->SetColCount(4);
  Grille->SetScrollBars(ssVertical);
  Grille->SetDefaultRowHeight(16);
  Grille->SetShowHint(true);
  Grille->SetMarge(5);
  Grille->SetColor(fond);
  Grille->SetFixedColor(clMaroon);
  Grille->SetOptions(goFixedVertLine | goVertLine | goDrawFocusSelected | goColSizing | goEditing |
                     goThumbTracking);
  const int largeurs[4] = {70, 80, 120, 48};
  std::string legendes = Message(136, "Adresse,nom,valeur,type");
  for (int c = 0; c < 4; ++c) {
    auto& colonne = Grille->Columns()[c];
    colonne.SetColor(fond);
    colonne.SetHeaderColor(clMaroon);
    colonne.HeaderFont().SetColor(clWhite);
    colonne.Font().SetColor(clBlack);
    colonne.SetWidth(largeurs[c]);
    colonne.SetCaption(NextCommaItem(legendes));
  }

  TStringList liste;
  Noeud->Lister(liste, Page->PremierBit, Page->DernierBit, false);
  Grille->SetRowCount(liste.Count() + 1);
  for (int i = 0; i < liste.Count(); ++i) {
    std::string ligne = liste.Strings(i) + "|";
    std::string champs[4];
    for (auto& champ : champs) {
      size_t p = ligne.find('|');
      champ = p == std::string::npos ? ligne : ligne.substr(0, p);
      ligne = p == std::string::npos ? "" : ligne.substr(p + 1);
    }
    if (Trim(champs[0]).empty()) continue;
    Grille->SetCells(0, i + 1, TrimRight(champs[0]));
    Grille->SetCells(1, i + 1, TrimRight(champs[1]));
    Grille->SetCells(3, i + 1, TrimRight(champs[3]));
  }
  AjusterColonnes();
  if (liste.Count() > 0) {
    Grille->SetFixedRows(1);
    Grille->SetFixedCols(0);
    Grille->SetCol(2);
  } else {
    Grille->SetVisible(false);
  }

  EditeurTexte = new TEditCellEditor(this);
  EditeurListe = new TComboCellEditor(this);
  for (TMetaCellEditor* e : {static_cast<TMetaCellEditor*>(EditeurTexte), static_cast<TMetaCellEditor*>(EditeurListe)})
    e->OnValideText = [this](TCellEditor*, int, int ligne, std::string& texte, bool& accepte) {
      ValiderCellule(texte, ligne, accepte);
    };
  Grille->OnGetEditor = [this](TComponent*, int c, int r) { return ChoisirEditeur(c, r); };
  Grille->OnGetCellHint = [this](TComponent*, int c, int r, std::string& bulle) { BulleCellule(c, r, bulle); };
  Grille->OnSelectCell = [this](TComponent*, int c, int, bool& accepte) { SelectionnerCellule(c, accepte); };
  Grille->OnTopLeftChanged = [this](TComponent*) { LireLignes(); };
  // Bit names stand apart from the variables in purple.
  Grille->OnDrawCellText = [this](TComponent*, int, int, const TRect&, TGridDrawState, std::string& texte, bool&) {
    if (!texte.empty() && texte[0] == ' ') Grille->Canvas().Font.SetColor(clPurple);
  };
  Grille->OnKeyDown = [this](TComponent*, uint16_t& key, TShiftState shift) { ToucheEnfoncee(key, shift); };
  Grille->OnEnter = [this](TComponent*) {
    Fenetre->PageCourante = IndexPage;
    Titre->SetColor(clActiveCaption);
  };
  Grille->OnExit = [this](TComponent*) { Titre->SetColor(clInactiveCaption); };
  BrancherSouris();
}

std::string TGrille::Adresse(int ligne) const { return Grille->Cells(0, ligne); }

char TGrille::Marqueur(int ligne) const {
  std::string nom = Grille->Cells(1, ligne);
  return nom.empty() ? '\0' : nom[0];
}

void TGrille::LignesVisibles(int& premiere, int& derniere) {
  if (Fenetre->ModeAutomation()) {
    premiere = derniere = std::max(1, Grille->Row());
    return;
  }
  premiere = std::max(1, Grille->TopRow());
  int pas = Grille->DefaultRowHeight() + Grille->GridLineWidth();
  int hauteur = Grille->ClientHeight() - Grille->RowHeights(0) - Grille->GridLineWidth();
  // A row cut by the bottom edge counts: it is partly shown.
  int nombre = std::max(1, (hauteur + pas - 1) / std::max(1, pas));
  derniere = std::min(Grille->RowCount() - 1, premiere + nombre - 1);
}

void TGrille::PlageLigne(int ligne, int32_t& premier, int32_t& dernier) {
  premier = TexteVersAdresse(Adresse(ligne));
  int suivante = ligne + 1;
  while (suivante < Grille->RowCount() && Marqueur(suivante) == ' ') ++suivante;
  dernier = suivante < Grille->RowCount() ? TexteVersAdresse(Adresse(suivante)) - 1 : Page->DernierBit;
}

void TGrille::LireLignes() {
  Liberer(RequeteLecture);
  if (!Noeud || !Grille->Visible() || Grille->RowCount() < 2) return;
  int32_t premier, dernier;
  try {
  if (EstQel) {
    int ligne = std::max(1, Grille->Row());
    if (!Grille->Cells(2, ligne).empty()) {
      int a, b;
      LignesVisibles(a, b);
      for (int r = a; r <= b; ++r)
        if (Grille->Cells(2, r).empty()) {
          ligne = r;
          break;
        }
    }
    PlageLigne(ligne, premier, dernier);
    LigneQel = ligne;
  } else {
    int a, b;
    LignesVisibles(a, b);
    premier = TexteVersAdresse(Adresse(a));
    // Up to the start of the next variable, so that the last one is whole.
    dernier = b + 1 < Grille->RowCount() ? TexteVersAdresse(Adresse(b + 1)) : Page->DernierBit;
  }
  } catch (const Exception&) {
    return;  // a row without an address
  }
  auto fin = [this](TCustomNoeud* n, TRequete* r) { FinLecture(n, r); };
  RequeteLecture = Noeud->ClasseLecture ? Noeud->ClasseLecture(this, Noeud, premier, dernier, fin)
                                        : new TRequeteLecture(this, Noeud, premier, dernier, fin);
  RequeteLecture->OnProgression = [this](TRequete*) { Fenetre->Activite(); };
  numeroLecture_ = ++lecturesCreees_;
  Noeud->AjouterRequete(RequeteLecture);
}

void TGrille::FinLecture(TCustomNoeud* noeud, TRequete* requete) {
  if (requete != RequeteLecture) return;
  TResultatRequete statut = requete->Statut;
  EnErreur = statut != reAucune;
  if (statut == reFormat && Noeud) Noeud->SetPause(2000);
  if (statut == reNoeudDetruit || !noeud) Noeud = nullptr;
  if (!EnErreur) {
    // What the read really covered: whole bytes, up to where it stopped.
    lusDe_ = RequeteLecture->PremierBit & ~7;
    lusA_ = RequeteLecture->BitCourant - 1;
    numeroLu_ = numeroLecture_;
  }
  Liberer(RequeteLecture);
  Rafraichir();
  lusDe_ = 0;
  lusA_ = -1;
  numeroLu_ = 0;
  if (EnErreur && !Fenetre->Commande.empty()) Fenetre->EchecCommande();
  Fenetre->Planifier();
}

void TGrille::Rafraichir() {
  if (EnErreur) return;
  int a, b;
  if (EstQel) {
    a = b = LigneQel;
  } else {
    LignesVisibles(a, b);
  }
  for (int r = a; r <= b && r < Grille->RowCount(); ++r) {
    // The value being typed stays as it is.
    if (r == Grille->EditRow() && Grille->Editor() && Grille->Editor()->EditorVisible()) continue;
    std::string adresse = Adresse(r);
    if (adresse.empty()) continue;
    std::string texte;
    try {
      texte = LireValeur(r);
    } catch (const Exception&) {
      continue;
    }
    if (Grille->Cells(2, r) != texte) Grille->SetCells(2, r, texte);
    // A value shown from the buffer is not a value read: a command answers
    // only from a read that covered every bit of the row and, after a
    // write, that was queued behind it.
    int32_t premier = -1, dernier = -1;
    try {
      PlageLigne(r, premier, dernier);
    } catch (const Exception&) {
      continue;
    }
    if (premier < lusDe_ || dernier > lusA_) continue;
    auto ecrite = aRelire_.find(adresse);
    if (ecrite != aRelire_.end() && numeroLu_ <= ecrite->second) continue;
    lues_.insert(adresse);
    if (ecrite != aRelire_.end()) aRelire_.erase(ecrite);
    if (adresse == DerniereAdresse) {
      // The value written, as read back, goes to the parameter history.
      if (THistoriqueFenetres* historique = Historique()) historique->NoterEcriture(Noeud, DerniereAdresse, texte);
      DerniereAdresse.clear();
    }
  }
}

bool TGrille::ValeurFraiche(int ligne) const {
  std::string adresse = Adresse(ligne);
  return lues_.count(adresse) && !aRelire_.count(adresse);
}

void TGrille::MarquerARelire(int ligne) { aRelire_[Adresse(ligne)] = UINT64_MAX; }

std::string TGrille::LireValeur(int ligne) {
  std::string adresse = Adresse(ligne);
  std::string nom = Grille->Cells(1, ligne);
  if (nom.empty()) return Noeud->LireTexte(adresse);
  if (nom[0] == ' ') return Page->GetBit(TexteVersAdresse(adresse)) ? "1" : "0";
  if (nom[0] == '+' || nom[0] == '-') return Noeud->LireTexte(adresse);
  return Noeud->LireAffichage(adresse);
}

void TGrille::EcrireValeur(int ligne, const std::string& texte) {
  std::string adresse = Adresse(ligne);
  DerniereAdresse = adresse;
  if (Marqueur(ligne) == ' ')
    Page->SetBit(TexteVersAdresse(adresse), texte != "0");
  else
    Noeud->EcrireTexte(adresse, texte);
}

void TGrille::Ecrire(int ligne) {
  if (ligne < 1 || ligne >= Grille->RowCount()) return;
  Grille->SetCells(2, ligne, "");
  // The value shown until the read-back is no answer to the write: only a
  // read queued from now on, behind the write, comes after its acknowledgement.
  aRelire_[Adresse(ligne)] = lecturesCreees_;
  int32_t premier, dernier;
  PlageLigne(ligne, premier, dernier);
  if (Noeud) {
    Liberer(RequeteEcriture);
    auto fin = [this](TCustomNoeud* n, TRequete* r) { FinEcriture(n, r); };
    TRequeteEcriture* ecriture = Noeud->ClasseEcriture
                                     ? Noeud->ClasseEcriture(this, Noeud, premier, dernier, false, fin)
                                     : new TRequeteEcriture(this, Noeud, premier, dernier, false, fin);
    ecriture->OnProgression = [this](TRequete*) { Fenetre->Activite(); };
    RequeteEcriture = ecriture;
    Noeud->AjouterRequete(ecriture);
  }
  LireLignes();
}

void TGrille::FinEcriture(TCustomNoeud* noeud, TRequete* requete) {
  if (requete != RequeteEcriture) return;
  TResultatRequete statut = requete->Statut;
  if (statut == reNoeudDetruit || !noeud) Noeud = nullptr;
  Liberer(RequeteEcriture);
  if (statut == reAucune) return;
  // Driven by a script, the reply says it: no dialog nobody could close.
  if (!Fenetre->Commande.empty())
    Fenetre->EchecCommande();
  else if (!Fenetre->ModeAutomation())
    PostMessage(handle_, WM_ECHEC_ECRITURE, 0, 0);
}

void TGrille::AbandonnerEcriture() {
  if (!RequeteEcriture) return;
  Liberer(RequeteEcriture);
  if (Noeud) {
    AnnulerEdition(*Noeud, *Page);
    Noeud->Modifie = false;
  }
}

void TGrille::WndProc(TMessage& message) {
  if (message.Msg == WM_ECRIRE) Ecrire(int(message.LParam));
  // Shown out of the request's callback: the line goes on while it is up.
  if (message.Msg == WM_ECHEC_ECRITURE)
    MessageDlg(Message(131, "Erreur d'écriture : le système connecté n'a pas répondu !"), mtWarning, mbOK, 0);
}

TCellEditor* TGrille::ChoisirEditeur(int col, int ligne) {
  if (col != 2 || ligne < 1 || !Noeud) return nullptr;
  TVariable* v = Noeud->TrouverVariable(Adresse(ligne));
  if (!v) return Page->Modifiable() ? EditeurTexte : nullptr;
  if (Marqueur(ligne) == ' ') return v->Modifiable() ? EditeurTexte : nullptr;
  if (!v->Modifiable()) return nullptr;
  TListe* liste = nullptr;
  if (auto* d = dynamic_cast<TVariableDecimal*>(v)) liste = d->Liste;
  else if (auto* h = dynamic_cast<TVariableHexa*>(v); h && !dynamic_cast<TVariableBinaire*>(v)) liste = h->Liste;
  if (!liste) return EditeurTexte;
  EditeurListe->Items().Clear();
  for (const auto& l : liste->Libelles()) EditeurListe->Items().Add(l);
  return EditeurListe;
}

void TGrille::ValiderCellule(std::string& texte, int ligne, bool& accepte) {
  accepte = true;
  try {
    EcrireValeur(ligne, texte);
  } catch (const Exception& e) {
    // A text the variable refuses: nothing is written and the edit buffer
    // goes back to what was read.
    if (Noeud) {
      AnnulerEdition(*Noeud, *Page);
      Noeud->Modifie = false;
    }
    MessageDlg(e.Message(), mtWarning, mbOK, 0);
    try {
      texte = LireValeur(ligne);
    } catch (const Exception&) {
    }
    return;
  }
  texte = LireValeur(ligne);
  PostMessage(handle_, WM_ECRIRE, 0, ligne);
}

void TGrille::BulleCellule(int col, int ligne, std::string& bulle) {
  if (ligne < 1) return;
  if (col == 1) {
    std::string nom = Grille->Cells(1, ligne);
    if (!nom.empty() && (nom[0] == ' ' || nom[0] == '+' || nom[0] == '-')) nom = nom.substr(1);
    nom = Trim(nom);
    if (Fenetre->Hints) bulle = Fenetre->Hints->Values(nom);
  } else if (col == 2) {
    bulle = Grille->Cells(2, ligne);
  }
}

void TGrille::Developper(int ligne) {
  auto* v = dynamic_cast<TVariableBinaire*>(Noeud ? Noeud->TrouverVariable(Adresse(ligne)) : nullptr);
  if (!v) return;
  std::string nom = Grille->Cells(1, ligne);
  Grille->SetCells(1, ligne, "-" + nom.substr(1));
  for (int k = v->NbBits() - 1; k >= 0; --k) {
    if (!v->Nommes[size_t(k)]) continue;
    int32_t bit = v->BitAdresse + k;
    int r = Grille->RowCount();
    Grille->SetRowCount(r + 1);
    Grille->SetCells(0, r, AdresseVersTexte(bit) + (bit % 8 == 0 ? ".0" : ""));
    Grille->SetCells(1, r, " " + v->Noms.Strings(k));
    Grille->SetCells(2, r, "");
    Grille->SetCells(3, r, "B1");
    Grille->MoveRow(r, ligne + 1);
  }
  Rafraichir();
}

void TGrille::Reduire(int ligne) {
  std::string nom = Grille->Cells(1, ligne);
  if (nom.empty()) return;
  Grille->SetCells(1, ligne, "+" + nom.substr(1));
  while (ligne + 1 < Grille->RowCount() && Marqueur(ligne + 1) == ' ') {
    if (Grille->Row() == ligne + 1) Grille->SetRow(ligne);
    int fin = Grille->RowCount() - 1;
    Grille->MoveRow(ligne + 1, fin);
    for (int c = 0; c < 4; ++c) Grille->SetCells(c, fin, "");
    Grille->SetRowCount(fin);
  }
}

void TGrille::DevelopperTout() {
  for (int r = 1; r < Grille->RowCount(); ++r)
    if (Marqueur(r) == '+') Developper(r);
  Rafraichir();
}

void TGrille::ReduireTout() {
  for (int r = 1; r < Grille->RowCount(); ++r)
    if (Marqueur(r) == '-') Reduire(r);
}


void TGrille::ToucheEnfoncee(uint16_t& key, TShiftState shift) {
  if (!(shift & ssAlt)) return;
  int r = Grille->Row();
  if (key == VK_DOWN && Marqueur(r) == '+') {
    Developper(r);
    key = 0;
  } else if (key == VK_UP && Marqueur(r) == '-') {
    Reduire(r);
    key = 0;
  }
}

int TGrille::Rechercher(const std::string& texte, bool exact) {
  if (texte.empty()) return 0;
  int colonne = texte[0] >= '0' && texte[0] <= '9' ? 0 : 1;
  auto nettoyer = [](const std::string& s) {
    std::string r;
    for (char c : s)
      if (c != ' ' && c != '+' && c != '-') r += c;
    return r;
  };
  auto pareil = [&](std::string cellule, bool prefixe) {
    if (prefixe) cellule = cellule.substr(0, texte.size());
    return CompareText(cellule, texte) == 0;
  };
  for (int passe = 0; passe < (exact ? 1 : 2); ++passe) {
    bool prefixe = passe == 1;
    for (int r = 1; r < Grille->RowCount(); ++r)
      if (pareil(nettoyer(Grille->Cells(colonne, r)), prefixe)) {
        Grille->SetRow(r);
        return r;
      }
    if (colonne != 1 || !Noeud) continue;
    for (int r = 1; r < Grille->RowCount(); ++r) {
      if (Marqueur(r) != '+') continue;
      auto* v = dynamic_cast<TVariableBinaire*>(Noeud->TrouverVariable(Adresse(r)));
      if (!v) continue;
      int rang = 0;
      for (int k = 0; k < v->NbBits(); ++k) {
        if (!v->Nommes[size_t(k)]) continue;
        ++rang;
        if (pareil(nettoyer(v->Noms.Strings(k)), prefixe)) {
          Developper(r);
          Grille->SetRow(r + rang);
          return r;
        }
      }
    }
  }
  return 0;
}

// ---------------------------------------------------------------- TFGrille

TFGrille::TFGrille(TComponent* owner) : TForm(owner) {
  // The grids of two devices may be open at once.
  SetName(UniqueRootName(this, "FGrille"));
  SetCaption("Grille");
  KeyPreview = true;
  OnKeyDown = [this](TComponent*, uint16_t& key, TShiftState shift) { ToucheFenetre(key, shift); };
  SetClientWidth(640);
  SetClientHeight(420);
  StatusBar = new TStatusBar(this);
  StatusBar->SetName("StatusBar");
  StatusBar->SetParent(this);
  StatusBar->SetAlign(alBottom);
  for (int i = 0; i < 2; ++i) {
    TStatusPanel* p = StatusBar->AddPanel();
    p->Width = 50;
    p->Style = psOwnerDraw;
  }
  StatusBar->Panels(1)->Alignment = taRightJustify;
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
    if (!Commande.empty() || pageFichier_ >= 0) EchecCommande();
  });
  OnResize = [this](TComponent*) { Reorganiser(); };
  ConstruireMenus();
  TraduireForme(this);
}

TFGrille::~TFGrille() {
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
  if (message.Msg == WM_OUVRIR_GRILLE) {
    Initialiser(reinterpret_cast<TNoeud*>(message.LParam));
    ChargerOptions();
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
  ValeurDefaut = Noeud->Defaut.empty() ? -1 : 0;
  for (TGrille* g : Grilles) g->SetVisible(true);
  // Wide enough for every page's columns, within the screen.
  int largeur = 0;
  for (TGrille* g : Grilles) largeur += g->LargeurNaturelle();
  SetClientWidth(std::max(ClientWidth(), std::min(largeur, ScreenWorkArea().Width() - 40)));
  Reorganiser();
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
    grille->SetColWidths(2, std::max(40, reste));
    // Made current while the grid had no width, the value column scrolled the
    // addresses out of view.
    grille->SetLeftCol(0);
  }
}

void TFGrille::Planifier() {
  enum { aucun = -2, defaut = -1 };
  int candidat = aucun;
  int meilleur = INT_MAX;
  if (Noeud && !Noeud->Defaut.empty()) {
    candidat = defaut;
    meilleur = CompteurDefaut;
  }
  for (size_t i = 0; i < Grilles.size(); ++i) {
    TGrille* g = Grilles[i];
    if (g->Visible() && g->Grille->Visible() && g->Noeud && g->Compteur < meilleur) {
      candidat = int(i);
      meilleur = g->Compteur;
    }
  }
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
  CommandeLitParametres();
  CommandeEcritParametres();
}

void TFGrille::LireDefaut() {
  if (RequeteDefaut) {
    RequeteDefaut->OnTerminee = nullptr;
    LibererRequete(RequeteDefaut);
    RequeteDefaut = nullptr;
  }
  if (!Noeud) return;
  TVariable* v = Noeud->TrouverVariable(Noeud->Defaut);
  if (!v) return;
  auto fin = [this](TCustomNoeud* n, TRequete* r) { FinLectureDefaut(n, r); };
  RequeteDefaut = Noeud->ClasseLecture
                      ? Noeud->ClasseLecture(this, Noeud, v->BitAdresse, v->BitAdresse, fin)
                      : new TRequeteLecture(this, Noeud, v->BitAdresse, v->BitAdresse, fin);
  RequeteDefaut->OnProgression = [this](TRequete*) { Activite(); };
  Noeud->AjouterRequete(RequeteDefaut);
}

void TFGrille::FinLectureDefaut(TCustomNoeud* noeud, TRequete* requete) {
  if (requete != RequeteDefaut) return;
  requete->OnTerminee = nullptr;
  LibererRequete(requete);
  RequeteDefaut = nullptr;
  if (!noeud) Noeud = nullptr;
  AfficherDefaut();
  Planifier();
}

void TFGrille::AfficherDefaut() {
  if (ValeurDefaut == -1 || !Noeud) return;
  try {
    TexteDefaut = Noeud->LireAffichage(Noeud->Defaut);
    ValeurDefaut = StrToIntDef(Trim(Noeud->LireTexte(Noeud->Defaut)), 0);
  } catch (const Exception&) {
    return;
  }
  std::string texte = TexteDefaut;
  if (ValeurDefaut >= 1) {
    char b[512];
    std::snprintf(b, sizeof b, Message(122, "Défaut %d : %s").c_str(), ValeurDefaut, TexteDefaut.c_str());
    texte = b;
  }
  StatusBar->SetPanelText(1, texte);
}

void TFGrille::Activite() {
  if (Oscillo && Oscillo->Advance(2.0) && StatusBar) StatusBar->Invalidate();
}

// ------------------------------------------------------- grid commands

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
    if (!trouvee->ValeurFraiche(ligne)) break;
    insertions.emplace_back(e.fin, "=" + Trim(trouvee->Grille->Cells(2, ligne)));
  }
  for (auto it = insertions.rbegin(); it != insertions.rend(); ++it) Commande.insert(it->first, it->second);
  if (insertions.size() < size_t(std::count_if(elements.begin(), elements.end(), [](const TElement& e) {
        std::string t = Trim(e.texte);
        return !t.empty() && t.find('=') == std::string::npos;
      })))
    return;
  std::string reponse = "." + Commande;
  AbandonnerCommande();
  Repondre(reponse);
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
    if (!trouvee->ValeurFraiche(ligne)) return;
    Commande.insert(e.fin, "=" + Trim(trouvee->Grille->Cells(2, ligne)));
    return CommandeEcritParametres();  // positions moved: scan again
  }
  std::string reponse = "." + Commande;
  AbandonnerCommande();
  Repondre(reponse);
}

void TFGrille::ChargerOptions() {
  TFGrilleOption options(nullptr);
  options.Charger();
  OptionBinaire = options.OptBinaire();
  FondEcran = options.FondEcran();
  dgEnregistrer->InitialDir = options.Dossier();
  AppliquerOptions();
}

void TFGrille::AppliquerOptions() {
  DgOuvrir->InitialDir = dgEnregistrer->InitialDir;
  if (!dgEnregistrer->InitialDir.empty() && !DirectoryExists(dgEnregistrer->InitialDir))
    ForceDirectories(dgEnregistrer->InitialDir);
  for (TGrille* g : Grilles) g->AppliquerFond(FondEcran);
}

void TGrille::AppliquerFond(bool fond) {
  bool avant = !Grille->Background().Empty();
  if (fond == avant) return;
  if (!fond) {
    Grille->Background() = TBitmap();
  } else if (auto image = ReadResource(EstParametres ? "pictures/fond-parametres.bmp" : "pictures/fond-variables.bmp")) {
    TPicture picture;
    if (picture.LoadFromStream(*image)) Grille->Background() = picture.Bitmap();
  }
  Grille->BackgroundChanged();
}

void TFGrille::MontrerOptions() {
  TFGrilleOption options(nullptr);
  options.Charger();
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
    if (!ModeAutomation()) MessageDlg(e.Message(), mtError, mbOK, 0);
    return false;
  }
}

// ---- Menus -----------------------------------------------------------------

namespace {

TMenuItem* Article(TComponent* owner, TMenuItem* parent, const std::string& nom,
                   const std::string& titre, TShortCut raccourci, std::function<void()> action) {
  auto* m = new TMenuItem(owner);
  if (!nom.empty()) m->SetName(nom);
  m->SetCaption(titre);
  if (raccourci) m->SetShortCut(raccourci);
  if (action) m->OnClick = [action](TComponent*) { action(); };
  parent->Add(m);
  return m;
}

// A nested modal loop (dialog, message) may let a disconnect free the window:
// it still exists when the screen still lists it.
bool FenetreExiste(const TForm* f) {
  for (int i = 0; i < ScreenFormCount(); ++i)
    if (ScreenForms(i) == f) return true;
  return false;
}

}  // namespace

void TFGrille::ConstruireMenus() {
  MenuPrincipal = new TMainMenu(this);
  MenuPrincipal->SetName("MainMenu");
  TMenuItem* racine = MenuPrincipal->Items();
  TMenuItem* fichier = Article(this, racine, "miFichier", "&Fichier", 0, nullptr);
  miCreer = Article(this, fichier, "miCreer", "&Créer un fichier", 0, nullptr);
  miTransfererTout = Article(this, fichier, "miTransfererTout", "Transférer &Tout", ShortCut('O', ssCtrl),
                             [this] { TransfererFichier(false); });
  miTransfererDif = Article(this, fichier, "miTransfererDif", "Transférer &Différences", 0,
                            [this] { TransfererFichier(true); });
  miTransfererDif->Tag = 1;
  miImprimer = Article(this, fichier, "miImprimer", "Imprimer", ShortCut('P', ssCtrl), nullptr);
  Article(this, fichier, "", "-", 0, nullptr);
  miPreferences = Article(this, fichier, "miPreferences", "&Préférences", 0, [this] { MontrerOptions(); });
  miEditer = Article(this, fichier, "miEditer", "&Editer fichier KQD", 0, [this] {
    if (Noeud && Noeud->Definition && !OuvrirDansEditeur(Noeud->Definition->FileName()))
      MessageDlg(RuntimeText(rtNoEditor, Noeud->Definition->FileName()), mtError, mbOK, 0);
  });
  miFermer = Article(this, fichier, "miFermer", "Fermer", ShortCut(VK_F1 + 3, ssAlt), [this] { Close(); });
  // Quitting goes through the main window, which closes everything in order.
  miArretKalder = Article(this, fichier, "miArretKalder", "&Quitter Kalder", ShortCut('X', ssAlt), [] {
    if (Application->MainForm()) Application->MainForm()->Close();
  });
  TMenuItem* rechercher = Article(this, racine, "miRechercher", "&Rechercher", 0, nullptr);
  miRParametre = Article(this, rechercher, "miRParametre", "Paramètre ...", ShortCut(VK_F1 + 2, 0),
                         [this] { RechercherParametre(true); });
  miRRapide = Article(this, rechercher, "miRRapide", "Par &mots clefs...", 0,
                      [this] { AfficherRechercheParametres(Noeud, this, std::string()); });
  miFenetre = Article(this, racine, "miFenetre", "Fe&nêtre", 0, nullptr);
  Article(this, miFenetre, "_Separateur", "-", 0, nullptr);
  miDevelopper = Article(this, miFenetre, "miDevelopper", "&Developper", 0, [this] { DevelopperPage(); });
  miReduire = Article(this, miFenetre, "miReduire", "&Reduire", 0, [this] { ReduirePage(); });
  miFenetre->OnClick = [this](TComponent*) {
    for (int i = 0; i < miFenetre->Count(); ++i) {
      TMenuItem* m = miFenetre->Items(i);
      if (m->Tag >= 0 && m->Tag < int(Grilles.size()) && m->Name().rfind("miPage", 0) == 0)
        m->SetChecked(Grilles[size_t(m->Tag)]->Visible());
    }
  };
  TMenuItem* aide = Article(this, racine, "miAide", "&Aide", 0, nullptr);
  miListeDefauts = Article(this, aide, "miListeDefauts", "Liste des défauts", 0, [this] { ListeDefauts(); });
  SetMenu(MenuPrincipal);

  PopupGrilles = new TPopupMenu(this);
  PopupGrilles->SetName("PopupMenu");
  TMenuItem* p = PopupGrilles->Items();
  pmRechercher = Article(this, p, "pmRechercher", "&Rechercher", 0, [this] { RechercherParametre(false); });
  pmCreerFichier = Article(this, p, "pmCreerFichier", "&Créer un fichier", 0, [this] { CreerFichier(PageCourante); });
  pmImprimer = Article(this, p, "pmImprimer", "&Imprimer", 0, [this] { ImprimerPage(PageCourante); });

  dgEnregistrer = new TSaveDialog(this);
  dgEnregistrer->SetName("dgEnregistrer");
  dgEnregistrer->DefaultExt = "par";
  dgEnregistrer->Filter =
      "Fichiers de paramètres (*.par)|*.par|Fichiers de variables (*.var)|*.var|Tous les fichiers (*.*)|*.*";
  DgOuvrir = new TOpenDialog(this);
  DgOuvrir->SetName("DgOuvrir");
  DgOuvrir->Filter = dgEnregistrer->Filter;
}

// One item per page in "Créer un fichier", "Imprimer" and "Fenêtre" (the
// first nine pages with Ctrl+1 .. Ctrl+9).
void TFGrille::ConstruireMenusPages() {
  miCreer->Clear();
  miImprimer->Clear();
  for (int i = miFenetre->Count() - 1; i >= 0; --i)
    if (miFenetre->Items(i)->Name().rfind("miPage", 0) == 0) miFenetre->Delete(i);
  miListeDefauts->SetVisible(ListeDefautsDisponible(Noeud));
  for (size_t i = 0; i < Grilles.size(); ++i) {
    int page = int(i);
    const std::string titre = "&" + Grilles[i]->Page->Nom;
    Article(this, miCreer, "", titre, 0, [this, page] { CreerFichier(page); })->Tag = page;
    Article(this, miImprimer, "", titre, 0, [this, page] { ImprimerPage(page); })->Tag = page;
    TShortCut raccourci = page < 9 ? ShortCut(uint16_t('1' + page), ssCtrl) : 0;
    auto* m = new TMenuItem(this);
    m->SetName("miPage" + std::to_string(page));
    m->SetCaption(titre);
    m->SetShortCut(raccourci);
    m->Tag = page;
    m->OnClick = [this, page](TComponent*) { BasculerPage(page); };
    miFenetre->Insert(page, m);
    Grilles[i]->Grille->SetPopupMenu(PopupGrilles);
  }
}

void TFGrille::CreerFichier(int page) {
  if (page < 0 || page >= int(Grilles.size())) return;
  TGrille* g = Grilles[size_t(page)];
  std::string nom = NomFichier;
  NomFichier.clear();
  if (nom.empty()) {
    dgEnregistrer->FilterIndex = g->EstParametres ? 1 : 2;
    dgEnregistrer->DefaultExt = g->EstParametres ? "par" : "var";
    bool ok = dgEnregistrer->Execute();
    if (!FenetreExiste(this)) return;
    if (!ok) return;
    nom = dgEnregistrer->FileName;
    if (nom.empty()) {
      MessageDlg("Aucun nom de fichier", mtError, mbOK, 0);
      return;
    }
  }
  SauverPage(page, nom);
}

bool TFGrille::ImprimerPage(int page) {
  if (page < 0 || page >= int(Grilles.size()) || !Noeud) return false;
  TGrille* g = Grilles[size_t(page)];
  std::vector<std::string> lignes;
  try {
    lignes = LignesFichierParametres(TexteFichierParametres(*Noeud, *g->Page, false));
  } catch (const Exception& e) {
    MessageDlg(e.Message(), mtError, mbOK, 0);
    return false;
  }
  // The title line names the device and the page.
  lignes.insert(lignes.begin(), Noeud->Nom + " (" + g->Page->Nom + ")");
  TPrinter* imprimante = Printer();
  imprimante->Title = Caption();
  if (!imprimante->BeginDoc()) {
    if (!imprimante->Cancelled()) MessageDlg("Impression impossible", mtError, mbOK, 0);
    return false;
  }
  TCanvas& c = imprimante->Canvas();
  c.Font.SetName("Courier New");
  c.Font.SetSize(10);
  int marge = imprimante->PageWidth() / 20;
  int hauteur = std::max(1, c.TextHeight("Xg") + 2);
  int y = marge;
  for (const std::string& l : lignes) {
    if (y + hauteur > imprimante->PageHeight() - marge) {
      imprimante->NewPage();
      y = marge;
    }
    c.TextOut(marge, y, l);
    y += hauteur;
  }
  imprimante->EndDoc();
  return true;
}

void TFGrille::RechercherParametre(bool toutes) {
  if (Grilles.empty()) return;
  std::string texte;
  // Asked over this window.
  bool ok = DemanderTexte(this, MessageTraduit(120), MessageTraduit(121), texte);
  if (!FenetreExiste(this) || !ok || Trim(texte).empty()) return;
  texte = Trim(texte);
  int n = int(Grilles.size());
  int debut = std::clamp(PageCourante, 0, n - 1);
  for (int k = 0; k < (toutes ? n : 1); ++k) {
    TGrille* g = Grilles[size_t((debut + k) % n)];
    if (!g->Visible() && toutes) continue;
    if (g->Rechercher(texte, false) > 0) {
      PageCourante = g->IndexPage;
      if (g->Grille->Visible() && g->Grille->CanFocus()) g->Grille->SetFocus();
      return;
    }
  }
}

void TFGrille::BasculerPage(int page) {
  if (page < 0 || page >= int(Grilles.size())) return;
  TGrille* g = Grilles[size_t(page)];
  bool aucune = std::none_of(Grilles.begin(), Grilles.end(), [](TGrille* x) { return x->Visible(); });
  bool refocus = aucune || (g->Visible() && g->Grille->Focused());
  g->SetVisible(!g->Visible());
  if (g->Visible()) g->LireLignes();
  if (refocus)
    for (TGrille* x : Grilles)
      if (x->Visible()) {
        if (x->Grille->CanFocus()) x->Grille->SetFocus();
        break;
      }
  Reorganiser();
}

void TFGrille::DevelopperPage() {
  if (PageCourante >= 0 && PageCourante < int(Grilles.size())) Grilles[size_t(PageCourante)]->DevelopperTout();
}

void TFGrille::ReduirePage() {
  if (PageCourante >= 0 && PageCourante < int(Grilles.size())) Grilles[size_t(PageCourante)]->ReduireTout();
}

void TFGrille::ListeDefauts() {
  if (!ListeDefautsDisponible(Noeud)) return;
  TFDefaut dialogue(nullptr);
  RemplirDefauts(dialogue, Noeud);
  dialogue.ShowModal();
}

void TFGrille::MontrerDifferences(const TPage* page, const std::string& erreurs) {
  if (MessageDlg(MessageTraduit(133), mtWarning, mbYes | mbNo, 0) != mrYes) return;
  // The listing names variables, not bits: the page shows them closed too.
  for (TGrille* g : Grilles)
    if (g->Page == page) g->ReduireTout();
  TFMemo memo(nullptr);
  memo.SetCaption(MessageTraduit(126));
  memo.Memo->SetText(ReplaceAll(erreurs, "\r", "\n"));
  memo.ShowModal();
}

bool TFGrille::TransfererFichier(bool differences) {
  if (!Noeud) return false;
  // The last file transferred into a device of this type is offered first.
  std::string type = Noeud->TypeNoeud;
  std::string dernier = DernierFichierTransfere(type);
  if (!dernier.empty()) DgOuvrir->FileName = dernier;
  bool choisi = DgOuvrir->Execute();
  if (!FenetreExiste(this) || !choisi) return false;
  const std::string nom = DgOuvrir->FileName;
  if (!Trim(nom).empty()) MemoriserFichierTransfere(type, nom);
  if (Trim(nom).empty()) {
    MessageDlg("Aucun nom de fichier", mtError, mbOK, 0);
    return false;
  }
  std::vector<std::string> lignes;
  TPage* page = nullptr;
  try {
    lignes = ChargerFichierParametres(nom);
    page = PageDuFichier(*Noeud, lignes);
  } catch (const Exception& e) {
    MessageDlg(e.Message(), mtError, mbOK, 0);
    return false;
  }
  auto* t = new TFGrilleTransfert(this, TRangeesPage(*Noeud, *page), lignes, differences);
  TForm f(nullptr);
  LoadFormFromResource("FGrilleTransfert.dfm", &f);
  TraduireForme(&f);
  auto* texte = FormComponent<TLabel>(&f, "Label1");
  auto* barre = FormComponent<TProgressBar>(&f, "ProgressBar");
  if (auto image = ReadResource("pictures/grille-transfert.bmp"))
    FormComponent<TImage>(&f, "Image")->Picture().LoadFromStream(*image);
  FormComponent<TButton>(&f, "btAnnuler")->OnClick = [t](TComponent*) { t->Annuler(); };
  t->OnChangement = [&f, texte, barre](TFGrilleTransfert* x) {
    f.SetCaption(x->Titre);
    texte->SetText(x->Texte);
    barre->SetPosition(x->Position);
  };
  t->OnActivite = [this](TFGrilleTransfert*) { Activite(); };
  t->OnFin = [&f](TFGrilleTransfert* x) {
    f.SetModalResult(x->ResultatModal == mrTransfertOk ? mrOk : mrCancel);
  };
  t->Demarrer();
  if (t->ResultatModal == 0) f.ShowModal();
  // The dialog's loop may have let a disconnect free this window (and the
  // transfer it owns): touch nothing of it then.
  if (!FenetreExiste(this)) return false;
  if (t->ResultatModal == 0) t->Annuler();  // closed otherwise than by its end
  int resultat = t->ResultatModal;
  int erreur = t->Tag;
  std::string erreurs = t->Erreurs;
  std::string titre = t->Titre;
  delete t;
  if (resultat == mrTransfertOk) return true;
  if (resultat == mrTransfertAnnule) return false;
  switch (erreur) {
    case etLecture: MessageDlg(MessageTraduit(132), mtWarning, mbOK, 0); break;
    case etEcriture: MessageDlg(MessageTraduit(131), mtWarning, mbOK, 0); break;
    case etDifferences: MontrerDifferences(page, erreurs); break;
    default: MessageDlg(erreurs.empty() ? titre : erreurs, mtError, mbOK, 0); break;
  }
  return erreur == etDifferences;
}
