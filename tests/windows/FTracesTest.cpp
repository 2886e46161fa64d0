/*
 * Checks TEcranTrace, a 25-row by 50-column text screen, and TFTrace, which writes a node's events
 * onto it. Text goes on the bottom row, wraps at 50 columns, and a carriage return scrolls the
 * screen up, dropping the top row. Sale marks text not yet painted. TFTrace subscribes to the
 * events chosen by its option bits and starts each run of one kind with a prefix; a 200 ms timer
 * repaints only when Sale is set. A click toggles between stopped (options 0) and the default of
 * 44.
 */
#include "windows/FTraces.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/Kalder.h"
#include "platform/win/Timers.h"
#include "tests/support/UserInput.h"

namespace {

std::string Blancs(int n) { return std::string(size_t(n), ' '); }
std::string Ligne(const std::string& debut) {
  // The text is padded with blanks to the full width of a row.
  return debut + Blancs(TEcranTrace::COLONNES - int(debut.size()));
}

TEST(EcranTrace, WritesOnTheBottomRowWrapsAndScrolls) {
  struct Cas {
    const char* nom;
    std::string texte;
    // Colonne is the 1-based column of the next cell written.
    std::vector<std::string> basDuHaut;  // rows 25, 24, ... expected
    int colonne;
  };
  const std::string soixante = std::string(50, 'a') + std::string(10, 'b');
  const std::vector<Cas> cas = {
      {"nothing", "", {Blancs(50)}, 1},
      {"short text", "AB", {Ligne("AB"), Blancs(50)}, 3},
      {"carriage return scrolls", "AB\rC", {Ligne("C"), Ligne("AB"), Blancs(50)}, 2},
      {"60 characters wrap after 50", soixante, {Ligne("bbbbbbbbbb"), std::string(50, 'a')}, 11},
      {"exactly 50 scroll at once", std::string(50, 'x'), {Blancs(50), std::string(50, 'x')}, 1},
      {"line feed takes a cell", "A\nB", {Ligne("A\nB"), Blancs(50)}, 4},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    TEcranTrace e;
    EXPECT_FALSE(e.Sale);
    e.Ecrire(c.texte);
    EXPECT_EQ(e.Sale, !c.texte.empty());
    for (size_t i = 0; i < c.basDuHaut.size(); ++i) EXPECT_EQ(e.Ligne(25 - int(i)), c.basDuHaut[i]) << "row " << 25 - i;
    EXPECT_EQ(e.Colonne(), c.colonne);
  }
}

TEST(EcranTrace, OldestRowLeavesAtTheTop) {
  TEcranTrace e;
  // Each "\r" scrolls once. After 30 scrolls, the 25 rows hold the last 24 lines and a blank.
  for (int i = 0; i < 30; ++i) e.Ecrire(std::string(1, char('A' + i)) + "\r");
  // 30 lines written, the last one still blank at the bottom: rows hold
  // lines 7..30 ('G'..) and a blank.
  EXPECT_EQ(e.Ligne(1), Ligne("G"));
  EXPECT_EQ(e.Ligne(24), Ligne(std::string(1, char('A' + 29))));
  EXPECT_EQ(e.Ligne(25), Blancs(50));
}

// A node listened to, without a line.
struct Fixture : ::testing::Test {
  // The root node has no line, and each test gets a new trace window.
  TKalder racine{nullptr};
  std::unique_ptr<TFTrace> trace = std::make_unique<TFTrace>(nullptr);

  // The visible part of the last `n` rows, trailing blanks dropped.
  std::vector<std::string> Bas(int n) const {
    std::vector<std::string> r;
    // Rows 26−n to 25 are the bottom n rows.
    for (int l = 26 - n; l <= 25; ++l) {
      std::string s = trace->Ecran().Ligne(l);
      // On an all-blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole row
      // is erased.
      s.erase(s.find_last_not_of(' ') + 1);
      r.push_back(s);
    }
    return r;
  }
};

using FTrace = Fixture;

TEST_F(FTrace, StartsStillAndDefault) {
  EXPECT_EQ(trace->Caption(), "Trace");
  // The default options are 44, and the window is sized to 50 × 25 cells.
  EXPECT_EQ(trace->Options(), 44);
  EXPECT_EQ(trace->Noeud(), nullptr);
  EXPECT_EQ(trace->ClientWidth(), 50 * trace->LargeurCellule());
  EXPECT_EQ(trace->ClientHeight(), 25 * trace->HauteurCellule());
  EXPECT_EQ(trace->BorderStyle(), bsSingle);
  EXPECT_EQ(trace->Color(), clBlack);
  EXPECT_EQ(trace->TmUpdate->Interval(), 200u);
}

TEST_F(FTrace, EventsSubscribedForTheOptions) {
  struct Cas {
    uint8_t options;
    std::vector<TEvenementNoeud> evenements;
  };
  // evNoeudDetruit is always subscribed. Bits 4, 8 and 32 together bring emission, reception and
  // info; 1 and 16 bring CAN frames and errors. Bit 2 brings no event.
  const std::vector<Cas> cas = {
      {0, {evNoeudDetruit}},
      {44, {evNoeudDetruit, evEmission, evReception, evInfo}},
      {2, {evNoeudDetruit}},
      {1 | 16, {evNoeudDetruit, evTrameCan, evErreur}},
      {63, {evNoeudDetruit, evEmission, evReception, evInfo, evErreur, evTrameCan}},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(int(c.options));
    TEvenementsNoeud attendu = 0;
    for (auto e : c.evenements) attendu |= Evenements({e});
    EXPECT_EQ(TFTrace::EvenementsPour(c.options), attendu);
  }
}

TEST_F(FTrace, PrefixesIntroduceEachRunOfAKind) {
  trace->SetOptions(63);
  trace->SetNoeud(&racine);
  racine.Notifier(&racine, evEmission, "AB");
  racine.Notifier(&racine, evEmission, "CD");  // same kind: no new prefix
  racine.Notifier(&racine, evReception, "x");
  racine.Notifier(&racine, evReception, "y");
  racine.Notifier(&racine, evErreur, "");      // prefix even with no text
  racine.Notifier(&racine, evInfo, "ok");
  racine.Notifier(&racine, evTrameCan, "12");
  racine.Notifier(&racine, evEmission, "Z");
  // The prefixes are E for emission, R for reception, ! for error, S for info and T for CAN
  // frames. A change of kind starts a new line.
  EXPECT_EQ(Bas(6), (std::vector<std::string>{"E:ABCD", "R:xy", "!:", "S:ok", "T:12", "E:Z"}));
}

TEST_F(FTrace, ControlCharactersAsHexWithOptionTwo) {
  struct Cas {
    uint8_t options;
    std::string attendu;
  };
  const std::vector<Cas> cas = {
      {44 | 2, "E:[02]1A[03][1F] ~"},
      {44, std::string("E:\x02" "1A\x03\x1f ~")},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(int(c.options));
    TFTrace t(nullptr);
    t.SetOptions(c.options);
    t.SetNoeud(&racine);
    racine.Notifier(&racine, evEmission, std::string("\x02" "1A\x03\x1f ~"));
    std::string bas = t.Ecran().Ligne(25);
    bas.erase(bas.find_last_not_of(' ') + 1);
    EXPECT_EQ(bas, c.attendu);
  }
}

TEST_F(FTrace, CarriageReturnInAFrameStartsANewLine) {
  trace->SetNoeud(&racine);
  racine.Notifier(&racine, evReception, "ab\rcd");
  // The text after the carriage return starts its own line, with no prefix.
  EXPECT_EQ(Bas(2), (std::vector<std::string>{"R:ab", "cd"}));
}

TEST_F(FTrace, OnlyTheSubscribedEventsAreWritten) {
  // Sale staying false proves that the two unsubscribed events wrote nothing.
  trace->SetNoeud(&racine);  // 44: no errors, no CAN frames
  racine.Notifier(&racine, evErreur, "bad");
  racine.Notifier(&racine, evTrameCan, "can");
  EXPECT_FALSE(trace->Ecran().Sale);
  racine.Notifier(&racine, evInfo, "i");
  EXPECT_EQ(Bas(1), std::vector<std::string>{"S:i"});
}

TEST_F(FTrace, ClickStopsAndResumes) {
  trace->SetNoeud(&racine);
  trace->Show();
  trace->Affichage->Click();
  EXPECT_EQ(trace->Caption(), "STOP");
  // Stopped means options 0, so nothing is subscribed and "lost" is never written.
  EXPECT_EQ(trace->Options(), 0);
  racine.Notifier(&racine, evEmission, "lost");
  EXPECT_FALSE(trace->Ecran().Sale);

  trace->Affichage->Click();
  EXPECT_EQ(trace->Caption(), "Trace");
  EXPECT_EQ(trace->Options(), 44);
  racine.Notifier(&racine, evEmission, "seen");
  EXPECT_EQ(Bas(1), std::vector<std::string>{"E:seen"});
}

TEST_F(FTrace, ClickWithOtherOptionsGoesBackToTheDefault) {
  // Options 4 are neither 0 nor 44, and toggling from them gives the default.
  trace->SetOptions(4);  // received characters not listened to: stopped
  trace->Basculer();
  EXPECT_EQ(trace->Options(), 44);
  EXPECT_EQ(trace->Caption(), "Trace");
}

TEST_F(FTrace, LeavesTheNodeWhenGoneOrMoved) {
  TKalder autre(nullptr);
  trace->SetNoeud(&racine);
  // Moving to another node leaves the first one: its events no longer reach the screen.
  trace->SetNoeud(&autre);
  racine.Notifier(&racine, evEmission, "old");
  EXPECT_FALSE(trace->Ecran().Sale);
  autre.Notifier(&autre, evEmission, "new");
  EXPECT_EQ(Bas(1), std::vector<std::string>{"E:new"});

  trace.reset();
  // Nothing left subscribed: notifying would reach a freed window.
  autre.Notifier(&autre, evEmission, "after");
  racine.Notifier(&racine, evEmission, "after");
}

TEST_F(FTrace, NodeDestroyedKeepsTheTextAndStopsListening) {
  TKalder autre(nullptr);
  trace->SetNoeud(&racine);
  racine.Notifier(&racine, evEmission, "kept");
  // Another node's end, told to the root, is not the end of the trace.
  racine.Notifier(&autre, evNoeudDetruit, "Autre");
  EXPECT_EQ(trace->Noeud(), &racine);
  racine.Notifier(&racine, evNoeudDetruit, "Racine");
  EXPECT_EQ(trace->Noeud(), nullptr);
  EXPECT_EQ(Bas(1), std::vector<std::string>{"E:kept"});
  racine.Notifier(&racine, evEmission, "more");
  EXPECT_EQ(Bas(1), std::vector<std::string>{"E:kept"});
  // With no node, new options subscribe to nothing, so even errors stay out.
  trace->SetOptions(63);  // nothing to subscribe to
  racine.Notifier(&racine, evErreur, "more");
  EXPECT_EQ(Bas(1), std::vector<std::string>{"E:kept"});
}

TEST_F(FTrace, TimerRepaintsOnlyWhenSomethingWasWritten) {
  TFakeClock horloge;
  trace->SetNoeud(&racine);
  ASSERT_TRUE(ShowAndActivate(trace.get()));
  // The first tick comes after 200 ms; from there on the paint count is compared.
  horloge.Advance(200);
  int avant = trace->Peintures();
  horloge.Advance(400);
  EXPECT_EQ(trace->Peintures(), avant);  // nothing written: no repaint

  // Twenty notifications only mark Sale; the next tick paints once and clears it.
  for (int i = 0; i < 20; ++i) racine.Notifier(&racine, evReception, "burst");
  EXPECT_TRUE(trace->Ecran().Sale);
  EXPECT_EQ(trace->Peintures(), avant);  // notifications do not paint
  horloge.Advance(200);
  EXPECT_EQ(trace->Peintures(), avant + 1);
  EXPECT_FALSE(trace->Ecran().Sale);
}

TEST_F(FTrace, ScreenDrawsSilverTextOnBlack) {
  trace->SetNoeud(&racine);
  // A full row of "E:" and 48 'W': the screen has scrolled, the row is 24.
  racine.Notifier(&racine, evEmission, std::string(48, 'W'));
  // Options 0 keep anything further off the screen before it is captured.
  trace->SetOptions(0);  // nothing more comes in
  ASSERT_TRUE(ShowAndActivate(trace.get()));
  TBitmap image = GetControlImage(trace->Affichage);
  const int w = trace->LargeurCellule(), h = trace->HauteurCellule();
  auto Allumes = [&](int ligne) {
    int n = 0;
    for (int y = (ligne - 1) * h; y < ligne * h && y < image.Height(); ++y)
      for (int x = 0; x < image.Width(); ++x) {
        TColor p = image.Pixel(x, y);
        // Each pixel must be black or have a nonzero lowest byte in its TColor.
        EXPECT_TRUE(p == clBlack || (p & 0xFF) > 0) << x << "," << y;
        if (p != clBlack) ++n;
      }
    return n;
  };
  EXPECT_EQ(Allumes(1), 0);
  EXPECT_EQ(Allumes(23), 0);
  EXPECT_GT(Allumes(24), 0);
  EXPECT_EQ(Allumes(25), 0);
  // Text across the whole width: the last cell has ink too.
  int dernier = 0;
  // Only the 50th cell of row 24 is scanned, to show that text reaches the last column.
  for (int y = 23 * h; y < 24 * h && y < image.Height(); ++y)
    for (int x = 49 * w; x < 50 * w && x < image.Width(); ++x)
      if (image.Pixel(x, y) != clBlack) ++dernier;
  EXPECT_GT(dernier, 0);
}

}  // namespace
