/*
 * Checks planGraph, which turns series, an optional warning threshold and event markers into
 * canvas coordinates, and drawGraph, which paints such a plan, along with graphAccessibleValue and
 * the StableLineGraph widget. The plan tests check plain numbers: values on a fixed 0 to 100 scale
 * with 100 at the top, and points spread evenly by index across the width. The GraphRender tests
 * paint into transparent images and read alpha to find where ink landed. The last test checks that
 * the widget, after each setGraph, shows what a single drawGraph of the whole plan shows.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <limits>

#include "ui/kit/performance_graph.h"
#include "ui/kit/theme.h"

namespace {

// Non-numbers and infinities check that bad input is clamped or skipped instead of reaching the
// painter.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
// On this canvas y = 100 − value, and x = index × 200 / (count − 1).
const QSizeF kCanvas(200, 100);

StableGraphSeries series(const char *id, QList<double> values, bool fills = false) {
  return {QString::fromLatin1(id), Qt::blue, std::move(values), fills};
}

TEST(GraphPlan, TinyCanvasDrawsNothingAtAll) {
  // Each size has a side of 1 or less, a negative width or a NaN. None of them gets grid, series
  // or markers.
  const QSizeF sizes[] = {{1, 100}, {100, 1}, {0.5, 0.5}, {-10, 50}, {kNaN, 50}};
  for (const QSizeF &size : sizes) {
    SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height());
    const GraphPlan plan = planGraph({series("CPU", {50})}, 82, {0.5}, size);
    EXPECT_FALSE(plan.drawable);
    EXPECT_TRUE(plan.gridYs.isEmpty());
    EXPECT_TRUE(plan.series.isEmpty());
  }
}

TEST(GraphPlan, BareGraphHasOnlyFiveGridLines) {
  const GraphPlan plan = planGraph({}, std::nullopt, {}, kCanvas);
  EXPECT_TRUE(plan.drawable);
  // Grid lines at each quarter of the height.
  EXPECT_EQ(plan.gridYs, (QList<qreal>{0, 25, 50, 75, 100}));
  EXPECT_FALSE(plan.thresholdY.has_value());
  EXPECT_TRUE(plan.markerXs.isEmpty());
  EXPECT_TRUE(plan.series.isEmpty());
}

TEST(GraphPlan, ThresholdLineStaysOnTheScale) {
  // Finite values are clamped to 0 to 100, so 82 gives y 18 and 150 gives y 0. NaN and both
  // infinities land at the bottom, like 0.
  const std::pair<double, qreal> cases[] = {
      {82, 18}, {150, 0}, {100, 0}, {0, 100}, {-10, 100}, {kNaN, 100}, {kInf, 100}, {-kInf, 100},
  };
  for (const auto &[threshold, y] : cases) {
    SCOPED_TRACE(threshold);
    const GraphPlan plan = planGraph({}, threshold, {}, kCanvas);
    ASSERT_TRUE(plan.thresholdY.has_value());
    EXPECT_NEAR(*plan.thresholdY, y, 1e-9);
  }
}

TEST(GraphPlan, MarkersAreClampedAndNonNumbersSkipped) {
  // Each marker x is the fraction × 200 clamped to the canvas: −0.2 gives 0 and 1.7 gives 200. NaN
  // and infinity are dropped, not clamped.
  const GraphPlan plan = planGraph({}, std::nullopt, {-0.2, 0.5, 1.7, kNaN, kInf}, kCanvas);
  EXPECT_EQ(plan.markerXs, (QList<qreal>{0, 100, 200}));
}

TEST(GraphPlan, PointsSpreadByIndexOnAFixedScale) {
  // For Memory, 120 clamps to y 0, −5 and NaN both go to y 100 with their points kept, and the
  // five points are 200 / 4 = 50 apart.
  const GraphPlan plan = planGraph(
      {series("Memory", {120, -5, kNaN, 25, 50}, true), series("Empty", {}), series("One", {40})},
      std::nullopt, {}, kCanvas);
  ASSERT_EQ(plan.series.size(), 2); // the empty series is skipped
  EXPECT_TRUE(plan.series[0].fillsArea);
  EXPECT_EQ(plan.series[0].points,
            (QList<QPointF>{{0, 0}, {50, 100}, {100, 100}, {150, 75}, {200, 50}}));
  // A single value sits on the left edge.
  EXPECT_EQ(plan.series[1].points, (QList<QPointF>{{0, 60}}));

  const GraphPlan two = planGraph({series("CPU", {10, 90})}, std::nullopt, {}, kCanvas);
  EXPECT_EQ(two.series[0].points, (QList<QPointF>{{0, 90}, {200, 10}}));
}

TEST(GraphPlan, AccessibleValueReadsEachSeriesLastValue) {
  struct Case {
    QList<StableGraphSeries> series;
    const char *expected;
  };
  // Each series reads its last value rounded and clamped to 0 to 100: 61.4 gives 61, 12.5 gives 13
  // and 140 gives 100. An empty or NaN value reads 0, and no series gives an empty text.
  const Case cases[] = {
      {{series("Memory", {10, 61.4}), series("CPU", {12.5})}, "Memory 61 percent, CPU 13 percent"},
      {{series("CPU", {})}, "CPU 0 percent"},
      {{series("CPU", {50, 140}), series("Memory", {kNaN})}, "CPU 100 percent, Memory 0 percent"},
      {{}, ""},
  };
  for (const Case &c : cases)
    EXPECT_EQ(graphAccessibleValue(c.series), QString::fromLatin1(c.expected));
}

// Reads what the painter really put down: the dash patterns and the layering.
class GraphRender : public testing::Test {
protected:
  QImage render(const QList<StableGraphSeries> &lines, std::optional<double> threshold,
                const QList<double> &events, QSize size = {200, 100}) {
    // Transparent to begin with, so any alpha above zero is something drawGraph painted.
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    drawGraph(painter, planGraph(lines, threshold, events, QSizeF(size)), QSizeF(size));
    return image;
  }
  static bool inked(const QImage &image, int x, int y) { return qAlpha(image.pixel(x, y)) > 0; }
};

TEST_F(GraphRender, TinyCanvasStaysBlank) {
  const QImage image = render({series("CPU", {50})}, 82, {0.5}, {1, 40});
  for (int y = 0; y < image.height(); ++y)
    EXPECT_FALSE(inked(image, 0, y));
}

// A threshold of 60 puts the line at y 40. The colour test asks only that red clearly outweighs
// green and blue.
TEST_F(GraphRender, ThresholdIsDashedFiveOnFourOffInRed) {
  const QImage image = render({}, 60, {});
  // The line at y = 40 straddles rows 39 and 40; dashes cover x 0-5, 9-14, ...
  for (int x : {1, 4, 10, 13})
    EXPECT_TRUE(inked(image, x, 40)) << x;
  for (int x : {6, 7, 8})
    EXPECT_FALSE(inked(image, x, 40)) << x;
  const QColor dash = QColor::fromRgba(image.pixel(2, 40));
  EXPECT_GT(dash.red(), 2 * dash.green());
  EXPECT_GT(dash.red(), 2 * dash.blue());
}

TEST_F(GraphRender, MarkersAreDashedTwoOnThreeOff) {
  const QImage image = render({}, std::nullopt, {0.5});
  // Vertical line at x = 100, dashes over y 0-2, 5-7, 10-12 ...
  EXPECT_TRUE(inked(image, 100, 1));
  EXPECT_TRUE(inked(image, 100, 6));
  EXPECT_FALSE(inked(image, 100, 3));
  EXPECT_FALSE(inked(image, 100, 8));
}

TEST_F(GraphRender, FilledSeriesShadesBelowItsLine) {
  StableGraphSeries memory = series("Memory", {50, 50}, true);
  memory.color = Qt::red;
  const QImage image = render({memory}, std::nullopt, {});
  EXPECT_FALSE(inked(image, 30, 30));              // above the line
  // 10% of 255 is about 26, and the 2 leaves room for blending.
  EXPECT_NEAR(qAlpha(image.pixel(30, 70)), 26, 2); // fill at 10 % opacity
  EXPECT_EQ(qAlpha(image.pixel(30, 50)), 255);     // the 2-point line
}

TEST_F(GraphRender, JaggedLineLooksLikeOneStrokedPath) {
  QList<double> values;
  // Odd indices jump to 95 and even ones climb from 5, a zig-zag with a sharp corner at every
  // point.
  for (int i = 0; i < 40; ++i)
    values.append(i % 2 ? 95 : 5 + i);
  StableGraphSeries line = series("CPU", values, true);
  line.color = Qt::blue;
  const QSize size(200, 100);
  const GraphPlan plan = planGraph({line}, std::nullopt, {}, QSizeF(size));
  const QImage drawn = render({line}, std::nullopt, {}, size);

  // The same picture from a single fill path and a single line path.
  QImage reference(size, QImage::Format_ARGB32);
  reference.fill(Qt::transparent);
  {
    QPainter painter(&reference);
    // The reference gets its grid through drawGraph itself, so only the way the series is drawn
    // can differ.
    GraphPlan background = plan;
    background.series.clear();
    drawGraph(painter, background, QSizeF(size));
    painter.setRenderHint(QPainter::Antialiasing);
    const QList<QPointF> &points = plan.series[0].points;
    QPainterPath area;
    area.moveTo(points.first().x(), size.height());
    QPainterPath stroke;
    stroke.moveTo(points.first());
    for (const QPointF &point : points) {
      area.lineTo(point);
      stroke.lineTo(point);
    }
    area.lineTo(points.last().x(), size.height());
    QColor fill = Qt::blue;
    fill.setAlphaF(0.1f);
    painter.fillPath(area, fill);
    // Two-pixel width, flat caps and miter joins with limit 10: the look of one path through all
    // points, not of separate segments.
    QPen pen(Qt::blue, 2.0, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10.0);
    painter.strokePath(stroke, pen);
  }

  // Antialiasing may differ a little at edges, so a pixel counts only if its alpha is off by more
  // than 48 of 255.
  int differing = 0;
  for (int y = 0; y < size.height(); ++y)
    for (int x = 0; x < size.width(); ++x)
      if (std::abs(qAlpha(drawn.pixel(x, y)) - qAlpha(reference.pixel(x, y))) > 48) ++differing;
  EXPECT_EQ(differing, 0);
}

} // namespace

// The widget draws what one drawing of the whole plan gives, also when a
// new sample redraws the lines over the kept grid and warning line, and when
// the warning line moves.
TEST_F(GraphRender, WidgetShowsTheWholePlanAfterEachChange) {
  StableLineGraph graph;
  graph.resize(220, 120);
  const auto shown = [&graph] {
    QImage image(graph.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // DrawChildren alone leaves out the window background, so the image holds only what the widget
    // paints.
    graph.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
  };
  // One drawing of the whole plan on a canvas of the widget's own kind.
  const auto whole = [&graph](const QList<StableGraphSeries> &lines, double threshold) {
    QImage image(graph.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    drawGraph(painter, planGraph(lines, threshold, {0.5}, QSizeF(graph.size())),
              QSizeF(graph.size()));
    return image;
  };
  // The second pass changes only the values, and the third moves the warning line from 80 to 50.
  // The same widget is reused throughout, so each pass follows the one before it.
  const QList<std::pair<QList<double>, double>> passes = {
      {{10, 60, 30}, 80}, {{60, 30, 90, 20}, 80}, {{30, 90, 20, 70}, 50}};
  for (const auto &[values, threshold] : passes) {
    const QList<StableGraphSeries> lines = {series("CPU", values)};
    graph.setGraph(lines, threshold, {0.5});
    EXPECT_EQ(shown(), whole(lines, threshold)) << threshold;
  }
}
