/*
 * Implements the module windows and the helpers that turn raw device bytes into identity text, a
 * device clock and event rows. TFModule binds the loaded form's controls, asks for the identity
 * and clock bytes to be polled, and redraws them on each display from the node's page read
 * buffers. The logs come from one read request over [JournalDebut, JournalFin] whose completion
 * fills the event and demand grids. An acknowledge is a subclass's sequence of edit-buffer changes
 * and queued writes with a deadline in `Echeance`; when it passes, or when a TFBix or TFOrlu
 * window closes, `Defaire` undoes it. Requests whose callback reaches the window are kept in
 * `enCours_` and detached by the destructor.
 */
#include "windows/FModules.h"

#include <array>

#include "core/Noeud.h"
#include "core/Pages.h"
#include "core/Quorvane.h"
#include "core/Traductions.h"
#include "core/Utils.h"
#include "core/Variables.h"
#include "platform/forms/ComCtrls.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/ExtCtrls.h"
#include "platform/forms/FormLoader.h"
#include "platform/forms/Grids.h"
#include "platform/forms/StdCtrls.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Text.h"
#include "ui/TraductionsFormes.h"
#include "windows/ContexteFenetres.h"

namespace {

// Keeps the low 16 bits as four hex digits, e.g. 0xF900 gives "F900"; `Cle` adds a leading "0",
// giving the "0F81F" form that the variable lookups use.
std::string Hex4(int32_t octet) { return IntToHex(uint32_t(octet) & 0xFFFF, 4); }
std::string Cle(int32_t octet) { return "0" + Hex4(octet); }

// One second as a fraction of a day, so `Horloge() + 6 * SECONDE` is a deadline six seconds ahead.
constexpr double SECONDE = 1.0 / 86400;

// An empty translation falls back to the built-in French text.
std::string Message(int numero, const char* defaut) {
  std::string m = MessageTraduit(numero);
  return m.empty() ? defaut : m;
}

// Frees itself once written: the sequences go on without the window.
void LibererFin(TCustomNoeud*, TRequete* requete) { LibererRequete(requete); }

}  // namespace

// Two hex digits per byte, one space between them and none in front; no bytes give an empty text.
std::string TexteIdentite(const std::string& octets) {
  std::string t;
  for (unsigned char o : octets) t += (t.empty() ? "" : " ") + IntToHex(o, 2);
  return t;
}

// Byte 0 is the second and byte 4 the week, so they are passed in reverse to `DateEvenement`.
// `Octets` stops at the first byte outside the pages, so a clock only partly mapped gives fewer
// than five bytes and no date.
std::optional<TDateHeure> HorlogeModule(const std::string& octets, TDateHeure maintenant) {
  if (octets.size() < 5) return std::nullopt;
  auto o = [&](size_t i) { return uint8_t(octets[i]); };
  return DateEvenement(o(4), o(3), o(2), o(1), o(0), maintenant);
}

TLigneEvenement LigneEvenement(const std::string& octets, const std::string& affichage, TDateHeure maintenant,
                               std::optional<TDateHeure> horloge, bool relatif) {
  TLigneEvenement l;
  std::optional<TDateHeure> date;
  if (octets.size() >= 4) {
    auto o = [&](size_t i) { return uint8_t(octets[i]); };
    // In the same argument order as `HorlogeModule`: week in byte 3, day in the high nibble of
    // byte 2, hour in byte 1, minute in byte 0, and seconds always 0.
    date = DateEvenement(o(3), o(2) >> 4, o(1), o(0), 0, maintenant);
  }
  // The shift is PC clock minus device clock: with the device at 10:00, the PC at 10:05 and an
  // event at 09:50, the row shows 09:55.
  if (date && relatif) {
    // Without the device's clock there is nothing to shift by.
    if (horloge) date = maintenant + *date - *horloge;
    else date.reset();
  }
  l.Date = date ? FormaterDateHeure(*date) : "?";
  // Columns from fixed places of the device's text, as far as it reaches.
  if (affichage.size() >= 19) l.Boucles = affichage.substr(18, 1) + " ";
  l.Boucles += affichage.substr(0, 7);
  if (affichage.size() > 8) l.Position = affichage.substr(8, 4);
  return l;
}

// 0xE9 covers bits 0, 3, 5, 6 and 7: a status of 0x02 offers the key, 0x01 does not, and an unread
// status byte never does.
bool ClefDisponible(std::optional<uint8_t> statut, bool acquittementEnCours) {
  return statut && (*statut & 0xE9) == 0 && !acquittementEnCours;
}

// ---------------------------------------------------------------------------

TFModule::TFModule(TComponent* owner, const std::string& formulaire, const TAdressesModule& adresses)
    : TKalderForm(owner), Adresses(adresses) {
  // The event names are defined before `LoadFormFromResource`, which reads the resource that names
  // them.
  DefineMethod("btActualiserClick", TNotifyEvent([this](TComponent*) { btActualiserClick(); }));
  DefineMethod("PagesChange", TNotifyEvent([this](TComponent*) { PagesChange(); }));
  DefineMethod("cbDateRelClick", TNotifyEvent([this](TComponent*) { cbDateRelClick(); }));
  DefineMethod("btClefClick", TNotifyEvent([this](TComponent*) { btClefClick(); }));
  DefineMethod("bbNtest10Click", TNotifyEvent([this](TComponent*) { bbNtest10Click(); }));
  LoadFormFromResource(formulaire + ".dfm", this);
  TraduireControle(this, "T" + formulaire);
  Pages = FormComponent<TPageControl>(this, "Pages");
  pgTSV = FormComponent<TTabSheet>(this, "pgTSV");
  pStat = FormComponent<TTabSheet>(this, "pStat");
  SgEve = FormComponent<TStringGrid>(this, "SgEve");
  pLectureEnCours = FormComponent<TPanel>(this, "pLectureEnCours");
  btActualiser = FormComponent<TButton>(this, "btActualiser");
  cbDateRel = FormComponent<TCheckBox>(this, "cbDateRel");
  DATE = FormComponent<TPanel>(this, "DATE");
  Date2 = FormComponent<TPanel>(this, "Date2");
  CENTRALE = FormComponent<TPanel>(this, "CENTRALE");
  // The optional controls are looked up only when the addresses give the window that feature;
  // otherwise they stay null, and `RemplirGrilles`, `Rafraichi` and `btClefClick` test for that.
  if (Adresses.Demandes >= 0) SgDem = FormComponent<TStringGrid>(this, "SgDem");
  if (Adresses.Statut >= 0) {
    btClef = FormComponent<TButton>(this, "btClef");
    lbFormatJournal = FormComponent<TLabel>(this, "lbFormatJournal");
    // The Orlu resource spells this button with a capital B.
    bbNtest10 = FormComponent<TBitBtn>(this, formulaire == "FOrlu" ? "BbNtest10" : "bbNtest10");
    lbTestPho = FormComponent<TLabel>(this, "lbTestPho");
    lbStop = FormComponent<TLabel>(this, "lbStop");
  }

  // The polled addresses and the redraw are hooked in here; `TFOrlu` wraps `OnRecenseAdr` after
  // this constructor has set it.
  OnRecenseAdr = [this](std::vector<std::string>& ram, std::vector<std::string>&) { Recenser(ram); };
  OnAffiche = [this](TComponent*) { Rafraichi(); };
  Pages->SetActivePage(pgTSV);
  auto colonnes = [](TStringGrid* g, std::initializer_list<int> largeurs) {
    int c = 0;
    for (int l : largeurs) g->SetColWidths(c++, l);
    g->SetCol(0);
    g->SetLeftCol(0);
  };
  // Narrower event columns when the demand grid shares the page.
  if (SgDem) colonnes(SgEve, {170, 110, 70});
  else colonnes(SgEve, {230, 200, 130});
  if (SgDem) colonnes(SgDem, {80, 80});
  // Every module window takes its grid headers from the TFBix translation section.
  std::array<std::string, 3> eve{"Date", "Boucles", "Position"};
  TraduireTableau("TFBix", "GridEve", eve);
  for (int c = 0; c < 3; ++c) SgEve->SetCells(c, 0, eve[size_t(c)]);
  if (SgDem) {
    std::array<std::string, 2> dem{"Heure", "Dem/h"};
    TraduireTableau("TFBix", "GridDem", dem);
    for (int c = 0; c < 2; ++c) SgDem->SetCells(c, 0, dem[size_t(c)]);
  }
  LectureEnCours = true;
}

// The callbacks are cleared before the requests are freed so that no late completion calls into a
// destroyed window.
TFModule::~TFModule() {
  if (journaux_) {
    journaux_->OnTerminee = nullptr;
    LibererRequete(journaux_);
  }
  for (TRequete* r : enCours_) {
    r->OnTerminee = nullptr;
    LibererRequete(r);
  }
}

// Only a running acknowledge (a deadline set, so above 1.0) on a live node is undone. A null owner
// keeps the undo writes out of the closing window; with no `fin` they free themselves.
void TFModule::DefaireAvantFermeture() {
  if (Echeance > 1.0 && Noeud) Defaire(nullptr);
  Echeance = 0;
}

// Four identity bytes and five clock bytes, as four-digit hex addresses; the second list is left
// as it is.
void TFModule::Recenser(std::vector<std::string>& ram) {
  for (int i = 0; i < 4; ++i) ram.push_back(Hex4(ADRESSE_IDENTITE + i));
  // The clock is polled where it is read.
  for (int i = 0; i < 5; ++i) ram.push_back(Hex4(Adresses.Horloge + i));
}

// Byte address to bit: 0xF900 is bit 0x7C800. When pages overlap, the last one holding the bit is
// used. A page whose read buffer does not reach the byte yet gives none.
std::optional<uint8_t> TFModule::Octet(TNoeud* noeud, int32_t adresse) const {
  if (!noeud) return std::nullopt;
  const int32_t bit = adresse * 8;
  const TPage* page = nullptr;
  for (const TPage* p : noeud->Pages)
    if (bit >= p->PremierBit && bit <= p->DernierBit) page = p;  // the last page holding it, as variables do
  if (!page) return std::nullopt;
  size_t i = size_t((bit - page->PremierBit) / 8);
  if (i >= page->Lecture.size()) return std::nullopt;
  return uint8_t(page->Lecture[i]);
}

// The result can be shorter than `nombre`: it ends at the first byte that is not there, and the
// date helpers test the length.
std::string TFModule::Octets(int32_t debut, int nombre) const {
  std::string r;
  for (int i = 0; i < nombre; ++i) {
    auto o = Octet(Noeud, debut + i);
    if (!o) break;
    r += char(*o);
  }
  return r;
}

void TFModule::Statut(const std::string& texte) {
  if (StatusBar && StatusBar->PanelCount() > 2) StatusBar->SetPanelText(2, texte);
}

// Runs on each display through `OnAffiche`; without the clock bytes both date panels show "?".
void TFModule::Rafraichi() {
  const TDateHeure maintenant = Horloge();
  HorlogeAppareil = HorlogeModule(Octets(Adresses.Horloge, 5), maintenant);
  const std::string date = HorlogeAppareil ? FormaterDateHeure(*HorlogeAppareil) : "?";
  DATE->SetCaption(date);
  Date2->SetCaption(date);
  CENTRALE->SetCaption(TexteIdentite(Octets(ADRESSE_IDENTITE, 4)));
  // Windows without a status address, such as TFConc, have no key or test buttons and stop here.
  if (!btClef) return;
  btClef->SetEnabled(ClefDisponible(Octet(Noeud, Adresses.Statut), Echeance > 1.0));
  // The first redraw after a test click leaves the button as it is; later redraws set it again
  // from the NTest byte.
  if (TestClique) {
    TestClique = false;
  } else {
    TVariable* test = Noeud ? Noeud->TrouverVariable("NTest") : nullptr;
    std::optional<uint8_t> valeur = test ? Octet(Noeud, test->BitAdresse / 8) : std::nullopt;
    // A byte of 10 shows the stop caption; any other value, or no NTest variable or byte, shows
    // the test caption.
    bbNtest10->SetCaption(valeur == 10 ? lbStop->Caption() : lbTestPho->Caption());
    bbNtest10->SetEnabled(true);
  }
  // The deadline has passed: the acknowledge is undone with this window as the owner of the
  // writes.
  if (Echeance > 1.0 && maintenant > Echeance) {
    Defaire(this);
    Echeance = 0;
  }
}

// ---- Logs ------------------------------------------------------------------

void TFModule::btActualiserClick() {
  // Nothing happens without a node or while a log read is pending.
  if (!Noeud || journaux_) return;
  LectureEnCours = true;
  pLectureEnCours->SetVisible(true);
  auto fin = [this](TCustomNoeud* n, TRequete* r) { ReponseJournaux(n, r); };
  // Byte range to inclusive bit range: 0xFD00..0xFDFF becomes bits 0x7E800..0x7EFFF.
  int32_t premier = Adresses.JournalDebut * 8, dernier = Adresses.JournalFin * 8 + 7;
  // A node may supply its own read class; otherwise the plain read request is used.
  journaux_ = Noeud->ClasseLecture ? Noeud->ClasseLecture(this, Noeud, premier, dernier, fin)
                                   : new TRequeteLecture(this, Noeud, premier, dernier, fin);
  Noeud->AjouterRequete(journaux_);
}

void TFModule::ReponseJournaux(TCustomNoeud*, TRequete* requete) {
  TResultatRequete statut = requete->Statut;
  // Cleared first so that a later click can start a new read whatever the outcome.
  journaux_ = nullptr;
  // The node is gone: `Noeud` is nulled so nothing touches it again, and the reading panel is left
  // as it is.
  if (statut == reNoeudDetruit) {
    LibererRequete(requete);
    Noeud = nullptr;
    return;
  }
  if (statut == reFormat && Noeud) Noeud->SetPause(2000);
  LibererRequete(requete);
  MontrerDialogue();
  pLectureEnCours->SetVisible(false);
  LectureEnCours = false;
  if (statut == reTimeOut1 || statut == reTimeOut2 || statut == reDepassement) {
    // What the grids show stays: the page buffers hold nothing new.
    Statut("Lecture des journaux : le système connecté n'a pas répondu.");
    return;
  }
  Statut("");
  RemplirGrilles();
}

void TFModule::RemplirGrilles() {
  const TDateHeure maintenant = Horloge();
  // Row r is the record at `Evenements + (r - 1) * 8`, e.g. Bix row 3 at 0xFD10, up to
  // `NbEvenements` or the grid's last row. A variable whose display text throws leaves only the
  // date column.
  for (int r = 1; r <= Adresses.NbEvenements && r < SgEve->RowCount(); ++r) {
    int32_t debut = Adresses.Evenements + (r - 1) * 8;
    std::string affichage;
    if (TVariable* v = Noeud ? Noeud->TrouverVariable(Cle(debut)) : nullptr) {
      try {
        affichage = v->GetAffichage();
      } catch (const std::exception&) {
        affichage.clear();
      }
    }
    TLigneEvenement l = LigneEvenement(Octets(debut, 4), affichage, maintenant, HorlogeAppareil, cbDateRel->Checked());
    SgEve->SetCells(0, r, l.Date);
    SgEve->SetCells(1, r, l.Boucles);
    SgEve->SetCells(2, r, l.Position);
  }
  if (!SgDem) return;
  for (int r = 1; r <= 32 && r < SgDem->RowCount(); ++r) {
    // Row 1 has no label and row r is labelled "-(r-1)", e.g. row 3 "-2".
    SgDem->SetCells(0, r, r > 1 ? "-" + std::to_string(r - 1) : std::string());
    int32_t adresse = Adresses.Demandes + r - 1;
    std::string texte;
    TVariable* v = Noeud ? Noeud->TrouverVariable(Cle(adresse)) : nullptr;
    // The variable counts only when it starts at this exact byte; one merely covering the address
    // falls back to the raw byte.
    if (v && v->BitAdresse == adresse * 8) {
      try {
        texte = Trim(v->GetTexte());
      } catch (const std::exception&) {
      }
    } else if (auto o = Octet(Noeud, adresse)) {
      texte = std::to_string(*o);  // no counter defined there: the byte itself
    }
    SgDem->SetCells(1, r, texte);
  }
}

void TFModule::PagesChange() {
  // Opening the statistics tab reads the logs the first time only, and never while a read is
  // pending.
  if (Pages->ActivePage() == pStat && LectureEnCours && !journaux_) btActualiserClick();
}

void TFModule::cbDateRelClick() {
  // Before the first log read there is nothing to redraw with the new date setting.
  if (!LectureEnCours) RemplirGrilles();
}

// ---- Voice test and acknowledge --------------------------------------------

void TFModule::bbNtest10Click() {
  // The binding writes after this handler: the button must stay enabled for
  // it (the write disables it until the next refresh).
  TestClique = true;
  // The script writes 10 to F81F while the button shows the test caption, and 0 otherwise.
  if (TLiaison* l = LiaisonDe(bbNtest10))
    l->Script = bbNtest10->Caption() == lbTestPho->Caption() ? "Ecrire(10,F81F)" : "Ecrire(0,F81F)";
}

void TFModule::btClefClick() {
  if (!btClef || !Noeud) return;
  // Disabled before the question so that a second click cannot start a second acknowledge.
  btClef->SetEnabled(false);
  // Losing the line closes this window from inside the question's loop: it
  // is freed once this handler is over, and acknowledges nothing on a node
  // that went.
  TReleaseHold attente(this);
  // The transmitter hangs up to call the centre: Enter acknowledges nothing.
  if (MessageDlg(Message(117, "Voulez vous acquitter l'alarme sur la centrale ?"), mtWarning, mbYes | mbNo, 0, mbNo) !=
          mrYes ||
      !Noeud)
    return;
  // The log line comes from the label's format with the button caption and node name. Without a
  // logging callback, or when it refuses, nothing is acknowledged.
  std::string journal = Format(lbFormatJournal->Caption(), {btClef->Caption(), Noeud->Nom});
  if (!ContexteFenetres().Journaliser || !ContexteFenetres().Journaliser(journal)) return;
  Acquitter();
}

// The variable found under the text must also start at the address the text gives; a value it
// refuses leaves false.
bool TFModule::Poser(TNoeud* noeud, const std::string& adresse, const std::string& texte) {
  TVariable* v = noeud ? noeud->TrouverVariable(adresse) : nullptr;
  if (!v || v->BitAdresse != TexteVersAdresse(adresse)) return false;
  try {
    v->SetTexte(texte);
  } catch (const std::exception&) {
    return false;
  }
  return true;
}

// A null `fin` becomes `LibererFin`, so such a request frees itself and the returned pointer must
// not be kept.
TRequete* TFModule::Ecrire(TNoeud* noeud, int32_t premier, int32_t dernier, bool seulementModifies,
                           TComponent* proprietaire, TRequeteTerminee fin) {
  if (!fin) fin = LibererFin;
  // Inclusive byte range to bits: 0xF8F0..0xF8F3 covers four bytes, bits 8 * 0xF8F0 to 8 * 0xF8F3
  // + 7.
  int32_t a = premier * 8, b = dernier * 8 + 7;
  TRequete* r = noeud->ClasseEcriture ? noeud->ClasseEcriture(proprietaire, noeud, a, b, seulementModifies, fin)
                                      : new TRequeteEcriture(proprietaire, noeud, a, b, seulementModifies, fin);
  noeud->AjouterRequete(r);
  return r;
}

// ---------------------------------------------------------------------------

TFBix::TFBix(TComponent* owner) : TFModule(owner, "FBix", {0xF927, 0xF8CE, 0xFD00, 32, 0xFCC0, 0xFCC0, 0xFDFF}) {}

TFBix::~TFBix() { DefaireAvantFermeture(); }

// The `&&` chain stops at the first failure, leaving earlier `Poser` edits in place; the failure
// branch copies every page's read buffer back over its edit buffer to drop them.
void TFBix::Acquitter() {
  auto statut = Octet(Noeud, 0xF8CF);
  // Every variable of the sequence must be there before anything is written.
  bool pret = statut && Poser(Noeud, "0F81F", "190") && Poser(Noeud, "0F8F0", "F964") && Poser(Noeud, "0F8F2", "00FF");
  TVariable* commande = Noeud->TrouverVariable("0F8CF");
  if (!pret || !commande) {
    for (TPage* p : Noeud->Pages) p->Edition = p->Lecture;
    MessageDlg("L'acquittement est impossible : la définition de l'appareil n'a pas les variables F81F, F8CF, F8F0 "
               "et F8F2.",
               mtError, mbOK, 0);
    return;
  }
  // Kept so that `Defaire` can put the command byte back; the write flips its bit 0, e.g. 0x02
  // becomes 0x03.
  StatutSauve = *statut;
  // The single-byte writes send only the changed bytes; F8F0..F8F3 goes out whole.
  Ecrire(Noeud, 0xF81F, 0xF81F, true, this);
  Ecrire(Noeud, 0xF8F0, 0xF8F3, false, this);
  try {
    commande->SetBuffer(std::string(1, char(StatutSauve ^ 1)));
  } catch (const std::exception&) {
  }
  Ecrire(Noeud, 0xF8CF, 0xF8CF, true, this);
  Echeance = Horloge() + 6 * SECONDE;
}

// Reverses the sequence: command byte back to the saved status first, then F8F0/F8F2 with F8F2 at
// "000A", and F81F back to "000" last.
void TFBix::Defaire(TComponent* proprietaire) {
  if (TVariable* commande = Noeud->TrouverVariable("0F8CF")) {
    try {
      commande->SetBuffer(std::string(1, char(StatutSauve)));
    } catch (const std::exception&) {
    }
  }
  Ecrire(Noeud, 0xF8CF, 0xF8CF, true, proprietaire);
  Poser(Noeud, "0F8F0", "F964");
  Poser(Noeud, "0F8F2", "000A");
  Ecrire(Noeud, 0xF8F0, 0xF8F3, false, proprietaire);
  Poser(Noeud, "0F81F", "000");
  Ecrire(Noeud, 0xF81F, 0xF81F, true, proprietaire);
}

// ---------------------------------------------------------------------------

TFConc::TFConc(TComponent* owner) : TFModule(owner, "FConc", {0xF91B, -1, 0xFD50, 22, -1, 0xFD50, 0xFDFF}) {}

// ---------------------------------------------------------------------------

TFOrlu::TFOrlu(TComponent* owner) : TFModule(owner, "FOrlu", {0xF91B, 0xF87E, 0xFD00, 32, 0xFCC0, 0xFCC0, 0xFDFF}) {
  bbResetArmoire = FormComponent<TBitBtn>(this, "bbResetArmoire");
  bbOuvPorte = FormComponent<TBitBtn>(this, "bbOuvPorte");
  bbResetArmoire->OnClick = [this](TComponent*) { bbResetArmoireClick(); };
  bbOuvPorte->OnClick = [this](TComponent*) { bbOuvPorteClick(); };
  TRecenseAdr recenser = OnRecenseAdr;
  OnRecenseAdr = [this, recenser](std::vector<std::string>& ram, std::vector<std::string>& par) {
    recenser(ram, par);
    // The door button is shown only for a node whose name starts with "ZRW", checked on each
    // census after the base addresses are added.
    bbOuvPorte->SetVisible(Noeud && StartsText("ZRW", Noeud->Nom));
  };
}

TFOrlu::~TFOrlu() { DefaireAvantFermeture(); }

// A module whose parent is a `TQuorvane` with children goes through that parent's first child;
// otherwise, or when a cast fails, there is none.
TNoeud* TFOrlu::Relais() const {
  auto* conc = Noeud ? dynamic_cast<TQuorvane*>(Noeud->Parent) : nullptr;
  return conc && conc->NbEnfants() > 0 ? dynamic_cast<TNoeud*>(conc->Enfant(0)) : nullptr;
}

void TFOrlu::Acquitter() {
  btClef->SetEnabled(false);
  TNoeud* relais = Relais();
  // With a relay, its F81F, F880 and F882 must take the values too; on any failure every page of
  // both nodes gets its read buffer back into its edit buffer.
  bool pret = Octet(Noeud, 0xF87E) && Noeud->TrouverVariable("0F87E") && Poser(Noeud, "0F81F", "190") &&
              (!relais || (Poser(relais, "0F81F", "190") && Poser(relais, "0F880", "F956") &&
                           Poser(relais, "0F882", "00FF")));
  if (!pret) {
    for (TNoeud* n : {Noeud, relais})
      if (n)
        for (TPage* p : n->Pages) p->Edition = p->Lecture;
    MessageDlg("L'acquittement est impossible : la définition de l'appareil n'a pas les variables F81F et F87E"
               " (F880 et F882 au concentrateur).",
               mtError, mbOK, 0);
    return;
  }
  if (relais) {
    Ecrire(relais, 0xF81F, 0xF883, true, this);
    // The second relay write is tracked so that the destructor can detach it; its completion drops
    // it and only then starts the module's own step.
    Suivre(Ecrire(relais, 0xF880, 0xF883, false, this, [this](TCustomNoeud*, TRequete* r) {
      Oublier(r);
      LibererRequete(r);
      EtapeLocale();
    }));
  } else {
    EtapeLocale();
  }
  // A five-second deadline covers the relay step; `EtapeLocale` then sets six seconds from its own
  // start.
  Echeance = Horloge() + 5 * SECONDE;
}

void TFOrlu::EtapeLocale() {
  // The node can be gone by the time the relay write completes.
  if (!Noeud) return;
  Poser(Noeud, "0F81F", "190");
  if (TVariable* v = Noeud->TrouverVariable("0F87E"); v && Octet(Noeud, 0xF87E)) {
    try {
      // Sets bit 0 of F87E as last read, e.g. 0x40 becomes 0x41, before the changed bytes
      // F81F..F87E are written.
      v->SetBuffer(std::string(1, char(*Octet(Noeud, 0xF87E) | 1)));
    } catch (const std::exception&) {
    }
  }
  Ecrire(Noeud, 0xF81F, 0xF87E, true, this);
  Echeance = Horloge() + 6 * SECONDE;
  MontrerDialogue();
}

void TFOrlu::Defaire(TComponent* proprietaire) {
  if (TVariable* v = Noeud->TrouverVariable("0F87E"); v && Octet(Noeud, 0xF87E)) {
    try {
      // Clears bit 0 of F87E, e.g. 0x41 becomes 0x40, then restores F81F to "0" and, behind a
      // concentrator, the relay's F882 and F81F.
      v->SetBuffer(std::string(1, char(*Octet(Noeud, 0xF87E) & ~1)));
    } catch (const std::exception&) {
    }
  }
  Ecrire(Noeud, 0xF87E, 0xF87E, false, proprietaire);
  Poser(Noeud, "0F81F", "0");
  Ecrire(Noeud, 0xF81F, 0xF81F, false, proprietaire);
  if (TNoeud* relais = Relais()) {
    Poser(relais, "0F882", "000A");
    Ecrire(relais, 0xF882, 0xF883, false, proprietaire);
    Poser(relais, "0F81F", "000");
    Ecrire(relais, 0xF81F, 0xF81F, false, proprietaire);
  }
}

void TFOrlu::Commande(const std::string& code, const std::string& nom) {
  if (!Noeud) return;
  // A raw frame of the code between STX and ETX; only `reAucune` counts as accepted, and a
  // destroyed node reports nothing.
  auto* r = new TRequete(this, std::string(1, STX) + code + ETX, [this, nom](TCustomNoeud*, TRequete* requete) {
    TResultatRequete statut = requete->Statut;
    Oublier(requete);
    LibererRequete(requete);
    if (statut == reNoeudDetruit) return;
    Statut(nom + (statut == reAucune ? " : commande acceptée." : " : le système connecté n'a pas répondu."));
  });
  // It acts on the equipment (a door opens, a cabinet resets): sent again
  // after a lost answer it would act twice. A missing answer is said instead.
  r->Essais = 1;
  Suivre(r);
  Noeud->AjouterRequete(r);
}

void TFOrlu::bbResetArmoireClick() { Commande("0005", "Réinitialisation de l'armoire"); }
void TFOrlu::bbOuvPorteClick() { Commande("0004", "Ouverture de la porte"); }
