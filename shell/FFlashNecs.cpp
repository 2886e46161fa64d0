/*
 * The board flashing window. The constructor finds the port number, closes the root's port and
 * notes whether it was open. Programming starts a worker thread on the shared state, and the timer
 * polls that state to show progress and results, then puts it back to idle. Rendre runs once, from
 * the close check or else the destructor: it cancels, joins the thread, saves the log and reopens
 * the root's port.
 */
#include "shell/FFlashNecs.h"

#include <algorithm>

#include "core/Kalder.h"
#include "core/Traductions.h"
#include "platform/forms/FormLoader.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Text.h"
#include "shell/FFlashs.h"
#include "shell/TramesNec.h"
#include "ui/Placement.h"
#include "ui/TraductionsFormes.h"

namespace {
constexpr const char* kSection = "TFFlashNec";
}  // namespace

TFFlashNec::TFFlashNec(TComponent* owner, TKalder* racine, const std::string& device)
    : TForm(owner), racine_(racine) {
  DefineMethod("btParcourirClick", TNotifyEvent([this](TComponent* s) { btParcourirClick(s); }));
  DefineMethod("btProgrammerClick", TNotifyEvent([this](TComponent* s) { btProgrammerClick(s); }));
  DefineMethod("btAbandonClick", TNotifyEvent([this](TComponent* s) { btAbandonClick(s); }));
  DefineMethod("TimerTimer", TNotifyEvent([this](TComponent* s) { TimerTimer(s); }));
  LoadFormFromResource("FFlashNec.dfm", this);
  edFichier = FormComponent<TEdit>(this, "edFichier");
  btParcourir = FormComponent<TButton>(this, "btParcourir");
  btProgrammer = FormComponent<TButton>(this, "btProgrammer");
  btAbandon = FormComponent<TButton>(this, "btAbandon");
  ProgressBar = FormComponent<TProgressBar>(this, "ProgressBar");
  lbEtat = FormComponent<TLabel>(this, "lbEtat");
  Timer = FormComponent<TTimer>(this, "Timer");
  OpenDialog = FormComponent<TOpenDialog>(this, "OpenDialog");
  TraduireForme(this);

  // The open root port gives the number; else the device text does, "COM3" giving 3, and a text
  // that is not a number after "COM" gives 0.
  if (racine_ && racine_->PortOuvert())
    etat_->PortCom = racine_->NumeroPortCom();
  else if (StartsText("COM", device))
    etat_->PortCom = StrToIntDef(device.substr(3), 0);
  portOuvert_ = racine_ && racine_->PortOuvert();
  // Closed so the thread can open the line itself; portOuvert_ makes Rendre reopen it only if it
  // was open.
  if (portOuvert_) racine_->SetPortOuvert(false);

  msgComplet_ = TraduireTexte(kSection, "MsgComplet", "Programmation complète");
  msgPrepare_ = TraduireTexte(kSection, "MsgPrepare", "Placer le cavalier et resetter la JOV50");
  msgErreurFlash_ = TraduireTexte(kSection, "MsgErreurFlash", "Erreur de programmation");
  msgErreurFichier_ = TraduireTexte(kSection, "MsgErreurFichier", "Fichier non compatible");
  msgAbandon_ = TraduireTexte(kSection, "MsgAbandon",
                              "Programmation abandonnée : le programme de la carte est incomplet.\nLa carte ne "
                              "fonctionnera plus jusqu'à une nouvelle programmation.");

  OnClose = [](TComponent*, TCloseAction& action) { action = caFree; };
  // Whoever closes it (the tree sets its own OnClose), the port comes back
  // while a message can still be shown.
  OnCloseQuery = [this](TComponent*, bool& fermer) { FormCloseQuery(fermer); };
}

TFFlashNec::~TFFlashNec() { Rendre(false); }

std::string TFFlashNec::FichierLog() { return UserDataFolder() + "/kalder/Flashlog.txt"; }

void TFFlashNec::Rendre(bool signaler) {
  // The close check calls it with reporting and the destructor again without, so the second call
  // does nothing.
  if (rendu_) return;
  rendu_ = true;
  Timer->SetEnabled(false);
  // Cancel is set before the join, so a running thread is told to stop before the join waits for
  // it.
  etat_->Etat = flAnnule;
  if (fil_) fil_->Join();
  std::string erreurs;
  if (log_.Count() > 0) {
    try {
      // Failures are collected, not thrown, so the port still comes back after a log that cannot
      // be saved.
      log_.SaveToFile(FichierLog());
    } catch (const std::exception& e) {
      erreurs += std::string(e.what()) + "\n";
    }
  }
  if (racine_ && portOuvert_) {
    try {
      racine_->SetPortOuvert(true);
    } catch (const std::exception& e) {
      erreurs += e.what();
    }
  }
  if (signaler && !erreurs.empty()) CenteredMessageDlg(erreurs, mtError, mbOK, this, 0);
}

void TFFlashNec::FormCloseQuery(bool& fermer) {
  // Whether the run was under way is decided before asking, and decides the abandon message below.
  bool abandon = EnCours();
  if (abandon) {
    // The run goes on while the question is up; should it end meanwhile, the
    // question closes and the timer shows how, the window staying for that.
    Timer->SetEnabled(false);
    // Abandonner's flag skips the question. The window closes only if Interrompre also returns
    // true. The check passed in lets the question close once the run ends.
    fermer = (abandonAccepte_ || ConfirmerAbandonMiseAJour(this, [this] { return EnCours(); })) &&
             etat_->Interrompre();
    if (!fermer) {
      Timer->SetEnabled(true);
      return;
    }
  }
  Rendre(true);
  // Shown after Rendre, so the port is back before the box.
  if (abandon) CenteredMessageDlg(msgErreurFlash_ + "\n" + msgAbandon_, mtError, mbOK, this, 0);
}

void TFFlashNec::btParcourirClick(TComponent*) {
  if (!OpenDialog->Execute()) return;
  edFichier->SetText(OpenDialog->FileName);
  btProgrammer->SetEnabled(true);
}

void TFFlashNec::btProgrammerClick(TComponent*) {
  // "OK" erases the board: Enter cancels.
  if (CenteredMessageDlg(msgPrepare_, mtInformation, mbOKCancel, this, 0, mbCancel) != mrOk) return;
  ProgressBar->SetPosition(0);
  btProgrammer->SetEnabled(false);
  // Any previous thread is joined before fil_ is replaced.
  if (fil_) fil_->Join();
  etat_->Etat = flRepos;
  etat_->Erreur.clear();
  // The log is kept only when the log file already exists; otherwise the thread gets null.
  fil_ = std::make_unique<TFlashThread>(etat_, edFichier->Text(), FileExists(FichierLog()) ? &log_ : nullptr);
  fil_->Start();
}

void TFFlashNec::btAbandonClick(TComponent*) { Close(); }

void TFFlashNec::Abandonner() {
  // The flag holds only during this Close, so only this close skips the question.
  abandonAccepte_ = true;
  Close();
  abandonAccepte_ = false;
}

void TFFlashNec::TimerTimer(TComponent*) {
  Timer->SetEnabled(false);
  // The state is read once, so every check below sees the same value.
  uint8_t etat = etat_->Etat.load();
  // A run that ended: the thread is only closing its port; once it is
  // joined, the error text is the window's to read.
  if (etat != flRepos && etat != flEffacement && etat != flProgrammation && fil_) fil_->Join();
  switch (etat) {
    case flEffacement:
      lbEtat->SetCaption(TraduireTexte(kSection, "Effacement", "Effacement en cours"));
      // While erasing, the bar moves 3 per tick up to its maximum: with maximum 100, 98 goes to
      // 100.
      ProgressBar->SetPosition(std::min(ProgressBar->Max(), ProgressBar->Position() + 3));
      break;
    case flProgrammation:
      lbEtat->SetCaption(TraduireTexte(kSection, "Programmation", "Programmation en cours"));
      ProgressBar->SetPosition(ProgressionNec(etat_->Offset, etat_->Base, etat_->Total));
      break;
    case flTermine:
      ProgressBar->SetPosition(ProgressBar->Max());
      CenteredMessageDlg(msgComplet_, mtInformation, mbOK, this, 0);
      break;
    case flErreurFichier:
      CenteredMessageDlg(msgErreurFichier_ + "\n(" + edFichier->Text() + ")\n" + etat_->Erreur, mtError, mbOK, this,
                         0);
      break;
    case flErreurFlash:
      CenteredMessageDlg(msgErreurFlash_ + "\n" + etat_->Erreur, mtError, mbOK, this, 0);
      break;
    default:
      break;
  }
  if (etat == flTermine) {
    // Close goes through the close check: no run is under way, so nothing is asked and Rendre
    // gives the port back.
    Close();
    return;
  }
  // After any other ending, the state goes back to idle so a new run can start.
  if (etat != flRepos && etat != flEffacement && etat != flProgrammation) {
    etat_->Etat = flRepos;
    btProgrammer->SetEnabled(true);
    lbEtat->SetCaption("");
  }
  // The timer was off during the handler, so a box shown above does not let ticks run again.
  Timer->SetEnabled(true);
}
