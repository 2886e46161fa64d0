// A parameter write handed in, then the program quits (its menu, or a
// signal: the quit message comes first and the windows are freed) or the
// user hangs up, at each moment of the write's exchange: queued behind
// another exchange, once its frame went, once the device's answer came but
// before the program read it. On the simulated remote installation behind
// the modem and on a device behind a pseudo-terminal, with the history
// program on a private bus: the write goes in every case, and the history
// records it. Real time: the line's time-outs run as they do for a user.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <tuple>
#include <thread>
#include <vector>

#include "core/Quorvane.h"
#include "core/Requetes.h"
#include "core/SimuQuorvane.h"
#include "platform/automation/ClientHistorique.h"
#include "platform/forms/ComCtrls.h"
#include "platform/forms/StdCtrls.h"
#include "platform/forms/Menus.h"
#include "platform/rtl/Files.h"
#include "platform/win/Application.h"
#include "tests/shell/OperationsSurLigne.h"
#include "platform/rtl/Numbers.h"
#include "tests/support/BusPrive.h"
#include "tests/support/UserInput.h"
#include "windows/FAscenseurs.h"
#include "windows/FGrilles.h"

namespace {

enum class TMoment { AvantLaTrame, TrameEnvoyee, ReponseArrivee };
enum class TFin { Menu, Signal, Raccroche };

struct TCas {
  TMoment moment;
  TFin fin;
};

std::string NomCas(const TCas& c) {
  const char* moments[] = {"AvantLaTrame", "TrameEnvoyee", "ReponseArrivee"};
  const char* fins[] = {"Menu", "Signal", "Raccroche"};
  return std::string(moments[int(c.moment)]) + "_" + fins[int(c.fin)];
}
std::string NomParametre(const testing::TestParamInfo<TCas>& p) { return NomCas(p.param); }
// Names a case's parameter in the test's name.
void PrintTo(const TCas& c, std::ostream* os) { *os << NomCas(c); }

std::vector<TCas> Cas(std::initializer_list<TMoment> moments) {
  std::vector<TCas> cas;
  for (TMoment m : moments)
    for (TFin f : {TFin::Menu, TFin::Signal, TFin::Raccroche}) cas.push_back({m, f});
  return cas;
}

// The history program answers everything at once and asks for nothing.
std::string ScriptHistorique() {
  return LigneFauxPair({"DemandeConnexion", "*", "s:", "i:0"}) + "\n" + LigneFauxPair({"NombreEnAttente", "*", "i:0"}) +
         "\n";
}

// The history program got, or the program kept for it, a write record
// holding `ligne` ("0F806||7 sonneries|").
bool Enregistree(const TFauxPair& historique, const std::string& ligne) {
  for (const std::string& l : historique.Journal())
    if (l.rfind("EnvoyerParametres\t", 0) == 0 && l.find(ligne) != std::string::npos && l.back() == '1') return true;
  std::optional<std::string> gardes = ReadFileBytes(ProgramDataFolder() + "HistoriqueEnAttente.txt");
  return gardes && gardes->find(ligne) != std::string::npos;
}

// The row of the parameter in the window's pages; null when none has it.
TGrille* Page(TFGrille* grille, const std::string& nom, int& ligne) {
  for (TGrille* g : grille->Grilles)
    if ((ligne = g->Rechercher(nom, true)) > 0) return g;
  return nullptr;
}

// The program ends, or its user hangs up first; the windows are freed as
// the program's end frees them.
void Finir(TFPrincipale*& fenetre, TFin fin) {
  if (fin == TFin::Menu) fenetre->miArretKalder->Click();
  if (fin == TFin::Signal) Application->QuitMessageProcessed();
  if (fin == TFin::Raccroche) fenetre->BoutonClick(fenetre);
  delete fenetre;
  fenetre = nullptr;
}

// The write queued while another exchange holds the line (its frame waits),
// or once its frame has gone.
void Ecrire(TFPrincipale* fenetre, TGrille* page, int ligne, const std::string& valeur, TMoment moment) {
  if (moment == TMoment::AvantLaTrame)
    EXPECT_TRUE(ProcessEventsUntil([&] { return fenetre->FKalder->Detenteur != nullptr; }));
  page->EcrireValeur(ligne, valeur);
  page->Ecrire(ligne);
  TRequete* ecriture = page->RequeteEcriture;
  if (moment == TMoment::AvantLaTrame) {
    EXPECT_EQ(ecriture->Etat, ETAT_CREE);
  } else {
    EXPECT_TRUE(ProcessEventsUntil([&] { return ecriture->Etat == ETAT_ENVOYE; }));
  }
}

// The simulated remote installation behind the modem line.
class FinEcritureSimulee : public ProgrammeEssai, public testing::WithParamInterface<TCas> {
protected:
  FinEcritureSimulee() : ProgrammeEssai(PortCom1()) {
    reponse = mrOk;
    UniteSurModemAvecHistorique();
    historique.Script(ScriptHistorique());
    fenetre = new TFPrincipale(nullptr);
    fenetre->DoCreate();
    fenetre->Devices->Items().Add("Modem");
    fenetre->Devices->SetItemIndex(fenetre->Devices->Items().Count() - 1);
  }
  // The window goes while the bus and the history program are still there.
  ~FinEcritureSimulee() override {
    delete fenetre;
    fenetre = nullptr;
  }

  // Connected as a script connects, the grid of the concentrator open and
  // its opening listing handed to the history.
  TFGrille* OuvrirGrille() {
    fenetre->FNumero = "0476123456";
    fenetre->ModeAutomation = true;
    fenetre->BoutonClick(fenetre);
    EXPECT_TRUE(ProcessEventsUntil([&] { return fenetre->FKalder->Connecte(); }, 30000));
    auto* modem = fenetre->FKalder->NbEnfants() ? fenetre->FKalder->Enfant(0) : nullptr;
    auto* concentrateur = modem && modem->NbEnfants() ? dynamic_cast<TQuorvane*>(modem->Enfant(0)) : nullptr;
    if (!concentrateur) return nullptr;
    DefinirCodeAcces("1234");
    auto* grille =
        dynamic_cast<TFGrille*>(fenetre->OuvrirFiche(concentrateur->Station(0), ClasseFiche("TFGrille"), false));
    EXPECT_TRUE(ProcessEventsUntil([&] { return !historique.Journal().empty(); }, 30000));
    return grille;
  }
  // The concentrator's memory, as the simulator keeps it on disk.
  uint8_t SurLUnite(const std::string& image, size_t index) {
    std::optional<std::string> octets = ReadFileBytes(image);
    return octets && index < octets->size() ? uint8_t((*octets)[index]) : 0;
  }

  TBusPrive bus;
  TFauxPair historique{bus, HISTORIQUE_SERVICE};
};

// A device at the far end of a pseudo-terminal on COM7.
struct AvecHistorique {
  TBusPrive bus;
  TFauxPair historique{bus, HISTORIQUE_SERVICE};
};

class FinEcritureSurLigne : protected AvecHistorique,
                            public OperationsSurLigne,
                            public testing::WithParamInterface<TCas> {
protected:
  // Its name carries the display address the history knows it by.
  static constexpr const char* kModule = "ZRK-V01 05/02/03 - 76123456";
  static constexpr int kNbSonneries = 0xF81D;

  FinEcritureSurLigne() : OperationsSurLigne(7, {}, true) { historique.Script(ScriptHistorique()); }
  void SetUp() override { NouvelAppareil(kModule); }
  TFGrille* OuvrirGrille() {
    auto* grille = OuvrirFenetre<TFGrille>("TFGrille");
    EXPECT_TRUE(ProcessEventsUntil([&] { return !historique.Journal().empty(); }, 20000));
    return grille;
  }
};

}  // namespace

TEST_P(FinEcritureSimulee, TheUnitAndTheHistoryAgree) {
  const TCas cas = GetParam();
  TFGrille* grille = OuvrirGrille();
  ASSERT_NE(grille, nullptr);
  historique.ViderJournal();
  auto* simulateur = dynamic_cast<TSimuModemQuorvane*>(fenetre->FSimulateur);
  ASSERT_NE(simulateur, nullptr);
  TSimu* station0 = simulateur->Station(0);
  const size_t index = size_t(0xF806 - station0->Page2Premier / 8);
  const std::string image = station0->FichierImage;
  ASSERT_LT(index, station0->Page2.size());
  const int avant = uint8_t(station0->Page2[index]);
  const int valeur = avant % 9 + 1;
  int ligne = 0;
  TGrille* page = Page(grille, "NbSonneries", ligne);
  ASSERT_NE(page, nullptr);

  Ecrire(fenetre, page, ligne, std::to_string(valeur), cas.moment);
  // The simulated unit took the frame as it came: its answer waits in it.
  if (cas.moment != TMoment::AvantLaTrame) ASSERT_FALSE(simulateur->Reponse.empty());
  Finir(fenetre, cas.fin);

  // Queued or begun, the write goes before the line is given up.
  const bool ecrite = SurLUnite(image, index) == valeur;
  EXPECT_TRUE(ecrite) << "before: " << avant;
  EXPECT_EQ(Enregistree(historique, "0F806||" + std::to_string(valeur) + " sonneries|"), ecrite);
}

INSTANTIATE_TEST_SUITE_P(ChaqueMoment, FinEcritureSimulee, testing::ValuesIn(Cas({TMoment::AvantLaTrame, TMoment::TrameEnvoyee})),
                         NomParametre);

TEST_P(FinEcritureSurLigne, TheDeviceAndTheHistoryAgree) {
  const TCas cas = GetParam();
  TFGrille* grille = OuvrirGrille();
  ASSERT_NE(grille, nullptr);
  ASSERT_EQ(Carte()->AdresseAffichee, "76123456");
  historique.ViderJournal();
  const int avant = appareil->Octet(kNbSonneries);
  const int valeur = avant % 9 + 1;
  int ligne = 0;
  TGrille* page = Page(grille, "NbSonneries", ligne);
  ASSERT_NE(page, nullptr);

  // Once the frame went, the device answers a little later.
  if (cas.moment == TMoment::TrameEnvoyee) appareil->RetardMs = 50;
  const int reponses = appareil->Reponses;
  Ecrire(fenetre, page, ligne, std::to_string(valeur), cas.moment);
  if (cas.moment == TMoment::ReponseArrivee) {
    // The answer is on the line; the program has not run since.
    const auto fin = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (appareil->Octet(kNbSonneries) != valeur || appareil->Reponses == reponses) {
      ASSERT_LT(std::chrono::steady_clock::now(), fin);
      std::this_thread::yield();
    }
  }
  testing::internal::CaptureStderr();
  Finir(fenetre, cas.fin);
  const std::string dit = testing::internal::GetCapturedStderr();

  const bool ecrite = appareil->Octet(kNbSonneries) == valeur;
  EXPECT_TRUE(ecrite);
  EXPECT_EQ(Enregistree(historique, "F81D||" + std::to_string(valeur) + " sonneries|"), ecrite);
  // What the quit or the hang-up waited for was said (the answer that came
  // already, or the line freed before the quit, leave nothing to wait for).
  if (cas.moment == TMoment::TrameEnvoyee)
    EXPECT_NE(dit.find(": fin de l'écriture en cours attendue ("), std::string::npos) << dit;
}

INSTANTIATE_TEST_SUITE_P(ChaqueMoment, FinEcritureSurLigne,
                         testing::ValuesIn(Cas({TMoment::AvantLaTrame, TMoment::TrameEnvoyee, TMoment::ReponseArrivee})),
                         NomParametre);

namespace {
class FinEcritureSansReponse : public FinEcritureSurLigne {};
}  // namespace

// The device takes the write but its answer never comes: the quit waits for
// the frame's time-out only, tries nothing again, and the write is not
// recorded as taken; the message list says so.
TEST_P(FinEcritureSansReponse, IsNotRecordedNorTriedAgain) {
  TFGrille* grille = OuvrirGrille();
  ASSERT_NE(grille, nullptr);
  historique.ViderJournal();
  const int valeur = appareil->Octet(kNbSonneries) % 9 + 1;
  int ligne = 0;
  TGrille* page = Page(grille, "NbSonneries", ligne);
  ASSERT_NE(page, nullptr);
  appareil->Muet = true;
  Ecrire(fenetre, page, ligne, std::to_string(valeur), TMoment::TrameEnvoyee);
  ASSERT_TRUE(ProcessEventsUntil([&] { return appareil->Octet(kNbSonneries) == valeur; }));
  const int trames = appareil->Trames;

  testing::internal::CaptureStderr();
  Finir(fenetre, GetParam().fin);
  const std::string dit = testing::internal::GetCapturedStderr();

  EXPECT_EQ(appareil->Trames, trames);
  EXPECT_FALSE(Enregistree(historique, "F81D||"));
  EXPECT_NE(dit.find(std::string(kModule) + " n'a pas confirmé l'écriture en cours : elle n'est pas enregistrée comme faite"),
            std::string::npos)
      << dit;
}

INSTANTIATE_TEST_SUITE_P(ChaqueFin, FinEcritureSansReponse, testing::ValuesIn(Cas({TMoment::TrameEnvoyee})), NomParametre);

namespace {

// The lift controller at the far end of the pseudo-terminal, its window open
// and its 32 floor displays read, each holding its own code, none scrolling.
class AscenseurSurLigne : public OperationsSurLigne {
protected:
  AscenseurSurLigne() : OperationsSurLigne(7) {}
  void SetUp() override {
    NouvelAppareil("VEXA32-V01 12/03/2004");
    for (int i = 0; i < 32; ++i) appareil->SetOctet(0xE028 + i, uint8_t(i % 20));
    ascenseur = OuvrirFenetre<TFAscenseur>("TFAscenseur");
    ASSERT_NE(ascenseur, nullptr);
    ASSERT_TRUE(ProcessEventsUntil([&] { return ascenseur->AfficheursLus(); }, 20000));
  }
  bool Defilant(int i) { return appareil->Octet(0xE028 + i) & 0x40; }
  static std::string Nom(int i) {
    return "Aff" + std::string(i < 10 ? "0" : "") + std::to_string(i) + " (E0" + IntToHex(uint32_t(0x28 + i), 2) + ")";
  }
  TFAscenseur* ascenseur = nullptr;
};

class FinEcritureAscenseur : public AscenseurSurLigne, public testing::WithParamInterface<TFin> {};

std::string NomFin(const testing::TestParamInfo<TFin>& p) {
  const char* fins[] = {"Menu", "Signal", "Raccroche"};
  return fins[int(p.param)];
}

}  // namespace

// "Afficheurs défilants" ticked, then the program quits at once: its 32
// frames, each answered well within the line's time-out but all of them
// far beyond it, go before the program ends.
TEST_P(FinEcritureAscenseur, TheQuitWaitsForTheWholeScrollingWrite) {
  appareil->RetardMs = 100;
  ascenseur->cbDefilant->SetChecked(true);
  testing::internal::CaptureStderr();
  Finir(fenetre, GetParam());
  const std::string dit = testing::internal::GetCapturedStderr();
  for (int i = 0; i < 32; ++i) EXPECT_TRUE(Defilant(i)) << Nom(i);
  EXPECT_EQ(dit.find("valeurs non écrites"), std::string::npos) << dit;
}

INSTANTIATE_TEST_SUITE_P(ChaqueFin, FinEcritureAscenseur, testing::Values(TFin::Menu, TFin::Signal, TFin::Raccroche),
                         NomFin);

namespace {
class FinEcritureAscenseurMuet : public FinEcritureAscenseur {};
}  // namespace

// The controller falls silent in the middle of that write, the user quits:
// the wait ends at the first frame's time-out, nothing is tried again, and
// every display left unwritten is named to the user (a box) and on stderr.
TEST_P(FinEcritureAscenseurMuet, EndsTheQuitAtItsFirstTimeOutAndNamesWhatIsLeft) {
  appareil->RetardMs = 20;
  ascenseur->cbDefilant->SetChecked(true);
  ASSERT_TRUE(ProcessEventsUntil([&] { return Defilant(4); }));
  appareil->Muet = true;
  const int trames = appareil->Trames;
  fenetre->ModeAutomation = false;
  boites.clear();
  testing::internal::CaptureStderr();
  Finir(fenetre, GetParam());
  const std::string dit = testing::internal::GetCapturedStderr();

  EXPECT_LE(appareil->Trames, trames + 1);
  ASSERT_EQ(boites.size(), GetParam() == TFin::Signal ? 0u : 1u) << dit;
  const std::string boite = boites.empty() ? dit : boites.front();
  int nonEcrites = 0;
  for (int i = 0; i < 32; ++i) {
    if (Defilant(i)) continue;
    ++nonEcrites;
    EXPECT_NE(boite.find(Nom(i)), std::string::npos) << boite;
    EXPECT_NE(dit.find(Nom(i)), std::string::npos) << dit;
  }
  EXPECT_GT(nonEcrites, 0);
  // Only the display whose answer never came may have been taken unknown.
  int douteuses = 0;
  for (int i = 0; i < 32; ++i)
    if (Defilant(i) && dit.find(Nom(i)) != std::string::npos) ++douteuses;
  EXPECT_LE(douteuses, 1) << dit;
}

INSTANTIATE_TEST_SUITE_P(ChaqueFin, FinEcritureAscenseurMuet, testing::Values(TFin::Menu, TFin::Signal), NomFin);

namespace {

// A value left in a box of the lift window, then the program quits: written
// as leaving the box would write it.
struct SaisieLaissee {
  const char* nom;
  const char* controle;
  std::function<void(TWinControl* c)> saisir;
  int adresse;
  // The byte expected, from the one the device held and the box as left.
  std::function<uint8_t(uint8_t avant, TWinControl* c)> attendu;
};

void PrintTo(const SaisieLaissee& c, std::ostream* os) { *os << c.nom; }

class SaisiesLaissees : public AscenseurSurLigne,
                        public testing::WithParamInterface<std::tuple<SaisieLaissee, TFin>> {};

const SaisieLaissee kSaisies[] = {
    {"ListeAuClavier", "cbMsgHS",
     [](TWinControl* c) {
       UserPressKey(c, VK_DOWN, 0);
       UserPressKey(c, VK_DOWN, 0);
     },
     // The message chosen is the one shown.
     0xE00B, [](uint8_t, TWinControl* c) { return uint8_t(static_cast<TComboBox*>(c)->ItemIndex()); }},
    {"TexteSansEntree", "TPRAU",
     [](TWinControl* c) {
       UserSelectAll(c);
       UserType(c, "20");
     },
     0xE007, [](uint8_t, TWinControl*) { return uint8_t(20); }},
    {"NombreSansEntree", "NIVSUP",
     [](TWinControl* c) {
       UserSelectAll(c);
       UserType(c, "12");
     },
     0xE002, [](uint8_t, TWinControl*) { return uint8_t(12); }},
};

}  // namespace

TEST_P(SaisiesLaissees, AreWrittenWhenTheProgramQuits) {
  const auto& [c, fin] = GetParam();
  ASSERT_TRUE(ShowAndActivate(ascenseur));
  auto* controle = dynamic_cast<TWinControl*>(ascenseur->FindComponent(c.controle));
  ASSERT_NE(controle, nullptr);
  for (TWinControl* p = controle->Parent(); p; p = p->Parent())
    if (auto* ts = dynamic_cast<TTabSheet*>(p); ts && ts->PageControl()) ts->PageControl()->SetActivePage(ts);
  ASSERT_TRUE(UserFocus(controle));
  const uint8_t avant = appareil->Octet(c.adresse);
  c.saisir(controle);
  const uint8_t attendu = c.attendu(avant, controle);
  ASSERT_NE(attendu, avant);
  Finir(fenetre, fin);
  EXPECT_EQ(appareil->Octet(c.adresse), attendu);
}

INSTANTIATE_TEST_SUITE_P(ChaqueFin, SaisiesLaissees,
                         testing::Combine(testing::ValuesIn(kSaisies), testing::Values(TFin::Menu, TFin::Signal)),
                         [](const testing::TestParamInfo<std::tuple<SaisieLaissee, TFin>>& p) {
                           return std::string(std::get<0>(p.param).nom) + "_" +
                                  NomFin({std::get<1>(p.param), p.index});
                         });
