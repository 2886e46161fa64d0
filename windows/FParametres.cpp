/*
 * Builds a search window over an index of device parameters, from the definition files a settings
 * file lists or from one device tree. Each search narrows the name and type lists; a single match
 * fills the details and can be sent to the window that owns this one. Sending keeps a copy in a
 * numbered mailbox and posts only its number. The receiver takes the copy back with
 * RetirerParametre. Only one window is tracked at a time: AfficherRechercheParametres replaces it,
 * and the destructor forgets it.
 */
#include "windows/FParametres.h"

#include <deque>
#include <map>

#include "core/KqdFiles.h"
#include "core/Noeud.h"
#include "core/Traductions.h"
#include "platform/forms/ExtCtrls.h"
#include "platform/forms/FormLoader.h"
#include "platform/forms/StdCtrls.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/StringLists.h"
#include "platform/win/Application.h"
#include "ui/Placement.h"
#include "ui/TraductionsFormes.h"
#include "core/Registres.h"

namespace {

// The window AfficherRechercheParametres made last; the destructor resets it, so it is null once
// that window is freed.
TFParametre* g_recherche = nullptr;

// Parameters posted and not yet received. A window that is gone before its
// message arrives leaves its entry: the oldest entries make room.
struct TBoite {
  // Copies keyed by their posted number; ordre holds the same numbers oldest first, so the oldest
  // can be found for eviction.
  std::map<LPARAM, TParametreTrouve> parametres;
  std::deque<LPARAM> ordre;
  // Starts at 1 and only grows, so 0 never names a parameter and an evicted number is not handed
  // out again.
  LPARAM suivant = 1;
};
TBoite& Boite() {
  static TBoite boite;
  return boite;
}
constexpr size_t BOITE_MAX = 32;

std::string CleRegistre() { return std::string(CLE_KALDER) + "\\TFParametre"; }

// The hints of a definition file, its own and those of the file its
// [Kalder] Hints key names (in the same folder).
void LireHints(const TKqdFile& definition, TStringList& hints) {
  // The file's own hints come first; the other file's lines are appended after them.
  definition.ReadSectionValues("Hints", hints);
  std::string autre = definition.ReadString("Kalder", "Hints", "");
  if (autre.empty()) return;
  // The other file is looked for in the definition's folder; when it is absent, only the own hints
  // are kept.
  std::string chemin = ExtractFilePath(definition.FileName()) + autre;
  if (!FileExists(chemin)) return;
  TKqdFile fichier(chemin);
  TStringList lignes;
  fichier.ReadSectionValues("Hints", lignes);
  hints.AddStrings(lignes);
}

}  // namespace

LPARAM DeposerParametre(const TParametreTrouve& parametre) {
  TBoite& b = Boite();
  // With 32 copies pending, the 33rd post drops the first one, and a later RetirerParametre of
  // that number gives nullopt.
  while (b.ordre.size() >= BOITE_MAX) {
    b.parametres.erase(b.ordre.front());
    b.ordre.pop_front();
  }
  LPARAM numero = b.suivant++;
  b.parametres[numero] = parametre;
  b.ordre.push_back(numero);
  return numero;
}

std::optional<TParametreTrouve> RetirerParametre(LPARAM numero) {
  TBoite& b = Boite();
  auto it = b.parametres.find(numero);
  if (it == b.parametres.end()) return std::nullopt;
  TParametreTrouve p = it->second;
  b.parametres.erase(it);
  // Keeps ordre in step with the map, so a copy taken back no longer counts toward BOITE_MAX.
  std::erase(b.ordre, numero);
  return p;
}

void EnvoyerParametre(HWND fenetre, const TParametreTrouve& parametre) {
  PostMessage(fenetre, WM_MONTRER_VARIABLE, 0, DeposerParametre(parametre));
}

TFParametre::TFParametre(TComponent* owner) : TForm(owner) {
  // Handlers are named before the form resource is loaded, so its events can be bound to them by
  // these names.
  DefineMethod("btChercherClick", TNotifyEvent([this](TComponent*) { Chercher(); }));
  DefineMethod("btEffacerClick", TNotifyEvent([this](TComponent*) { Effacer(); }));
  DefineMethod("btAtteindreClick", TNotifyEvent([this](TComponent*) { Atteindre(); }));
  DefineMethod("EDMotsClesKeyPress", TKeyPressEvent([this](TComponent*, char& touche) {
                 // Only Enter starts a search; zeroing the key keeps the edit from handling it as
                 // well.
                 if (touche != 13) return;
                 touche = 0;
                 Chercher();
               }));
  DefineMethod("ViderEtChercher", TNotifyEvent([this](TComponent* sender) {
                 // Empties the control that fired the event, then searches without that criterion.
                 if (auto* c = dynamic_cast<TControl*>(sender)) c->SetText("");
                 Chercher();
               }));
  // Closing frees the window; the destructor then saves its position and clears g_recherche.
  DefineMethod("FormClose", TCloseEvent([](TComponent*, TCloseAction& action) { action = caFree; }));
  LoadFormFromResource("FParametre.dfm", this);
  Label1 = FormComponent<TLabel>(this, "Label1");
  CBCarte = FormComponent<TComboBox>(this, "CBCarte");
  Label2 = FormComponent<TLabel>(this, "Label2");
  CBNom = FormComponent<TComboBox>(this, "CBNom");
  Label5 = FormComponent<TLabel>(this, "Label5");
  EDMotsCles = FormComponent<TEdit>(this, "EDMotsCles");
  LbResultat = FormComponent<TLabel>(this, "LbResultat");
  lAdrPC = FormComponent<TLabel>(this, "lAdrPC");
  PAdrPC = FormComponent<TPanel>(this, "PAdrPC");
  lAdrJov = FormComponent<TLabel>(this, "lAdrJov");
  PAdrJov = FormComponent<TPanel>(this, "PAdrJov");
  lCommentaire = FormComponent<TLabel>(this, "lCommentaire");
  PComment = FormComponent<TPanel>(this, "PComment");
  btChercher = FormComponent<TSpeedButton>(this, "btChercher");
  btEffacer = FormComponent<TSpeedButton>(this, "btEffacer");
  btAtteindre = FormComponent<TSpeedButton>(this, "btAtteindre");
  PInitialisation = FormComponent<TPanel>(this, "PInitialisation");
  // Client height that shows the search fields and result line only, with an 8-pixel margin.
  hauteurRecherche_ = LbResultat->Top() + LbResultat->Height() + 8;
  TraduireForme(this);
  LoadFormPosition(this, CleRegistre());
  MontrerDetails(false);
}

TFParametre::~TFParametre() {
  SaveFormPosition(this, CleRegistre());
  if (g_recherche == this) g_recherche = nullptr;
}

TFParametre* RechercheParametres() { return g_recherche; }

void TFParametre::IndexerFichiers(const std::string& config) {
  btAtteindre->SetEnabled(false);
  TKqdFile reglages(config);
  TStringList lignes;
  reglages.ReadSectionValues("Fichiers", lignes);
  std::string dossier = ExtractFilePath(config);
  // Each line is "type=file", with the file relative to the settings folder; FindFileNoCase
  // supplies the actual case of the name, and missing files are skipped.
  for (int i = 0; i < lignes.Count(); ++i) {
    std::string chemin = dossier + Trim(lignes.ValueFromIndex(i));
    if (auto reel = FindFileNoCase(dossier, Trim(lignes.ValueFromIndex(i)))) chemin = *reel;
    if (!FileExists(chemin)) continue;
    TKqdFile definition(chemin);
    TStringList hints;
    LireHints(definition, hints);
    Index.Indexer(Trim(lignes.Names(i)), definition, hints);
  }
  Index.Trier();
}

void TFParametre::IndexerArbre(TCustomNoeud* noeud) {
  if (!noeud) return;
  // Only nodes with a definition are indexed, but every node's children are visited.
  if (auto* n = dynamic_cast<TNoeud*>(noeud); n && n->Definition) Index.Indexer(n->TypeNoeud, *n->Definition, n->Hints());
  for (int i = 0; i < noeud->NbEnfants(); ++i) IndexerArbre(noeud->Enfant(i));
}

void TFParametre::MontrerDetails(bool montrer) {
  for (TControl* c : std::initializer_list<TControl*>{lAdrPC, PAdrPC, lAdrJov, PAdrJov, lCommentaire, PComment})
    c->SetVisible(montrer);
  SetClientHeight(montrer ? PComment->Top() + PComment->Height() + 8 : hauteurRecherche_);
}

void TFParametre::Chercher() {
  TWaitCursor sablier;
  TIndexParametres::TResultat r = Index.Chercher(EDMotsCles->Text(), CBNom->Text(), CBCarte->Text());
  // The typed texts are saved because both lists are refilled, then put back.
  std::string nom = CBNom->Text(), carte = CBCarte->Text();
  CBNom->Items().Clear();
  for (const auto& n : r.Noms) CBNom->Items().Add(n);
  CBNom->SetText(nom);
  CBCarte->Items().Clear();
  for (const auto& t : r.Types) CBCarte->Items().Add(t);
  // A single remaining type is selected rather than left as typed text.
  if (CBCarte->Items().Count() == 1) CBCarte->SetItemIndex(0);
  else CBCarte->SetText(carte);
  LbResultat->SetCaption(std::to_string(r.Nombre) + " paramètre(s) trouvé(s)");
  // Only one parameter can be gone to.
  btAtteindre->SetEnabled(r.Unique >= 0);
  if (r.Unique >= 0) {
    const TEntreeParametre& e = Index.Entrees()[size_t(r.Unique)];
    PComment->SetCaption(e.Commentaire);
    PAdrPC->SetCaption(e.Adresse);
    PAdrJov->SetCaption(Index.AdresseJov(e));
    // A unique match shows its own type, whatever was typed.
    CBCarte->SetText(Index.Types()[size_t(e.Type)].Texte);
    Trouve = Index.Trouve(r.Unique);
  } else {
    // Nothing stale is left for Atteindre to send.
    Trouve.reset();
  }
  MontrerDetails(r.Unique >= 0);
}

void TFParametre::Effacer() {
  EDMotsCles->SetText("");
  CBNom->SetText("");
  CBCarte->SetText("");
  Chercher();
}

void TFParametre::Atteindre() {
  auto* opener = dynamic_cast<TForm*>(Owner());
  // The parameter goes to the owner's window handle; without a form owner nothing is sent.
  if (!Trouve || !opener) return;
  EnvoyerParametre(opener->Handle(), *Trouve);
}

TFParametre* AfficherRechercheParametres(TCustomNoeud* noeud, TForm* owner, const std::string& config) {
  delete g_recherche;
  g_recherche = new TFParametre(owner);
  TFParametre* f = g_recherche;
  // The panel must paint before the long indexing, hence Show, Repaint and the message pump.
  f->PInitialisation->SetVisible(true);
  f->Show();
  f->Repaint();
  Application->ProcessMessages();
  // The pump can run a nested call that deletes f and makes a new window, or a close that frees f;
  // the newer window, or null, is returned then.
  if (g_recherche != f) return g_recherche;  // replaced meanwhile
  if (noeud) f->IndexerArbre(noeud);
  else f->IndexerFichiers(config);
  f->Index.Trier();
  // Empty fields give a search over everything: the full count and both lists filled.
  f->Effacer();
  f->PInitialisation->SetVisible(false);
  // The keywords are what the user types first.
  if (f->EDMotsCles->CanFocus()) f->EDMotsCles->SetFocus();
  return f;
}
