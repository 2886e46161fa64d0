// Program entry. The main window is not built yet: for now the program
// connects to the line given (or to the simulated installation), lists what
// it finds and the parameters of each device, and ends.
//
//   kalder [/DEVICE:COMn] [/SIMULATION:name] [/COUNTRY:xx]
#include <QCoreApplication>
#include <clocale>
#include <cstdio>
#include <string>
#include <vector>

#include "core/Kalder.h"
#include "core/Noeud.h"
#include "core/Pages.h"
#include "core/Simulateurs.h"
#include "core/Traductions.h"
#include "link/LinkProbe.h"
#include "link/LinkUtils.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Text.h"
#include "platform/win/Registry.h"
#include "shell/Registres.h"

namespace {

std::string Option(const std::vector<std::string>& arguments, const std::string& cle) {
  std::string valeur;
  for (const std::string& a : arguments)
    if (StartsText(cle, a)) valeur = a.substr(cle.size());
  return valeur;
}

// Waits for a condition while the line and its timers run, at most `ms`.
bool Attendre(const std::function<bool()>& condition, int ms) {
  uint64_t fin = LinkTimeGetTime() + uint64_t(ms);
  while (!condition() && LinkTimeGetTime() < fin)
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
  return condition();
}

void Lister(TCustomNoeud* noeud, int niveau) {
  std::printf("%*s%s (adresse %d)\n", niveau * 2, "", noeud->Nom.c_str(), noeud->Adresse);
  for (int i = 0; i < noeud->NbEnfants(); ++i) Lister(noeud->Enfant(i), niveau + 1);
}

// Reads every page of the device and prints its variables.
void Parametres(TNoeud* noeud) {
  for (int p = 0; p < noeud->NbPages(); ++p) {
    TPage* page = noeud->Page(p);
    bool fini = false;
    TResultatRequete statut = reAucune;
    noeud->AjouterRequete(noeud->ClasseLecture(nullptr, noeud, page->PremierBit, page->DernierBit + 7,
                                               [&](TCustomNoeud*, TRequete* r) {
                                                 fini = true;
                                                 statut = r->Statut;
                                                 LibererRequete(r);
                                               }));
    if (!Attendre([&] { return fini; }, 30000) || statut != reAucune) {
      std::printf("  page %s: no answer\n", page->Nom.c_str());
      continue;
    }
    std::printf("  page %s\n", page->Nom.c_str());
    TStringList lignes;
    noeud->Lister(lignes, page->PremierBit, page->DernierBit, false);
    for (const std::string& l : lignes)
      if (l.find("|            |") == std::string::npos) std::printf("    %s\n", l.c_str());  // named variables only
  }
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  std::setlocale(LC_NUMERIC, "C");
  std::vector<std::string> arguments(argv + 1, argv + argc);
  InitialiserTraductions(arguments, ProgramFolder());
  LoadComPortSettings();

  std::printf("Kalder %s on %s\n", KALDER_VERSION, PlatformName().c_str());
  std::printf("Settings: %s\n", RegistryFileName(HKEY_CURRENT_USER).c_str());
  std::printf("Installation: %s\n", NomFichierLangue().c_str());

  std::string device = Option(arguments, "/DEVICE:");
  std::string simulation = Option(arguments, "/SIMULATION:");
  if (simulation.empty() && device.empty()) simulation = LireRegistre("Simulation");
  if (simulation.empty() && device.empty()) simulation = "Orve-V02 16/01/2003";

  int code = 0;
  {
    std::unique_ptr<TKalder> racine(CreerNoeud<TKalder>(nullptr));
    racine->NomFichierConfig = NomFichierLangue();
    racine->Device = device.empty() ? "COM1" : device;
    if (!simulation.empty()) {
      CreerSimulateur(racine.get(), simulation);
      std::printf("Simulation: %s\n", simulation.c_str());
    }
    racine->Abonner(Evenements({evInfo}), nullptr, [](TCustomNoeud*, TEvenementNoeud, const std::string& t) {
      std::printf("  %s\n", t.c_str());
    });
    bool connecte = false;
    racine->OnConnection = [&](TComponent*) { connecte = true; };
    std::printf("Connecting to %s...\n", racine->Device.c_str());
    if (!racine->Connecter()) {
      std::printf("Cannot connect: %s\n", racine->Erreurs.Text().c_str());
      code = 1;
    } else if (!Attendre([&] { return connecte; }, 60000)) {
      std::printf("Nothing answered on %s.\n", racine->Device.c_str());
      code = 1;
    } else {
      Lister(racine.get(), 0);
      for (const std::string& e : racine->Erreurs) std::printf("! %s\n", e.c_str());
      std::vector<TNoeud*> appareils;
      std::function<void(TCustomNoeud*)> trouver = [&](TCustomNoeud* n) {
        if (auto* a = dynamic_cast<TNoeud*>(n); a && a->NbPages() > 0) appareils.push_back(a);
        for (int i = 0; i < n->NbEnfants(); ++i) trouver(n->Enfant(i));
      };
      trouver(racine.get());
      for (TNoeud* a : appareils) {
        std::printf("%s: %s\n", a->Nom.c_str(), a->Texte.c_str());
        Parametres(a);
      }
    }
    racine->Deconnecter();
  }
  TerminerTraductions();
  return code;
}
