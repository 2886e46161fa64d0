/*
 * Replays a recorded CAN file into a supervision panel through callbacks, driven by a play timer
 * and a separate read-through timer. Opening a file clears the kept states, takes the first and
 * last records' dates to derive the average rate, and starts forward play. Positionner is the one
 * path that moves Index: it reads the record, hands its frame to OnTrame and keeps the panel's
 * state on checkpoint indices while exact_ holds. Jouer steps toward a target date measured from
 * an anchor set by Ancrer, so jumps, seeks and speed changes re-anchor. ActualiserClick rebuilds
 * the panel from the nearest kept state, and LireUnLot fills kept states in the background through
 * a model that draws nothing.
 */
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

// Turns elapsed milliseconds into the day fractions the dates are counted in: 24 × 3600 × 1000.
constexpr double kMsParJour = 86400000.0;

}  // namespace

TFLecteur::TFLecteur(TComponent* owner) : TForm(owner) {
  // Registers each handler under the event name used in the form resource, ahead of loading it.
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
  // The read-through measures its budget on the same clock that Ancrer reads.
  DefineMethod("TimerLectureTimer", TNotifyEvent([this](TComponent*) { LireUnLot(TimerClockMs); }));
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
  TimerLecture = FormComponent<TTimer>(this, "TimerLecture");
  // Both labels stay blank until Rafraichir shows a full record.
  LCurseur->SetCaption("");
  LTrame->SetCaption("");
  TraduireForme(this);
}

bool TFLecteur::Ouvrir() {
  // Recordings are made there ("Enregistrer les trames").
  dgOuvrir->InitialDir = TLorim::DossierEnregistrements();
  if (!dgOuvrir->Execute()) return false;
  return OuvrirFichier(dgOuvrir->FileName);
}

bool TFLecteur::OuvrirFichier(const std::string& nom) {
  // Any non-empty reason rejects the file: the open's error when opening fails, else what Defaut
  // reports about the opened file.
  std::string raison = Fichier.Ouvrir(nom) ? Fichier.Defaut() : Fichier.Erreur;
  if (!raison.empty()) {
    Fichier.Fermer();
    MessageDlg("Le fichier \"" + nom + "\" ne peut pas être rejoué : " + raison + ".", mtError, mbOK);
    return false;
  }
  NomFichier = nom;
  // A new file starts with no exact panel, no model and no kept states; Relire restarts the
  // read-through when there are records.
  exact_ = false;
  modele_.reset();
  Relire();
  // An unreadable first or last record gives DateHeureCan an empty string.
  Debut = DateHeureCan(Fichier.Lire(0).value_or(std::string()));
  Fin = DateHeureCan(Fichier.Lire(Fichier.Nombre() - 1).value_or(std::string()));
  LDHDebut->SetCaption(TexteDateHeure(Debut));
  LDHFin->SetCaption(TexteDateHeure(Fin));
  // With 36000 records over 0.01 days, secondes = 864 and Debit = min(36000, 41.67) truncated to
  // 41 records per second.
  double secondes = (Fin - Debut) * 86400;
  double nombre = double(Fichier.Nombre());
  // Never more than the whole recording, however close its dates.
  Debit = secondes > 0 ? int64_t(std::min(nombre, nombre / secondes)) : 0;
  // TBVitesseChange maps Max to entry Max − Max = 0, the 1X speed.
  TBVitesse->SetPosition(TBVitesse->Max());
  Positionner(0);
  LectureClick(this);
  return true;
}

void TFLecteur::Positionner(int64_t index) {
  if (Fichier.Nombre() == 0) return;
  // Jumps past either end stop on the first or last record.
  index = std::clamp<int64_t>(index, 0, Fichier.Nombre() - 1);
  // Only the next frame leaves the panel with the frames in order.
  exact_ = exact_ && index == Index + 1;
  Index = index;
  // On a read failure Index has moved while Courant, DateCourante and the display keep the
  // previous record; Transmettre has cleared exact_.
  if (!Transmettre(Index, Courant)) return;
  DateCourante = DateHeureCan(Courant);
  Garder(Index);
  // While playing, Jouer refreshes once per tick instead of once per record.
  if (!Lecture->Down() && !LectureArriere->Down()) Rafraichir();
}

bool TFLecteur::Transmettre(int64_t index, std::string& enregistrement) {
  std::optional<std::string> lu = Fichier.Lire(index);
  if (!lu) {
    exact_ = false;
    return false;
  }
  enregistrement = std::move(*lu);
  // The panel receives the record's text with no source node.
  if (OnTrame) OnTrame(nullptr, evTrameCan, TexteEnregistrement(enregistrement));
  return true;
}

std::string* TFLecteur::Point(int64_t index) {
  // A state is kept after index when index + 1 is a multiple of the interval: with 16384, after
  // index 16383 into slot 1, after 32767 into slot 2; slot 0 is never filled and stands for the
  // start.
  if (IntervalleEtats <= 0 || (index + 1) % IntervalleEtats != 0) return nullptr;
  size_t point = size_t((index + 1) / IntervalleEtats);
  // The vector grows to the slot on demand; a filled slot gives null, so the first state kept for
  // a point is never overwritten.
  if (etats_.size() <= point) etats_.resize(point + 1);
  return etats_[point].empty() ? &etats_[point] : nullptr;
}

void TFLecteur::Garder(int64_t index) {
  // Only a panel that got the frames in order from the start may store its state.
  if (!exact_ || !OnEtat) return;
  if (std::string* etat = Point(index)) *etat = OnEtat();
}

void TFLecteur::Relire() {
  // Kept states belong to one file and one interval; a model already built goes back to its state
  // of departure.
  etats_.clear();
  lus_ = 0;
  if (modele_) modele_->RemettreAZero();
  TimerLecture->SetEnabled(Fichier.Nombre() > 0);
}

void TFLecteur::SetIntervalleEtats(int64_t intervalle) {
  IntervalleEtats = intervalle;
  Relire();
}

void TFLecteur::LireUnLot(const std::function<int64_t()>& horloge) {
  // OnModele gives none until the panel knows its lifts, so earlier ticks do nothing and ask
  // again.
  if (!modele_ && OnModele) modele_ = OnModele();
  if (!modele_) return;  // the lifts are not known yet
  const int64_t depart = horloge();
  // Ends at the end of the file or when the tick's budget runs out; lus_ carries over, so the next
  // tick resumes at the next record.
  for (; lus_ < Fichier.Nombre() && horloge() - depart < BUDGET_LECTURE_MS; ++lus_) {
    std::optional<std::string> enregistrement = Fichier.Lire(lus_);
    if (!enregistrement) {
      // What follows would not be what the frames in order give.
      TimerLecture->SetEnabled(false);
      return;
    }
    modele_->RecevoirTrame(TexteEnregistrement(*enregistrement));
    // The model fills only points not kept yet, leaving states Garder took from the live panel.
    if (std::string* etat = Point(lus_)) *etat = modele_->Instantane();
  }
  if (LectureFinie()) TimerLecture->SetEnabled(false);
}

void TFLecteur::Reconstruire(int64_t index) {
  // States are kept only of a panel that knew its lifts from the start.
  exact_ = OnEtat && !OnEtat().empty();
  // Starts at the slot at or before index, capped to the last slot: with 16384 and index 40000,
  // 40001 / 16384 = 2, so replay starts at record 32768.
  int64_t point = exact_ && IntervalleEtats > 0
                      ? std::min<int64_t>((index + 1) / IntervalleEtats, int64_t(etats_.size()) - 1)
                      : 0;
  // Walks back over slots that are empty or that the panel refuses; slot 0 clears the panel
  // instead of restoring it.
  while (point > 0 && (etats_[size_t(point)].empty() || !OnRestauration || !OnRestauration(etats_[size_t(point)])))
    --point;
  if (point <= 0) {
    point = 0;
    if (OnRemiseAZero) OnRemiseAZero();
  }
  std::string enregistrement;
  // Replays up to and including index, with Garder filling any later points while exact_ holds.
  for (int64_t i = point * IntervalleEtats; i <= index; ++i)
    if (Transmettre(i, enregistrement)) Garder(i);
}

void TFLecteur::Rafraichir() {
  // Occupe holds back the record labels during a rebuild, and only a full-size record is shown.
  if (!Occupe && Courant.size() == CAN_TAILLE_ENREGISTREMENT) {
    PBBuffer->SetPosition(uint8_t(Courant[5]));
    LTrame->SetCaption(AffichageEnregistrement(Courant));
    LCurseur->SetCaption(TexteDateHeure(DateCourante));
  }
  // Marks the move as coming from the display, so TBPositionChange does not seek again.
  positionParAffichage_ = true;
  // Position on a 0–1000 scale: index 500 of 2000 records gives MulDiv(1000, 500, 2000) = 250.
  TBPosition->SetPosition(int(Fichier.Nombre() ? MulDiv(1000, Index, Fichier.Nombre()) : 0));
  positionParAffichage_ = false;
}

void TFLecteur::Ancrer() {
  // Jouer measures elapsed time from this pair, so without re-anchoring it would catch up on the
  // time before a jump or speed change.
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
  // 2000 ms at 10X gives 2000 / 86400000 × 10 ≈ 0.000231 days, 20 s of recording.
  double ecoule = double(TimerClockMs() - ancreMs_) / kMsParJour * Vitesse;
  int64_t lot = 0;
  if (avant) {
    // Steps until the date reaches the target, the last record or LOT_MAX steps in this tick; the
    // anchor stays, so the next tick goes on with the rest.
    double cible = ancreDate_ + ecoule;
    while (DateCourante < cible && Index < Fichier.Nombre() - 1 && lot++ < LOT_MAX) Positionner(Index + 1);
  } else {
    // Backwards stops at record 0; each step back also clears exact_.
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
  // Both frame buttons share this handler and the sender picks the direction; stopping first keeps
  // the timer from moving on.
  Positionner(Index + (sender == TramePrecedente ? -1 : 1));
}

void TFLecteur::SautAvantClick(TComponent* sender) {
  // About ten seconds of records at the average rate, at least one: Debit 41 jumps 410 records,
  // backwards for SautArriere.
  int64_t saut = std::max<int64_t>(1, 10 * Debit);
  Positionner(Index + (sender == SautArriere ? -saut : saut));
  Ancrer();
  Rafraichir();
}

void TFLecteur::TBPositionChange(TComponent*) {
  // Ignores moves made by Rafraichir and an empty file.
  if (positionParAffichage_ || Fichier.Nombre() == 0) return;
  // Maps back from the bar: position 250 over 2001 records gives MulDiv(250, 2000, 1000) = 500.
  Positionner(MulDiv(TBPosition->Position(), Fichier.Nombre() - 1, 1000));
  Ancrer();
}

void TFLecteur::TBVitesseChange(TComponent*) {
  // The bar runs backwards: the entry is Max − Position clamped to the seven speeds, so Max gives
  // 1X and Max − 6 or lower gives 100X.
  int entree = std::clamp(TBVitesse->Max() - TBVitesse->Position(), 0, 6);
  Vitesse = VITESSES[entree];
  // Re-anchored so the new speed counts from now, not from the last anchor.
  Ancrer();
  LVit->SetCaption(std::to_string(Vitesse) + "X");
}

void TFLecteur::ActualiserClick(TComponent* sender) {
  StopClick(sender);
  // Rafraichir skips the record labels while Occupe holds; the refresh after the rebuild shows the
  // result.
  Occupe = true;
  Reconstruire(Index);
  Occupe = false;
  Rafraichir();
}
