#pragma once
// The program over a real line: the main window started as the automation
// server ("-Embedding"), a device written from the protocol at the far end of
// a pseudo-terminal on COM7 (or the test's own line), and real time.
// Commands go in as the bus brings them; windows open as the user opens
// them from the tree.
#include <memory>
#include <string>
#include <vector>

#include "core/Registres.h"
#include "platform/tapi/TapiModem.h"
#include "shell/FPrincipales.h"
#include "shell/KalderServers.h"
#include "tests/core/AppareilSurLigne.h"
#include "tests/support/EventLoop.h"
#include "tests/support/ProgrammeEssai.h"
#include "tests/support/Reponses.h"

class ProgrammeSurLigne : public ProgrammeEssai {
protected:
  static constexpr const char* kOrve = "Orve-V02 16/01/2003";

  // The device's line is COMn; the modem lines are configured before any
  // root reads them, and the parameter history is on with `historique`.
  explicit ProgrammeSurLigne(int com = 7, const std::vector<TModemLineConfig>& modems = {}, bool historique = false)
      : ProgrammeEssai(TComPortTable()), com_(com) {
    reponse = mrOk;
    for (const TModemLineConfig& m : modems) WriteModemLine(m);
    if (historique) {
      TRegistry registre;
      registre.OpenKey(CLE_KALDER, true);
      registre.WriteInteger("Historique", 1);
    }
    NouvelAppareil();
    Demarrer({"-Embedding"}, "");
    fenetre->LireResultat();
    serveur = std::make_unique<TKalderServer>(fenetre);
  }
  ~ProgrammeSurLigne() override {
    serveur.reset();
    delete fenetre;
    fenetre = nullptr;
  }

  void NouvelAppareil(const std::string& identite = kOrve) {
    appareil.reset();
    appareil = std::make_unique<AppareilSurLigne>(dossier + "Kalder.kqd", com_, identite);
  }

  // Sends the line as the bus does and gathers the replies until `finales`
  // final ones (".", "!" or "?" first) have come.
  std::string Envoyer(const std::string& ligne, int finales = 1, int delaiMs = 20000) {
    Commande(ligne);
    return Attendre(finales, delaiMs);
  }
  // The automation object's two members, as the test's client reaches them.
  virtual void Commande(const std::string& ligne) { serveur->SetCommande(ligne); }
  virtual std::string Resultat() { return serveur->GetResultat(); }
  // Gathers the replies until `finales` final ones have come.
  std::string Attendre(int finales = 1, int delaiMs = 20000) {
    std::string tout;
    ProcessEventsUntil(
        [&] {
          std::string r = Resultat();
          if (!r.empty()) tout += (tout.empty() ? "" : "\r") + r;
          return Finales(tout).size() >= size_t(finales);
        },
        delaiMs);
    return tout;
  }
  // The last reply line.
  static std::string Derniere(const std::string& reponses) {
    size_t cr = reponses.rfind('\r');
    return cr == std::string::npos ? reponses : reponses.substr(cr + 1);
  }
  void Ouvrir() {
    std::string r = Envoyer("Ouvre COM7");
    ASSERT_EQ(Derniere(r), ".Ouvre COM7") << r;
    ASSERT_TRUE(fenetre->FKalder->Connecte()) << r;
  }

  int com_;
  std::unique_ptr<AppareilSurLigne> appareil;
  std::unique_ptr<TKalderServer> serveur;
};

