// The long operations of the device windows over a real line that fails
// under them: the device goes quiet, sends noise, or is unplugged while a
// modal dialog or a stream of requests is running.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/FFlashs.h"
#include "tests/shell/OperationsSurLigne.h"
#include "tests/support/PendantModal.h"
#include "windows/FGraphCaptures.h"
#include "windows/KalderSeries.h"

namespace {

// Turns the device's groups into one channel's expected raw values: for
// {{1,200,16383,0},{130,388,5000,77}} and canal 1 it gives {200, 388}. Each group must have more
// than `canal` entries, as v[canal] is not checked.
std::vector<double> Canal(const std::vector<std::vector<int>>& pas, size_t canal) {
  std::vector<double> valeurs;
  for (const std::vector<int>& v : pas) valeurs.push_back(v[canal]);
  return valeurs;
}

}  // namespace

TEST_F(OperationsSurLigne, ACaptureEndedByTheDevicesSilenceKeepsWhatCame) {
  const std::vector<std::vector<int>> un = {{1, 200, 16383, 0}}, deux = {{130, 388, 5000, 77}, {131, 389, 5001, 78}};
  // The plain stream is both groups back to back; the faulty cases are built from the same groups
  // so that they differ from it only by their fault.
  std::string groupes = AppareilSurLigne::Groupes(un) + AppareilSurLigne::Groupes(deux);
  struct Cas {
    const char* nom;
    std::string flux;
    std::vector<std::vector<int>> attendu;
    // The count the capture dialog reports; each faulty case holds one fault and expects exactly
    // one.
    int erreurs;
  } cas[] = {
      {"plain", groupes, {un[0], deux[0], deux[1]}, 0},
      {"a stray start byte between groups", AppareilSurLigne::Groupes(un) + "\x85" + AppareilSurLigne::Groupes(deux),
       {un[0], deux[0], deux[1]}, 1},
      {"a group cut short by the next", groupes.substr(0, 5) + AppareilSurLigne::Groupes(deux), deux, 1},
  };
  // One curve window serves every case, so each capture must replace the last: the channels are
  // checked against that case's groups alone.
  TFGraph* graphe = OuvrirCourbes();
  ASSERT_NE(graphe, nullptr);
  for (const Cas& c : cas) {
    appareil->SetCourbe(c.flux);
    // -1 stays if the dialog's action never ran, which pendant.Fait() also catches.
    int erreurs = -1;
    PendantModal pendant([&](TForm* f) {
      auto* dialogue = dynamic_cast<TFGraphCapture*>(f);
      ASSERT_NE(dialogue, nullptr);
      // The device says nothing after its stream, so the dialog has to end by itself;
      // DansLeDialogue also dispatches the posted messages the port's data comes by.
      EXPECT_TRUE(DansLeDialogue([&] { return f->ModalResult() != mrNone; })) << "the silence ends the capture";
      // Every byte sent counts as received, the stray and cut bytes included; the device's
      // counters are printed only to help read a failure.
      EXPECT_EQ(dialogue->Recus(), long(c.flux.size())) << appareil->Captures << " " << appareil->Trames << " " << appareil->Reponses;
      erreurs = dialogue->Erreurs();
    });
    // The PendantModal action runs inside this call's modal loop, so erreurs is set by the time it
    // returns.
    graphe->Capturer();
    ASSERT_TRUE(pendant.Fait()) << c.nom;
    EXPECT_EQ(erreurs, c.erreurs) << c.nom;
    // Four channels, one per value of each group.
    ASSERT_EQ(graphe->NbCourbes(), 4) << c.nom;
    for (int canal = 0; canal < 4; ++canal)
      EXPECT_EQ(graphe->Courbe(canal)->Capture().Bruts, Canal(c.attendu, size_t(canal))) << c.nom << " " << canal;
  }
}

TEST_F(OperationsSurLigne, UnpluggedDuringACaptureTheWindowGoesAfterTheDialog) {
  TFGraph* graphe = OuvrirCourbes();
  ASSERT_NE(graphe, nullptr);
  std::string flux = AppareilSurLigne::Groupes({{1, 2, 3, 4}, {5, 6, 7, 8}});
  appareil->SetCourbe(flux);
  bool fermeSeul = false;
  PendantModal pendant([&](TForm* f) {
    auto* dialogue = dynamic_cast<TFGraphCapture*>(f);
    ASSERT_NE(dialogue, nullptr);
    // The whole stream is in before the line goes, so the loss meets an open dialog and not a
    // capture still receiving.
    ASSERT_TRUE(DansLeDialogue([&] { return dialogue->Recus() == long(flux.size()); }));
    appareil->Debrancher();
    // The action never sets a modal result itself, so fermeSeul is true only if the lost line
    // alone ended the dialog.
    ASSERT_TRUE(DansLeDialogue([&] { return !fenetre->FKalder->Actif(); }, 10000));
    fermeSeul = f->ModalResult() != mrNone;
  });
  graphe->Capturer();
  EXPECT_TRUE(pendant.Fait());
  EXPECT_TRUE(fermeSeul) << "the dialog ends with its device";
  // The curve window goes only after the dialog's loop has returned.
  EXPECT_TRUE(ProcessEventsUntil([] { return !Reste<TFGraph>(); }));
  EXPECT_TRUE(LignePerdueDite());
}

TEST_F(OperationsSurLigne, UnpluggedWhileCapturesFollowOneAnother) {
  TFGraph* graphe = OuvrirCourbes();
  ASSERT_NE(graphe, nullptr);
  appareil->SetCourbe(AppareilSurLigne::Groupes({{1, 2, 3, 4}}));
  bool fermeSeul = false;
  PendantModal pendant([&](TForm* f) {
    auto* dialogue = dynamic_cast<TFGraphCapture*>(f);
    ASSERT_NE(dialogue, nullptr);
    // With multiple captures ticked they follow one another, so Captures reaching 2 means a second
    // one has begun.
    dialogue->cbMultiples->SetChecked(true);
    // The second capture is under way when the line goes.
    ASSERT_TRUE(DansLeDialogue([&] { return appareil->Captures == 2; }));
    appareil->Debrancher();
    ASSERT_TRUE(DansLeDialogue([&] { return !fenetre->FKalder->Actif(); }, 10000));
    fermeSeul = f->ModalResult() != mrNone;
  });
  graphe->Capturer();
  EXPECT_TRUE(pendant.Fait());
  EXPECT_TRUE(fermeSeul) << "no capture follows on a lost line";
  EXPECT_TRUE(ProcessEventsUntil([] { return !Reste<TFGraph>(); }));
  EXPECT_TRUE(LignePerdueDite());
}

// The device may now hold half a program: the update's own error says so,
// with the reason, and not only the main window's line.
TEST_F(OperationsSurLigne, UnpluggedDuringAFirmwareUpdateTheProgrammingErrorSaysWhy) {
  auto* flash = OuvrirFenetre<TFFlash>("TFFlash");
  ASSERT_NE(flash, nullptr);
  // Noeud is set after the window opens; programming is started only once it is.
  ASSERT_TRUE(ProcessEventsUntil([&] { return flash->Noeud() != nullptr; }));
  const std::string nom = dossier + "carte.sam";
  // 4096 bytes at 0x1000; the line is pulled once five flash frames have gone.
  EcrireFichierSam(nom, 0, "Carte Orve", {}, {{0x1000, std::string(4096, '\x5A')}});
  flash->edFichier->SetText(nom);
  flash->btProgrammerClick(nullptr);
  ASSERT_TRUE(ProcessEventsUntil([&] { return appareil->TramesFlash >= 5; }));
  appareil->Debrancher();
  EXPECT_TRUE(ProcessEventsUntil([] { return !Reste<TFFlash>(); }, 10000));
  EXPECT_TRUE(LignePerdueDite());
  int erreurs = 0;
  // The error must be told exactly once, with the lost line as its reason, besides the main
  // window's note.
  for (const std::string& b : boites)
    if (b.rfind("Erreur de programmation (COM7 : liaison perdue)\n", 0) == 0) ++erreurs;
  EXPECT_EQ(erreurs, 1) << ::testing::PrintToString(boites);
}
