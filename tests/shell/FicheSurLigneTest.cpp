// The form-file device windows over a real line unplugged while one of their
// boxes is up: a value refused, a write the device did not answer, and the
// parameter searched for that the window does not show.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/forms/Dialogs.h"
#include "platform/forms/ExtCtrls.h"
#include "platform/forms/StdCtrls.h"
#include "tests/shell/OperationsSurLigne.h"
#include "windows/FParametres.h"
#include "windows/KalderForms.h"

namespace {

// The open device window that shows that control, or null.
TKalderForm* FicheAvec(const std::string& controle) {
  for (int i = 0; i < ScreenFormCount(); ++i)
    if (auto* f = dynamic_cast<TKalderForm*>(ScreenForms(i)); f && f->FindComponent(controle)) return f;
  return nullptr;
}

}  // namespace

TEST_F(OperationsSurLigne, UnpluggedWhileADeviceWindowsBoxIsUpTheWindowGoesAfterIt) {
  struct Cas {
    const char* nom;
    // A control of the window the box comes over.
    const char* controle;
    // Brings the box up.
    std::function<void(TKalderForm*)> lancer;
  } cas[] = {
      {"a value refused", "pNBNIVEAUX",
       [](TKalderForm* fiche) {
         auto* niveaux = dynamic_cast<TEdit*>(fiche->FindComponent("pNBNIVEAUX"));
         niveaux->SetText("abc");
         niveaux->OnExit(niveaux);
       }},
      {"a write the device did not answer", "pNBNIVEAUX",
       [this](TKalderForm* fiche) {
         appareil->Muet = true;
         auto* niveaux = dynamic_cast<TEdit*>(fiche->FindComponent("pNBNIVEAUX"));
         niveaux->SetText("9");
         niveaux->OnExit(niveaux);
         EXPECT_TRUE(ProcessEventsUntil([&] { return !boites.empty(); }, 20000));
       }},
      {"a parameter the window does not show", "edEtage",
       [this](TKalderForm* fiche) {
         fiche->PMChercherParametreClick();
         TFParametre* recherche = RechercheParametres();
         ASSERT_NE(recherche, nullptr);
         recherche->CBNom->SetText("NbNiveaux");
         recherche->Chercher();
         ASSERT_TRUE(recherche->btAtteindre->Enabled());
         recherche->btAtteindre->Click();
         EXPECT_TRUE(ProcessEventsUntil([&] { return !boites.empty(); }));
       }},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    if (&c != cas) NouvelAppareil();
    OuvrirFenetre<TKalderForm>("TKalderForm");
    TKalderForm* fiche = FicheAvec(c.controle);
    ASSERT_NE(fiche, nullptr);
    ASSERT_TRUE(ProcessEventsUntil([&] { return fiche->RafraichiUneFois; }));
    boites.clear();
    auto ancien = SetMessageBoxHook([&](const TMessageBoxRequest& r) {
      boites.push_back(r.Text);
      appareil->Debrancher();
      EXPECT_TRUE(DansLeDialogue([&] { return !fenetre->FKalder->Actif(); }, 10000));
      return mrYes;  // and, asked, the user goes on
    });
    c.lancer(fiche);
    SetMessageBoxHook(ancien);
    EXPECT_EQ(boites.size(), 1u);
    EXPECT_TRUE(ProcessEventsUntil([] { return !Reste<TKalderForm>(); }));
    EXPECT_TRUE(LignePerdueDite());
  }
}
