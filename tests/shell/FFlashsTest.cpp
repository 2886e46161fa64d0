/*
 * Tests the device update window against a simulated device whose replies can be replaced frame by
 * frame. The fixture connects the root to the simulator, gives the window the first child node
 * through a posted user message, and records every message box, answering confirmations from
 * `reponseConfirmation`. `Fichier` writes a two-block SAM file and `Programmer` advances simulated
 * time until the window hides. The tests then compare the frames in `trames` and the simulator's
 * flash image with what the file should produce, and check the messages shown.
 */
#include "shell/FFlashs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>

#include "core/Noeud.h"
#include "platform/forms/Dialogs.h"
#include "shell/TramesFlash.h"
#include "tests/core/InstallationSimulee.h"
#include "tests/support/UserInput.h"

namespace {

const std::string kOrve = "Orve-V02 16/01/2003";
const std::string kSucces = "Programmation réssie !";
const std::string kErreur500 = "Erreur de programmation";
const std::string kVersion600 = "Cette version de programme ne peut pas être mise à jour par Kalder.";

// Wraps a payload between STX and ETX, the framing the tests compare against `trames`.
std::string Cadre(const std::string& texte) { return STX + texte + ETX; }

// The simulated device, with a fault on demand: for a frame, the reply to
// give instead of its own (an empty reply is silence).
class SimuEnPanne : public TSimu {
public:
  using TSimu::TSimu;
  void Recevoir(const std::string& trame) override {
    // With no `Panne` set, or when it returns nothing for this frame, the simulator answers
    // normally.
    std::optional<std::string> remplacement = Panne ? Panne(trame) : std::nullopt;
    if (!remplacement) {
      TSimu::Recevoir(trame);
      return;
    }
    Reponse = *remplacement;
    // The replacement goes out through the simulator's own timer, like an ordinary reply.
    Timer->SetEnabled(true);
  }
  std::function<std::optional<std::string>(const std::string& trame)> Panne;
};

bool Commence(const std::string& trame, const std::string& commande) {
  // A prefix test on STX plus the command. A frame shorter than that prefix does not match.
  return trame.compare(0, commande.size() + 1, STX + commande) == 0;
}

struct MiseAJour : testing::Test, InstallationSimulee {
  MiseAJour() {
    ancien = SetMessageBoxHook([this](const TMessageBoxRequest& r) {
      messages.push_back(r);
      // While `reponseConfirmation` is unset, confirmations get `mrOk` like every other box.
      return reponseConfirmation && r.Type == mtConfirmation ? *reponseConfirmation : mrOk;
    });
    simu = new SimuEnPanne(racine.get(), kOrve);
    simu->Identite = kOrve;
    racine->SetSimu(simu);
    EXPECT_TRUE(racine->Connecter());
    Avancer(300);
    // Null if the connection found no device; the `EXPECT_NE` then reports it.
    noeud = racine->NbEnfants() > 0 ? dynamic_cast<TNoeud*>(racine->Enfant(0)) : nullptr;
    EXPECT_NE(noeud, nullptr);
    fenetre = static_cast<TFFlash*>(CreerFFlash(nullptr));
    // Hands the node to the window in the same way the tree does; the later posts reopen it after
    // an update has let go of its device.
    PostMessage(fenetre->Handle(), WM_USER + 256, 0, reinterpret_cast<LPARAM>(noeud));
    Avancer(10);
    // Cleared so the tests see only the frames their update sends.
    trames.clear();
  }
  ~MiseAJour() override {
    delete fenetre;
    SetMessageBoxHook(ancien);
  }

  // A SAM file of two blocks: 40 bytes at 0x1000 and 100 at 0x8000.
  void Fichier(const std::string& equipement = "Carte Orve V3") {
    std::string a, b;
    for (int i = 0; i < 40; ++i) a += char(i + 1);
    for (int i = 0; i < 100; ++i) b += char(0xA0 + i);
    blocs = {{0x1000, a}, {0x8000, b}};
    nom = dossier + "orve.sam";
    EcrireFichierSam(nom, 0x1234, equipement, {}, blocs);
    fenetre->edFichier->SetText(nom);
  }
  void Programmer() {
    fenetre->btProgrammerClick(nullptr);
    // Steps of 100 ms, up to 600 s of simulated time, stopping as soon as the window hides.
    for (int t = 0; t < 600000 && fenetre->Visible(); t += 100) Avancer(100);
  }
  // The last message shown that is not the confirmation.
  std::string Fin() const {
    // Reads from the end, skipping the erase and abandon questions, and gives "" if only questions
    // were shown.
    for (auto it = messages.rbegin(); it != messages.rend(); ++it)
      if (it->Type != mtConfirmation) return it->Text;
    return "";
  }
  // What the device received, each block up to its last 32-byte frame.
  std::map<uint32_t, uint8_t> Attendu() const {
    std::map<uint32_t, uint8_t> image;
    for (const TBlocSam& b : blocs)
      for (size_t i = 0; i < (b.Octets.size() + 31) / 32 * 32; ++i)
        image[b.Adresse + uint32_t(i)] = i < b.Octets.size() ? uint8_t(b.Octets[i]) : 0xFF;
    return image;
  }
  // Counts exact matches of a whole frame.
  int Combien(const std::string& trame) const { return int(std::count(trames.begin(), trames.end(), trame)); }

  TMessageBoxHook ancien;
  std::vector<TMessageBoxRequest> messages;
  // Also answers the abandon question, since it is a confirmation too.
  std::optional<TModalResult> reponseConfirmation;
  SimuEnPanne* simu;
  TNoeud* noeud = nullptr;
  TFFlash* fenetre = nullptr;
  TBlocsSam blocs;
  std::string nom;
};

}  // namespace

TEST_F(MiseAJour, AWholeUpdateRunsToTheEndAndTheDeviceHoldsTheFile) {
  Fichier();
  Programmer();
  EXPECT_EQ(Fin(), kSucces);
  EXPECT_FALSE(fenetre->Visible());
  EXPECT_EQ(simu->ImageFlash, Attendu());
  ASSERT_FALSE(trames.empty());
  EXPECT_EQ(trames.front(), Cadre("605A123446"));
  // Busy for a while after the start: the ready poll goes again and again.
  EXPECT_GE(Combien(Cadre("60020000000000")), 2);
  EXPECT_EQ(trames.back(), Cadre("6003"));
  // The 40-byte block: one whole frame, then 8 bytes and 24 of 0xFF.
  EXPECT_EQ(Combien(TrameDonneesFlash(blocs[0].Octets.substr(32))), 1);
  // Counts file bytes, 40 + 100 = 140, and not the 192 padded bytes sent.
  EXPECT_EQ(fenetre->ProgressBar->Position(), 140);
  EXPECT_EQ(fenetre->ProgressBar->Max(), 140);
}

TEST_F(MiseAJour, TheEquipmentOfTheFileIsShownAndConfirmedBeforeAnythingIsErased) {
  Fichier("Carte Orve V3 seulement");
  // Cancelling the erase question must leave everything as it was: nothing sent and the button
  // still usable.
  reponseConfirmation = mrCancel;
  Programmer();
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages[0].Type, mtConfirmation);
  EXPECT_NE(messages[0].Text.find("Carte Orve V3 seulement"), std::string::npos);
  EXPECT_EQ(fenetre->lbEquipement->Caption(), "Carte Orve V3 seulement");
  EXPECT_TRUE(trames.empty());
  EXPECT_TRUE(fenetre->Visible());
  EXPECT_TRUE(fenetre->btProgrammer->Enabled());
}

// The question says so plainly when the file's equipment line does not name
// the connected device's type ("Orve"), and Enter erases nothing either way.
TEST_F(MiseAJour, TheEraseQuestionSaysWhenTheFileNamesAnotherDevice) {
  struct Cas {
    std::string equipement;
    bool autre;
  };
  // The type matches regardless of case ("ORVE-V02") but not inside a longer word ("Orvex").
  const Cas cas[] = {
      {"Carte Orve V3", false},
      {"carte ORVE-V02", false},
      {"Carte Zorglub (autre appareil)", true},
      {"Carte Orvex", true},
  };
  const std::string attention =
      "Attention : cette ligne ne nomme pas l'appareil connecté, de type « Orve » (" + kOrve +
      "). Ce fichier est peut-être destiné à un autre appareil.";
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.equipement);
    messages.clear();
    Fichier(c.equipement);
    reponseConfirmation = mrCancel;
    Programmer();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].Text, "Ce fichier est destiné à :\n" + c.equipement +
                                    (c.autre ? "\n\n" + attention : std::string()) +
                                    "\n\nLe programme de l'appareil va être effacé puis remplacé.\nVoulez-vous "
                                    "continuer ?");
    // Default "Cancel" means pressing Enter erases nothing.
    EXPECT_EQ(messages[0].DefaultButton, mbCancel) << "Enter would erase the board";
    EXPECT_TRUE(trames.empty());
  }
}

TEST_F(MiseAJour, AFileThatCannotBeReadIsReportedBeforeAnythingIsErasedAndTheButtonComesBack) {
  struct Cas {
    const char* texte;
    const char* raison;
  } cas[] = {
      {">x\r\nS0000\r\nA00001000\r\nM0102FF\r\n", "Erreur CRC! (ligne 4)"},
      // A data line's tag changed: its block would arrive short and decode wrong.
      {">x\r\nS0000\r\nA00001000\r\nXCA99CD532855\r\nMCA99CD532855\r\n", "Ligne 4 illisible"},
  };
  nom = dossier + "abime.sam";
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.raison);
    messages.clear();
    WriteFileAtomic(nom, c.texte);
    fenetre->edFichier->SetText(nom);
    fenetre->btProgrammerClick(nullptr);
    // A single error box and no confirmation: the file is checked before the erase question.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].Text, "Le fichier " + nom + " ne peut pas être utilisé : " + c.raison);
    EXPECT_EQ(messages[0].Type, mtError);
    EXPECT_TRUE(fenetre->btProgrammer->Enabled());
    EXPECT_TRUE(trames.empty());
  }
}

TEST_F(MiseAJour, APathTypedToAnExistingFileOffersProgrammer) {
  Fichier();
  struct Cas {
    std::string texte;
    bool offert;
  } cas[] = {
      {nom, true},
      {nom + ".x", false},
      {dossier, false},  // a folder
      {"", false},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.texte);
    fenetre->edFichier->SetText("");
    // Typed key by key, so the button follows each change to the text.
    UserType(fenetre->edFichier, c.texte);
    EXPECT_EQ(fenetre->edFichier->Text(), c.texte);
    EXPECT_EQ(fenetre->btProgrammer->Enabled(), c.offert);
  }
  // Not while an update runs: a second would start over the first.
  fenetre->edFichier->SetText(nom);
  reponseConfirmation = mrOk;
  fenetre->btProgrammerClick(nullptr);
  ASSERT_TRUE(fenetre->EnCours());
  // Typing a space and then deleting it would bring back an existing path, which before a run
  // enables the button. Here the button must stay off.
  UserType(fenetre->edFichier, " ");
  UserType(fenetre->edFichier, "\b");
  EXPECT_EQ(fenetre->edFichier->Text(), nom);
  EXPECT_FALSE(fenetre->btProgrammer->Enabled());
}

// Abandoning mid-update leaves the device without a whole program: asked
// first, by every way the user closes the window, and told once done.
TEST_F(MiseAJour, AbandoningAnUpdateUnderWayAsksFirstAndSaysWhatTheDeviceIsLeftWith) {
  struct Cas {
    const char* nom;
    std::function<void(TFFlash*)> fermer;
  } facons[] = {
      {"Abandon", [](TFFlash* f) { f->btAbandon->Click(); }},
      {"Esc", [](TFFlash* f) { UserPressKey(f->edFichier, VK_ESCAPE, {}); }},
      {"title bar", [](TFFlash* f) { SendMessage(f->Handle(), WM_CLOSE, 0, 0); }},
  };
  for (const Cas& c : facons) {
    SCOPED_TRACE(c.nom);
    messages.clear();
    simu->ImageFlash.clear();
    Fichier();
    // Opened again from the tree: an update cut short let go of its device.
    PostMessage(fenetre->Handle(), WM_USER + 256, 0, reinterpret_cast<LPARAM>(noeud));
    Avancer(10);
    reponseConfirmation = mrOk;
    fenetre->btProgrammerClick(nullptr);
    // Waits until at least 64 bytes are flashed, the first block in full, so the update is truly
    // mid-way.
    for (int t = 0; t < 10000 && simu->ImageFlash.size() < 64; t += 10) Avancer(10);
    ASSERT_TRUE(fenetre->EnCours());

    // No: the update goes on to its end.
    reponseConfirmation = mrNo;
    c.fermer(fenetre);
    // `messages[0]` is the erase question answered `mrOk`, and `messages[1]` is the abandon
    // question.
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[1].Type, mtConfirmation);
    EXPECT_NE(messages[1].Text.find("le programme de l'appareil est effacé"), std::string::npos) << messages[1].Text;
    EXPECT_EQ(messages[1].DefaultButton, mbNo) << "Enter would abandon";
    EXPECT_TRUE(fenetre->Visible());
    for (int t = 0; t < 600000 && fenetre->Visible(); t += 100) Avancer(100);
    EXPECT_EQ(Fin(), kSucces);
    EXPECT_EQ(simu->ImageFlash, Attendu());

    // Yes: it stops there, and says so.
    messages.clear();
    simu->ImageFlash.clear();
    // The window is shown again so the same window runs a second update in this round.
    fenetre->Show();
    reponseConfirmation = mrOk;
    fenetre->btProgrammerClick(nullptr);
    for (int t = 0; t < 10000 && simu->ImageFlash.size() < 64; t += 10) Avancer(10);
    ASSERT_TRUE(fenetre->EnCours());
    reponseConfirmation = mrYes;
    c.fermer(fenetre);
    EXPECT_FALSE(fenetre->Visible());
    EXPECT_FALSE(fenetre->EnCours());
    size_t envoyees = trames.size();
    Avancer(5000);
    // Five more seconds bring no new frame, so "Oui" stops all traffic to the device.
    EXPECT_EQ(trames.size(), envoyees);
    ASSERT_EQ(messages.size(), 3u);  // the confirmation, the question, the error
    EXPECT_EQ(messages[2].Type, mtError);
    EXPECT_EQ(messages[2].Text.substr(0, messages[2].Text.find('\n')), kErreur500 + " (mise à jour abandonnée)");
    EXPECT_NE(messages[2].Text.find("Le programme original a été effacé"), std::string::npos);
  }
}

// The update may end while the abandon question is up: the question closes
// by itself ("Oui" then abandons nothing), and the end is told once it has
// gone, never stacked over it.
TEST_F(MiseAJour, AnUpdateThatEndsWhileAskedClosesTheQuestionAndIsToldAsItEnded) {
  Fichier();
  reponseConfirmation = mrOk;
  fenetre->btProgrammerClick(nullptr);
  for (int t = 0; t < 10000 && simu->ImageFlash.size() < 64; t += 10) Avancer(10);
  ASSERT_TRUE(fenetre->EnCours());
  messages.clear();
  bool fermee = false;
  size_t pendant = 0;
  // Replaces the fixture's hook only for this click, and gives it back just after.
  TMessageBoxHook fixture = SetMessageBoxHook([&](const TMessageBoxRequest& r) {
    messages.push_back(r);
    if (r.Type != mtConfirmation) return mrOk;
    // The update runs to its end while the user reads.
    for (int t = 0; t < 600000 && fenetre->EnCours(); t += 100) Avancer(100);
    pendant = messages.size();
    fermee = r.Moot && r.Moot();
    return mrYes;  // too late
  });
  fenetre->btAbandon->Click();
  SetMessageBoxHook(fixture);
  EXPECT_TRUE(fermee) << "the question stays up over an update that ended";
  // `pendant` counts the boxes shown up to that point; 1 means the success box waited until the
  // question had gone.
  EXPECT_EQ(pendant, 1u) << "the end was told over the question";
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[1].Text, kSucces);
  EXPECT_FALSE(fenetre->Visible());
  EXPECT_EQ(simu->ImageFlash, Attendu());
}

TEST_F(MiseAJour, ClosingBeforeOrAfterAnUpdateAsksNothing) {
  fenetre->Show();
  // Closing with no file and no run hides the window without a question.
  fenetre->btAbandon->Click();
  EXPECT_FALSE(fenetre->Visible());
  Fichier();
  fenetre->Show();
  reponseConfirmation = mrOk;
  Programmer();
  ASSERT_EQ(Fin(), kSucces);
  messages.clear();
  fenetre->Show();
  fenetre->btAbandon->Click();
  EXPECT_FALSE(fenetre->Visible());
  EXPECT_TRUE(messages.empty());
}

TEST_F(MiseAJour, ADeviceAskingForTheBlockAgainGetsItFromItsStart) {
  Fichier();
  int donnees = 0;
  simu->Panne = [&](const std::string& trame) -> std::optional<std::string> {
    // Only the second data frame gets `Cadre("2")`. The expectations show that this makes the
    // window resend the block frame for 0x1000 and its first data frame.
    if (Commence(trame, "6001") && ++donnees == 2) return Cadre("2");
    return std::nullopt;
  };
  Programmer();
  EXPECT_EQ(Fin(), kSucces);
  EXPECT_EQ(Combien(TrameBlocFlash(0x1000)), 2);
  EXPECT_EQ(Combien(TrameDonneesFlash(blocs[0].Octets.substr(0, 32))), 2);
  EXPECT_EQ(simu->ImageFlash, Attendu());
  // The resent frames do not count twice: progress still ends at 140.
  EXPECT_EQ(fenetre->ProgressBar->Position(), 140);
}

TEST_F(MiseAJour, EachWayAnUpdateFailsEndsWithItsMessage) {
  struct Cas {
    const char* nom;
    std::function<std::optional<std::string>(const std::string&)> panne;
    std::string message;
  } cas[] = {
      {"no answer to the start frame",
       [](const std::string& t) -> std::optional<std::string> {
         if (Commence(t, "605A")) return "";
         return std::nullopt;
       },
       kVersion600},
      {"a block refused",
       [](const std::string& t) -> std::optional<std::string> {
         if (t == TrameBlocFlash(0x8000)) return Cadre("1");
         return std::nullopt;
       },
       kErreur500},
      {"busy for ever, then silent",
       [n = 0](const std::string& t) mutable -> std::optional<std::string> {
         if (Commence(t, "6002")) return ++n < 20 ? Cadre("2") : "";
         return std::nullopt;
       },
       kErreur500},
      {"a wrong sum for a data frame",
       [](const std::string& t) -> std::optional<std::string> {
         if (Commence(t, "6001")) return Cadre("77");
         return std::nullopt;
       },
       kErreur500},
      {"an answer cut short",
       [](const std::string& t) -> std::optional<std::string> {
         // STX with no ETX, so the reply never closes.
         if (Commence(t, "6001")) return STX + std::string("3");
         return std::nullopt;
       },
       kErreur500},
      {"the end refused",
       [](const std::string& t) -> std::optional<std::string> {
         if (Commence(t, "6003")) return Cadre("3");
         return std::nullopt;
       },
       kErreur500},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    messages.clear();
    simu->Panne = c.panne;
    Fichier();
    fenetre->Show();
    Programmer();
    EXPECT_FALSE(fenetre->Visible());
    // Compared by prefix because the error may carry more lines.
    EXPECT_EQ(Fin().substr(0, c.message.size()), c.message);
  }
}

// The device may hold half a program: the user is told, with why.
TEST_F(MiseAJour, ADeviceThatGoesAwayMidUpdateEndsInTheProgrammingErrorWithWhy) {
  Fichier();
  // `reponseConfirmation` is unset, so the erase question gets `mrOk` and the update starts.
  fenetre->btProgrammerClick(nullptr);
  for (int t = 0; t < 10000 && simu->ImageFlash.size() < 64; t += 10) Avancer(10);
  ASSERT_GE(simu->ImageFlash.size(), 64u);
  racine->Deconnecter();
  Avancer(5000);
  EXPECT_FALSE(fenetre->Visible());
  EXPECT_EQ(Fin().substr(0, Fin().find('\n')), kErreur500 + " (l'appareil a quitté la ligne)");
  EXPECT_EQ(messages.back().Type, mtError);
  // Once the device has gone, the window lets go of its node.
  EXPECT_EQ(fenetre->Noeud(), nullptr);
}

TEST_F(MiseAJour, TheLineLostMidUpdateIsToldOnceWithItsReasonAndNothingMoreLeaves) {
  Fichier();
  fenetre->btProgrammerClick(nullptr);
  for (int t = 0; t < 10000 && simu->ImageFlash.size() < 64; t += 10) Avancer(10);
  ASSERT_TRUE(fenetre->EnCours());
  // The reason is given here by the caller and shown in the first line of the error.
  fenetre->Interrompre("COM1 : liaison perdue");
  size_t envoyees = trames.size();
  Avancer(5000);
  EXPECT_EQ(trames.size(), envoyees);
  // Told only once, with nothing else after the erase question.
  ASSERT_EQ(messages.size(), 2u);  // the confirmation, then the error
  EXPECT_EQ(messages[1].Text.substr(0, messages[1].Text.find('\n')), kErreur500 + " (COM1 : liaison perdue)");
  EXPECT_NE(messages[1].Text.find("Le programme original a été effacé"), std::string::npos);
  EXPECT_FALSE(fenetre->EnCours());
}

TEST(TempsRestant, ShownOnceMoreThanThreeSecondsHavePassed) {
  // Nothing is shown at 3000 ms or less, nor without progress (second argument 0). The two shown
  // texts fit first × third ÷ second in milliseconds: 1000 × 4000 ÷ 100 = 40000 ms, "0 mn, 40 s",
  // and 9000 × 10000 ÷ 100 = 900000 ms, "15 mn, 0 s".
  EXPECT_EQ(TexteTempsRestant(1000, 100, 3000), "");
  EXPECT_EQ(TexteTempsRestant(1000, 0, 5000), "");
  EXPECT_EQ(TexteTempsRestant(1000, 100, 4000), "0 mn, 40 s");
  EXPECT_EQ(TexteTempsRestant(9000, 100, 10000), "15 mn, 0 s");
}
