#include "ui/kit/performance_graph.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "ui/kit/coverage_fill.h"
#include "ui/kit/palette_follower.h"
#include "ui/kit/picture_cache.h"
#include "ui/kit/theme.h"

namespace {

QColor withOpacity(QColor color, double opacity) {
  color.setAlphaF(static_cast<float>(color.alphaF() * opacity));
  return color;
}

QPen dashedPen(const QColor &color, qreal on, qreal off) {
  QPen pen(color, 1.0, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
  pen.setMiterLimit(10.0);
  pen.setDashPattern({on, off}); // in line widths, and the width is 1
  pen.setDashOffset(0.0);
  return pen;
}

// Fills the area under the line as one path, by coverage like the line: a
// jagged area's outline crosses each scanline as often as the line does.
void fillArea(QPainter &painter, const QList<QPointF> &points, qreal h, const QColor &color) {
  QPainterPath area;
  area.moveTo(points.first().x(), h);
  for (const QPointF &point : points)
    area.lineTo(point);
  area.lineTo(points.last().x(), h);
  area.closeSubpath();
  fillPathByCoverage(painter, area, color);
}

// Strokes the polyline as one path. Its outline is filled by coverage: a
// line that jumps across the scale at every sample has an outline that
// crosses each scanline hundreds of times, where the toolkit's antialiasing
// rasteriser slows down sharply.
void strokeLine(QPainter &painter, const QList<QPointF> &points, const QPen &pen) {
  QPainterPath line;
  line.moveTo(points.first());
  for (qsizetype i = 1; i < points.size(); ++i)
    line.lineTo(points[i]);
  strokePathByCoverage(painter, line, pen);
}

// One straight line, stroked by coverage like the series: the toolkit's
// antialiased stroke hands a page-tall dashed line to worker threads.
void strokeSegment(QPainter &painter, QPointF from, QPointF to, const QPen &pen) {
  strokeLine(painter, {from, to}, pen);
}

} // namespace

void drawGraphRules(QPainter &painter, const GraphPlan &plan, const QSizeF &size) {
  if (!plan.drawable) return;
  const qreal w = size.width();
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setBrush(Qt::NoBrush);
  const QPen grid(withOpacity(SystemStyle::secondary(), 0.14), 1.0);
  for (qreal y : plan.gridYs)
    strokeSegment(painter, QPointF(0, y), QPointF(w, y), grid);
  if (plan.thresholdY)
    strokeSegment(painter, QPointF(0, *plan.thresholdY), QPointF(w, *plan.thresholdY),
                  dashedPen(withOpacity(TarnTheme::critical(), 0.55), 5, 4));
  painter.restore();
}

void drawGraphData(QPainter &painter, const GraphPlan &plan, const QSizeF &size) {
  if (!plan.drawable) return;
  const qreal h = size.height();
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setBrush(Qt::NoBrush);
  const QPen marker = dashedPen(withOpacity(TarnTheme::good(), 0.35), 2, 3);
  for (qreal x : plan.markerXs)
    strokeSegment(painter, QPointF(x, 0), QPointF(x, h), marker);

  for (const GraphSeriesPlan &line : plan.series) {
    if (line.fillsArea) fillArea(painter, line.points, h, withOpacity(line.color, 0.1));
    QPen pen(line.color, 2.0, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10.0);
    strokeLine(painter, line.points, pen);
  }
  painter.restore();
}

void drawGraph(QPainter &painter, const GraphPlan &plan, const QSizeF &size) {
  drawGraphRules(painter, plan, size);
  drawGraphData(painter, plan, size);
}

StableLineGraph::StableLineGraph(QWidget *parent) : QWidget(parent) {
  setAccessibleName(QStringLiteral("Performance graph"));
  setAccessibleDescription(graphAccessibleValue(series_));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void StableLineGraph::setGraph(QList<StableGraphSeries> series,
                               std::optional<double> warningThreshold,
                               QList<double> eventFractions) {
  const bool same = series_ == series && warningThreshold_ == warningThreshold &&
                    eventFractions_ == eventFractions;
  series_ = std::move(series);
  warningThreshold_ = warningThreshold;
  eventFractions_ = std::move(eventFractions);
  const QString value = graphAccessibleValue(series_);
  if (accessibleDescription() != value) setAccessibleDescription(value);
  if (!same) {
    cacheStale_ = true;
    update();
  }
  followSeriesColours();
}

// A line in a colour of the palette (the memory line's orange) takes the
// same colour of the next one when the desktop switches between light and
// dark, without waiting for the next sample; one of its own stays.
void StableLineGraph::followSeriesColours() {
  onPaletteSwitch(this, [this, takenFrom = QApplication::palette()] {
    QList<StableGraphSeries> series = series_;
    for (StableGraphSeries &line : series)
      if (const auto same = sameColourIn(takenFrom, QApplication::palette(), line.color))
        line.color = *same;
    setGraph(std::move(series), warningThreshold_, eventFractions_);
  });
}

void StableLineGraph::changeEvent(QEvent *event) {
  QWidget::changeEvent(event);
  if (changesLook(event)) {
    cacheStale_ = true;
    rules_ = QImage();
    update();
  }
}

void StableLineGraph::showEvent(QShowEvent *event) {
  QWidget::showEvent(event);
  underlay_.attach(*this);
}

// Out of view it keeps no pictures; showing it draws them anew.
void StableLineGraph::hideEvent(QHideEvent *event) {
  QWidget::hideEvent(event);
  cache_ = QImage();
  rules_ = QImage();
  cacheStale_ = true;
}

void StableLineGraph::resizeEvent(QResizeEvent *event) {
  QWidget::resizeEvent(event);
  underlay_.attach(*this);
}

void StableLineGraph::paintEvent(QPaintEvent *) {
  // On a card the drawing starts from the card's body, so it covers every
  // pixel and its copy onto the window is a plain copy of rows.
  const bool rulesStale = !underlay_.drawingFits(rules_, *this, rulesUnder_);
  if (cacheStale_ || rulesStale || cache_.size() != rules_.size()) {
    const QSizeF area = size();
    const GraphPlan plan = planGraph(series_, warningThreshold_, eventFractions_, area);
    // The grid and the warning line stay put while the lines move with
    // every sample: they are drawn once and each new drawing starts from a
    // copy of them.
    if (rulesStale || rulesGridYs_ != plan.gridYs || rulesThresholdY_ != plan.thresholdY) {
      rules_ = underlay_.startDrawing(*this);
      QPainter canvas(&rules_);
      drawGraphRules(canvas, plan, area);
      rulesGridYs_ = plan.gridYs;
      rulesThresholdY_ = plan.thresholdY;
      rulesUnder_ = underlay_.key(*this);
    }
    copyPixels(rules_, cache_);
    QPainter canvas(&cache_);
    drawGraphData(canvas, plan, area);
    cacheStale_ = false;
    ++renderCount_;
  }
  QPainter painter(this);
  drawImageOnPaintingThread(painter, QPointF(0, 0), cache_);
}
