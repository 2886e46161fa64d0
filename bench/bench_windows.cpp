// The device windows' costs a technician feels: building the quick search
// index over every sample definition file plus a generated one of 20,000
// variables, one search of two words, and opening the lift controller
// window with 64 floors (every per-floor table filled). Its last line:
//   index_ms=<m> search_ms=<s> lift_window_ms=<w>
// A message box on the way ends it with status 1.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bench/SansEcran.h"
#include "core/Kalder.h"
#include "core/Noeud.h"
#include "platform/forms/Forms.h"
#include "platform/forms/StdCtrls.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Numbers.h"
#include "windows/FAscenseurs.h"
#include "windows/FParametres.h"

namespace {

const char* const MOTS[] = {"temporisation", "porte", "cabine", "palier", "vitesse", "niveau",   "alarme",
                            "défaut",        "moteur", "frein", "relais", "secours", "ouverture", "fermeture"};

// The sample installation's settings file, with one more definition file of 20,000 variables.
std::string Installation() {
  std::string dossier = std::filesystem::temp_directory_path().string() + "/kalder-bench-fenetres-" +
                        std::to_string(getpid()) + "/";
  ForceDirectories(dossier);
  for (const auto& f : std::filesystem::directory_iterator(std::string(KALDER_SOURCE_DIR) + "/data"))
    std::filesystem::copy_file(f.path(), dossier + f.path().filename().string(),
                               std::filesystem::copy_options::overwrite_existing);
  std::string t = "[Kalder]\nTexte=Banc\n\n[Pages]\nP=0000,4FFF,R+W\n\n[Variables]\n";
  std::string hints = "\n[Hints]\n";
  for (int v = 0; v < 20000; ++v) {
    t += IntToHex(uint32_t(v), 4) + "=V" + std::to_string(v) + (v % 7 ? ",8,D(###)\n" : ",8,B(a,b,c,d,e,f,g,h)\n");
    hints += "V" + std::to_string(v) + "=" + MOTS[v % 14] + " de la " + MOTS[(v / 14) % 14] + " numéro " +
             std::to_string(v) + "\n";
  }
  WriteFileAtomic(dossier + "banc.kqd", t + hints);
  std::string config = *ReadFileBytes(dossier + "Kalder.kqd");
  config.insert(config.find("[Fichiers]") + 11, "BANC=banc.kqd\n");
  WriteFileAtomic(dossier + "Kalder.kqd", config);
  // The sample controller with bit tables wide enough for 64 floors.
  std::string vexa = *ReadFileBytes(dossier + "vexa.kqd");
  for (const char* table : {"AppelsCabine", "PaliersMontee", "PaliersDescente", "Parkings"})
    vexa.replace(vexa.find(std::string(table) + ",24,B"), std::string(table).size() + 5, std::string(table) + ",64,B");
  WriteFileAtomic(dossier + "vexa64.kqd", vexa);
  return dossier;
}

// The fastest of a few runs, in milliseconds.
double Mesurer(int fois, const std::function<void()>& avant, const std::function<void()>& travail) {
  double meilleur = 1e9;
  for (int i = 0; i < fois; ++i) {
    avant();
    auto t0 = std::chrono::steady_clock::now();
    travail();
    meilleur = std::min(meilleur, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  return meilleur;
}

}  // namespace

int main(int argc, char** argv) {
  PlateformeSansEcran();
  InitializeApplication(argc, argv);
  BoitesEnEchec("bench_windows");
  std::string dossier = Installation();

  TFParametre* recherche = nullptr;
  double index = Mesurer(
      5,
      [&] {
        delete recherche;
        recherche = new TFParametre(nullptr);
      },
      [&] { recherche->IndexerFichiers(dossier + "Kalder.kqd"); });
  std::printf("index: %zu entries in %zu device types, %.1f ms\n", recherche->Index.Entrees().size(),
              recherche->Index.Types().size(), index);
  recherche->EDMotsCles->SetText("temporisation porte");
  double recherches = Mesurer(20, [] {}, [&] { recherche->Chercher(); });
  std::printf("search: %s, %.2f ms\n", recherche->LbResultat->Caption().c_str(), recherches);
  delete recherche;

  // A controller whose name gives no version: 64 floors.
  TKalder* racine = CreerNoeud<TKalder>(nullptr);
  racine->Repertoire = dossier;
  racine->Identifications.Add("VEXA=vexa64.kqd");
  TKalder::TrierIdentifications(racine->Identifications);
  auto* noeud = CreerNoeud<TNoeud>(racine, racine, "VEXA-V01", 0);
  racine->AjouterEnfant(noeud);
  TFAscenseur* fenetre = nullptr;
  double ascenseur = Mesurer(
      3,
      [&] {
        delete fenetre;
        fenetre = nullptr;
      },
      [&] {
        fenetre = new TFAscenseur(nullptr);
        fenetre->Ouvrir(noeud);
      });
  std::printf("lift window: %d floors, %zu bound controls, %.1f ms\n", fenetre->Modele.NiveauMax + 1,
              fenetre->Liees.size(), ascenseur);
  delete fenetre;
  delete racine;
  std::filesystem::remove_all(dossier);
  if (BoiteOuverte()) return 1;
  std::printf("index_ms=%.1f search_ms=%.2f lift_window_ms=%.1f\n", index, recherches, ascenseur);
  return 0;
}
