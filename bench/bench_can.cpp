// The CAN supervision's hot paths: decoding broadcast frames into lift
// state records, a jump to any record of a recording of 5,000,000 records,
// and rebuilding the state in the replay window ("Actualiser"). Once the
// window has laid its lifts out it reads the recording through in slices
// from the event loop, keeping the state at regular points: the time that
// takes, its slices (how many, how long on average and at most) and the
// longest the event loop was held, then the first rebuild at the end after it,
// which must give the state a replay from the start gives, then rebuilds at
// the end again and anywhere. Then the processor share of playing at the
// highest speed. The last line is
//   decode_per_s=<n> seek_us=<t> rebuild_ms=<m> read_ms=<r> slice_ms=<s>
// (rebuild_ms: the first rebuild; read_ms: the reading through; slice_ms: a
// slice of it on average). A failure, a message box among them, ends it with
// status 1.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

#include "bench/SansEcran.h"
#include "core/Lorim.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/Forms.h"
#include "platform/win/Application.h"
#include "platform/win/Timers.h"
#include "supervision/FLecteurs.h"
#include "supervision/FSuperviseurs.h"
#include "platform/rtl/Files.h"
#include "supervision/DecodeursCan.h"
#include "supervision/FichiersCan.h"
#include "supervision/SuperviseurCans.h"

namespace {

using Horloge = std::chrono::steady_clock;

double Secondes(Horloge::duration d) { return std::chrono::duration<double>(d).count(); }

constexpr int64_t kEnregistrements = 5000000;

// Lift 4's configuration, then status frames with the car moving.
std::string Trame(int64_t i) {
  static const char* const config[3] = {"3048" "0000240000000000", "3248" "7F00000000000000",
                                        "3348" "FE00000000000000"};
  if (i < 3) return std::string("\x02" "07") + config[i] + "\x04";
  char texte[32];
  std::snprintf(texte, sizeof texte, "\x02" "073048%02X%02X000000010000\x04", unsigned(i & 0x40),
                unsigned((i / 50) % 8));
  return texte;
}

double MesurerDecodage() {
  std::string textes[64];
  for (int i = 0; i < 64; ++i) textes[i] = Trame(3 + i * 37);
  TEtatAscenseur etat;
  const int tours = 2000000;
  auto debut = Horloge::now();
  int bons = 0;
  for (int t = 0; t < tours; ++t) {
    TTrameSupervision trame;
    if (!LireTexteCan(textes[t & 63], trame)) continue;
    ++bons;
    DecoderEtatCan(trame.Donnees, false, false, false, etat);
  }
  double s = Secondes(Horloge::now() - debut);
  if (bons != tours) {
    std::fprintf(stderr, "bench_can: %d of %d frames decoded\n", bons, tours);
    return 0;
  }
  return tours / s;
}

std::string FichierGenere(const std::string& dossier) {
  std::string chemin = dossier + "journee.0";
  std::string octets;
  octets.reserve(size_t(kEnregistrements) * CAN_TAILLE_ENREGISTREMENT);
  std::string e;
  for (int64_t i = 0; i < kEnregistrements; ++i) {
    EnregistrementCan(Trame(i), 37637.0 + double(i) / 86400 / 50, e);  // 50 frames a second
    octets += e;
  }
  WriteFileAtomic(chemin, octets);
  return chemin;
}

double MesurerSaut(const TFichierCan& fichier) {
  std::mt19937_64 hasard(42);
  const int sauts = 100000;
  auto debut = Horloge::now();
  size_t total = 0;
  for (int i = 0; i < sauts; ++i) total += fichier.Lire(int64_t(hasard() % uint64_t(fichier.Nombre()))).value_or(std::string()).size();
  double s = Secondes(Horloge::now() - debut);
  if (total != size_t(sauts) * CAN_TAILLE_ENREGISTREMENT) {
    std::fprintf(stderr, "bench_can: a record could not be read\n");
    return 0;
  }
  return s * 1e6 / sauts;
}

// The replay window on the recording, as "Analyse Pavori" opens it, stopped
// once its lift is laid out (the first three records are its configuration).
TFSuperviseur* Relecture(const std::string& chemin) {
  TDialogHook avant = SetDialogHook([&](TCommonDialog& d) {
    static_cast<TOpenDialog&>(d).FileName = chemin;
    return true;
  });
  auto* fenetre = new TFSuperviseur(nullptr);
  fenetre->Ouvrir(nullptr);
  SetDialogHook(avant);
  TFLecteur* lecteur = fenetre->Lecteur;
  if (!lecteur || lecteur->Fichier.Nombre() == 0) return nullptr;
  lecteur->StopClick(lecteur);
  for (int64_t i = 1; i < 3; ++i) lecteur->Positionner(i);
  return fenetre;
}

struct TReconstruction {
  double LectureMs = 0;   // reading the recording through, in slices
  int Tranches = 0;       // the slices it took
  double MoyenneMs = 0;   // a slice on average
  double PlusLongueMs = 0;  // the longest slice
  double TrancheMs = 0;   // the longest the event loop was held meanwhile
  double DebutMs = 0;     // a replay from the start into the panel
  double PremiereMs = 0;  // the first "Actualiser", at the end
  double FinMs = 1e9;     // at the end again: the best of five
  double PireMs = 0;      // anywhere: the worst of twenty
  bool Fidele = false;    // the first gave the state the replay from the start gives
};

TReconstruction MesurerReconstruction(TFSuperviseur& fenetre) {
  TFLecteur& lecteur = *fenetre.Lecteur;
  auto* panneau = static_cast<TSuperviseurCan*>(fenetre.Superviseur);
  TReconstruction r;
  // Each slice timed on its own, within the timer's tick.
  TNotifyEvent lireUnLot = lecteur.TimerLecture->OnTimer();
  lecteur.TimerLecture->SetOnTimer([&r, lireUnLot](TComponent* sender) {
    auto tranche = Horloge::now();
    lireUnLot(sender);
    double ms = Secondes(Horloge::now() - tranche) * 1000;
    ++r.Tranches;
    r.MoyenneMs += ms;
    r.PlusLongueMs = std::max(r.PlusLongueMs, ms);
  });
  auto debut = Horloge::now();
  while (!lecteur.LectureFinie() && Secondes(Horloge::now() - debut) < 60) {
    auto tranche = Horloge::now();
    Application->ProcessMessages();
    r.TrancheMs = std::max(r.TrancheMs, Secondes(Horloge::now() - tranche) * 1000);
  }
  r.LectureMs = Secondes(Horloge::now() - debut) * 1000;
  if (r.Tranches > 0) r.MoyenneMs /= r.Tranches;
  if (!lecteur.LectureFinie()) return r;

  auto actualiser = [&](int64_t index) {
    lecteur.Positionner(index);
    auto avant = Horloge::now();
    lecteur.ActualiserClick(&lecteur);
    return Secondes(Horloge::now() - avant) * 1000;
  };
  int64_t dernier = lecteur.Fichier.Nombre() - 1;
  r.PremiereMs = actualiser(dernier);
  std::string actualise = panneau->Instantane();
  auto avant = Horloge::now();
  panneau->RemettreAZero();
  for (int64_t i = 0; i <= dernier; ++i)
    panneau->RecevoirTrame(nullptr, evTrameCan, TexteEnregistrement(*lecteur.Fichier.Lire(i)));
  r.DebutMs = Secondes(Horloge::now() - avant) * 1000;
  r.Fidele = !actualise.empty() && panneau->Instantane() == actualise;
  for (int i = 0; i < 5; ++i) r.FinMs = std::min(r.FinMs, actualiser(dernier));
  std::mt19937_64 hasard(7);
  for (int i = 0; i < 20; ++i) r.PireMs = std::max(r.PireMs, actualiser(int64_t(hasard() % uint64_t(dernier + 1))));
  return r;
}

double TempsProcesseur() {
  rusage r{};
  getrusage(RUSAGE_SELF, &r);
  return double(r.ru_utime.tv_sec + r.ru_stime.tv_sec) + double(r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
}

// Plays the recording at the highest speed for a few seconds in the replay
// window, then closes it; the processor share it takes.
double MesurerLecture(TFSuperviseur* fenetre, int secondes) {
  TFLecteur* lecteur = fenetre->Lecteur;
  lecteur->Positionner(0);
  lecteur->TBVitesse->SetPosition(0);
  lecteur->LectureClick(lecteur);
  int64_t debut = lecteur->Index;
  double part = 0;
  double cpu0 = TempsProcesseur();
  TTimer fin(nullptr);
  fin.SetInterval(unsigned(secondes) * 1000);
  fin.SetOnTimer([&](TComponent*) {
    part = (TempsProcesseur() - cpu0) / secondes;
    std::printf("play: %lld frames in %d s at 100 times, %.1f %% of a core\n",
                (long long)(lecteur->Index - debut), secondes, 100 * part);
    delete fenetre;
    fin.SetEnabled(false);
    Application->Terminate();
  });
  Application->Run();
  return part;
}

}  // namespace

int main(int argc, char** argv) {
  PlateformeSansEcran();
  InitializeApplication(argc, argv);
  BoitesEnEchec("bench_can");
  double decodage = MesurerDecodage();
  if (decodage <= 0) return 1;
  std::printf("decode: %.0f frames per second into lift records\n", decodage);
  std::string dossier =
      (std::filesystem::temp_directory_path() / ("kalder-bench-can-" + std::to_string(getpid()))).string() + "/";
  std::filesystem::create_directories(dossier);
  // The generated recording goes, whatever the outcome.
  struct Menage {
    std::string dossier;
    ~Menage() {
      std::error_code erreur;
      std::filesystem::remove_all(dossier, erreur);
    }
  } menage{dossier};
  std::string chemin = FichierGenere(dossier);
  TFichierCan fichier;
  if (!fichier.Ouvrir(chemin)) {
    std::fprintf(stderr, "bench_can: recording: %s\n", fichier.Erreur.c_str());
    return 1;
  }
  double saut = MesurerSaut(fichier);
  if (saut <= 0) return 1;
  std::printf("seek: %.2f us to any record of %lld\n", saut, (long long)fichier.Nombre());
  fichier.Fermer();

  TFSuperviseur* fenetre = Relecture(chemin);
  if (BoiteOuverte()) return 1;
  if (!fenetre || !static_cast<TSuperviseurCan*>(fenetre->Superviseur)->Affiche()) {
    std::fprintf(stderr, "bench_can: the replay window shows no lift\n");
    return 1;
  }
  TReconstruction r = MesurerReconstruction(*fenetre);
  if (BoiteOuverte()) return 1;
  std::printf("read: through the recording in %.0f ms, %d slices of %.1f ms on average (%.1f ms at most), the "
              "event loop held %.1f ms at most\n",
              r.LectureMs, r.Tranches, r.MoyenneMs, r.PlusLongueMs, r.TrancheMs);
  if (!fenetre->Lecteur->LectureFinie()) {
    std::fprintf(stderr, "bench_can: the recording was not read through\n");
    return 1;
  }
  std::printf("rebuild: first at the last frame %.1f ms (a replay from the start: %.0f ms); then at the last frame "
              "%.1f ms, anywhere at worst %.1f ms\n",
              r.PremiereMs, r.DebutMs, r.FinMs, r.PireMs);
  if (!r.Fidele) {
    std::fprintf(stderr, "bench_can: the rebuilt state is not a replay from the start's\n");
    return 1;
  }
  MesurerLecture(fenetre, 5);
  if (BoiteOuverte()) return 1;
  std::printf("decode_per_s=%.0f seek_us=%.2f rebuild_ms=%.1f read_ms=%.0f slice_ms=%.1f\n", decodage, saut,
              r.PremiereMs, r.LectureMs, r.MoyenneMs);
  return 0;
}
