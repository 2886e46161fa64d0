// Requests on a node under a fake root: frames, answers, result codes,
// retries, time-outs and release.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "core/KalderExceptions.h"
#include "core/Pages.h"
#include "core/Utils.h"
#include "core/Requetes.h"
#include "tests/core/FausseRacine.h"

namespace {

// Records each completion: how many there were, the last status and the node passed. The returned
// lambda holds this, so a Fin must outlive the requests given it. It frees nothing, so the tests
// call LibererRequete themselves.
struct Fin {
  int appels = 0;
  TResultatRequete statut = reAucune;
  TCustomNoeud* noeud = nullptr;
  TRequeteTerminee rappel() {
    return [this](TCustomNoeud* n, TRequete* r) {
      ++appels;
      statut = r->Statut;
      noeud = n;
    };
  }
};

struct Requetes : testing::Test {
  std::unique_ptr<FausseRacine> racine{CreerRacine()};
  TNoeud* noeud = nullptr;
  void SetUp() override {
    noeud = CreerNoeud<TNoeud>(racine.get(), racine.get(), "Plain", 0);
    racine->AjouterEnfant(noeud);
  }
  // Cancels on the root whatever a test left pending, before the root goes.
  void TearDown() override { racine->Annuler(); }
};

}  // namespace

TEST_F(Requetes, ReadFramesAndExpectedLengths) {
  struct Cas {
    int32_t premier, dernier;
    const char* trame;
    int octets;
  } cas[] = {
      {0, 7, "200000", 2}, {0, 63, "300000", 16}, {0, 48, "200000", 2}, {0x80 * 8, 0x80 * 8 + 49, "300080", 16},
  };
  // Case by case: up to bit 48 from byte 0, the frame is 20 with the start byte and expects 2
  // bytes. 64 bits from byte 0, or 50 bits from byte 0x80, take 30 with the start byte and expect
  // 16.
  for (const Cas& c : cas) {
    TRequeteLecture r(nullptr, noeud, c.premier, c.dernier, nullptr);
    // Preparer alone fills Commande and NbOctetsAttendus; the request is never queued.
    r.Preparer();
    EXPECT_EQ(r.Commande, Trame(c.trame)) << c.trame;
    EXPECT_EQ(r.NbOctetsAttendus, c.octets) << c.trame;
  }
}

// Hex text to bytes. Without a count an odd last digit is a byte's high
// half; with one, any other number of digits is a damaged answer.
TEST(DecoderReponse, DigitsToBytesOrDamaged) {
  // nullopt marks a damaged answer.
  const std::optional<std::string> abimee;
  // 32 digits '1', which is 16 bytes of 0x11.
  const std::string seize(32, '1');
  // ABC gives AB C0, and lower-case digits are accepted. With sizes 3, 7, 10, 13 and 16, 14 digits
  // are 7 bytes. 13 digits (odd) and 12 digits (6 bytes, not listed) are damage.
  struct Cas {
    std::string reponse;
    std::vector<int32_t> tailles;
    std::optional<std::string> octets;
  } cas[] = {
      {Trame("ABC"), {}, std::string("\xAB\xC0", 2)},
      {Trame("AG"), {}, abimee},
      {Trame("0a1B"), {}, std::string("\x0A\x1B", 2)},
      {"\x02\x03", {}, ""},
      {Trame("5B2B"), {2}, std::string("\x5B\x2B", 2)},
      {Trame("B2B"), {2}, abimee},  // a digit lost
      {Trame("5BB"), {2}, abimee},
      {Trame("5B2"), {2}, abimee},
      {Trame("5B"), {2}, abimee},  // a byte short
      {Trame("5B2B0"), {2}, abimee},
      {Trame("5B2B5B"), {2}, abimee},
      {Trame("5G2B"), {2}, abimee},
      {"\x02\x03", {2}, abimee},
      {Trame("0C"), {1}, std::string("\x0C", 1)},
      {Trame("C"), {1}, abimee},
      {Trame(seize), {16}, std::string(16, '\x11')},
      {Trame(seize.substr(1)), {16}, abimee},
      {Trame(seize.substr(2)), {16}, abimee},
      // A lift's status may have several sizes: one digit lost is still damage.
      {Trame(seize.substr(0, 14)), {3, 7, 10, 13, 16}, std::string(7, '\x11')},
      {Trame(seize.substr(0, 13)), {3, 7, 10, 13, 16}, abimee},
      {Trame(seize.substr(0, 12)), {3, 7, 10, 13, 16}, abimee},
  };
  for (const Cas& c : cas) EXPECT_EQ(DecoderReponse(c.reponse, c.tailles), c.octets) << c.reponse << " " << c.tailles.size();
}

TEST_F(Requetes, AnswerDecodingFollowsTheRequestsCount) {
  for (int32_t nbOctets : {0, 2}) {
    TRequete r(nullptr, "", nullptr);
    r.NbOctetsAttendus = nbOctets;
    r.Reponse = Trame("B2B");
    // With no count, B2B decodes as B2 B0. With 2 bytes expected, three digits are damage and the
    // binary answer is empty.
    EXPECT_EQ(r.ReponseBinaire(), nbOctets ? "" : "\xB2\xB0") << nbOctets;
  }
}

TEST_F(Requetes, CollectionEndsOnEtxNakAckAndOverflow) {
  {
    TRequete r(nullptr, Trame("200000"), nullptr);
    // Recevoir returns false while the answer is still open. ETX ends it, and what lay between STX
    // and ETX becomes the answer.
    EXPECT_FALSE(r.Recevoir(nullptr, "\x02" "12", 0));
    EXPECT_TRUE(r.Recevoir(nullptr, "34\x03", 0));
    EXPECT_EQ(r.Statut, reAucune);
    EXPECT_EQ(r.Reponse, Trame("1234"));
  }
  {
    TRequete r(nullptr, Trame("200000"), nullptr);
    EXPECT_TRUE(r.Recevoir(nullptr, "\x15", 2));  // a NAK is no answer, whatever the error
    EXPECT_EQ(r.Statut, reTimeOut1);
  }
  {
    TRequete r(nullptr, Trame("801234"), nullptr);  // writes: one character acknowledges
    EXPECT_EQ(r.TypeReponse, 9);
    EXPECT_TRUE(r.Recevoir(nullptr, "\x06", 0));
    EXPECT_EQ(r.Statut, reAucune);
  }
  {
    TRequete r(nullptr, Trame("200000"), nullptr);
    // STX plus REPONSE_MAX - 1 characters is still within bounds. Two more pass it and end
    // collection with reDepassement.
    EXPECT_FALSE(r.Recevoir(nullptr, "\x02" + std::string(REPONSE_MAX - 1, 'A'), 0));
    EXPECT_TRUE(r.Recevoir(nullptr, "AA", 0));
    EXPECT_EQ(r.Statut, reDepassement);
  }
}

TEST_F(Requetes, ReadStoresIntoPagesAndCompletesOnce) {
  // A page of bytes 0 to 15 receives the answer.
  noeud->Pages.push_back(new TPage(noeud, "P", 0, 0x0F * 8, DROIT_R | DROIT_W));
  Fin fin;
  // Bits 0 to 15 are bytes 0 and 1, asked in one 20 frame from byte 0.
  auto* r = new TRequeteLecture(nullptr, noeud, 0, 15, fin.rappel());
  noeud->AjouterRequete(r);
  EXPECT_EQ(racine->Derniere(), Trame("200000"));
  racine->Repondre(Trame("12AB"));
  EXPECT_EQ(fin.appels, 1);
  EXPECT_EQ(fin.statut, reAucune);
  EXPECT_EQ(fin.noeud, noeud);
  // The bytes read go into both Lecture and Edition.
  EXPECT_EQ(noeud->Pages[0]->Lecture.substr(0, 2), "\x12\xAB");
  EXPECT_EQ(noeud->Pages[0]->Edition.substr(0, 2), "\x12\xAB");
  LibererRequete(r);
}

TEST_F(Requetes, ReadStartingMidByteStoresItsLastByte) {
  // The page begins at byte 0x20, so its index 0 is byte 0x20.
  noeud->Pages.push_back(new TPage(noeud, "P", 0x20 * 8, 0x2F * 8, DROIT_R));
  Fin fin;
  // 16 bits from bit 3 of byte 0x20: the last bits lie in byte 0x22.
  auto* r = new TRequeteLecture(nullptr, noeud, 0x20 * 8 + 3, 0x20 * 8 + 18, fin.rappel());
  noeud->AjouterRequete(r);
  // The first frame brings bytes 0x20 and 0x21. The second asks from byte 0x22, and only its first
  // byte, 0x33, is kept, since 0x44 falls outside the bits requested.
  racine->Repondre(Trame("1122"));
  EXPECT_EQ(racine->Derniere(), Trame("200022"));
  racine->Repondre(Trame("3344"));
  EXPECT_EQ(fin.appels, 1);
  EXPECT_EQ(noeud->Pages[0]->Lecture.substr(0, 3), "\x11\x22\x33");
  LibererRequete(r);
}

TEST_F(Requetes, RetriesThenSucceedsOrFails) {
  struct Cas {
    const char* nom;
    int echecs;
    TResultatRequete statut;
    size_t envois;
  } cas[] = {{"one failure", 1, reAucune, 2}, {"two failures", 2, reTimeOut1, 2}};
  for (const Cas& c : cas) {
    racine->Trames.clear();
    Fin fin;
    auto* r = new TRequeteLecture(nullptr, noeud, 0, 7, fin.rappel());
    noeud->AjouterRequete(r);
    // Two attempts by default: one time-out and then an answer succeeds, while two time-outs fail
    // with reTimeOut1. Either way two frames went out.
    for (int i = 0; i < c.echecs; ++i) racine->Ticks(4);  // 200 ms time-out: fires at the third tick
    if (fin.appels == 0) racine->Repondre(Trame("0000"));
    EXPECT_EQ(fin.appels, 1) << c.nom;
    EXPECT_EQ(fin.statut, c.statut) << c.nom;
    EXPECT_EQ(racine->Trames.size(), c.envois) << c.nom;
    LibererRequete(r);
  }
}

TEST_F(Requetes, TimeOutFiresOneTickAfterTheCountdown) {
  Fin fin;
  auto* r = new TRequeteLecture(nullptr, noeud, 0, 7, fin.rappel());
  // One attempt, so the first time-out ends the request.
  r->Essais = 1;
  noeud->AjouterRequete(r);
  EXPECT_EQ(r->TimeOut1, 200);  // raised to the chain's largest
  racine->Ticks(2);
  EXPECT_EQ(fin.appels, 0);
  racine->Ticks(1);
  EXPECT_EQ(fin.appels, 1);
  EXPECT_EQ(fin.statut, reTimeOut1);
  LibererRequete(r);
}

TEST_F(Requetes, GapInsideAnAnswerIsTimeOut2) {
  Fin fin;
  auto* r = new TRequeteLecture(nullptr, noeud, 0, 7, fin.rappel());
  r->Essais = 1;
  noeud->AjouterRequete(r);
  // The answer has begun, so silence from here on is reTimeOut2, not reTimeOut1.
  racine->Repondre("\x02" "12");
  racine->Ticks(3);
  EXPECT_EQ(fin.statut, reTimeOut2);
  LibererRequete(r);
}

TEST_F(Requetes, EachFrameOfALongReadGetsItsOwnAttempts) {
  noeud->Pages.push_back(new TPage(noeud, "P", 0, 0x2F * 8, DROIT_R));
  Fin fin;
  // Three 16-byte frames, each failing once before its answer.
  auto* r = new TRequeteLecture(nullptr, noeud, 0, 0x2F * 8 + 7, fin.rappel());
  noeud->AjouterRequete(r);
  for (int frame = 0; frame < 3; ++frame) {
    racine->Ticks(3);
    racine->Repondre(Trame(std::string(32, '1')));
  }
  EXPECT_EQ(fin.appels, 1);
  EXPECT_EQ(fin.statut, reAucune);
  EXPECT_EQ(racine->Trames.size(), 6u);
  LibererRequete(r);
}

TEST_F(Requetes, WriteWithNothingEditedEndsInsideAjouterRequete) {
  noeud->Pages.push_back(new TPage(noeud, "P", 0, 7 * 8, DROIT_R | DROIT_W));
  Fin fin;
  auto* r = new TRequeteEcriture(nullptr, noeud, 0, 63, true, fin.rappel());
  noeud->AjouterRequete(r);
  EXPECT_EQ(fin.appels, 1);
  EXPECT_TRUE(racine->Trames.empty());
  LibererRequete(r);
}

TEST_F(Requetes, WriteFrames) {
  struct Cas {
    bool ecrAdr16;
    const char* trame;
  } cas[] = {{true, "8012F05A5C"}, {false, "80F05A"}};
  for (const Cas& c : cas) {
    racine->Trames.clear();
    // With EcrAdr16 the address goes as four digits, 12F0; without it, only its low byte F0 goes.
    // The value 5A follows either way.
    noeud->EcrAdr16 = c.ecrAdr16;
    auto* page = new TPage(noeud, "P", 0x12F0 * 8, 0x12F0 * 8, DROIT_R | DROIT_W);
    noeud->Pages.push_back(page);
    page->CalculerMasque();
    page->Edition[0] = '\x5A';
    auto* r = new TRequeteEcriture(nullptr, noeud, 0x12F0 * 8, 0x12F0 * 8 + 7, false, nullptr);
    noeud->AjouterRequete(r);
    EXPECT_EQ(racine->Derniere(), Trame(c.trame));
    racine->Repondre("\x06");
    EXPECT_EQ(page->Lecture[0], '\x5A');  // the byte written is now the byte read
    LibererRequete(r);
  }
}

TEST_F(Requetes, ReinitOnlyAfterACompleteWrite) {
  // Reinit makes a completed write be followed by a 00 frame.
  noeud->Reinit = true;
  auto* page = new TPage(noeud, "P", 0, 1 * 8, DROIT_R | DROIT_W);
  noeud->Pages.push_back(page);
  page->CalculerMasque();
  for (bool reussie : {false, true}) {
    racine->Trames.clear();
    Fin fin;
    auto* r = new TRequeteEcriture(nullptr, noeud, 0, 15, false, fin.rappel());
    r->Essais = 1;
    noeud->AjouterRequete(r);
    if (reussie) {
      // Both frames of the two-byte write are acknowledged; only then does the re-initialisation
      // frame 00 go out.
      racine->Repondre("\x06");
      racine->Repondre("\x06");
    } else {
      // One attempt and no answer: the write fails at the third tick and no 00 follows.
      racine->Ticks(3);
    }
    ASSERT_EQ(fin.appels, 1);
    bool reinit = racine->Derniere() == Trame("00");
    EXPECT_EQ(reinit, reussie) << "write " << (reussie ? "done" : "failed");
    // The 00 frame gets an empty answer so that it does not linger into the next round.
    if (reinit) racine->Repondre(Trame(""));
    LibererRequete(r);
  }
}

// The line given up (a quit, a hang-up) while a write of two bytes is on
// it: its second frame still goes, nothing else starts, and a frame that
// times out is not tried again. Stopping the line ends that state.
TEST(LigneClose, OnlyTheWriteBegunGoesOnUntilItEndsOrAFrameFails) {
  for (bool repond : {true, false}) {
    std::unique_ptr<FausseRacine> racine(CreerRacine());
    auto* noeud = CreerNoeud<TNoeud>(racine.get(), racine.get(), "Plain", 0);
    racine->AjouterEnfant(noeud);
    auto* page = new TPage(noeud, "P", 0, 1 * 8, DROIT_R | DROIT_W);
    noeud->Pages.push_back(page);
    page->CalculerMasque();
    Fin fin;
    auto* ecriture = new TRequeteEcriture(nullptr, noeud, 0, 15, false, fin.rappel());
    noeud->AjouterRequete(ecriture);
    auto* lecture = new TRequeteLecture(nullptr, noeud, 0, 7, nullptr);
    noeud->AjouterRequete(lecture);
    // Clore arrives while the first byte's frame is out. The write counts as begun, and the queued
    // read must not go.
    racine->Clore();
    EXPECT_EQ(racine->EcritureEntamee(), ecriture);
    racine->Repondre("\x06");
    ASSERT_EQ(racine->Trames.size(), 2u) << "the second byte's frame";
    if (repond) {
      racine->Repondre("\x06");
      EXPECT_EQ(fin.appels, 1);
      EXPECT_EQ(racine->EcritureEntamee(), nullptr);
    } else {
      // Silence: the second frame times out and is not retried, and the write stays begun with
      // reTimeOut1.
      racine->Ticks(6);
      ASSERT_EQ(racine->EcritureEntamee(), ecriture);
      EXPECT_EQ(ecriture->Statut, reTimeOut1);
    }
    // Six more ticks send nothing: the queued read never goes while the line is closing.
    racine->Ticks(6);
    EXPECT_EQ(racine->Trames.size(), 2u) << (repond ? "answered" : "silent");
    // Only Arreter ends the closing state.
    racine->Arreter();
    EXPECT_FALSE(racine->EnCloture());
    LibererRequete(lecture);
    LibererRequete(ecriture);
  }
}

// Given up while a read holds the line and two writes wait behind another
// read: the read out ends, the writes then go frame by frame, in their
// order, ahead of the reads, which never go; what a write has left is known
// until it ends.
TEST(LigneClose, TheWritesQueuedGoAheadOfTheReads) {
  std::unique_ptr<FausseRacine> racine(CreerRacine());
  auto* noeud = CreerNoeud<TNoeud>(racine.get(), racine.get(), "Plain", 0);
  racine->AjouterEnfant(noeud);
  auto* page = new TPage(noeud, "P", 0, 3 * 8, DROIT_R | DROIT_W);
  noeud->Pages.push_back(page);
  page->CalculerMasque();
  auto* enCours = new TRequeteLecture(nullptr, noeud, 0, 7, nullptr);
  noeud->AjouterRequete(enCours);
  auto* lecture = new TRequeteLecture(nullptr, noeud, 8, 15, nullptr);
  noeud->AjouterRequete(lecture);
  Fin fin1, fin2;
  auto* ecriture1 = new TRequeteEcriture(nullptr, noeud, 0, 15, false, fin1.rappel());
  noeud->AjouterRequete(ecriture1);
  auto* ecriture2 = new TRequeteEcriture(nullptr, noeud, 16, 31, false, fin2.rappel());
  noeud->AjouterRequete(ecriture2);
  // Only the first read is on the line; the rest wait in order: read, write, write.
  ASSERT_EQ(racine->Trames.size(), 1u);
  racine->Clore();
  std::vector<TRequeteEcriture*> enAttente;
  racine->EcrituresEnAttente(enAttente);
  EXPECT_EQ(enAttente, (std::vector<TRequeteEcriture*>{ecriture1, ecriture2}));
  // ecriture2 covers bits 16 to 31, so both its bytes, starting at bits 16 and 24, are still to
  // go.
  EXPECT_EQ(ecriture2->OctetsRestants(), (std::vector<int32_t>{16, 24}));
  racine->Repondre(Trame("00"));
  // Four frames, two per write, each acknowledged before the next one goes.
  for (int i = 0; i < 4; ++i) {
    ASSERT_EQ(racine->Trames.size(), size_t(2 + i));
    // substr(1, 2) skips the frame's first character to reach the command, so all four frames are
    // writes.
    EXPECT_EQ(racine->Derniere().substr(1, 2), "80") << i;
    racine->Repondre("\x06");
  }
  EXPECT_EQ(fin1.appels, 1);
  EXPECT_EQ(fin2.appels, 1);
  EXPECT_TRUE(ecriture2->OctetsRestants().empty());
  racine->Ticks(6);
  EXPECT_EQ(racine->Trames.size(), 5u) << "the read queued never goes";
  racine->Arreter();
  for (TRequete* r : std::initializer_list<TRequete*>{enCours, lecture, ecriture1, ecriture2}) LibererRequete(r);
}

// A device that takes new values only once re-initialised after a write:
// the line given up, the re-initialisation still follows the write.
TEST(LigneClose, TheReinitialisationAfterAWriteStillGoes) {
  std::unique_ptr<FausseRacine> racine(CreerRacine());
  auto* noeud = CreerNoeud<TNoeud>(racine.get(), racine.get(), "Plain", 0);
  racine->AjouterEnfant(noeud);
  noeud->Reinit = true;
  auto* page = new TPage(noeud, "P", 0, 0, DROIT_R | DROIT_W);
  noeud->Pages.push_back(page);
  page->CalculerMasque();
  auto* ecriture = new TRequeteEcriture(nullptr, noeud, 0, 7, false, nullptr);
  noeud->AjouterRequete(ecriture);
  racine->Clore();
  racine->Repondre("\x06");
  // After the acknowledged write, the re-initialisation frame still goes even though the line is
  // closing.
  EXPECT_EQ(racine->Derniere(), Trame("00"));
  racine->Repondre(Trame(""));
  racine->Arreter();
  LibererRequete(ecriture);
}

TEST_F(Requetes, ReleaseWhileWaitingFreesAtTheEndWithoutCallback) {
  Fin fin;
  auto* r = new TRequeteLecture(nullptr, noeud, 0, 7, fin.rappel());
  noeud->AjouterRequete(r);
  LibererRequete(r);
  LibererRequete(r);  // a second release changes nothing: the line is still held for it
  // The released request stays queued until its answer arrives.
  EXPECT_EQ(noeud->Requetes.size(), 1u);
  racine->Repondre(Trame("0000"));
  // Its answer is consumed without calling back.
  EXPECT_EQ(fin.appels, 0);
  // The line is free again: the next request goes out.
  auto* suivante = new TRequeteLecture(nullptr, noeud, 8, 15, nullptr);
  noeud->AjouterRequete(suivante);
  // 200001 asks from byte 1 and goes at once, which shows the line was freed.
  EXPECT_EQ(racine->Derniere(), Trame("200001"));
  racine->Repondre(Trame("0000"));
  LibererRequete(suivante);
}

TEST_F(Requetes, QueueHolds512) {
  std::vector<TRequete*> requetes;
  for (size_t i = 0; i < REQUETES_MAX; ++i) {
    requetes.push_back(new TRequete(nullptr, Trame("50"), nullptr));
    noeud->AjouterRequete(requetes.back());
  }
  auto* de_trop = new TRequete(nullptr, Trame("50"), nullptr);
  try {
    // One more than REQUETES_MAX throws EVPileMessagePleine carrying the node's name.
    noeud->AjouterRequete(de_trop);
    FAIL() << "the 513th request was queued";
  } catch (const EVPileMessagePleine& e) {
    EXPECT_STREQ(e.what(), "Plain");
  }
  delete de_trop;
  for (TRequete* r : requetes) delete r;
}

TEST_F(Requetes, CancelCallsEachCallbackOnceWithoutNode) {
  Fin fin;
  std::vector<TRequete*> requetes;
  for (int i = 0; i < 3; ++i) {
    requetes.push_back(new TRequeteLecture(nullptr, noeud, 0, 7, fin.rappel()));
    noeud->AjouterRequete(requetes.back());
  }
  noeud->Annuler();
  // Each of the three callbacks runs once, with reNoeudDetruit and a null node.
  EXPECT_EQ(fin.appels, 3);
  EXPECT_EQ(fin.statut, reNoeudDetruit);
  EXPECT_EQ(fin.noeud, nullptr);
  noeud->Annuler();  // already finished: no second callback
  EXPECT_EQ(fin.appels, 3);
  for (TRequete* r : requetes) LibererRequete(r);
}

TEST_F(Requetes, CallbacksMayReleaseQueueAndCancelFromInsideTheLoops) {
  // Releasing every request from the first callback of a cancel.
  std::vector<TRequete*> requetes;
  int appels = 0;
  auto toutLiberer = [&](TCustomNoeud*, TRequete*) {
    ++appels;
    // Frees every request from inside Annuler's loop, so the loop must not call back the ones
    // freed.
    for (TRequete* r : requetes) LibererRequete(r);
    requetes.clear();
  };
  for (int i = 0; i < 3; ++i) {
    requetes.push_back(new TRequeteLecture(nullptr, noeud, 0, 7, toutLiberer));
    noeud->AjouterRequete(requetes.back());
  }
  noeud->Annuler();
  // The first callback frees all three, and the two others are never called.
  EXPECT_EQ(appels, 1);

  // Queueing a new request and cancelling again from a completion.
  Fin fin;
  TRequete* relance = nullptr;
  // From inside a completion, a new read is queued and then cancelled at once, so it must end with
  // reNoeudDetruit.
  auto* r = new TRequeteLecture(nullptr, noeud, 0, 7, [&](TCustomNoeud* n, TRequete* req) {
    relance = new TRequeteLecture(nullptr, n, 8, 15, fin.rappel());
    n->AjouterRequete(relance);
    n->Annuler();
    LibererRequete(req);
  });
  noeud->AjouterRequete(r);
  racine->Repondre(Trame("0000"));
  EXPECT_EQ(fin.appels, 1);
  EXPECT_EQ(fin.statut, reNoeudDetruit);
  LibererRequete(relance);
}

TEST_F(Requetes, RequestsOutliveTheirNodeSafely) {
  auto* enAttente = new TRequeteLecture(nullptr, noeud, 0, 7, nullptr);
  noeud->AjouterRequete(enAttente);
  auto* jamaisEnvoyee = new TRequeteLecture(nullptr, noeud, 0, 7, nullptr);
  // Cancelled first, then the node is deleted. Both requests, the queued one and the one never
  // queued, are left with a null node.
  noeud->Annuler();
  delete noeud;  // the requests are detached, not freed
  EXPECT_EQ(enAttente->Noeud(), nullptr);
  EXPECT_EQ(jamaisEnvoyee->Noeud(), nullptr);
  LibererRequete(enAttente);
  LibererRequete(jamaisEnvoyee);
}

TEST_F(Requetes, CurveStreamsUntilSilence) {
  std::vector<std::string> morceaux;
  TResultatRequete dernier = reAucune;
  auto* courbe = new TRequeteCourbe(nullptr, [&](TCustomNoeud*, TRequete* r) {
    // Every chunk received is reported while the request is unfinished; the final call comes with
    // Etat set to ETAT_TERMINE.
    if (r->Etat == ETAT_TERMINE) dernier = r->Statut;
    else morceaux.push_back(r->Reponse);
  });
  noeud->AjouterRequete(courbe);
  EXPECT_EQ(racine->Derniere(), Trame("90"));
  // Chunks come as raw text, with no STX or ETX.
  racine->Repondre("abc");
  racine->Repondre("def");
  EXPECT_EQ(morceaux, (std::vector<std::string>{"abc", "def"}));
  racine->Ticks(6);  // 500 ms of silence
  EXPECT_EQ(dernier, reTimeOut2);
  LibererRequete(courbe);
}

// A callback that stops the line (a script's "Ferme" handled while it runs)
// frees the node whose answer or time-out is still on its way back.
TEST(ArretDansUnRappel, TheNodeOutlivesTheCallThatEndedIt) {
  enum Fin { reponse, delaiDepasse };
  // Both ways of finishing are tried: an answer, and time-outs on every attempt.
  for (Fin fin : {reponse, delaiDepasse}) {
    std::unique_ptr<FausseRacine> racine(CreerRacine());
    auto* noeud = CreerNoeud<TNoeud>(racine.get(), racine.get(), "Plain", 0);
    racine->AjouterEnfant(noeud);
    TResultatRequete statut = reDétruit;
    auto* lecture = new TRequeteLecture(nullptr, noeud, 0, 15, [&](TCustomNoeud*, TRequete* r) {
      statut = r->Statut;
      // Arreter inside the callback removes the node while the request is still finishing.
      racine->Arreter();
    });
    noeud->AjouterRequete(lecture);
    if (fin == reponse) racine->Repondre(Trame("1234"));
    else racine->Ticks(8);
    EXPECT_EQ(statut, fin == reponse ? reAucune : reTimeOut1);
    EXPECT_EQ(racine->NbEnfants(), 0);
    EXPECT_EQ(lecture->Noeud(), nullptr);
    LibererRequete(lecture);
  }
}

// An answer that cannot be the waiting read's (another length, or not hex)
// is a format error: the frame goes again, and twice is a failure.
TEST_F(Requetes, AnswersOfTheWrongFormAreRetriedThenFail) {
  struct Cas {
    std::string mauvaise;
  } cas[] = {{"00112233445566778899AABBCCDDEEFF"}, {"12G4"}, {"12"}, {"ORVE-V02"}, {"234"}};
  for (const Cas& c : cas) {
    for (bool deuxFois : {false, true}) {
      Fin fin;
      auto* lecture = new TRequeteLecture(nullptr, noeud, 0, 15, fin.rappel());
      noeud->AjouterRequete(lecture);
      size_t trames = racine->Trames.size();
      racine->Repondre(Trame(c.mauvaise));
      EXPECT_EQ(racine->Trames.size(), trames + 1) << c.mauvaise;  // sent again
      racine->Repondre(Trame(deuxFois ? c.mauvaise : "1234"));
      EXPECT_EQ(fin.appels, 1) << c.mauvaise;
      EXPECT_EQ(fin.statut, deuxFois ? reFormat : reAucune) << c.mauvaise;
      LibererRequete(lecture);
    }
  }
}
