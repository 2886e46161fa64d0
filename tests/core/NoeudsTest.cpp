// The node tree: one exchange at a time, turns between nodes, pause,
// listeners and the time-out walk up the tree.
#include <gtest/gtest.h>

#include <memory>

#include "tests/core/FausseRacine.h"

namespace {

// The tree is root, Interface, then A at address 1 and B at address 2 under Interface. Requests
// are made without an end callback and freed in TearDown.
struct Arbre : testing::Test {
  std::unique_ptr<FausseRacine> racine{CreerRacine()};
  TCustomNoeud* interface_ = nullptr;
  TCustomNoeud* a = nullptr;
  TCustomNoeud* b = nullptr;
  std::vector<TRequete*> requetes;

  void SetUp() override {
    interface_ = CreerNoeud<TCustomNoeud>(racine.get(), racine.get(), "Interface", 0);
    racine->AjouterEnfant(interface_);
    a = CreerNoeud<TCustomNoeud>(racine.get(), interface_, "A", 1);
    b = CreerNoeud<TCustomNoeud>(racine.get(), interface_, "B", 2);
    interface_->AjouterEnfant(a);
    interface_->AjouterEnfant(b);
  }
  void TearDown() override {
    // Pending exchanges are cancelled before the requests they use are freed.
    racine->Annuler();
    for (TRequete* r : requetes) LibererRequete(r);
  }
  void Envoyer(TCustomNoeud* noeud, const std::string& texte) {
    requetes.push_back(new TRequete(nullptr, Trame(texte), nullptr));
    noeud->AjouterRequete(requetes.back());
  }
};

}  // namespace

// The root's line is held by Interface on A's behalf, so B's frame waits until A's answer comes
// back.
TEST_F(Arbre, SiblingWaitsWhileTheLineIsHeld) {
  Envoyer(a, "50");
  Envoyer(b, "51");
  EXPECT_EQ(racine->Trames, std::vector<std::string>{Trame("50")});
  EXPECT_EQ(racine->Detenteur, interface_);
  EXPECT_EQ(interface_->Detenteur, a);
  racine->Repondre(Trame("OK"));
  EXPECT_EQ(racine->Derniere(), Trame("51"));
  EXPECT_EQ(interface_->Detenteur, b);
}

TEST_F(Arbre, ChildrenTakeTurns) {
  for (int i = 0; i < 3; ++i) {
    Envoyer(a, "A" + std::to_string(i));
    Envoyer(b, "B" + std::to_string(i));
    Envoyer(interface_, "I" + std::to_string(i));
  }
  // Nine requests, three per node, answered nine times. Turns rotate A, B, Interface in each round
  // rather than draining one queue.
  for (int i = 0; i < 9; ++i) racine->Repondre(Trame(""));
  std::vector<std::string> attendues;
  for (const char* t : {"A0", "B0", "I0", "A1", "B1", "I1", "A2", "B2", "I2"}) attendues.push_back(Trame(t));
  EXPECT_EQ(racine->Trames, attendues);
}

TEST_F(Arbre, TimeOutFreesTheLineAllTheWayUp) {
  Envoyer(a, "50");
  // With one attempt, three ticks end A's exchange with reTimeOut1. The line is freed at Interface
  // and at the root, so B's frame goes next.
  requetes.back()->Essais = 1;
  Envoyer(b, "51");
  racine->Ticks(3);
  EXPECT_EQ(requetes[0]->Statut, reTimeOut1);
  EXPECT_EQ(racine->Derniere(), Trame("51"));
}

TEST_F(Arbre, PauseHoldsSendingUntilItRunsOut) {
  // A 500 ms pause holds A's frame for four ticks. It leaves on the fifth.
  a->SetPause(500);
  Envoyer(a, "50");
  for (int tick = 1; tick <= 4; ++tick) {
    racine->Ticks(1);
    EXPECT_TRUE(racine->Trames.empty()) << "tick " << tick;
  }
  racine->Ticks(1);
  EXPECT_EQ(racine->Derniere(), Trame("50"));
}

TEST_F(Arbre, ListenersSubscribeAndUnsubscribePerOwner) {
  int proprio1 = 0, proprio2 = 0;
  std::vector<std::string> vus;
  // Each call records the event number and text; evInfo prints as 4.
  auto ecoute = [&](TCustomNoeud*, TEvenementNoeud e, const std::string& t) { vus.push_back(std::to_string(e) + t); };
  a->Abonner(Evenements({evEmission}), &proprio1, ecoute);
  a->Abonner(Evenements({evEmission, evInfo}), &proprio2, ecoute);
  b->Abonner(Evenements({evInfo}), &proprio1, ecoute);
  a->Notifier(a, evInfo, "x");
  EXPECT_EQ(vus, std::vector<std::string>{"4x"});
  // A zero mask with a null callback removes proprio2's subscription on A only. B's subscription
  // under proprio1 stays.
  a->Abonner(0, &proprio2, nullptr);
  a->Notifier(a, evInfo, "y");
  b->Notifier(b, evInfo, "z");  // the other node keeps its subscription
  EXPECT_EQ(vus, (std::vector<std::string>{"4x", "4z"}));
}

TEST_F(Arbre, ListenerMayUnsubscribeOthersDuringTheWalk) {
  int p1 = 0, p2 = 0, appels2 = 0;
  // During the walk, the first listener removes p2 and resubscribes p1. p2's listener is never
  // called, though it was subscribed when the walk began.
  a->Abonner(Evenements({evInfo}), &p1, [&](TCustomNoeud*, TEvenementNoeud, const std::string&) {
    a->Abonner(0, &p2, nullptr);
    a->Abonner(Evenements({evInfo}), &p1, [](TCustomNoeud*, TEvenementNoeud, const std::string&) {});
  });
  a->Abonner(Evenements({evInfo}), &p2, [&](TCustomNoeud*, TEvenementNoeud, const std::string&) { ++appels2; });
  a->Notifier(a, evInfo, "");
  EXPECT_EQ(appels2, 0);
}

TEST_F(Arbre, ChildrenInheritTimeOutsAndModemFlag) {
  interface_->TimeOut1Enfants = 1500;
  interface_->Drapeaux = DRAPEAU_MODEM;
  auto* c = CreerNoeud<TCustomNoeud>(racine.get(), interface_, "C", 3);
  interface_->AjouterEnfant(c);
  // The child takes TimeOut1 from its parent's TimeOut1Enfants and the parent's flags. TimeOut2
  // comes out as 200.
  EXPECT_EQ(c->TimeOut1, 1500);
  EXPECT_EQ(c->TimeOut2, 200);
  EXPECT_EQ(c->Drapeaux, DRAPEAU_MODEM);
  EXPECT_EQ(c->TimeOut1Max(), 1500);
  EXPECT_TRUE(c->NomCommencePar("C"));
}
