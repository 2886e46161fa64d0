#include "ui/OscilloIcon.h"

#include <gtest/gtest.h>

TEST(TOscilloIcon, StartsBlackWithAGreenGridAndAWhiteTrace) {
  TOscilloIcon icone(nullptr);
  EXPECT_EQ(icone.Phase, 0);
  EXPECT_EQ(icone.Steps, 0);
  EXPECT_EQ(icone.BackgroundColor, 0x000000);
  EXPECT_EQ(icone.GridColor, 0x008000);
  EXPECT_EQ(icone.TraceColor, 0xFFFFFF);
  EXPECT_EQ(icone.GridSpacing, 3);
}

TEST(TOscilloIcon, AdvanceTakesWholeStepsAndCarriesTheFraction) {
  struct Cas {
    double phase;
    int steps;
    double pas;
    bool moved;
    double phaseApres;
    int stepsApres;
  };
  const Cas cas[] = {
      {0, 0, 0, false, 0, 0},           {0, 0, 0.5, false, 0.5, 0},
      {0.5, 0, 0.5, true, 0, 1},        {0.75, 2, 0.5, true, 0.25, 3},
      {0, 0, 1, true, 0, 1},            {0, 4, 2.5, true, 0.5, 6},
      {0.625, 0, 1.625, true, 0.25, 2},
  };
  for (const Cas& c : cas) {
    TOscilloIcon icone(nullptr);
    icone.Phase = c.phase;
    icone.Steps = c.steps;
    EXPECT_EQ(icone.Advance(c.pas), c.moved) << c.phase << " + " << c.pas;
    EXPECT_DOUBLE_EQ(icone.Phase, c.phaseApres) << c.phase << " + " << c.pas;
    EXPECT_EQ(icone.Steps, c.stepsApres) << c.phase << " + " << c.pas;
  }
}

// An 8 x 11 trace at (2, 3) of a white bitmap: grid columns 1, 4, 7 and
// rows 1, 4, 7, 10 (centred, spacing 3); the trace is 5 (half height) plus
// 0.5 (sin a + 0.13 sin 3a) of it, a = 1/4 turn per column, so it is at
// row 7 a quarter period on and at row 2 three quarters on (checked at
// points inside the zone, where two segments of the trace meet).
TEST(TOscilloIcon, PaintsTheGridAndTheTraceScrolledByTheSteps) {
  constexpr TColor blanc = 0xFFFFFF, noir = 0x000000, vert = 0x008000;
  const TRect zone = Bounds(2, 3, 8, 11);
  struct Cas {
    int steps;
    int stepsApres;
    int colonneHaute;  // where the trace is at row 7
    int colonneBasse;  // where it is at row 2
  };
  const Cas cas[] = {{0, 0, 1, 3}, {9, 1, 4, 2}};
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.steps);
    TOscilloIcon icone(nullptr);
    icone.Steps = c.steps;
    TBitmap image(12, 16);
    icone.PaintTo(image.Canvas(), zone);
    auto pixel = [&](int x, int y) { return image.Pixel(zone.Left + x, zone.Top + y); };

    EXPECT_EQ(icone.Steps, c.stepsApres);
    EXPECT_EQ(pixel(0, 0), noir);
    EXPECT_EQ(pixel(5, 0), noir);
    EXPECT_EQ(pixel(1, 0), vert);
    EXPECT_EQ(pixel(0, 1), vert);
    EXPECT_EQ(pixel(7, 1), vert);   // the last column of the zone
    EXPECT_EQ(pixel(4, 10), vert);  // the last row
    EXPECT_EQ(pixel(c.colonneHaute, 7), blanc);
    EXPECT_EQ(pixel(c.colonneBasse, 2), blanc);
    // Nothing outside the zone.
    EXPECT_EQ(pixel(8, 1), blanc);
    EXPECT_EQ(pixel(-1, 1), blanc);
    EXPECT_EQ(pixel(1, 11), blanc);
    EXPECT_EQ(pixel(1, -1), blanc);
  }
}

TEST(TOscilloIcon, AnEmptyZoneIsNotPainted) {
  TOscilloIcon icone(nullptr);
  icone.Steps = 5;
  TBitmap image(4, 4);
  icone.PaintTo(image.Canvas(), Bounds(1, 1, 0, 3));
  EXPECT_EQ(icone.Steps, 5);
  EXPECT_EQ(image.Pixel(1, 1), 0xFFFFFF);
}
