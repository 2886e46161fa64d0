#include "supervision/FLecteurs.h"

#include <algorithm>

#include "core/Lorim.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/FormLoader.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Numbers.h"
#include "platform/win/Timers.h"
#include "ui/TraductionsFormes.h"

namespace {

constexpr double kMsParJour = 86400000.0;

}  // namespace

TFLecteur::TFLecteur(TComponent* owner) : TForm(owner) {
  auto methode = [this](const char* nom, void (TFLecteur::*m)(TComponent*)) {
    DefineMethod(nom, TNotifyEvent([this, m](TComponent* sender) { (this->*m)(sender); }));
  };
  methode("LectureClick", &TFLecteur::LectureClick);
  methode("LectureArriereClick", &TFLecteur::LectureArriereClick);
  methode("StopClick", &TFLecteur::StopClick);
  methode("TrameSuivanteClick", &TFLecteur::TrameSuivanteClick);
  methode("SautAvantClick", &TFLecteur::SautAvantClick);
  methode("TBPositionChange", &TFLecteur::TBPositionChange);
  methode("TBVitesseChange", &TFLecteur::TBVitesseChange);
  methode("ActualiserClick", &TFLecteur::ActualiserClick);
  DefineMethod("TimerTimer", TNotifyEvent([this](TComponent*) { Jouer(); }));
  LoadFormFromResource("FLecteur.dfm", this);
  LectureArriere = FormComponent<TSpeedButton>(this, "LectureArriere");
  Stop = FormComponent<TSpeedButton>(this, "Stop");
  Lecture = FormComponent<TSpeedButton>(this, "Lecture");
  TramePrecedente = FormComponent<TSpeedButton>(this, "TramePrecedente");
  TrameSuivante = FormComponent<TSpeedButton>(this, "TrameSuivante");
  SautArriere = FormComponent<TSpeedButton>(this, "SautArriere");
  SautAvant = FormComponent<TSpeedButton>(this, "SautAvant");
  Actualiser = FormComponent<TSpeedButton>(this, "Actualiser");
  TBPosition = FormComponent<TTrackBar>(this, "TBPosition");
  TBVitesse = FormComponent<TTrackBar>(this, "TBVitesse");
  LDHDebut = FormComponent<TLabel>(this, "LDHDebut");
  LDHFin = FormComponent<TLabel>(this, "LDHFin");
  LCurseur = FormComponent<TLabel>(this, "LCurseur");
  LTrame = FormComponent<TLabel>(this, "LTrame");
  LVit = FormComponent<TLabel>(this, "LVit");
  PBBuffer = FormComponent<TProgressBar>(this, "PBBuffer");
  dgOuvrir = FormComponent<TOpenDialog>(this, "dgOuvrir");
  Timer = FormComponent<TTimer>(this, "Timer");
  LCurseur->SetCaption("");
  LTrame->SetCaption("");
  TraduireForme(this);
}

bool TFLecteur::Ouvrir() {
  if (!dgOuvrir->Execute()) return false;
  return OuvrirFichier(dgOuvrir->FileName);
}

bool TFLecteur::OuvrirFichier(const std::string& nom) {
  if (!Fichier.Ouvrir(nom)) {
    MessageDlg("Le fichier \"" + nom + "\" ne peut pas être lu : " + Fichier.Erreur, mtError, mbOK);
    return false;
  }
  NomFichier = nom;
  if (Fichier.Nombre() == 0) return false;
  Debut = DateHeureCan(Fichier.Lire(0).value_or(std::string()));
  Fin = DateHeureCan(Fichier.Lire(Fichier.Nombre() - 1).value_or(std::string()));
  LDHDebut->SetCaption(TexteDateHeure(Debut));
  LDHFin->SetCaption(TexteDateHeure(Fin));
  double secondes = (Fin - Debut) * 86400;
  Debit = secondes > 0 ? int64_t(double(Fichier.Nombre()) / secondes) : 0;
  TBVitesse->SetPosition(TBVitesse->Max());
  Positionner(0);
  LectureClick(this);
  Show();
  return true;
}

void TFLecteur::Positionner(int64_t index) {
  if (Fichier.Nombre() == 0) return;
  Index = std::clamp<int64_t>(index, 0, Fichier.Nombre() - 1);
  std::optional<std::string> enregistrement = Fichier.Lire(Index);
  if (!enregistrement) return;
  Courant = *enregistrement;
  DateCourante = DateHeureCan(Courant);
  if (OnTrame) OnTrame(nullptr, evTrameCan, TexteEnregistrement(Courant));
  if (!Lecture->Down() && !LectureArriere->Down()) Rafraichir();
}

void TFLecteur::Rafraichir() {
  if (!Occupe && Courant.size() == CAN_TAILLE_ENREGISTREMENT) {
    PBBuffer->SetPosition(uint8_t(Courant[5]));
    LTrame->SetCaption(AffichageEnregistrement(Courant));
    LCurseur->SetCaption(TexteDateHeure(DateCourante));
  }
  positionParAffichage_ = true;
  TBPosition->SetPosition(int(Fichier.Nombre() ? Index * 1000 / Fichier.Nombre() : 0));
  positionParAffichage_ = false;
}

void TFLecteur::Ancrer() {
  ancreDate_ = DateCourante;
  ancreMs_ = TimerClockMs();
}

void TFLecteur::Jouant(bool enAvant) {
  (enAvant ? Lecture : LectureArriere)->SetDown(true);
  Ancrer();
  Timer->SetEnabled(true);
}

void TFLecteur::Jouer() {
  bool avant = Lecture->Down(), arriere = LectureArriere->Down();
  if (!avant && !arriere) {
    Timer->SetEnabled(false);
    return;
  }
  double ecoule = double(TimerClockMs() - ancreMs_) / kMsParJour * Vitesse;
  int64_t lot = 0;
  if (avant) {
    double cible = ancreDate_ + ecoule;
    while (DateCourante < cible && Index < Fichier.Nombre() - 1 && lot++ < LOT_MAX) Positionner(Index + 1);
  } else {
    double cible = ancreDate_ - ecoule;
    while (DateCourante > cible && Index > 0 && lot++ < LOT_MAX) Positionner(Index - 1);
  }
  Rafraichir();
}

void TFLecteur::LectureClick(TComponent*) { Jouant(true); }
void TFLecteur::LectureArriereClick(TComponent*) { Jouant(false); }

void TFLecteur::StopClick(TComponent*) {
  Stop->SetDown(true);
  Timer->SetEnabled(false);
  Rafraichir();
}

void TFLecteur::TrameSuivanteClick(TComponent* sender) {
  StopClick(sender);
  Positionner(Index + (sender == TramePrecedente ? -1 : 1));
}

void TFLecteur::SautAvantClick(TComponent* sender) {
  int64_t saut = std::max<int64_t>(1, 10 * Debit);
  Positionner(Index + (sender == SautArriere ? -saut : saut));
  Ancrer();
  Rafraichir();
}

void TFLecteur::TBPositionChange(TComponent*) {
  if (positionParAffichage_ || Fichier.Nombre() == 0) return;
  Positionner(int64_t(TBPosition->Position()) * (Fichier.Nombre() - 1) / 1000);
  Ancrer();
}

void TFLecteur::TBVitesseChange(TComponent*) {
  int entree = std::clamp(TBVitesse->Max() - TBVitesse->Position(), 0, 6);
  Vitesse = VITESSES[entree];
  Ancrer();
  LVit->SetCaption(std::to_string(Vitesse) + "X");
}

void TFLecteur::ActualiserClick(TComponent* sender) {
  StopClick(sender);
  Occupe = true;
  if (OnRemiseAZero) OnRemiseAZero();
  // The state up to the current frame is the frames up to it, in order.
  for (int64_t i = 0; i <= Index; ++i) {
    std::optional<std::string> enregistrement = Fichier.Lire(i);
    if (enregistrement && OnTrame) OnTrame(nullptr, evTrameCan, TexteEnregistrement(*enregistrement));
  }
  Occupe = false;
  Rafraichir();
}
