// The grid options: their defaults, their memory in the registry, and the
// grid window told at each change.
#include "windows/FGrilleOptions.h"

#include <gtest/gtest.h>

#include "platform/forms/StdCtrls.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Text.h"
#include "platform/win/Registry.h"

namespace {

struct OptionsGrille : testing::Test {
  void SetUp() override {
    TRegistry registre;
    registre.DeleteKey(CLE_GRILLES);
  }
};

TEST_F(OptionsGrille, WithoutRegistryValuesTheDefaultsApply) {
  TFGrilleOption options(nullptr);
  options.Charger();
  EXPECT_TRUE(options.FondEcran());
  EXPECT_FALSE(options.OptBinaire());
  // Among the user's data, never beside the binary, even where it may be written.
  EXPECT_EQ(options.Dossier(), ProgramDataFolder() + "Paramètres");
}

TEST_F(OptionsGrille, ClosingSavesWhatTheNextWindowLoads) {
  int appliquees = 0;
  {
    TFGrilleOption options(nullptr);
    options.OnAppliquer = [&] { ++appliquees; };
    options.Charger();
    EXPECT_EQ(appliquees, 0);  // loading is no click
    options.cbFondEcran->SetChecked(false);
    EXPECT_EQ(appliquees, 1);  // the background goes at once
    options.cbOptBinaire->SetChecked(true);
    options.DossierPar->SetText("/tmp/pars");
    options.Close();
    EXPECT_EQ(appliquees, 2);
  }
  TFGrilleOption suivante(nullptr);
  suivante.Charger();
  EXPECT_FALSE(suivante.FondEcran());
  EXPECT_TRUE(suivante.OptBinaire());
  EXPECT_EQ(suivante.Dossier(), "/tmp/pars");
}

TEST_F(OptionsGrille, TheLastFileIsRememberedPerDeviceType) {
  EXPECT_EQ(DernierFichierTransfere("ORVE"), "");
  MemoriserFichierTransfere("ORVE", "/p/orve.par");
  MemoriserFichierTransfere("QEL", "/p/qel.par");
  EXPECT_EQ(DernierFichierTransfere("ORVE"), "/p/orve.par");
  EXPECT_EQ(DernierFichierTransfere("QEL"), "/p/qel.par");
}

}  // namespace
