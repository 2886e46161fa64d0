// Write records handed to a history program that leaves the bus, hangs, or
// outlives a copy of this program killed midway, on each bus daemon: every
// record reaches the history program, none is lost.
#include "platform/automation/ClientHistorique.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/rtl/Files.h"
#include "tests/support/BusPrive.h"
#include "tests/support/EventLoop.h"
#include "tests/support/Processus.h"

namespace {

constexpr int kEnregistrements = 5;

class EnvoisSurBus : public testing::TestWithParam<TDemonBus> {
protected:
  void SetUp() override {
    bus = std::make_unique<TBusPrive>(GetParam());
    if (!bus->Absent().empty()) GTEST_SKIP() << bus->Absent();
    pair = std::make_unique<TFauxPair>(*bus, HISTORIQUE_SERVICE);
  }

  static std::string Fichier() { return ProgramDataFolder() + "HistoriqueEnAttente.txt"; }
  std::unique_ptr<TServeurHistorique> Client() {
    auto s = TServeurHistorique::Creer();
    EXPECT_NE(s, nullptr);
    if (s) s->Conserver(Fichier(), [&](const std::string& l) { avis.push_back(l); });
    return s;
  }
  static std::string Ligne(int i) { return LigneFauxPair({"EnvoyerParametres", "0.1", std::to_string(i), "1"}); }
  void Envoyer(TServeurHistorique& s) {
    for (int i = 1; i <= kEnregistrements; ++i) s.EnvoyerParametres("0.1", std::to_string(i), 1);
  }
  bool Recu(int n) {
    return ProcessEventsUntil([&] { return pair->Journal().size() >= size_t(n); }, 20000);
  }
  // The history program is killed; another one takes its name.
  void Remplacer(const std::string& script = "") {
    pair.reset();
    pair = std::make_unique<TFauxPair>(*bus, HISTORIQUE_SERVICE);
    pair->Script(script);
  }
  // A later start of the program hands over what was kept, the history
  // program answering at once.
  void Redemarrer() {
    auto s = Client();
    ASSERT_TRUE(ProcessEventsUntil([&] { return s->Conserves() == 0 && !s->Occupe(); }, 20000))
        << s->Conserves() << " kept";
  }
  // How many times each record reached a history program, over `journaux`.
  static std::vector<int> Fois(const std::vector<std::vector<std::string>>& journaux) {
    std::vector<int> fois;
    for (int i = 1; i <= kEnregistrements; ++i) {
      int n = 0;
      for (const auto& j : journaux) n += int(std::count(j.begin(), j.end(), Ligne(i)));
      fois.push_back(n);
    }
    return fois;
  }
  static std::vector<int> Chacun(int n) { return std::vector<int>(kEnregistrements, n); }

  std::unique_ptr<TBusPrive> bus;
  std::unique_ptr<TFauxPair> pair;
  std::vector<std::string> avis;
};

}  // namespace

TEST_P(EnvoisSurBus, AProgramThatLeavesWhileASendIsOutGetsItAgainOnceBack) {
  pair->Script(LigneFauxPair({"EnvoyerParametres", "*", "#"}) + "\n");
  auto s = Client();
  Envoyer(*s);
  ASSERT_TRUE(Recu(1));
  Remplacer(LigneFauxPair({"NombreEnAttente", "*", "i:0"}) + "\n");
  // The next call the new one answers lets what was kept go.
  bool fini = false;
  s->NombreEnAttente("0.1", 0, [&](const EHistorique* e, int) {
    EXPECT_EQ(e, nullptr) << e->Detail;
    fini = true;
  });
  EXPECT_TRUE(ProcessEventsUntil([&] { return fini && s->Conserves() == 0 && !s->Occupe(); }, 20000))
      << s->Conserves() << " kept";
  EXPECT_EQ(Fois({pair->Journal()}), Chacun(1));
  for (const std::string& l : avis) EXPECT_EQ(l.find("aucune réponse"), std::string::npos) << l;
}

TEST_P(EnvoisSurBus, ASendLeftUnansweredAtQuitIsKeptForTheNextStart) {
  pair->Script(LigneFauxPair({"EnvoyerParametres", "*", "#"}) + "\n");
  auto s = Client();
  s->Delai = 60000;
  Envoyer(*s);
  ASSERT_TRUE(Recu(1));
  s->Delai = 300;
  s->Terminer();
  s.reset();
  // It leaves without answering; a new one is there at the next start.
  Remplacer();
  Redemarrer();
  EXPECT_EQ(Fois({pair->Journal()}), Chacun(1));
}

TEST_P(EnvoisSurBus, NothingGoesIntoAHungProgramAtQuitAndNothingIsLost) {
  // Stopped in the first send, before its time-out: then killed.
  pair->Script(LigneFauxPair({"EnvoyerParametres", "*", "~"}) + "\n");
  auto s = Client();
  s->Delai = 60000;
  Envoyer(*s);
  ASSERT_TRUE(Recu(1));
  s->Delai = 300;
  s->Terminer();
  s.reset();
  const std::vector<std::string> pendu = pair->Journal();
  EXPECT_EQ(pendu, std::vector<std::string>{Ligne(1)});
  Remplacer();
  Redemarrer();
  EXPECT_EQ(Fois({pair->Journal()}), Chacun(1));
}

TEST_P(EnvoisSurBus, ACopyKilledWhileSendsWaitBehindASlowOneLosesNone) {
  pair->Script(LigneFauxPair({"EnvoyerParametres", "*", "+3000"}) + "\n");
  int sortie = -1;
  const pid_t copie = LancerAvecSortie({KALDER_COPIE_HISTORIQUE, std::to_string(kEnregistrements)}, sortie, false);
  ASSERT_GT(copie, 0);
  char c;
  pollfd p{sortie, POLLIN, 0};
  ASSERT_TRUE(poll(&p, 1, 20000) > 0 && read(sortie, &c, 1) == 1);
  close(sortie);
  ASSERT_TRUE(Recu(1));
  kill(copie, SIGKILL);
  waitpid(copie, nullptr, 0);
  const std::vector<std::string> lent = pair->Journal();
  Remplacer();
  Redemarrer();
  std::vector<int> fois = Fois({lent, pair->Journal()});
  EXPECT_EQ(std::count(fois.begin(), fois.end(), 0), 0) << "lost";
  // The slow one had it and did not answer before the kill: it may come twice, no other.
  EXPECT_EQ(std::vector<int>(fois.begin() + 1, fois.end()), std::vector<int>(kEnregistrements - 1, 1));
}

INSTANTIATE_TEST_SUITE_P(ChaqueDemon, EnvoisSurBus, testing::Values(TDemonBus::DBusDaemon, TDemonBus::DBusBroker),
                         [](const testing::TestParamInfo<TDemonBus>& p) { return NomCasDemon(p.param); });
