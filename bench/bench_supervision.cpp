// The supervision's hot paths with a large group (16 lifts of 64 floors):
// decoding a status answer into a lift's record, and the repaint after one
// lift moved one floor (its whole column, more than the panel repaints). Then the processor
// time of supervising the simulated bus installation for 30 s (set
// BENCH_SUPERVISION_S to change it). The last line is
//   repaint_ms=<m> decode_per_s=<n>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/SansEcran.h"
#include "core/Kalder.h"
#include "core/Simulateurs.h"
#include "platform/forms/Forms.h"
#include "platform/win/Application.h"
#include "platform/win/Timers.h"
#include "supervision/DecodeursSerie.h"
#include "supervision/FSuperviseurs.h"
#include "supervision/SuperviseurSeries.h"
#include "supervision/Superviseurs.h"

namespace {

using Horloge = std::chrono::steady_clock;

double Secondes(Horloge::duration d) { return std::chrono::duration<double>(d).count(); }

double TempsProcesseur() {
  rusage r{};
  getrusage(RUSAGE_SELF, &r);
  return double(r.ru_utime.tv_sec + r.ru_stime.tv_sec) + double(r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
}

constexpr int kAscenseurs = 16;
constexpr int kEtages = 64;

double MesurerDecodage() {
  // A 16-byte answer of the E family: floor, status, doors, fault, calls.
  const std::string reponse("\x11\x47\x15\x00\x20\x00\x80\x01\x02\x04\x10\x20\x40\x00\x00\x00", 16);
  std::vector<TEtatAscenseur> etats(kAscenseurs);
  TContexteEtat contexte;
  contexte.NbEtages = kEtages;
  const int tours = 200000;
  auto debut = Horloge::now();
  int bons = 0;
  for (int t = 0; t < tours; ++t)
    for (TEtatAscenseur& e : etats) {
      TEtatAscenseur copie = e;
      bons += DecoderEtat(reponse, contexte, copie);
      e = copie;
    }
  double s = Secondes(Horloge::now() - debut);
  if (bons != tours * kAscenseurs) {
    std::fprintf(stderr, "bench_supervision: %d of %d answers decoded\n", bons, tours * kAscenseurs);
    return 0;
  }
  return double(tours) * kAscenseurs / s;
}

double MesurerRepeinte() {
  TForm fenetre(nullptr);
  fenetre.SetBounds(0, 0, 1200, 800);
  auto* panneau = new TSuperviseur(&fenetre);
  panneau->SetParent(&fenetre);
  panneau->SetAlign(alClient);
  TParametresAscenseur config;
  config.NbEtages = kEtages;
  config.EtageHaut = kEtages - 1;
  for (int f = 0; f < kEtages; ++f) {
    MettreEtage(config.DesserviA, f, true);
    MettreEtage(config.MonteeA, f, f < kEtages - 1);
    MettreEtage(config.DescenteA, f, f > 0);
  }
  for (int i = 0; i < kAscenseurs; ++i) {
    auto* a = new TAscenseur(panneau);
    a->Numero = i + 1;
    a->NumeroGroupe = 1;
    a->AppliquerConfiguration(config);
    a->Etat.Etage = 0;
    panneau->AjouterAscenseur(a);
  }
  panneau->SetOptions(0x8707 | opMasques | opLibelles | opNumeros);
  panneau->Arranger();
  fenetre.Show();
  for (int i = 0; i < 20; ++i) Application->ProcessMessages();

  const int pas = 300;
  TAscenseur* a = panneau->Ascenseur(3);
  panneau->Defilement->ScrollInView(a);
  Application->ProcessMessages();
  double total = 0;
  for (int p = 0; p < pas; ++p) {
    TEtatAscenseur e = a->Etat;
    e.Etage = (p % 2 == 0) ? 1 : 0;
    e.Mouvement = true;
    auto debut = Horloge::now();
    a->Afficher(e);
    // The moved lift's whole column painted at once: an upper bound of what
    // the panel repaints, which is the car's two rows, its labels and buttons.
    a->Repaint();
    total += Secondes(Horloge::now() - debut);
  }
  return total * 1000 / pas;
}

double MesurerSupervision(int secondes) {
  std::string dossier = (std::filesystem::temp_directory_path() / ("kalder-bench-superv-" + std::to_string(getpid()))).string() + "/";
  std::filesystem::create_directories(dossier);
  for (const auto& f : std::filesystem::directory_iterator(std::string(KALDER_SOURCE_DIR) + "/data"))
    std::filesystem::copy_file(f.path(), dossier + f.path().filename().string(),
                               std::filesystem::copy_options::overwrite_existing);
  auto* racine = CreerNoeud<TKalder>(nullptr);
  racine->NomFichierConfig = dossier + "Kalder.kqd";
  racine->Device = "COM1";
  CreerSimulateur(racine, "TK208:3");
  bool connecte = false;
  racine->OnConnection = [&](TComponent*) { connecte = true; };
  racine->Connecter();
  auto debut = Horloge::now();
  while (!connecte && Secondes(Horloge::now() - debut) < 20) Application->ProcessMessages();
  if (!connecte) {
    std::fprintf(stderr, "bench_supervision: the simulated bus did not connect\n");
    delete racine;
    std::filesystem::remove_all(dossier);
    return -1;
  }
  auto* fenetre = new TFSuperviseur(nullptr);
  fenetre->Ouvrir(racine->NbEnfants() ? racine->Enfant(0) : nullptr);

  // Everything goes before the loop ends: the platform frees the windows
  // left after it.
  double avant = TempsProcesseur(), cpu = 0;
  int montres = 0;
  TTimer fin(nullptr);
  fin.SetInterval(unsigned(secondes) * 1000);
  fin.SetOnTimer([&](TComponent*) {
    cpu = TempsProcesseur() - avant;
    for (TAscenseur* a : fenetre->Superviseur->Ascenseurs) montres += a->Etat.Etage >= 0;
    delete fenetre;
    delete racine;
    fin.SetEnabled(false);
    Application->Terminate();
  });
  Application->Run();
  std::printf("supervision: %d s of the simulated bus (%d lifts shown), processor %.2f s (%.1f %% of a core)\n",
              secondes, montres, cpu, 100 * cpu / secondes);
  std::filesystem::remove_all(dossier);
  if (montres == 0) {
    std::fprintf(stderr, "bench_supervision: no lift shown\n");
    return -1;
  }
  return cpu;
}

}  // namespace

int main(int argc, char** argv) {
  PlateformeSansEcran();
  InitializeApplication(argc, argv);
  double decodage = MesurerDecodage();
  if (decodage <= 0) return 1;
  std::printf("decode: %.0f status answers per second\n", decodage);
  double repeinte = MesurerRepeinte();
  std::printf("repaint: %.3f ms for the whole column of a lift of %d floors that moved one floor (%d lifts)\n", repeinte, kEtages, kAscenseurs);
  const char* s = std::getenv("BENCH_SUPERVISION_S");
  if (MesurerSupervision(s ? std::atoi(s) : 30) < 0) return 1;
  std::printf("repaint_ms=%.3f decode_per_s=%.0f\n", repeinte, decodage);
  return 0;
}
