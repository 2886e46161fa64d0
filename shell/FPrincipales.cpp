#include "shell/FPrincipales.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>

#include "core/Kalder.h"
#include "core/KqdFiles.h"
#include "core/Noeud.h"
#include "core/Noeuds.h"
#include "core/Requetes.h"
#include "core/Utils.h"
#include "core/Variables.h"
#include "core/Simulateurs.h"
#include "core/Traductions.h"
#include "ui/TraductionsFormes.h"
#include "desktop/dskTrayIcons.h"
#include "supervision/FSuperviseurs.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/FormLoader.h"
#include "platform/forms/HotKeys.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Text.h"
#include "ui/FAbouts.h"
#include "shell/FAnnuaires.h"
#include "shell/FHistoriques.h"
#include "shell/FFlashNecs.h"
#include "shell/FFlashs.h"
#include "ui/FMemos.h"
#include "shell/FPreferences.h"
#include "shell/FUtilisateurs.h"
#include "shell/Journal.h"
#include "windows/ContexteFenetres.h"
#include "windows/FGraphs.h"
#include "windows/FGrilles.h"
#include "windows/FMotDePasses.h"
#include "windows/FTraces.h"
#include "windows/TravailEnCours.h"

std::vector<std::string> ArgumentsProgramme;
TFPrincipale* FPrincipale = nullptr;

bool MontrerAuDemarrage(const std::vector<std::string>& arguments) {
  return arguments.empty() || arguments[0] != "-Embedding";
}

namespace {

const char* const kNomsTapiLog[] = {
    "ltapiNone",   "ltapiCallStart", "ltapiCallFinish", "ltapiDial", "ltapiAccept",  "ltapiAnswer",
    "ltapiConnect", "ltapiCancel",   "ltapiDrop",       "ltapiBusy", "ltapiDialFail", "ltapiReceivedDigit",
};

std::string LigneVersion() { return "Kalder version " + VersionCourte(); }

std::string TexteBureauPlace() {
  return TraduireTexte("TFPrincipale", "MsgBureauPlace",
                       "Kalder fonctionne ici sur Wayland, qui ne laisse pas un programme placer ses fenêtres : "
                       "c'est le bureau qui les place, et le bureau enregistré garde les places qu'il avait. "
                       "Lancé avec QT_QPA_PLATFORM=xcb, Kalder place ses fenêtres lui-même (par Xwayland).");
}

// The first lines of the message list, at start and at each connection:
// the version, and on a desktop that places the windows itself why they do
// not open where they were left.
void EcrireEntete(TStrings& lignes) {
  lignes.Add(LigneVersion());
  if (DesktopPlacesWindows()) lignes.Add(TexteBureauPlace());
}

// State pictures: a closed window, an open window, a device group. Index 0
// stays empty: a state index of 0 draws nothing.
void DessinerImages(TImageList* images) {
  const TColor couleurs[] = {clBtnFace, clSilver, clLime, clNavy};
  for (TColor couleur : couleurs) {
    TBitmap image(16, 16);
    TCanvas& c = image.Canvas();
    c.Brush.Color = clWhite;
    c.FillRect(TRect{0, 0, 16, 16});
    if (couleur != clBtnFace) {
      c.Brush.Color = couleur;
      c.Pen.Color = clBlack;
      c.Rectangle(2, 3, 14, 13);
    }
    images->Add(image);
  }
}

}  // namespace

TFPrincipale::TFPrincipale(TComponent* owner) : TForm(owner) {
  auto methode = [this](const char* nom, TNotifyEvent clic) { DefineMethod(nom, std::move(clic)); };
  methode("DevicesChange", [this](TComponent* s) { DevicesChange(s); });
  methode("BoutonClick", [this](TComponent* s) { BoutonUtilisateur(s); });
  methode("TreeViewClick", [this](TComponent* s) { TreeViewClick(s); });
  DefineMethod("TreeViewKeyDown",
               TKeyEvent([this](TComponent*, uint16_t& touche, TShiftState) { TreeViewKeyDown(touche); }));
  methode("miReduireClick", [this](TComponent*) { SetWindowState(wsMinimized); });
  methode("miEnregistrerBureauClick", [this](TComponent*) { EnregistrerBureau(); });
  methode("miPreferencesClick", [this](TComponent*) {
    if (FPreference && FPreference->ShowModal() == mrOk) AppliquerConfig();
  });
  methode("miArretKalderClick", [this](TComponent*) { Close(); });
  methode("miGraphiquesClick", [this](TComponent*) {
    // A curve window for files only: no device.
    PostMessage(CreerFGraph(this)->Handle(), WM_OUVRIR_GRAPH, 0, 0);
  });
  methode("miFlashJov50Click", [this](TComponent*) {
    // One at a time: a second would lend the root's line while the first uses it.
    for (int i = 0; i < ComponentCount(); ++i)
      if (auto* ouverte = dynamic_cast<TFFlashNec*>(Component(i)); ouverte && ouverte->Visible()) {
        ouverte->BringToFront();
        return;
      }
    // It takes the root's line: an update through that line stops, once
    // the user said so, and says why.
    if (!CoupureAcceptee(TCoupure::Deconnecter)) return;
    for (auto& fiche : fiches_)
      if (auto* miseAJour = dynamic_cast<TFFlash*>(fiche->Fenetre)) miseAJour->Interrompre("");
    (new TFFlashNec(this, FKalder, Devices->Text()))->Show();
  });
  // A recording of CAN frames replayed into a supervision window of its own.
  methode("miAnalysePavoriClick", [this](TComponent*) {
    PostMessage(CreerFSuperviseur(this)->Handle(), WM_OUVRIR, 0, 0);
  });
  methode("miUtilisateursClick", [](TComponent*) { GererUtilisateurs(); });
  methode("miChercherParametreClick", [this](TComponent*) { ChercherParametre(); });
  methode("miAProposClick", [this](TComponent*) {
    TFAbout boite(this);
    boite.ShowModal();
  });
  methode("miCacheClick", [this](TComponent*) { MontrerFenetres(this, false); });
  methode("miMontreClick", [this](TComponent*) { MontrerFenetres(this, true); });
  LoadFormFromResource("FPrincipale.dfm", this);
  // The trace made at start by the saved setting comes up with the window.
  OnShow = [this](TComponent*) {
    if (FTrace && !FTrace->Visible()) FTrace->Show();
  };
  StatusBar = FormComponent<TStatusBar>(this, "StatusBar");
  Panel = FormComponent<TPanel>(this, "Panel");
  Devices = FormComponent<TComboBox>(this, "Devices");
  Bouton = FormComponent<TButton>(this, "Bouton");
  Memo = FormComponent<TMemo>(this, "Memo");
  ImageList1 = FormComponent<TImageList>(this, "ImageList1");
  TreeView = FormComponent<TTreeView>(this, "TreeView");
  MainMenu1 = FormComponent<TMainMenu>(this, "MainMenu1");
  miFichier = FormComponent<TMenuItem>(this, "miFichier");
  miReduire = FormComponent<TMenuItem>(this, "miReduire");
  miDeconnecter = FormComponent<TMenuItem>(this, "miDeconnecter");
  miEnregistrerBureau = FormComponent<TMenuItem>(this, "miEnregistrerBureau");
  miPreferences = FormComponent<TMenuItem>(this, "miPreferences");
  miArretKalder = FormComponent<TMenuItem>(this, "miArretKalder");
  miOutils = FormComponent<TMenuItem>(this, "miOutils");
  miGraphiques = FormComponent<TMenuItem>(this, "miGraphiques");
  miFlashJov50 = FormComponent<TMenuItem>(this, "miFlashJov50");
  miUtilisateurs = FormComponent<TMenuItem>(this, "miUtilisateurs");
  miChercherParametre = FormComponent<TMenuItem>(this, "miChercherParametre");
  miAide = FormComponent<TMenuItem>(this, "miAide");
  miAPropos = FormComponent<TMenuItem>(this, "miAPropos");
  TrayMenu = FormComponent<TPopupMenu>(this, "TrayMenu");
  miCache = FormComponent<TMenuItem>(this, "miCache");
  miMontre = FormComponent<TMenuItem>(this, "miMontre");
  miQuitte = FormComponent<TMenuItem>(this, "miQuitte");
  // The state icons of the tree are drawn, not stored.
  DessinerImages(ImageList1);

  TrayIcon = new TdskTrayIcon(this);
  TrayIcon->SetName("TrayIcon");
  TrayIcon->SetPopupMenu(TrayMenu);
  TrayIcon->SetHint("Kalder");

  OnCreate = [this](TComponent* s) { FormCreate(s); };
  // The trace made at start by the saved setting comes up with the window.
  OnShow = [this](TComponent*) {
    if (FTrace && !FTrace->Visible()) FTrace->Show();
  };
  OnClose = [this](TComponent* s, TCloseAction& a) { FormClose(s, a); };
  OnCloseQuery = [this](TComponent* s, bool& fermer) { FormCloseQuery(s, fermer); };
}

TFPrincipale::~TFPrincipale() {
  UnregisterHotKey(Handle(), ID_CTRL_TAB);
  // Ended by a signal, the program comes here without closing the window.
  CloreLigne();
  // The device windows hold nodes of the root: they go before it.
  for (auto& f : fiches_)
    if (f->Fenetre) {
      TForm* fenetre = f->Fenetre;
      f->Fenetre = nullptr;
      fenetre->OnClose = nullptr;
      delete fenetre;
    }
  // So do those closed that still waited for a write of theirs to end.
  for (int i = ComponentCount() - 1; i >= 0; --i)
    if (auto* fenetre = dynamic_cast<TForm*>(Component(i)); fenetre && dynamic_cast<TSaisieEnCours*>(fenetre))
      delete fenetre;
  // A board flashing window has the root's line on loan: it gives it back
  // while the root is still there.
  for (int i = ComponentCount() - 1; i >= 0; --i)
    if (auto* flash = dynamic_cast<TFFlashNec*>(Component(i))) delete flash;
  // Its pending reads are on the root's nodes: released before they go.
  delete FHistorique;
  FHistorique = nullptr;
  // It listens to the root: it goes first.
  delete FTrace;
  FTrace = nullptr;
  LibererSimulateur();
  delete FKalder;
  FKalder = nullptr;
  if (FPrincipale == this) FPrincipale = nullptr;
}

void TFPrincipale::FormCreate(TComponent*) {
  FPrincipale = this;
  // Ctrl+Tab goes round the program's windows from whichever has the keyboard.
  RegisterHotKey(Handle(), ID_CTRL_TAB, MOD_CONTROL, VK_TAB);
  // What the settings met so far (the ports' table, say) is told as well.
  avisReglages_ = std::make_unique<TAvisReglages>([this](const std::string& m) { SignalerReglages(m); });
  EnregistrerFichesConstruites();
  DefinirContexteGrilles({[this] { return ModeAutomation; }, [this](const std::string& l) { EnvoyerReponse(l); },
                          [this] { return Visible(); }});
  DefinirContexteFenetres({Journaliser, [this](TNoeud* n, const std::string& classe) {
                             return OuvrirFiche(n, ClasseFiche(classe), false);
                           }});
  TrayIcon->SetIcon(ImageList1->Images(ETAT_GROUPE));
  OnMessage = nullptr;

  FKalder = CreerNoeud<TKalder>(this);
  FKalder->OnConnection = [this](TComponent* s) { SurConnexion(s); };
  FKalder->OnLignePerdue = [this](TComponent*) { LignePerdue(); };
  FKalder->OnTapiDial = [this](TKalder* s, std::string& numero) { SurTapiDial(s, numero); };
  FKalder->OnTapiLog = [this](TComponent* s, TTapiLogCode code) { SurTapiLog(s, code); };

  Devices->Items().Assign(FKalder->Peripheriques);

  FPreference = new TFPreference(this);
  FPreference->Device->Items().Assign(FKalder->Peripheriques);
  FPreference->OnDeviceChange = [this](TComponent* s) {
    Devices->SetItemIndex(FPreference->Device->ItemIndex());
    DevicesChange(s);
  };
  FPreference->FichierConfig = [this] { return FKalder ? FKalder->NomFichierConfig : std::string(); };
  FPreference->LirePreferences();
  Devices->SetItemIndex(FPreference->Device->ItemIndex());

  LireParametre("/COUNTRY:");
  FPreference->LBRegion->SetCaption(CodeLangue());

  FKalder->NomFichierConfig = NomFichierLangue();
  int choisi = Devices->ItemIndex();
  TraduireForme(this);
  TraduireForme(FPreference);
  Devices->SetItemIndex(choisi);

  if (FichierTraduction()) {
    std::string aide = FichierTraduction()->ReadString("Kalder", "Aide", "");
    if (!aide.empty()) HelpFile = ExtractFilePath(NomFichierLangue()) + aide;
  }

  AppliquerConfig();

  if (FPreference->TestAutomation->Checked()) ModeAutomation = true;

  Devices->SetItemIndex(FPreference->Device->ItemIndex());
  EcrireEntete(Memo->Lines());

  FKalder->Abonner(Evenements({evNoeudCree}), this,
                   [this](TCustomNoeud* source, TEvenementNoeud e, const std::string& t) {
                     SurEvenementNoeud(source, e, t);
                   });

  DefinirContexteCodeAcces(TContexteCodeAcces{
      this, [this] { return ModeAutomation; }, [this](const std::string& ligne) { EnvoyerReponse(ligne); },
      [] { return FPreference && FPreference->cbSauveMotDePasse->Checked(); }});
  ChargerCodeAcces();

  LireParametre("-EMBEDDING");
  if (ModeAutomation) {
    try {
      TrayIcon->SetVisible(true);
    } catch (const std::exception& e) {
      // No notification area (a bare session): the server runs all the same.
      Memo->Lines().Add(e.what());
    }
  }

  FLibelleConnecter = MessageTraduit(MSG_CONNECTER);
  FLibelleArreter = MessageTraduit(MSG_ARRETER);
  DefinirEnLigne(false);

  DevicesChange(this);
  LireParametre("/DEVICE:");

  FHistorique = CreerHistorique(this);
  if (FHistorique) {
    // Right after "&Graphiques ...", that is before "Flash Jov50".
    auto* graphiques = dynamic_cast<TMenuItem*>(FindComponent("miGraphiques"));
    int index = graphiques && graphiques->Parent() == miOutils ? graphiques->MenuIndex() + 1
                                                               : miFlashJov50->MenuIndex();
    FHistorique->AjouterMenuHistorique(this, nullptr, miOutils, index);
  }
}

void TFPrincipale::SignalerReglages(const std::string& message) {
  Noter(message);
  // Driven by automation nobody could close a box.
  if (!ModeAutomation) MessageDlgOver(this, message, mtWarning, mbOK);
}

bool TFPrincipale::HistoriqueActif() const { return FHistorique && FHistorique->FPiloteParServeur; }

bool TFPrincipale::RepondreConnexion() const {
  return ModeAutomation && (!FConnexionHistorique || !FCommandeEnCours.empty());
}

void TFPrincipale::DevicesChange(TComponent*) {
  miFlashJov50->SetEnabled(Devices->Text().compare(0, 3, "COM") == 0);
}

bool TFPrincipale::MiseAJourEnCours() const {
  for (int i = 0; i < ComponentCount(); ++i) {
    auto* flash = dynamic_cast<TFFlash*>(Component(i));
    auto* flashNec = dynamic_cast<TFFlashNec*>(Component(i));
    if ((flash && flash->EnCours()) || (flashNec && flashNec->EnCours())) return true;
  }
  return false;
}

bool TFPrincipale::CoupureAcceptee(TCoupure coupure) {
  if (ModeAutomation || !MiseAJourEnCours()) return true;
  std::string question =
      coupure == TCoupure::Quitter
          ? TraduireTexte("TFPrincipale", "MsgQuitterMiseAJour",
                          "Une mise à jour de programme est en cours : si vous quittez Kalder maintenant, elle "
                          "s'arrête et la carte reste sans programme complet. Elle ne fonctionnera plus jusqu'à une "
                          "nouvelle programmation.\n\nQuitter Kalder ?")
          : TraduireTexte("TFPrincipale", "MsgDeconnecterMiseAJour",
                          "Une mise à jour de programme est en cours : si vous coupez la liaison maintenant, elle "
                          "s'arrête et la carte reste sans programme complet. Elle ne fonctionnera plus jusqu'à une "
                          "nouvelle programmation.\n\nCouper la liaison ?");
  return MessageDlgOver(this, question, mtConfirmation, mbYes | mbNo, 0, mbNo) == mrYes;
}

bool TFPrincipale::CourbesAbandonnees() {
  if (ModeAutomation) return true;
  // A box up lets messages through: the list is read again each time.
  for (int i = 0; i < ComponentCount(); ++i)
    if (auto* courbes = dynamic_cast<TFGraph*>(Component(i)); courbes && !courbes->FermetureAcceptee()) return false;
  return true;
}

void TFPrincipale::FormCloseQuery(TComponent*, bool& fermer) {
  fermer = CoupureAcceptee(TCoupure::Quitter) && CourbesAbandonnees();
}

void TFPrincipale::BoutonUtilisateur(TComponent* sender) {
  if (FEnLigne) {
    if (!CoupureAcceptee(TCoupure::Deconnecter)) return;
    // Said yes to: a board flashing run stops as well, on the line it
    // borrowed, and says what the board is left with.
    for (int i = ComponentCount() - 1; i >= 0; --i)
      if (auto* flash = dynamic_cast<TFFlashNec*>(Component(i)); flash && flash->EnCours()) flash->Abandonner();
  }
  BoutonClick(sender);
}

void TFPrincipale::FormClose(TComponent*, TCloseAction&) {
  // Before the simulator goes: it may hold the answer.
  CloreLigne();
  UnregisterHotKey(Handle(), ID_CTRL_TAB);
  delete FPreference;
  FPreference = nullptr;
  LibererSimulateur();
}

void TFPrincipale::LireParametre(const std::string& option) {
  for (const std::string& argument : ArgumentsProgramme) {
    std::string a = UpperCase(argument);
    if (a.compare(0, option.size(), UpperCase(option)) != 0) continue;
    std::string o = UpperCase(option);
    if (o == "/DEVICE:") {
      // The device the name begins, "/DEVICE:Modem" for "Modem USB"; the
      // whole name first, so that COM1 is not COM10, and one device only:
      // a second press would stop the first connection.
      std::string nom = a.substr(o.size());
      int choisi = -1;
      for (int i = 0; i < Devices->Items().Count() && choisi < 0; ++i)
        if (UpperCase(Devices->Items()[i]) == nom) choisi = i;
      for (int i = 0; i < Devices->Items().Count() && choisi < 0 && !nom.empty(); ++i)
        if (UpperCase(Devices->Items()[i]).compare(0, nom.size(), nom) == 0) choisi = i;
      if (choisi >= 0) {
        Devices->SetItemIndex(choisi);
        BoutonClick(this);
      }
    } else if (o == "-EMBEDDING") {
      ModeAutomation = true;
    } else if (o == "/COUNTRY:") {
      if (a.size() == 11) FCodePays = a.substr(9, 2);
    }
  }
}

void TFPrincipale::AppliquerConfig() {
  if (!FKalder || !FPreference) return;
  FKalder->SetTapiAttente(FPreference->TapiAttente->Value());
  FKalder->SetTapiEssais(FPreference->TapiEssais->Value());
  std::string baud = Trim(FPreference->Baud->GetText());
  int valeur = 0;
  try {
    size_t fin = 0;
    valeur = std::stoi(baud, &fin);
    if (fin != baud.size()) valeur = 0;
  } catch (const std::exception&) {
    valeur = 0;
  }
  FKalder->Baud = valeur;
  if (FPreference->Trace->Checked() && !FTrace) {
    auto* trace = static_cast<TFTrace*>(CreerFTrace(this));
    trace->SetNoeud(FKalder);
    FTrace = trace;
    if (Visible()) FTrace->Show();
  } else if (!FPreference->Trace->Checked() && FTrace) {
    delete FTrace;
    FTrace = nullptr;
  }
}

void TFPrincipale::EnvoyerReponse(const std::string& ligne) {
  // A final reply ends the pending command: a later end of call reports
  // nothing more for it.
  bool finale = !ligne.empty() && (ligne[0] == '!' || ligne[0] == '.');
  if (finale) FCommandeEnCours.clear();
  if (!FResultat.empty()) FResultat += '\r';
  // CR separates the replies: a line break inside an error text would split
  // one reply into two for the client, and a NUL (from a damaged file, say)
  // would end the whole text the bus carries.
  FResultat += LigneLisible(ligne);
  if (OnMessage) OnMessage(this);
  // The lines that waited for this one's end come next.
  if (finale && !FTraitementEnCours && !FFileCommandes.empty()) PostMessage(Handle(), WM_COMMANDE, 0, 0);
}

void TFPrincipale::LibererSimulateur() {
  TSimu* simulateur = FSimulateur;
  FSimulateur = nullptr;
  // The simulator unplugs itself from the root as it goes.
  delete simulateur;
}

void TFPrincipale::DefinirEnLigne(bool enLigne) {
  FEnLigne = enLigne;
  Bouton->SetCaption(enLigne ? FLibelleArreter : FLibelleConnecter);
  // However a connection the history drove ends, the history polls again.
  if (!enLigne && HistoriqueActif()) FHistorique->Connexion(nullptr);
}

void TFPrincipale::BoutonClick(TComponent*) {
  if (!FEnLigne) {
    if (Devices->ItemIndex() >= 0) Connecter();
  } else {
    Arreter();
  }
}

void TFPrincipale::Connecter() {
  // Always: a cleared setting must not leave the old simulator on the line.
  LibererSimulateur();
  std::string simulation = Trim(FPreference->Simulation->GetText());
  if (!simulation.empty()) FSimulateur = CreerSimulateur(FKalder, simulation);
  if (!FPreference->cbSauveMotDePasse->Checked()) DefinirCodeAcces("");

  ViderArbre();
  Memo->Lines().Clear();
  EcrireEntete(Memo->Lines());
  FKalder->Device = Devices->Items()[Devices->ItemIndex()];
  FConnexionHistorique = HistoriqueActif();
  // A script waits for its reply: a silent line is given up on. A user
  // sees the search and stops it.
  FKalder->ToursSonde = ModeAutomation ? 2 : 0;
  Bouton->SetEnabled(false);
  // The command that pressed the button, if one did.
  const bool commande = !FCommandeEnCours.empty();
  Application->ProcessMessages();

  bool connecte = false;
  std::string erreur;
  try {
    connecte = FKalder->Connecter();
  } catch (const std::exception& e) {
    erreur = e.what();
  }
  Bouton->SetEnabled(true);
  if (connecte) {
    DefinirEnLigne(true);
    return;
  }
  for (const std::string& ligne : FKalder->Erreurs) Memo->Lines().Add(LigneLisible(ligne));
  if (ModeAutomation) {
    // A call that failed while dialling has ended, and its end answered the
    // command already: a second final reply would answer the next command.
    if (RepondreConnexion() && (!commande || !FCommandeEnCours.empty())) EnvoyerReponse("!Ouvre");
  } else if (!erreur.empty()) {
    Memo->Lines().Add(LigneLisible(erreur));
    MessageDlgOver(this, LigneLisible(erreur), mtError, mbOK);
  }
}

void TFPrincipale::Arreter() {
  CloreLigne();
  // Nothing on the line (a call never dialled, a connection that failed):
  // no end-of-call report will come, so stop at once.
  if (FKalder->EstTapi() && FKalder->Actif()) {
    Bouton->SetEnabled(false);
    FermerFenetres();
    if (FKalder->Deconnecter() || FSimulateur) SurTapiLog(FKalder, ltapiCallFinish);
    return;
  }
  DefinirEnLigne(false);
  // The tree's entries name nodes that disconnecting frees.
  ViderArbre();
  FKalder->Deconnecter();
  StatusBar->SetSimpleText("");
  if (RepondreConnexion()) EnvoyerReponse(".Ferme");
}

void TFPrincipale::SurConnexion(TComponent*) {
  // A search given up on: nothing answered (a call keeps its modem node).
  if (FKalder->ToursSonde > 0 && (FKalder->EstTapi() ? !FKalder->Connecte() : FKalder->NbEnfants() == 0)) {
    const bool repondre = RepondreConnexion();
    if (repondre) EnvoyerReponse(";" + Format(MessageTraduit(MSG_AUCUNE_REPONSE), {FKalder->Device}));
    if (FKalder->EstTapi()) {
      // Hung up: the end of the call fails the command.
      Arreter();
      return;
    }
    DefinirEnLigne(false);
    FKalder->Deconnecter();
    if (repondre) EnvoyerReponse("!Ouvre");
    return;
  }
  miDeconnecter->SetEnabled(true);
  StatusBar->SetSimpleText(FKalder->Device + "  " + std::to_string(FKalder->BaudPort()) + "b");

  if (FKalder->Erreurs.Count() > 0) {
    if (ModeAutomation) {
      if (RepondreConnexion()) {
        EnvoyerReponse("");
        for (const std::string& e : FKalder->Erreurs) EnvoyerReponse(";ErreurSysteme : " + e);
      }
    } else if (!HistoriqueActif()) {
      VoirErreurs();
    }
  }

  TreeView->SetAlign(alClient);
  TreeView->Items().BeginUpdate();
  ViderArbre();
  ConstruireArbre(FKalder, nullptr, "");
  TreeView->Items().AlphaSort();
  TreeView->Items().EndUpdate();
  TreeView->FullExpand();

  Application->ProcessMessages();
  if (!ModeAutomation && !HistoriqueActif()) RestaurerFenetre(nullptr);
  AfficherArbre(true);
  Application->ProcessMessages();
  // The line of the "Ouvre" that asked for it; a connection no command asked
  // for (the start option, the button) must not repeat an earlier line.
  if (RepondreConnexion()) EnvoyerReponse("." + (FCommandeEnCours == "Ouvre" ? FCommande : std::string()));
  if (HistoriqueActif()) FHistorique->Connexion(FKalder);
}

void TFPrincipale::CloreLigne() {
  // Given up already (the window closed, then freed): nothing more to wait for.
  if (!FKalder || !FKalder->Actif() || FKalder->EnCloture()) return;
  // A command that comes meanwhile waits until the line is given up.
  const bool enCours = FTraitementEnCours;
  FTraitementEnCours = true;
  // A value left in a window's box goes with the writes queued before it;
  // a box saying one refused lets messages through, which may close windows.
  std::vector<TForm*> fenetres;
  for (auto& fiche : fiches_)
    if (fiche->Fenetre) fenetres.push_back(fiche->Fenetre);
  for (TForm* fenetre : fenetres)
    if (std::any_of(fiches_.begin(), fiches_.end(), [&](const auto& f) { return f->Fenetre == fenetre; }))
      PrendreSaisie(fenetre);
  // The grid writes a cell from a posted message.
  Application->ProcessMessages();
  FKalder->Clore();
  AttendreEcritures();
  FTraitementEnCours = enCours;
  if (!enCours && !FFileCommandes.empty()) PostMessage(Handle(), WM_COMMANDE, 0, 0);
  NommerNonEcrites();
}

void TFPrincipale::AttendreEcritures() {
  using Horloge = std::chrono::steady_clock;
  TRequeteEcriture* suivie = nullptr;
  int32_t octet = -1;
  uint8_t etat = 0;
  Horloge::time_point fin;
  for (;;) {
    // The write under way first, then those queued behind it.
    TRequeteEcriture* ecriture = FKalder->EcritureEntamee();
    std::vector<TRequeteEcriture*> enAttente;
    if (!ecriture) FKalder->EcrituresEnAttente(enAttente);
    if (!ecriture && !enAttente.empty()) ecriture = enAttente.front();
    // None left, or a frame that failed: the device no longer answers.
    if (!ecriture || ecriture->Statut != reAucune) return;
    if (ecriture != suivie || ecriture->BitCourant != octet || ecriture->Etat != etat) {
      const TCustomNoeud* noeud = ecriture->Noeud();
      // Its time-out is seen at the tick after it has run out.
      const int delai = std::max(ecriture->TimeOut1, noeud ? noeud->TimeOut1Max() : 0) +
                        std::max(ecriture->TimeOut2, noeud ? noeud->TimeOut2Max() : 0) + 2 * TICK_KALDER_MS;
      if (ecriture != suivie)
        Noter(Format(TraduireTexte("TFPrincipale", "MsgFinEcriture",
                                   "%s : fin de l'écriture en cours attendue (%s ms au plus par trame)"),
                     {noeud ? noeud->Nom : FKalder->Device, std::to_string(delai)}));
      suivie = ecriture;
      octet = ecriture->BitCourant;
      etat = ecriture->Etat;
      fin = Horloge::now() + std::chrono::milliseconds(delai);
    }
    if (Horloge::now() >= fin) return;
    Application->HandleMessage(int(std::chrono::ceil<std::chrono::milliseconds>(fin - Horloge::now()).count()));
  }
}

void TFPrincipale::NommerNonEcrites() {
  TRequeteEcriture* entamee = FKalder->EcritureEntamee();
  // No answer in time: the device may or may not have taken it.
  if (entamee && entamee->Statut != reAucune)
    Noter(Format(TraduireTexte("TFPrincipale", "MsgEcritureSansReponse",
                               "%s n'a pas confirmé l'écriture en cours : elle n'est pas enregistrée comme faite"),
                 {entamee->Noeud() ? entamee->Noeud()->Nom : FKalder->Device}));
  std::vector<TRequeteEcriture*> ecritures;
  FKalder->EcrituresEnAttente(ecritures);
  std::string texte;
  for (TRequeteEcriture* ecriture : ecritures) {
    auto* noeud = dynamic_cast<TNoeud*>(ecriture->Noeud());
    if (!noeud) continue;
    std::string valeurs;
    TVariable* precedente = nullptr;
    for (int32_t bit : ecriture->OctetsRestants()) {
      TVariable* v = noeud->TrouverVariable(AdresseVersTexte(bit));
      if (v && v == precedente) continue;
      precedente = v;
      const std::string adresse = IntToHex(uint32_t(bit) / 8, 4);
      valeurs += (valeurs.empty() ? "" : ", ") + (v ? v->Nom() + " (" + adresse + ")" : adresse);
    }
    if (valeurs.empty()) continue;
    const std::string ligne =
        Format(TraduireTexte("TFPrincipale", "MsgNonEcrites", "%s : valeurs non écrites : %s"),
               {noeud->Nom, std::string(valeurs)});
    Noter(ligne);
    texte += (texte.empty() ? "" : "\n") + ligne;
  }
  // Told before the program ends; a script, or a signal, has nobody to answer a box.
  if (!texte.empty() && !ModeAutomation && !Application->Terminated())
    MessageDlgOver(this, texte, mtWarning, mbOK);
}

void TFPrincipale::Noter(const std::string& ligne) {
  Memo->Lines().Add(ligne);
  std::fprintf(stderr, "kalder: %s\n", ligne.c_str());
}

void TFPrincipale::LignePerdue() {
  std::string texte = Format(MessageTraduit(MSG_LIAISON_PERDUE), {FKalder->Device});
  // Named before the commands that can no longer reach a device fail.
  if (RepondreConnexion()) EnvoyerReponse(";" + texte);
  // Closing the windows pumps messages: a command that comes meanwhile waits
  // until the tree is gone rather than open a window on it.
  bool enCours = FTraitementEnCours;
  FTraitementEnCours = true;
  DefinirEnLigne(false);
  ViderArbre(texte);
  FKalder->Deconnecter();
  StatusBar->SetSimpleText("");
  Memo->Lines().Add(texte);
  // A scan that was going on ends here, with no device: its command fails.
  if (ModeAutomation && !FCommandeEnCours.empty()) EnvoyerReponse("!" + FCommandeEnCours);
  FTraitementEnCours = enCours;
  if (!enCours && !FFileCommandes.empty()) PostMessage(Handle(), WM_COMMANDE, 0, 0);
}

void TFPrincipale::VoirErreurs() {
  std::string question = MessageTraduit(MSG_ERREURS_DETECTEES);
  // "Oui" only shows the list.
  if (MessageDlgOver(this, question, mtWarning, mbYes | mbNo, 0, mbYes) != mrYes) return;
  TFMemo visionneuse(this);
  visionneuse.SetCaption(MessageTraduit(MSG_LISTE_ERREURS));
  for (const std::string& ligne : FKalder->Erreurs) visionneuse.Memo->Lines().Add(LigneLisible(ligne));
  visionneuse.ShowModal();
}

void TFPrincipale::AfficherArbre(bool visible) {
  Memo->SetVisible(!visible);
  Panel->SetVisible(!visible);
  StatusBar->SetVisible(visible);
  TreeView->SetVisible(visible);
  miDeconnecter->SetEnabled(visible);
}

void TFPrincipale::SurTapiDial(TKalder*, std::string& numero) {
  if (HistoriqueActif() && !FHistorique->FNumero.empty()) {
    numero = FHistorique->FNumero;
  } else if (ModeAutomation) {
    numero = FNumero;
    DefinirCodeAcces(FCodeAcces);
  } else if (!DemanderNumero(this, FPreference->cbAnnuaire->Checked(), numero)) {
    numero.clear();
  }
  numero = AjouterPrefixeModem(numero, FPreference->PrefixeModem->GetText());
}

void TFPrincipale::SurTapiLog(TComponent*, TTapiLogCode code) {
  if (Application->Terminated()) return;
  if (RepondreConnexion() && code != ltapiReceivedDigit && size_t(code) < std::size(kNomsTapiLog))
    EnvoyerReponse(std::string(";") + kNomsTapiLog[code]);
  switch (code) {
    case ltapiCallFinish: {
      Memo->Lines().Add(MessageTraduit(MSG_APPEL_ABANDONNE));
      ViderArbre();
      const bool pilote = HistoriqueActif();
      DefinirEnLigne(false);
      Bouton->SetEnabled(true);
      if (!FKalder->IdentiteAttendue.empty()) {
        std::string texte =
            Format(MessageTraduit(MSG_QEL_INTROUVABLE), {FKalder->IdentiteAttendue, FKalder->NumeroCompose});
        if (ModeAutomation) {
          if (RepondreConnexion()) EnvoyerReponse(";" + texte);
        } else if (!pilote) {
          MessageDlgOver(this, texte, mtWarning, mbOK);
        }
      }
      if (!FCommandeEnCours.empty()) EnvoyerReponse(FCommandeEnCours == "Ferme" ? ".Ferme" : "!" + FCommandeEnCours);
      break;
    }
    case ltapiDial:
      Memo->Lines().Add(Format(MessageTraduit(MSG_APPEL_EN_COURS), {FKalder->NumeroCompose}));
      break;
    case ltapiConnect:
      Memo->Lines().Add(MessageTraduit(MSG_MODEM_CONNECTE));
      break;
    case ltapiBusy:
      Memo->Lines().Add(MessageTraduit(MSG_LIGNE_OCCUPEE));
      break;
    case ltapiDialFail:
      Memo->Lines().Add(MessageTraduit(MSG_ERREUR_LIGNE));
      break;
    default:
      break;
  }
}

void TFPrincipale::SurEvenementNoeud(TCustomNoeud* source, TEvenementNoeud evenement, const std::string& texte) {
  if (evenement != evNoeudCree || texte.find("Modem") != std::string::npos) return;
  Memo->Lines().Add(LigneLisible(Format(MessageTraduit(MSG_TROUVE), {source ? source->Nom : texte})));
}

void TFPrincipale::MontrerFenetres(TComponent* c, bool montrer) {
  if (dynamic_cast<TFPreference*>(c)) return;
  if (auto* forme = dynamic_cast<TForm*>(c)) {
    const std::string classe = NomClasseForme(forme);
    // The history's progress window shows only while it works.
    if (classe == "TFTrace" || classe == "TFAutomation" || classe == "TFGraphOption" || classe == "TFGrilleOption" ||
        classe == "TFHistorique")
      return;
    forme->SetVisible(montrer);
  }
  for (int i = 0; i < c->ComponentCount(); ++i) MontrerFenetres(c->Component(i), montrer);
}

void TFPrincipale::FenetreSuivante() {
  bool precedenteActive = Active();
  TForm* trouvee = nullptr;
  for (int i = 0; i < ComponentCount() && !trouvee; ++i) {
    auto* forme = dynamic_cast<TForm*>(Component(i));
    if (!forme || !forme->Visible()) continue;
    if (precedenteActive) trouvee = forme;
    precedenteActive = forme->Active();
  }
  if (!trouvee) {
    if (WindowState() == wsMinimized) SetWindowState(wsNormal);
    SetFocus();
    return;
  }
  if (Active() && !(FPreference && FPreference->cbTjVisible->Checked())) SetWindowState(wsMinimized);
  if (trouvee->WindowState() == wsMinimized) trouvee->SetWindowState(wsNormal);
  trouvee->SetFocus();
}
