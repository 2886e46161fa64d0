#pragma once
// The points of a line worth drawing on a plot `largeur` pixels wide: a long
// series keeps, in each pixel column, its first point, its lowest and its
// highest, in their order along the series, plus the last point of the
// column, so the drawn line looks exactly like the line through every point
// while the work stays proportional to the width. Points outside [xmin,
// xmax] are dropped except the one on each side that the line runs to.
#include <cstddef>
#include <vector>

struct TPointCourbe {
  double X, Y;
};

// `xs` must be in increasing order.
std::vector<TPointCourbe> DecimerCourbe(const std::vector<double>& xs, const std::vector<double>& ys,
                                        double multX, double multY, double xmin, double xmax, int largeur);
