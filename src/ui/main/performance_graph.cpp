#include "ui/main/performance_graph.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QSemaphore>
#include <QThreadPool>
#include <algorithm>
#include <cmath>
#include <functional>

#include "ui/main/coverage_fill.h"
#include "ui/main/theme.h"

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

// The rasteriser slows down sharply with the number of edges one path crosses
// per scanline: filling in strips of a few samples keeps the cost linear in
// the number of samples.
constexpr qsizetype kSegmentsPerStrip = 16;

// Fills the area under the line in strips of a few samples. The strips are
// filled without antialiasing: their only slanted edges lie under the 2-point
// line, which is drawn over them, and their vertical edges then meet without
// a seam. The visible result matches one antialiased fill.
void fillArea(QPainter &painter, const QList<QPointF> &points, qreal h, const QColor &color) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, false);
  const qsizetype last = points.size() - 1;
  qsizetype start = 0;
  do {
    const qsizetype end = std::min(start + kSegmentsPerStrip, last);
    QPainterPath strip;
    strip.setFillRule(Qt::WindingFill);
    strip.moveTo(points[start].x(), h);
    for (qsizetype i = start; i <= end; ++i)
      strip.lineTo(points[i]);
    strip.lineTo(points[end].x(), h);
    strip.closeSubpath();
    painter.fillPath(strip, color);
    start = end;
  } while (start < last);
  painter.restore();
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
  fillPathByCoverage(painter, QPainterPathStroker(pen).createStroke(line), pen.color());
}

// Qt's raster engine hands each large batch of spans to the global thread
// pool unless it already runs on one of that pool's threads. An antialiased
// jagged line makes hundreds of such batches per drawing, and on a busy
// machine the hand-offs cost half as much again as the drawing. Drawing the
// whole image on one pool thread keeps every batch on that thread; the caller
// waits, so the result is the same picture at the same moment. When no pool
// thread is free at once the drawing happens here instead.
void drawOnOnePoolThread(const std::function<void()> &draw) {
  QSemaphore done;
  if (QThreadPool::globalInstance()->tryStart([&draw, &done] {
        draw();
        done.release();
      }))
    done.acquire();
  else
    draw();
}

} // namespace

void drawGraph(QPainter &painter, const GraphPlan &plan, const QSizeF &size) {
  if (!plan.drawable) return;
  const qreal w = size.width();
  const qreal h = size.height();
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setBrush(Qt::NoBrush);

  painter.setPen(QPen(withOpacity(SystemStyle::secondary(), 0.14), 1.0));
  for (qreal y : plan.gridYs)
    painter.drawLine(QPointF(0, y), QPointF(w, y));

  if (plan.thresholdY) {
    painter.setPen(dashedPen(withOpacity(TarnTheme::critical(), 0.55), 5, 4));
    painter.drawLine(QPointF(0, *plan.thresholdY), QPointF(w, *plan.thresholdY));
  }

  painter.setPen(dashedPen(withOpacity(TarnTheme::good(), 0.35), 2, 3));
  for (qreal x : plan.markerXs)
    painter.drawLine(QPointF(x, 0), QPointF(x, h));

  for (const GraphSeriesPlan &line : plan.series) {
    if (line.fillsArea) fillArea(painter, line.points, h, withOpacity(line.color, 0.1));
    QPen pen(line.color, 2.0, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10.0);
    strokeLine(painter, line.points, pen);
  }
  painter.restore();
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
}

void StableLineGraph::changeEvent(QEvent *event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) {
    cacheStale_ = true;
    update();
  }
}

void StableLineGraph::paintEvent(QPaintEvent *) {
  const qreal ratio = devicePixelRatioF();
  const QSize pixels = (QSizeF(size()) * ratio).toSize();
  if (cacheStale_ || cache_.size() != pixels || cache_.devicePixelRatio() != ratio) {
    cache_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    cache_.setDevicePixelRatio(ratio);
    cache_.fill(Qt::transparent);
    const QSizeF area = size();
    const GraphPlan plan = planGraph(series_, warningThreshold_, eventFractions_, area);
    drawOnOnePoolThread([this, &plan, area] {
      QPainter canvas(&cache_);
      drawGraph(canvas, plan, area);
    });
    cacheStale_ = false;
    ++renderCount_;
  }
  QPainter painter(this);
  painter.drawImage(QPointF(0, 0), cache_);
}
