#include "shell/KalderServers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/Noeud.h"
#include "core/SimulateursBus.h"
#include "core/Traductions.h"
#include "platform/comm/ComPorts.h"
#include "platform/forms/Dialogs.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Text.h"
#include "platform/tapi/TapiModem.h"
#include "platform/win/Messages.h"
#include "platform/win/Registry.h"
#include "platform/win/Timers.h"
#include "shell/Arbres.h"
#include "shell/FAutomations.h"
#include "ui/FAbouts.h"
#include "shell/FPreferences.h"
#include "shell/FPrincipales.h"
#include "supervision/FSuperviseurs.h"
#include "supervision/SuperviseurSeries.h"
#include "windows/FGrilles.h"
#include "windows/FMotDePasses.h"
#include "core/Registres.h"
#include "tests/support/ProgrammeEssai.h"

namespace {

// The main window started as the automation server ("-Embedding") on the
// sample installation, COM1 and COM10 that cannot be opened, the simulated
// board on the line, and a fake clock.
class Automation : public ProgrammeEssai {
protected:
  ~Automation() override {
    serveur_.reset();
    delete fenetre;
    fenetre = nullptr;
    RetirerClasseFiche("TFGrille");
    DefinirExecuteurGrille(nullptr);
  }

  void Demarrer(const std::string& simulation = "Orve-V02 16/01/2003") {
    ProgrammeEssai::Demarrer({"-Embedding"}, simulation);
    fenetre->LireResultat();
  }

  // Sends the lines the way the bus does, lets time pass so that they are
  // carried out, and returns what a client would then read.
  std::string Envoyer(const std::vector<std::string>& lignes) {
    for (const std::string& l : lignes) serveur().SetCommande(l);
    for (int fait = 0; fait < 300; fait += 10) {
      horloge.Advance(10);
      DispatchPostedMessages();
    }
    return serveur().GetResultat();
  }
  std::string Envoyer(const std::string& ligne) { return Envoyer(std::vector<std::string>{ligne}); }
  // Sends the lines at once, as a script that does not wait, and lets time
  // pass until `finales` final replies (".", "!" or "?" first) have come.
  std::string EnvoyerJusquAuBout(const std::vector<std::string>& lignes, int finales) {
    std::string tout = Envoyer(lignes);
    auto nombreFinales = [&] {
      int n = 0;
      for (const std::string& l : SplitString(tout, '\r'))
        n += !l.empty() && std::string(".!?").find(l[0]) != std::string::npos;
      return n;
    };
    for (int i = 0; i < 200 && nombreFinales() < finales; ++i) {
      std::string r = Envoyer(std::vector<std::string>{});
      if (!r.empty()) tout += (tout.empty() ? "" : "\r") + r;
    }
    return tout;
  }

  TKalderServer& serveur() {
    if (!serveur_) serveur_ = std::make_unique<TKalderServer>(fenetre);
    return *serveur_;
  }

  TFakeClock horloge;
  std::unique_ptr<TKalderServer> serveur_;
};

}  // namespace

TEST_F(Automation, EachCommandWhileDisconnectedGivesItsReply) {
  Demarrer();
  const std::string version = ".Version " + VersionCourte();
  struct Cas {
    std::string ligne;
    std::string reponse;
  };
  const std::vector<Cas> cas = {
      {"ChargeNumero 0123456789", ".ChargeNumero"},
      {"chargecode  4602 ", ".ChargeCode"},
      {"ouvre ?", ";COM1\r;COM10\r.Ouvre"},
      {"OUVRE   ?", ";COM1\r;COM10\r.Ouvre"},
      // A name that is no device: no connection with the previous choice.
      {"Ouvre COM7", "!Ouvre"},
      {"Version", version},
      {"versionXYZ", version},
      {"Montre", ".Montre"},
      {"Cache", ".Cache"},
      {"Ferme", ".Ferme"},
      // No grid nor supervision window for that address.
      {"LitVersFichier 0,Parametres,/tmp/x.txt", "!LitVersFichier"},
      {"EcritParametres 2.1,0F818:FF", "!EcritParametres"},
      {"LitParametres 0,0F913", "!LitParametres"},
      {"Superviseur 0", "!Superviseur"},
      // Shorter than every keyword, or none at all.
      {"Ouvr", "?Ouvr"},
      {"Bonjour le monde", "?Bonjour le monde"},
      {"", "?"},
  };
  for (const Cas& c : cas) {
    EXPECT_EQ(Envoyer(c.ligne), c.reponse) << c.ligne;
    EXPECT_FALSE(fenetre->FKalder->Actif()) << c.ligne;
  }
  EXPECT_EQ(fenetre->FNumero, "0123456789");
  EXPECT_EQ(fenetre->FCodeAcces, "4602");
}

TEST_F(Automation, LinesSentBeforeTheRepliesAreReadRunInTurnAndAreReadOnce) {
  Demarrer();
  EXPECT_EQ(Envoyer({"ChargeNumero 111", "Bidule", "ChargeNumero 222"}), ".ChargeNumero\r?Bidule\r.ChargeNumero");
  EXPECT_EQ(fenetre->FNumero, "222");
  EXPECT_EQ(serveur().GetResultat(), "");
}

TEST_F(Automation, LinesSentTogetherRunEachAfterTheFinalReplyOfTheOneBefore) {
  Demarrer();
  const std::string trouve = ";Trouve 0:Orve-V02 16/01/2003\r";
  struct Cas {
    std::vector<std::string> lignes;
    std::string reponses;
  } cas[] = {
      // The scan goes on after "Ouvre" returns: what follows waits for its end.
      {{"Ouvre COM1", "Version"}, trouve + ".Ouvre COM1\r.Version " + VersionCourte()},
      {{"Ouvre COM1", "Ouvre COM1"}, trouve + ".Ouvre COM1\r.Ferme"},
      // Except "Ferme", which gives up the connection being made wherever it
      // waits; the lines before it are answered in turn.
      {{"Ferme", "Ouvre COM1", "ferme"}, ".Ferme\r!Ouvre\r.Ferme"},
      {{"Ouvre COM1", "Version", "Ferme"}, "!Ouvre\r.Version " + VersionCourte() + "\r.Ferme"},
      {{"Ouvre COM1", "LitParametres 9.9,NbNiveaux", "Ferme"}, "!Ouvre\r!LitParametres\r.Ferme"},
      // Each grid command is read or written before the next one starts.
      {{"Ouvre COM1", "EcritParametres 0,NbNiveaux:5", "LitParametres 0,NbNiveaux", "EcritParametres 0,NbNiveaux:7",
        "LitParametres 0,NbNiveaux"},
       trouve +
           ".Ouvre COM1\r.EcritParametres NbNiveaux=05 niv.\r.LitParametres NbNiveaux=05 niv.\r"
           ".EcritParametres NbNiveaux=07 niv.\r.LitParametres NbNiveaux=07 niv."},
  };
  for (const Cas& c : cas) {
    EXPECT_EQ(EnvoyerJusquAuBout(c.lignes, int(c.lignes.size())), c.reponses) << c.lignes[0] << ", " << c.lignes[1];
    if (fenetre->FKalder->Actif()) EXPECT_EQ(EnvoyerJusquAuBout({"Ferme"}, 1), ".Ferme");
    EXPECT_FALSE(fenetre->FKalder->Actif());
  }
  EXPECT_TRUE(boites.empty());
}

TEST_F(Automation, ACallThatFailsWhileDiallingIsAnsweredOnce) {
  WriteModemLine({"Modem essai", "/nonexistent/ttyM", ""});
  Demarrer("");
  std::string r = EnvoyerJusquAuBout({"ChargeNumero 0123456789", "Ouvre Modem essai", "Version"}, 3);
  // Its end says it: the failure to connect adds no second final reply,
  // which the next command would take for its own.
  EXPECT_NE(r.find(";ltapiCallFinish\r!Ouvre\r"), std::string::npos) << r;
  EXPECT_EQ(r.find("!Ouvre"), r.rfind("!Ouvre")) << r;
  EXPECT_EQ(r.substr(r.rfind('\r') + 1), ".Version " + VersionCourte()) << r;
  EXPECT_FALSE(fenetre->FKalder->Actif());
  EXPECT_TRUE(boites.empty());
}

TEST_F(Automation, OuvreScansReportsTheDevicesAndOuvreAgainOrFermeStops) {
  Demarrer();
  std::string r = Envoyer("ouvre com1");
  ASSERT_TRUE(fenetre->FKalder->Connecte()) << r;
  EXPECT_EQ(fenetre->Devices->Items()[fenetre->Devices->ItemIndex()], "COM1");
  EXPECT_EQ(r.rfind(".ouvre com1"), r.size() - std::string(".ouvre com1").size()) << r;
  EXPECT_NE(r.find(";Trouve "), std::string::npos) << r;
  EXPECT_TRUE(boites.empty());

  // Again with the device while connected: the button stops the line.
  EXPECT_EQ(Envoyer("Ouvre COM1"), ".Ferme");
  EXPECT_FALSE(fenetre->FKalder->Actif());

  Envoyer("Ouvre");  // the current choice
  ASSERT_TRUE(fenetre->FKalder->Connecte());
  EXPECT_EQ(Envoyer("Ferme"), ".Ferme");
  EXPECT_FALSE(fenetre->FKalder->Actif());

  // Connected by the button, not by a command: no earlier line is repeated.
  EXPECT_EQ(Envoyer("Version"), ".Version " + VersionCourte());
  fenetre->Bouton->Click();
  EXPECT_EQ(EnvoyerJusquAuBout({}, 1), ";Trouve 0:Orve-V02 16/01/2003\r.");
}

TEST_F(Automation, AScanThatFindsNothingFails) {
  Demarrer("");
  EXPECT_EQ(Envoyer("Ouvre COM1"), "!Ouvre");
  EXPECT_FALSE(fenetre->FKalder->Connecte());
  EXPECT_TRUE(boites.empty());
}

TEST_F(Automation, GridCommandsGoWholeToTheGridWindowOfTheAddress) {
  Demarrer();
  std::vector<std::string> recues;
  EnregistrerClasseFiche("TFGrille", [](TComponent* owner, const std::string&) { return new TForm(owner); });
  DefinirExecuteurGrille([&](TForm* grille, const std::string& ligne) {
    EXPECT_NE(grille, nullptr);
    recues.push_back(ligne);
    fenetre->EnvoyerReponse(";lu");
    fenetre->EnvoyerReponse(".LitParametres");
  });
  std::string r = Envoyer("Ouvre COM1");
  ASSERT_TRUE(fenetre->FKalder->Connecte());
  // The board's address, from its ";Trouve" line.
  size_t t = r.find(";Trouve ");
  ASSERT_NE(t, std::string::npos) << r;
  std::string adresse = r.substr(t + 8, r.find(':', t) - t - 8);

  EXPECT_EQ(Envoyer("litparametres " + adresse + " ,0F913,CODASC"), ";lu\r.LitParametres");
  EXPECT_EQ(recues, (std::vector<std::string>{"litparametres " + adresse + " ,0F913,CODASC"}));
  EXPECT_EQ(Envoyer("LitParametres 9.9,0F913"), "!LitParametres");
  EXPECT_EQ(recues.size(), 1u);
  EXPECT_EQ(fenetre->FCommandeEnCours, "");
}

TEST_F(Automation, ReplyLinesStayOneLineEachAndAMissedCallSaysWhy) {
  Demarrer();
  fenetre->EnvoyerReponse(";ErreurSysteme : port\r\nferme");
  fenetre->EnvoyerReponse(".Ouvre");
  EXPECT_EQ(fenetre->LireResultat(), ";ErreurSysteme : port  ferme\r.Ouvre");

  // The dialled unit was not found: an information line, then the end of
  // the pending command.
  fenetre->FKalder->IdentiteAttendue = "QEL7";
  fenetre->FCommandeEnCours = "Ouvre";
  fenetre->SurTapiLog(fenetre->FKalder, ltapiCallFinish);
  std::string r = fenetre->LireResultat();
  EXPECT_EQ(r.substr(0, 17), ";ltapiCallFinish\r") << r;
  EXPECT_NE(r.find("\r;Impossible de trouver le QEL QEL7"), std::string::npos) << r;
  EXPECT_EQ(r.substr(r.size() - 7), "\r!Ouvre") << r;
  EXPECT_EQ(fenetre->FCommandeEnCours, "");
}

TEST_F(Automation, TheTestConsoleSendsTheScriptOrTheLastLineAndShowsTheReplies) {
  Demarrer();
  auto* console = new TFAutomation(fenetre, fenetre);
  EXPECT_EQ(FAutomation, console);
  EXPECT_TRUE(console->Visible());
  EXPECT_FALSE(console->Memo->WordWrap());

  console->Memo->OnDblClick(console->Memo);  // "Cache"
  console->Memo->OnDblClick(console->Memo);  // "ChargeNumero ..."
  Envoyer(std::vector<std::string>{});
  EXPECT_EQ(console->Memo->Lines().Text(), "Cache\nChargeNumero 0123456789\n.Cache\n.ChargeNumero\n");
  EXPECT_EQ(fenetre->FNumero, "0123456789");

  console->Memo->Lines().Add("Version");
  char entree = '\r';
  console->Memo->OnKeyPress(console->Memo, entree);
  Envoyer(std::vector<std::string>{});
  EXPECT_EQ(console->Memo->Lines()[console->Memo->Lines().Count() - 1], ".Version " + VersionCourte());

  // The whole script, then nothing more.
  for (int i = 0; i < 20; ++i) console->LigneSuivante();
  EXPECT_EQ(console->FScript, "");
  EXPECT_EQ(console->Memo->Lines()[console->Memo->Lines().Count() - 1], "Ferme");

  console->Close();
  Envoyer(std::vector<std::string>{});
  EXPECT_EQ(FAutomation, nullptr);
  // Replies wait in the buffer again with the console gone.
  EXPECT_EQ(Envoyer("Version"), ".Version " + VersionCourte());
}

TEST_F(Automation, AGridCommandNeedsTheDevicesAccessCode) {
  Demarrer("ZRW-V01");
  ASSERT_NE(EnvoyerJusquAuBout({"Ouvre COM1"}, 1).find(".Ouvre COM1"), std::string::npos);
  auto* appareil = dynamic_cast<TNoeud*>(fenetre->FKalder->Enfant(0));
  ASSERT_NE(appareil, nullptr);
  const std::string code = appareil->Identification;
  ASSERT_FALSE(code.empty());
  const std::string refus = ";Code d'acces non valide\r!LitParametres";
  struct Cas {
    std::string code;
    std::vector<std::string> lignes;
    std::string reponses;  // the start of them
  } cas[] = {
      {"", {"LitParametres 0,Etage"}, refus},
      {"0" + code, {"LitParametres 0,Etage"}, refus},
      // The code a script loads is for the next call on a telephone line.
      {"", {"ChargeCode " + code, "LitParametres 0,Etage"}, ".ChargeCode\r" + refus},
      {code, {"LitParametres 0,Etage"}, ".LitParametres Etage=Niv"},
      {"rovtiz", {"LitParametres 0,Etage"}, ".LitParametres Etage=Niv"},
  };
  for (const Cas& c : cas) {
    DefinirCodeAcces(c.code);
    std::string r = EnvoyerJusquAuBout(c.lignes, int(c.lignes.size()));
    EXPECT_EQ(r.substr(0, c.reponses.size()), c.reponses) << c.code << ": " << r;
  }
  DefinirCodeAcces("");
  EXPECT_TRUE(boites.empty());
}

TEST_F(Automation, SuperviseurOpensTheSupervisionOfTheLiftAtThatAddress) {
  Demarrer(TSimuAscenseur::MODELE);
  std::string r = Envoyer("Ouvre COM1");
  ASSERT_TRUE(fenetre->FKalder->Connecte()) << r;
  size_t t = r.find(";Trouve ");
  ASSERT_NE(t, std::string::npos) << r;
  std::string adresse = r.substr(t + 8, r.find(':', t) - t - 8);

  EXPECT_EQ(Envoyer("Superviseur " + adresse), ".Superviseur");
  TFSuperviseur* superviseur = nullptr;
  for (int i = 0; i < ScreenFormCount(); ++i)
    if (auto* f = dynamic_cast<TFSuperviseur*>(ScreenForms(i))) superviseur = f;
  ASSERT_NE(superviseur, nullptr);
  ASSERT_NE(superviseur->Superviseur, nullptr);
  EXPECT_EQ(superviseur->Superviseur->NbAscenseurs(), 1);
  EXPECT_FALSE(superviseur->Visible());  // hidden with the main window
  EXPECT_EQ(Envoyer("Superviseur 9"), "!Superviseur");
}

TEST_F(Automation, GridCommandsReachEachDeviceOfABusTree) {
  Demarrer("TK208:3");
  // The bus scan takes a while: time passes until the final reply.
  auto jusquAuBout = [&](const std::string& ligne) { return EnvoyerJusquAuBout({ligne}, 1); };
  ASSERT_NE(jusquAuBout("Ouvre COM1").find(".Ouvre COM1"), std::string::npos);
  // Each command to another device closes the grid it leaves and opens its own.
  struct Cas {
    std::string ligne;
    std::string reponse;
  } cas[] = {
      {"LitParametres 0,DelaiJeton", ".LitParametres DelaiJeton=040 ms"},
      {"LitParametres 0.1.1,NiveauHaut", ".LitParametres NiveauHaut=7"},
      {"EcritParametres 0.1.1,NiveauHaut:5", ".EcritParametres NiveauHaut=5"},
      {"LitParametres 0.2.1,NiveauHaut", ".LitParametres NiveauHaut=7"},
      {"EcritParametres 0,DelaiJeton:60", ".EcritParametres DelaiJeton=060 ms"},
      {"LitParametres 0.1.1,NiveauHaut", ".LitParametres NiveauHaut=5"},
  };
  for (const Cas& c : cas) {
    EXPECT_EQ(jusquAuBout(c.ligne), c.reponse) << c.ligne;
    int grilles = 0;
    for (int i = 0; i < fenetre->ComponentCount(); ++i) grilles += dynamic_cast<TFGrille*>(fenetre->Component(i)) != nullptr;
    EXPECT_EQ(grilles, 1) << c.ligne;
  }
}
