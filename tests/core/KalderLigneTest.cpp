// The root on a real line: a pseudo-terminal with a simulated device at the
// far end, through the port component, its threads and the event loop.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/Noeud.h"
#include "core/Pages.h"
#include "platform/rtl/Files.h"
#include "tests/core/AppareilSurLigne.h"
#include "tests/support/EventLoop.h"
#include "tests/support/Installation.h"
#include "platform/win/Timers.h"

TEST(RacineSurLigne, DetectsReadsAndWritesOverASerialLine) {
  std::string dossier = UserDataFolder() + "/installation/";
  CopierInstallation(dossier);

  std::unique_ptr<TKalder> racine(CreerNoeud<TKalder>(nullptr));
  racine->NomFichierConfig = dossier + "Kalder.kqd";
  AppareilSurLigne appareil(racine.get(), 7, "Orve-V02 16/01/2003");
  int connexions = 0;
  racine->OnConnection = [&](TComponent*) { ++connexions; };

  ASSERT_TRUE(racine->Connecter()) << racine->Erreurs.Text();
  ASSERT_TRUE(ProcessEventsUntil([&] { return connexions == 1; }, 10000));
  ASSERT_EQ(racine->NbEnfants(), 1);
  auto* orve = dynamic_cast<TNoeud*>(racine->Enfant(0));
  ASSERT_NE(orve, nullptr);
  EXPECT_EQ(orve->TypeNoeud, "Orve");
  EXPECT_EQ(racine->BaudPort(), 9600);

  auto lirePage = [&] {
    TPage* page = orve->Page(1);
    TResultatRequete statut = reDétruit;
    auto* lecture = new TRequeteLecture(nullptr, orve, page->PremierBit, page->DernierBit + 7,
                                        [&](TCustomNoeud*, TRequete* r) { statut = r->Statut; });
    orve->AjouterRequete(lecture);
    EXPECT_TRUE(ProcessEventsUntil([&] { return statut != reDétruit; }, 10000));
    LibererRequete(lecture);
    return statut;
  };
  ASSERT_EQ(lirePage(), reAucune);
  EXPECT_EQ(orve->LireAffichage("Identifiant"), "ORVE0001");

  orve->EcrireTexte("NbNiveaux", "12");
  TResultatRequete ecrit = reDétruit;
  TPage* page = orve->Page(1);
  auto* ecriture = new TRequeteEcriture(nullptr, orve, page->PremierBit, page->DernierBit + 7, true,
                                        [&](TCustomNoeud*, TRequete* r) { ecrit = r->Statut; });
  orve->AjouterRequete(ecriture);
  ASSERT_TRUE(ProcessEventsUntil([&] { return ecrit != reDétruit; }, 10000));
  EXPECT_EQ(ecrit, reAucune);
  LibererRequete(ecriture);
  page->Lecture[0] = 0;
  ASSERT_EQ(lirePage(), reAucune);
  EXPECT_EQ(orve->LireTexte("NbNiveaux"), "12");

  EXPECT_TRUE(racine->Deconnecter());
  EXPECT_FALSE(racine->PortOuvert());
  EXPECT_EQ(connexions, 1);
}

namespace {

// A root on the sample installation, and a device from the protocol on its line.
struct Session {
  explicit Session(const std::string& identite = "Orve-V02 16/01/2003") {
    CopierInstallation(dossier);
    racine.reset(CreerNoeud<TKalder>(nullptr));
    creee = TimerClockMs();
    racine->NomFichierConfig = dossier + "Kalder.kqd";
    appareil = std::make_unique<AppareilSurLigne>(racine.get(), 7, identite);
    racine->OnConnection = [this](TComponent*) { ++connexions; };
  }
  ~Session() {
    if (racine) racine->Deconnecter();
  }

  // Connects at `phase` ms after one of the root's ticks, and waits for the end of detection.
  bool Connecter(int phase = 0) {
    int avant = connexions;
    int64_t depuis = (TimerClockMs() - creee) / 100 * 100 + 100 + phase;
    ProcessEventsUntil([&] { return TimerClockMs() - creee >= depuis; }, 1000);
    return racine->Connecter() && ProcessEventsUntil([&] { return connexions > avant; }, 15000);
  }
  TNoeud* Appareil() const { return racine->NbEnfants() ? dynamic_cast<TNoeud*>(racine->Enfant(0)) : nullptr; }

  // Reads `nombre` bytes from a byte address; the status, and the bytes the node now holds.
  TResultatRequete Lire(int adresse, std::string& octets, int nombre = 2) {
    TNoeud* noeud = Appareil();
    TPage* page = noeud->Page(noeud->NbPages() - 1);  // the parameters
    size_t position = size_t(adresse * 8 - page->PremierBit) / 8;
    page->Lecture.replace(position, size_t(nombre), size_t(nombre), '\xEE');  // what was there before proves nothing
    auto* lecture = new TRequeteLecture(nullptr, noeud, adresse * 8, adresse * 8 + 8 * nombre - 1, nullptr);
    TResultatRequete statut = Attendre(lecture);
    octets = page->Lecture.substr(position, size_t(nombre));
    return statut;
  }
  // Queues the request on the device's node and waits for its end; the
  // status, and in Rendus the bytes it gave its caller. The request is released.
  TResultatRequete Attendre(TRequete* requete) {
    TResultatRequete statut = reDétruit;
    requete->OnTerminee = [&](TCustomNoeud*, TRequete* r) {
      statut = r->Statut;
      Rendus = r->ReponseBinaire();
    };
    Appareil()->AjouterRequete(requete);
    EXPECT_TRUE(ProcessEventsUntil([&] { return statut != reDétruit; }, 15000));
    LibererRequete(requete);
    return statut;
  }

  std::string dossier = UserDataFolder() + "/installation/";
  std::unique_ptr<TKalder> racine;
  int64_t creee = 0;
  std::unique_ptr<AppareilSurLigne> appareil;
  int connexions = 0;
  std::string Rendus;
};

// Addresses of the parameter page with bytes of their own: a value read
// from another address shows.
constexpr int kAdresses[] = {0x30, 0x32, 0x34, 0x36, 0x38, 0x3A};
void Marquer(AppareilSurLigne& a) {
  for (int adresse : kAdresses) {
    a.SetOctet(adresse, uint8_t(adresse));
    a.SetOctet(adresse + 1, uint8_t(0xC0 + adresse));
  }
}
std::string Attendu(int adresse) { return {char(adresse), char(0xC0 + adresse)}; }

}  // namespace

TEST(RacineSurLigne, ADeviceThatAnswersLateNeverGivesAnotherAddressesValue) {
  struct Cas {
    int retardMs;  // 150: within the time-out; 350: after it
    int phase;     // where, between two ticks, the connection starts
    bool detecte;  // the device is found at 9600 baud
  } cas[] = {{150, 10, true}, {150, 40, true}, {150, 70, true}, {150, 95, true}, {350, 30, false}, {350, 80, false}};
  for (const Cas& c : cas) {
    SCOPED_TRACE("retard " + std::to_string(c.retardMs) + " phase " + std::to_string(c.phase));
    Session s;
    Marquer(*s.appareil);
    if (!c.detecte) {
      // Found first, then slow: every answer comes after its time-out.
      ASSERT_TRUE(s.Connecter(c.phase));
      s.appareil->RetardMs = c.retardMs;
    } else {
      s.appareil->RetardMs = c.retardMs;
      ASSERT_TRUE(s.Connecter(c.phase));
    }
    ASSERT_NE(s.Appareil(), nullptr);
    EXPECT_EQ(s.Appareil()->Nom, "Orve-V02 16/01/2003");
    // A read may fail on a busy machine; one that succeeds has the device's bytes.
    // Late answers fail slowly: fewer reads tell as much.
    int lectures = c.detecte ? 2 * int(std::size(kAdresses)) : 4;
    bool unBon = false;
    for (int i = 0; i < lectures; ++i) {
      int adresse = kAdresses[size_t(i) % std::size(kAdresses)];
      std::string octets;
      if (s.Lire(adresse, octets) != reAucune) continue;
      unBon = true;
      EXPECT_EQ(octets, Attendu(adresse)) << adresse;
    }
    if (c.detecte) {
      EXPECT_TRUE(unBon);
    }
  }
}

TEST(RacineSurLigne, WhatWaitsInTheLineIsNeverTakenForTheIdentity) {
  enum Origine { avantOuverture, reponseEnVol };
  for (Origine origine : {avantOuverture, reponseEnVol}) {
    SCOPED_TRACE(origine == avantOuverture ? "left in the line" : "answer in flight at the close");
    Session s;
    if (origine == avantOuverture) {
      s.appareil->LaisserDansLaLigne("\x02" "4950\x03");
    } else {
      ASSERT_TRUE(s.Connecter());
      // A read leaves, and the line is closed before the slow answer comes back.
      s.appareil->RetardMs = 150;
      int trames = s.appareil->Trames;
      auto* lecture = new TRequeteLecture(nullptr, s.Appareil(), 0x30 * 8, 0x30 * 8 + 15, nullptr);
      s.Appareil()->AjouterRequete(lecture);
      ASSERT_TRUE(ProcessEventsUntil([&] { return s.appareil->Trames > trames; }));
      int reponses = s.appareil->Reponses;
      ASSERT_TRUE(s.racine->Deconnecter());
      LibererRequete(lecture);
      ASSERT_TRUE(ProcessEventsUntil([&] { return s.appareil->Reponses > reponses; }));
      s.appareil->RetardMs = 0;
    }
    ASSERT_TRUE(s.Connecter());
    ASSERT_NE(s.Appareil(), nullptr);
    EXPECT_EQ(s.Appareil()->Nom, "Orve-V02 16/01/2003");
    EXPECT_EQ(s.racine->Erreurs.Text(), "");
  }
}

TEST(RacineSurLigne, AnswersInSingleBytesAreWhole) {
  Session s;
  Marquer(*s.appareil);
  s.appareil->OctetParOctet = true;
  ASSERT_TRUE(s.Connecter());
  for (int adresse : kAdresses) {
    std::string octets;
    EXPECT_EQ(s.Lire(adresse, octets), reAucune);
    EXPECT_EQ(octets, Attendu(adresse));
  }
}


// A line without a checksum that loses one character of an answer: whichever
// digit goes, the answer to a 1-, 2- or 16-byte read is damaged, never a
// value. The frame goes out again, and a second damaged answer is the
// request's error.
TEST(RacineSurLigne, AnAnswerThatLostADigitIsNeverAValue) {
  std::vector<std::string> envoyees;
  Session s;
  ASSERT_TRUE(s.Connecter());
  ASSERT_NE(s.Appareil(), nullptr);
  s.Appareil()->Abonner(Evenements({evEmission}), &envoyees,
                        [&](TCustomNoeud*, TEvenementNoeud, const std::string& trame) { envoyees.push_back(trame); });
  for (int octets : {1, 2, 16}) {
    for (int perdu = 0; perdu < 2 * octets; ++perdu) {
      SCOPED_TRACE(std::to_string(octets) + " bytes, digit " + std::to_string(perdu) + " lost");
      s.appareil->CaracterePerdu = perdu;
      envoyees.clear();
      TResultatRequete statut;
      if (octets == 1) {
        auto* releve = new TRequete(nullptr, "\x02" "4001\x03", nullptr);  // a station's relays and inputs
        releve->NbOctetsAttendus = 1;
        statut = s.Attendre(releve);
      } else {
        std::string stockes;
        statut = s.Lire(0x30, stockes, octets);
        EXPECT_EQ(stockes, std::string(size_t(octets), '\xEE')) << "a value was stored";
      }
      EXPECT_EQ(s.Rendus, "") << "a value was returned";
      EXPECT_EQ(statut, reFormat);
      ASSERT_EQ(envoyees.size(), 2u);
      EXPECT_EQ(envoyees[1], envoyees[0]);
    }
  }
}
