#include "platform/chart/CourbesItem.h"

#include <QPaintDevice>
#include <QPainter>

#include <algorithm>
#include <cmath>

QVector<QLineF> TCourbesItem::Traits(const std::vector<QPointF>& points) {
  QVector<QLineF> traits;
  traits.reserve(qsizetype(points.size()) * 2);
  for (size_t i = 0; i < points.size();) {
    double colonne = std::floor(points[i].x());
    if (i > 0) traits.append(QLineF(points[i - 1], points[i]));
    double bas = points[i].y(), haut = bas;
    size_t j = i + 1;
    for (; j < points.size() && std::floor(points[j].x()) == colonne; ++j) {
      bas = std::min(bas, points[j].y());
      haut = std::max(haut, points[j].y());
    }
    if (j > i + 1) traits.append(QLineF(points[i].x(), bas, points[i].x(), haut));
    i = j;
  }
  return traits;
}

void TCourbesItem::Placer(const QRectF& zone) {
  if (zone == zone_) return;
  prepareGeometryChange();
  zone_ = zone;
  image_ = QImage();
}

void TCourbesItem::Remplacer(std::vector<TCourbe> courbes) {
  courbes_ = std::move(courbes);
  image_ = QImage();
  update();
}

void TCourbesItem::Rasteriser(double echelle) {
  QSize taille(std::max(1, int(std::ceil(zone_.width() * echelle))), std::max(1, int(std::ceil(zone_.height() * echelle))));
  image_ = QImage(taille, QImage::Format_ARGB32_Premultiplied);
  image_.setDevicePixelRatio(echelle);
  image_.fill(Qt::transparent);
  for (const TCourbe& c : courbes_) {
    QRgb couleur = c.pen.color().rgba();
    for (const QLineF& t : Traits(c.points)) {
      QLineF pixels = t.translated(-zone_.topLeft());
      TracerTrait(image_, QLineF(pixels.p1() * echelle, pixels.p2() * echelle), couleur);
    }
  }
}

void TCourbesItem::paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*) {
  p->save();
  p->setClipRect(zone_);
  // On screen and into pictures, one pixel wide lines are set pixel by pixel
  // into an image of the plot; a printer, or a pen wider than a pixel, gets
  // the line through the points, finer than the screen's pixels.
  bool fines = std::all_of(courbes_.begin(), courbes_.end(), [](const TCourbe& c) { return c.pen.width() <= 1; });
  QPaintDevice* d = p->device();
  bool pixels = d && (d->devType() == QInternal::Widget || d->devType() == QInternal::Image ||
                      d->devType() == QInternal::Pixmap);
  bool aPlat = !p->worldTransform().isScaling() && !p->worldTransform().isRotating();
  if (fines && pixels && aPlat) {
    double echelle = d->devicePixelRatioF();
    if (image_.isNull() || image_.devicePixelRatio() != echelle) Rasteriser(echelle);
    p->drawImage(zone_.topLeft(), image_);
  } else {
    p->setRenderHint(QPainter::Antialiasing, false);
    for (const TCourbe& c : courbes_) {
      // As wide as on screen, in the page's units: a printer's pixel would
      // make a hairline.
      QPen pen = c.pen;
      pen.setCosmetic(false);
      pen.setWidthF(std::max(1.0, pen.widthF()));
      p->setPen(pen);
      p->drawPolyline(c.points.data(), int(c.points.size()));
    }
  }
  p->restore();
}

namespace {

// Liang-Barsky: the part of the segment inside [0, l] x [0, h]; false when
// none is.
bool Couper(double& x1, double& y1, double& x2, double& y2, double l, double h) {
  double t0 = 0, t1 = 1, dx = x2 - x1, dy = y2 - y1;
  const double p[] = {-dx, dx, -dy, dy}, q[] = {x1, l - x1, y1, h - y1};
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    double r = q[i] / p[i];
    if (p[i] < 0) {
      if (r > t1) return false;
      t0 = std::max(t0, r);
    } else {
      if (r < t0) return false;
      t1 = std::min(t1, r);
    }
  }
  double ax = x1 + t0 * dx, ay = y1 + t0 * dy;
  x2 = x1 + t1 * dx;
  y2 = y1 + t1 * dy;
  x1 = ax;
  y1 = ay;
  return true;
}

}  // namespace

void TracerTrait(QImage& image, const QLineF& trait, QRgb couleur) {
  const int l = image.width(), h = image.height();
  double x1 = trait.x1(), y1 = trait.y1(), x2 = trait.x2(), y2 = trait.y2();
  if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2)) return;
  if (l <= 0 || h <= 0 || !Couper(x1, y1, x2, y2, l, h)) return;
  // Rounding in the clip can land a hair outside: the ends are kept in.
  auto dedans = [](double v, int n) { return std::clamp(int(v), 0, n - 1); };
  int ax = dedans(x1, l), ay = dedans(y1, h), bx = dedans(x2, l), by = dedans(y2, h);
  auto* pixels = reinterpret_cast<QRgb*>(image.bits());
  const qsizetype ligne = image.bytesPerLine() / qsizetype(sizeof(QRgb));
  if (ax == bx) {  // the strokes of the pixel columns
    for (int y = std::min(ay, by); y <= std::max(ay, by); ++y) pixels[y * ligne + ax] = couleur;
    return;
  }
  // Bresenham, between whole pixels.
  int dx = std::abs(bx - ax), dy = -std::abs(by - ay), sx = ax < bx ? 1 : -1, sy = ay < by ? 1 : -1;
  int erreur = dx + dy;
  for (;;) {
    pixels[ay * ligne + ax] = couleur;
    if (ax == bx && ay == by) break;
    int e2 = 2 * erreur;
    if (e2 >= dy) {
      erreur += dy;
      ax += sx;
    }
    if (e2 <= dx) {
      erreur += dx;
      ay += sy;
    }
  }
}
