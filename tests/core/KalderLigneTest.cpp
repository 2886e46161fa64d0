// The root on a real line: a pseudo-terminal with a simulated device at the
// far end, through the port component, its threads and the event loop.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/Noeud.h"
#include "core/Pages.h"
#include "platform/rtl/Files.h"
#include "tests/core/AppareilSurLigne.h"
#include "tests/support/EventLoop.h"
#include "tests/support/Installation.h"

TEST(RacineSurLigne, DetectsReadsAndWritesOverASerialLine) {
  std::string dossier = UserDataFolder() + "/installation/";
  CopierInstallation(dossier);

  std::unique_ptr<TKalder> racine(CreerNoeud<TKalder>(nullptr));
  racine->NomFichierConfig = dossier + "Kalder.kqd";
  AppareilSurLigne appareil(racine.get(), 7, "Orve-V02 16/01/2003");
  int connexions = 0;
  racine->OnConnection = [&](TComponent*) { ++connexions; };

  ASSERT_TRUE(racine->Connecter()) << racine->Erreurs.Text();
  ASSERT_TRUE(ProcessEventsUntil([&] { return connexions == 1; }, 10000));
  ASSERT_EQ(racine->NbEnfants(), 1);
  auto* orve = dynamic_cast<TNoeud*>(racine->Enfant(0));
  ASSERT_NE(orve, nullptr);
  EXPECT_EQ(orve->TypeNoeud, "Orve");
  EXPECT_EQ(racine->BaudPort(), 9600);

  auto lirePage = [&] {
    TPage* page = orve->Page(1);
    TResultatRequete statut = reDétruit;
    auto* lecture = new TRequeteLecture(nullptr, orve, page->PremierBit, page->DernierBit + 7,
                                        [&](TCustomNoeud*, TRequete* r) { statut = r->Statut; });
    orve->AjouterRequete(lecture);
    EXPECT_TRUE(ProcessEventsUntil([&] { return statut != reDétruit; }, 10000));
    LibererRequete(lecture);
    return statut;
  };
  ASSERT_EQ(lirePage(), reAucune);
  EXPECT_EQ(orve->LireAffichage("Identifiant"), "ORVE0001");

  orve->EcrireTexte("NbNiveaux", "12");
  TResultatRequete ecrit = reDétruit;
  TPage* page = orve->Page(1);
  auto* ecriture = new TRequeteEcriture(nullptr, orve, page->PremierBit, page->DernierBit + 7, true,
                                        [&](TCustomNoeud*, TRequete* r) { ecrit = r->Statut; });
  orve->AjouterRequete(ecriture);
  ASSERT_TRUE(ProcessEventsUntil([&] { return ecrit != reDétruit; }, 10000));
  EXPECT_EQ(ecrit, reAucune);
  LibererRequete(ecriture);
  page->Lecture[0] = 0;
  ASSERT_EQ(lirePage(), reAucune);
  EXPECT_EQ(orve->LireTexte("NbNiveaux"), "12");

  EXPECT_TRUE(racine->Deconnecter());
  EXPECT_FALSE(racine->PortOuvert());
  EXPECT_EQ(connexions, 1);
}
