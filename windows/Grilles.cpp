// The page grid of the parameter grid window: its rows, reads, writes,
// bits and search.
#include "windows/FGrilles.h"

#include "core/Pages.h"
#include "core/Qel.h"
#include "core/TextFields.h"
#include "core/Traductions.h"
#include "core/Utils.h"
#include "core/Variables.h"
#include "platform/win/Resources.h"
#include "ui/FMemos.h"
#include "windows/FichiersParametres.h"
#include "windows/Historiques.h"

namespace {

// Posted to a page panel: say that a write failed (out of the request's callback).
constexpr UINT WM_ECHEC_ECRITURE = WM_USER + 2;
// Background of pages not writable in either access mode, as opposed to clSilver for parameter
// pages.
constexpr TColor kFondVariables = 0xA59D43;

}  // namespace

// EstParametres uses the same test as GenreFichier. The hidden window handle receives WM_ECRIRE
// and WM_ECHEC_ECRITURE, posted so they run outside the grid's and the request's callbacks.
// Construire comes last because it uses these fields.
TGrille::TGrille(TFGrille* owner, int pageIndex)
    : TPanel(owner), Fenetre(owner), IndexPage(pageIndex), Page(owner->Noeud->Page(pageIndex)),
      Noeud(owner->Noeud) {
  EstParametres = Page->Droits & (DROIT_LW | DROIT_MW);
  EstQel = dynamic_cast<TQel*>(Noeud) != nullptr;
  handle_ = AllocateHWnd([this](TMessage& m) { WndProc(m); });
  Construire();
}

// Requests are dropped before the handle goes, and their callbacks cleared, so no callback reaches
// a destroyed panel.
TGrille::~TGrille() {
  Liberer(RequeteLecture);
  Liberer(RequeteEcriture);
  DeallocateHWnd(handle_);
}

// Hands the read request to the base overload, then nulls the typed member itself.
void TGrille::Liberer(TRequeteLecture*& requete) {
  TRequete* r = requete;
  Liberer(r);
  requete = nullptr;
}

// A null request does nothing, so calling this twice is harmless.
void TGrille::Liberer(TRequete*& requete) {
  if (!requete) return;
  // The callback of a dropped request must never reach this panel again.
  requete->OnTerminee = nullptr;
  LibererRequete(requete);
  requete = nullptr;
}

// The panel stays hidden until the window shows it. Columns are address, name, value and type.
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
  std::string legendes = MessageTraduit(136);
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
  // Listing without the bit option: each binary variable is one "+" row, and Developper adds its
  // bits on demand.
  Noeud->Lister(liste, Page->PremierBit, Page->DernierBit, false);
  // Row 0 is the header, so listing line i fills row i + 1.
  Grille->SetRowCount(liste.Count() + 1);
  for (int i = 0; i < liste.Count(); ++i) {
    // The added "|" lets the fourth field be cut like the others. A line with fewer fields leaves
    // the missing ones empty: "a|b" gives "a", "b", "", "".
    std::string ligne = liste.Strings(i) + "|";
    std::string champs[4];
    for (auto& champ : champs) {
      size_t p = ligne.find('|');
      champ = p == std::string::npos ? ligne : ligne.substr(0, p);
      ligne = p == std::string::npos ? "" : ligne.substr(p + 1);
    }
    // A row with a blank address stays empty: it is still counted, and readers skip or catch it.
    if (Trim(champs[0]).empty()) continue;
    Grille->SetCells(0, i + 1, TrimRight(champs[0]));
    Grille->SetCells(1, i + 1, TrimRight(champs[1]));
    Grille->SetCells(3, i + 1, TrimRight(champs[3]));
  }
  AjusterColonnes();
  // An empty listing hides the grid, and LireLignes then never queues a read.
  if (liste.Count() > 0) {
    Grille->SetFixedRows(1);
    Grille->SetFixedCols(0);
    Grille->SetCol(2);
  } else {
    Grille->SetVisible(false);
  }

  EditeurTexte = new TEditCellEditor(this);
  EditeurListe = new TComboCellEditor(this);
  // Both editors share one validation path, so list and free text are written the same way.
  for (TMetaCellEditor* e : {static_cast<TMetaCellEditor*>(EditeurTexte), static_cast<TMetaCellEditor*>(EditeurListe)})
    e->OnValideText = [this](TCellEditor* editeur, int, int ligne, std::string& texte, bool& accepte) {
      ValiderCellule(editeur, texte, ligne, accepte);
    };
  Grille->OnGetEditor = [this](TComponent*, int c, int r) { return ChoisirEditeur(c, r); };
  Grille->OnGetCellHint = [this](TComponent*, int c, int r, std::string& bulle) { BulleCellule(c, r, bulle); };
  Grille->OnSelectCell = [this](TComponent*, int c, int, bool& accepte) { SelectionnerCellule(c, accepte); };
  // Scrolling reads the rows that came into view.
  Grille->OnTopLeftChanged = [this](TComponent*) { LireLignes(); };
  // Bit names stand apart from the variables in purple.
  Grille->OnDrawCellText = [this](TComponent*, int, int, const TRect&, TGridDrawState, std::string& texte, bool&) {
    if (!texte.empty() && texte[0] == ' ') Grille->Canvas().Font.SetColor(clPurple);
  };
  Grille->OnKeyDown = [this](TComponent*, uint16_t& key, TShiftState shift) { ToucheEnfoncee(key, shift); };
  Grille->OnEnter = [this](TComponent*) {
    // Entering the grid makes this page the window's current page.
    Fenetre->PageCourante = IndexPage;
    Titre->SetColor(clActiveCaption);
  };
  Grille->OnExit = [this](TComponent*) { Titre->SetColor(clInactiveCaption); };
  BrancherSouris();
}

std::string TGrille::Adresse(int ligne) const { return Grille->Cells(0, ligne); }

// First character of the name: '+' for a collapsed binary variable, '-' for an expanded one, ' '
// for a bit row, '\0' for a free byte.
char TGrille::Marqueur(int ligne) const {
  std::string nom = Grille->Cells(1, ligne);
  return nom.empty() ? '\0' : nom[0];
}

// With row height 16 and line width 1, each step is 17. A client 200 high with a 16-high header
// leaves 183, giving (183 + 16) / 17 = 11 rows. With top row 5, the last is row 15, capped at the
// last row.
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

// Bits from the row's address up to just before the next row that is no bit row, since bit rows
// belong to the variable above them. The last row runs to the page's last bit. An address
// TexteVersAdresse cannot convert raises, and callers catch it.
void TGrille::PlageLigne(int ligne, int32_t& premier, int32_t& dernier) {
  premier = TexteVersAdresse(Adresse(ligne));
  int suivante = ligne + 1;
  while (suivante < Grille->RowCount() && Marqueur(suivante) == ' ') ++suivante;
  dernier = suivante < Grille->RowCount() ? TexteVersAdresse(Adresse(suivante)) - 1 : Page->DernierBit;
}

void TGrille::LireLignes() {
  // Any read still pending is dropped, so at most one read is outstanding.
  Liberer(RequeteLecture);
  if (!Noeud || !Grille->Visible() || Grille->RowCount() < 2) return;
  int32_t premier, dernier;
  try {
  // On a Qel node a read covers one row only. It is the current row, or, when that already shows a
  // value, the first visible row whose value is still empty.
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
  // The node may supply its own request class.
  auto fin = [this](TCustomNoeud* n, TRequete* r) { FinLecture(n, r); };
  RequeteLecture = Noeud->ClasseLecture ? Noeud->ClasseLecture(this, Noeud, premier, dernier, fin)
                                        : new TRequeteLecture(this, Noeud, premier, dernier, fin);
  RequeteLecture->OnProgression = [this](TRequete*) { Fenetre->Activite(); };
  // Reads are numbered in creation order. Rafraichir compares these numbers with the one stored
  // when an address was written.
  numeroLecture_ = ++lecturesCreees_;
  Noeud->AjouterRequete(RequeteLecture);
}

void TGrille::FinLecture(TCustomNoeud* noeud, TRequete* requete) {
  // Answers from a request already dropped or replaced are ignored.
  if (requete != RequeteLecture) return;
  TResultatRequete statut = requete->Statut;
  EnErreur = statut != reAucune;
  if (statut == reFormat && Noeud) Noeud->SetPause(2000);
  if (statut == reNoeudDetruit || !noeud) Fenetre->OublierNoeud();
  if (!EnErreur) {
    // What the read really covered: whole bytes, up to where it stopped.
    lusDe_ = RequeteLecture->PremierBit & ~7;
    lusA_ = RequeteLecture->BitCourant - 1;
    numeroLu_ = numeroLecture_;
  }
  // These three values only hold during this Rafraichir. Reset after it, they let any other
  // Rafraichir (expanding, for one) mark nothing as read, since lusA_ = -1 lies below any start.
  Liberer(RequeteLecture);
  Rafraichir();
  lusDe_ = 0;
  lusA_ = -1;
  numeroLu_ = 0;
  // A failed read under a script command is reported to the script.
  if (EnErreur && !Fenetre->Commande.empty()) Fenetre->EchecCommande();
  Fenetre->Planifier();
}

void TGrille::Rafraichir() {
  // After a failed read the cells keep what they show.
  if (EnErreur || !Noeud) return;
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
    // Rows only partly covered by the read are shown, but not counted as read.
    if (premier < lusDe_ || dernier > lusA_) continue;
    auto ecrite = aRelire_.find(adresse);
    // A write stores the read count at its time. With 7 reads created, a read finishing as number
    // 7 does not count, while read 8, queued by Ecrire behind the write, does.
    if (ecrite != aRelire_.end() && numeroLu_ <= ecrite->second) continue;
    lues_.insert(adresse);
    if (ecrite != aRelire_.end()) aRelire_.erase(ecrite);
    // The written value is recorded once, as read back, then forgotten.
    if (adresse == DerniereAdresse) {
      // The value written, as read back, goes to the parameter history.
      if (THistoriqueFenetres* historique = Historique()) historique->NoterEcriture(Noeud, DerniereAdresse, texte);
      DerniereAdresse.clear();
    }
  }
}

// Records the written value from the buffer when the write succeeded and no read-back recorded it.
// The first row with that address is used. An early return keeps DerniereAdresse.
void TGrille::NoterEcritureSansRelecture() {
  THistoriqueFenetres* historique = Historique();
  if (!ecrite_ || DerniereAdresse.empty() || !Noeud || !historique) return;
  for (int r = 1; r < Grille->RowCount(); ++r) {
    if (Adresse(r) != DerniereAdresse) continue;
    try {
      historique->NoterEcriture(Noeud, DerniereAdresse, LireValeur(r));
    } catch (const Exception&) {
      // A value the core cannot render has no record to make.
    }
    break;
  }
  DerniereAdresse.clear();
}

// Read by a counted read, and not waiting for a read after a write.
bool TGrille::ValeurFraiche(int ligne) const {
  std::string adresse = Adresse(ligne);
  return lues_.count(adresse) && !aRelire_.count(adresse);
}

// UINT64_MAX lets no read count until Ecrire replaces the mark.
void TGrille::MarquerARelire(int ligne) { aRelire_[Adresse(ligne)] = UINT64_MAX; }

// Same rules as TRangeesPage::LireValeur, except that a bit is taken from this grid's own page.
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
  if (Marqueur(ligne) == ' ')
    Page->SetBit(TexteVersAdresse(adresse), TexteVersBit(texte));
  else
    Noeud->EcrireTexte(adresse, texte);
  // Only a value taken is a write for the history: a refused one changed nothing.
  DerniereAdresse = adresse;
  // Cleared until FinEcriture reports the write done.
  ecrite_ = false;
}

void TGrille::Ecrire(int ligne) {
  if (ligne < 1 || ligne >= Grille->RowCount()) return;
  // The cell is emptied until the read-back. On a Qel node, this empty cell is what lets
  // LireLignes pick this row.
  Grille->SetCells(2, ligne, "");
  // The value shown until the read-back is no answer to the write: only a
  // read queued from now on, behind the write, comes after its acknowledgement.
  aRelire_[Adresse(ligne)] = lecturesCreees_;
  if (Noeud) {
    int32_t premier, dernier;
    PlageLigne(ligne, premier, dernier);
    // A previous write still pending is dropped, and its callback cleared.
    Liberer(RequeteEcriture);
    auto fin = [this](TCustomNoeud* n, TRequete* r) { FinEcriture(n, r); };
    TRequeteEcriture* ecriture = Noeud->ClasseEcriture
                                     ? Noeud->ClasseEcriture(this, Noeud, premier, dernier, false, fin)
                                     : new TRequeteEcriture(this, Noeud, premier, dernier, false, fin);
    ecriture->OnProgression = [this](TRequete*) { Fenetre->Activite(); };
    RequeteEcriture = ecriture;
    Noeud->AjouterRequete(ecriture);
  }
  // Queued behind the write, so its number exceeds the one just stored.
  LireLignes();
}

void TGrille::FinEcriture(TCustomNoeud* noeud, TRequete* requete) {
  // A request that was dropped or replaced is ignored.
  if (requete != RequeteEcriture) return;
  TResultatRequete statut = requete->Statut;
  if (statut == reNoeudDetruit || !noeud) Fenetre->OublierNoeud();
  Liberer(RequeteEcriture);
  // Only a write that ended without error counts for NoterEcritureSansRelecture.
  ecrite_ = statut == reAucune;
  // Driven by a script, the reply says it: no dialog nobody could close.
  if (!ecrite_ && !Fenetre->Commande.empty())
    Fenetre->EchecCommande();
  else if (!ecrite_ && !Fenetre->ModeAutomation())
    PostMessage(handle_, WM_ECHEC_ECRITURE, 0, 0);
  // Told before a window closed meanwhile goes.
  Fenetre->EcritureTerminee();
}

void TGrille::AbandonnerEcriture() {
  // Without a pending write, the edit buffer is left as it is.
  if (!RequeteEcriture) return;
  Liberer(RequeteEcriture);
  if (Noeud) {
    AnnulerEdition(*Noeud, *Page);
    Noeud->Modifie = false;
  }
}

void TGrille::WndProc(TMessage& message) {
  // LParam carries the row, posted by ValiderCellule once the editor has finished.
  if (message.Msg == WM_ECRIRE) Ecrire(int(message.LParam));
  // Shown out of the request's callback: the line goes on while it is up.
  if (message.Msg == WM_ECHEC_ECRITURE)
    MessageDlg(MessageTraduit(131), mtWarning, mbOK, 0);
}

TCellEditor* TGrille::ChoisirEditeur(int col, int ligne) {
  // Only the value column of data rows is editable. A free byte follows the page. A bit row
  // follows the variable found at its address. A variable with a list of values gets the list
  // editor, filled with its labels.
  if (col != 2 || ligne < 1 || !Noeud) return nullptr;
  TVariable* v = Noeud->TrouverVariable(Adresse(ligne));
  if (!v) return Page->Modifiable() ? EditeurTexte : nullptr;
  if (Marqueur(ligne) == ' ') return v->Modifiable() ? EditeurTexte : nullptr;
  if (!v->Modifiable()) return nullptr;
  TListe* liste = ListeDeValeurs(v);
  if (!liste) return EditeurTexte;
  EditeurListe->Items().Clear();
  for (const auto& l : liste->Libelles()) EditeurListe->Items().Add(l);
  return EditeurListe;
}

void TGrille::ValiderCellule(TCellEditor* editeur, std::string& texte, int ligne, bool& accepte) {
  // `accepte` stays true even on error: the cell then gets the value read back rather than the
  // typed text.
  accepte = true;
  try {
    // The list editor offers the list's values: one outside it is refused.
    if (TVariable* v = editeur == EditeurListe && Noeud ? Noeud->TrouverVariable(Adresse(ligne)) : nullptr)
      ExigerValeurDeLaListe(*v, texte);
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
  // The cell shows the value as the node renders it, not as it was typed.
  texte = LireValeur(ligne);
  // Posted, so the write starts after the editor has closed.
  PostMessage(handle_, WM_ECRIRE, 0, ligne);
}

void TGrille::BulleCellule(int col, int ligne, std::string& bulle) {
  if (ligne < 1) return;
  if (col == 1) {
    std::string nom = Grille->Cells(1, ligne);
    // The marker and blanks are removed so the hint is looked up by the bare name.
    if (!nom.empty() && (nom[0] == ' ' || nom[0] == '+' || nom[0] == '-')) nom = nom.substr(1);
    nom = Trim(nom);
    if (Fenetre->Hints) bulle = Fenetre->Hints->Values(nom);
  } else if (col == 2) {
    // The value column's hint shows the whole value, even when the cell is too narrow.
    bulle = Grille->Cells(2, ligne);
  }
}

void TGrille::Developper(int ligne) {
  auto* v = dynamic_cast<TVariableBinaire*>(Noeud ? Noeud->TrouverVariable(Adresse(ligne)) : nullptr);
  if (!v) return;
  std::string nom = Grille->Cells(1, ligne);
  Grille->SetCells(1, ligne, "-" + nom.substr(1));
  // Each named bit is appended, then moved just below the variable. Going from the highest bit
  // down leaves them in rising order: bits 0 and 3 end as 0 then 3.
  for (int k = v->NbBits() - 1; k >= 0; --k) {
    if (!v->Nommes[size_t(k)]) continue;
    int32_t bit = v->BitAdresse + k;
    int r = Grille->RowCount();
    Grille->SetRowCount(r + 1);
    // A bit at a byte boundary gets ".0", as the bit-row addresses Chercher expects.
    Grille->SetCells(0, r, AdresseVersTexte(bit) + (bit % 8 == 0 ? ".0" : ""));
    Grille->SetCells(1, r, " " + v->Noms.Strings(k));
    Grille->SetCells(2, r, "");
    Grille->SetCells(3, r, "B1");
    Grille->MoveRow(r, ligne + 1);
  }
  Rafraichir();
}

// The marker is not checked here: callers only pass '-' rows.
void TGrille::Reduire(int ligne) {
  std::string nom = Grille->Cells(1, ligne);
  if (nom.empty()) return;
  Grille->SetCells(1, ligne, "+" + nom.substr(1));
  while (ligne + 1 < Grille->RowCount() && Marqueur(ligne + 1) == ' ') {
    // The selection moves up to the variable before its row goes.
    if (Grille->Row() == ligne + 1) Grille->SetRow(ligne);
    int fin = Grille->RowCount() - 1;
    Grille->MoveRow(ligne + 1, fin);
    for (int c = 0; c < 4; ++c) Grille->SetCells(c, fin, "");
    Grille->SetRowCount(fin);
  }
}

void TGrille::DevelopperTout() {
  // RowCount is read on each pass, and the inserted bit rows carry ' ', so they are never
  // expanded.
  for (int r = 1; r < Grille->RowCount(); ++r)
    if (Marqueur(r) == '+') Developper(r);
  Rafraichir();
}

void TGrille::ReduireTout() {
  for (int r = 1; r < Grille->RowCount(); ++r)
    if (Marqueur(r) == '-') Reduire(r);
}

void TGrille::ToucheEnfoncee(uint16_t& key, TShiftState shift) {
  // Alt+Down expands and Alt+Up collapses. Zeroing the key keeps the grid from moving the
  // selection.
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
  // A leading digit searches addresses; anything else searches names.
  int colonne = texte[0] >= '0' && texte[0] <= '9' ? 0 : 1;
  auto nettoyer = [](const std::string& s) {
    std::string r;
    for (char c : s)
      if (c != ' ' && c != '+' && c != '-') r += c;
    return r;
  };
  // The text asked for is cleaned as the cells are: a name written with its
  // hyphen or blank ("Anti-nuisance") is found.
  const std::string cherche = nettoyer(texte);
  if (cherche.empty()) return 0;
  auto pareil = [&](std::string cellule, bool prefixe) {
    // A prefix match compares only the cell's first characters: "Anti" matches "Antinuisance".
    if (prefixe) cellule = cellule.substr(0, cherche.size());
    return CompareText(cellule, cherche) == 0;
  };
  // An exact search makes one full-match pass; otherwise a prefix pass follows.
  for (int passe = 0; passe < (exact ? 1 : 2); ++passe) {
    bool prefixe = passe == 1;
    for (int r = 1; r < Grille->RowCount(); ++r)
      if (pareil(nettoyer(Grille->Cells(colonne, r)), prefixe)) {
        Grille->SetRow(r);
        return r;
      }
    if (colonne != 1 || !Noeud) continue;
    // Bits of expanded variables are already rows. Here only collapsed variables are opened for
    // their named bits.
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
          // `rang` counts named bits from 1 in Developper's order, so r + rang is the bit's new
          // row. The variable's row is returned.
          Grille->SetRow(r + rang);
          return r;
        }
      }
    }
  }
  return 0;
}

void TGrille::AppliquerFond(bool fond) {
  bool avant = !Grille->Background().Empty();
  // Nothing happens unless the state changes.
  if (fond == avant) return;
  if (!fond) {
    Grille->Background() = TBitmap();
  } else if (auto image = ReadResource(EstParametres ? "pictures/fond-parametres.bmp" : "pictures/fond-variables.bmp")) {
    TPicture picture;
    if (picture.LoadFromStream(*image)) Grille->Background() = picture.Bitmap();
  }
  Grille->BackgroundChanged();
}
