// The core's two hot paths: loading a large definition file, and one read
// exchange through a three-level node tree.
#include <benchmark/benchmark.h>

#include <memory>

#include "core/Kalder.h"
#include "core/Noeud.h"
#include "core/Pages.h"
#include "core/Utils.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Text.h"

namespace {

std::string Dossier() {
  static std::string dossier = [] {
    std::string d = "/tmp/kalder-bench-" + std::to_string(getpid()) + "/";
    ForceDirectories(d);
    return d;
  }();
  return dossier;
}

// 50 pages of 256 bytes, 10,000 variables of every base, 20 value lists.
std::string FichierGenere() {
  std::string chemin = Dossier() + "grand.kqd";
  if (FileExists(chemin)) return chemin;
  std::string t = "[Kalder]\nTexte=Banc\n\n[Pages]\n";
  for (int p = 0; p < 50; ++p)
    t += "P" + IntToStr(p) + "=" + IntToHex(p * 256, 4) + "," + IntToHex(p * 256 + 255, 4) + ",R+W\n";
  t += "\n[Variables]\n";
  const char* formes[] = {",8,D(###.# bar)", ",16,H", ",8,B(a,b,c,d,e,f,g,h)", ",32,S", ",16,T", ",8,D(@L"};
  for (int v = 0; v < 10000; ++v) {
    int octet = (v * 128) / 100;  // spread over the 50 pages
    std::string forme = formes[v % 6];
    if (v % 6 == 5) forme += IntToStr(v % 20) + ")";
    t += IntToHex(octet, 4) + "=V" + IntToStr(v) + forme + "\n";
  }
  for (int l = 0; l < 20; ++l) {
    t += "\n[@L" + IntToStr(l) + "]\n";
    for (int i = 0; i < 10; ++i) t += IntToStr(i) + "=Libellé " + IntToStr(i) + "\n";
  }
  WriteFileAtomic(chemin, t);
  return chemin;
}

void ChargementDefinitions(benchmark::State& state) {
  std::string chemin = FichierGenere();
  auto* racine = CreerNoeud<TKalder>(nullptr);
  racine->Repertoire = Dossier();
  racine->Identifications.Add("GRAND=grand.kqd");
  for (auto _ : state) {
    auto* noeud = CreerNoeud<TNoeud>(nullptr, racine, "GRAND", 0);
    benchmark::DoNotOptimize(noeud->NbVariables());
    delete noeud;
  }
  delete racine;
}
BENCHMARK(ChargementDefinitions)->Unit(benchmark::kMillisecond);

// What any loader must do at least: read the file, cut lines and fields.
void LectureSeule(benchmark::State& state) {
  std::string chemin = FichierGenere();
  for (auto _ : state) {
    std::string texte = *ReadFileBytes(chemin);
    size_t champs = 0;
    for (const std::string& ligne : SplitString(texte, '\n')) {
      size_t egal = ligne.find('=');
      if (egal == std::string::npos) continue;
      champs += SplitString(ligne.substr(egal + 1), ',').size();
    }
    benchmark::DoNotOptimize(champs);
  }
}
BENCHMARK(LectureSeule)->Unit(benchmark::kMillisecond);

// A root whose device answers at once: the answer is handed in right after
// the frame leaves.
class RacineImmediate : public TKalder {
public:
  RacineImmediate() : TKalder(nullptr) {}
  bool Emettre(TCustomNoeud* source, const std::string& trame) override {
    if (!TKalder::Emettre(source, trame)) return false;
    aRepondre = true;
    return true;
  }
  bool aRepondre = false;
};

void EchangeLecture(benchmark::State& state) {
  auto* racine = CreerNoeud<RacineImmediate>();
  auto* interface_ = CreerNoeud<TCustomNoeud>(racine, racine, "Interface", 0);
  racine->AjouterEnfant(interface_);
  auto* noeud = CreerNoeud<TNoeud>(racine, interface_, "Module", 1);
  interface_->AjouterEnfant(noeud);
  noeud->Pages.push_back(new TPage(noeud, "P", 0, 0xFF * 8, DROIT_R | DROIT_W));
  const std::string reponse = "\x02" "12AB\x03";
  int64_t terminees = 0;
  auto fin = [&](TCustomNoeud*, TRequete* r) {
    ++terminees;
    LibererRequete(r);
  };
  for (auto _ : state) {
    // A request per exchange, released by its completion, as the windows do.
    noeud->AjouterRequete(new TRequeteLecture(nullptr, noeud, 0x10 * 8, 0x11 * 8 + 7, fin));
    if (!racine->aRepondre) break;
    racine->aRepondre = false;
    racine->Recevoir(racine, nullptr, reponse, 0);
  }
  if (terminees != int64_t(state.iterations())) state.SkipWithError("exchanges did not complete");
  state.SetItemsProcessed(terminees);
  delete racine;
}
BENCHMARK(EchangeLecture);

}  // namespace

BENCHMARK_MAIN();
