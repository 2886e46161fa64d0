// The program driven by automation over a modem call: an AT modem on a
// pseudo-terminal (COM7) with a device behind it, real time, and the
// commands sent by gdbus over a session bus of the test's own. A call that
// drops is told at once; a script can always hang up.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "tests/shell/ProgrammeSurLigne.h"
#include "tests/support/BusPrive.h"
#include "tests/support/ClientGdbus.h"
#include "tests/support/ModemAT.h"
#include "tests/support/Processus.h"
#include "ui/FAbouts.h"
#include "windows/FGrilles.h"

namespace {

// The bus comes before the program, which is its server.
struct AvecBus {
  TBusPrive bus;
};

class ModemSurLigne : private AvecBus, public ProgrammeSurLigne {
protected:
  static constexpr const char* kModem = "Modem Essai";

  // The device's own line is COM8, which nothing opens: it answers through the modem.
  ModemSurLigne() : ProgrammeSurLigne(8, {{kModem, "COM7", ""}}) {
    EXPECT_TRUE(serveur->Demarrer());
    NouveauModem();
    EXPECT_EQ(Envoyer("ChargeNumero 0476123456"), ".ChargeNumero");
  }
  ~ModemSurLigne() override { modem.reset(); }

  void NouveauModem() {
    modem.reset();
    ligneModem.reset();  // before the new one names COM7
    ligneModem = std::make_unique<TPtyLine>(7);
    modem = std::make_unique<TModemAT>(*ligneModem);
    modem->Distant = [this](std::string& donnees) { return appareil->Traiter(donnees); };
  }
  void Appeler() {
    std::string r = Envoyer(std::string("Ouvre ") + kModem);
    ASSERT_EQ(Derniere(r), std::string(".Ouvre ") + kModem) << r;
    ASSERT_TRUE(fenetre->FKalder->Connecte()) << r;
  }
  void Commande(const std::string& ligne) override { EXPECT_TRUE(client.Commande(ligne)) << ligne; }
  std::string Resultat() override { return client.Resultat(); }
  bool GrilleOuverte() const {
    for (int i = 0; i < ScreenFormCount(); ++i)
      if (dynamic_cast<TFGrille*>(ScreenForms(i))) return true;
    return false;
  }
  static int64_t Depuis(std::chrono::steady_clock::time_point debut) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - debut).count();
  }

  TClientGdbus client;
  std::unique_ptr<TPtyLine> ligneModem;
  std::unique_ptr<TModemAT> modem;
};

TEST_F(ModemSurLigne, ACallThatDropsIsToldAtOnceAndTheNextOuvreWorks) {
  struct Cas {
    bool ouvert;
    bool debranche;  // the modem goes, rather than the far end hanging up
    std::string ligne;
    std::string finale;
  } cas[] = {
      {true, false, "LitParametres 0,NbNiveaux", "!LitParametres"},
      {true, true, "LitParametres 0,NbNiveaux", "!LitParametres"},
      // The far end silent: the scan is still going on.
      {false, false, std::string("Ouvre ") + kModem, "!Ouvre"},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.ligne + (c.debranche ? ", modem pulled" : ", NO CARRIER"));
    if (c.ouvert) {
      Appeler();
      ASSERT_EQ(Derniere(Envoyer("LitParametres 0,NbNiveaux")).rfind(".LitParametres NbNiveaux=", 0), 0u);
    }
    // Silent, so that the command is still waiting when the call drops.
    appareil->Muet = true;
    int trames = appareil->Trames;
    Commande(c.ligne);
    ASSERT_TRUE(ProcessEventsUntil(
        [&] { return appareil->Trames > trames && !fenetre->FCommandeEnCours.empty(); }, 10000));
    size_t avant = modem->Commandes().size();
    auto debut = std::chrono::steady_clock::now();
    if (c.debranche) modem->Debrancher();
    else modem->PerdreLaPorteuse();
    std::string r = Attendre(1, 10000);
    EXPECT_LT(Depuis(debut), 2000) << r;
    EXPECT_EQ(Derniere(r), c.finale) << r;
    EXPECT_NE(r.find(";ltapiDrop\r;ltapiCallFinish"), std::string::npos) << r;
    EXPECT_FALSE(fenetre->FKalder->Actif());
    EXPECT_FALSE(GrilleOuverte());
    EXPECT_NE(fenetre->Memo->Lines().Text().find("Appel abandonné"), std::string::npos);
    if (c.debranche) {
      NouveauModem();
    } else {
      // The modem on hook is told ATH on a clean line, never the escape.
      std::vector<std::string> apres = modem->Commandes();
      apres.erase(apres.begin(), apres.begin() + std::ptrdiff_t(avant));
      ASSERT_FALSE(apres.empty());
      EXPECT_EQ(apres.back(), "ATH");
      EXPECT_EQ(std::count(apres.begin(), apres.end(), "+++"), 0);
    }
    appareil->Muet = false;
    Appeler();
    ASSERT_EQ(Derniere(Envoyer("Ferme")), ".Ferme");
  }
  EXPECT_TRUE(boites.empty());
}

// A modem manager or a second terminal on the modem: the call is refused
// as a serial line in use is, and goes through once the modem is free.
TEST_F(ModemSurLigne, AModemHeldByAnotherProgramIsRefusedUntilItIsFree) {
  TAutreDetenteur autre(ligneModem->SlavePath());
  ASSERT_TRUE(autre.Tient());
  std::string r = Envoyer(std::string("Ouvre ") + kModem);
  EXPECT_EQ(Finales(r), std::vector<std::string>{"!Ouvre"}) << r;
  EXPECT_NE(r.find(";ltapiCallFinish"), std::string::npos) << r;
  EXPECT_FALSE(fenetre->FKalder->Actif());
  EXPECT_TRUE(modem->Commandes().empty());
  EXPECT_NE(fenetre->Memo->Lines().Text().find(ligneModem->SlavePath() + " est utilisé par un autre programme"),
            std::string::npos)
      << fenetre->Memo->Lines().Text();
  autre.Liberer();
  Appeler();
  ASSERT_EQ(Derniere(Envoyer("Ferme")), ".Ferme");
  EXPECT_TRUE(boites.empty());
}

TEST_F(ModemSurLigne, FermeHangsUpAScanWhereverItWaits) {
  appareil->Muet = true;
  Commande(std::string("Ouvre ") + kModem);
  ASSERT_TRUE(ProcessEventsUntil([&] { return appareil->Trames > 0; }, 10000));
  Commande("Version");
  Commande("Ferme");
  auto debut = std::chrono::steady_clock::now();
  std::string r = Attendre(3, 10000);
  EXPECT_LT(Depuis(debut), 5000) << r;
  EXPECT_EQ(Finales(r), (std::vector<std::string>{"!Ouvre", ".Version " + VersionCourte(), ".Ferme"})) << r;
  EXPECT_FALSE(fenetre->FKalder->Actif());
  EXPECT_EQ(modem->Commandes().back(), "ATH");
  appareil->Muet = false;
  Appeler();
}

TEST_F(ModemSurLigne, AScanThatHearsNothingGivesUpAfterTwoRoundsAndHangsUp) {
  appareil->Muet = true;
  std::string r = Envoyer(std::string("Ouvre ") + kModem, 1, 30000);
  EXPECT_NE(r.find(std::string(";") + kModem + " : aucun appareil n'a répondu"), std::string::npos) << r;
  EXPECT_EQ(Derniere(r), "!Ouvre") << r;
  EXPECT_NE(r.find(";ltapiCallFinish"), std::string::npos) << r;
  EXPECT_FALSE(fenetre->FKalder->Actif());
  // Two rounds of the plain and the enveloped probe.
  EXPECT_EQ(appareil->Trames, 4);
  EXPECT_EQ(modem->Commandes().back(), "ATH");
  appareil->Muet = false;
  Appeler();
}

}  // namespace
