// Long captures: 16 curves of 300,000 samples (ten minutes of a fast line).
//  - a capture file written and read again, against reading the same file
//    and splitting its lines and values (the least any reader must do);
//  - one full repaint of the chart at 1280 x 800;
//  - decoding the capture stream.
// The last line: cpc_ratio=<r> repaint_ms=<m> decode_mbs=<d>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/SansEcran.h"
#include "platform/chart/Chart.h"
#include "platform/forms/Forms.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/IniFiles.h"
#include "windows/DecodageCapture.h"
#include "windows/FichiersCapture.h"

namespace {

// 16 curves of 300,000 samples make 4,800,000 samples, each of which becomes two bytes of the
// decoding stream further down.
constexpr int kCourbes = 16;
constexpr int kEchantillons = 300000;

double Maintenant() {
  using namespace std::chrono;
  // Milliseconds since the steady clock's epoch; only the difference of two readings means
  // anything.
  return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

// The best of a few runs: what the code costs, not what the machine's
// neighbours cost.
template <class F>
double Mesurer(int fois, F f) {
  // Any real run is shorter, so the first one always replaces this; with fois at 0 it would come
  // back as 1e300.
  double meilleur = 1e300;
  for (int i = 0; i < fois; ++i) {
    double debut = Maintenant();
    f();
    meilleur = std::min(meilleur, Maintenant() - debut);
  }
  return meilleur;
}

TCapture Generer() {
  TCapture c;
  c.Titre = "Essai de levage";
  // A fixed seed, so each run writes, paints and decodes the same samples.
  uint32_t graine = 12345;
  for (int j = 0; j < kCourbes; ++j) {
    TCourbeCapture k;
    k.Titre = "Mesure " + std::to_string(j);
    k.Unite = "V";
    k.UniteTemps = "s";
    k.Cadence = 480;
    k.Zero = 8192;
    k.Ratio = 100;
    k.Bruts.reserve(kEchantillons);
    for (int i = 0; i < kEchantillons; ++i) {
      // A linear congruential step; uint32_t arithmetic wraps modulo 2^32.
      graine = graine * 1103515245 + 12345;
      // graine >> 20 leaves 12 bits (0 to 4095), and the modulo keeps each raw value in 0 to
      // 16383, the 14 bits the stream splits into two 7-bit halves.
      k.Bruts.push_back(double((i * (j + 1) + (graine >> 20)) % 16384));
    }
    c.Courbes.push_back(std::move(k));
  }
  return c;
}

}  // namespace

int main(int argc, char** argv) {
  PlateformeSansEcran();
  InitializeApplication(argc, argv);
  TCapture capture = Generer();
  // A folder of its own, not the user's: gone at the end.
  std::string dossier =
      (std::filesystem::temp_directory_path() / ("kalder-bench-curves-" + std::to_string(getpid()))).string();
  ForceDirectories(dossier);
  std::string fichier = dossier + "/courbes.cpc";

  // Capture file.
  double ecriture = Mesurer(5, [&] {
    TAtomicFile f(fichier);
    // The file is written piece by piece through the callback, and Commit makes it appear under
    // its name.
    EcrireCpc(capture, [&](std::string_view morceau) { f.Write(morceau); });
    f.Commit();
  });
  size_t lus = 0;
  double lecture = Mesurer(5, [&] {
    TMemIniFile ini(fichier);
    // Only the first curve's count is checked against kEchantillons below.
    lus = LireCpc(ini).Courbes[0].Bruts.size();
  });
  size_t champs = 0;
  double decoupe = Mesurer(5, [&] {
    std::string texte = *ReadFileBytes(fichier);
    std::vector<std::string> lignes;
    size_t p = 0;
    while (p < texte.size()) {
      size_t q = texte.find('\n', p);
      // A last line without a newline still ends at the end of the text.
      if (q == std::string::npos) q = texte.size();
      lignes.emplace_back(texte, p, q - p);
      p = q + 1;
    }
    champs = 0;
    for (const std::string& l : lignes) {
      // On a line without '=', find gives npos and adding 1 wraps to 0, so the whole line is cut
      // into fields.
      size_t debut = l.find('=') + 1;
      for (size_t v = debut; v <= l.size(); ++v)
        if (v == l.size() || l[v] == ',') {
          std::string champ(l, debut, v - debut);
          // Empty fields (",," or a trailing comma) are not counted.
          champs += !champ.empty();
          debut = v + 1;
        }
    }
  });
  if (lus != size_t(kEchantillons)) {
    std::fprintf(stderr, "bench_curves: %zu samples read back\n", lus);
    return 1;
  }
  // Reading and writing together against splitting alone: write 300 ms and read 200 ms against a
  // 100 ms split give 5.00.
  double ratio = (ecriture + lecture) / decoupe;
  std::printf("cpc: %d x %d samples, %.1f MB; write %.0f ms, read %.0f ms, split only %.0f ms (%zu fields)\n",
              kCourbes, kEchantillons, double(std::filesystem::file_size(fichier)) / 1e6, ecriture, lecture, decoupe, champs);

  // Repaint.
  TForm forme(nullptr);
  forme.SetBounds(0, 0, 1280, 800);
  auto* chart = new TChart(&forme);
  chart->SetParent(&forme);
  chart->SetAlign(alClient);
  for (const TCourbeCapture& c : capture.Courbes) {
    auto* s = new TFastLineSeries(&forme);
    std::vector<double> x(c.Bruts.size()), y(c.Bruts.size());
    for (size_t k = 0; k < c.Bruts.size(); ++k) {
      x[k] = c.X(k);
      y[k] = c.Y(k);
    }
    s->SetValues(std::move(x), std::move(y));
    s->SetTitle(c.Titre);
    chart->AddSeries(s);
  }
  // A first paint outside the timing, so the work a first paint does is not in the best of five.
  chart->Picture();
  double repeint = Mesurer(5, [&] {
    chart->Changed();
    chart->Picture();
  });
  std::printf("repaint: 1280 x 800, %d curves of %d points: %.1f ms\n", kCourbes, kEchantillons, repeint);

  // Stream decoding.
  std::string flux;
  flux.reserve(size_t(kEchantillons) * kCourbes * 2);
  for (int i = 0; i < kEchantillons; ++i)
    for (int j = 0; j < kCourbes; ++j) {
      int v = int(capture.Courbes[size_t(j)].Bruts[size_t(i)]);
      // The high 7 bits come first, with 0x80 set only on channel 0 to mark the start of a row; v
      // = 1000 gives 0x87 then 0x68 on channel 0.
      flux += char((v >> 7) | (j == 0 ? 0x80 : 0));
      flux += char(v & 0x7F);
    }
  double decodage = Mesurer(3, [&] {
    TDecodeurCapture d(kCourbes);
    // 4096 is a multiple of 32 bytes (16 channels of 2 bytes), so each chunk holds whole rows.
    for (size_t p = 0; p < flux.size(); p += 4096) d.Decoder(std::string_view(flux).substr(p, 4096));
    if (d.Canal(kCourbes - 1).size() != size_t(kEchantillons)) std::abort();
  });
  // decodage is in milliseconds, hence the division by 1000 to get MB per second.
  double mbs = double(flux.size()) / 1e6 / (decodage / 1000);
  std::printf("decode: %.1f MB in %.1f ms\n", double(flux.size()) / 1e6, decodage);
  std::filesystem::remove_all(dossier);
  std::printf("cpc_ratio=%.2f repaint_ms=%.1f decode_mbs=%.0f\n", ratio, repeint, mbs);
  return 0;
}
