/*
 * Checks fillPathByCoverage and CoverageRaster against QPainter's own antialiased rendering. Each
 * test paints one path twice onto copies of the same image, once through the toolkit and once
 * through the coverage code, and compare measures the per-channel gap between the results. The
 * path builders supply the hard shapes: a stroked zigzag with sharp miters, a self-crossing star,
 * a frame with a hole, a polygon running off every edge, an ellipse and sub-pixel slivers. Bounds
 * are absolute channel steps out of 255, so rounding passes while a misplaced edge does not.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <cmath>
#include <functional>

#include "ui/kit/coverage_fill.h"

namespace {

// The largest difference of any channel of any pixel, and the mean over all
// channels of all pixels.
struct Difference {
  int largest = 0;
  double mean = 0;
};

// Walks only a's width and height, so b must be at least that large. The mean divides the summed
// absolute differences by four channels times the pixel count; for a 200x100 image that is 80000
// samples.
Difference compare(const QImage &a, const QImage &b) {
  Difference difference;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      const int most = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                 std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
      difference.largest = std::max(difference.largest, most);
      difference.mean += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) +
                         std::abs(qBlue(p) - qBlue(q)) + std::abs(qAlpha(p) - qAlpha(q));
    }
  difference.mean /= 4.0 * a.width() * a.height();
  return difference;
}

// Odd i go down to y=90 while even i climb slowly (i=2 gives 12, i=40 gives 50), so the teeth vary
// in depth. The miter limit of 10 keeps the sharp tips as long spikes, which leaves many thin
// acute corners in the 2-pixel outline.
QPainterPath sawtoothStroke() {
  QPainterPath line;
  line.moveTo(0, 10);
  for (int i = 1; i <= 40; ++i)
    line.lineTo(i * 5, i % 2 ? 90 : 10 + i);
  QPen pen(Qt::black, 2.0, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
  pen.setMiterLimit(10.0);
  return QPainterPathStroker(pen).createStroke(line);
}

QPainterPath star() {
  QPainterPath path;
  for (int i = 0; i < 5; ++i) {
    // Stepping by 4π/5 visits every second vertex of a pentagon, so the edges cross and the centre
    // is wound twice: winding fill covers it, odd-even leaves it empty. Starting at −π/2 puts the
    // first point straight above the centre (100,50), at y=5, because y grows downward.
    const double angle = i * 4 * M_PI / 5 - M_PI / 2;
    const QPointF point(100 + 45 * std::cos(angle), 50 + 45 * std::sin(angle));
    i == 0 ? path.moveTo(point) : path.lineTo(point);
  }
  path.closeSubpath();
  return path;
}

QPainterPath frameWithHole() {
  QPainterPath path;
  // Fractional corners put every edge partway through a pixel, and subtracting the inner rectangle
  // leaves a hole that must stay unfilled.
  path.addRect(20.3, 10.6, 150.2, 70.5);
  QPainterPath hole;
  hole.addRect(60.5, 30.25, 40.5, 20.75);
  return path.subtracted(hole);
}

QPainterPath pastEveryEdge() {
  QPainterPath path;
  // The vertices reach x=-30, y=-20, x=240 and y=130, beyond all four sides of the 200x100 image,
  // so the fill is clipped on every edge.
  path.moveTo(-30, 40.5);
  path.lineTo(80, -20);
  path.lineTo(240, 60.3);
  path.lineTo(90, 130);
  path.closeSubpath();
  return path;
}

QPainterPath ellipse() {
  QPainterPath path;
  path.addEllipse(QRectF(30.4, 12.7, 120.9, 66.1));
  return path;
}

// Each shape covers only part of the pixels it touches, so the result depends on summing partial
// coverage rather than on edges crossing pixel centres.
QPainterPath slivers() {
  QPainterPath path;
  path.addRect(10.2, 10.1, 0.3, 60); // thinner than a pixel
  path.addRect(30, 40.4, 150, 0.45); // flatter than a pixel
  path.moveTo(50, 90);
  path.lineTo(190, 88);
  path.lineTo(190, 89); // a long, shallow wedge
  path.closeSubpath();
  return path;
}

// The same path and colour through the toolkit's antialiased fill and through
// the coverage fill, on one background, must give the same picture up to
// rounding of the coverage.
TEST(CoverageFill, MatchesTheToolkitsAntialiasedFill) {
  struct Case {
    const char *name;
    std::function<QPainterPath()> path;
    Qt::FillRule rule;
    int largest; // curves are flattened a little differently from the toolkit
  };
  // Only the ellipse is allowed 20, because its curves become polygons differently here than
  // inside QPainter. The straight-edged cases must stay within 4.
  const Case cases[] = {
      {"jagged line outline", sawtoothStroke, Qt::WindingFill, 4},
      {"overlapping star, winding", star, Qt::WindingFill, 4},
      {"overlapping star, odd-even", star, Qt::OddEvenFill, 4},
      {"frame with a hole", frameWithHole, Qt::WindingFill, 4},
      {"past every edge", pastEveryEdge, Qt::WindingFill, 4},
      {"ellipse", ellipse, Qt::WindingFill, 20},
      {"slivers", slivers, Qt::WindingFill, 4},
  };
  // Pairs an opaque colour with one at alpha 26, so both a full cover and a faint blend are
  // checked.
  const QColor colors[] = {QColor(10, 132, 255), QColor(255, 149, 0, 26)};
  for (const Case &c : cases) {
    for (const QColor &color : colors) {
      SCOPED_TRACE(testing::Message() << c.name << " alpha " << color.alpha());
      QPainterPath path = c.path();
      path.setFillRule(c.rule);
      QImage expected(200, 100, QImage::Format_ARGB32_Premultiplied);
      // A translucent background makes the destination's alpha take part in the blend.
      expected.fill(QColor(40, 40, 40, 200));
      // QImage shares data until written, so drawn starts as the same pixels and diverges only
      // once it is painted.
      QImage drawn = expected;
      {
        QPainter painter(&expected);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(path, color);
      }
      {
        QPainter painter(&drawn);
        fillPathByCoverage(painter, path, color);
      }
      const Difference difference = compare(drawn, expected);
      EXPECT_LE(difference.largest, c.largest);
      // Keeps small differences rare across the whole picture, even where the largest allowed gap
      // is reached.
      EXPECT_LT(difference.mean, 0.25);
    }
  }
}

// The painter's transform and the image's pixel ratio place the fill, and a
// clip still holds.
TEST(CoverageFill, FollowsTransformRatioAndClip) {
  // At ratio 2 there are twice the device pixels per unit, so the coverage fill must map through
  // both the painter's transform and the pixel ratio to land where QPainter does.
  for (qreal ratio : {1.0, 2.0}) {
    SCOPED_TRACE(ratio);
    QImage expected(QSize(200, 100) * ratio, QImage::Format_ARGB32_Premultiplied);
    expected.setDevicePixelRatio(ratio);
    expected.fill(Qt::white);
    QImage drawn = expected;
    // Both images get the same clip, translation and scale; only the fill call differs.
    const auto paint = [](QImage &image, const std::function<void(QPainter &)> &fill) {
      QPainter painter(&image);
      painter.setRenderHint(QPainter::Antialiasing);
      painter.setClipRect(QRectF(10, 5, 120, 80));
      painter.translate(12.5, -4.25);
      painter.scale(0.8, 1.1);
      fill(painter);
    };
    const QPainterPath path = sawtoothStroke();
    paint(expected, [&](QPainter &painter) { painter.fillPath(path, Qt::darkGreen); });
    paint(drawn, [&](QPainter &painter) { fillPathByCoverage(painter, path, Qt::darkGreen); });
    const Difference difference = compare(drawn, expected);
    EXPECT_LE(difference.largest, 4);
    EXPECT_LT(difference.mean, 0.25);
    // pixel() indexes device pixels, so the probes are scaled by ratio. (0,0) lies before the
    // clip's start at (10,5), and x=150 lies past its end at 130.
    EXPECT_GT(qRed(drawn.pixel(0, 0)), 250);                    // clipped away
    EXPECT_LT(qRed(drawn.pixel(QPoint(14, 50) * ratio)), 100);  // on the first stroke
    EXPECT_GT(qRed(drawn.pixel(QPoint(150, 50) * ratio)), 250); // past the clip
  }
}

// Blending in place must give exactly what drawing the raster's ink over
// the same pixels gives, whatever lies under it: every channel value, on
// premultiplied and opaque images, rows of any length.
TEST(CoverageFill, BlendingInPlaceGivesThePixelsOfDrawingTheInk) {
  const QImage::Format formats[] = {QImage::Format_ARGB32_Premultiplied, QImage::Format_RGB32};
  const QColor colors[] = {QColor(10, 132, 255, 255), QColor(255, 149, 0, 26),
                           QColor(52, 199, 89, 140)};
  // A fixed-seed linear congruential step fills the background with repeatable noise. Different
  // bytes of each state give red, green, blue and, on the premultiplied format, alpha.
  std::uint32_t noise = 12345;
  for (const QImage::Format format : formats) {
    // With an odd width and height, row ends do not fall on an even pixel count.
    QImage under(203, 101, format);
    for (int y = 0; y < under.height(); ++y)
      for (int x = 0; x < under.width(); ++x) {
        noise = noise * 1664525u + 1013904223u;
        const int alpha = format == QImage::Format_RGB32 ? 255 : int(noise >> 24);
        under.setPixel(x, y,
                       qPremultiply(qRgba(int(noise >> 16) & 255, int(noise >> 8) & 255,
                                          int(noise) & 255, alpha)));
      }
    for (const QColor &color : colors) {
      SCOPED_TRACE(testing::Message() << "format " << format << " alpha " << color.alpha());
      // The raster spans the whole image and gathers both polygons before blending. blendOnto
      // writes into one copy while QPainter draws the image from ink over the other, and the two
      // must match bit for bit.
      CoverageRaster raster(under.rect());
      raster.addPolygon(star().toFillPolygon());
      raster.addPolygon(sawtoothStroke().toFillPolygon());
      QImage blended = under;
      raster.blendOnto(blended, color);
      QImage drawn = under;
      QPainter(&drawn).drawImage(0, 0, raster.ink(color));
      EXPECT_EQ(blended, drawn);
    }
  }
}

// Covers three no-op inputs: an empty path, a rectangle wholly beyond the 50x50 image, and a fully
// transparent colour. The painter is ended before the comparison.
TEST(CoverageFill, EmptyOrOffCanvasPathsLeaveTheImageAlone) {
  QImage image(50, 50, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  const QImage before = image;
  QPainter painter(&image);
  fillPathByCoverage(painter, QPainterPath(), Qt::black);
  QPainterPath outside;
  outside.addRect(60, 60, 20, 20);
  fillPathByCoverage(painter, outside, Qt::black);
  QPainterPath hidden;
  hidden.addRect(10, 10, 20, 20);
  fillPathByCoverage(painter, hidden, Qt::transparent);
  painter.end();
  EXPECT_EQ(image, before);
}

} // namespace
