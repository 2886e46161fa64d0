/*
 * These tests check the curve window against a simulated card and against curve files on disk. The
 * fixture connects the root to a simulator, opens the window on the first child node, and runs
 * captures through the modal capture dialog. It fills in that dialog with PendantModal while
 * simulated time advances. Message boxes are hooked and their texts recorded, so tests check what
 * the user would have been told without blocking. The helpers have to run in order: Definition
 * before Ouvrir, and Ouvrir (which connects) before Capturer, Bruts, Poser or Trames.
 */
#include "windows/FGraphs.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/Noeud.h"
#include "core/Requetes.h"
#include "core/Simulateurs.h"
#include "core/Traductions.h"
#include "platform/chart/Chart.h"
#include "platform/forms/ComCtrls.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/Menus.h"
#include "platform/forms/Printers.h"
#include "platform/forms/StdCtrls.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/RuntimeTexts.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/StringLists.h"
#include "tests/core/InstallationSimulee.h"
#include "tests/support/PendantModal.h"
#include "tests/support/ReadOnlyFolder.h"
#include "tests/support/UserInput.h"
#include "tests/support/WithoutRootOverride.h"
#include "windows/EchellesCourbes.h"
#include "windows/FGraphCaptures.h"
#include "windows/FGraphOptions.h"
#include "windows/FGraphPrints.h"
#include "windows/KalderSeries.h"

namespace {

const std::string kOrve = "Orve-V02 16/01/2003";

// What the simulator streams for step k: the four channels as decoded.
int Simule(int canal, int k) {
  // Channel 3 is the ramp k. The others are sines of amplitude 100 centred on 100, a third of a
  // turn apart, with a period of 350 steps (4π/700 per step). For example, channel 0 at k=0 gives
  // 100, and channel 1 at k=0 gives sin(2π/3)·100+100 ≈ 186.6, rounded to 187.
  constexpr double kPi = 3.14159265358979323846;
  double angle = k * 4 * kPi / 700;
  if (canal == 3) return k;
  return int(std::lround(std::sin(angle + canal * 2 * kPi / 3) * 100 + 100));
}

struct FenetreCourbes : testing::Test, InstallationSimulee {
  FenetreCourbes() {
    // The hook stands in for every message box: it records the text and answers OK. The previous
    // hook is kept so the destructor can put it back.
    ancien = SetMessageBoxHook([this](const TMessageBoxRequest& r) {
      messages.push_back(r.Text);
      return mrOk;
    });
  }
  ~FenetreCourbes() override {
    // The fixture owns the window, whether Ouvrir or a test created it. It stays null when no
    // window was made.
    delete graphe;
    SetMessageBoxHook(ancien);
  }

  // Changes the sample definition of the Orve card before connecting.
  void Definition(const std::string& avant, const std::string& apres) {
    // ASSERT_NE inside this void helper only leaves the helper, so the calling test carries on.
    // The edited file only takes effect if the helper runs before Connecter.
    std::string texte = *ReadFileBytes(dossier + "orve.kqd");
    size_t p = texte.find(avant);
    ASSERT_NE(p, std::string::npos) << avant;
    texte.replace(p, avant.size(), apres);
    WriteFileAtomic(dossier + "orve.kqd", texte);
  }

  // On the card's simulator, or on the one given.
  TNoeud* Connecter(TSimu* autre = nullptr) {
    // A given simulator is handed to the root. Otherwise one is created for the Orve card from
    // kOrve.
    if (autre) racine->SetSimu(autre);
    simu = autre ? autre : CreerSimulateur(racine.get(), kOrve);
    EXPECT_TRUE(racine->Connecter());
    // The 300 ms let the connection exchange complete. noeud stays null if the root ends up with
    // no child.
    Avancer(300);
    noeud = racine->NbEnfants() ? dynamic_cast<TNoeud*>(racine->Enfant(0)) : nullptr;
    return noeud;
  }
  TFGraph* Ouvrir(TSimu* autre = nullptr) {
    Connecter(autre);
    graphe = new TFGraph(nullptr);
    graphe->WMOuvrir(noeud);
    // The second of simulated time lets the window's first exchanges with the node finish before
    // the test acts.
    Avancer(1000);
    return graphe;
  }
  // One capture, the stream running to its end inside the dialog.
  void Capturer() {
    // The callback runs once the capture dialog is shown modally. It advances up to 300 × 100 ms =
    // 30 s of simulated time, waiting for the dialog to close itself.
    PendantModal pendant([this](TForm* f) {
      ASSERT_NE(dynamic_cast<TFGraphCapture*>(f), nullptr);
      for (int i = 0; i < 300 && f->ModalResult() == mrNone; ++i) Avancer(100);
      EXPECT_EQ(f->ModalResult(), mrOk) << "the end of the stream closes the dialog";
    });
    graphe->Capturer();
    // Fait tells whether the modal callback ran at all, that is, whether a capture dialog was
    // shown.
    EXPECT_TRUE(pendant.Fait());
    Avancer(500);
  }
  // Time passes, a hand ready for each capture dialog the trigger opens
  // (the stream then runs to its end); the number of captures.
  int AvancerEnCapturant(int ms) {
    int captures = 0;
    // Time moves in 10 ms steps, with a new PendantModal armed before each dispatch. Any capture
    // dialog that a trigger poll opens is therefore met and counted: 1000 ms is 100 steps, each
    // adding 1 when a dialog appeared during it.
    for (int fait = 0; fait < ms; fait += 10) {
      horloge.Advance(10);
      PendantModal pendant([this](TForm* f) {
        for (int i = 0; i < 300 && f->ModalResult() == mrNone; ++i) Avancer(100);
      });
      DispatchPostedMessages();
      captures += pendant.Fait();
    }
    return captures;
  }
  // Sets a byte of the simulated card's memory, as a write frame does.
  void Poser(const std::string& adresse, const std::string& valeur) {
    // The request carries the address and value in a write frame. Its callback frees the request
    // once it is answered.
    auto* r = new TRequete(nullptr, "\x02" "80" + adresse + valeur + "00\x03",
                           [](TCustomNoeud*, TRequete* r) { LibererRequete(r); });
    noeud->AjouterRequete(r);
  }
  std::vector<double> Bruts(int courbe) const { return graphe->Courbe(courbe)->Capture().Bruts; }
  int Trames(const std::string& commande) const {
    int n = 0;
    // rfind with position 0 is a prefix test, so this counts the recorded frames that begin with
    // STX followed by the command.
    for (const std::string& t : trames) n += t.rfind("\x02" + commande, 0) == 0;
    return n;
  }

  TMessageBoxHook ancien;
  std::vector<std::string> messages;
  TFGraph* graphe = nullptr;
  TNoeud* noeud = nullptr;
  TSimu* simu = nullptr;
};

TEST_F(FenetreCourbes, CapturesTheSimulatedStreamWithTheMeasuresTheChannelsSelect) {
  Ouvrir();
  // Four measures come from the Orve definition. This helps compare with the test further down,
  // where removing Visu1 leaves none.
  ASSERT_EQ(graphe->NbMesures(), 4);
  EXPECT_TRUE(graphe->miCapturer->Visible());
  EXPECT_FALSE(graphe->cbCaptureAuto->Visible());
  Capturer();
  ASSERT_EQ(graphe->NbCourbes(), 4);
  const char* titres[] = {"Vitesse", "Courant", "Couple", "Position"};
  for (int c = 0; c < 4; ++c) {
    SCOPED_TRACE(c);
    EXPECT_EQ(graphe->Courbe(c)->Title(), titres[c]);
    std::vector<double> bruts = Bruts(c);
    ASSERT_EQ(bruts.size(), 700u);
    // Each curve holds 700 raw samples, equal to Simule at the first, second, middle and last
    // steps.
    for (int k : {0, 1, 350, 699}) EXPECT_DOUBLE_EQ(bruts[size_t(k)], Simule(c, k)) << k;
  }
  // Position: raw k, ratio 10, 50 samples a second.
  TKalderSeries* position = graphe->Courbe(3);
  // The X value at index 100 is 100 / 50 = 2.0 s. The Y value is the raw 100 divided by the ratio
  // 10, that is 10.
  EXPECT_DOUBLE_EQ(position->XValue(100), 2.0);
  EXPECT_DOUBLE_EQ(position->YValue(100), 10.0);
  EXPECT_EQ(position->Unite, "m");
  EXPECT_EQ(graphe->Repere(), 0);
  // The left axis carries the reference curve's unit. Repere is 0 (Vitesse, m/s), not the unit of
  // the Position curve read above.
  EXPECT_EQ(graphe->Chart->LeftAxis().Title(), "m/s");
  EXPECT_EQ(graphe->Chart->BottomAxis().Title(), "s");
  EXPECT_TRUE(messages.empty());
}

TEST_F(FenetreCourbes, SavedAndReopenedCaptureGivesBackEveryRawSample) {
  Ouvrir();
  Capturer();
  std::string fichier = dossier + "essai.cpc";
  ASSERT_TRUE(graphe->EcrireFichierCpc(fichier));
  std::vector<std::vector<double>> avant;
  for (int c = 0; c < 4; ++c) avant.push_back(Bruts(c));

  TFGraph vide(nullptr);
  // A window opened on no node has nothing to capture from, so the reopened file alone supplies
  // curves, titles and X values.
  vide.WMOuvrir(nullptr);
  ASSERT_TRUE(vide.Ouvrir(fichier, false));
  ASSERT_EQ(vide.NbCourbes(), 4);
  for (int c = 0; c < 4; ++c) {
    EXPECT_EQ(vide.Courbe(c)->Capture().Bruts, avant[size_t(c)]) << c;
    EXPECT_EQ(vide.Courbe(c)->Title(), graphe->Courbe(c)->Title());
    EXPECT_EQ(vide.Courbe(c)->XValues(), graphe->Courbe(c)->XValues());
  }
}

TEST_F(FenetreCourbes, SavingOverALongerFileLeavesNothingOfIt) {
  Ouvrir();
  Capturer();
  std::string fichier = dossier + "long.cpc";
  // The file is first filled with a row far past the capture and an extra section. A save has to
  // replace the file rather than merge into it, leaving rows 0 to 699 only.
  TMemIniFile ancien(fichier);
  ancien.WriteString("Data", "5000", "1,2,3,4");
  ancien.WriteString("Autre", "Cle", "x");
  ancien.UpdateFile();
  ASSERT_TRUE(graphe->EcrireFichierCpc(fichier));
  TMemIniFile relu(fichier);
  EXPECT_FALSE(relu.ValueExists("Data", "5000"));
  EXPECT_FALSE(relu.SectionExists("Autre"));
  EXPECT_TRUE(relu.ValueExists("Data", "699"));
  EXPECT_FALSE(relu.ValueExists("Data", "700"));
}

TEST_F(FenetreCourbes, ACaptureWithoutDataKeepsTheCurvesAndSaysSo) {
  Ouvrir();
  Capturer();
  std::vector<double> avant = Bruts(0);
  // Aborting the capture dialog ends a capture that received nothing.
  PendantModal annuler([](TForm* f) { f->SetModalResult(mrAbort); });
  graphe->Capturer();
  ASSERT_TRUE(annuler.Fait());
  ASSERT_EQ(graphe->NbCourbes(), 4);
  EXPECT_EQ(Bruts(0), avant);
  EXPECT_EQ(graphe->Lecture(2), "Aucune donnée reçue : les courbes affichées sont conservées.");
}

TEST_F(FenetreCourbes, WithoutVisu1TheCaptureStaysHiddenEvenWithMeasures) {
  // Removing the Visu1 variable from the definition leaves no measures, and hides every capture
  // entry and the capture options page.
  Definition("0030=Visu1,16,H\n", "");
  Ouvrir();
  EXPECT_EQ(graphe->NbMesures(), 0);
  EXPECT_FALSE(graphe->miCapturer->Visible());
  EXPECT_FALSE(graphe->miOptionsCapture->Visible());
  EXPECT_FALSE(graphe->Options()->pgCapture->TabVisible());
}

// Each channel box shows its measure's code and title, as wide as the page
// allows, before the options are ever shown.
TEST_F(FenetreCourbes, ChannelBoxesAreAsWideAsTheCapturePage) {
  Ouvrir();
  TFGraphOption* options = graphe->Options();
  ASSERT_EQ(options->Canaux().size(), 4u);
  EXPECT_GT(options->SbCapture->Width(), options->Pages->Width() - 20);
  // Each channel combo box is the scroll box width less 70, set without the options dialog ever
  // being shown.
  for (TComboBox* b : options->Canaux()) EXPECT_EQ(b->Width(), options->SbCapture->Width() - 70);
}

TEST_F(FenetreCourbes, ChoosingAMeasureWritesItsCodeAndReadsTheChannelsBack) {
  Ouvrir();
  const auto& canaux = graphe->Options()->Canaux();
  ASSERT_EQ(canaux.size(), 4u);
  // The second channel starts on item 1. Item 3 is chosen next, then ChoisirCanal writes that
  // measure's code and Avancer gives the write and the read-back time to complete.
  EXPECT_EQ(canaux[1]->ItemIndex(), 1);
  canaux[1]->SetItemIndex(3);  // "4, Position"
  graphe->ChoisirCanal(1);
  Avancer(2000);
  EXPECT_EQ(noeud->LireTexte("Visu2"), "0004");
  EXPECT_EQ(canaux[1]->ItemIndex(), 3);
}

TEST_F(FenetreCourbes, TheTriggerCapturesOncePerRiseAndStopsWithItsNode) {
  // The added Auto line makes the window poll address 0040, seen as 200040 frames, and watch bit 3
  // of it.
  Definition("Mesures=4\n", "Mesures=4\nAuto=40,3,1\n");
  Ouvrir();
  ASSERT_TRUE(graphe->cbCaptureAuto->Visible());
  ASSERT_TRUE(graphe->DeclencheurActif());
  Avancer(1000);
  // Trames("90") counts captures started. While the bit stays low, none go out, though polls keep
  // going out.
  EXPECT_EQ(Trames("90"), 0);
  EXPECT_GT(Trames("200040"), 2);

  Poser("0040", "08");  // bit 3 rises
  // Capture is on the rising edge only: one capture per rise, none while the bit stays high or
  // when it falls, and one more on the next rise, bringing the count to 2.
  EXPECT_EQ(AvancerEnCapturant(1000), 1);
  EXPECT_EQ(Trames("90"), 1);
  // Still at the level: no second capture.
  EXPECT_EQ(AvancerEnCapturant(2000), 0);
  Poser("0040", "00");
  EXPECT_EQ(AvancerEnCapturant(1000), 0);
  Poser("0040", "08");
  EXPECT_EQ(AvancerEnCapturant(1000), 1);
  EXPECT_EQ(Trames("90"), 2);

  // After disconnection the trigger is inactive and polling stops: the poll count stays the same
  // over the next second.
  racine->Deconnecter();
  Avancer(500);
  EXPECT_FALSE(graphe->DeclencheurActif());
  int polls = Trames("200040");
  Avancer(1000);
  EXPECT_EQ(Trames("200040"), polls);
}

// A card on a line that loses the first digit of its answers to the
// trigger's polls.
class SimuPerdante : public TSimu {
public:
  using TSimu::TSimu;
  void Recevoir(const std::string& trame) override {
    TSimu::Recevoir(trame);
    // Erasing one character at index 1 drops the first character after the frame's leading byte,
    // but only on answers to the trigger's poll of 0040.
    if (trame.find("200040") != std::string::npos) Reponse.erase(1, 1);
  }
};

TEST_F(FenetreCourbes, AnAnswerThatLostADigitNeverStartsACapture) {
  Definition("Mesures=4\n", "Mesures=4\nAuto=40,3,1\n");
  Ouvrir(new SimuPerdante(racine.get(), kOrve));
  ASSERT_TRUE(graphe->DeclencheurActif());
  // "0080" without its first digit would read as 08: bit 3 up.
  Poser("0040", "00");
  Poser("0041", "80");
  int polls = Trames("200040");
  EXPECT_EQ(AvancerEnCapturant(2000), 0);
  EXPECT_EQ(Trames("90"), 0);
  // No capture starts from the damaged answers. The poll count still grows by more than two, so
  // polling goes on.
  EXPECT_GT(Trames("200040"), polls + 2);  // each poll sent again, and polling goes on
}

// Superposing appends the file's four curves after the four captured ones, and the reference menu
// grows to eight. A plain open then replaces them all, back to four.
TEST_F(FenetreCourbes, SuperposingAppendsWhereOpeningReplaces) {
  Ouvrir();
  Capturer();
  std::string fichier = dossier + "deux.cpc";
  ASSERT_TRUE(graphe->EcrireFichierCpc(fichier));
  ASSERT_TRUE(graphe->Ouvrir(fichier, true));
  EXPECT_EQ(graphe->NbCourbes(), 8);
  EXPECT_EQ(graphe->Courbe(4)->Title(), "Vitesse");
  EXPECT_EQ(graphe->miOptionsRepere->Count(), 8);
  ASSERT_TRUE(graphe->Ouvrir(fichier, false));
  EXPECT_EQ(graphe->NbCourbes(), 4);
  EXPECT_EQ(graphe->miOptionsRepere->Count(), 4);
}

TEST_F(FenetreCourbes, ABadFileIsReportedByNameAndChangesNothing) {
  Ouvrir();
  Capturer();
  std::vector<double> avant = Bruts(2);
  // An old binary file whose data record names a curve it never described.
  std::string fichier = dossier + "abime.cpc";
  // The reader refuses this file. The message has to name the file, and the captured curves must
  // stay as they were.
  WriteFileAtomic(fichier, std::string("\x00\x00\x05\x00\x01\x00", 6));
  EXPECT_FALSE(graphe->Ouvrir(fichier, false));
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find(fichier), std::string::npos);
  EXPECT_EQ(graphe->NbCourbes(), 4);
  EXPECT_EQ(Bruts(2), avant);
}

// What a user sees after opening a curve file, for the refusal tests.
struct FenetreAvecFichier : FenetreCourbes {
  FenetreAvecFichier() {
    graphe = new TFGraph(nullptr);
    graphe->WMOuvrir(nullptr);
    WriteFileAtomic(montre, "[Config]\nTitreCourbe=Essai\nMesures=1\nTitre=Vitesse\nUnite=m/s\nTemps=50,s\n"
                            "[Data]\n0=2\n1=4\n");
    EXPECT_TRUE(graphe->Ouvrir(montre, false));
  }
  void ToujoursMontre() const {
    ASSERT_EQ(graphe->NbCourbes(), 1);
    EXPECT_EQ(graphe->Courbe(0)->YValues(), (std::vector<double>{2, 4}));
    EXPECT_EQ(graphe->Chart->TitleText(), std::vector<std::string>{"Essai"});
  }
  // The one message said, naming the file and the reason.
  void Dit(const std::string& fichier, const std::string& raison) {
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find(fichier), std::string::npos) << messages[0];
    EXPECT_NE(messages[0].find(raison), std::string::npos) << messages[0];
    messages.clear();
  }
  std::string montre = dossier + "montre.cpc";
};

TEST_F(FenetreAvecFichier, AFileThatCannotBeOpenedIsNamedWithItsReason) {
  std::string illisible = dossier + "illisible.cpc";
  WriteFileAtomic(illisible, "[Config]\nMesures=1\n[Data]\n0=1\n");
  ::chmod(illisible.c_str(), 0);
  ForceDirectories(dossier + "dossier.cpc");
  WriteFileAtomic(dossier + "vide.cpc", "");
  WriteFileAtomic(dossier + "mesures.cpc", "[Config]\nMesures=deux\n[Data]\n0=1,2\n");
  WriteFileAtomic(dossier + "trop.cpc", "[Config]\nMesures=99\nTitre=a,b,c,d\n[Data]\n0=1,2,3,4\n");
  struct Cas {
    std::string fichier;
    std::string raison;
  };
  const Cas cas[] = {
      {dossier + "dossier.cpc", SystemErrorText(EISDIR)},
      {illisible, SystemErrorText(EACCES)},
      {dossier + "absent.cpc", "n'existe pas"},
      {dossier + "vide.cpc", "aucune courbe"},
      {dossier + "mesures.cpc", "Mesures=deux"},
      {dossier + "trop.cpc", "Mesures=99, mais la ligne 5 des données n'a pas 99 valeurs"},
  };
  WithoutRootOverride tenu;
  for (const Cas& c : cas)
    for (bool superposer : {false, true}) {
      SCOPED_TRACE(c.fichier + (superposer ? " superposed" : ""));
      EXPECT_FALSE(graphe->Ouvrir(c.fichier, superposer));
      Dit(c.fichier, c.raison);
      ToujoursMontre();
    }
}

TEST_F(FenetreAvecFichier, ASaveThatCannotBeMadeSaysWhyAndKeepsTheOldFile) {
  ForceDirectories(dossier + "dossier.cpc");
  std::string protege = dossier + "protege.cpc";
  WriteFileAtomic(protege, "ancien");
  ::chmod(protege.c_str(), 0444);
  std::string archives = dossier + "archives/";
  ForceDirectories(archives);
  WriteFileAtomic(archives + "a.cpc", "ancien");
  struct Cas {
    std::string fichier;
    std::string raison;
  };
  const Cas cas[] = {
      {dossier + "dossier.cpc", SystemErrorText(EISDIR)},
      {protege, SystemErrorText(EACCES)},
      {archives + "a.cpc", SystemErrorText(EACCES)},
  };
  ReadOnlyFolder lectureSeule(archives);
  // The test is skipped where the folder cannot really be made read-only, since the last case
  // would then succeed.
  if (lectureSeule.Writable()) GTEST_SKIP() << "cannot make a folder read-only here";
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.fichier);
    EXPECT_FALSE(graphe->EcrireFichierCpc(c.fichier));
    Dit(c.fichier, c.raison);
    // Where a refused target exists as a file, it must still hold its old content. The directory
    // case must still be a directory afterwards.
    if (FileExists(c.fichier)) EXPECT_EQ(ReadFileBytes(c.fichier), "ancien");
  }
  EXPECT_TRUE(DirectoryExists(dossier + "dossier.cpc"));
}

// A picture or a print into a folder that cannot be written.
struct SortieRefusee : FenetreAvecFichier {
  // The read-only folder is built in SetUp, after the base constructor has opened montre, and is
  // held in an optional so nothing exists before then. The test is skipped if the folder stays
  // writable.
  void SetUp() override {
    ForceDirectories(archives);
    lectureSeule.emplace(archives);
    if (lectureSeule->Writable()) GTEST_SKIP() << "cannot make a folder read-only here";
  }
  ~SortieRefusee() override {
    // The dialog hook and printer output file are cleared so that later tests do not inherit them.
    SetDialogHook(nullptr);
    Printer()->OutputFileName.clear();
  }
  std::string archives = dossier + "archives/";
  std::optional<ReadOnlyFolder> lectureSeule;
};

TEST_F(SortieRefusee, APictureSaysWhyItCannotBeWritten) {
  // The save dialog is answered with a picture path inside the read-only folder.
  SetDialogHook([&](TCommonDialog& d) {
    static_cast<TSaveDialog&>(d).FileName = archives + "x.bmp";
    return true;
  });
  graphe->miEnregistrerImage->Click();
  Dit(archives + "x.bmp", SystemErrorText(EACCES));
  EXPECT_FALSE(FileExists(archives + "x.bmp"));
}

TEST_F(SortieRefusee, APrintToAFileSaysWhyItCannotBeWritten) {
  Printer()->OutputFileName = archives + "x.pdf";
  graphe->miImprimer->Click();
  ASSERT_EQ(messages.size(), 1u);
  // The message starts with translated message 255, then names the file and the reason.
  EXPECT_EQ(messages[0].rfind(MessageTraduit(255), 0), 0u) << messages[0];
  Dit(archives + "x.pdf", SystemErrorText(EACCES));
}

TEST_F(FenetreAvecFichier, ACancelledPrintDialogSaysNothing) {
  // With a printer configured no dialog is shown, so there would be no cancel to test.
  if (!Printer()->Printers().empty()) GTEST_SKIP() << "a printer is set up: no dialog is shown";
  int dialogues = 0;
  SetDialogHook([&](TCommonDialog&) {
    ++dialogues;
    return false;
  });
  graphe->miImprimer->Click();
  SetDialogHook(nullptr);
  EXPECT_EQ(dialogues, 1);
  EXPECT_TRUE(messages.empty());
}

TEST_F(FenetreAvecFichier, DataLeftUnreadAreSaidInTheStatusBar) {
  std::string troue = dossier + "troue.cpc";
  WriteFileAtomic(troue, "[Config]\nMesures=1\n[Data]\n0=1\n1=2\n3=4\n4=5\n");
  ASSERT_TRUE(graphe->Ouvrir(troue, false));
  EXPECT_EQ(graphe->Courbe(0)->YValues(), (std::vector<double>{1, 2}));
  EXPECT_EQ(graphe->Lecture(2),
            "Données arrêtées à la ligne 6 (absente ou sans une valeur par courbe) : 2 lignes ignorées.");
  ASSERT_TRUE(graphe->Ouvrir(montre, false));
  EXPECT_EQ(graphe->Lecture(2), "");
}

TEST_F(FenetreCourbes, KeysScrollZoomAndUndoAroundTheReference) {
  Ouvrir();
  Capturer();
  graphe->Chart->Refresh();
  TChartAxis& x = graphe->Chart->BottomAxis();
  double min0 = x.Minimum(), max0 = x.Maximum();
  uint16_t touche = VK_RIGHT;
  // DoKeyDown either returns true or clears the key to 0 to show it was handled.
  ASSERT_TRUE(graphe->DoKeyDown(touche, 0) || touche == 0);
  // One press of Right moves both bounds by a fiftieth of the first curve's X range.
  double pas = (graphe->Courbe(0)->MaxXValue() - graphe->Courbe(0)->MinXValue()) / 50;
  EXPECT_NEAR(x.Minimum(), min0 + pas, 1e-9) << min0 << " " << max0 << " " << pas;
  EXPECT_NEAR(x.Maximum(), max0 + pas, 1e-9);
  touche = VK_LEFT;
  graphe->DoKeyDown(touche, ssShift);
  // Left with Shift narrows the range by a factor of 1.1, which counts as a zoom. Space then
  // restores the original bounds.
  EXPECT_NEAR(x.Maximum() - x.Minimum(), (max0 - min0) / 1.1, 1e-9);
  EXPECT_TRUE(graphe->Chart->Zoomed());
  touche = VK_SPACE;
  graphe->DoKeyDown(touche, 0);
  EXPECT_FALSE(graphe->Chart->Zoomed());
  EXPECT_NEAR(x.Minimum(), min0, 1e-9);
  EXPECT_NEAR(x.Maximum(), max0, 1e-9);
}

TEST_F(FenetreCourbes, AnXYCurveTakesTheShorterCurvesLength) {
  graphe = new TFGraph(nullptr);
  graphe->WMOuvrir(nullptr);
  std::string fichier = dossier + "xy.cpc";
  TMemIniFile f(fichier);
  f.WriteString("Config", "Mesures", "2");
  // Rows 0 to 79 have two values, and rows 80 to 99 leave the second empty, so curve 1 gets 80
  // points. The XY curve built from curve 0 (X) and curve 1 (Y) also gets 80, the shorter of 100
  // and 80, and adding another is then disabled.
  for (int i = 0; i < 100; ++i) f.WriteString("Data", std::to_string(i), std::to_string(i) + (i < 80 ? ",5" : ","));
  f.UpdateFile();
  ASSERT_TRUE(graphe->Ouvrir(fichier, false));
  ASSERT_EQ(graphe->Courbe(1)->Count(), 80);
  TFGraphOption* o = graphe->Options();
  o->Rafraichir();
  o->AjouterXY();
  ASSERT_EQ(o->IndexXY(), 2);
  o->ValeursX->SetItemIndex(0);
  o->ValeursY->SetItemIndex(1);
  o->RemplirXY();
  EXPECT_EQ(graphe->Courbe(2)->Count(), 80);
  EXPECT_FALSE(o->btXY->Enabled());
}

TEST_F(FenetreCourbes, OptionsDefaultsAndColoursComeBackFromTheRegistry) {
  graphe = new TFGraph(nullptr);
  graphe->WMOuvrir(nullptr);
  TFGraphOption* o = graphe->Options();
  // A fresh window starts with animated zoom on and saves under the user data folder.
  EXPECT_TRUE(o->ZoomAnime());
  EXPECT_EQ(o->Dossier(), UserDataFolder() + "/kalder/Graphiques");
  // The first window is deleted before Ouvrir creates a new one. The purple set on curve 2 has to
  // survive showing the options with OK and a new capture.
  delete graphe;
  Ouvrir();
  Capturer();
  graphe->Courbe(2)->SetSeriesColor(clPurple);
  PendantModal ok([](TForm* f) { f->SetModalResult(mrOk); });
  o = graphe->Options();
  o->Afficher(false);
  Capturer();
  EXPECT_EQ(graphe->Courbe(2)->SeriesColor(), clPurple);
}

TEST_F(FenetreCourbes, APictureIs1024By768WhateverTheWindowsSize) {
  Ouvrir();
  Capturer();
  graphe->Hide();
  // The hidden window is shrunk to 300 × 200, yet the picture is still 1024 × 768.
  graphe->SetBounds(0, 0, 300, 200);
  std::string fichier = dossier + "image.bmp";
  TFGraphPrint impression(nullptr);
  ASSERT_NO_THROW(impression.EnregistrerImage(graphe->Chart, fichier));
  TBitmap image;
  ASSERT_TRUE(image.LoadFromFile(fichier));
  EXPECT_EQ(image.Width(), 1024);
  EXPECT_EQ(image.Height(), 768);
  EXPECT_EQ(impression.Chart->SeriesCount(), 4);
  EXPECT_EQ(impression.Chart->Series(3)->Count(), 700);
  // The whole chart is in the picture: the first curve runs across the
  // plot, which fills the picture less the axis labels and the key.
  TColor couleur = impression.Chart->Series(0)->SeriesColor();
  // The loop finds the bounding box of the pixels in the first curve's colour. The curve has to
  // reach within 120 px of the left, past 950 on the right, above 150 and below 650 of the 1024 ×
  // 768 picture.
  int gauche = image.Width(), droite = -1, haut = image.Height(), bas = -1;
  for (int y = 0; y < image.Height(); ++y)
    for (int x = 0; x < image.Width(); ++x)
      if (image.Pixel(x, y) == couleur) {
        gauche = std::min(gauche, x);
        droite = std::max(droite, x);
        haut = std::min(haut, y);
        bas = std::max(bas, y);
      }
  EXPECT_LT(gauche, 120);
  EXPECT_GT(droite, 950);
  EXPECT_LT(haut, 150);
  EXPECT_GT(bas, 650);
}

}  // namespace

namespace {

TEST_F(FenetreCourbes, OnlyADragWithShiftZoomsADragWithoutMeasures) {
  Ouvrir();
  Capturer();
  TChart* chart = graphe->Chart;
  chart->Refresh();
  TRect r = chart->ChartRect();
  int x1 = r.Left + r.Width() / 4, x2 = r.Left + r.Width() / 2;
  int y1 = r.Top + r.Height() / 4, y2 = r.Top + r.Height() / 2;
  double largeur = chart->BottomAxis().Maximum() - chart->BottomAxis().Minimum();

  // A drag without Shift only measures: there is no zoom, and the read-out shows the dragged width
  // in seconds.
  UserDrag(chart, x1, y1, x2, y2, false);
  EXPECT_FALSE(chart->Zoomed());
  // The read-out gave the width of the rectangle while it was dragged.
  double dx = chart->BottomAxis().CalcPosPoint(x2) - chart->BottomAxis().CalcPosPoint(x1);
  EXPECT_EQ(graphe->Lecture(0), chart->FormatValue(dx) + " s");
  EXPECT_NEAR(chart->BottomAxis().Maximum() - chart->BottomAxis().Minimum(), largeur, 1e-9);

  UserDrag(chart, x1, y1, x2, y2, true);
  ASSERT_TRUE(chart->Zoomed());
  double zoom = chart->BottomAxis().Maximum() - chart->BottomAxis().Minimum();
  // With Shift the drag zooms. From a quarter to half the plot width, the new range is about a
  // quarter of the old, within a fiftieth.
  EXPECT_NEAR(zoom, largeur / 4, largeur / 50);
  // The increment follows the zoomed range.
  EXPECT_EQ(chart->BottomAxis().Increment(), *IncrementZoom(0, zoom));
}

TEST_F(FenetreCourbes, AMeasureAfterAnAnimatedZoomIsDrawnAndReadAtTheZoomedScale) {
  Ouvrir();
  Capturer();
  TChart* chart = graphe->Chart;
  chart->AnimatedZoom = true;
  chart->Refresh();
  TRect r = chart->ChartRect();
  int x1 = r.Left + r.Width() / 4, x2 = r.Left + r.Width() / 2;
  int y1 = r.Top + r.Height() / 4, y2 = r.Top + r.Height() / 2;
  // With animation on, the zoom is still moving toward its new scale when the next drag begins.
  UserDrag(chart, x1, y1, x2, y2, true);
  ASSERT_TRUE(chart->Zoomed());
  EXPECT_TRUE(chart->Animating());  // on its way to the new scale
  TChartAxis& bas = chart->BottomAxis();
  TChartAxis& gauche = chart->LeftAxis();
  const double xmin = bas.Minimum(), xmax = bas.Maximum(), ymin = gauche.Minimum(), ymax = gauche.Maximum();
  // The tolerances are a billionth of each range, so the checks hold whatever the axis scale.
  const double ex = (xmax - xmin) * 1e-9, ey = (ymax - ymin) * 1e-9;
  // Measured at once: from the press on, the plot shows the zoomed ranges
  // edge to edge, and the read-out is the rectangle at that scale.
  UserDrag(chart, x1, y1, x2, y2, false, [&] {
    EXPECT_FALSE(chart->Animating());
    TRect z = chart->ChartRect();  // the zoomed labels may take another width
    EXPECT_NEAR(bas.CalcPosPoint(z.Left), xmin, ex);
    EXPECT_NEAR(bas.CalcPosPoint(z.Right), xmax, ex);
    EXPECT_NEAR(gauche.CalcPosPoint(z.Bottom), ymin, ey);
    EXPECT_NEAR(gauche.CalcPosPoint(z.Top), ymax, ey);
    // The expected width converts the pixel span using the zoomed range over the plot rectangle of
    // that moment.
    double dx = (x2 - x1) * (xmax - xmin) / z.Width();
    EXPECT_EQ(graphe->Lecture(0), chart->FormatValue(dx) + " s");
  });
  // The measure changed no scale.
  EXPECT_TRUE(chart->Zoomed());
  EXPECT_EQ(bas.Minimum(), xmin);
  EXPECT_EQ(bas.Maximum(), xmax);
  EXPECT_EQ(gauche.Minimum(), ymin);
  EXPECT_EQ(gauche.Maximum(), ymax);
}

TEST_F(FenetreCourbes, ReadOutsShowTheMouseInTheReferenceUnits) {
  Ouvrir();
  Capturer();
  TChart* chart = graphe->Chart;
  chart->Refresh();
  TRect r = chart->ChartRect();
  // At the bottom-left corner of the plot, each read-out shows its axis minimum in the reference
  // units: s for X, m/s for Y.
  chart->OnMouseMove(chart, 0, r.Left, r.Bottom);
  EXPECT_EQ(graphe->Lecture(0), chart->FormatValue(chart->BottomAxis().Minimum()) + " s");
  EXPECT_EQ(graphe->Lecture(1), chart->FormatValue(chart->LeftAxis().Minimum()) + " m/s");
}

TEST_F(FenetreCourbes, PrintsOnOneLandscapePageAndRestoresThePrinter) {
  Ouvrir();
  Capturer();
  TPrinter* imprimante = Printer();
  imprimante->OutputFileName = dossier + "courbes.pdf";
  // Portrait and 3 copies are set before printing. Both have to be back afterwards, and the output
  // file must start with %PDF.
  imprimante->Orientation = poPortrait;
  imprimante->Copies = 3;
  TFGraphPrint impression(nullptr);
  ASSERT_TRUE(impression.Imprimer(graphe->Chart));
  EXPECT_EQ(imprimante->Orientation, poPortrait);
  EXPECT_EQ(imprimante->Copies, 3);
  std::optional<std::string> pdf = ReadFileBytes(dossier + "courbes.pdf");
  ASSERT_TRUE(pdf);
  EXPECT_EQ(pdf->rfind("%PDF", 0), 0u);
  // The printer is reset so that later tests print nowhere and once.
  imprimante->OutputFileName.clear();
  imprimante->Copies = 1;
}

}  // namespace

namespace {

// The preview follows the stream at most once per 256 bytes and at the end
// of each burst; the counts show what was received.
TEST(FenetreCapture, PreviewOncePer256BytesAndAtTheEndOfABurst) {
  // Each case feeds chunks into a new dialog and counts preview updates. A 30-byte chunk is no end
  // of burst, while one of 29 is. Three 100-byte chunks give no update; a short one after them
  // gives one.
  struct Cas {
    const char* nom;
    std::vector<size_t> morceaux;
    int misesAJour;
  };
  const std::vector<Cas> cas = {
      {"a chunk of 30 bytes is no end of burst", {30}, 0},
      {"a chunk of 29 bytes is", {29}, 1},
      {"over 256 bytes in large chunks", {100, 100, 100}, 0},
      {"then a short one", {100, 100, 100, 10}, 1},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    TFGraphCapture dialogue(nullptr, nullptr);
    // The preview gets two series before receiving anything.
    for (int i = 0; i < 2; ++i) dialogue.Apercu->AddSeries(new TFastLineSeries(&dialogue));
    dialogue.Show();
    int avant = dialogue.MisesAJour();
    TRequeteCourbe requete(nullptr, nullptr);
    long total = 0;
    for (size_t n : c.morceaux) {
      std::string morceau;
      // Every fourth byte is 0x81 and the rest 0x02. The test expects this pattern to be received
      // with no errors.
      for (size_t k = 0; k < n; ++k) morceau += char(k % 4 == 0 ? 0x81 : 0x02);
      requete.Reponse = morceau;
      dialogue.Reception(&requete);
      total += long(n);
    }
    EXPECT_EQ(dialogue.MisesAJour() - avant, c.misesAJour);
    // Recus has to equal the sum of the chunk sizes, 310 bytes in the last case.
    EXPECT_EQ(dialogue.Recus(), total);
    EXPECT_EQ(dialogue.Erreurs(), 0);
    dialogue.Hide();
  }
}

}  // namespace

namespace {

// The curve window on the screen, closed as the user closes it.
struct FermetureCourbes : FenetreCourbes {
  FermetureCourbes() {
    // This hook replaces the base one. It answers confirmations with reponse and records the
    // default button; any other box gets OK.
    SetMessageBoxHook([this](const TMessageBoxRequest& r) {
      messages.push_back(r.Text);
      if (r.Type != mtConfirmation) return mrOk;
      ++questions;
      parDefaut = r.DefaultButton;
      return reponse;
    });
    // A save dialog gets fichier and succeeds, or is cancelled when fichier is empty.
    SetDialogHook([this](TCommonDialog& d) {
      auto* dialogue = dynamic_cast<TSaveDialog*>(&d);
      if (!dialogue || fichier.empty()) return false;
      dialogue->FileName = fichier;
      return true;
    });
  }
  ~FermetureCourbes() override { SetDialogHook(nullptr); }

  // Closed from its title bar; whether it went.
  bool Fermer() {
    // The close goes through the message queue like a title-bar click. The window counts as closed
    // when it is no longer visible.
    SendMessage(graphe->Handle(), WM_CLOSE, 0, 0);
    Application->ProcessMessages();
    return !graphe->Visible();
  }

  TModalResult reponse = mrCancel;
  int questions = 0;
  TMsgDlgButtons parDefaut = 0;
  std::string fichier;  // chosen in the save dialog; empty: cancelled
};

}  // namespace

// A capture not saved is asked about as an editor asks about a document:
// "Annuler" (Enter) and a save not made keep the window and its points,
// "Oui" saves then closes, "Non" lets it go. A saved capture asks nothing.
TEST_F(FermetureCourbes, ClosingWithACaptureNotSavedAsksFirstAndEnterKeepsThePoints) {
  const std::string cpc = dossier + "fermeture.cpc";
  const struct {
    const char* nom;
    TModalResult reponse;
    std::string fichier;
    bool fermee;
  } cas[] = {
      {"Annuler", mrCancel, "", false},
      {"Oui, save dialog cancelled", mrYes, "", false},
      {"Oui, saved", mrYes, cpc, true},
      {"Non", mrNo, "", true},
  };
  Ouvrir();
  // Hidden, not freed, once closed: read afterwards.
  graphe->OnClose = [](TComponent*, TCloseAction& action) { action = caHide; };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    // The file is removed before each case so that FileExists reflects only that case's answer.
    std::remove(cpc.c_str());
    graphe->Show();
    Capturer();
    // Every case starts from a fresh capture of 700 points, so there is unsaved work to ask about.
    ASSERT_TRUE(graphe->TravailNonEnregistre());
    const std::vector<double> points = Bruts(0);
    ASSERT_EQ(points.size(), 700u);
    questions = 0;
    reponse = c.reponse;
    fichier = c.fichier;
    EXPECT_EQ(Fermer(), c.fermee);
    EXPECT_EQ(questions, 1);
    EXPECT_EQ(parDefaut, mbCancel) << "Enter would lose the capture";
    // A file exists only when Oui was answered and the save went through. A kept window still
    // holds the same points, and the unsaved flag is cleared only once the window has gone.
    EXPECT_EQ(FileExists(cpc), c.reponse == mrYes && c.fermee);
    if (!c.fermee) EXPECT_EQ(Bruts(0), points);
    EXPECT_EQ(graphe->TravailNonEnregistre(), !c.fermee);
  }
  // Saved: nothing to ask.
  questions = 0;
  graphe->Show();
  // After a save, closing asks nothing.
  ASSERT_TRUE(graphe->EcrireFichierCpc(cpc));
  EXPECT_TRUE(Fermer());
  EXPECT_EQ(questions, 0);
}
