// The parameter grid window's menus and what they do: files, transfers,
// printing, search, pages.
#include "windows/FGrilles.h"

#include <memory>

#include "core/Pages.h"
#include "core/Qel.h"
#include "core/Traductions.h"
#include "platform/forms/FormLoader.h"
#include "platform/forms/Menus.h"
#include "platform/forms/Printers.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/RuntimeTexts.h"
#include "platform/win/Resources.h"
#include "platform/win/Shell.h"
#include "ui/FMemos.h"
#include "ui/InputQuerys.h"
#include "ui/TraductionsFormes.h"
#include "windows/FDefauts.h"
#include "windows/FGrilleOptions.h"
#include "windows/FGrillesTransferts.h"
#include "windows/Impressions.h"
#include "windows/FParametres.h"

namespace {

// The name is set only when given, the shortcut only when nonzero and the click only when there is
// an action. The item is returned so the caller can set its Tag.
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

// The lines from the top of each page down, as many pages as they need,
// each page headed by the title line; Courier New 10 points on paper.
void ImprimerLignes(TPrinter& imprimante, const std::string& titre, const std::vector<std::string>& lignes) {
  TCanvas& c = imprimante.Canvas();
  c.Font.SetName("Courier New");
  c.Font.SetSize(10);
  c.Font.SetColor(clBlack);
  c.Brush.Style = bsClear;
  // The margin is a twentieth of the page width and is used at the top and bottom too.
  const int marge = imprimante.PageWidth() / 20;
  const int hauteur = c.TextHeight(titre);
  // Lines per page are the usable height over the line height, less one for the title, and never
  // fewer than 1. For example, with a page width of 5000, a height of 6000 and a line height of
  // 100: (6000 − 500) / 100 − 1 = 54.
  const int parPage = std::max(1, (imprimante.PageHeight() - 2 * marge) / hauteur - 1);
  // The debut == 0 case prints the title page even when there are no lines. NewPage comes before
  // every page but the first.
  for (size_t debut = 0; debut == 0 || debut < lignes.size(); debut += size_t(parPage)) {
    if (debut > 0) imprimante.NewPage();
    int y = marge;
    c.TextOut(marge, y, titre);
    for (size_t i = debut; i < std::min(lignes.size(), debut + size_t(parPage)); ++i)
      c.TextOut(marge, y += hauteur, lignes[i]);
  }
}

}  // namespace

// Each action is registered under its handler name as a TNotifyEvent that ignores its sender.
void TFGrille::DefinirMethodesMenus() {
  auto methode = [this](const char* nom, std::function<void()> action) {
    DefineMethod(nom, TNotifyEvent([action](TComponent*) { action(); }));
  };
  methode("miTransfererToutClick", [this] { TransfererFichier(false); });
  methode("miTransfererDifClick", [this] { TransfererFichier(true); });
  methode("miPreferencesClick", [this] { MontrerOptions(); });
  // The editor is reached only through the node's definition file. The same error message shows
  // whether OuvrirDansEditeur returns false or calls echec itself.
  methode("miEditerClick", [this] {
    if (!Noeud || !Noeud->Definition) return;
    std::string fichier = Noeud->Definition->FileName();
    auto echec = [fichier] { MessageDlg(RuntimeText(rtNoEditor, fichier), mtError, mbOK, 0); };
    if (!OuvrirDansEditeur(fichier, echec)) echec();
  });
  methode("miFermerClick", [this] { Close(); });
  // Quitting goes through the main window, which closes everything in order.
  methode("miArretKalderClick", [] {
    if (Application->MainForm()) Application->MainForm()->Close();
  });
  methode("miRParametreClick", [this] { RechercherParametre(true); });
  methode("miRRapideClick", [this] { AfficherRechercheParametres(Noeud, this, std::string()); });
  // Each page item is checked when its grid is visible. Tag holds the page index, and only items
  // named "miPage…" with a Tag inside Grilles are touched.
  methode("miFenetreClick", [this] {
    for (int i = 0; i < miFenetre->Count(); ++i) {
      TMenuItem* m = miFenetre->Items(i);
      if (m->Tag >= 0 && m->Tag < int(Grilles.size()) && m->Name().rfind("miPage", 0) == 0)
        m->SetChecked(Grilles[size_t(m->Tag)]->Visible());
    }
  });
  methode("miDevelopperClick", [this] { DevelopperPage(); });
  methode("miReduireClick", [this] { ReduirePage(); });
  methode("miListeDefautsClick", [this] { ListeDefauts(); });
  methode("pmRechercherClick", [this] { RechercherParametre(false); });
  methode("pmCreerFichierClick", [this] { CreerFichier(PageCourante); });
  methode("pmImprimerClick", [this] { ImprimerPage(PageCourante); });
}

// These fields are set only here, so this must run before ConstruireMenusPages or any handler uses
// them.
void TFGrille::TrouverMenus() {
  MenuPrincipal = FormComponent<TMainMenu>(this, "MainMenu");
  PopupGrilles = FormComponent<TPopupMenu>(this, "PopupMenu");
  for (auto [champ, nom] : std::initializer_list<std::pair<TMenuItem**, const char*>>{
           {&miCreer, "miCreer"},
           {&miImprimer, "miImprimer"},
           {&miFermer, "miFermer"},
           {&miTransfererTout, "miTransfererTout"},
           {&miTransfererDif, "miTransfererDif"},
           {&miRParametre, "miRParametre"},
           {&miRRapide, "miRRapide"},
           {&miFenetre, "miFenetre"},
           {&miDevelopper, "miDevelopper"},
           {&miReduire, "miReduire"},
           {&miListeDefauts, "miListeDefauts"},
           {&miPreferences, "miPreferences"},
           {&miEditer, "miEditer"},
           {&miArretKalder, "miArretKalder"},
           {&pmRechercher, "pmRechercher"},
           {&pmCreerFichier, "pmCreerFichier"},
           {&pmImprimer, "pmImprimer"}})
    *champ = FormComponent<TMenuItem>(this, nom);
  dgEnregistrer = FormComponent<TSaveDialog>(this, "dgEnregistrer");
  DgOuvrir = FormComponent<TOpenDialog>(this, "DgOuvrir");
}

// One item per page in "Créer un fichier", "Imprimer" and "Fenêtre" (the
// first nine pages with Ctrl+1 .. Ctrl+9).
void TFGrille::ConstruireMenusPages() {
  miCreer->Clear();
  miImprimer->Clear();
  // Only the page items are removed from miFenetre, going backwards so the indices still left stay
  // valid. Its fixed items remain.
  for (int i = miFenetre->Count() - 1; i >= 0; --i)
    if (miFenetre->Items(i)->Name().rfind("miPage", 0) == 0) miFenetre->Delete(i);
  miListeDefauts->SetVisible(ListeDefautsDisponible(Noeud));
  for (size_t i = 0; i < Grilles.size(); ++i) {
    int page = int(i);
    const std::string titre = "&" + Grilles[i]->Page->Nom;
    Article(this, miCreer, "", titre, 0, [this, page] { CreerFichier(page); })->Tag = page;
    Article(this, miImprimer, "", titre, 0, [this, page] { ImprimerPage(page); })->Tag = page;
    // Pages 0 to 8 get Ctrl+1 to Ctrl+9; page 3, for example, gets Ctrl+4. Later pages get no
    // shortcut.
    TShortCut raccourci = page < 9 ? ShortCut(uint16_t('1' + page), ssCtrl) : 0;
    auto* m = new TMenuItem(this);
    m->SetName("miPage" + std::to_string(page));
    m->SetCaption(titre);
    m->SetShortCut(raccourci);
    m->Tag = page;
    m->OnClick = [this, page](TComponent*) { BasculerPage(page); };
    // Inserting at the page's index puts the page items first, in page order, ahead of the menu's
    // fixed items.
    miFenetre->Insert(page, m);
    Grilles[i]->Grille->SetPopupMenu(PopupGrilles);
  }
}

// NomFichier is used once and cleared. When it is empty, the user is asked for a name. Parameter
// pages use filter 1 with ".par", the others filter 2 with ".var".
void TFGrille::CreerFichier(int page) {
  if (page < 0 || page >= int(Grilles.size())) return;
  TGrille* g = Grilles[size_t(page)];
  std::string nom = NomFichier;
  NomFichier.clear();
  // The dialogs' loops may see the line lost and this window closed: it is
  // freed once the save is over, and the node that went is not touched.
  TReleaseHold attente(this);
  if (nom.empty()) {
    dgEnregistrer->FilterIndex = g->EstParametres ? 1 : 2;
    dgEnregistrer->DefaultExt = g->EstParametres ? "par" : "var";
    if (!dgEnregistrer->Execute()) return;
    nom = dgEnregistrer->FileName;
    if (nom.empty()) {
      MessageDlg("Aucun nom de fichier", mtError, mbOK, 0);
      return;
    }
  }
  // The file holds the page as the device has it now, not as last polled.
  if (!LirePage(page, false)) return;
  SauverPage(page, nom);
}

// The page index is not checked here: LirePage returns false for a bad page before Grilles is
// indexed. A listing that cannot be built is reported and nothing is printed.
bool TFGrille::ImprimerPage(int page) {
  TReleaseHold attente(this);
  if (!LirePage(page, true)) return false;
  TGrille* g = Grilles[size_t(page)];
  std::vector<std::string> lignes;
  try {
    lignes = ListeFichierParametres(*Noeud, *g->Page, OptionBinaire);
  } catch (const Exception& e) {
    MessageDlg(e.Message(), mtError, mbOK, 0);
    return false;
  }
  TPrinter* imprimante = Printer();
  imprimante->Title = Caption();
  // Each printed page is headed with the node name and the page name in parentheses.
  return Imprimer(*imprimante, [&] { ImprimerLignes(*imprimante, Noeud->Nom + " (" + g->Page->Nom + ")", lignes); });
}

// With toutes, the visible pages are searched from the current page onwards, wrapping around. With
// 4 pages and current page 2, the order is 2, 3, 0, 1. Otherwise only the current page is
// searched, even when hidden. A PageCourante of −1 is clamped to 0.
void TFGrille::RechercherParametre(bool toutes) {
  if (Grilles.empty()) return;
  std::string texte;
  TReleaseHold attente(this);
  // Asked over this window.
  if (!DemanderTexte(this, MessageTraduit(120), MessageTraduit(121), texte) || Trim(texte).empty()) return;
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
  // Taken before the toggle: focus moves to the first visible grid when no page was visible, or
  // when the page being hidden had the focus.
  bool refocus = aucune || (g->Visible() && g->Grille->Focused());
  g->SetVisible(!g->Visible());
  // A page that has just been shown reads its rows.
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
  TReleaseHold attente(this);
  // "Oui" only shows the listing.
  if (MessageDlg(MessageTraduit(133), mtWarning, mbYes | mbNo, 0, mbYes) != mrYes) return;
  // The listing names variables, not bits: the page shows them closed too.
  for (TGrille* g : Grilles)
    if (g->Page == page) g->ReduireTout();
  TFMemo memo(nullptr);
  memo.SetCaption(MessageTraduit(126));
  memo.Memo->SetText(ReplaceAll(erreurs, "\r", "\n"));
  memo.ShowModal();
}

// The dialog comes from the resource and is translated, and the picture is loaded only when the
// resource exists. Cancel cancels the transfer. OnChangement copies the title, text and position,
// and OnFin closes the dialog with mrOk or mrCancel.
bool TFGrille::MontrerTransfert(TFGrilleTransfert* t, const char* image) {
  TForm f(nullptr);
  LoadFormFromResource("FGrilleTransfert.dfm", &f);
  TraduireForme(&f);
  auto* texte = FormComponent<TLabel>(&f, "Label1");
  auto* barre = FormComponent<TProgressBar>(&f, "ProgressBar");
  if (auto octets = ReadResource(image)) FormComponent<TImage>(&f, "Image")->Picture().LoadFromStream(*octets);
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
  // Demarrer can end the transfer before it returns. ResultatModal is then already set and the
  // dialog is never shown.
  if (t->ResultatModal == 0) f.ShowModal();
  if (t->ResultatModal == 0) t->Annuler();  // closed otherwise than by its end
  // The dialog goes now; the transfer may outlive it.
  t->OnChangement = nullptr;
  t->OnFin = nullptr;
  // A lost node is forgotten, so the result tells the caller whether this window still has a node.
  if (t->NoeudPerdu) OublierNoeud();
  return Noeud != nullptr;
}

// This returns true only for mrTransfertOk. An abandon is warned about with message 132, and a
// cancel returns false in silence.
bool TFGrille::LirePage(int page, bool impression) {
  if (page < 0 || page >= int(Grilles.size()) || !Noeud) return false;
  TReleaseHold attente(this);
  std::unique_ptr<TFGrilleTransfert> t(new TFGrilleTransfert(this, *Noeud, *Grilles[size_t(page)]->Page, impression));
  if (!MontrerTransfert(t.get(), impression ? "pictures/grille-impression.bmp" : "pictures/grille-sauvegarde.bmp"))
    return false;
  int resultat = t->ResultatModal;
  t.reset();
  if (resultat == mrTransfertAbandon) MessageDlg(MessageTraduit(132), mtWarning, mbOK, 0);
  return resultat == mrTransfertOk;
}

// The node is tested again after the dialog because it can go while the dialog is open. A
// non-empty name is remembered for this node type even if the file then fails to load.
bool TFGrille::TransfererFichier(bool differences) {
  if (!Noeud) return false;
  // The last file transferred into a device of this type is offered first.
  std::string type = Noeud->TypeNoeud;
  std::string dernier = DernierFichierTransfere(type);
  if (!dernier.empty()) DgOuvrir->FileName = dernier;
  // The dialogs' loops may see the line lost and this window closed: it is
  // freed once the transfer is over, and the node that went is not touched.
  TReleaseHold attente(this);
  if (!DgOuvrir->Execute() || !Noeud) return false;
  const std::string nom = DgOuvrir->FileName;
  if (!Trim(nom).empty()) MemoriserFichierTransfere(type, nom);
  if (Trim(nom).empty()) {
    MessageDlg("Aucun nom de fichier", mtError, mbOK, 0);
    return false;
  }
  // What the file's lines hold is told with the file's name: the user may
  // have chosen another kind of file.
  auto fichierIncorrect = [&nom](const std::string& raison) {
    MessageDlg(Format(MessageTraduit(251), {nom, raison}), mtError, mbOK, 0);
  };
  std::vector<std::string> lignes;
  TPage* page = nullptr;
  // Errors while loading are shown as they come. Errors while matching the file to a page go
  // through message 251 with the file's name.
  try {
    lignes = ChargerFichierParametres(nom);
  } catch (const Exception& e) {
    MessageDlg(e.Message(), mtError, mbOK, 0);
    return false;
  }
  try {
    page = PageDuFichier(*Noeud, lignes);
  } catch (const Exception& e) {
    fichierIncorrect(e.Message());
    return false;
  }
  std::unique_ptr<TFGrilleTransfert> t(new TFGrilleTransfert(this, TRangeesPage(*Noeud, *page), lignes, differences));
  if (!MontrerTransfert(t.get(), "pictures/grille-transfert.bmp")) return false;
  int resultat = t->ResultatModal;
  // Tag holds the error kind. It is copied with Erreurs and Titre before the transfer object is
  // freed.
  int erreur = t->Tag;
  std::string erreurs = t->Erreurs;
  std::string titre = t->Titre;
  t.reset();
  if (resultat == mrTransfertOk) return true;
  if (resultat == mrTransfertAnnule) return false;
  switch (erreur) {
    case etLecture: MessageDlg(MessageTraduit(132), mtWarning, mbOK, 0); break;
    case etEcriture: MessageDlg(MessageTraduit(131), mtWarning, mbOK, 0); break;
    case etDifferences: MontrerDifferences(page, erreurs); break;
    case etFichier: fichierIncorrect(ReplaceAll(erreurs, "\r", "\n")); break;
    // Any other error shows its text, or the title when there is no text.
    default: MessageDlg(erreurs.empty() ? titre : erreurs, mtError, mbOK, 0); break;
  }
  // A difference found on read-back still returns true. Every other failure returns false.
  return erreur == etDifferences;
}
