#pragma once
// The series' lines of a chart, drawn by the chart layer itself rather than
// by the chart library's line items: those build a path and a hit shape for
// every series and draw it segment by segment, several times slower for a
// long capture than drawing what the plot's pixels can show, once.
#include <QGraphicsItem>
#include <QImage>
#include <QLineF>
#include <QPen>
#include <QVector>

#include <vector>

class TCourbesItem : public QGraphicsItem {
public:
  struct TCourbe {
    QPen pen;
    std::vector<QPointF> points;  // in chart coordinates, in the series' order
  };

  // The line through `points` (chart coordinates, in the series' order) as
  // it lands on pixels: where several points share a pixel column, one
  // stroke from their lowest to their highest and one from the point before
  // to the first of them. That covers the pixels the line through each of
  // them covers, each drawn once.
  static QVector<QLineF> Traits(const std::vector<QPointF>& points);

  // The plot area, in chart coordinates: nothing is drawn outside it.
  void Placer(const QRectF& zone);
  void Remplacer(std::vector<TCourbe> courbes);

  QRectF boundingRect() const override { return zone_; }
  void paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*) override;

private:
  // The curves drawn pixel by pixel into the image of the plot area, at
  // `echelle` device pixels a pixel.
  void Rasteriser(double echelle);

  QRectF zone_;
  std::vector<TCourbe> courbes_;
  QImage image_;  // made when first needed after a change
};

// Draws `trait` (in the image's pixel coordinates) in `couleur`, one pixel
// wide, clipped to the image; the image is ARGB32 premultiplied.
void TracerTrait(QImage& image, const QLineF& trait, QRgb couleur);
