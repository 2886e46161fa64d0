// The CAN supervision's hot paths: decoding broadcast frames into lift
// state records, a jump to any record of a recording of 5,000,000 records,
// and rebuilding the state at the end of it ("Actualiser": every frame from
// the start handed to the panel again). The last line is
//   decode_per_s=<n> seek_us=<t> rebuild_ms=<m>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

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
  if (bons != tours) std::fprintf(stderr, "decode failed\n");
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
  for (int i = 0; i < sauts; ++i) total += fichier.Lire(int64_t(hasard() % uint64_t(fichier.Nombre())))->size();
  double s = Secondes(Horloge::now() - debut);
  if (total != size_t(sauts) * CAN_TAILLE_ENREGISTREMENT) std::fprintf(stderr, "seek failed\n");
  return s * 1e6 / sauts;
}

double MesurerReconstruction(const TFichierCan& fichier) {
  TForm fenetre(nullptr);
  auto* panneau = new TSuperviseurCan(&fenetre);
  panneau->SetParent(&fenetre);
  panneau->SetOptions(0x28407);
  panneau->Attacher(nullptr);
  for (int64_t i = 0; i < 3; ++i) panneau->RecevoirTrame(nullptr, evTrameCan, TexteEnregistrement(*fichier.Lire(i)));
  auto debut = Horloge::now();
  panneau->RemettreAZero();
  for (int64_t i = 0; i < fichier.Nombre(); ++i)
    panneau->RecevoirTrame(nullptr, evTrameCan, TexteEnregistrement(*fichier.Lire(i)));
  double s = Secondes(Horloge::now() - debut);
  if (panneau->NbAscenseurs() != 1) std::fprintf(stderr, "rebuild: the lift was not made\n");
  return s * 1000;
}

double TempsProcesseur() {
  rusage r{};
  getrusage(RUSAGE_SELF, &r);
  return double(r.ru_utime.tv_sec + r.ru_stime.tv_sec) + double(r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
}

// Plays the recording at the highest speed for a few seconds in a replay
// window, as "Analyse Pavori" does; the processor share it takes.
double MesurerLecture(const std::string& chemin, int secondes) {
  TDialogHook avant = SetDialogHook([&](TCommonDialog& d) {
    static_cast<TOpenDialog&>(d).FileName = chemin;
    return true;
  });
  auto* fenetre = new TFSuperviseur(nullptr);
  fenetre->Ouvrir(nullptr);
  SetDialogHook(avant);
  fenetre->Lecteur->TBVitesse->SetPosition(0);
  int64_t debut = fenetre->Lecteur->Index;
  double part = 0;
  double cpu0 = TempsProcesseur();
  TTimer fin(nullptr);
  fin.SetInterval(unsigned(secondes) * 1000);
  fin.SetOnTimer([&](TComponent*) {
    part = (TempsProcesseur() - cpu0) / secondes;
    std::printf("play: %lld frames in %d s at 100 times, %.1f %% of a core\n",
                (long long)(fenetre->Lecteur->Index - debut), secondes, 100 * part);
    delete fenetre;
    fin.SetEnabled(false);
    Application->Terminate();
  });
  Application->Run();
  return part;
}

}  // namespace

int main(int argc, char** argv) {
  InitializeApplication(argc, argv);
  double decodage = MesurerDecodage();
  std::printf("decode: %.0f frames per second into lift records\n", decodage);
  std::string dossier =
      (std::filesystem::temp_directory_path() / ("kalder-bench-can-" + std::to_string(getpid()))).string() + "/";
  std::filesystem::create_directories(dossier);
  TFichierCan fichier;
  if (!fichier.Ouvrir(FichierGenere(dossier))) {
    std::fprintf(stderr, "recording: %s\n", fichier.Erreur.c_str());
    return 1;
  }
  double saut = MesurerSaut(fichier);
  std::printf("seek: %.2f us to any record of %lld\n", saut, (long long)fichier.Nombre());
  double reconstruction = MesurerReconstruction(fichier);
  std::printf("rebuild: %.0f ms to hand the panel every frame up to the last\n", reconstruction);
  fichier.Fermer();
  MesurerLecture(dossier + "journee.0", 5);
  std::filesystem::remove_all(dossier);
  std::printf("decode_per_s=%.0f seek_us=%.2f rebuild_ms=%.0f\n", decodage, saut, reconstruction);
  return 0;
}
