// The telephone-dialled unit: its tone frames and answers, the check of the
// unit reached, and a whole simulated call.
#include <gtest/gtest.h>

#include "core/Detection.h"
#include "core/Pages.h"
#include "core/Qel.h"
#include "core/SimuQel.h"
#include "core/Utils.h"
#include "tests/core/EchangesSimules.h"
#include "tests/core/FausseRacine.h"

namespace {

// Identification the unit is created with; NameAndAccessCode expects the name "QEL 03.40 -
// 12345678" to be built from it.
const std::string kUnite = "12345678020340";
// What the fake root answers to the access-code frame. The unit's detection stays pending until
// every character of it has arrived.
const std::string kCodeAccepte = "195671380216";

// A unit right under a root the test answers by hand.
struct Unite : testing::Test {
  // Creates the unit with the root as both owner and parent at address 0, then links it as the
  // root's child. Creating it already sends the access-code frame, as NameAndAccessCode checks.
  void Creer(const std::string& identification = kUnite) {
    unite = CreerNoeud<TQel>(racine.get(), racine.get(), identification, 0);
    racine->AjouterEnfant(unite);
  }
  // The unit reached, its code taken, and a writable page in place of a
  // definition file: the line is free.
  void Ouvrir() {
    Creer();
    // The code is answered before the page goes in, so no detection is left pending when a test
    // queues its first request.
    racine->Repondre(kCodeAccepte);
    // Bits 0 to 0x7F * 8 = 1016 make bytes 0 to 127 readable and writable, so even the write to
    // byte 127 lands inside the page.
    page = new TPage(unite, "P", 0, 0x7F * 8, DROIT_R | DROIT_W);
    unite->Pages.push_back(page);
    page->CalculerMasque();
  }

  std::unique_ptr<FausseRacine> racine{CreerRacine()};
  TQel* unite = nullptr;
  TPage* page = nullptr;
};

}  // namespace

TEST_F(Unite, NameAndAccessCode) {
  Creer();
  EXPECT_EQ(unite->Nom, "QEL 03.40 - 12345678");
  EXPECT_EQ(racine->Trames, std::vector<std::string>{TRAME_CODE_QEL});
  EXPECT_EQ(racine->DetectionsEnCours(), 1);
  // Each character of the code comes as its own answer, so the unit must collect the code
  // piecewise before it ends the detection.
  for (char chiffre : kCodeAccepte) racine->Repondre(std::string(1, chiffre));
  EXPECT_EQ(racine->DetectionsEnCours(), 0);
}

TEST_F(Unite, RegistersTravelAsTones) {
  Ouvrir();
  struct Cas {
    bool ecriture;
    int32_t bit;
    uint8_t valeur;
    std::string tonalites;
  };
  // The register is the byte number in three digits between # and *, and bit 7 is still byte 0.
  // Byte 54 (bit 432) is the exception and goes as register 255. A write adds the value in three
  // digits, so bit 24 with value 9 gives "#003#009*".
  const Cas cas[] = {
      {false, 0, 0, "#000*"},   {false, 7, 0, "#000*"},       {false, 432, 0, "#255*"},
      {false, 440, 0, "#055*"}, {true, 24, 9, "#003#009*"},   {true, 432, 42, "#255#042*"},
      {true, 0x7F * 8, 255, "#127#255*"},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.tonalites);
    TRequeteLecture* r;
    if (c.ecriture) {
      // Putting the value in Edition at byte bit / 8 gives the write an edited byte to send.
      page->Edition[size_t(c.bit / 8)] = char(c.valeur);
      r = unite->ClasseEcriture(nullptr, unite, c.bit, c.bit + 7, false, nullptr);
    } else {
      r = unite->ClasseLecture(nullptr, unite, c.bit, c.bit, nullptr);
    }
    unite->AjouterRequete(r);
    EXPECT_EQ(racine->Derniere(), c.tonalites);
    // One answer serves both kinds of request: a read takes byte 0 from it, and a write ends on
    // its star.
    racine->Repondre("#0000*");
    EXPECT_EQ(r->Etat, ETAT_TERMINE);
    LibererRequete(r);
  }
}

TEST_F(Unite, ReadAnswersGiveOneByte) {
  Ouvrir();
  struct Cas {
    const char* nom;
    std::vector<std::string> lots;
    TResultatRequete statut;
    int octet;
  };
  // Four digits after an optional # and before *, worth at most 255, make a byte. Anything else is
  // reFormat and leaves the page as it was.
  const Cas cas[] = {
      {"tone by tone", {"#", "0", "0", "4", "2", "*"}, reAucune, 42},
      {"at once", {"#0042*"}, reAucune, 42},
      {"highest", {"#0255*"}, reAucune, 255},
      {"no leading #", {"0017*"}, reAucune, 17},
      {"over a byte", {"#0256*"}, reFormat, -1},
      {"not digits", {"#00A2*"}, reFormat, -1},
      {"nothing but the end", {"*"}, reFormat, -1},
      {"a tone lost", {"#012*"}, reFormat, -1},  // "#0142*" without its 4
      {"a tone repeated", {"#00142*"}, reFormat, -1},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    page->SetOctet(0x20 * 8, 0x99);
    // reDétruit here means the callback has not run yet. It also stops the two-pass loop below
    // once a status arrives.
    TResultatRequete statut = reDétruit;
    unite->AjouterRequete(unite->ClasseLecture(nullptr, unite, 0x20 * 8, 0x20 * 8 + 7, [&](TCustomNoeud*, TRequete* r) {
      statut = r->Statut;
      LibererRequete(r);
    }));
    // A refused answer is asked once more: the same answer both times.
    for (int essai = 0; essai < 2 && statut == reDétruit; ++essai)
      for (const std::string& lot : c.lots) racine->Repondre(lot);
    EXPECT_EQ(statut, c.statut);
    EXPECT_EQ(uint8_t(page->Lecture[0x20]), c.octet >= 0 ? c.octet : 0x99);
  }
}

TEST_F(Unite, WriteEndsOnTheStar) {
  Ouvrir();
  page->Edition[0x21] = 7;
  bool termine = false;
  unite->AjouterRequete(unite->ClasseEcriture(nullptr, unite, 0x21 * 8, 0x21 * 8 + 7, false,
                                              [&](TCustomNoeud*, TRequete* r) {
                                                termine = r->Statut == reAucune;
                                                LibererRequete(r);
                                              }));
  for (char ton : std::string("#0007")) racine->Repondre(std::string(1, ton));
  // The echoed register and value do not end a write; only the star completes it.
  EXPECT_FALSE(termine);
  racine->Repondre("*");
  EXPECT_TRUE(termine);
  EXPECT_EQ(page->Lecture[0x21], 7);
}

TEST_F(Unite, AnotherUnitIsHungUpAndDialledAgainOnlyOnce) {
  // The root waits for identity 00000123, while the unit created reports 00000456, taken from the
  // first eight characters of its identification.
  racine->IdentiteAttendue = "00000123";
  Creer("00000456020340");
  EXPECT_TRUE(racine->Rappel);
  EXPECT_EQ(racine->IdentitesVues, std::vector<std::string>{"00000456"});
  EXPECT_EQ(racine->DetectionsEnCours(), 999);
  // 200 ticks go by without any frame: the mismatched unit gets neither the access code nor a
  // keep-alive.
  racine->Ticks(200);
  EXPECT_TRUE(racine->Trames.empty());  // neither the code nor a keep-alive

  // The call ends; the next dial reaches the same unit.
  racine->Arreter();
  // Reached again after the call ends, the same unit starts no second redial. Rappel is off, its
  // identity is not recorded twice and the awaited identity is kept.
  Creer("00000456020340");
  EXPECT_FALSE(racine->Rappel);
  EXPECT_EQ(racine->IdentitesVues.size(), 1u);
  EXPECT_EQ(racine->IdentiteAttendue, "00000123");

  racine->Arreter();
  racine->IdentiteAttendue = "00000123";
  Creer("00000123020340");
  EXPECT_EQ(racine->IdentiteAttendue, "");
  EXPECT_EQ(racine->Trames, std::vector<std::string>{TRAME_CODE_QEL});
}

// ------------------------------------------------------------ simulated call

namespace {

// The InstallationSimulee base is built before the members, so racine already exists when simu is
// initialised from it.
struct QelSimule : testing::Test, InstallationSimulee {
  void Appeler(const std::string& numero) {
    racine->Device = "Modem";
    // The number is captured by value because the handler stays stored on the root beyond this
    // call.
    racine->OnTapiDial = [numero](TKalder*, std::string& n) { n = numero; };
    ASSERT_TRUE(racine->Connecter());
    ASSERT_TRUE(Attendre(*this, [this] { return UniteAppelee() != nullptr; }, 10000));
  }
  TQel* UniteAppelee() const {
    // Only this exact shape counts: the root, one modem node, and one node under it. The cast also
    // yields null if that node is no TQel.
    if (racine->NbEnfants() != 1 || racine->Enfant(0)->NbEnfants() != 1) return nullptr;
    return dynamic_cast<TQel*>(racine->Enfant(0)->Enfant(0));
  }
  TSimu* simu = CreerSimulateur(racine.get(), "TQel");
};

}  // namespace

TEST_F(QelSimule, ConnectsReadsAndWritesByTones) {
  Appeler("QEL12345678:0476123456");
  ASSERT_TRUE(Attendre(*this, [this] { return connexions > 0; }, 20000));
  TQel* unite = UniteAppelee();
  EXPECT_EQ(racine->Enfant(0)->Nom, "Modem");
  EXPECT_EQ(unite->Nom, "QEL 03.40 - 12345678");
  EXPECT_EQ(unite->TypeNoeud, "QEL");
  EXPECT_EQ(racine->Erreurs.Count(), 0) << racine->Erreurs.Text();
  EXPECT_NE(std::find(trames.begin(), trames.end(), TRAME_CODE_QEL), trames.end());

  ASSERT_EQ(LireVariable(*this, unite, "NbSonneries"), reAucune);
  EXPECT_EQ(trames.back(), "#032*");
  EXPECT_EQ(unite->LireAffichage("NbSonneries"), "3 sonneries");
  ASSERT_EQ(EcrireVariable(*this, unite, "NbSonneries", "5"), reAucune);
  EXPECT_EQ(trames.back(), "#032#005*");
  ASSERT_EQ(LireVariable(*this, unite, "NbSonneries"), reAucune);
  EXPECT_EQ(unite->LireAffichage("NbSonneries"), "5 sonneries");

  // Byte 54 goes by register 255, both ways.
  ASSERT_EQ(LireVariable(*this, unite, "CodeSite"), reAucune);
  EXPECT_EQ(unite->LireTexte("CodeSite"), "2A");
  ASSERT_EQ(EcrireVariable(*this, unite, "CodeSite", "3C"), reAucune);
  // 0x3C is 60, so writing "3C" sends the value 060 through register 255.
  EXPECT_EQ(trames.back(), "#255#060*");
  ASSERT_EQ(LireVariable(*this, unite, "CodeSite"), reAucune);
  EXPECT_EQ(trames.back(), "#255*");
  EXPECT_EQ(unite->LireTexte("CodeSite"), "3C");

  // After 12000 of idle simulated time, the last frame is the keep-alive "#000*" and no second
  // connection was made.
  Avancer(12000);
  EXPECT_EQ(trames.back(), "#000*");  // the call is kept up
  EXPECT_EQ(connexions, 1);
}

TEST_F(QelSimule, AnotherUnitIsHungUpAndDialledAgainOnlyOnce) {
  int appels = 0;
  // Each creation of a node named Modem is one dial, so appels counts the dials.
  racine->Abonner(Evenements({evNoeudCree}), &appels, [&](TCustomNoeud*, TEvenementNoeud, const std::string& nom) {
    if (nom == "Modem") ++appels;
  });
  racine->Device = "Modem";
  racine->OnTapiDial = [](TKalder*, std::string& n) { n = "QEL123:0476123456"; };
  ASSERT_TRUE(racine->Connecter());
  // The unit met is another one: hung up, dialled once more, met again, hung up.
  ASSERT_TRUE(Attendre(*this, [&] { return appels == 2 && !racine->Actif(); }, 30000));
  Avancer(15000);
  EXPECT_EQ(appels, 2);
  EXPECT_FALSE(racine->Rappel);
  EXPECT_EQ(racine->IdentitesVues, std::vector<std::string>{"12345678"});
  EXPECT_EQ(std::find(trames.begin(), trames.end(), TRAME_CODE_QEL), trames.end());
  EXPECT_EQ(connexions, 0);
  EXPECT_EQ(racine->NbEnfants(), 0);
}
