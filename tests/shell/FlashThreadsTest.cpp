/*
 * Runs the flash-programming thread against a simulated board on a numbered port and checks its
 * outcome. Each test writes an Intel HEX file, then Lancer starts a TFlashThread on a state object
 * and a log that it shares with the test. Attendre joins the thread before anything is checked.
 * The state gives the phase reached, the error text and the progress counters, and the log's last
 * line gives the verdict. Each failing case gets a fresh board and a fresh state, so no result
 * carries over.
 */
#include "shell/FlashThreads.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "platform/rtl/Files.h"
#include "platform/rtl/StringLists.h"
#include "shell/FichiersHex.h"
#include "tests/support/CarteNec.h"

namespace {

constexpr int kPort = 41;

// An Intel HEX record.
std::string Record(int adresse, int type, const std::string& octets) {
  const char* chiffres = "0123456789ABCDEF";
  // A record holds the byte count, the address high and low, the type, then the data.
  std::string tout = std::string(1, char(octets.size())) + char(adresse >> 8) + char(adresse & 0xFF) + char(type) + octets;
  int somme = 0;
  std::string ligne = ":";
  for (char c : tout) {
    ligne += chiffres[uint8_t(c) >> 4];
    ligne += chiffres[uint8_t(c) & 15];
    somme += uint8_t(c);
  }
  // The checksum is the two's complement of the byte sum. The outer % 256 turns 0x100 into 0 when
  // the sum is already a multiple of 256. For example, the end record's sum of 1 gives FF.
  int cs = (0x100 - somme % 256) % 256;
  return ligne + chiffres[cs >> 4] + chiffres[cs & 15] + "\r\n";
}

struct Programmation : testing::Test {
  Programmation() { ForceDirectories(UserDataFolder()); }

  // Bytes at 0x0000 and at 0x0F00..0x0F05: the last byte to program is 0x0F05.
  void Fichier() {
    std::string debut, fin;
    for (int i = 0; i < 16; ++i) debut += char(i * 3);
    for (int i = 0; i < 6; ++i) fin += char(0x50 + i);
    // A type 4 record with two zero bytes sets the upper address to 0, and type 1 ends the file.
    texte = Record(0, 4, std::string(2, '\0')) + Record(0x0000, 0, debut) + Record(0x0F00, 0, fin) +
            Record(0, 1, "");
    ecrire(texte);
  }
  void ecrire(const std::string& contenu) { WriteFileAtomic(nom, contenu); }

  void Lancer(int port = kPort) {
    // The port goes into the shared state before the thread starts, since the thread reads it from
    // there.
    etat->PortCom = port;
    fil = std::make_unique<TFlashThread>(etat, nom, &log);
    fil->Start();
  }
  void Attendre() { fil->Join(); }
  // Returns an empty string when nothing has been logged yet.
  std::string Derniere() const { return log.Count() ? log[log.Count() - 1] : ""; }

  std::string nom = UserDataFolder() + "/carte.hex";
  std::string texte;
  std::shared_ptr<TEtatFlashNec> etat = std::make_shared<TEtatFlashNec>();
  TStringList log;
  std::unique_ptr<TFlashThread> fil;
};

}  // namespace

TEST_F(Programmation, TheBoardReceivesTheImageUpToItsLastUsedByteInWholeFrames) {
  TCarteNec carte(kPort);
  Fichier();
  Lancer();
  Attendre();
  EXPECT_EQ(etat->Etat.load(), flTermine) << etat->Erreur;
  std::string image;
  LireTexteHex(texte, image);
  // The last used byte, 0x0F05, lies in the 16th frame of 256 bytes (0x0F00 to 0x0FFF), so 4096
  // bytes are sent in whole frames.
  EXPECT_EQ(carte.Recu(), image.substr(0, 16 * 256));
  EXPECT_EQ(carte.Commandes(), (std::vector<uint8_t>{TCarteNec::RESET, TCarteNec::FREQUENCE, TCarteNec::VITESSE,
                                                      TCarteNec::RESET, TCarteNec::SIGNATURE, TCarteNec::VERSION,
                                                      TCarteNec::SOMME, TCarteNec::EFFACEMENT,
                                                      TCarteNec::PROGRAMMATION}));
  EXPECT_EQ(etat->Total.load(), 0x0F05);
  EXPECT_EQ(etat->Offset.load(), 16 * 256);
  ASSERT_GE(log.Count(), 5);
  EXPECT_EQ(log[0], "COM41");
  EXPECT_EQ(log[1], "Fichier: " + nom);
  // "E:" lines log bytes sent and "R:" lines log bytes received, each byte in brackets as hex.
  EXPECT_EQ(log[2], "E:[00][00][00][01][01][00][FF][03]");
  EXPECT_EQ(log[3], "R:[02][01][06][F9][03]");
  EXPECT_EQ(Derniere(), "**** TERMINE ****");
}

TEST_F(Programmation, CancellingDuringTheEraseStopsAtTheNextPoll) {
  TCarteNec carte(kPort);
  carte.RetenirEffacement();
  Fichier();
  Lancer();
  // Polls for up to about 20 seconds until the board holds its erase open.
  for (int i = 0; i < 20000 && !carte.EffacementEnCours(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_TRUE(carte.EffacementEnCours());
  EXPECT_EQ(etat->Etat.load(), flEffacement);
  // Cancelling means writing flAnnule into the shared state from the test's thread. The worker
  // thread picks it up at its next poll, and the board never receives data.
  etat->Etat = flAnnule;
  Attendre();
  EXPECT_EQ(etat->Etat.load(), flAnnule);
  EXPECT_EQ(Derniere(), "**** INTERROMPU ****");
  EXPECT_TRUE(carte.Recu().empty());
}

TEST_F(Programmation, EachFaultOfTheBoardEndsInAFlashErrorWithItsReason) {
  using P = TCarteNec::TPanne;
  struct Cas {
    const char* nom;
    std::function<void(TCarteNec&)> panne;
    std::string raison;
  } cas[] = {
      {"silent at reset", [](TCarteNec& c) { c.PanneCommande(TCarteNec::RESET, P::Muette); }, "(reset)"},
      {"wrong frequency answer", [](TCarteNec& c) { c.PanneCommande(TCarteNec::FREQUENCE, P::MauvaiseReponse); },
       "(fréquence)"},
      {"silent at the second reset", [](TCarteNec& c) { c.PanneCommande(TCarteNec::RESET, P::Muette, 2); },
       "(reset)"},
      {"wrong version answer", [](TCarteNec& c) { c.PanneCommande(TCarteNec::VERSION, P::MauvaiseReponse); },
       "(version)"},
      {"programming refused",
       [](TCarteNec& c) { c.PanneCommande(TCarteNec::PROGRAMMATION, P::MauvaiseReponse); }, "(programmation)"},
      {"first frame refused", [](TCarteNec& c) { c.PanneDonnees(0, P::MauvaiseReponse); }, "(données à 0000)"},
      {"silent at the third frame", [](TCarteNec& c) { c.PanneDonnees(2, P::Muette); }, "(données à 0200)"},
      {"hung up at the erase", [](TCarteNec& c) { c.PanneCommande(TCarteNec::EFFACEMENT, P::Raccroche); },
       "La liaison avec la carte est perdue"},
      {"hung up at a frame", [](TCarteNec& c) { c.PanneDonnees(5, P::Raccroche); },
       "La liaison avec la carte est perdue"},
  };
  Fichier();
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    TCarteNec carte(kPort);
    c.panne(carte);
    // A fresh state and an empty log keep one case's outcome from leaking into the next.
    etat = std::make_shared<TEtatFlashNec>();
    log.Clear();
    Lancer();
    Attendre();
    EXPECT_EQ(etat->Etat.load(), flErreurFlash);
    EXPECT_FALSE(etat->Erreur.empty());
    EXPECT_NE(etat->Erreur.find(c.raison), std::string::npos) << etat->Erreur;
    EXPECT_EQ(Derniere(), "**** ERREUR FLASH ****");
  }
}

TEST_F(Programmation, APortThatCannotBeHadEndsInAFlashErrorWithThePortsMessage) {
  Fichier();
  Lancer(0);
  Attendre();
  EXPECT_EQ(etat->Etat.load(), flErreurFlash);
  EXPECT_FALSE(etat->Erreur.empty());

  // KALDER_COM42 points port 42 at a path that does not exist. The variable is removed after the
  // join so later tests do not see it.
  setenv("KALDER_COM42", "/dev/kalder-absent", 1);
  etat = std::make_shared<TEtatFlashNec>();
  Lancer(42);
  Attendre();
  unsetenv("KALDER_COM42");
  EXPECT_EQ(etat->Etat.load(), flErreurFlash);
  EXPECT_FALSE(etat->Erreur.empty());
  EXPECT_EQ(Derniere(), "**** ERREUR FLASH ****");
}

TEST_F(Programmation, AFileThatCannotBeProgrammedNeverReachesTheBoard) {
  struct Cas {
    const char* contenu;
    std::string raison;
  } cas[] = {
      {nullptr, "Le fichier ne peut pas être lu"},
      {":00000001FF\r\n", "Aucune donnée à programmer"},
      {":0400100001020304E3\r\n:00000001FF\r\n", "Somme de contrôle fausse (ligne 1)"},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.raison);
    TCarteNec carte(kPort);
    // Deletes the previous case's file. A null content leaves it missing, which makes the file
    // unreadable.
    std::remove(nom.c_str());
    if (c.contenu) ecrire(c.contenu);
    etat = std::make_shared<TEtatFlashNec>();
    Lancer();
    Attendre();
    EXPECT_EQ(etat->Etat.load(), flErreurFichier);
    EXPECT_EQ(etat->Erreur, c.raison);
    EXPECT_TRUE(carte.Commandes().empty());
    EXPECT_EQ(Derniere(), "**** ERREUR FICHIER ****");
  }
}
