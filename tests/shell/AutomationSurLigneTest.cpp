// The program driven by automation over a real line.
#include <gtest/gtest.h>

#include <string>

#include "tests/shell/ProgrammeSurLigne.h"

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
