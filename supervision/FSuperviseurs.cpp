/*
 * Holds the supervision window and two pure helpers for its title and its size. Ouvrir, reached
 * through WM_OUVRIR_SUPERVISEUR, runs its steps in a fixed order: subscribing to board errors,
 * creating the panel (CAN for the board or a replay, serial otherwise), showing the menus for the
 * link, attaching the panel with its option set, opening a player when there is no link, then the
 * diagnostics box, the waiting box and the display. The panel calls back Arrange once laid out and
 * ParametresLus once configured, which ends the waiting box and Timer1. WndProc cuts the board
 * link when the window is released and tells recording errors through a posted message.
 */
#include "supervision/FSuperviseurs.h"

#include <algorithm>

#include "core/Dexul.h"
#include "core/Lorim.h"
#include "core/Quorvane.h"
#include "core/Traductions.h"
#include "platform/forms/FormLoader.h"
#include "platform/win/Application.h"
#include "platform/win/Timers.h"
#include "platform/forms/Dialogs.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Numbers.h"
#include "supervision/FLecteurs.h"
#include "supervision/ImagesSuperviseur.h"
#include "supervision/SuperviseurCans.h"
#include "supervision/SuperviseurSeries.h"
#include "ui/TraductionsFormes.h"
#include "windows/KalderForms.h"

namespace {

// The option sets for a serial link, the board and a replay, chosen in AttacherPanneau.
constexpr uint32_t kOptionsSerie = 0x8707;
constexpr uint32_t kOptionsCan = 0x28707;
constexpr uint32_t kOptionsRelecture = 0x28407;
// Where the window's texts are in the language file.
constexpr const char* kSection = "TFSuperviseur";
// The recording has stopped on an error: told once the board's reception,
// where it may have happened, is over.
constexpr UINT WM_ERREUR_ENREGISTREMENT = WM_USER + 301;

}  // namespace

// "Lecture : x" with lifts (1, read) and (2, not read) gives "Lecture : 1 (2) "; since only the
// part up to the colon is kept, calling it again on its own output replaces the list instead of
// appending.
std::string TitreLecture(const std::string& titre, const std::vector<std::pair<int, bool>>& ascenseurs) {
  size_t deuxPoints = titre.find(':');
  std::string texte = deuxPoints == std::string::npos ? titre + " :" : titre.substr(0, deuxPoints + 1);
  texte += " ";
  for (const auto& [numero, lu] : ascenseurs)
    texte += lu ? std::to_string(numero) + " " : "(" + std::to_string(numero) + ") ";
  return texte;
}

TPlacement PlacementArrange(TPlacement a, int largeurPanneau, int hauteurPanneau, int largeurVoulue, int hauteurVoulue,
                            TRect ecran) {
  TPlacement p = a;
  // Never narrower than the menu bar needs.
  p.ClientWidth = std::max(LARGEUR_MIN,
                           std::min(ecran.Width() * 8 / 10, a.ClientWidth - largeurPanneau + largeurVoulue));
  p.ClientHeight =
      std::max(a.ClientHeight, std::min(ecran.Height() * 8 / 10, a.ClientHeight - hauteurPanneau + hauteurVoulue));
  // Pulled back so the window ends inside the screen; a window larger than the screen is pinned to
  // its left or top edge.
  p.Left = std::max(ecran.Left, std::min(a.Left, ecran.Right - p.ClientWidth));
  p.Top = std::max(ecran.Top, std::min(a.Top, ecran.Bottom - p.ClientHeight));
  return p;
}

TForm* CreerFSuperviseur(TComponent* owner) { return new TFSuperviseur(owner); }

TFSuperviseur::TFSuperviseur(TComponent* owner) : TForm(owner) {
  EnregistrerClassesSupervision();
  auto methode = [this](const char* nom, void (TFSuperviseur::*m)(TComponent*)) {
    DefineMethod(nom, TNotifyEvent([this, m](TComponent* sender) { (this->*m)(sender); }));
  };
  methode("miEnrTrameClick", &TFSuperviseur::miEnrTrameClick);
  methode("btFermerClick", &TFSuperviseur::btFermerClick);
  methode("miDiagClick", &TFSuperviseur::miDiagClick);
  methode("cbNivFeuClick", &TFSuperviseur::cbNivFeuClick);
  methode("cbDemarragesClick", &TFSuperviseur::cbDemarragesClick);
  methode("cbK208Click", &TFSuperviseur::cbK208Click);
  methode("cbMasquesClick", &TFSuperviseur::cbMasquesClick);
  methode("Timer1Timer", &TFSuperviseur::Timer1Timer);
  // Closing frees the window.
  DefineMethod("FormClose", TCloseEvent([](TComponent*, TCloseAction& action) { action = caFree; }));
  LoadFormFromResource("FSuperviseur.dfm", this);
  // Leaves the close allowed; it only reports the writes still pending.
  OnCloseQuery = [this](TComponent*, bool&) { PrendreSaisie(); };
  Image1 = FormComponent<TImage>(this, "Image1");
  Image2 = FormComponent<TImage>(this, "Image2");
  Image3 = FormComponent<TImage>(this, "Image3");
  PnGauche = FormComponent<TPanel>(this, "PnGauche");
  lbLitParamAsc = FormComponent<TLabel>(this, "lbLitParamAsc");
  Timer1 = FormComponent<TTimer>(this, "Timer1");
  dgEnregistrer = FormComponent<TSaveDialog>(this, "dgEnregistrer");
  MainMenu1 = FormComponent<TMainMenu>(this, "MainMenu1");
  miEnrTrame = FormComponent<TMenuItem>(this, "miEnrTrame");
  miFermer = FormComponent<TMenuItem>(this, "miFermer");
  miDiag = FormComponent<TMenuItem>(this, "miDiag");
  cbNivFeu = FormComponent<TMenuItem>(this, "cbNivFeu");
  cbDemarrages = FormComponent<TMenuItem>(this, "cbDemarrages");
  cbK208 = FormComponent<TMenuItem>(this, "cbK208");
  cbMasques = FormComponent<TMenuItem>(this, "cbMasques");
  // Timer1 runs only while the waiting box is up: AttendreParametres starts it and ParametresLus
  // stops it.
  Timer1->SetEnabled(false);

  TraduireForme(this);
  // Our own pictures stand for the background bitmaps of the layout.
  const TImageSuperviseur fonds[3] = {isFondGroupe, isFondAscenseur, isFondBande};
  TImage* images[3] = {Image1, Image2, Image3};
  // CreerPanneau later gives the panel pointers to these bitmaps.
  for (int i = 0; i < 3; ++i) images[i]->Picture().Bitmap() = BitmapImage(fonds[i]);
}

TFSuperviseur::~TFSuperviseur() {
  // Lorim may already be null when WndProc cut the link on release; otherwise the subscription is
  // removed so no board error reaches a destroyed window.
  if (Lorim) Lorim->Abonner(0, this, nullptr);
  // A recording in progress ends with the window.
  if (Lorim && miEnrTrame->Checked()) Lorim->SetFichierLog("");
  // The box has no owner, so the window deletes it here or in ParametresLus.
  delete Information;
  Information = nullptr;
}

void TFSuperviseur::PrendreSaisie() {
  if (!Superviseur) return;
  std::string ascenseurs;
  // Only serial lifts with a pending write are named, and each flag is cleared so the warning
  // comes once.
  for (TAscenseur* a : Superviseur->Ascenseurs) {
    auto* serie = dynamic_cast<TAscenseurSerie*>(a);
    if (!serie || !serie->EcritureEnAttente) continue;
    serie->EcritureEnAttente = false;
    // Named as its column is headed.
    ascenseurs += (ascenseurs.empty() ? "" : ", ") +
                  (serie->Titre.empty() ? std::to_string(serie->Numero) : serie->Titre);
  }
  if (ascenseurs.empty()) return;
  // As in miEnrTrameClick, a release asked for during the box waits until the hold ends.
  TReleaseHold attente(this);
  MessageDlgOver(this,
                 Format(TraduireTexte(kSection, "MsgInterditsNonEcrits",
                                      "Étages interdits de l'ascenseur %s : la cabine ne s'est pas arrêtée, rien "
                                      "n'a été écrit."),
                        {ascenseurs}),
                 mtWarning, mbOK);
}

void TFSuperviseur::WndProc(TMessage& message) {
  // Closed for good (the line lost, say) while a method of the window may
  // still wait in a dialog: the link goes before the window does.
  if (message.Msg == CM_RELEASE && Lorim) {
    // Unsubscribing, ending the recording and detaching the CAN panel all need Lorim, so they come
    // before it and Lien are cleared; the message then still goes on to TForm::WndProc.
    Lorim->Abonner(0, this, nullptr);
    if (miEnrTrame->Checked()) Lorim->SetFichierLog("");
    miEnrTrame->SetChecked(false);
    if (auto* can = dynamic_cast<TSuperviseurCan*>(Superviseur)) can->Detacher();
    Lorim = nullptr;
    Lien = nullptr;
  }
  if (message.Msg == WM_ERREUR_ENREGISTREMENT) {
    // The text is cleared either way, so a later post finds nothing to show.
    if (!erreurEnregistrement_.empty()) MessageDlg(erreurEnregistrement_, mtError, mbOK, 0);
    erreurEnregistrement_.clear();
    return;
  }
  if (message.Msg == WM_OUVRIR_SUPERVISEUR) {
    // LParam carries the link node, null for a replay.
    Ouvrir(reinterpret_cast<TCustomNoeud*>(message.LParam));
    return;
  }
  TForm::WndProc(message);
}

void TFSuperviseur::CreerPanneau() {
  // The CAN panel serves the board and a replay (no link); any other link gets the serial panel.
  Superviseur = Lorim || !Lien ? new TSuperviseurCan(this) : new TSuperviseurSerie(this);
  for (int i = 0; i < NB_MODES; ++i)
    Superviseur->NomsModes[i] =
        TraduireTexte(kSection, "ModeAscenseur." + std::to_string(i), NomModeParDefaut(uint8_t(i)));
  Superviseur->LibelleDemarrages = cbDemarrages->Caption();
  Superviseur->LibellesRelais[0] = "Rel1";
  Superviseur->LibellesRelais[1] = "Rel2";
  Superviseur->LibellesRelais[2] = "In1";
  Superviseur->LibellesRelais[3] = "In2";
  TImage* images[3] = {Image1, Image2, Image3};
  for (int i = 0; i < 3; ++i) Superviseur->Fonds[i] = &images[i]->Picture().Bitmap();
}

void TFSuperviseur::MontrerMenus() {
  // A replay hides recording, start counts, fire levels, diagnostics and K208; the board hides all
  // of these but recording; other links hide recording and masks and show diagnostics and fire
  // levels only for TQuorvane or TDexul.
  if (!Lien) {
    for (TMenuItem* m : {cbDemarrages, cbNivFeu, miDiag, cbK208, miEnrTrame}) m->SetVisible(false);
  } else if (Lorim) {
    for (TMenuItem* m : {cbDemarrages, cbNivFeu, miDiag, cbK208}) m->SetVisible(false);
  } else {
    miEnrTrame->SetVisible(false);
    cbMasques->SetVisible(false);
    bool diag = dynamic_cast<TQuorvane*>(Lien) || dynamic_cast<TDexul*>(Lien);
    miDiag->SetVisible(diag);
    cbNivFeu->SetVisible(diag);
  }
}

void TFSuperviseur::AttacherPanneau() {
  Superviseur->SetParent(this);
  Superviseur->SetAlign(alClient);
  Superviseur->OnArranged = [this](TComponent*) { Arrange(); };
  Superviseur->OnParametresLus = [this](TAscenseurSerie*) { ParametresLus(); };
  // No link picks the replay options, the board the CAN ones, anything else the serial ones.
  Superviseur->SetOptions(!Lien ? kOptionsRelecture : Lorim ? kOptionsCan : kOptionsSerie);
  Superviseur->Attacher(Lien);
}

bool TFSuperviseur::OuvrirLecteur() {
  // OuvrirLecteur is called only without a link, when CreerPanneau has made a TSuperviseurCan.
  auto* can = static_cast<TSuperviseurCan*>(Superviseur);
  Lecteur = new TFLecteur(this);
  // Connected before the first record is read: it reaches the panel too.
  Lecteur->OnTrame = [can](TCustomNoeud* source, TEvenementNoeud evenement, const std::string& texte) {
    can->RecevoirTrame(source, evenement, texte);
  };
  Lecteur->OnRemiseAZero = [can] { can->RemettreAZero(); };
  Lecteur->OnEtat = [can] { return can->Instantane(); };
  Lecteur->OnRestauration = [can](const std::string& etat) { return can->Restaurer(etat); };
  Lecteur->OnModele = [can] { return can->Modele(); };
  // False when the dialog is cancelled or the file is rejected.
  return Lecteur->Ouvrir();
}

void TFSuperviseur::PlacerDiagnostic() {
  if (!Superviseur->Diag) return;
  Superviseur->Diag->SetParent(PnGauche);
  Superviseur->Diag->SetLeft(3);
  Superviseur->Diag->SetTop(3);
  TraduireComposants(kSection, Superviseur->Diag);
}

bool TFSuperviseur::Montrable() const {
  // Hidden with the main window (automation): no box either.
  TForm* principale = dynamic_cast<TForm*>(Owner());
  // An owner that is not a form falls back to the main form; with no main form, or when this is
  // the main form, the window is shown.
  if (!principale) principale = Application->MainForm();
  return !principale || principale == this || principale->Visible();
}

void TFSuperviseur::AttendreParametres(bool visible) {
  // The box copies the window's title and the reading text.
  Information = new TFInformation(nullptr);
  Information->SetCaption(Caption());
  Information->Panel1->SetCaption(lbLitParamAsc->Caption());
  if (visible) Information->Show();
  Timer1->SetEnabled(true);
  // Each lift is switched to oaEtat while the configuration is read.
  for (TAscenseur* a : Superviseur->Ascenseurs) static_cast<TAscenseurSerie*>(a)->SetOptions(oaEtat);
}

void TFSuperviseur::Ouvrir(TCustomNoeud* lien) {
  Lien = lien;
  // Lorim is set only when the link is the board.
  Lorim = dynamic_cast<TLorim*>(lien);
  if (Lorim)
    Lorim->Abonner(Evenements({evErreur}), this,
                   [this](TCustomNoeud* source, TEvenementNoeud, const std::string& erreur) {
                     // Only errors raised by the board itself stop the recording.
                     if (source == Lorim) EnregistrementArrete(erreur);
                   });
  CreerPanneau();
  MontrerMenus();
  AttacherPanneau();
  if (!lien) {
    if (!OuvrirLecteur()) {
      // Without a recording nothing more is set up and the window goes.
      Release();
      return;
    }
    SetCaption(ExtractFileName(Lecteur->NomFichier));
    PlacerLecteur();
  }
  PlacerDiagnostic();
  bool visible = Montrable();
  // The waiting box comes for panels with lifts and always for a CAN panel, whose lifts are heard
  // later.
  if (Superviseur->NbAscenseurs() > 0 || dynamic_cast<TSuperviseurCan*>(Superviseur)) AttendreParametres(visible);
  // The K208 item applies only when the first lift is a bus lift.
  cbK208->SetVisible(Superviseur->NbAscenseurs() > 0 && dynamic_cast<TAscenseurBus*>(Superviseur->Ascenseur(0)));
  if (visible) Show();
  // The player is this window's own: shown after it and in front of it, and
  // it stays there where it has to overlap it (a small screen).
  if (Lecteur && visible) {
    // Made a popup of this window so it stays in front of it.
    Lecteur->SetPopupParent(this);
    Lecteur->Show();
  }
}

void TFSuperviseur::Arrange() {
  // Shows the panel again after cbK208Click hid it.
  Superviseur->Show();
  TPlacement p = PlacementArrange({Left(), Top(), ClientWidth(), ClientHeight()}, Superviseur->Width(),
                                  Superviseur->Height(), Superviseur->LargeurVoulue, Superviseur->HauteurVoulue,
                                  WorkArea());
  // Height() − ClientHeight() is the caption, menu and borders, added back so the client area gets
  // p.ClientHeight.
  int menu = Height() - ClientHeight();
  SetBounds(p.Left, p.Top, p.ClientWidth, p.ClientHeight + menu);
  PlacerLecteur();
}

void TFSuperviseur::PlacerLecteur() {
  if (!Lecteur) return;
  // Under the window's frame, centred on it; where its monitor ends first,
  // beside it (right, then left) at its foot; else over it, in front.
  TRect cadre = FrameBounds(), lecteur = Lecteur->FrameBounds();
  int largeur = lecteur.Width(), hauteur = lecteur.Height();
  // A frame from 100 to 900 and a 400-wide player give a first place at x = 100 + (800 − 400) / 2
  // = 300, 10 below the frame.
  const TPoint places[] = {{cadre.Left + (cadre.Width() - largeur) / 2, cadre.Bottom + 10},
                           {cadre.Right + 10, cadre.Bottom - hauteur},
                           {cadre.Left - 10 - largeur, cadre.Bottom - hauteur}};
  TRect ecran = ScreenWorkArea(cadre);
  TPoint choisie = places[0];
  // The first place wholly inside the work area of the window's monitor wins; when none fits, the
  // first is kept.
  for (TPoint p : places)
    if (p.X >= ecran.Left && p.Y >= ecran.Top && p.X + largeur <= ecran.Right && p.Y + hauteur <= ecran.Bottom) {
      choisie = p;
      break;
    }
  // Only moved; its size stays.
  Lecteur->SetBounds(choisie.X, choisie.Y, Lecteur->Width(), Lecteur->Height());
}

void TFSuperviseur::ParametresLus() {
  delete Information;
  Information = nullptr;
  Timer1->SetEnabled(false);
  // Heard lifts group by the high digit of their CAN address.
  for (TAscenseur* a : Superviseur->Ascenseurs)
    if (auto* c = dynamic_cast<TAscenseurCan*>(a)) c->NumeroGroupe = c->AdresseCan / 16;
}

void TFSuperviseur::Timer1Timer(TComponent*) {
  // Ticks after the box is gone or before there is a panel do nothing.
  if (!Information || !Superviseur) return;
  std::vector<std::pair<int, bool>> ascenseurs;
  for (TAscenseur* a : Superviseur->Ascenseurs)
    ascenseurs.emplace_back(a->Numero, static_cast<TAscenseurSerie*>(a)->Configure);
  // Fed its current title; TitreLecture keeps only the part up to the colon, so the list is
  // replaced at each tick.
  Information->SetCaption(TitreLecture(Information->Caption(), ascenseurs));
}

void TFSuperviseur::miEnrTrameClick(TComponent*) {
  if (!Lorim) return;
  std::string nom;
  // Unticked starts a recording under a chosen name; ticked leaves nom empty, which unticks the
  // item and ends the recording.
  if (!miEnrTrame->Checked()) {
    // Where a recording named without a folder goes too.
    ForceDirectories(TLorim::DossierEnregistrements());
    dgEnregistrer->InitialDir = TLorim::DossierEnregistrements();
    // Losing the line while the dialog is up closes this window: it goes
    // once this is over, and its link with the line.
    TReleaseHold attente(this);
    // Lorim is checked again because a release during the dialog clears it in WndProc; a cancel
    // changes nothing.
    if (!dgEnregistrer->Execute() || !Lorim) return;
    nom = dgEnregistrer->FileName;
  }
  // The item is ticked exactly when a name was chosen.
  miEnrTrame->SetChecked(!nom.empty());
  Lorim->SetFichierLog(nom);
}

void TFSuperviseur::EnregistrementArrete(const std::string& erreur) {
  miEnrTrame->SetChecked(false);
  erreurEnregistrement_ = erreur;
  // The error is kept and told later by WndProc, not from inside the board's callback.
  PostMessage(Handle(), WM_ERREUR_ENREGISTREMENT, 0, 0);
}

void TFSuperviseur::btFermerClick(TComponent*) { Close(); }

void TFSuperviseur::miDiagClick(TComponent*) {
  miDiag->SetChecked(!miDiag->Checked());
  PnGauche->SetVisible(miDiag->Checked());
  // The window grows or shrinks by the panel's width, so the area left for the supervision keeps
  // its width.
  SetClientWidth(ClientWidth() + (miDiag->Checked() ? PnGauche->Width() : -PnGauche->Width()));
}

void TFSuperviseur::Basculer(TMenuItem* item, uint32_t bits) {
  // The item toggles even without a panel; the option bits then follow its new state, others kept.
  item->SetChecked(!item->Checked());
  if (!Superviseur) return;
  uint32_t options = Superviseur->Options();
  Superviseur->SetOptions(item->Checked() ? options | bits : options & ~bits);
}

// Fire levels switch two option bits together.
void TFSuperviseur::cbNivFeuClick(TComponent*) { Basculer(cbNivFeu, opFeux | opColonneInterdits); }
void TFSuperviseur::cbDemarragesClick(TComponent*) { Basculer(cbDemarrages, opDemarrages); }
void TFSuperviseur::cbMasquesClick(TComponent*) { Basculer(cbMasques, opMasques); }

void TFSuperviseur::cbK208Click(TComponent*) {
  // Hidden while the relay option changes; Arrange, called back once the panel is laid out, shows
  // it again.
  if (Superviseur) Superviseur->Hide();
  Basculer(cbK208, opRelais);
  if (!Superviseur) return;
  for (TAscenseur* a : Superviseur->Ascenseurs) {
    auto* s = static_cast<TAscenseurSerie*>(a);
    // Each lift's own relay option follows the item, its other option bits kept.
    s->SetOptions(cbK208->Checked() ? s->OptionsAsc | oaRelais : s->OptionsAsc & ~oaRelais);
  }
}
