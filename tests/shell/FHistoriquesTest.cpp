#include "shell/FHistoriques.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/Kalder.h"
#include "core/Noeud.h"
#include "core/Pages.h"
#include "core/Quorvane.h"
#include "core/Registres.h"
#include "core/Traductions.h"
#include "core/Utils.h"
#include "core/Variables.h"
#include "platform/automation/ClientHistorique.h"
#include "platform/comm/ComPorts.h"
#include "platform/forms/Dialogs.h"
#include "platform/rtl/Files.h"
#include "platform/win/Messages.h"
#include "platform/win/Registry.h"
#include "platform/win/Timers.h"
#include "shell/Arbres.h"
#include "shell/FAnnuaires.h"
#include "shell/FPreferences.h"
#include "shell/FPrincipales.h"
#include "shell/KalderServers.h"
#include "tests/support/BusPrive.h"
#include "tests/support/EventLoop.h"
#include "tests/support/Installation.h"
#include "windows/FGrilles.h"
#include "windows/FMotDePasses.h"
#include "windows/KalderForms.h"
#include "tests/support/ProgrammeEssai.h"
#include "ui/FAbouts.h"

namespace {

const std::string kNumero = "0476123456";
const std::string kConcentrateur = "76123456";

std::string Ligne(std::vector<std::string> champs) { return LigneFauxPair(champs) + "\n"; }

// The main window with the history on, the history program played by a
// fake peer on a private bus, the simulated remote installation behind the
// "Modem" line, and a fake clock.
class Historique : public ProgrammeEssai {
protected:
  Historique() : ProgrammeEssai(PortCom1()) {
    reponse = mrOk;
    UniteSurModemAvecHistorique();
  }
  // The window goes while the bus and its fake server are still there.
  ~Historique() override {
    delete fenetre;
    fenetre = nullptr;
  }

  // `script`: the server's answers besides "nothing pending, no request".
  void Demarrer(const std::string& script = "", std::vector<std::string> arguments = {}) {
    Script(script);
    ArgumentsProgramme = std::move(arguments);
    fenetre = new TFPrincipale(nullptr);
    fenetre->DoCreate();
    fenetre->Devices->Items().Add("Modem");
    fenetre->Devices->SetItemIndex(fenetre->Devices->Items().Count() - 1);
  }
  void Script(const std::string& script) {
    serveur.Script(script + Ligne({"DemandeConnexion", "*", "s:", "i:0"}) + Ligne({"NombreEnAttente", "*", "i:0"}) +
                   Ligne({"RecupererParametres", "*", "s:"}));
  }

  // A call to the history is out.
  bool Occupe() const { return fenetre && fenetre->FHistorique && fenetre->FHistorique->Serveur->Occupe(); }
  // 10 ms of fake time. The history's answers come in real time: while one
  // of its calls is out, the clock waits for the answer (or the condition).
  void Pas(const std::function<bool()>& condition) {
    ProcessEventsUntil([&] { return !Occupe() || condition(); }, 15000);
    horloge.Advance(10);
    DispatchPostedMessages();
  }
  void Avancer(int ms) {
    for (int fait = 0; fait < ms; fait += 10) Pas([] { return false; });
  }
  // Time passes until the condition holds (at most `ms` of fake time).
  bool AvancerJusqua(const std::function<bool()>& condition, int ms = 60000) {
    for (int fait = 0; fait < ms; fait += 10) {
      if (condition()) return true;
      Pas(condition);
    }
    return condition();
  }
  // The calls the server received for that method.
  std::vector<std::string> Appels(const std::string& methode) {
    std::vector<std::string> r;
    for (const std::string& l : serveur.Journal())
      if (l.compare(0, methode.size() + 1, methode + "\t") == 0 || l == methode) r.push_back(l);
    return r;
  }
  bool Recu(const std::string& ligne) {
    for (const std::string& l : serveur.Journal())
      if (l == ligne) return true;
    return false;
  }

  // The user connects the modem line as the server asked, connect only.
  void ConnecterSurDemande() {
    Script(Ligne({"DemandeConnexion", "*", "s:" + kNumero, "i:1"}));
    ASSERT_TRUE(AvancerJusqua([&] { return fenetre->FKalder->Connecte(); })) << fenetre->Memo->Lines().Text();
    Avancer(500);
  }
  TQuorvane* Concentrateur() {
    auto* modem = fenetre->FKalder->NbEnfants() ? fenetre->FKalder->Enfant(0) : nullptr;
    return modem && modem->NbEnfants() ? dynamic_cast<TQuorvane*>(modem->Enfant(0)) : nullptr;
  }
  TFGrille* OuvrirGrille(TNoeud* noeud) {
    DefinirCodeAcces("1234");  // the sample grids ask for it
    return dynamic_cast<TFGrille*>(fenetre->OuvrirFiche(noeud, ClasseFiche("TFGrille"), false));
  }
  // The listing the server should get for a node (its writable page).
  std::string Listing(TNoeud* n) {
    TPage* page = PageEcrivable(n);
    TStringList lignes;
    n->Lister(lignes, page->PremierBit, page->DernierBit, true);
    return TexteListing(kNumero, n->TypeNoeud, n->Nom, lignes);
  }
  // A write of 0F806 noted on the node; returns the line the history
  // program's journal should get for it.
  std::string NoterEcriture(TNoeud* n, const std::string& valeur) {
    fenetre->FHistorique->NoterEcriture(n, "0F806", valeur);
    const std::string texte = kNumero + "\r\n" + n->TypeNoeud + "\r\n" + n->Nom + "\r\n0F806||" + valeur + "|";
    return LigneFauxPair({"EnvoyerParametres", n->AdresseAffichee, texte, "1"});
  }
  std::vector<std::string> Items(TMenuItem* menu) {
    std::vector<std::string> noms;
    for (int i = 0; i < menu->Count(); ++i) noms.push_back(menu->Items(i)->Name());
    return noms;
  }

  TBusPrive bus;
  TFauxPair serveur{bus, HISTORIQUE_SERVICE};
  TFakeClock horloge;
};

}  // namespace

TEST(TextesHistorique, ListingWriteRecordAndModemPrefix) {
  TStringList lignes;
  lignes.Add("F800    |Version     |01.02 |H16");
  EXPECT_EQ(TexteListing("0476", "ZRT", "ZRT-V02", lignes), "0476\r\nZRT\r\nZRT-V02\r\nF800    |Version     |01.02 |H16\r\n");
  EXPECT_EQ(TexteEcriture("0,0476", "ZRV", "ZRV-V02", "F807", "45"), "0,0476\r\nZRV\r\nZRV-V02\r\nF807||45|");

  struct Cas {
    std::string numero, prefixe, attendu;
  };
  const Cas cas[] = {
      {"0,0476123456", "0,", "0476123456"},
      {"QEL12:0,0476123456", "0,", "QEL12:0476123456"},  // the prefix went after the colon
      {"0476123456", "0,", "0476123456"},                // dialled without it
      {"0476123456", "", "0476123456"},
      {"", "0,", ""},
  };
  for (const Cas& c : cas) EXPECT_EQ(RetirerPrefixeModem(c.numero, c.prefixe), c.attendu) << c.numero;
}

// A restored bit takes "0" or "1"; a line with any other value is left out
// and named among the ignored ones, the other lines applied.
TEST(TextesHistorique, ARestoredBitTakesZeroOrOneAndABadOneIsLeftOut) {
  TNoeud noeud(nullptr, nullptr, "TEST", 0);
  TPage* page = new TPage(&noeud, "P", TexteVersAdresse("0020"), TexteVersAdresse("002F"), DROIT_R | DROIT_W);
  noeud.Pages.push_back(page);
  new TVariableDecimal(&noeud, "0021=Seuil,8,D");
  const std::vector<std::string> ignorees = AppliquerTexteRestauration(
      &noeud,
      "0020.1|A|1\r\n0020.2|B|abc\r\n0020.3|C|2\r\n0020.4|D| 1 \r\n0020.5|E|\r\n0020.6|F|1.0\r\n"
      "0020.7|G|0\r\nSeuil||7\r\n");
  EXPECT_EQ(ignorees, (std::vector<std::string>{"0020.2", "0020.3", "0020.5", "0020.6"}));
  EXPECT_EQ(uint8_t(page->Edition[0]), 0x12);  // bits 1 and 4 only
  EXPECT_EQ(uint8_t(page->Edition[1]), 7);
}

// A restored value goes through its variable's conversion: one the variable
// would have to change is left out and named, never written cut short.
TEST(TextesHistorique, ARestoredValueIsTakenAsWrittenOrLeftOut) {
  TNoeud noeud(nullptr, nullptr, "TEST", 0);
  TPage* page = new TPage(&noeud, "P", TexteVersAdresse("0020"), TexteVersAdresse("002F"), DROIT_R | DROIT_W);
  noeud.Pages.push_back(page);
  new TVariableDecimal(&noeud, "0020=Seuil,8,D");
  new TVariableDecimal(&noeud, "0021=Temps,16,D(###.# s)");
  new TVariableHexa(&noeud, "0023=Code,16,H(##-##)");
  const std::vector<std::string> ignorees = AppliquerTexteRestauration(
      &noeud, "Seuil||7.5\r\nTemps||12.34\r\nCode||1G2\r\nTemps||12.30 s\r\nCode||ab-cd\r\n");
  EXPECT_EQ(ignorees, (std::vector<std::string>{"Seuil", "Temps", "Code"}));
  EXPECT_EQ(page->Edition.substr(0, 5), std::string("\x00\x7B\x00\xCD\xAB", 5));
}

TEST(TextesHistorique, ProgressStaysWithinBoundsAndAOneAddressRangeIsNoDivisionByZero) {
  struct Cas {
    int32_t courant, debut, fin, attendu;
  };
  const Cas cas[] = {
      {0xF800, 0xF800, 0xF8FF, 6},  {0xF870, 0xF800, 0xF8FF, 50}, {0xF8F0, 0xF800, 0xF8FF, 100},
      {0xF900, 0xF800, 0xF8FF, 100}, {0xF800, 0xF800, 0xF800, 100},
  };
  for (const Cas& c : cas) EXPECT_EQ(ProgressionLecture(c.courant, c.debut, c.fin), c.attendu) << c.courant;
}

TEST_F(Historique, WithoutTheSettingOrWithoutTheServerThereIsNoHistory) {
  TRegistry r;
  r.OpenKey(CLE_KALDER, true);
  r.WriteInteger("Historique", 0);
  Demarrer();
  EXPECT_EQ(fenetre->FHistorique, nullptr);
  delete fenetre;
  fenetre = nullptr;

  r.WriteInteger("Historique", 1);
  Demarrer();
  ASSERT_NE(fenetre->FHistorique, nullptr);
  std::vector<std::string> outils = Items(fenetre->miOutils);
  auto flash = std::find(outils.begin(), outils.end(), "miFlashJov50");
  ASSERT_GE(flash - outils.begin(), 3);
  EXPECT_EQ(std::vector<std::string>(flash - 3, flash), (std::vector<std::string>{"", "miHOuvrir", ""}));
  delete fenetre;
  fenetre = nullptr;
}

TEST(HistoriqueAbsent, NoServerOnTheBusLeavesTheProgramWithoutHistorySilently) {
  TBusPrive bus;
  std::string dossier = UserDataFolder() + "/programme/";
  CopierInstallation(dossier);
  InitialiserTraductions({"kalder"}, dossier);
  TRegistry r;
  r.OpenKey(CLE_KALDER, true);
  r.WriteInteger("Historique", 1);
  std::vector<std::string> boites;
  TMessageBoxHook precedent = SetMessageBoxHook([&](const TMessageBoxRequest& m) {
    boites.push_back(m.Text);
    return mrOk;
  });
  auto* fenetre = new TFPrincipale(nullptr);
  fenetre->DoCreate();
  EXPECT_EQ(fenetre->FHistorique, nullptr);
  EXPECT_EQ(fenetre->miOutils->Find("Ouvrir l'historique"), nullptr);
  EXPECT_TRUE(boites.empty());
  delete fenetre;
  SetMessageBoxHook(precedent);
  TerminerTraductions();
}

TEST_F(Historique, ConnectOnlyRequestConnectsAndProcessesNothing) {
  Demarrer();
  ConnecterSurDemande();
  EXPECT_EQ(Appels("DemandeConnexion").size(), 1u);
  EXPECT_TRUE(Appels("NombreEnAttente").empty());
  EXPECT_TRUE(fenetre->FHistorique->FPiloteParServeur);
  EXPECT_EQ(fenetre->FKalder->NumeroCompose, kNumero);
  Avancer(10000);
  EXPECT_TRUE(fenetre->FKalder->Connecte());
  // No polling while connected: the user's line is never taken over.
  EXPECT_EQ(Appels("DemandeConnexion").size(), 1u);
  EXPECT_TRUE(boites.empty()) << boites[0];

  // The user hangs up: the driving flags go and polling starts again.
  fenetre->BoutonClick(fenetre);
  EXPECT_FALSE(fenetre->FHistorique->FPiloteParServeur);
  EXPECT_FALSE(fenetre->FHistorique->FConnexionSeule);
  EXPECT_EQ(fenetre->FHistorique->FNumero, "");
  Script("");
  Avancer(2100);
  EXPECT_EQ(Appels("DemandeConnexion").size(), 2u);
}

TEST_F(Historique, AGridSendsItsListingOnOpeningAndEachWriteAndTheMenuValidates) {
  Demarrer();
  ConnecterSurDemande();
  TNoeud* station0 = Concentrateur()->Station(0);
  ASSERT_EQ(station0->AdresseAffichee, kConcentrateur);
  TFGrille* grille = OuvrirGrille(station0);
  ASSERT_NE(grille, nullptr);
  ASSERT_TRUE(AvancerJusqua([&] { return !Appels("EnvoyerParametres").empty(); }));
  EXPECT_EQ(Appels("EnvoyerParametres"),
            (std::vector<std::string>{LigneFauxPair({"EnvoyerParametres", kConcentrateur, Listing(station0), "0"})}));
  std::string listing = Listing(station0);
  EXPECT_EQ(listing.substr(0, listing.find("0F800")), kNumero + "\r\nZRT\r\nZRT-V02 16/12/02 - 76123456\r\n");

  // The history items sit before "Fermer" in the file menu.
  TMenuItem* fichier = grille->miFermer->Parent();
  int fermer = grille->miFermer->MenuIndex();
  std::vector<std::string> items = Items(fichier);
  ASSERT_GE(fermer, 6);
  EXPECT_EQ(std::vector<std::string>(items.begin() + fermer - 6, items.begin() + fermer),
            (std::vector<std::string>{"", "miHOuvrir", "miHVerifier", "miHValider", "miHRecuperer", ""}));

  // A value refused is no write: the reads that follow record nothing.
  serveur.ViderJournal();
  TGrille* page = grille->Grilles[1];
  int ligne = page->Rechercher("NbSonneries", true);
  ASSERT_GT(ligne, 0);
  EXPECT_ANY_THROW(page->EcrireValeur(ligne, "abc"));
  Avancer(3000);
  EXPECT_EQ(Appels("EnvoyerParametres"), std::vector<std::string>{});

  // A value edited in the grid: written, read back, then recorded.
  page->EcrireValeur(ligne, "7");
  page->Ecrire(ligne);
  ASSERT_TRUE(AvancerJusqua([&] { return !Appels("EnvoyerParametres").empty(); }));
  EXPECT_EQ(Appels("EnvoyerParametres"),
            (std::vector<std::string>{LigneFauxPair(
                {"EnvoyerParametres", kConcentrateur, kNumero + "\r\nZRT\r\nZRT-V02 16/12/02 - 76123456\r\n0F806||7 sonneries|",
                 "1"})}));

  // "Valider les paramètres": the listing as the new reference; "Ouvrir".
  serveur.ViderJournal();
  dynamic_cast<TMenuItem*>(grille->FindComponent("miHValider"))->Click();
  ASSERT_TRUE(AvancerJusqua([&] { return !Appels("EnvoyerParametres").empty(); }));
  EXPECT_EQ(Appels("EnvoyerParametres")[0], LigneFauxPair({"EnvoyerParametres", kConcentrateur, Listing(station0), "1"}));
  dynamic_cast<TMenuItem*>(grille->FindComponent("miHOuvrir"))->Click();
  EXPECT_TRUE(AvancerJusqua([&] { return Recu(LigneFauxPair({"OuvrirHistorique", kConcentrateur, "0"})); }));
  EXPECT_TRUE(boites.empty()) << boites[0];
}

TEST_F(Historique, RecupererAppliesTheRestoreTextWritesAndSendsTheReadBack) {
  Demarrer();
  ConnecterSurDemande();
  TNoeud* station0 = Concentrateur()->Station(0);
  TFGrille* grille = OuvrirGrille(station0);
  ASSERT_TRUE(AvancerJusqua([&] { return !Appels("EnvoyerParametres").empty(); }));
  const bool rappel = station0->Page(1)->GetBit(TexteVersAdresse("F802"));
  Script(Ligne({"RecupererParametres", kConcentrateur,
                std::string("s:F802.0|Options|") + (rappel ? "0" : "1") + "\r\nNbEssais||6\r\nInconnue||12\r\n"}));
  serveur.ViderJournal();
  dynamic_cast<TMenuItem*>(grille->FindComponent("miHRecuperer"))->Click();
  ASSERT_TRUE(AvancerJusqua([&] { return !Appels("EnvoyerParametres").empty(); }));
  EXPECT_EQ(Appels("RecupererParametres"), (std::vector<std::string>{LigneFauxPair({"RecupererParametres", kConcentrateur, "0"})}));
  // What the device now holds, read back, goes with mode 2.
  EXPECT_EQ(station0->LireTexte("NbEssais"), "6");
  EXPECT_EQ(station0->Page(1)->GetBit(TexteVersAdresse("F802")), !rappel);
  EXPECT_EQ(Appels("EnvoyerParametres"),
            (std::vector<std::string>{LigneFauxPair({"EnvoyerParametres", kConcentrateur, Listing(station0), "2"})}));
  EXPECT_NE(Listing(station0).find("NbEssais"), std::string::npos);
}

TEST_F(Historique, ADeviceWithoutDisplayAddressTakesNoPart) {
  Demarrer();
  ConnecterSurDemande();
  auto* controleur = dynamic_cast<TNoeud*>(Concentrateur()->Station(3)->Enfant(0));
  ASSERT_NE(controleur, nullptr);
  ASSERT_EQ(controleur->AdresseAffichee, "");
  TFGrille* grille = OuvrirGrille(controleur);
  ASSERT_NE(grille, nullptr);
  Avancer(3000);
  EXPECT_EQ(grille->FindComponent("miHOuvrir"), nullptr);
  EXPECT_TRUE(Appels("EnvoyerParametres").empty());
}

TEST_F(Historique, AFormFileWindowVerifiesOnOpeningAndRecordsItsWrites) {
  Demarrer();
  ConnecterSurDemande();
  TNoeud* station4 = Concentrateur()->Station(4);
  // A form file that does not exist yet: generated from the variables.
  TKalderForm* fiche = TKalderForm::CreerDepuisFichier(fenetre, dossier + "essai.dfm");
  ASSERT_NE(fiche, nullptr);
  PostMessage(fiche->Handle(), WM_OUVRIR, 0, reinterpret_cast<LPARAM>(station4));
  ASSERT_TRUE(AvancerJusqua([&] { return !Appels("EnvoyerParametres").empty(); }));
  EXPECT_EQ(Appels("EnvoyerParametres")[0],
            LigneFauxPair({"EnvoyerParametres", kConcentrateur + ".4", Listing(station4), "0"}));
  ASSERT_NE(fiche->PopupMenu(), nullptr);
  EXPECT_EQ(Items(fiche->PopupMenu()->Items()).size(), 7u);  // the keyword search and the history's six

  serveur.ViderJournal();
  auto* delai = dynamic_cast<TEdit*>(fiche->FindComponent("pDELAIMUET"));
  ASSERT_NE(delai, nullptr);
  delai->SetText("45");
  fiche->Changer(delai);
  ASSERT_TRUE(AvancerJusqua([&] { return !Appels("EnvoyerParametres").empty(); }));
  EXPECT_EQ(Appels("EnvoyerParametres"),
            (std::vector<std::string>{LigneFauxPair({"EnvoyerParametres", kConcentrateur + ".4",
                                                     kNumero + "\r\nZRV\r\n" + station4->Nom + "\r\n0F807||045|", "1"})}));
  delete fiche;
}

TEST_F(Historique, ADrivenConnectionRestoresEachPendingInstallationThenHangsUp) {
  Demarrer(Ligne({"DemandeConnexion", "*", "s:" + kNumero, "i:2"}) + Ligne({"DemandeConnexion", "*", "s:", "i:0"}) +
           Ligne({"NombreEnAttente", kConcentrateur + ".2", "i:1"}) +
           Ligne({"RecupererParametres", kConcentrateur + ".2", "s:DelaiMuet||33"}) +
           Ligne({"NombreEnAttente", kConcentrateur + ".3", "i:2"}) +
           Ligne({"RecupererParametres", kConcentrateur + ".3", "s:"}));
  ASSERT_TRUE(AvancerJusqua([&] { return fenetre->FKalder->Connecte(); }));
  ASSERT_TRUE(AvancerJusqua([&] { return !fenetre->FKalder->Actif(); }));
  // Every device with a display address was asked, depth first.
  std::vector<std::string> demandes;
  for (const std::string& l : Appels("NombreEnAttente")) demandes.push_back(l.substr(16, l.rfind('\t') - 16));
  EXPECT_EQ(demandes, (std::vector<std::string>{kConcentrateur, kConcentrateur + ".1", kConcentrateur + ".2",
                                                kConcentrateur + ".3", kConcentrateur + ".4", kConcentrateur + ".5",
                                                kConcentrateur + ".6"}));
  std::vector<std::string> envois = Appels("EnvoyerParametres");
  ASSERT_EQ(envois.size(), 2u);
  // Station 2 restored, then read back (mode 2); station 3 only verified.
  EXPECT_NE(envois[0].find("DelaiMuet   |033 s"), std::string::npos) << envois[0];
  EXPECT_EQ(envois[0].substr(0, 20), LigneFauxPair({"EnvoyerParametres", kConcentrateur + ".2"}).substr(0, 20));
  EXPECT_EQ(envois[0].back(), '2');
  EXPECT_EQ(envois[1].substr(0, 28), "EnvoyerParametres\t" + kConcentrateur + ".3");
  EXPECT_EQ(envois[1].back(), '0');
  // Hung up, no dialog, and polling again.
  EXPECT_FALSE(fenetre->FHistorique->FPiloteParServeur);
  EXPECT_TRUE(fenetre->FHistorique->Timer1->Enabled());
  EXPECT_TRUE(boites.empty()) << boites[0];
  Avancer(2100);
  EXPECT_EQ(Appels("DemandeConnexion").size(), 2u);
}

TEST_F(Historique, AConnectionThatCannotStartClearsTheDrivingFlags) {
  Demarrer(Ligne({"DemandeConnexion", "*", "s:" + kNumero, "i:2"}) + Ligne({"DemandeConnexion", "*", "s:", "i:0"}));
  fenetre->Devices->SetItemIndex(-1);  // nothing to connect
  Avancer(2100);
  ASSERT_EQ(Appels("DemandeConnexion").size(), 1u);
  EXPECT_FALSE(fenetre->FHistorique->FPiloteParServeur);
  EXPECT_EQ(fenetre->FHistorique->FNumero, "");
  Avancer(2100);
  EXPECT_EQ(Appels("DemandeConnexion").size(), 2u);
}

TEST_F(Historique, NoPollWhileTheUserIsConnected) {
  Demarrer(Ligne({"DemandeConnexion", "*", "s:" + kNumero, "i:2"}));
  fenetre->FNumero = kNumero;
  fenetre->ModeAutomation = true;  // the number comes without the phone book
  fenetre->BoutonClick(fenetre);
  ASSERT_TRUE(AvancerJusqua([&] { return fenetre->FKalder->Connecte(); }));
  Avancer(6000);
  EXPECT_TRUE(Appels("DemandeConnexion").empty());
  EXPECT_FALSE(fenetre->FHistorique->FPiloteParServeur);
  EXPECT_TRUE(fenetre->FKalder->Connecte());
}

TEST_F(Historique, FailedAndHungCallsAreToldOnceAndTheProgramGoesOn) {
  Demarrer(Ligne({"DemandeConnexion", "*", "!base fermée"}));
  fenetre->FHistorique->Serveur->Delai = 300;
  Avancer(2100);
  ASSERT_EQ(boites.size(), 1u);
  EXPECT_EQ(boites[0], "Le programme d'historique a signalé une erreur (DemandeConnexion)\n\nbase fermée");
  Avancer(4200);
  EXPECT_EQ(boites.size(), 1u);  // still failing: not told again
  EXPECT_EQ(Appels("DemandeConnexion").size(), 3u);

  // A failing send when a window opens: one message, the window works on.
  Script(Ligne({"DemandeConnexion", "*", "s:" + kNumero, "i:1"}) + Ligne({"EnvoyerParametres", "*", "..."}));
  ASSERT_TRUE(AvancerJusqua([&] { return fenetre->FKalder->Connecte(); }));
  fenetre->FHistorique->FPiloteParServeur = false;  // the user's own session from here
  boites.clear();
  TFGrille* grille = OuvrirGrille(Concentrateur()->Station(0));
  ASSERT_TRUE(AvancerJusqua([&] { return !boites.empty(); }));
  EXPECT_EQ(boites[0].substr(0, boites[0].find('\n')), "Le programme d'historique ne répond pas (EnvoyerParametres)");
  EXPECT_NE(grille->Grilles[1]->Grille->Cells(2, 1), "");
}

TEST_F(Historique, AFailureWhileTheServerDrivesGoesToTheMemoAndTheRunGoesOn) {
  Demarrer(Ligne({"DemandeConnexion", "*", "s:" + kNumero, "i:2"}) + Ligne({"DemandeConnexion", "*", "s:", "i:0"}) +
           Ligne({"NombreEnAttente", kConcentrateur, "!indisponible"}) +
           Ligne({"NombreEnAttente", kConcentrateur + ".5", "i:1"}) +
           Ligne({"RecupererParametres", kConcentrateur + ".5", "s:DelaiMuet||21"}) +
           Ligne({"EnvoyerParametres", "*", "!plein"}));
  ASSERT_TRUE(AvancerJusqua([&] { return fenetre->FKalder->Connecte(); }));
  ASSERT_TRUE(AvancerJusqua([&] { return !fenetre->FKalder->Actif(); }));
  EXPECT_TRUE(boites.empty()) << boites[0];
  const std::string memo = fenetre->Memo->Lines().Text();
  EXPECT_NE(memo.find("Le programme d'historique a signalé une erreur (NombreEnAttente)\n    indisponible"),
            std::string::npos)
      << memo;
  EXPECT_EQ(Appels("EnvoyerParametres").size(), 1u);
  EXPECT_FALSE(fenetre->FHistorique->FPiloteParServeur);
}

TEST_F(Historique, TwoWritesNotedBeforeTheFirstIsSentAreBothSent) {
  Demarrer();
  ConnecterSurDemande();
  TNoeud* station0 = Concentrateur()->Station(0);
  serveur.ViderJournal();
  fenetre->FHistorique->NoterEcriture(station0, "0F806", "6");
  fenetre->FHistorique->NoterEcriture(station0, "0F807", "3");
  ASSERT_TRUE(AvancerJusqua([&] { return Appels("EnvoyerParametres").size() == 2; }));
  const std::string tete = kNumero + "\r\nZRT\r\n" + station0->Nom + "\r\n";
  EXPECT_EQ(Appels("EnvoyerParametres"),
            (std::vector<std::string>{LigneFauxPair({"EnvoyerParametres", kConcentrateur, tete + "0F806||6|", "1"}),
                                      LigneFauxPair({"EnvoyerParametres", kConcentrateur, tete + "0F807||3|", "1"})}));
}

namespace {

// The history program hangs in one of its methods (the whole program
// stopped, as one stuck in a call is): while that call is out, the program
// answers a script over the bus at once; when the time-out comes, the user
// is told in French and a driven connection goes on to its end.
class HistoriqueBloque : public Historique, public testing::WithParamInterface<std::string> {
protected:
  // Starts the program and gets the method's call out to a history program
  // that hangs in it; the client waits `delai` ms for the answer.
  void Bloquer(int delai) {
    const std::string methode = GetParam();
    const std::string bloque = Ligne({methode, "*", "~"});
    const std::string pilote =
        Ligne({"DemandeConnexion", "*", "s:" + kNumero, "i:2"}) + Ligne({"DemandeConnexion", "*", "s:", "i:0"});
    if (methode == "DemandeConnexion" || methode == "OuvrirHistorique") {
      Demarrer(bloque);
    } else if (methode == "NombreEnAttente") {
      Demarrer(pilote + bloque);
    } else if (methode == "RecupererParametres") {
      Demarrer(pilote + Ligne({"NombreEnAttente", kConcentrateur, "i:1"}) + bloque);
    } else {
      Demarrer();
      ConnecterSurDemande();
      Script(bloque);
    }
    fenetre->FHistorique->Serveur->Delai = delai;
    if (methode == "OuvrirHistorique") dynamic_cast<TMenuItem*>(fenetre->FindComponent("miHOuvrir"))->Click();
    if (methode == "EnvoyerParametres") OuvrirGrille(Concentrateur()->Station(0));
    ASSERT_TRUE(AvancerJusqua([&] { return !Appels(methode).empty(); }));
    ASSERT_TRUE(Occupe());
  }
  // Said in a box, or in the message list while the history drives.
  bool Dit(const std::string& texte) {
    for (const std::string& b : boites)
      if (b.find(texte) != std::string::npos) return true;
    return fenetre->Memo->Lines().Text().find(texte) != std::string::npos;
  }
};

}  // namespace

TEST_P(HistoriqueBloque, TheProgramAnswersWhileTheCallIsOut) {
  // A time-out no loaded machine reaches while the script is answered.
  ASSERT_NO_FATAL_FAILURE(Bloquer(120000));
  TKalderServer automation(fenetre);
  ASSERT_TRUE(automation.Demarrer()) << automation.Erreur();
  TClientAutomation script(bus);
  EXPECT_EQ(script.Envoyer("Version", 1, 5000), ".Version " + VersionCourte());
  // Answered before the history's call ended.
  EXPECT_TRUE(Occupe());
  // The quit waits one time-out for a send out: not this one.
  fenetre->FHistorique->Serveur->Delai = 300;
}

TEST_P(HistoriqueBloque, TheTimeOutIsToldInFrenchAndADrivenRunGoesOn) {
  ASSERT_NO_FATAL_FAILURE(Bloquer(300));
  const std::string methode = GetParam();
  const std::string message = "Le programme d'historique ne répond pas (" + methode + ")";
  ASSERT_TRUE(ProcessEventsUntil([&] { return Dit(message); }, 30000)) << fenetre->Memo->Lines().Text();
  EXPECT_FALSE(Dit("Did not receive")) << fenetre->Memo->Lines().Text();
  if (methode == "NombreEnAttente" || methode == "RecupererParametres") {
    // Nothing more is asked of a program that does not answer: hung up.
    EXPECT_TRUE(AvancerJusqua([&] { return !fenetre->FHistorique->FPiloteParServeur && !fenetre->FKalder->Actif(); }));
    EXPECT_EQ(Appels("NombreEnAttente").size(), 1u);
  }
}

INSTANTIATE_TEST_SUITE_P(ChaqueMethode, HistoriqueBloque,
                         testing::Values("DemandeConnexion", "NombreEnAttente", "RecupererParametres",
                                         "EnvoyerParametres", "OuvrirHistorique"));

TEST_F(Historique, AHungPollIsToldOnceAndNothingGoesOutUntilTheProgramAnswersAgain) {
  Demarrer(Ligne({"DemandeConnexion", "*", "~"}));
  fenetre->FHistorique->Serveur->Delai = 300;
  ASSERT_TRUE(AvancerJusqua([&] { return !boites.empty(); }));
  // Three more polls while it still hangs: each fails at once.
  for (int i = 0; i < 3; ++i) {
    Avancer(2000);
    ASSERT_TRUE(ProcessEventsUntil([&] { return fenetre->FHistorique->Timer1->Enabled(); }, 5000));
  }
  EXPECT_EQ(boites, (std::vector<std::string>{"Le programme d'historique ne répond pas (DemandeConnexion)\n\n"
                                              "aucune réponse en 300 ms"}));
  // It comes back and ends the poll it hung in: polling goes on, and no
  // call piled up meanwhile.
  Script("");
  serveur.Reprendre();
  ASSERT_TRUE(ProcessEventsUntil([&] { return !fenetre->FHistorique->Serveur->Muet(); }));
  ASSERT_TRUE(AvancerJusqua([&] { return Appels("DemandeConnexion").size() >= 2 && !Occupe(); }, 20000));
  EXPECT_EQ(Appels("DemandeConnexion").size(), 2u);
  EXPECT_EQ(boites.size(), 1u);
}

TEST_F(Historique, AHungProgramThatAnswersPingsCostsOneTimeOutAndTheRecordsWaitForIt) {
  Demarrer();
  ConnecterSurDemande();
  fenetre->FHistorique->FPiloteParServeur = false;  // the user's own session from here
  TNoeud* station0 = Concentrateur()->Station(0);
  serveur.ViderJournal();
  // Its main loop hangs in the first record; its bus thread answers pings.
  Script(Ligne({"EnvoyerParametres", "*", "#"}) + Ligne({"EnvoyerParametres", "*"}));
  fenetre->FHistorique->Serveur->Delai = 300;
  std::vector<std::string> attendus;
  auto noter = [&](int i) { attendus.push_back(NoterEcriture(station0, std::to_string(i))); };
  for (int i = 1; i <= 3; ++i) noter(i);
  ASSERT_TRUE(AvancerJusqua([&] { return !boites.empty(); }));
  EXPECT_EQ(boites[0].substr(0, boites[0].find('\n')), "Le programme d'historique ne répond pas (EnvoyerParametres)");
  noter(4);
  Avancer(100);
  const std::string fichier = ProgramDataFolder() + "HistoriqueEnAttente.txt";
  std::string memo = fenetre->Memo->Lines().Text();
  EXPECT_NE(memo.find("2 envois conservés pour le programme d'historique (2 en attente dans \"" + fichier + "\")"),
            std::string::npos)
      << memo;
  EXPECT_NE(memo.find("1 envoi conservé pour le programme d'historique (3 en attente dans \"" + fichier + "\")"),
            std::string::npos)
      << memo;
  EXPECT_EQ(boites.size(), 1u);

  // It comes back: the records it missed go, in order, once each.
  serveur.Reprendre();
  ASSERT_TRUE(ProcessEventsUntil([&] { return !fenetre->FHistorique->Serveur->Muet(); }));
  ASSERT_TRUE(AvancerJusqua([&] { return Appels("EnvoyerParametres").size() >= 4 && !Occupe(); }, 20000));
  EXPECT_EQ(Appels("EnvoyerParametres"), attendus);
  memo = fenetre->Memo->Lines().Text();
  EXPECT_NE(memo.find("3 envois conservés remis au programme d'historique"), std::string::npos) << memo;
  EXPECT_EQ(boites.size(), 1u);
  EXPECT_FALSE(FileExists(fichier));
}

TEST_F(Historique, AConnectionAskedForWhileTheUserTookTheLineIsMadeOnceTheLineIsFree) {
  Demarrer(Ligne({"DemandeConnexion", "*", "s:" + kNumero, "i:1"}) + Ligne({"DemandeConnexion", "*", "s:", "i:0"}));
  // The user takes the line while the poll is out.
  ASSERT_TRUE(AvancerJusqua([&] { return Occupe(); }));
  fenetre->FNumero = kNumero;
  fenetre->ModeAutomation = true;  // the number comes without the phone book
  fenetre->BoutonClick(fenetre);
  ASSERT_TRUE(AvancerJusqua([&] { return fenetre->FKalder->Connecte(); }));
  Avancer(3000);
  EXPECT_FALSE(fenetre->FHistorique->FPiloteParServeur);
  // The user hangs up: the connection the history program asked for is made,
  // without asking again.
  fenetre->BoutonClick(fenetre);
  ASSERT_FALSE(fenetre->FKalder->Connecte());
  ASSERT_TRUE(AvancerJusqua([&] { return fenetre->FHistorique->FPiloteParServeur && fenetre->FKalder->Connecte(); }));
  EXPECT_EQ(fenetre->FHistorique->FNumero, kNumero);
  EXPECT_TRUE(fenetre->FHistorique->FConnexionSeule);
  EXPECT_EQ(Appels("DemandeConnexion").size(), 1u);
}

TEST_F(Historique, ARecordNotedJustBeforeTheQuitStillGoes) {
  Demarrer();
  ConnecterSurDemande();
  serveur.ViderJournal();
  const std::string attendu = NoterEcriture(Concentrateur()->Station(0), "6");
  delete fenetre;  // before its message is handled
  fenetre = nullptr;
  EXPECT_EQ(Appels("EnvoyerParametres"), std::vector<std::string>{attendu});
  EXPECT_FALSE(FileExists(ProgramDataFolder() + "HistoriqueEnAttente.txt"));
}

TEST_F(Historique, AWriteTheDeviceTookJustBeforeTheQuitIsRecorded) {
  Demarrer();
  ConnecterSurDemande();
  TNoeud* station0 = Concentrateur()->Station(0);
  TFGrille* grille = OuvrirGrille(station0);
  ASSERT_TRUE(AvancerJusqua([&] { return !Appels("EnvoyerParametres").empty(); }));
  serveur.ViderJournal();
  TGrille* page = grille->Grilles[1];
  int ligne = page->Rechercher("NbSonneries", true);
  ASSERT_GT(ligne, 0);
  page->EcrireValeur(ligne, "7");
  page->Ecrire(ligne);
  // The device has taken the write; its read-back has not come yet.
  ASSERT_TRUE(AvancerJusqua([&] { return page->RequeteEcriture == nullptr; }));
  ASSERT_TRUE(Appels("EnvoyerParametres").empty());
  delete fenetre;
  fenetre = nullptr;
  EXPECT_EQ(Appels("EnvoyerParametres"),
            (std::vector<std::string>{LigneFauxPair(
                {"EnvoyerParametres", kConcentrateur, kNumero + "\r\nZRT\r\nZRT-V02 16/12/02 - 76123456\r\n0F806||7 sonneries|",
                 "1"})}));
}

namespace {

// A form-file window on station 4 of the concentrator, the device having
// taken the value typed in its DELAIMUET box; its read-back has not come
// yet, nor any record of the write.
class HistoriqueFiche : public Historique {
protected:
  TKalderForm* EcrireDansFiche(const std::string& valeur) {
    Demarrer();
    ConnecterSurDemande();
    TKalderForm* fiche = TKalderForm::CreerDepuisFichier(fenetre, dossier + "essai.dfm");
    if (!fiche) return nullptr;
    PostMessage(fiche->Handle(), WM_OUVRIR, 0, reinterpret_cast<LPARAM>(Concentrateur()->Station(4)));
    if (!AvancerJusqua([&] { return !Appels("EnvoyerParametres").empty(); })) return nullptr;
    serveur.ViderJournal();
    auto* delai = dynamic_cast<TEdit*>(fiche->FindComponent("pDELAIMUET"));
    if (!delai) return nullptr;
    delai->SetText(valeur);
    fiche->Changer(delai);
    if (!AvancerJusqua([&] { return !fiche->EcriturEnCours(); }) || !Appels("EnvoyerParametres").empty()) return nullptr;
    return fiche;
  }
  // The record of that write, as the history program receives it.
  std::string Attendu(const std::string& valeur) {
    return LigneFauxPair({"EnvoyerParametres", kConcentrateur + ".4",
                          kNumero + "\r\nZRV\r\n" + Concentrateur()->Station(4)->Nom + "\r\n0F807||0" + valeur + "|",
                          "1"});
  }
};

}  // namespace

TEST_F(HistoriqueFiche, AWriteTheDeviceTookJustBeforeTheQuitIsRecorded) {
  TKalderForm* fiche = EcrireDansFiche("45");
  ASSERT_NE(fiche, nullptr);
  const std::string attendu = Attendu("45");
  // The quit closes the device windows first, then the history.
  delete fiche;
  delete fenetre;
  fenetre = nullptr;
  EXPECT_EQ(Appels("EnvoyerParametres"), std::vector<std::string>{attendu});
}

TEST_F(HistoriqueFiche, AWriteInAWindowClosedForGoodJustAfterTheDeviceTookItIsRecorded) {
  TKalderForm* fiche = EcrireDansFiche("46");
  ASSERT_NE(fiche, nullptr);
  // Closed for good: the window forgets its node first, then goes.
  fiche->Release();
  DispatchPostedMessages();
  ASSERT_TRUE(AvancerJusqua([&] { return !Appels("EnvoyerParametres").empty(); }));
  EXPECT_EQ(Appels("EnvoyerParametres"), std::vector<std::string>{Attendu("46")});
}

namespace {

// A history program that answers slowly, never answers, or hangs (stopped,
// or with its bus thread still answering pings) while records wait for it.
class HistoriqueQuitte : public Historique, public testing::WithParamInterface<std::string> {};

}  // namespace

TEST_P(HistoriqueQuitte, EveryRecordReachesTheHistoryInOrderAcrossAQuit) {
  Demarrer();
  ConnecterSurDemande();
  TNoeud* station0 = Concentrateur()->Station(0);
  serveur.ViderJournal();
  Script(Ligne({"EnvoyerParametres", "*", GetParam()}));
  fenetre->FHistorique->Serveur->Delai = 1000;
  std::vector<std::string> attendus;
  for (int i = 1; i <= 5; ++i) attendus.push_back(NoterEcriture(station0, std::to_string(i)));
  // The program quits as soon as the history program has the first one.
  ASSERT_TRUE(ProcessEventsUntil([&] { return !Appels("EnvoyerParametres").empty(); }));
  delete fenetre;
  fenetre = nullptr;
  const std::string fichier = ProgramDataFolder() + "HistoriqueEnAttente.txt";
  ASSERT_TRUE(FileExists(fichier));

  // The history program comes back, or goes on, answering at once; the
  // program starts again.
  Script("");
  serveur.Reprendre();
  Demarrer();
  ASSERT_TRUE(ProcessEventsUntil(
      [&] { return Appels("EnvoyerParametres").size() >= 5 && !Occupe() && fenetre->FHistorique->Serveur->Conserves() == 0; },
      30000));
  // In order; only the record whose answer had not come by the quit may
  // come twice, never one that was answered.
  std::vector<std::string> recus = Appels("EnvoyerParametres");
  EXPECT_LE(recus.size(), attendus.size() + 1);
  recus.erase(std::unique(recus.begin(), recus.end()), recus.end());
  EXPECT_EQ(recus, attendus);
  const std::string memo = fenetre->Memo->Lines().Text();
  EXPECT_NE(memo.find(" pour le programme d'historique partent en premier"), std::string::npos) << memo;
  EXPECT_NE(memo.find(" remis au programme d'historique"), std::string::npos) << memo;
  EXPECT_FALSE(FileExists(fichier));
}

INSTANTIATE_TEST_SUITE_P(ChaquePair, HistoriqueQuitte, testing::Values("+400", "...", "~", "#"),
                         [](const testing::TestParamInfo<std::string>& p) {
                           return p.param == "+400" ? std::string("Lent")
                                  : p.param == "..." ? std::string("SansReponse")
                                  : p.param == "~"   ? std::string("Arrete")
                                                     : std::string("BoucleBloquee");
                         });

TEST_F(Historique, AConnectionTheHistoryDrivesTellsTheScriptNothing) {
  // Two devices pending, the first one's history call failing.
  Demarrer(Ligne({"DemandeConnexion", "*", "s:" + kNumero, "i:2"}) + Ligne({"DemandeConnexion", "*", "s:", "i:0"}) +
               Ligne({"NombreEnAttente", kConcentrateur, "!indisponible"}) +
               Ligne({"NombreEnAttente", kConcentrateur + ".5", "i:1"}) +
               Ligne({"RecupererParametres", kConcentrateur + ".5", "s:DelaiMuet||21"}),
           {"-Embedding"});
  ASSERT_TRUE(fenetre->ModeAutomation);
  fenetre->LireResultat();
  ASSERT_TRUE(AvancerJusqua([&] { return fenetre->FKalder->Connecte(); }));
  ASSERT_TRUE(AvancerJusqua([&] { return !fenetre->FHistorique->FPiloteParServeur && !fenetre->FKalder->Actif(); }));
  EXPECT_EQ(Appels("EnvoyerParametres").size(), 1u);
  EXPECT_EQ(fenetre->LireResultat(), "");
  EXPECT_NE(fenetre->Memo->Lines().Text().find("(NombreEnAttente)"), std::string::npos);
  EXPECT_TRUE(boites.empty()) << boites[0];

  // The script's own connection is told as before.
  fenetre->ExecuterCommande("ChargeNumero " + kNumero);
  fenetre->ExecuterCommande("Ouvre Modem");
  ASSERT_TRUE(AvancerJusqua([&] { return fenetre->FResultat.find(".Ouvre Modem") != std::string::npos; }));
  const std::string r = fenetre->LireResultat();
  EXPECT_EQ(r.rfind(".ChargeNumero\r;", 0), 0u) << r;
  EXPECT_NE(r.find(";Trouve "), std::string::npos) << r;
}
