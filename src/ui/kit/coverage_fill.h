#pragma once

// An antialiased path fill that works out each pixel's covered area in one
// pass over the path's edges and one pass over its bounding box, whatever the
// path's shape. The toolkit's own antialiased fill slows down sharply when
// many edges cross each scanline (a jagged line's outline) and hands large
// fills to worker threads; this one costs time in proportion to the length of
// the edges plus the area, on the calling thread. The pixels match the
// toolkit's fill to within rounding, under either fill rule.

#include <QColor>
#include <QImage>
#include <QPolygonF>
#include <QRect>
#include <limits>
#include <vector>

class QPainter;
class QPainterPath;
class QPen;

// Signed-area accumulation over a fixed pixel grid: add closed polygons in
// pixel coordinates, then read each pixel's coverage under the fill rule.
class CoverageRaster {
public:
  explicit CoverageRaster(const QRect &area, Qt::FillRule rule = Qt::WindingFill);

  // Adds one closed polygon (the last point joins the first).
  void addPolygon(const QPolygonF &polygon);
  // Each pixel of the area, premultiplied `color` times the pixel's coverage.
  QImage ink(const QColor &color) const;
  // Blends `color` times each pixel's coverage over `target` (premultiplied
  // ARGB32, or opaque RGB32), whose pixel (0, 0) lies at the area's origin, where
  // they overlap.
  void blendOnto(QImage &target, const QColor &color) const;
  // Coverage of the pixel at (x, y) in the area's coordinates, 0...1.
  double coverage(int x, int y) const;

private:
  void addLine(QPointF from, QPointF to);
  void addClampedLine(QPointF from, QPointF to);

  float cover(float sum) const;
  // Calls visit(x, y, level) for each pixel of the area (area coordinates)
  // whose coverage rounds to a level of 1 to 255.
  template <typename Visit> void forEachCovered(Visit visit) const;
  // Calls visit(from, to, y, level) for each run of pixels [from, to) of a
  // row that share a level of 1 to 255.
  template <typename Visit> void forEachCoveredRun(Visit visit) const;

  // The columns a row's edges wrote to; empty when first > last.
  struct Span {
    int first = std::numeric_limits<int>::max();
    int last = std::numeric_limits<int>::min();
  };

  QRect area_;
  Qt::FillRule rule_;
  int stride_;
  std::vector<float> cells_;
  std::vector<Span> touched_;
};

// Fills `path` (under the painter's transform and clip) with `color`,
// antialiased, as QPainter::fillPath would.
void fillPathByCoverage(QPainter &painter, const QPainterPath &path, const QColor &color);
// Strokes `path` with `pen` (its width, caps, joins and dashes) by filling
// the stroke's outline by coverage, as QPainter::strokePath would.
void strokePathByCoverage(QPainter &painter, const QPainterPath &path, const QPen &pen);
