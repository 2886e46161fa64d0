/*
 * Tests the client of the history program over a private session bus, against a fake peer whose
 * replies are scripted. Calls are made at once, but end through callbacks from the event loop, in
 * the order they were made. A time-out marks the program as silent (Muet); after that, questions
 * fail at once, and sends are kept in a file under the program data folder. Kept sends go first
 * once the program answers again, at the next start too, and the file is removed once they are all
 * delivered.
 */
#include "platform/automation/ClientHistorique.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/rtl/Files.h"
#include "tests/support/BusPrive.h"
#include "tests/support/EventLoop.h"
#include "tests/support/ReadOnlyFolder.h"

namespace {

// How a call ended: its failure, or nothing.
struct TFinAppel {
  // Fini turns true when the callback runs; Echec holds a copy of the error it passed, if any.
  bool Fini = false;
  std::optional<EHistorique> Echec;
};

class ClientHistorique : public testing::Test {
protected:
  // Calls NombreEnAttente and waits for its end.
  TFinAppel Nombre(TServeurHistorique& s, int* nombre = nullptr, int delaiMs = 5000) {
    TFinAppel fin;
    // fin and nombre are captured by reference. Nombre returns only once the callback has run or
    // delaiMs has passed.
    s.NombreEnAttente("0.1", 0, [&](const EHistorique* e, int n) {
      fin.Fini = true;
      if (e) fin.Echec = *e;
      if (nombre) *nombre = n;
    });
    EXPECT_TRUE(ProcessEventsUntil([&] { return fin.Fini; }, delaiMs));
    return fin;
  }
  // Every test uses this one path, so a file left by one test is seen by the next.
  static std::string Fichier() { return ProgramDataFolder() + "HistoriqueEnAttente.txt"; }
  static void EcrireFichier(const std::string& texte) {
    // Creates the folder first, as the file is written into it.
    ForceDirectories(ExtractFilePath(Fichier()));
    WriteFileAtomic(Fichier(), texte);
  }
  size_t Recus(const std::string& methode) {
    size_t n = 0;
    // Counts the journal lines that start with the method name.
    for (const std::string& l : serveur.Journal()) n += l.rfind(methode, 0) == 0;
    return n;
  }

  TBusPrive bus;
  // bus is declared first, so it exists before the peer registers under the service name.
  TFauxPair serveur{bus, HISTORIQUE_SERVICE};
  std::vector<std::string> avis;
};

}  // namespace

TEST_F(ClientHistorique, EachMethodSendsItsArgumentsInOrderAndReadsItsReply) {
  serveur.Script(LigneFauxPair({"RecupererParametres", "0.1", "s:0F818|x|FF\r\nVITESSE||12"}) + "\n" +
                 LigneFauxPair({"DemandeConnexion", "*", "s:QEL12:0123", "i:2"}) + "\n" +
                 LigneFauxPair({"NombreEnAttente", "0.1", "i:3"}) + "\n");
  // In the script, "s:" and "i:" mark a reply as a string or an integer: "s:QEL12:0123" comes back
  // as the number "QEL12:0123" and "i:2" as mode 2.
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
  // EnvoyerParametres and OuvrirHistorique have no script line, yet they end without error below.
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
  // Once every call has ended, the client is no longer busy.
  EXPECT_FALSE(s->Occupe());
  // Integer arguments reach the peer as decimal strings, in the order the calls were made.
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
  // A reply starting with "!" is an error whose detail is the text after it, or the last line of a
  // multi-line text. "..." leaves the call unanswered, and "s:trois" has the wrong type.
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
  for (const Cas& c : cas) {
    // A client each: one that went unanswered counts the program as hung.
    auto s = TServeurHistorique::Creer();
    ASSERT_NE(s, nullptr);
    // The time-out value shows up in the detail, as "en 300 ms".
    s->Delai = 300;
    serveur.Script(LigneFauxPair({"NombreEnAttente", "*", c.reponse}) + "\n");
    TFinAppel fin = Nombre(*s);
    ASSERT_TRUE(fin.Echec) << c.reponse;
    EXPECT_EQ(fin.Echec->Nature, c.nature) << c.reponse;
    EXPECT_EQ(fin.Echec->Message(), c.message);
    EXPECT_EQ(fin.Echec->Detail, c.detail);
    EXPECT_EQ(fin.Echec->Methode, "NombreEnAttente");
    // An answer, an error one included, shows that the program runs.
    EXPECT_EQ(s->Muet(), c.nature == TEchecHistorique::SansReponse) << c.reponse;
  }
}

TEST_F(ClientHistorique, AHungProgramCostsOneTimeOutHoweverItsPingsAreAnswered) {
  // Its main loop hangs in the first call; its bus thread answers pings.
  serveur.Script(LigneFauxPair({"NombreEnAttente", "*", "#", "i:3"}) + "\n" +
                 LigneFauxPair({"NombreEnAttente", "*", "i:3"}) + "\n");
  // The first NombreEnAttente line hangs ("#") and holds "i:3" for when the peer resumes; the
  // second line answers later calls.
  auto s = TServeurHistorique::Creer();
  ASSERT_NE(s, nullptr);
  s->Delai = 300;
  // From here on, sends that cannot go are written to the file, and each notice goes into avis.
  s->Conserver(Fichier(), [&](const std::string& l) { avis.push_back(l); });
  TFinAppel fin = Nombre(*s);
  ASSERT_TRUE(fin.Echec);
  EXPECT_EQ(fin.Echec->Detail, "aucune réponse en 300 ms");
  EXPECT_TRUE(s->Muet());
  // Later questions, a poll too, fail at once: none waits out a time-out.
  for (int i = 0; i < 3; ++i) {
    // Each later question fails at once with its own detail, not the time-out one.
    fin = Nombre(*s);
    ASSERT_TRUE(fin.Echec);
    EXPECT_EQ(fin.Echec->Nature, TEchecHistorique::SansReponse);
    EXPECT_EQ(fin.Echec->Detail, "toujours sans réponse depuis un appel resté sans réponse");
  }
  std::optional<std::string> poll;
  // DemandeConnexion fails the same way as the other questions.
  s->DemandeConnexion([&](const EHistorique* e, const std::string&, int) { poll = e ? e->Detail : "réponse"; });
  ASSERT_TRUE(ProcessEventsUntil([&] { return poll.has_value(); }));
  EXPECT_EQ(*poll, "toujours sans réponse depuis un appel resté sans réponse");
  // A send is kept, not failed.
  const std::string ecriture = "0476\r\nZRT\r\nZRT-V02\r\n0F806||7|";
  TFinAppel envoi;
  // While the program is silent, a send is written to the file and its callback reports no error.
  s->EnvoyerParametres("0.1", ecriture, 1, [&](const EHistorique* e) {
    envoi.Fini = true;
    if (e) envoi.Echec = *e;
  });
  ASSERT_TRUE(ProcessEventsUntil([&] { return envoi.Fini; }));
  EXPECT_FALSE(envoi.Echec);
  EXPECT_EQ(s->Conserves(), 1);
  EXPECT_EQ(avis, (std::vector<std::string>{"1 envoi conservé pour le programme d'historique (1 en attente dans \"" +
                                            Fichier() + "\")"}));

  // It comes back and ends the call it hung in: that answer shows it runs,
  // and the kept send goes before what is asked next.
  serveur.Reprendre();
  // Reprendre lets the hung call get its answer, which clears Muet.
  ASSERT_TRUE(ProcessEventsUntil([&] { return !s->Muet(); }));
  int nombre = 0;
  // The kept send goes out before this question, and the question gets the second line's "i:3".
  EXPECT_FALSE(Nombre(*s, &nombre).Echec);
  EXPECT_EQ(nombre, 3);
  EXPECT_EQ(s->Conserves(), 0);
  // Only the call it hung in reached it meanwhile.
  EXPECT_EQ(serveur.Journal(),
            (std::vector<std::string>{LigneFauxPair({"NombreEnAttente", "0.1", "0"}),
                                      LigneFauxPair({"EnvoyerParametres", "0.1", ecriture, "1"}),
                                      LigneFauxPair({"NombreEnAttente", "0.1", "0"})}));
  EXPECT_EQ(avis.back(), "1 envoi conservé remis au programme d'historique");
  // Once delivered, the last kept send takes the file with it.
  EXPECT_FALSE(FileExists(Fichier()));
}

TEST_F(ClientHistorique, APollAnsweredAfterItsTimeOutStillHandsItsRequestOver) {
  // The poll hangs, then answers with a number and a mode once the peer resumes.
  serveur.Script(LigneFauxPair({"DemandeConnexion", "*", "#", "s:0476123456", "i:2"}) + "\n");
  auto s = TServeurHistorique::Creer();
  ASSERT_NE(s, nullptr);
  s->Delai = 300;
  std::vector<std::string> fins;
  s->DemandeConnexion([&](const EHistorique* e, const std::string& numero, int mode) {
    fins.push_back(e ? e->Message() : numero + " " + std::to_string(mode));
  });
  ASSERT_TRUE(ProcessEventsUntil([&] { return !fins.empty(); }));
  serveur.Reprendre();
  // The same callback runs twice: first with the time-out error, then with the late number and
  // mode.
  ASSERT_TRUE(ProcessEventsUntil([&] { return fins.size() == 2; }));
  EXPECT_EQ(fins,
            (std::vector<std::string>{"Le programme d'historique ne répond pas (DemandeConnexion)", "0476123456 2"}));
  EXPECT_FALSE(s->Muet());
}

TEST_F(ClientHistorique, WhatCannotGoAtQuitIsKeptAndGoesFirstOnceAtTheNextStart) {
  const std::vector<TEnvoiHistorique> envois{
      {"0.1", "A", 1}, {"0.2", "B\r\nF806||7|", 1}, {"0.3", "C", 0}, {"0.4", "D", 2}};
  // The program hangs in the first send.
  serveur.Script(LigneFauxPair({"EnvoyerParametres", "0.1", "#"}) + "\n");
  auto s = TServeurHistorique::Creer();
  ASSERT_NE(s, nullptr);
  s->Delai = 60000;  // it does not count as hung before the quit
  s->Conserver(Fichier(), [&](const std::string& l) { avis.push_back(l); });
  // Sent with no callback. Each send is written to the file before it goes out.
  for (const TEnvoiHistorique& e : envois) s->EnvoyerParametres(e.Adresse, e.Texte, e.Mode);
  // Each one is on disk before it goes, the one out too.
  EXPECT_EQ(ReadFileBytes(Fichier()), TexteEnvoisConserves(envois));
  ASSERT_TRUE(ProcessEventsUntil([&] { return Recus("EnvoyerParametres") == 1; }));
  // The quit waits one time-out for the answer to the first: it does not
  // come, so nothing more goes into a program that may hang, and all four
  // stay in the file.
  s->Delai = 300;
  // Terminer returns only after that wait, so its notices can be checked right after it.
  s->Terminer();
  s.reset();
  EXPECT_EQ(avis, (std::vector<std::string>{"4 envois conservés pour le programme d'historique dans \"" + Fichier() +
                                            "\" : ils partiront au prochain démarrage"}));
  EXPECT_EQ(ReadFileBytes(Fichier()), TexteEnvoisConserves(envois));
  EXPECT_EQ(Recus("EnvoyerParametres"), 1u);

  // It comes back and answers the first one to nobody; the next start sends
  // the four first: the one whose answer never came reaches it again.
  serveur.Script("");
  serveur.Reprendre();
  avis.clear();
  auto suivant = TServeurHistorique::Creer();
  suivant->Conserver(Fichier(), [&](const std::string& l) { avis.push_back(l); });
  // The next start sends the file's contents itself, with no call made.
  ASSERT_TRUE(ProcessEventsUntil([&] { return suivant->Conserves() == 0 && !suivant->Occupe(); }));
  // The journal holds the first "A" from before the quit, then all four from the file: five
  // entries.
  std::vector<std::string> attendus{LigneFauxPair({"EnvoyerParametres", "0.1", "A", "1"})};
  for (const TEnvoiHistorique& e : envois)
    attendus.push_back(LigneFauxPair({"EnvoyerParametres", e.Adresse, e.Texte, std::to_string(e.Mode)}));
  EXPECT_EQ(serveur.Journal(), attendus);
  EXPECT_EQ(avis, (std::vector<std::string>{"4 envois conservés pour le programme d'historique partent en premier",
                                            "4 envois conservés remis au programme d'historique"}));
  EXPECT_FALSE(FileExists(Fichier()));
}

TEST_F(ClientHistorique, AtQuitTheAnswerToTheSendOutIsAwaitedThenWhatIsQueuedGoes) {
  // A slow program: each send takes it 200 ms.
  serveur.Script(LigneFauxPair({"EnvoyerParametres", "*", "+200"}) + "\n");
  auto s = TServeurHistorique::Creer();
  s->Conserver(Fichier(), [&](const std::string& l) { avis.push_back(l); });
  for (const char* t : {"A", "B", "C"}) s->EnvoyerParametres("0.1", t, 1);
  ASSERT_TRUE(ProcessEventsUntil([&] { return Recus("EnvoyerParametres") == 1; }));
  s->Delai = 20000;
  // Terminer waits for the send already out, then sends the two still queued and waits for them
  // too. Everything below is checked right after it returns, with no event loop run.
  s->Terminer();
  EXPECT_EQ(avis, (std::vector<std::string>{
                      "Envoi de 2 envois en attente au programme d'historique avant de quitter (au plus 20000 ms)",
                      "2 envois remis au programme d'historique"}));
  EXPECT_EQ(Recus("EnvoyerParametres"), 3u);
  EXPECT_EQ(s->Conserves(), 0);
  EXPECT_FALSE(FileExists(Fichier()));
}

TEST_F(ClientHistorique, AQuitWhileTheProgramHangsWaitsForNothingAndKeepsEverySend) {
  serveur.Script(LigneFauxPair({"NombreEnAttente", "*", "#"}) + "\n");
  auto s = TServeurHistorique::Creer();
  s->Delai = 300;
  s->Conserver(Fichier(), [&](const std::string& l) { avis.push_back(l); });
  ASSERT_TRUE(Nombre(*s).Echec);
  s->EnvoyerParametres("0.1", "A", 1);
  s->Delai = 3000;  // a wait would hand the first send over to the program that hangs
  s->EnvoyerParametres("0.2", "B", 1);
  // Nothing is waited for: both sends stay in the file for the next start.
  s->Terminer();
  EXPECT_EQ(ReadFileBytes(Fichier()), TexteEnvoisConserves({{"0.1", "A", 1}, {"0.2", "B", 1}}));
  EXPECT_EQ(avis.back(), "2 envois conservés pour le programme d'historique dans \"" + Fichier() +
                             "\" : ils partiront au prochain démarrage");
}

namespace {

// A history program that leaves the bus, on each bus daemon: each says it
// its own way.
class ClientHistoriqueParti : public testing::TestWithParam<TDemonBus> {
protected:
  void SetUp() override {
    bus = std::make_unique<TBusPrive>(GetParam());
    // A daemon not installed here skips the test, with Absent giving the reason.
    if (!bus->Absent().empty()) GTEST_SKIP() << bus->Absent();
  }
  static std::string Fichier() { return ProgramDataFolder() + "HistoriqueEnAttente.txt"; }
  std::unique_ptr<TBusPrive> bus;
};

}  // namespace

TEST_P(ClientHistoriqueParti, ASendThatFindsNobodyIsKeptUntilTheProgramIsBack) {
  // The peer has to be there when Creer is called. It leaves before the send.
  auto present = std::make_unique<TFauxPair>(*bus, HISTORIQUE_SERVICE);
  auto s = TServeurHistorique::Creer();
  ASSERT_NE(s, nullptr);
  s->Conserver(Fichier(), nullptr);
  present.reset();
  bool fini = false;
  // A send that finds nobody is kept, and its callback reports no error.
  s->EnvoyerParametres("0.1", "A", 1, [&](const EHistorique* e) {
    EXPECT_EQ(e, nullptr);
    fini = true;
  });
  ASSERT_TRUE(ProcessEventsUntil([&] { return fini; }));
  EXPECT_EQ(s->Conserves(), 1);
  // A question still goes: nobody there, said at once.
  std::optional<TEchecHistorique> echec;
  // Asks NombreEnAttente and records the kind of failure, if any. It returns whether the callback
  // ran in time.
  auto nombre = [&] {
    bool fin = false;
    echec.reset();
    s->NombreEnAttente("0.1", 0, [&](const EHistorique* e, int) {
      if (e) echec = e->Nature;
      fin = true;
    });
    return ProcessEventsUntil([&] { return fin; });
  };
  ASSERT_TRUE(nombre());
  // With nobody on the bus, the question fails as Injoignable without waiting for a time-out.
  EXPECT_EQ(echec, TEchecHistorique::Injoignable);

  // Back on the bus: the first answer lets the kept send go, before anything else.
  TFauxPair revenu(*bus, HISTORIQUE_SERVICE);
  revenu.Script(LigneFauxPair({"NombreEnAttente", "*", "i:0"}) + "\n");
  ASSERT_TRUE(nombre());
  // The returning peer answers, and that answer lets the kept send go.
  EXPECT_EQ(echec, std::nullopt);
  ASSERT_TRUE(ProcessEventsUntil([&] { return s->Conserves() == 0 && !s->Occupe(); }));
  // The journal shows the question first, then the kept send.
  EXPECT_EQ(revenu.Journal(), (std::vector<std::string>{LigneFauxPair({"NombreEnAttente", "0.1", "0"}),
                                                        LigneFauxPair({"EnvoyerParametres", "0.1", "A", "1"})}));
}

TEST_P(ClientHistoriqueParti, ASendLeftUnansweredByAProgramThatLeavesTheBusIsKept) {
  auto pendu = std::make_unique<TFauxPair>(*bus, HISTORIQUE_SERVICE);
  // The peer hangs on every send.
  pendu->Script(LigneFauxPair({"EnvoyerParametres", "*", "#"}) + "\n");
  auto s = TServeurHistorique::Creer();
  ASSERT_NE(s, nullptr);
  s->Delai = 300;
  std::vector<std::string> avis;
  s->Conserver(Fichier(), [&](const std::string& l) { avis.push_back(l); });
  bool fini = false;
  s->EnvoyerParametres("0.1", "A", 1, [&](const EHistorique*) { fini = true; });
  // The send's callback has run and the program is marked silent.
  ASSERT_TRUE(ProcessEventsUntil([&] { return fini && s->Muet(); }));
  // Out to a program that hangs, unanswered: in the file.
  EXPECT_EQ(s->Conserves(), 1);
  EXPECT_EQ(ReadFileBytes(Fichier()), TexteEnvoisConserves({{"0.1", "A", 1}}));
  // It is killed with the send unhandled: the bus says it left without answering.
  pendu.reset();
  // When the peer leaves the bus, the silent mark is cleared without any answer.
  ASSERT_TRUE(ProcessEventsUntil([&] { return !s->Muet(); }));
  // No further notice is given: the send stays kept, and so does the file.
  EXPECT_EQ(avis, (std::vector<std::string>{"1 envoi conservé pour le programme d'historique (1 en attente dans \"" +
                                            Fichier() + "\")"}));
  EXPECT_EQ(ReadFileBytes(Fichier()), TexteEnvoisConserves({{"0.1", "A", 1}}));

  TFauxPair revenu(*bus, HISTORIQUE_SERVICE);
  bool repondu = false;
  s->NombreEnAttente("0.1", 0, [&](const EHistorique*, int) { repondu = true; });
  ASSERT_TRUE(ProcessEventsUntil([&] { return repondu && s->Conserves() == 0 && !s->Occupe(); }));
  const std::vector<std::string> journal = revenu.Journal();
  // The kept send reaches the returning peer exactly once.
  EXPECT_EQ(std::count(journal.begin(), journal.end(), LigneFauxPair({"EnvoyerParametres", "0.1", "A", "1"})), 1);
}

// Each daemon gets its own test instance, named by NomCasDemon.
INSTANTIATE_TEST_SUITE_P(ChaqueDemon, ClientHistoriqueParti,
                         testing::Values(TDemonBus::DBusDaemon, TDemonBus::DBusBroker),
                         [](const testing::TestParamInfo<TDemonBus>& p) { return NomCasDemon(p.param); });

TEST_F(ClientHistorique, AKeptSendTheProgramRefusesIsToldAndNotKeptAgain) {
  // Two kept sends are on disk before the client starts.
  EcrireFichier(TexteEnvoisConserves({{"0.1", "A", 1}, {"0.2", "B", 1}}));
  // Only the send to 0.1 is refused.
  serveur.Script(LigneFauxPair({"EnvoyerParametres", "0.1", "!adresse inconnue"}) + "\n");
  auto s = TServeurHistorique::Creer();
  s->Conserver(Fichier(), [&](const std::string& l) { avis.push_back(l); });
  ASSERT_TRUE(ProcessEventsUntil([&] { return s->Conserves() == 0 && !s->Occupe(); }));
  // The refusal is reported as a notice, and only the send that was accepted counts as delivered.
  EXPECT_EQ(avis, (std::vector<std::string>{
                      "2 envois conservés pour le programme d'historique partent en premier",
                      "Le programme d'historique a signalé une erreur (EnvoyerParametres) : adresse inconnue",
                      "1 envoi conservé remis au programme d'historique"}));
  EXPECT_EQ(Recus("EnvoyerParametres"), 2u);
  // A refused send is not kept again, so the file is gone.
  EXPECT_FALSE(FileExists(Fichier()));
}

TEST_F(ClientHistorique, AKeptSendTheFileCannotTakeIsToldAndStillGoesOnceTheProgramAnswers) {
  serveur.Script(LigneFauxPair({"NombreEnAttente", "*", "#"}) + "\n");
  ForceDirectories(ExtractFilePath(Fichier()));
  auto s = TServeurHistorique::Creer();
  s->Delai = 300;
  s->Conserver(Fichier(), [&](const std::string& l) { avis.push_back(l); });
  // The program is silent from here on, so the next send has to be kept.
  ASSERT_TRUE(Nombre(*s).Echec);
  {
    ReadOnlyFolder lectureSeule(ExtractFilePath(Fichier()));
    // If the folder stays writable, the test cannot make the write fail, and it is skipped.
    if (lectureSeule.Writable()) GTEST_SKIP() << "cannot make a folder read-only here";
    s->EnvoyerParametres("0.1", "A", 1);
  }
  // Two notices are given; the first says the file could not be written, and its text is checked
  // below.
  ASSERT_EQ(avis.size(), 2u);
  EXPECT_EQ(avis[0].rfind("Les envois conservés pour le programme d'historique n'ont pu être écrits dans \"" +
                              Fichier() + "\" : ",
                          0),
            0u)
      << avis[0];
  EXPECT_FALSE(FileExists(Fichier()));
  serveur.Reprendre();
  ASSERT_TRUE(ProcessEventsUntil([&] { return s->Conserves() == 0 && !s->Occupe(); }));
  // The send was still held, and reaches the program once after it resumes.
  EXPECT_EQ(Recus("EnvoyerParametres"), 1u);
}

TEST_F(ClientHistorique, AFileOfKeptSendsThatCannotBeReadIsSetAsideWhole) {
  // A folder where the file should be: nothing of it can be read as sends.
  ForceDirectories(Fichier() + "/");
  auto s = TServeurHistorique::Creer();
  s->Conserver(Fichier(), [&](const std::string& l) { avis.push_back(l); });
  EXPECT_EQ(s->Conserves(), 0);
  ASSERT_EQ(avis.size(), 1u);
  EXPECT_EQ(avis[0].rfind("Le fichier des envois conservés pour le programme d'historique \"" + Fichier() +
                              "\" est illisible (",
                          0),
            0u)
      << avis[0];
  // The whole unreadable path is moved aside under the ".illisible" suffix.
  EXPECT_TRUE(DirectoryExists(Fichier() + ".illisible"));
  // Sends still go, kept in a new file meanwhile.
  s->EnvoyerParametres("0.1", "A", 1);
  ASSERT_TRUE(ProcessEventsUntil([&] { return s->Conserves() == 0 && !s->Occupe(); }));
  EXPECT_EQ(serveur.Journal(), std::vector<std::string>{LigneFauxPair({"EnvoyerParametres", "0.1", "A", "1"})});
}

TEST_F(ClientHistorique, AFileOfKeptSendsWithAnUnreadableLineSendsTheOthersAndSetsTheLineAside) {
  // The first line reads as mode 1, address 0.1, text A; the second cannot be read.
  EcrireFichier("1 \"0.1\" \"A\"\nfin coupée");
  auto s = TServeurHistorique::Creer();
  s->Conserver(Fichier(), [&](const std::string& l) { avis.push_back(l); });
  ASSERT_TRUE(ProcessEventsUntil([&] { return s->Conserves() == 0 && !s->Occupe(); }));
  EXPECT_EQ(avis, (std::vector<std::string>{
                      "Le fichier des envois conservés pour le programme d'historique \"" + Fichier() +
                          "\" a 1 ligne illisible : elle est mise de côté sous \"" + Fichier() + ".illisible\"",
                      "1 envoi conservé pour le programme d'historique part en premier",
                      "1 envoi conservé remis au programme d'historique"}));
  // The aside file holds only the unreadable line.
  EXPECT_EQ(ReadFileBytes(Fichier() + ".illisible"), "fin coupée");
  EXPECT_FALSE(FileExists(Fichier()));
  // Only the readable line was sent.
  EXPECT_EQ(serveur.Journal(), std::vector<std::string>{LigneFauxPair({"EnvoyerParametres", "0.1", "A", "1"})});
}

TEST_F(ClientHistorique, TwoCopiesOnOneDataFolderEachSendTheirOwnKeptSendsOnceAndRemoveNoneOfTheOthers) {
  EcrireFichier(TexteEnvoisConserves({{"0.1", "A", 1}}));
  // The program takes its time over the first copy's kept send; the second
  // copy starts meanwhile.
  serveur.Script(LigneFauxPair({"EnvoyerParametres", "0.1", "+1000"}) + "\n");
  auto premiere = TServeurHistorique::Creer();
  premiere->Conserver(Fichier(), nullptr);
  ASSERT_TRUE(ProcessEventsUntil([&] { return Recus("EnvoyerParametres") == 1; }));
  auto seconde = TServeurHistorique::Creer();
  seconde->Conserver(Fichier(), nullptr);
  // It has nothing kept: the first copy's file stays as it is.
  EXPECT_EQ(seconde->Conserves(), 0);
  EXPECT_EQ(ReadFileBytes(Fichier()), TexteEnvoisConserves({{"0.1", "A", 1}}));
  seconde->EnvoyerParametres("0.2", "B", 1);
  // The second copy's send leaves the first copy's file as it is.
  EXPECT_EQ(ReadFileBytes(Fichier()), TexteEnvoisConserves({{"0.1", "A", 1}}));
  ASSERT_TRUE(ProcessEventsUntil([&] {
    return premiere->Conserves() == 0 && !premiere->Occupe() && seconde->Conserves() == 0 && !seconde->Occupe();
  }));
  // Each went from one copy, once; answered, each left its copy's file.
  EXPECT_EQ(serveur.Journal(), (std::vector<std::string>{LigneFauxPair({"EnvoyerParametres", "0.1", "A", "1"}),
                                                         LigneFauxPair({"EnvoyerParametres", "0.2", "B", "1"})}));
  EXPECT_FALSE(FileExists(Fichier()));
  // No second file is left behind either.
  EXPECT_FALSE(FileExists(ProgramDataFolder() + "HistoriqueEnAttente.2.txt"));
}

TEST_F(ClientHistorique, NothingIsCalledBackOnceTheClientIsGone) {
  serveur.Script(LigneFauxPair({"NombreEnAttente", "*", "i:1"}) + "\n");
  auto s = TServeurHistorique::Creer();
  ASSERT_NE(s, nullptr);
  bool rappele = false;
  s->NombreEnAttente("0.1", 0, [&](const EHistorique*, int) { rappele = true; });
  s->NombreEnAttente("0.2", 0, [&](const EHistorique*, int) { rappele = true; });
  // Both calls are still waiting for their answers when the client is destroyed.
  s.reset();
  // Answers come in turn: once a later client's call has ended, the first
  // one's answer has come too, to nobody.
  auto apres = TServeurHistorique::Creer();
  EXPECT_FALSE(Nombre(*apres).Echec);
  // The earlier answers came in, and no callback ran.
  EXPECT_FALSE(rappele);
}

TEST(ClientHistoriqueAbsent, WithoutAHistoryProgramThereIsNoClient) {
  TBusPrive bus;
  // A bus with no history program on it gives no client.
  EXPECT_EQ(TServeurHistorique::Creer(), nullptr);
}

TEST(ClientHistoriqueAbsent, WithoutBusThereIsNoClient) {
  // The bus address points to a path that does not exist, so no connection can be made.
  setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus", 1);
  EXPECT_EQ(TServeurHistorique::Creer(), nullptr);
}
