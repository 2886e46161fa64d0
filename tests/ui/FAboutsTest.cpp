/*
 * Tests the about box. VersionCourte shortens a version string and VersionFichier gives the
 * build's version in four parts. The APropos fixture builds the box on a fake clock with a
 * language file of its own. Montrer shows the box and waits until Timer1 is enabled, so each test
 * acts only after the work done on showing. In the rolling test, each Advance of 50 moves the memo
 * up one pixel.
 */
#include "ui/FAbouts.h"

#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QScrollBar>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/LangueTemporaire.h"
#include "tests/support/EventLoop.h"

TEST(VersionCourte, KeepsTheFirstTwoParts) {
  struct Cas {
    const char* version;
    const char* courte;
  };
  // A string with fewer than three parts gives an empty result, and a zero or empty second part is
  // dropped: "1.0.0" gives "1" and "1.." gives "1".
  const Cas cas[] = {
      {"2.4.1.310", "2.4"}, {"1.0.0", "1"}, {"1.0", ""}, {"10", ""}, {"", ""}, {"1..", "1"},
  };
  for (const Cas& c : cas) EXPECT_EQ(VersionCourte(c.version), c.courte) << c.version;
}

TEST(VersionFichier, IsTheBuildsVersionInFourParts) {
  std::string version = VersionFichier();
  EXPECT_EQ(std::count(version.begin(), version.end(), '.'), 3) << version;
  // Without an argument, VersionCourte gives the same as it does for the file version.
  EXPECT_EQ(VersionCourte(), VersionCourte(version));
  EXPECT_FALSE(VersionCourte().empty());
}

namespace {

// An about box on the fake clock, translated from a language file of its
// own, with the lines the test gives it.
class APropos : public testing::Test {
protected:
  TFakeClock horloge;
  // Only Caption is given, so a translated caption can be told apart from the built-in one.
  LangueTemporaire langue{"[TFAbout]\nCaption=About\n"};
  TFAbout boite{nullptr};

  void Montrer() {
    boite.Show();
    // The test fails if processing events never brings the timer on.
    ASSERT_TRUE(ProcessEventsUntil([&] { return boite.Timer1->Enabled(); }));
  }
};

}  // namespace

TEST_F(APropos, CompletesAndCentresTheLinesOnceTranslated) {
  const std::string e34 = "Lecture et réglage des paramètres,";  // 34 characters
  boite.Memo->Lines().Assign(std::vector<std::string>{"Kalder version ", "", "Brenmar", e34, e34 + "x"});
  Montrer();
  boite.Hide();
  Montrer();  // shown again: the lines stay as made the first time

  std::string premiere = "Kalder version " + VersionFichier();
  // The padding below is computed in unsigned arithmetic, so the first line must fit in 33 or the
  // count would wrap.
  ASSERT_LE(premiere.size(), 33u);
  // Each line gets (33 - length) / 2 + 1 leading spaces: an empty line gets 17 and "Brenmar" (7)
  // gets 13 + 1 = 14. A 34-character line gets (-1) / 2 + 1 = 1 and a 35-character one gets none.
  const std::vector<std::string> attendues = {
      std::string((33 - premiere.size()) / 2 + 1, ' ') + premiere,
      std::string(17, ' '),
      std::string(14, ' ') + "Brenmar",
      " " + e34,
      e34 + "x",
  };
  std::vector<std::string> lignes;
  for (int i = 0; i < boite.Memo->Lines().Count(); ++i) lignes.push_back(boite.Memo->Lines()[i]);
  EXPECT_EQ(lignes, attendues);
  EXPECT_EQ(boite.Caption(), "About");
  EXPECT_EQ(langue.Lire("TFAbout", "btOK"), "OK");
}

TEST_F(APropos, RollsTheCreditsUpFromBelowTheBoxEndlessly) {
  Montrer();
  // The memo starts just below the visible area, at the scroll box's height.
  const int dessous = boite.ScrollBox->Height();
  const int hauteur = kHauteurLigneAPropos * boite.Memo->Lines().Count();
  ASSERT_GT(dessous, 0);
  EXPECT_EQ(boite.Memo->Top(), dessous);
  EXPECT_EQ(boite.Memo->Height(), hauteur);

  horloge.Advance(50);
  EXPECT_EQ(boite.Memo->Top(), dessous - 1);
  EXPECT_EQ(boite.Compteur, 1);

  // Out of sight at the top one tick before the end of the round.
  const int tour = hauteur + dessous;
  // With one tick already taken, this makes tour - 1 in all. For example, with dessous 100 and
  // hauteur 200, tour is 300, Top ends at 100 - 299 = -199, and the bottom sits at row 1.
  horloge.Advance(50 * (tour - 2));
  EXPECT_EQ(boite.Memo->Top(), dessous - (tour - 1));
  EXPECT_EQ(boite.Memo->Top() + boite.Memo->Height(), 1);
  // The tour-th tick puts the memo back below the box and resets Compteur.
  horloge.Advance(50);
  EXPECT_EQ(boite.Memo->Top(), dessous);
  EXPECT_EQ(boite.Compteur, 0);

  boite.Hide();
  // While the box is hidden, the clock moves nothing.
  horloge.Advance(500);
  EXPECT_EQ(boite.Memo->Top(), dessous);
}

TEST_F(APropos, TheRollingCreditsShowNoScrollBar) {
  // Forty lines give the scroll box a long text, and neither bar may show even then.
  boite.Memo->Lines().Assign(std::vector<std::string>(40, "Brenmar"));
  Montrer();
  auto* zone = qobject_cast<QAbstractScrollArea*>(boite.ScrollBox->Widget());
  ASSERT_NE(zone, nullptr);
  EXPECT_FALSE(zone->verticalScrollBar()->isVisible());
  EXPECT_FALSE(zone->horizontalScrollBar()->isVisible());
}
