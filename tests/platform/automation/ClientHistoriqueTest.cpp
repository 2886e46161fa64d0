#include "platform/automation/ClientHistorique.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/BusPrive.h"

namespace {

class ClientHistorique : public testing::Test {
protected:
  TBusPrive bus;
  TFauxPair serveur{bus, HISTORIQUE_SERVICE};
};

}  // namespace

TEST_F(ClientHistorique, EachMethodSendsItsArgumentsInOrderAndReadsItsReply) {
  serveur.Script(LigneFauxPair({"RecupererParametres", "0.1", "s:0F818|x|FF\r\nVITESSE||12"}) + "\n" +
                 LigneFauxPair({"DemandeConnexion", "*", "s:QEL12:0123", "i:2"}) + "\n" +
                 LigneFauxPair({"NombreEnAttente", "0.1", "i:3"}) + "\n");
  auto s = TServeurHistorique::Creer();
  ASSERT_NE(s, nullptr);
  s->EnvoyerParametres("0.1", "0123\r\nOrve\r\nCarte\r\n000B|X|12|D8", 0);
  EXPECT_EQ(s->RecupererParametres("0.1", 2), "0F818|x|FF\r\nVITESSE||12");
  std::string numero;
  int mode = -1;
  s->DemandeConnexion(numero, mode);
  EXPECT_EQ(numero, "QEL12:0123");
  EXPECT_EQ(mode, 2);
  s->OuvrirHistorique("", 0);
  EXPECT_EQ(s->NombreEnAttente("0.1", 0), 3);
  EXPECT_EQ(serveur.Journal(), (std::vector<std::string>{
                                   LigneFauxPair({"EnvoyerParametres", "0.1", "0123\r\nOrve\r\nCarte\r\n000B|X|12|D8", "0"}),
                                   LigneFauxPair({"RecupererParametres", "0.1", "2"}),
                                   LigneFauxPair({"DemandeConnexion"}),
                                   LigneFauxPair({"OuvrirHistorique", "", "0"}),
                                   LigneFauxPair({"NombreEnAttente", "0.1", "0"}),
                               }));
}

TEST_F(ClientHistorique, AFailingALateOrAMalformedAnswerRaisesNamingTheMethod) {
  struct Cas {
    std::string reponse;
    std::string attendu;
  };
  const Cas cas[] = {
      {"!base fermée", "NombreEnAttente: base fermée"},
      {"...", "NombreEnAttente: "},
      {"s:trois", "NombreEnAttente: unexpected reply"},
  };
  auto s = TServeurHistorique::Creer();
  ASSERT_NE(s, nullptr);
  s->Delai = 300;
  for (const Cas& c : cas) {
    serveur.Script(LigneFauxPair({"NombreEnAttente", "*", c.reponse}) + "\n");
    try {
      s->NombreEnAttente("0.1", 0);
      ADD_FAILURE() << c.reponse;
    } catch (const EHistorique& e) {
      EXPECT_NE(std::string(e.what()).find(c.attendu), std::string::npos) << e.what();
    }
  }
  // The server goes on answering after a call it left unanswered.
  serveur.Script(LigneFauxPair({"NombreEnAttente", "*", "i:1"}) + "\n");
  EXPECT_EQ(s->NombreEnAttente("0.1", 0), 1);
}

TEST(ClientHistoriqueAbsent, WithoutServerOrBusThereIsNoClient) {
  {
    TBusPrive bus;
    EXPECT_EQ(TServeurHistorique::Creer(), nullptr);
  }
}

TEST(ClientHistoriqueAbsent, WithoutBusThereIsNoClient) {
  setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus", 1);
  EXPECT_EQ(TServeurHistorique::Creer(), nullptr);
}
