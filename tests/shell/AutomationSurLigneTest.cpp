// The program driven by automation over a real line.
#include <gtest/gtest.h>

#include <string>

#include "platform/rtl/Files.h"
#include "tests/shell/ProgrammeSurLigne.h"
#include "ui/FAbouts.h"

namespace {

class AutomationSurLigne : public ProgrammeSurLigne {};

}  // namespace

TEST_F(AutomationSurLigne, ALostLineIsNamedAndALaterOuvreWorks) {
  Ouvrir();
  EXPECT_EQ(Derniere(Envoyer("LitParametres 0,NbNiveaux")).rfind(".LitParametres NbNiveaux=", 0), 0u);
  appareil->Debrancher();
  // The grid's polling meets the loss.
  ASSERT_TRUE(ProcessEventsUntil([&] { return !fenetre->FKalder->Actif(); }, 10000));
  std::string r = serveur->GetResultat();
  EXPECT_EQ(r, ";COM7 : liaison perdue");
  EXPECT_EQ(Envoyer("LitParametres 0,NbNiveaux"), "!LitParametres");
  EXPECT_NE(fenetre->Memo->Lines().Text().find("COM7 : liaison perdue"), std::string::npos);

  NouvelAppareil();
  Ouvrir();
  EXPECT_EQ(Derniere(Envoyer("LitParametres 0,NbNiveaux")).rfind(".LitParametres NbNiveaux=", 0), 0u);
  EXPECT_TRUE(boites.empty());
}

TEST_F(AutomationSurLigne, ALineLostUnderAPendingCommandFailsIt) {
  struct Cas {
    bool ouvert;
    std::string ligne;
    std::string reponses;
  } cas[] = {
      {false, "Ouvre COM7", ";COM7 : liaison perdue\r!Ouvre"},
      {true, "LitParametres 0,NbNiveaux", ";COM7 : liaison perdue\r!LitParametres"},
      {true, "EcritParametres 0,NbNiveaux:5", ";COM7 : liaison perdue\r!EcritParametres"},
      {true, "LitVersFichier 0,Parametres," + dossier + "p.txt", ";COM7 : liaison perdue\r!LitVersFichier"},
  };
  for (const Cas& c : cas) {
    NouvelAppareil();
    if (c.ouvert) Ouvrir();
    // Silent, so that the command is still waiting when the line goes.
    appareil->Muet = true;
    serveur->SetCommande(c.ligne);
    ASSERT_TRUE(
        ProcessEventsUntil([&] { return appareil->Trames > 0 && !fenetre->FCommandeEnCours.empty(); }, 10000));
    appareil->ligne.CloseMaster();
    EXPECT_EQ(Envoyer("Version", 2), c.reponses + "\r.Version " + VersionCourte()) << c.ligne;
    EXPECT_FALSE(fenetre->FKalder->Actif()) << c.ligne;
  }
  EXPECT_TRUE(boites.empty());
  EXPECT_FALSE(FileExists(dossier + "p.txt"));
}

TEST_F(AutomationSurLigne, AFailedWriteOpensNoDialogAndLaterCommandsAreAnswered) {
  Ouvrir();
  appareil->Muet = true;
  EXPECT_EQ(Derniere(Envoyer("LitParametres 0,NbNiveaux")), "!LitParametres");
  EXPECT_EQ(Derniere(Envoyer("EcritParametres 0,NbNiveaux:12")), "!EcritParametres");
  appareil->SetOctet(0, 9);
  appareil->Muet = false;
  // The write answered as failed never reaches the device, and the next
  // reply is the device's value.
  std::string r = Envoyer("LitParametres 0,NbNiveaux");
  EXPECT_EQ(Derniere(r), ".LitParametres NbNiveaux=09 niv.") << r;
  EXPECT_EQ(appareil->Octet(0), 9);
  EXPECT_EQ(Derniere(Envoyer("Ferme")), ".Ferme");
  EXPECT_TRUE(boites.empty()) << boites.front();
}

TEST_F(AutomationSurLigne, OuvreOnASilentLineGivesUpAfterTwoRounds) {
  appareil->Muet = true;
  std::string r = Envoyer("Ouvre COM7", 1, 30000);
  EXPECT_EQ(Derniere(r), "!Ouvre") << r;
  EXPECT_NE(r.find(";COM7 : aucun appareil n'a répondu"), std::string::npos) << r;
  EXPECT_FALSE(fenetre->FKalder->Actif());
  // Eight probes: four rates, twice.
  EXPECT_EQ(appareil->Trames, 8);
  appareil->Muet = false;
  Ouvrir();
}

TEST_F(AutomationSurLigne, FermeGivesUpTheSearchOfASilentLine) {
  appareil->Muet = true;
  serveur->SetCommande("Ouvre COM7");
  ASSERT_TRUE(ProcessEventsUntil([&] { return appareil->Trames > 0; }, 10000));
  EXPECT_EQ(Envoyer("Ferme", 2, 2000), "!Ouvre\r.Ferme");
  EXPECT_FALSE(fenetre->FKalder->Actif());
  appareil->Muet = false;
  Ouvrir();
}

TEST_F(AutomationSurLigne, EachWriteIsAnsweredWithTheValueWritten) {
  Ouvrir();
  appareil->RetardMs = 20;
  for (int valeur = 1; valeur <= 15; ++valeur) {
    std::string texte = (valeur < 10 ? "0" : "") + std::to_string(valeur);
    std::string r = Envoyer("EcritParametres 0,NbNiveaux:" + texte);
    EXPECT_EQ(Derniere(r), ".EcritParametres NbNiveaux=" + texte + " niv.") << r;
    EXPECT_EQ(appareil->Octet(0), valeur);
  }
}

TEST_F(AutomationSurLigne, ReadsOfAdjacentRowsAnswerOnlyWhatWasReadWhole) {
  appareil->SetValeur(0xF806, 1111176237, 4);  // Departs
  appareil->SetValeur(0xF80A, 12345, 2);       // Heures
  Ouvrir();
  appareil->RetardMs = 20;
  std::string r = Envoyer("LitParametres 0,Vitesse,Departs,Heures");
  EXPECT_NE(r.find(",Departs=1111176237 dep.,Heures=12345 h"), std::string::npos) << r;
}

TEST_F(AutomationSurLigne, ItemsThatBringAValueOfTheirOwnAreRefused) {
  Ouvrir();
  struct Cas {
    std::string ligne;
    std::string reponse;
  } cas[] = {
      {"EcritParametres 0,NbNiveaux=7", ";Parametre invalide: NbNiveaux=7\r!EcritParametres"},
      {"EcritParametres 0,NbNiveaux:4,TempsPorte=3", ";Parametre invalide: TempsPorte=3\r!EcritParametres"},
      {"LitParametres 0,NbNiveaux=7", ";Parametre invalide: NbNiveaux=7\r!LitParametres"},
  };
  uint8_t avant = appareil->Octet(0);
  for (const Cas& c : cas) EXPECT_EQ(Envoyer(c.ligne), c.reponse) << c.ligne;
  EXPECT_EQ(appareil->Octet(0), avant);  // nothing written
}

// A bit ("Gong", bit 1 of Options at 0006) takes "0" or "1": another text
// is answered with the reason and a failure, and the device keeps its byte.
TEST_F(AutomationSurLigne, ABitTakesZeroOrOneAndAnotherTextFailsTheCommand) {
  appareil->SetOctet(6, 0x80);
  Ouvrir();
  for (const std::string texte : {"abc", "2"})
    EXPECT_EQ(Envoyer("EcritParametres 0,Gong:" + texte),
              ";'" + texte + "' : un bit ne vaut que 0 ou 1\r!EcritParametres");
  EXPECT_EQ(appareil->Octet(6), 0x80);
  EXPECT_EQ(Derniere(Envoyer("EcritParametres 0,Gong: 1")), ".EcritParametres Gong=1");
  EXPECT_EQ(appareil->Octet(6), 0x82);
  EXPECT_TRUE(boites.empty()) << boites.front();
}

// A write sends whole bytes: writing one bit ("Gong", bit 1 of Options at
// 0006) or a 4-bit variable (Temporisation, at 0020) first reads the byte,
// so that its other bits go back to the device as the device has them.
TEST_F(AutomationSurLigne, AWriteOfABitOrAShortVariableKeepsTheRestOfItsByte) {
  appareil->SetOctet(6, 0x80);
  appareil->SetOctet(0x20, 0x50);
  Ouvrir();
  EXPECT_EQ(Derniere(Envoyer("EcritParametres 0,Gong:1")), ".EcritParametres Gong=1");
  EXPECT_EQ(appareil->Octet(6), 0x82);
  EXPECT_EQ(Derniere(Envoyer("EcritParametres 0,Temporisation:3")), ".EcritParametres Temporisation=3");
  EXPECT_EQ(appareil->Octet(0x20), 0x53);
}

TEST_F(AutomationSurLigne, AValueIsAnsweredOnlyFromAReadMadeForTheCommand) {
  Ouvrir();
  appareil->RetardMs = 20;
  ASSERT_EQ(Derniere(Envoyer("LitParametres 0,NbNiveaux,TempsPorte")),
            ".LitParametres NbNiveaux=08 niv.,TempsPorte=005.0 s");
  struct Cas {
    bool muet;
    uint8_t niveaux;
    std::string ligne;
    std::string reponse;
  } cas[] = {
      // Changed on the device since the grid last read it.
      {false, 9, "LitParametres 0,NbNiveaux,TempsPorte", ".LitParametres NbNiveaux=09 niv.,TempsPorte=005.0 s"},
      {false, 10, "EcritParametres 0,NbNiveaux", ".EcritParametres NbNiveaux=10 niv."},
      // Silent since: what the grid shows is no answer.
      {true, 11, "LitParametres 0,NbNiveaux", "!LitParametres"},
      {true, 11, "EcritParametres 0,TempsPorte", "!EcritParametres"},
      {false, 12, "LitParametres 0,NbNiveaux", ".LitParametres NbNiveaux=12 niv."},
  };
  for (const Cas& c : cas) {
    appareil->Muet = c.muet;
    appareil->SetOctet(0, c.niveaux);
    EXPECT_EQ(Derniere(Envoyer(c.ligne)), c.reponse) << c.ligne;
  }
}
