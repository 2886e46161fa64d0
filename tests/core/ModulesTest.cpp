// The serial modules: sub-module addressing, the sub-module probe, and the
// keep-alive of every kind that keeps a quiet line up.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "core/Detection.h"
#include "core/Modules.h"
#include "core/Qel.h"
#include "core/Quorvane.h"
#include "tests/core/FausseRacine.h"
#include "tests/core/InstallationSimulee.h"

namespace {

// The sub-module's identification. A probe answered with it framed by Trame gives one child named
// after it.
const std::string kSousModule = "Talis-V01 05/02/2002";

// A module with the given kind, made under the root as detection makes it.
TNoeud* CreerModule(FausseRacine* racine, const std::string& sorte) {
  // Any kind other than the two named falls through to TBixUniversel, so a misspelt kind still
  // builds a node.
  TNoeud* module;
  if (sorte == "TOrluSerie") module = CreerNoeud<TOrluSerie>(racine, racine, "Module", 0);
  else if (sorte == "TBixSerie") module = CreerNoeud<TBixSerie>(racine, racine, "Module", 0);
  else module = CreerNoeud<TBixUniversel>(racine, racine, "Module", 0);
  racine->AjouterEnfant(module);
  return module;
}

// End callback that frees the request, so requests handed over with new need no owner in the test.
// Its signature fits the last TRequete argument and ClasseLecture's callback.
void Liberer(TCustomNoeud*, TRequete* r) { LibererRequete(r); }

}  // namespace

TEST(Modules, SubModuleFramesLeaveWithCommandDigitOne) {
  struct Cas {
    std::string sorte;
    bool parSousModule;
    std::string trame;
    std::string attendue;
  };
  // Through the sub-module, the second digit of the frame becomes 1: "20F800" leaves as "21F800"
  // and "800512" as "810512". From the module itself the frame leaves unchanged.
  const Cas cas[] = {
      {"TOrluSerie", true, Trame("20F800"), Trame("21F800")},
      {"TOrluSerie", true, Trame("800512"), Trame("810512")},
      {"TOrluSerie", false, Trame("20F800"), Trame("20F800")},
      {"TBixSerie", true, Trame("20F800"), Trame("21F800")},
      {"TBixSerie", false, Trame("20F800"), Trame("20F800")},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.sorte + (c.parSousModule ? " sub-module " : " module ") + c.trame);
    std::unique_ptr<FausseRacine> racine(CreerRacine());
    TNoeud* module = CreerModule(racine.get(), c.sorte);
    // Creating the module sends exactly one probe, frame "51". Answering it with the
    // identification adds the child that the sub-module cases send through.
    ASSERT_EQ(racine->Trames, std::vector<std::string>{Trame("51")});
    racine->Repondre(Trame(kSousModule));
    ASSERT_EQ(module->NbEnfants(), 1);
    TCustomNoeud* emetteur = c.parSousModule ? module->Enfant(0) : module;
    emetteur->AjouterRequete(new TRequete(nullptr, c.trame, Liberer));
    // The line is free once the probe is answered, so the queued frame has already gone out when
    // AjouterRequete returns.
    EXPECT_EQ(racine->Derniere(), c.attendue);
  }
}

TEST(Modules, SubModuleProbeMakesAtMostOneChild) {
  struct Cas {
    const char* nom;
    std::vector<std::string> reponses;  // one per probe sent; "" is silence
    std::string sousModule;             // "" for none
    int sondes;
  };
  // Answers are used in order, one per probe sent. "answered on the last attempt" needs three
  // silences and then the identification, for 4 probes in all. In "empty answer" the framed empty
  // reply ends the probe at once, so the second entry is never used. A fragment that is not a
  // whole frame counts as no answer, so all 4 probes go out.
  const Cas cas[] = {
      {"answered", {Trame(kSousModule)}, kSousModule, 1},
      {"answered on the last attempt", {"", "", "", Trame(kSousModule)}, kSousModule, 4},
      {"silent", {"", "", "", ""}, "", 4},
      {"empty answer", {Trame(""), Trame("")}, "", 1},
      {"cut short every time", {"\x02Tal", "\x02Tal", "\x02Tal", "\x02Tal"}, "", 4},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    std::unique_ptr<FausseRacine> racine(CreerRacine());
    TNoeud* module = CreerModule(racine.get(), "TOrluSerie");
    // One detection is pending from creation until the probe ends. After the ticks, it is 0 in
    // every case.
    EXPECT_EQ(racine->DetectionsEnCours(), 1);
    size_t repondues = 0;
    for (int tick = 0; tick < 100; ++tick) {
      // A scripted answer is given only after its probe has left, and never past the script's end,
      // so extra probes stay silent. The 100 ticks leave time for every retry.
      while (repondues < racine->Trames.size() && repondues < c.reponses.size()) {
        const std::string& r = c.reponses[repondues++];
        if (!r.empty()) racine->Repondre(r);
      }
      racine->Ticks(1);
    }
    EXPECT_EQ(std::count(racine->Trames.begin(), racine->Trames.end(), Trame("51")), c.sondes);
    EXPECT_EQ(racine->DetectionsEnCours(), 0);
    if (c.sousModule.empty()) {
      EXPECT_EQ(module->NbEnfants(), 0);
    } else {
      ASSERT_EQ(module->NbEnfants(), 1);
      EXPECT_EQ(module->Enfant(0)->Nom, c.sousModule);
      // The sub-module child always sits at address 1 under its module.
      EXPECT_EQ(module->Enfant(0)->Adresse, 1);
    }
  }
}

TEST(DetectionParModem, AnswerChoosesTheKindAndItsDefinition) {
  struct Cas {
    std::string reponse;
    bool parModem;
    const std::type_info& sorte;
    std::string type;  // the identification entry of its definition
  };
  // "ZRN45678020340" is caught by the ZRN test before any numeric form is tried. "12345678030340"
  // matches no kind, so it gives a plain TNoeud with an empty type and one error. Without the
  // modem flag, the ZRT answer only picks the ZRT definition, on a plain TNoeud.
  const Cas cas[] = {
      {"ZRT-V02 16/12/02 - 76123456", true, typeid(TQuorvane), "Quorvane"},
      {"ZRK-V01 050203", true, typeid(TBixSerie), "ZRK"},
      {"ZRN-V01 050203", true, typeid(TBixUniversel), "ZRN"},
      {"12345678020340", true, typeid(TQel), "QEL"},
      {"ZRN45678020340", true, typeid(TBixUniversel), "ZRN"},  // the earlier test wins
      {"12345678030340", true, typeid(TNoeud), ""},
      {"ZRT-V02 16/12/02 - 76123456", false, typeid(TNoeud), "ZRT"},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.reponse + (c.parModem ? " by modem" : " direct"));
    InstallationSimulee installation;
    TKalder* racine = installation.racine.get();
    // The identification table comes from the installation's Kalder.kqd "Fichiers" section and is
    // sorted, as every test does before making nodes.
    racine->Repertoire = installation.dossier;
    TKqdFile config(installation.dossier + "Kalder.kqd");
    config.ReadSectionValues("Fichiers", racine->Identifications);
    TKalder::TrierIdentifications(racine->Identifications);

    // CreerNoeudDetecte both makes the node and attaches it to the root, as the two checks below
    // show.
    TCustomNoeud* noeud = CreerNoeudDetecte(racine, racine, c.reponse, c.parModem);
    ASSERT_EQ(racine->NbEnfants(), 1);
    EXPECT_EQ(racine->Enfant(0), noeud);
    EXPECT_EQ(typeid(*noeud), c.sorte);
    EXPECT_EQ(dynamic_cast<TNoeud*>(noeud)->TypeNoeud, c.type);
    // Every definition met loads without a line error; only the unknown
    // answer is reported.
    EXPECT_EQ(racine->Erreurs.Count(), c.type.empty() ? 1 : 0) << racine->Erreurs.Text();
  }
}

// ------------------------------------------------------------- keep-alives

namespace {

// One parameter per kind of node that sends keep-alives, used by every Maintien test.
struct Sorte {
  const char* nom;
  // Makes the node; returns the node whose queue holds the keep-alive.
  std::function<TCustomNoeud*(FausseRacine*)> creer;
  // The exact frame counted as a keep-alive; only equal frames count.
  std::string maintien;
  // The kind's answer to any frame; "" leaves it unanswered.
  std::function<std::string(const std::string&)> repondre;
  // Quiet time in milliseconds before a keep-alive. The tests turn it into ticks by dividing by
  // 100.
  int silenceMs;
};

// Lets gtest print the parameter by its name.
void PrintTo(const Sorte& sorte, std::ostream* os) { *os << sorte.nom; }

const Sorte kSortes[] = {
    {"TBixUniversel", [](FausseRacine* r) -> TCustomNoeud* { return CreerModule(r, "TBixUniversel"); },
     Trame("50"), [](const std::string&) { return Trame("0000"); }, TBixUniversel::SILENCE_MS},
    {"TQuorvane",
     [](FausseRacine* r) -> TCustomNoeud* {
       // For TQuorvane the keep-alive is queued on station 0, not on the controller node, so that
       // station is returned.
       auto* c = CreerNoeud<TQuorvane>(r, r, "QRV-Essai", 0);
       r->AjouterEnfant(c);
       return c->Station(0);
     },
     "\x01" "0F#" + Trame("50") + "\x04",
     [](const std::string& t) {
       // Station 0 answers (one station in all); the others are silent.
       return t.size() > 1 && t[1] == '0' ? "\x01" "F0*" + Trame("0100") + "\x04" : std::string();
     },
     TQuorvane::SILENCE_MS},
    {"TQel",
     [](FausseRacine* r) -> TCustomNoeud* {
       // The TQel node is named with a detection answer. Its code frame TRAME_CODE_QEL gets a
       // fixed reply; every other frame gets "#0000*".
       auto* q = CreerNoeud<TQel>(r, r, "12345678020340", 0);
       r->AjouterEnfant(q);
       return q;
     },
     "#000*", [](const std::string& t) { return t == TRAME_CODE_QEL ? std::string("195671380216") : "#0000*"; },
     TQel::SILENCE_MS},
};

class Maintien : public testing::TestWithParam<Sorte> {
protected:
  void SetUp() override {
    noeud = GetParam().creer(racine.get());
    // 300 ticks with every frame answered let detection and the node's first requests finish
    // before any test counts frames.
    Derouler(300);  // detection and whatever the node asks first
  }

  // Time passes; every frame gets the kind's answer as soon as it leaves.
  void Derouler(int ticks) {
    for (int i = 0; i < ticks; ++i) {
      // Answers go out before each tick, so a frame sent in one tick is answered before the next.
      // The final call also answers frames sent in the last tick.
      Repondre();
      racine->Ticks(1);
    }
    Repondre();
  }
  void Repondre() {
    // repondues_ is the index of the first unanswered frame, so each frame is answered at most
    // once.
    while (repondues_ < racine->Trames.size()) {
      std::string r = GetParam().repondre(racine->Trames[repondues_++]);
      if (!r.empty()) racine->Repondre(r);
    }
  }
  // Reads a byte through the node: traffic that is not a keep-alive.
  void Lire() {
    // Bits 0x80 to 0x87 are the eight bits of byte 0x10, one byte read.
    noeud->AjouterRequete(noeud->ClasseLecture(nullptr, noeud, 0x80, 0x87, Liberer));
    Repondre();
  }
  // Frames sent so far are left unanswered.
  void Ignorer() { repondues_ = racine->Trames.size(); }
  long MaintiensDepuis(size_t debut) const {
    // Counts exact matches with the kind's keep-alive among frames sent from index debut on.
    return std::count(racine->Trames.begin() + long(debut), racine->Trames.end(), GetParam().maintien);
  }

  // Built by the member initializer, so the root exists before SetUp hands it to the factory.
  std::unique_ptr<FausseRacine> racine{CreerRacine()};
  TCustomNoeud* noeud = nullptr;

private:
  size_t repondues_ = 0;
};

}  // namespace

TEST_P(Maintien, OneAfterTheSilencePeriod) {
  // The read marks traffic, so the silence period starts here. With a 3000 ms period, for
  // instance, 30 ticks stay quiet and the 31st sends exactly one keep-alive.
  Lire();
  size_t debut = racine->Trames.size();
  Derouler(GetParam().silenceMs / 100);
  EXPECT_EQ(racine->Trames.size(), debut);
  Derouler(1);
  ASSERT_EQ(racine->Trames.size(), debut + 1);
  EXPECT_EQ(racine->Trames.back(), GetParam().maintien);
}

TEST_P(Maintien, NoneWhileTrafficFlows) {
  size_t debut = racine->Trames.size();
  // One read every 10 ticks over three silence periods, all answered, must not let any keep-alive
  // out.
  for (int seconde = 0; seconde < 3 * GetParam().silenceMs / 1000; ++seconde) {
    Lire();
    Derouler(10);
  }
  EXPECT_EQ(MaintiensDepuis(debut), 0);
}

TEST_P(Maintien, QueuedOnceWhileTheLineIsHeldElsewhere) {
  // Another node at address 9 takes the line. Its frame has a TimeOut1 so large that it never
  // times out here, and the Detenteur check proves the hold.
  auto* autre = CreerNoeud<TNoeud>(racine.get(), racine.get(), "Autre", 9);
  racine->AjouterEnfant(autre);
  auto* bloquante = new TRequete(nullptr, Trame("20F800"), Liberer);
  bloquante->TimeOut1 = 1000000;
  autre->AjouterRequete(bloquante);
  ASSERT_EQ(racine->Detenteur, autre);
  Ignorer();
  size_t debut = racine->Trames.size();

  // During 1000 held ticks nothing leaves, and the node's queue holds exactly one unfinished
  // keep-alive, not one per period. Null entries in the queue are skipped.
  EXPECT_NO_THROW(racine->Ticks(1000));  // longer than a full queue of copies would take
  EXPECT_EQ(racine->Trames.size(), debut);
  EXPECT_EQ(std::count_if(noeud->Requetes.begin(), noeud->Requetes.end(),
                          [](TRequete* r) { return r && r->Etat != ETAT_TERMINE; }),
            1);

  // Answering the holder's frame frees the line. Within 20 ticks the queued keep-alive goes out
  // exactly once.
  racine->Repondre(Trame("0000"));  // the line is free again
  Derouler(20);
  EXPECT_EQ(MaintiensDepuis(debut), 1);
}

// Each instance is named after its kind, for example
// Sortes/Maintien.OneAfterTheSilencePeriod/TQel.
INSTANTIATE_TEST_SUITE_P(Sortes, Maintien, testing::ValuesIn(kSortes),
                         [](const testing::TestParamInfo<Sorte>& info) { return std::string(info.param.nom); });
