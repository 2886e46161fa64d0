#include "platform/chart/CourbesItem.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cmath>
#include <limits>

namespace {

constexpr QRgb kEncre = 0xFF0000FF;

// The pixels set by one stroke on a blank 20 x 10 image.
QImage Trace(const QLineF& trait) {
  QImage image(20, 10, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  TracerTrait(image, trait, kEncre);
  return image;
}

int Encres(const QImage& image) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) n += image.pixel(x, y) == kEncre;
  return n;
}

}  // namespace

TEST(CourbesItem, StrokesLandOnTheirPixelsAndNeverOutsideTheImage) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Cas {
    const char* quoi;
    QLineF trait;
    int encres;
  };
  const Cas cas[] = {
      {"a pixel column", QLineF(3.5, 2.2, 3.5, 7.9), 6},
      {"upside down", QLineF(3.5, 7.9, 3.5, 2.2), 6},
      {"a row", QLineF(1, 4, 6, 4), 6},
      {"a diagonal", QLineF(0, 0, 5, 5), 6},
      {"steep", QLineF(2, 0, 4, 9), 10},
      {"one pixel", QLineF(4, 4, 4, 4), 1},
      {"running off the bottom", QLineF(5, 5, 5, 1e9), 5},
      {"across the whole image from far away", QLineF(-1e12, 5, 1e12, 5), 20},
      {"wholly outside", QLineF(-5, -5, -1, -1), 0},
      {"beyond the right edge", QLineF(25, 0, 30, 9), 0},
      {"not a number", QLineF(nan, 1, 3, 3), 0},
      {"infinite", QLineF(1, 1, std::numeric_limits<double>::infinity(), 3), 0},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.quoi);
    EXPECT_EQ(Encres(Trace(c.trait)), c.encres);
  }
  // The ends are drawn.
  QImage d = Trace(QLineF(2, 1, 9, 6));
  EXPECT_EQ(d.pixel(2, 1), kEncre);
  EXPECT_EQ(d.pixel(9, 6), kEncre);
}

// Points sharing a pixel column become one stroke from their lowest to their
// highest, joined to the point before: the pixels of the line through them.
TEST(CourbesItem, PointsOfOnePixelColumnMakeOneStroke) {
  std::vector<QPointF> points = {{0.2, 5}, {1.1, 2}, {1.5, 8}, {1.9, 4}, {2.5, 3}};
  QVector<QLineF> traits = TCourbesItem::Traits(points);
  ASSERT_EQ(traits.size(), 3);
  EXPECT_EQ(traits[0], QLineF(0.2, 5, 1.1, 2));  // to the column's first point
  EXPECT_EQ(traits[1], QLineF(1.1, 2, 1.1, 8));  // the column, lowest to highest
  EXPECT_EQ(traits[2], QLineF(1.9, 4, 2.5, 3));  // from its last point on
  EXPECT_TRUE(TCourbesItem::Traits({}).isEmpty());
  EXPECT_TRUE(TCourbesItem::Traits({{1, 1}}).isEmpty());
}
