// The exact gradients give every pixel from its place on the surface alone:
// a part, a single pixel or a region painted a band at a time shows the very
// pixels of the whole surface made at once.

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QRegion>
#include <cmath>
#include <string>

#include "ui/kit/exact_gradient.h"
#include "ui/kit/theme.h"

namespace {

struct Surface {
  const char *name;
  QRect rect;
  QColor base;
  QLinearGradient gradient;
  qreal ratio = 1.0;
  qreal opacity = 1.0;
};

QLinearGradient across(QPointF from, QPointF to, QGradient::CoordinateMode mode,
                       const QGradientStops &stops) {
  QLinearGradient gradient(from, to);
  gradient.setCoordinateMode(mode);
  gradient.setStops(stops);
  return gradient;
}

// Faint washes whose colour holds for dozens of pixels, a strong gradient
// whose colour changes every pixel, rising and falling, in bounding-box and
// logical coordinates, at one and two device pixels to the unit.
QList<Surface> surfaces() {
  const QGradientStops strong{
      {0, QColor(0, 122, 255)}, {0.5, QColor(0, 200, 220)}, {1, QColor(60, 220, 160)}};
  const QGradientStops wash{{0, QColor(0, 122, 255, 26)}, {1, Qt::transparent}};
  const auto box = QGradient::ObjectBoundingMode;
  const auto logical = QGradient::LogicalMode;
  return {
      {"page background", {0, 0, 1021, 693}, Qt::white, TarnTheme::backgroundGradient()},
      {"dark card", {37, 11, 530, 301}, QColor(30, 30, 32), TarnTheme::backgroundGradient()},
      {"at two pixels a unit", {5, 7, 301, 211}, Qt::white, TarnTheme::backgroundGradient(), 2.0},
      {"falling wash", {0, 0, 777, 40}, QColor(236, 236, 236), across({1, 0}, {0, 0.3}, box, wash)},
      {"strong over nothing",
       {0, 0, 640, 6},
       Qt::transparent,
       across({0, 0}, {1, 1}, box, strong),
       1.0,
       0.75},
      {"steep in logical units",
       {3, 2, 300, 120},
       Qt::white,
       across({40, 10}, {50, 90}, logical, strong)},
      {"header wash",
       {0, 0, 1000, 64},
       QColor(246, 246, 246),
       across({0, 0}, {999, 32}, logical, wash)},
      {"one column", {0, 0, 1, 300}, Qt::white, TarnTheme::badgeGradient()},
  };
}

QImage whole(const Surface &s) {
  return ExactGradient::image(s.rect, s.base, s.gradient, s.rect, s.ratio, s.opacity);
}

QImage part(const Surface &s, const QRect &area) {
  return ExactGradient::image(s.rect, s.base, s.gradient, area, s.ratio, s.opacity);
}

QRect pixelsOf(const Surface &s, const QRect &area) {
  return {QPointF(QPointF(area.topLeft() - s.rect.topLeft()) * s.ratio).toPoint(),
          (QSizeF(area.size()) * s.ratio).toSize()};
}

TEST(ExactGradient, APartOrOnePixelShowsThePixelsOfTheWhole) {
  for (const Surface &s : surfaces()) {
    SCOPED_TRACE(s.name);
    const QImage all = whole(s);
    ASSERT_EQ(all.size(), (QSizeF(s.rect.size()) * s.ratio).toSize());
    // Parts that start and end anywhere, down to one unit.
    const QList<QRect> parts = {
        QRect(s.rect.left() + s.rect.width() / 3, s.rect.top() + 1, s.rect.width() / 2, 3),
        QRect(s.rect.left() + 1, s.rect.top() + s.rect.height() / 2, s.rect.width() - 1, 1),
        QRect(s.rect.right(), s.rect.bottom(), 1, 1),
        QRect(s.rect.left() + s.rect.width() / 7, s.rect.top(), 1, s.rect.height()),
    };
    for (const QRect &area : parts)
      EXPECT_EQ(part(s, area), all.copy(pixelsOf(s, area))) << area.x() << "," << area.y();
    // Each pixel of a few whole rows made alone.
    for (const int y : {s.rect.top(), s.rect.top() + s.rect.height() / 2, s.rect.bottom()}) {
      int differ = 0;
      for (int x = s.rect.left(); x <= s.rect.right(); ++x) {
        const QRect one(x, y, 1, 1);
        if (part(s, one) != all.copy(pixelsOf(s, one))) ++differ;
      }
      EXPECT_EQ(differ, 0) << "row " << y;
    }
  }
}

// Every pixel of a surface made whole is the one it gets when made alone,
// where no neighbour shares its colour's run: gradients at angles all round
// the circle, nearly level and nearly upright, ending inside the surface and
// past it, in bounding-box and logical coordinates, with colours that change
// every few pixels and every few dozen.
TEST(ExactGradient, EveryPixelOfTheWholeIsThePixelMadeAlone) {
  const QGradientStops fast{{0, QColor(0, 122, 255, 0)}, {1, QColor(0, 122, 255, 90)}};
  const QGradientStops slow{{0, QColor(0, 122, 255, 26)}, {0.7, Qt::transparent}};
  const QRect rect(3, 5, 211, 37);
  const double angles[] = {0, 0.2, 7, 30, 45, 89.8, 90, 91, 135, 179.6, 180, 200, 269.9, 300, 359};
  for (const double degrees : angles) {
    const double radians = degrees * M_PI / 180;
    const QPointF way(std::cos(radians), std::sin(radians));
    const QList<Surface> cases = {
        {"box", rect, Qt::white,
         across(QPointF(0.5, 0.5) - way / 2, QPointF(0.5, 0.5) + way / 2,
                QGradient::ObjectBoundingMode, fast)},
        {"logical, ends inside", rect, QColor(30, 30, 32),
         across(QPointF(60, 20), QPointF(60, 20) + way * 120, QGradient::LogicalMode, fast)},
        {"logical, long", rect, Qt::white,
         across(QPointF(0, 0), way * 900, QGradient::LogicalMode, slow)},
    };
    for (const Surface &s : cases) {
      SCOPED_TRACE(std::string(s.name) + " at " + std::to_string(degrees));
      const QImage all = whole(s);
      int differ = 0;
      for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
          if (part(s, QRect(x, y, 1, 1)).pixel(0, 0) != all.pixel(x - rect.left(), y - rect.top()))
            ++differ;
      EXPECT_EQ(differ, 0);
    }
  }
}

// Painted over a region of several rectangles of different widths, a band at
// a time, onto a canvas: each rectangle shows the whole's pixels, and
// nothing outside the region is touched.
TEST(ExactGradient, PaintedOverARegionShowsTheWholesPixelsThereOnly) {
  for (const Surface &s : surfaces()) {
    if (s.ratio != 1.0) continue;
    SCOPED_TRACE(s.name);
    const QRect canvasRect = s.rect.adjusted(-4, -4, 4, 4);
    QImage canvas(canvasRect.size(), QImage::Format_ARGB32_Premultiplied);
    const QColor untouched(255, 0, 255);
    canvas.fill(untouched);
    QRegion area(s.rect.adjusted(s.rect.width() / 4, 0, -s.rect.width() / 2, 0));
    area += QRect(s.rect.left(), s.rect.top() + s.rect.height() / 3, s.rect.width(),
                  std::max(1, s.rect.height() / 5));
    area += QRect(s.rect.right() - 2, s.rect.bottom() - 150, 3, 151) & s.rect;
    area += QRect(s.rect.left() - 10, s.rect.top() - 10, 30, 30);
    {
      QPainter painter(&canvas);
      painter.translate(-canvasRect.topLeft());
      ExactGradient::paint(painter, s.rect, s.base, s.gradient, area, s.opacity);
    }
    QImage expected(canvasRect.size(), QImage::Format_ARGB32_Premultiplied);
    expected.fill(untouched);
    {
      QPainter painter(&expected);
      painter.translate(-canvasRect.topLeft());
      painter.setClipRegion(area & s.rect);
      painter.drawImage(s.rect.topLeft(), whole(s));
    }
    EXPECT_EQ(canvas, expected);
  }
}

} // namespace
