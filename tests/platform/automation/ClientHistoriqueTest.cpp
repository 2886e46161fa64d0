#include "platform/automation/ClientHistorique.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/BusPrive.h"
#include "tests/support/EventLoop.h"

namespace {

// How a call ended: its failure, or nothing.
struct TFinAppel {
  bool Fini = false;
  std::optional<EHistorique> Echec;
};

class ClientHistorique : public testing::Test {
protected:
  // Calls NombreEnAttente and waits for its end.
  TFinAppel Nombre(TServeurHistorique& s, int* nombre = nullptr, int delaiMs = 5000) {
    TFinAppel fin;
    s.NombreEnAttente("0.1", 0, [&](const EHistorique* e, int n) {
      fin.Fini = true;
      if (e) fin.Echec = *e;
      if (nombre) *nombre = n;
    });
    EXPECT_TRUE(ProcessEventsUntil([&] { return fin.Fini; }, delaiMs));
    return fin;
  }
  size_t Recus(const std::string& methode) {
    size_t n = 0;
    for (const std::string& l : serveur.Journal()) n += l.rfind(methode, 0) == 0;
    return n;
  }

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
  // All made at once: they go out and end in the order they were made.
  std::vector<std::string> fins;
  auto noter = [&](const char* methode, const EHistorique* e) {
    EXPECT_EQ(e, nullptr) << methode << ": " << (e ? e->what() : "");
    fins.push_back(methode);
  };
  std::string texte, numero;
  int mode = -1, nombre = -1;
  s->EnvoyerParametres("0.1", "0123\r\nOrve\r\nCarte\r\n000B|X|12|D8", 0,
                       [&](const EHistorique* e) { noter("EnvoyerParametres", e); });
  s->RecupererParametres("0.1", 2, [&](const EHistorique* e, const std::string& t) {
    noter("RecupererParametres", e);
    texte = t;
  });
  s->DemandeConnexion([&](const EHistorique* e, const std::string& n, int m) {
    noter("DemandeConnexion", e);
    numero = n;
    mode = m;
  });
  s->OuvrirHistorique("", 0, [&](const EHistorique* e) { noter("OuvrirHistorique", e); });
  s->NombreEnAttente("0.1", 0, [&](const EHistorique* e, int n) {
    noter("NombreEnAttente", e);
    nombre = n;
  });
  EXPECT_TRUE(fins.empty());  // nothing ends before the event loop runs
  ASSERT_TRUE(ProcessEventsUntil([&] { return fins.size() == 5; }));
  EXPECT_EQ(fins, (std::vector<std::string>{"EnvoyerParametres", "RecupererParametres", "DemandeConnexion",
                                            "OuvrirHistorique", "NombreEnAttente"}));
  EXPECT_EQ(texte, "0F818|x|FF\r\nVITESSE||12");
  EXPECT_EQ(numero, "QEL12:0123");
  EXPECT_EQ(mode, 2);
  EXPECT_EQ(nombre, 3);
  EXPECT_FALSE(s->Occupe());
  EXPECT_EQ(serveur.Journal(), (std::vector<std::string>{
                                   LigneFauxPair({"EnvoyerParametres", "0.1", "0123\r\nOrve\r\nCarte\r\n000B|X|12|D8", "0"}),
                                   LigneFauxPair({"RecupererParametres", "0.1", "2"}),
                                   LigneFauxPair({"DemandeConnexion"}),
                                   LigneFauxPair({"OuvrirHistorique", "", "0"}),
                                   LigneFauxPair({"NombreEnAttente", "0.1", "0"}),
                               }));
}

TEST_F(ClientHistorique, AFailureIsSaidInFrenchWithWhatTheServerSaidAsOneDetailLine) {
  struct Cas {
    std::string reponse;
    TEchecHistorique nature;
    std::string message, detail;
  };
  const Cas cas[] = {
      {"!base fermée", TEchecHistorique::Erreur, "Le programme d'historique a signalé une erreur (NombreEnAttente)",
       "base fermée"},
      // A peer's stack trace: its last line says what went wrong.
      {"!Traceback (most recent call last):\n  File \"h.py\", line 3, in NombreEnAttente\nKeyError: '0.1'",
       TEchecHistorique::Erreur, "Le programme d'historique a signalé une erreur (NombreEnAttente)", "KeyError: '0.1'"},
      {"...", TEchecHistorique::SansReponse, "Le programme d'historique ne répond pas (NombreEnAttente)",
       "aucune réponse en 300 ms"},
      {"s:trois", TEchecHistorique::ReponseInattendue,
       "Le programme d'historique a donné une réponse inattendue (NombreEnAttente)", "réponse (s) au lieu de (i)"},
  };
  auto s = TServeurHistorique::Creer();
  ASSERT_NE(s, nullptr);
  s->Delai = 300;
  for (const Cas& c : cas) {
    serveur.Script(LigneFauxPair({"NombreEnAttente", "*", c.reponse}) + "\n");
    TFinAppel fin = Nombre(*s);
    ASSERT_TRUE(fin.Echec) << c.reponse;
    EXPECT_EQ(fin.Echec->Nature, c.nature) << c.reponse;
    EXPECT_EQ(fin.Echec->Message(), c.message);
    EXPECT_EQ(fin.Echec->Detail, c.detail);
    EXPECT_EQ(fin.Echec->Methode, "NombreEnAttente");
  }
  // The server goes on answering after a call it left unanswered.
  serveur.Script(LigneFauxPair({"NombreEnAttente", "*", "i:1"}) + "\n");
  int nombre = 0;
  EXPECT_FALSE(Nombre(*s, &nombre).Echec);
  EXPECT_EQ(nombre, 1);
  EXPECT_FALSE(s->Muet());
}

TEST_F(ClientHistorique, AfterAnUnansweredCallOnlyAPingGoesOutUntilTheServerAnswersAgain) {
  serveur.Script(LigneFauxPair({"NombreEnAttente", "*", "~"}) + "\n");
  auto s = TServeurHistorique::Creer();
  ASSERT_NE(s, nullptr);
  s->Delai = 300;
  TFinAppel fin = Nombre(*s);
  ASSERT_TRUE(fin.Echec);
  EXPECT_EQ(fin.Echec->Nature, TEchecHistorique::SansReponse);
  EXPECT_TRUE(s->Muet());
  // The server still hangs: the next calls fail on the ping alone.
  for (int i = 0; i < 3; ++i) {
    fin = Nombre(*s);
    ASSERT_TRUE(fin.Echec);
    EXPECT_EQ(fin.Echec->Nature, TEchecHistorique::SansReponse);
  }
  serveur.Script(LigneFauxPair({"NombreEnAttente", "*", "i:4"}) + "\n");
  serveur.Reprendre();
  int nombre = 0;
  fin = Nombre(*s, &nombre);
  EXPECT_FALSE(fin.Echec) << fin.Echec->what();
  EXPECT_EQ(nombre, 4);
  EXPECT_FALSE(s->Muet());
  // The call that hung and the one after it; none of those that failed on the ping.
  EXPECT_EQ(Recus("NombreEnAttente"), 2u);
}

TEST_F(ClientHistorique, NothingIsCalledBackOnceTheClientIsGone) {
  serveur.Script(LigneFauxPair({"NombreEnAttente", "*", "i:1"}) + "\n");
  auto s = TServeurHistorique::Creer();
  ASSERT_NE(s, nullptr);
  bool rappele = false;
  s->NombreEnAttente("0.1", 0, [&](const EHistorique*, int) { rappele = true; });
  s->NombreEnAttente("0.2", 0, [&](const EHistorique*, int) { rappele = true; });
  s.reset();
  // Answers come in turn: once a later client's call has ended, the first
  // one's answer has come too, to nobody.
  auto apres = TServeurHistorique::Creer();
  EXPECT_FALSE(Nombre(*apres).Echec);
  EXPECT_FALSE(rappele);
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
