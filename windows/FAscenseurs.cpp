/*
 * The lift controller window. Built from a form resource, it copies template controls on three
 * panels once per floor and binds each copy to its controller address through its hint. It also
 * converts display codes and levels between the controller's bytes and the combo texts. Ouvrir
 * runs Configurer, ConstruireTables and the base opening, then installs the text hooks. The
 * floor-range spin edits and the packed check box rebind and lay out the rows through RelierBits
 * and Disposer. Writing the scrolling choice waits until every floor display has been read, and a
 * message posted after each refresh retries it.
 */
#include "windows/FAscenseurs.h"

#include <stdexcept>

#include "core/Noeud.h"
#include "core/Utils.h"
#include "core/Variables.h"
#include "platform/forms/ComCtrls.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/ExtCtrls.h"
#include "platform/forms/FormLoader.h"
#include "platform/forms/StdCtrls.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Text.h"
#include "platform/win/Messages.h"
#include "platform/win/Resources.h"
#include "ui/TraductionsFormes.h"

namespace {

using TTable = TFAscenseur::TTable;

// The tables of the floors; a template control of the layout for each.
const TTable TABLES[] = {
    {"rAff", false, AFFICHEURS * 8, 1, false}, {"rPorte", false, 0xE048 * 8, 1, false},
    {"rGong", false, 0xE068 * 8, 1, false},   {"rTempo", false, 0xE080 * 8, 2, false},
    {"rCab", true, 0xE010 * 8, 0, true},      {"rMontee", true, 0xE013 * 8, 0, true},
    {"rDescente", true, 0xE016 * 8, 0, true}, {"rParking", true, 0xE01A * 8, 0, false},
    {"rCabBis", true, 0xE010 * 8 + 4, 0, true, true},
    {"rMonteeBis", true, 0xE013 * 8 + 4, 0, true, true},
    {"rDescenteBis", true, 0xE016 * 8 + 4, 0, true, true},
    {"rNiveau", false, -1, 0, false},         {"rNiveauP", false, -1, 0, false},
    {"rNiveauA", false, -1, 0, false},
};

// A linear search by template name; controls whose name is in no table are never copied.
const TTable* Table(const std::string& modele) {
  for (const TTable& t : TABLES)
    if (modele == t.Modele) return &t;
  return nullptr;
}

// The low byte as two hex digits: 300 gives "2C".
std::string Hex2(int v) { return IntToHex(uint32_t(v) & 0xFF, 2); }

// Posted to itself: the display choice that waited goes now.
constexpr UINT WM_ECRIRE_DEFILANT = WM_USER + 270;

// Floor i's display byte address: 0 gives "E028" and 31 gives "E047".
std::string AdresseAfficheur(int i) { return IntToHex(uint32_t(AFFICHEURS + i), 4); }

// The name part (before "=") of a "name=label" item.
std::string NomItem(const std::string& item) { return item.substr(0, item.find('=')); }

// The selection is kept by position across the refill; an index beyond the new list becomes -1.
void Remplir(TComboBox* combo, const std::vector<std::string>& items) {
  int index = combo->ItemIndex();
  combo->Items().Clear();
  for (const auto& i : items) combo->Items().Add(i);
  combo->SetItemIndex(index < combo->Items().Count() ? index : -1);
}

}  // namespace

// The handler names the form resource uses are registered before it loads so its events resolve to
// these members. btCopie2Click receives the clicking button, and both copy buttons can share that
// handler. Components are looked up by name only after loading and translating.
TFAscenseur::TFAscenseur(TComponent* owner) : TKalderForm(owner) {
  auto methode = [this](const char* nom, std::function<void()> f) {
    DefineMethod(nom, TNotifyEvent([f](TComponent*) { f(); }));
  };
  methode("NIVSUPChange", [this] { NIVSUPChange(); });
  methode("CacherParametres", [this] { CacherParametres(); });
  methode("DSERVSClick", [this] { DSERVSClick(); });
  methode("cbPaysReptChange", [this] { cbPaysReptChange(); });
  methode("cbLangCrepChange", [this] { cbLangCrepChange(); });
  methode("cbDefilantClick", [this] { cbDefilantClick(); });
  methode("TRAPMClick", [this] { TRAPMClick(); });
  methode("NBOPERChange", [this] { NBOPERChange(); });
  DefineMethod("btCopie2Click",
               TNotifyEvent([this](TComponent* s) { btCopie2Click(dynamic_cast<TBitBtn*>(s)); }));
  LoadFormFromResource("FAscenseur.dfm", this);
  TraduireControle(this, "TFAscenseur");
  PageControl1 = FormComponent<TPageControl>(this, "PageControl1");
  NIVSUP = FormComponent<TSpinEdit>(this, "NIVSUP");
  NIVINF = FormComponent<TSpinEdit>(this, "NIVINF");
  NivConsulte = FormComponent<TSpinEdit>(this, "NivConsulte");
  lbTempoNiveau = FormComponent<TLabel>(this, "lbTempoNiveau");
  lbVersion = FormComponent<TLabel>(this, "lbVersion");
  btReset = FormComponent<TBitBtn>(this, "btReset");
  cbPaysRept = FormComponent<TComboBox>(this, "cbPaysRept");
  cbLangCrep = FormComponent<TComboBox>(this, "cbLangCrep");
  cbDefilant = FormComponent<TCheckBox>(this, "cbDefilant");
  cbMsgHS = FormComponent<TComboBox>(this, "cbMsgHS");
  cbGroupe = FormComponent<TComboBox>(this, "cbGroupe");
  btCopie1 = FormComponent<TBitBtn>(this, "btCopie1");
  btCopie2 = FormComponent<TBitBtn>(this, "btCopie2");
  cbCompacte = FormComponent<TCheckBox>(this, "cbCompacte");
  sbEtages = FormComponent<TScrollBox>(this, "sbEtages");
  PnRept = FormComponent<TPanel>(this, "PnRept");
  PnPortes = FormComponent<TPanel>(this, "PnPortes");
  PnAppels = FormComponent<TPanel>(this, "PnAppels");
  imPalM = FormComponent<TImage>(this, "imPalM");
  imPalD = FormComponent<TImage>(this, "imPalD");
  BLOCAG = FormComponent<TCheckBox>(this, "BLOCAG");
  DPLX = FormComponent<TCheckBox>(this, "DPLX");
  APCL = FormComponent<TCheckBox>(this, "APCL");
  DSERVS = FormComponent<TCheckBox>(this, "DSERVS");
  TRAPM = FormComponent<TCheckBox>(this, "TRAPM");
  UTPRAU = FormComponent<TLabel>(this, "UTPRAU");
  UTPRAU2 = FormComponent<TLabel>(this, "UTPRAU2");
  NBOPER = FormComponent<TSpinEdit>(this, "NBOPER");
  NIVRAU = FormComponent<TComboBox>(this, "NIVRAU");
  tsOper1 = FormComponent<TTabSheet>(this, "tsOper1");
  tsOper2 = FormComponent<TTabSheet>(this, "tsOper2");
  tsGroupe = FormComponent<TTabSheet>(this, "tsGroupe");

  // The landing buttons heading the columns of landing calls.
  if (auto octets = ReadResource("pictures/btpalm1.bmp")) imPalM->Picture().LoadFromStream(*octets);
  if (auto octets = ReadResource("pictures/btpald1.bmp")) imPalD->Picture().LoadFromStream(*octets);
  // Country and language 1 are preselected; Configurer fills their lists.
  cbPaysRept->SetItemIndex(1);
  cbLangCrep->SetItemIndex(1);
  PageControl1->SetActivePageIndex(0);
}

void TFAscenseur::Ouvrir(TNoeud* noeud) {
  // The model is read from the node's name, so Configurer runs first, and the hints
  // ConstruireTables sets are in place before the base opening.
  NomNoeud = noeud ? noeud->Nom : std::string();
  Configurer();
  ConstruireTables(noeud);
  // Every floor display is polled, those of floors beyond the lift too: the
  // scrolling choice rewrites them all with the codes they hold.
  OnRecenseAdr = [this](std::vector<std::string>&, std::vector<std::string>& par) {
    // Display variables are found under the address with a leading "0"; the plain address is what
    // goes into the polled list.
    for (int i = 0; i < NB_AFFICHEURS; ++i)
      if (Noeud && Noeud->TrouverVariable("0" + AdresseAfficheur(i))) par.push_back(AdresseAfficheur(i));
  };
  TKalderForm::Ouvrir(noeud);
  // The value hooks and the refresh handler are installed only once the base opening is done.
  OnValideText = [this](TControl* c, std::string& t) { ValiderTexte(c, t); };
  OnAfficheText = [this](TControl* c, std::string& t) { AfficherTexte(c, t); };
  OnAffiche = [this](TComponent*) { Rafraichi(); };
  // Last, only the rows of the chosen floor range are shown.
  Disposer();
}

void TFAscenseur::Configurer() {
  Modele = ModeleDepuisNom(NomNoeud);
  // Example: a name "191H" shows "191 H (16 niveaux)".
  lbVersion->SetCaption(std::to_string(Modele.Version) + (Modele.VarianteB ? " B" : "") +
                        (Modele.VarianteH ? " H" : "") + " (" + std::to_string(Modele.NiveauMax + 1) + " niveaux)");
  // A hint starting with "#" binds the control as a script, as for cbDefilant below; version 191
  // resets two addresses, the others four.
  btReset->SetHint(Modele.Version == 191 ? "#REMPLIR(0,E000,E001)" : "#REMPLIR(0,E000,E001,E07E,E07F)");
  std::vector<std::string> groupes{"00=  -"};
  // Versions below 23 offer groups 1 to 3 and others 1 to 4, each as "01=SPG1", after "00=  -".
  for (int g = 1; g <= (Modele.Version < 23 ? 3 : 4); ++g) groupes.push_back(Hex2(g) + "=SPG" + std::to_string(g));
  Remplir(cbGroupe, groupes);
  // Groups of controllers exist only on the full version.
  if (Modele.Version != 255) {
    ViderControles(tsGroupe);
    tsGroupe->SetTabVisible(false);
  }
  // The floor spin edits are capped at the model's highest floor.
  NIVSUP->SetMaxValue(Modele.NiveauMax);
  NIVINF->SetMaxValue(Modele.NiveauMax);
  NivConsulte->SetMaxValue(Modele.NiveauMax);
  // Bound as a script, which its click makes: bit 6 into every floor display.
  cbDefilant->SetHint("#" + ScriptEcrire({}));
  // Fills the display and message lists for the preselected country and language.
  cbPaysReptChange();
  cbLangCrepChange();
}

void TFAscenseur::ConstruireTables(TNoeud* noeud) {
  // The panel's design height is used as the pitch of one floor row.
  hauteurRangee_ = PnRept->Height();
  for (TPanel* panneau : {PnRept, PnPortes, PnAppels}) {
    std::vector<TControl*> modeles;
    // The templates are listed before any copy is added to the same panel.
    for (int i = 0; i < panneau->ControlCount(); ++i) modeles.push_back(panneau->Controls(i));
    // Floors go from highest to lowest, and each copy is named after its table and floor, for
    // example "rAff12".
    for (int f = Modele.NiveauMax; f >= 0; --f) {
      for (TControl* m : modeles) {
        const TTable* table = Table(m->Name());
        // Controls that are in no table stay as they are.
        if (!table) continue;
        TControl* c;
        if (auto* lb = dynamic_cast<TLabel*>(m)) {
          auto* copie = new TLabel(this);
          copie->SetAutoSize(false);
          copie->SetAlignment(lb->Alignment());
          copie->SetCaption(std::to_string(f));
          c = copie;
        } else if (auto* cb = dynamic_cast<TComboBox*>(m)) {
          auto* copie = new TComboBox(this);
          copie->SetStyle(cb->Style());
          // A combo copy takes the template's style and items.
          copie->Items().Assign(cb->Items().ToStringList());
          c = copie;
        } else if (auto* ch = dynamic_cast<TCheckBox*>(m)) {
          auto* copie = new TCheckBox(this);
          // A check box copy shares the template's click handler.
          copie->OnClick = ch->OnClick;
          c = copie;
        } else {
          // Any other template becomes a plain edit.
          c = new TEdit(this);
        }
        c->SetName(std::string(table->Modele) + std::to_string(f));
        c->SetParent(panneau);
        c->SetBounds(m->Left(), m->Top(), m->Width(), m->Height());
        // rangees_ maps each copy to its table and floor; Disposer, RelierBits and the value hooks
        // all go through it.
        rangees_[c] = {table, f};
        // Tables with base -1, the level columns, get no address hint.
        if (table->Base < 0) continue;
        if (!table->Bits) {
          // Byte tables: the bit base divided by 8 plus floor times step, so rTempo at floor 3
          // gives "E086".
          c->SetHint(AdresseTableOctets(table->Base / 8, table->Pas, f));
        } else if (table->SeulCompacte) {
          // Always packed: bound once, where its table has the bit.
          std::string adresse = AdresseTableBits(table->Base, f, true);
          // A row is outside its table when the node has no variable at the address, or when that
          // variable is not the one holding the table's first bit.
          rangees_[c].HorsTable = !DansTable(*table, adresse, noeud);
          if (!rangees_[c].HorsTable) c->SetHint(adresse);
        }
      }
    }
    // Each template is emptied after its copies are made; the templates themselves stay as
    // components.
    for (TControl* m : modeles) ViderControle(m);
  }
  // The remaining bit tables get their addresses from the packed choice.
  RelierBits();
}

const TFAscenseur::TRangee* TFAscenseur::Rangee(TControl* control) const {
  auto it = rangees_.find(control);
  // Null for any control that is not a floor copy.
  return it == rangees_.end() ? nullptr : &it->second;
}

TControl* TFAscenseur::Controle(const std::string& modele, int niveau) const {
  // ("rAff", 0) looks up "rAff0"; null when it is missing or is not a control.
  return dynamic_cast<TControl*>(FindComponent(modele + std::to_string(niveau)));
}

void TFAscenseur::Disposer() {
  // The top is clamped to the model and the bottom to the top: NIVSUP 40, NIVINF 3 and highest
  // floor 15 give rows 3..15.
  int sup = BornerNiveau(NIVSUP->Value(), Modele.NiveauMax);
  int inf = std::min(BornerNiveau(NIVINF->Value(), Modele.NiveauMax), sup);
  const int hauteur = hauteurRangee_;
  const bool compacte = cbCompacte->Checked();
  // The "Bis" column titles show only when the table is packed.
  for (const char* titre : {"lbCabBis", "lbMonteeBis", "lbDescenteBis"})
    if (auto* l = dynamic_cast<TControl*>(FindComponent(titre))) l->SetVisible(compacte);
  for (auto& [c, r] : rangees_) {
    // A row shows within the range, when it lies inside its table, and, for packed-only tables,
    // only when packed.
    bool dedans = r.Niveau >= inf && r.Niveau <= sup && !r.HorsTable && (compacte || !r.Table->SeulCompacte);
    c->SetVisible(dedans);
    // The highest floor sits at the top: pitch 20, top 15 and floor 13 give 42, and check boxes
    // and labels sit 3 lower.
    if (dedans) c->SetTop(2 + (sup - r.Niveau) * hauteur + (dynamic_cast<TCheckBox*>(c) || dynamic_cast<TLabel*>(c) ? 3 : 0));
  }
  // The panels fit the rows: 13 rows with pitch 20 give 264.
  for (TPanel* p : {PnRept, PnPortes, PnAppels}) p->SetHeight((sup - inf + 1) * hauteur + 4);
  sbEtages->UpdateExtent();
}

bool TFAscenseur::DansTable(const TTable& table, const std::string& adresse, TNoeud* noeud) const {
  // Without a node, every address counts as inside the table.
  if (!noeud) return true;
  TVariable* v = noeud->TrouverVariable(AnalyserLiaison(adresse).Adresse);
  // The address must fall in the same variable as the table's floor 0 bit when unpacked.
  return v && v == noeud->TrouverVariable(AnalyserLiaison(AdresseTableBits(table.Base, 0, false)).Adresse);
}

void TFAscenseur::RelierBits() {
  bool compacte = cbCompacte->Checked();
  for (auto& [c, r] : rangees_) {
    if (!r.Table->Bits || r.Table->SeulCompacte) continue;  // those never move
    // A row is packed only when the box is checked and its table allows it.
    std::string adresse = AdresseTableBits(r.Table->Base, r.Niveau, compacte && r.Table->Compactable);
    TLiaison* l = LiaisonDe(c);
    if (!l) {
      c->SetHint(adresse);  // not bound yet: the opening binds it there
      continue;
    }
    // For a row already bound, the text, the parsed address, the variable and the hint are all
    // redone; the variable is null outside the table.
    l->Texte = adresse;
    l->Adresse = AnalyserLiaison(adresse).Adresse;
    r.HorsTable = !DansTable(*r.Table, adresse, Noeud);
    l->Variable = Noeud && !r.HorsTable ? Noeud->TrouverVariable(l->Adresse) : nullptr;
    std::string aide = l->Variable && Noeud ? Noeud->Hints().Values(l->Variable->Nom()) : std::string();
    // The hint is the node's description of the variable when it has one, otherwise the address.
    c->SetHint(aide.empty() ? adresse : aide);
  }
}

// ---- Events ----------------------------------------------------------------

void TFAscenseur::NIVSUPChange() {
  if (Liees.empty()) return;  // still building
  // The level list is rebuilt for the new top, keeping what NIVRAU shows.
  ProposerNiveaux(NIVRAU->Text());
  RelierBits();
  Disposer();
  CacherParametres();
}

void TFAscenseur::CacherParametres() {
  // APCL shows only with neither BLOCAG nor DPLX checked, and only below version 191.
  APCL->SetVisible(!BLOCAG->Checked() && !DPLX->Checked() && Modele.Version < 191);
}

void TFAscenseur::DSERVSClick() {
  if (Liees.empty()) return;
  RelierBits();
  Disposer();
}

void TFAscenseur::cbPaysReptChange() {
  // No selection (-1) reads as 0, the hexadecimal list.
  std::vector<std::string> codes = CodesEtage(std::max(0, cbPaysRept->ItemIndex()), false);
  // Only the display column's combos are refilled, then the rAff template.
  for (auto& [c, r] : rangees_)
    if (auto* cb = dynamic_cast<TComboBox*>(c); cb && cb->Parent() == PnRept) Remplir(cb, codes);
  if (auto* modele = dynamic_cast<TComboBox*>(FindComponent("rAff"))) Remplir(modele, codes);
}

void TFAscenseur::cbLangCrepChange() {
  Remplir(cbMsgHS, ListeMessages(std::max(0, cbLangCrep->ItemIndex())));
}

void TFAscenseur::cbDefilantClick() {
  // The message list is refilled first.
  cbLangCrepChange();
  TLiaison* l = LiaisonDe(cbDefilant);
  // Shown from the device: nothing to write.
  if (!l || !Noeud || Affichage) return;
  // Each display keeps the code the controller holds for it: a code not read
  // yet would be written as 00, or not at all when that is what the window
  // last knew, and half the displays would scroll.
  defilantEnAttente_ = !AfficheursLus();
  std::vector<std::pair<std::string, std::string>> ecritures;
  // While waiting the loop never runs, so the script becomes "Ecrire()".
  for (int i = 0; i < NB_AFFICHEURS && !defilantEnAttente_; ++i) {
    TVariable* v = Noeud->TrouverVariable("0" + AdresseAfficheur(i));
    const std::string octets = v ? v->GetBuffer() : std::string();
    // Only the first byte of each buffer is used. Displays with no variable or an empty buffer are
    // skipped; byte 0x05 with the box checked gives "45".
    if (!octets.empty())
      ecritures.push_back({Hex2(AvecDefilement(uint8_t(octets[0]), cbDefilant->Checked())), AdresseAfficheur(i)});
  }
  // The script goes onto the check box's own binding.
  l->Script = ScriptEcrire(ecritures);
}

bool TFAscenseur::AfficheursLus() const {
  // A display counts only when the node has its variable; Lu takes the plain address.
  for (int i = 0; i < NB_AFFICHEURS; ++i)
    if (Noeud && Noeud->TrouverVariable("0" + AdresseAfficheur(i)) && !Lu(AFFICHEURS + i)) return false;
  return true;
}

void TFAscenseur::WndProc(TMessage& message) {
  if (message.Msg == WM_ECRIRE_DEFILANT) {
    // Ignored unless a choice is waiting and every display has been read; then the script is
    // rebuilt and Changer is called with the check box.
    if (!defilantEnAttente_ || !AfficheursLus()) return;
    cbDefilantClick();
    Changer(cbDefilant);
    return;
  }
  TKalderForm::WndProc(message);
}

void TFAscenseur::PrendreSaisie() {
  TKalderForm::PrendreSaisie();
  // After the base, a choice still waiting is dropped, and a warning says nothing was written.
  if (!defilantEnAttente_) return;
  defilantEnAttente_ = false;
  TReleaseHold attente(this);
  MessageDlg(cbDefilant->Caption() + " : les afficheurs n'ont pas encore été lus, rien n'a été écrit.", mtWarning,
             mbOK, 0);
}

void TFAscenseur::ProposerNiveaux(const std::string& montre) {
  std::vector<std::string> niveaux = NiveauxProposes(BornerNiveau(NIVSUP->Value(), Modele.NiveauMax), montre);
  // Left alone when they stay: a list the user has opened stays open.
  std::string lignes;
  for (const auto& n : niveaux) lignes += n + "\n";
  // Compared as newline-joined text, for example "0\n1\n2\n".
  if (NIVRAU->Items().Text() != lignes) NIVRAU->Items().Assign(niveaux);
  // When `montre` is not listed, the index is -1.
  NIVRAU->SetItemIndex(NIVRAU->Items().IndexOf(montre));
}

void TFAscenseur::TRAPMClick() {
  // The unit follows TRAPM, seconds or minutes, on both labels.
  UTPRAU->SetCaption(TRAPM->Checked() ? "s" : "mn");
  UTPRAU2->SetCaption(UTPRAU->Caption());
}

void TFAscenseur::NBOPERChange() {
  // With no operator, the page moves to the first one before the operator tabs are hidden.
  bool operateurs = NBOPER->Value() != 0;
  if (!operateurs && (PageControl1->ActivePage() == tsOper1 || PageControl1->ActivePage() == tsOper2))
    PageControl1->SetActivePageIndex(0);
  tsOper1->SetTabVisible(operateurs);
  tsOper2->SetTabVisible(operateurs);
}

void TFAscenseur::btCopie2Click(TBitBtn* bouton) {
  // btCopie1 copies the display column rAff; any other sender copies the door column rPorte.
  const std::string modele = bouton == btCopie1 ? "rAff" : "rPorte";
  TLiaison* premier = LiaisonDe(Controle(modele, 0));
  TLiaison* l = LiaisonDe(bouton);
  // Nothing happens when floor 0 is unbound or has no variable, or when the button has no binding.
  if (!premier || !premier->Variable || !l) return;
  std::vector<std::string> adresses;
  // Each bound floor gives the byte address of its bit address; unbound floors are skipped.
  for (int f = 0; f <= Modele.NiveauMax; ++f)
    if (TLiaison* e = LiaisonDe(Controle(modele, f))) adresses.push_back(IntToHex(uint32_t(TexteVersAdresse(e->Adresse) / 8), 4));
  // Floor 0's value is filled into every address, for example "Remplir(05,E028,E029,...)".
  int valeur = int(HexToInt(premier->Variable->GetTexte()));
  l->Script = ScriptRemplir(Hex2(valeur), adresses);
}

// ---- Values ----------------------------------------------------------------

void TFAscenseur::AfficherTexte(TControl* control, std::string& texte) {
  auto* combo = dynamic_cast<TComboBox*>(control);
  if (!combo) return;
  const TRangee* r = Rangee(combo);
  // Display combos turn the held byte into the list item.
  if (r && std::string(r->Table->Modele) == "rAff") {
    uint8_t octet = uint8_t(HexToInt(Trim(texte)));
    // A choice waiting for the displays to be read stays shown.
    if (r->Niveau == 0 && !defilantEnAttente_) cbDefilant->SetChecked(Defilant(octet));
    // Only floor 0 sets the scrolling box. Hex mode applies when no country or country 0 is
    // chosen; an index outside the list shows empty.
    auto index = IndexAfficheur(octet, cbPaysRept->ItemIndex() <= 0, combo->Items().Count());
    texte = index ? combo->Items()[*index] : std::string();
    return;
  }
  if (combo == NIVRAU) {
    // The level as a number, whatever padding the definition gives it; one
    // beyond the lift's is offered too, to show what the controller holds.
    int niveau = StrToIntDef(Trim(texte), -1);
    texte = niveau >= 0 ? std::to_string(niveau) : Trim(texte);
    ProposerNiveaux(texte);
    return;
  }
  if (combo == cbMsgHS) {
    // The hex value is the message index; one beyond the list shows empty.
    int index = int(HexToInt(Trim(texte)));
    texte = index < combo->Items().Count() ? combo->Items()[index] : std::string();
    return;
  }
  // "name=label" items: the one named by the value.
  std::string nom = UpperCase(Trim(texte));
  // The item named by the value, compared without case: "01" shows "01=SPG1". When several match
  // the last one wins, and no match shows empty.
  texte.clear();
  for (int i = 0; i < combo->Items().Count(); ++i)
    if (UpperCase(NomItem(combo->Items()[i])) == nom) texte = combo->Items()[i];
}

void TFAscenseur::ValiderTexte(TControl* control, std::string& texte) {
  auto* combo = dynamic_cast<TComboBox*>(control);
  const TRangee* r = combo ? Rangee(combo) : nullptr;
  if ((r && std::string(r->Table->Modele) == "rAff") || combo == cbMsgHS) {
    // Nothing chosen or a code the list does not have: nothing is written.
    bool defilant = combo != cbMsgHS && cbDefilant->Checked() && cbDefilant->Enabled();
    // Scrolling applies only to displays, and only while the box is enabled. Messages allow any
    // index below 256; displays need one below the list count and 64.
    int limite = combo == cbMsgHS ? 256 : combo->Items().Count();
    auto octet = combo == cbMsgHS ? (combo->ItemIndex() >= 0 && combo->ItemIndex() < limite
                                         ? std::optional<std::string>(Hex2(combo->ItemIndex()))
                                         : std::nullopt)
                                  : OctetAfficheur(combo->ItemIndex(), defilant, limite);
    // The exception rejects the entry, so nothing is written.
    if (!octet) throw std::invalid_argument("Choisissez une valeur de la liste.");
    texte = *octet;
    return;
  }
  // For "name=label" items, only the name is written: "01=SPG1" gives "01".
  if (texte.find('=') != std::string::npos) texte = NomItem(texte);
}

void TFAscenseur::Rafraichi() {
  int sel = NivConsulte->Value();
  std::string tempo;
  // The selected floor's timing is read as display text two bytes apart from E080: floor 3 reads
  // "0E086".
  if (Noeud && sel >= 0 && sel <= Modele.NiveauMax) {
    try {
      // A failed read leaves the label empty.
      tempo = Noeud->LireAffichage("0" + IntToHex(uint32_t(0xE080 + 2 * sel), 4));
    } catch (const std::exception&) {
      tempo.clear();
    }
  }
  lbTempoNiveau->SetCaption(tempo);
  // A copy button is ready again once its write was read back.
  btCopie1->SetEnabled(true);
  btCopie2->SetEnabled(true);
  // DSERVSClick does nothing until Liees holds entries, so the first refresh runs RelierBits and
  // Disposer once more.
  if (premierRafraichissement_) {
    premierRafraichissement_ = false;
    DSERVSClick();
  }
  // Out of the refresh, which shows and never writes.
  if (defilantEnAttente_ && AfficheursLus()) PostMessage(Handle(), WM_ECRIRE_DEFILANT, 0, 0);
}
