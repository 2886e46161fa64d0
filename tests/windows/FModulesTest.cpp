/*
 * Checks the module windows at two levels. First, the pure helpers (event rows, key availability,
 * identity text and module clock) are fed raw byte strings with the expected results. Second, the
 * FenetreModule fixture builds a simulated installation, opens a TFBix, TFOrlu or TFConc on its
 * first node, and drives simulated time with Avancer. The tests then read captions, grid cells,
 * the status bar and the frames sent. Message boxes and journal entries go to hooks whose answers
 * the tests set beforehand, so refusals can be played without a user.
 */
#include "windows/FModules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/Noeud.h"
#include "core/Pages.h"
#include "core/Quorvane.h"
#include "core/Variables.h"
#include "platform/forms/ComCtrls.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/ExtCtrls.h"
#include "platform/forms/Grids.h"
#include "platform/forms/StdCtrls.h"
#include "platform/rtl/Files.h"
#include "windows/ContexteFenetres.h"
#include "tests/core/InstallationSimulee.h"

namespace {

TEST(Modules, EventRows) {
  const TDateHeure maintenant = EncoderDate(2024, 6, 30) + 0.5;  // 2024 begins on a Monday
  const std::string lundi = std::string("\x00\x00\x10\x01", 4);  // week 1, day 1, 00:00
  const std::string texte = "ABCDEFG.HIJK.LMNO.P";
  // Each case gives the record bytes, the displayed text, the device clock when one was read,
  // whether dates are shown relative to the PC's clock, and the expected row.
  struct Cas {
    std::string octets, affichage;
    std::optional<TDateHeure> horloge;
    bool relatif;
    TLigneEvenement attendu;
  } cas[] = {
      {lundi, texte, std::nullopt, false, {"lun. 08/01/2024 00:00:00", "P ABCDEFG", "HIJK"}},
      // A text shorter than the device's usual one: what it has.
      {lundi, "ABCDEFG.HI", std::nullopt, false, {"lun. 08/01/2024 00:00:00", "ABCDEFG", "HI"}},
      {lundi, "ABC", std::nullopt, false, {"lun. 08/01/2024 00:00:00", "ABC", ""}},
      {lundi, "", std::nullopt, false, {"lun. 08/01/2024 00:00:00", "", ""}},
      // A byte that is no BCD, a record cut short: no date.
      {std::string("\x00\x2A\x10\x01", 4), texte, std::nullopt, false, {"?", "P ABCDEFG", "HIJK"}},
      {std::string("\x00\x00", 2), texte, std::nullopt, false, {"?", "P ABCDEFG", "HIJK"}},
      // One hour before the device clock is one hour before the PC's time.
      {std::string("\x00\x10\x10\x01", 4), texte, EncoderDate(2024, 1, 8) + 11.0 / 24, true,
       {"dim. 30/06/2024 11:00:00", "P ABCDEFG", "HIJK"}},
      {lundi, texte, std::nullopt, true, {"?", "P ABCDEFG", "HIJK"}},
  };
  for (const auto& c : cas) {
    TLigneEvenement l = LigneEvenement(c.octets, c.affichage, maintenant, c.horloge, c.relatif);
    // The displayed text is streamed after each check so a failing case names itself.
    EXPECT_EQ(l.Date, c.attendu.Date) << c.affichage;
    EXPECT_EQ(l.Boucles, c.attendu.Boucles) << c.affichage;
    EXPECT_EQ(l.Position, c.attendu.Position) << c.affichage;
  }
}

// The cases allow the key only when a status was read, no acknowledge is in progress, and none of
// the bits 0x01, 0x08, 0x20, 0x40 or 0x80 is set. 0x16 sets only other bits and still allows it.
TEST(Modules, KeyButtonWaitsForTheStatusAndTheAcknowledge) {
  struct Cas {
    std::optional<uint8_t> statut;
    bool enCours, disponible;
  } cas[] = {{0x00, false, true},  {0x16, false, true},  {0x01, false, false}, {0x08, false, false},
             {0x20, false, false}, {0x40, false, false}, {0x80, false, false}, {0x00, true, false},
             {std::nullopt, false, false}};
  for (const auto& c : cas)
    EXPECT_EQ(ClefDisponible(c.statut, c.enCours), c.disponible) << int(c.statut.value_or(0)) << c.enCours;
}

TEST(Modules, IdentityAndClock) {
  // Each byte is shown as two uppercase hex digits, separated by single spaces; an empty identity
  // gives an empty text.
  EXPECT_EQ(TexteIdentite(std::string("\x5A\x52\x4B\x01", 4)), "5A 52 4B 01");
  EXPECT_EQ(TexteIdentite(""), "");
  const TDateHeure maintenant = EncoderDate(2024, 6, 30);
  // second, minute, hour, day, week
  auto h = HorlogeModule(std::string("\x42\x17\x14\x03\x10", 5), maintenant);
  ASSERT_TRUE(h);
  // The expected year 2024 is the year of the PC date passed as maintenant.
  EXPECT_EQ(FormaterDateHeure(*h), "mer. 13/03/2024 14:17:42");
  EXPECT_FALSE(HorlogeModule(std::string("\x42\x17\x14\x03", 4), maintenant));  // a byte missing
  // 0x7A in the minute byte is not BCD, so no clock is returned even though all five bytes are
  // there.
  EXPECT_FALSE(HorlogeModule(std::string("\x42\x7A\x14\x03\x10", 5), maintenant));
}

// A device that hears everything and answers nothing.
class SimuMuet : public TSimu {
public:
  using TSimu::TSimu;
  void Recevoir(const std::string&) override {}
};

// The constructor installs the message box hook and the window context; the destructor removes
// them again.
struct FenetreModule : testing::Test, InstallationSimulee {
  FenetreModule() {
    // Every box text is kept in messages, and the box is answered with reponse; a test sets mrNo
    // to refuse a question.
    ancien = SetMessageBoxHook([this](const TMessageBoxRequest& r) {
      messages.push_back(r.Text);
      return reponse;
    });
    // The first callback takes a journal entry, keeps it, and accepts or refuses it through
    // journalAccepte; the second callback is left null.
    DefinirContexteFenetres({[this](const std::string& texte) {
                               journal.push_back(texte);
                               return journalAccepte;
                             },
                             nullptr});
  }
  ~FenetreModule() override {
    // The window is freed before the hooks go, so anything it says or logs while closing still
    // lands in messages or journal.
    delete fiche;
    DefinirContexteFenetres({});
    SetMessageBoxHook(ancien);
  }

  // Opening takes 1 s of simulated time for the node to appear under racine, then 3 s for the
  // window's first reads. Horloge is set before f->Ouvrir so that even the first reading sees the
  // test's PC time.
  template <class T>
  T* Ouvrir(const std::string& simulation) {
    CreerSimulateur(racine.get(), simulation);
    EXPECT_TRUE(racine->Connecter());
    Avancer(1000);
    // The child count is checked first, so a connection that produced no node fails the EXPECT_NE
    // below instead of indexing an empty list.
    auto* noeud = racine->NbEnfants() ? dynamic_cast<TNoeud*>(racine->Enfant(0)) : nullptr;
    EXPECT_NE(noeud, nullptr);
    auto* f = new T(nullptr);
    // fiche owns the window so the destructor frees it; a test that deletes it itself must set
    // fiche to null.
    fiche = f;
    f->Horloge = [this] { return maintenant; };
    f->Ouvrir(noeud);
    Avancer(3000);
    return f;
  }
  // Writes and commands sent since `depuis` (no reads, no keep-alives).
  std::vector<std::string> Ecritures(size_t depuis = 0) const {
    std::vector<std::string> r;
    for (size_t i = depuis; i < trames.size(); ++i) {
      size_t stx = trames[i].find('\x02');
      if (stx != std::string::npos && stx + 1 < trames[i].size() && (trames[i][stx + 1] == '8' || trames[i][stx + 1] == '0'))
        r.push_back(trames[i]);
    }
    return r;
  }
  // The status text is read whole in the bar's last panel.
  static bool StatutEntier(TFModule* f) {
    // The bar's font is assigned first, so that the width is measured with the font the panel
    // draws with.
    TCanvas& c = f->StatusBar->Canvas();
    c.Font.Assign(f->StatusBar->Font());
    // The text plus 4 pixels of margin must fit the width of panel 2.
    return c.TextWidth(f->StatusBar->Panels(2)->Text) + 4 <= f->StatusBar->PanelRect(2).Width();
  }
  // Time passes on the PC's clock too.
  void Attendre(int ms) {
    // One day is 86,400,000 ms in TDateHeure, so 4000 ms adds 4000/86400000 ≈ 0.0000463 day. The
    // device's simulated time and the PC clock the window reads thus move together.
    maintenant += ms / 86400000.0;
    Avancer(ms);
  }

  TMessageBoxHook ancien;
  TModalResult reponse = mrYes;
  std::vector<std::string> messages, journal;
  bool journalAccepte = true;
  TFModule* fiche = nullptr;
  // The PC reads 15:00 on 12/12/2026. The simulated device shows 14:17:42, which gives the 42 min
  // 18 s gap used by relative dates.
  TDateHeure maintenant = EncoderDate(2026, 12, 12) + 15.0 / 24;
};

const std::string kBix = "ZRK-V01 050203";
const std::string kOrlu = "ZRW-V02 010103";

// Opening must raise no box. Clock and identity come from the first reads, while the logs stay
// unread until their page is shown.
TEST_F(FenetreModule, ShowsTheIdentityClockAndLogsOfTheDevice) {
  auto* f = Ouvrir<TFBix>(kBix);
  EXPECT_TRUE(messages.empty()) << messages.front();
  EXPECT_EQ(f->CENTRALE->Caption(), "5A 52 4B 01");
  EXPECT_EQ(f->DATE->Caption(), "sam. 12/12/2026 14:17:42");
  EXPECT_EQ(f->Date2->Caption(), f->DATE->Caption());
  EXPECT_TRUE(f->btClef->Enabled());
  EXPECT_EQ(f->bbNtest10->Caption(), "Test phonie");
  // The logs are read the first time their page is shown.
  EXPECT_EQ(f->SgEve->Cells(0, 1), "");
  // PagesChange is called by hand: setting the active page alone is not relied on to fire it.
  f->Pages->SetActivePage(f->pStat);
  f->PagesChange();
  EXPECT_TRUE(f->pLectureEnCours->Visible());
  Avancer(5000);
  EXPECT_FALSE(f->pLectureEnCours->Visible());
  EXPECT_EQ(f->SgEve->Cells(0, 0), "Date");
  // The first event row is 13:50:00 on the device clock.
  EXPECT_EQ(f->SgEve->Cells(0, 1), "sam. 12/12/2026 13:50:00");
  EXPECT_EQ(f->SgDem->Cells(0, 1), "");
  EXPECT_EQ(f->SgDem->Cells(0, 2), "-1");
  EXPECT_EQ(f->SgDem->Cells(1, 1), "004");
  // Relative dates: the device clock (14:17:42) is 42 min 18 s behind the PC's (15:00).
  f->cbDateRel->SetChecked(true);
  f->cbDateRelClick();
  // 13:50:00 plus the gap of 15:00:00 − 14:17:42 = 42:18 gives 14:32:18.
  EXPECT_EQ(f->SgEve->Cells(0, 1), "sam. 12/12/2026 14:32:18");
}

// The test cycle is a whole number of hours: "1.5" is refused with the
// reason, never written as 1.
TEST_F(FenetreModule, TheTestCycleIsWrittenAsTypedOrRefused) {
  auto* f = Ouvrir<TFBix>(kBix);
  auto* cycle = dynamic_cast<TEdit*>(f->FindComponent("pCycleTest"));
  ASSERT_NE(cycle, nullptr);
  const std::string avant = cycle->Text();
  // Frames are cleared so that Ecritures() with no start index counts only what this test sends.
  trames.clear();
  cycle->SetText("1.5");
  cycle->OnExit(cycle);
  Avancer(1000);
  EXPECT_EQ(messages, std::vector<std::string>{"'1.5' : la valeur se règle par pas de 1"});
  EXPECT_TRUE(Ecritures().empty());
  // After a refusal, the edit shows again the value it held before.
  EXPECT_EQ(cycle->Text(), avant);
  messages.clear();
  cycle->SetText("12.0");
  cycle->OnExit(cycle);
  Avancer(1000);
  EXPECT_TRUE(messages.empty()) << messages.front();
  EXPECT_EQ(Ecritures().size(), 1u);
  // The accepted 12.0 is stored as three zero-padded digits, "012".
  EXPECT_EQ(f->Noeud->LireTexte("CycleTest"), "012");
}

// A cycle typed and left in its box, the window then closed: written as
// leaving the box writes it; a refused one is said and nothing written.
TEST_F(FenetreModule, TheTestCycleLeftInItsBoxIsWrittenOrToldAtTheClose) {
  // Each case gives the text left in the box and the stored value expected after the close, or
  // null when the text must be refused.
  struct Cas {
    const char* tape;
    const char* ecrit;
  } cas[] = {{"1.5", nullptr}, {"12.0", "012"}};
  auto* f = Ouvrir<TFBix>(kBix);
  auto* cycle = dynamic_cast<TEdit*>(f->FindComponent("pCycleTest"));
  ASSERT_NE(cycle, nullptr);
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.tape);
    // The stored value is read for each case, so a refused case is compared with whatever the
    // earlier cases left.
    const std::string avant = f->Noeud->LireTexte("CycleTest");
    // The edit is made the active control, so that the close finds a pending edit there.
    f->SetActiveControl(cycle);
    cycle->SetText(c.tape);
    trames.clear();
    messages.clear();
    f->Close();
    Avancer(1000);
    EXPECT_EQ(Ecritures().size(), c.ecrit ? 1u : 0u);
    EXPECT_EQ(messages.size(), c.ecrit ? 0u : 1u);
    EXPECT_EQ(f->Noeud->LireTexte("CycleTest"), c.ecrit ? c.ecrit : avant);
  }
}

// A log read that gets no answer must leave the grid as it was and say so in the status bar.
TEST_F(FenetreModule, ALogReadWithoutAnswerKeepsWhatWasShownAndSaysSo) {
  auto* f = Ouvrir<TFBix>(kBix);
  f->btActualiserClick();
  Avancer(5000);
  std::string avant = f->SgEve->Cells(0, 1);
  ASSERT_NE(avant, "");
  // The device falls silent; the buffers change under the grid.
  racine->SetSimu(new SimuMuet(racine.get(), kBix));
  // The read buffers are zeroed: if the grid were rebuilt from them, row 1 would change and the
  // check below would catch it.
  for (TPage* p : f->Noeud->Pages) std::fill(p->Lecture.begin(), p->Lecture.end(), '\0');
  f->btActualiserClick();
  // 60 s leaves the read time to run out.
  Avancer(60000);
  EXPECT_FALSE(f->pLectureEnCours->Visible());
  EXPECT_EQ(f->SgEve->Cells(0, 1), avant);
  EXPECT_NE(f->StatusBar->Panels(2)->Text.find("pas répondu"), std::string::npos);
  EXPECT_TRUE(StatutEntier(f));
}

// The voice test button sends 801F0A; a refresh later shows Stop, and a second click sends 801F00
// and restores the caption.
TEST_F(FenetreModule, TheVoiceTestReachesTheDevice) {
  auto* f = Ouvrir<TFBix>(kBix);
  size_t depuis = trames.size();
  f->bbNtest10->Click();
  Avancer(2000);
  EXPECT_EQ(Ecritures(depuis), std::vector<std::string>{"\x02" "801F0A\x03"});
  // The refresh after the click leaves the button alone; a later one says Stop.
  Avancer(15000);
  EXPECT_EQ(f->bbNtest10->Caption(), "Stop");
  EXPECT_TRUE(f->bbNtest10->Enabled());
  depuis = trames.size();
  f->bbNtest10->Click();
  Avancer(15000);
  EXPECT_EQ(Ecritures(depuis), std::vector<std::string>{"\x02" "801F00\x03"});
  EXPECT_EQ(f->bbNtest10->Caption(), "Test phonie");
}

// The acknowledge asks first, and the journal entry is taken at the click itself, before any time
// passes. Its six frames go out within 3 s and the key stays disabled.
TEST_F(FenetreModule, BixAcknowledgeWritesItsSequenceAndUndoesItAfterSixSeconds) {
  auto* f = Ouvrir<TFBix>(kBix);
  size_t depuis = trames.size();
  f->btClef->Click();
  ASSERT_EQ(journal, std::vector<std::string>{"Coup de clef (" + kBix + ") par"});
  Avancer(3000);
  EXPECT_EQ(Ecritures(depuis), (std::vector<std::string>{"\x02" "801FBE\x03", "\x02" "80F064\x03", "\x02" "80F1F9\x03",
                                                          "\x02" "80F2FF\x03", "\x02" "80F300\x03", "\x02" "80CF21\x03"}));
  EXPECT_FALSE(f->btClef->Enabled());
  depuis = trames.size();
  // Attendre moves both clocks: after 4 s nothing is undone yet.
  Attendre(4000);
  EXPECT_TRUE(Ecritures(depuis).empty());
  EXPECT_FALSE(f->btClef->Enabled());
  // The undo writes its six frames in the same order of addresses as the setup, starting with the
  // CF frame and ending with the 1F frame.
  Attendre(8000);
  EXPECT_EQ(Ecritures(depuis), (std::vector<std::string>{"\x02" "80CF20\x03", "\x02" "80F064\x03", "\x02" "80F1F9\x03",
                                                          "\x02" "80F20A\x03", "\x02" "80F300\x03", "\x02" "801F00\x03"}));
  // Only later does the key come back, as the status allows it again.
  Attendre(15000);
  EXPECT_TRUE(f->btClef->Enabled());
}

// Freeing the window in the middle of an acknowledge still sends the undo frames.
TEST_F(FenetreModule, ClosingTheWindowDuringTheAcknowledgeUndoesIt) {
  auto* f = Ouvrir<TFBix>(kBix);
  f->btClef->Click();
  Avancer(3000);
  size_t depuis = trames.size();
  delete f;
  // fiche is cleared so that the fixture does not free the window a second time.
  fiche = nullptr;
  Avancer(3000);
  EXPECT_EQ(Ecritures(depuis), (std::vector<std::string>{"\x02" "80CF20\x03", "\x02" "80F064\x03", "\x02" "80F1F9\x03",
                                                          "\x02" "80F20A\x03", "\x02" "80F300\x03", "\x02" "801F00\x03"}));
}

// Answering No leaves no journal entry. A journal entry that is refused is asked for once, and
// neither case writes anything.
TEST_F(FenetreModule, ARefusedJournalEntryOrNoStopsTheAcknowledgeBeforeAnyWrite) {
  auto* f = Ouvrir<TFBix>(kBix);
  size_t depuis = trames.size();
  reponse = mrNo;
  f->btClef->Click();
  EXPECT_TRUE(journal.empty());
  reponse = mrYes;
  journalAccepte = false;
  f->btClef->Click();
  EXPECT_EQ(journal.size(), 1u);
  Avancer(3000);
  EXPECT_TRUE(Ecritures(depuis).empty());
}

TEST_F(FenetreModule, ADefinitionWithoutTheAcknowledgeVariablesSaysSoAndWritesNothing) {
  // A device file of the field that lacks the call address variable.
  std::string definition = *ReadFileBytes(dossier + "zrk.kqd");
  // The line is removed by its own length, newline included.
  definition.erase(definition.find("F8F0=AdrAppel"), std::string("F8F0=AdrAppel,16,H\n").size());
  WriteFileAtomic(dossier + "zrk.kqd", definition);
  auto* f = Ouvrir<TFBix>(kBix);
  size_t depuis = trames.size();
  messages.clear();
  f->btClef->Click();
  Avancer(3000);
  EXPECT_TRUE(Ecritures(depuis).empty());
  // The second message names F8F0, and Echeance stays 0, so no undo is scheduled.
  ASSERT_EQ(messages.size(), 2u);  // the question, then why it cannot be done
  EXPECT_NE(messages[1].find("F8F0"), std::string::npos);
  EXPECT_EQ(f->Echeance, 0);
}

// The Orlu window polls F91B but not F927. Its acknowledge is only 801FBE then 807E01, and 20 s
// later 807E00 then 801F00 undo it.
TEST_F(FenetreModule, OrluPollsTheClockItReadsAndAcknowledgesLocally) {
  auto* f = Ouvrir<TFOrlu>(kOrlu);
  EXPECT_TRUE(messages.empty()) << messages.front();
  EXPECT_NE(std::find(f->Scrutation.begin(), f->Scrutation.end(), "F91B"), f->Scrutation.end());
  EXPECT_EQ(std::find(f->Scrutation.begin(), f->Scrutation.end(), "F927"), f->Scrutation.end());
  EXPECT_EQ(f->DATE->Caption(), "sam. 12/12/2026 14:17:42");
  EXPECT_TRUE(f->bbOuvPorte->Visible());  // a ZRW
  size_t depuis = trames.size();
  f->btClef->Click();
  Avancer(3000);
  EXPECT_EQ(Ecritures(depuis), (std::vector<std::string>{"\x02" "801FBE\x03", "\x02" "807E01\x03"}));
  depuis = trames.size();
  Attendre(20000);
  EXPECT_EQ(Ecritures(depuis), (std::vector<std::string>{"\x02" "807E00\x03", "\x02" "801F00\x03"}));
}

TEST_F(FenetreModule, OrluBehindAConcentratorAcknowledgesThroughItsFirstStation) {
  // The modem simulator is set up by hand, and OnTapiDial supplies the number to dial.
  CreerSimulateur(racine.get(), "TModemQuorvane");
  racine->Device = "Modem";
  racine->OnTapiDial = [](TKalder*, std::string& numero) { numero = "0476123456"; };
  ASSERT_TRUE(racine->Connecter());
  // The loop waits up to 300 steps of 100 ms, that is 30 s, for the first connection.
  for (int i = 0; i < 300 && connexions == 0; ++i) Avancer(100);
  // The concentrator is the grandchild of the root, under the modem node.
  auto* conc = dynamic_cast<TQuorvane*>(racine->Enfant(0)->Enfant(0));
  ASSERT_NE(conc, nullptr);
  auto* f = new TFOrlu(nullptr);
  fiche = f;
  // The window is opened by hand here, so Horloge must be set the same way Ouvrir sets it.
  f->Horloge = [this] { return maintenant; };
  f->Ouvrir(conc->Station(1));
  Avancer(20000);
  ASSERT_TRUE(f->btClef->Enabled());
  size_t depuis = trames.size();
  f->btClef->Click();
  Avancer(20000);
  // A station frame wraps the payload: SOH, the station character, "F#", STX, the payload, ETX and
  // EOT.
  auto station = [](char s, const std::string& t) { return "\x01" + std::string(1, s) + "F#\x02" + t + "\x03\x04"; };
  EXPECT_EQ(Ecritures(depuis),
            // The station's bytes were never read here: each differs from the buffer and is written.
            (std::vector<std::string>{station('0', "801FBE"), station('0', "808056"), station('0', "8081F9"),
                                      station('0', "8082FF"),
                                      station('0', "808056"), station('0', "8081F9"), station('0', "8082FF"),
                                      station('0', "808300"), station('1', "801FBE"), station('1', "807E01")}));
}

// A door opened or a cabinet reset twice on site because an answer was
// late: the commands go out once, and a missing answer is said.
TEST_F(FenetreModule, OrluCommandsGoOutOnceAndSayWhetherTheDeviceAnswered) {
  auto* f = Ouvrir<TFOrlu>(kOrlu);
  struct Cas {
    TBitBtn* bouton;
    std::string trame, statut;
  } cas[] = {
      {f->bbResetArmoire, "\x02" "0005\x03", "Réinitialisation de l'armoire : le système connecté n'a pas répondu."},
      {f->bbOuvPorte, "\x02" "0004\x03", "Ouverture de la porte : le système connecté n'a pas répondu."},
  };
  for (const Cas& c : cas) {
    size_t depuis = trames.size();
    c.bouton->Click();
    Avancer(20000);
    EXPECT_EQ(Ecritures(depuis), std::vector<std::string>{c.trame});
    EXPECT_EQ(f->StatusBar->Panels(2)->Text, c.statut);
    EXPECT_TRUE(StatutEntier(f));
  }
}

// A text typed in a module window is written as typed, blanks included,
// or refused by name when longer than its variable: nothing written then.
struct TexteSaisi {
  std::string texte, octets, message;
};
// Enter is sent with OnKeyPress to commit each text. An accepted text must leave the buffer equal
// to octets and the edit unchanged, blanks included. A refused one must give exactly one message,
// send no write and leave the buffer as it was.
void SaisirTextes(FenetreModule& t, TFModule* f, const std::string& boite, const std::string& variable,
                  const std::vector<TexteSaisi>& cas) {
  auto* edition = dynamic_cast<TEdit*>(f->FindComponent(boite));
  // An ASSERT failing here only leaves this helper; the test that calls it goes on.
  ASSERT_NE(edition, nullptr);
  TVariable* v = f->Noeud->TrouverVariable(variable);
  ASSERT_NE(v, nullptr);
  for (const TexteSaisi& c : cas) {
    t.messages.clear();
    const std::string avant = v->GetBuffer();
    const size_t depuis = t.trames.size();
    edition->SetText(c.texte);
    char entree = 13;
    edition->OnKeyPress(edition, entree);
    t.Avancer(2000);
    if (c.message.empty()) {
      EXPECT_TRUE(t.messages.empty()) << "[" << c.texte << "] " << t.messages.front();
      EXPECT_EQ(v->GetBuffer(), c.octets) << "[" << c.texte << "]";
      EXPECT_EQ(edition->Text(), c.texte);
    } else {
      EXPECT_EQ(t.messages, std::vector<std::string>{c.message}) << "[" << c.texte << "]";
      EXPECT_TRUE(t.Ecritures(depuis).empty()) << "[" << c.texte << "]";
      EXPECT_EQ(v->GetBuffer(), avant) << "[" << c.texte << "]";
    }
  }
}

TEST_F(FenetreModule, OrluAddressIsWrittenAsTypedOrRefusedWhenTooLong) {
  auto* f = Ouvrir<TFOrlu>(kOrlu);
  // Adresse holds 8 bytes: 9 characters are refused, 8 are kept as they are, and " BAT" is padded
  // with four NUL bytes.
  SaisirTextes(*this, f, "pAdresse", "Adresse",
               {{"  BAT B  ", "", "'  BAT B  ' : 8 caractères au plus"},
                {"  BAT B ", "  BAT B ", ""},
                {" BAT", std::string(" BAT\0\0\0\0", 8), ""}});
}

TEST_F(FenetreModule, ConcentratorIdentityIsWrittenAsTypedOrRefusedWhenTooLong) {
  auto* f = Ouvrir<TFConc>("ZRT-V02 16/12/02 - 76123456");
  // Identifiant holds 7 bytes, so 8 characters are refused and shorter text is padded with NUL.
  SaisirTextes(*this, f, "pIdentifiant", "Identifiant",
               {{" ABCDEFG", "", "' ABCDEFG' : 7 caractères au plus"},
                {" ABCDEF", " ABCDEF", ""},
                {"AB  ", std::string("AB  \0\0\0", 7), ""}});
}

TEST_F(FenetreModule, ConcentratorShowsItsClockAndTwentyTwoEvents) {
  auto* f = Ouvrir<TFConc>("ZRT-V02 16/12/02 - 76123456");
  EXPECT_TRUE(messages.empty()) << messages.front();
  EXPECT_EQ(f->CENTRALE->Caption(), "5A 52 54 02");
  EXPECT_EQ(f->DATE->Caption(), "sam. 12/12/2026 14:17:42");
  f->btActualiserClick();
  // 8 s covers the read; rows 1 to 22 are filled and row 23 stays empty.
  Avancer(8000);
  EXPECT_NE(f->SgEve->Cells(0, 22), "");
  EXPECT_EQ(f->SgEve->Cells(0, 23), "");
}

}  // namespace
