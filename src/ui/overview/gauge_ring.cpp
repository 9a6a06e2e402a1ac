#include "ui/overview/gauge_ring.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include "ui/kit/coverage_fill.h"
#include "ui/kit/theme.h"
#include "ui/overview/gauge_rules.h"

qreal gaugeArcDegrees(double drawnValue) {
  return gaugeDrawnValue(drawnValue) / 100.0 * 360.0;
}

namespace {

// Where the number and the "%" go: one above the other, centred together.
struct RingTextRows {
  QFont numberFont;
  QFont percentFont;
  QRectF number;
  QRectF percent;
};

RingTextRows ringTextRows(const QRectF &frame) {
  RingTextRows rows;
  rows.numberFont = SystemStyle::sizedFont(28, QFont::DemiBold);
  rows.percentFont = SystemStyle::font(SystemStyle::TextStyle::Caption);
  rows.percentFont.setWeight(QFont::DemiBold);
  const qreal numberHeight = QFontMetricsF(rows.numberFont).height();
  const qreal percentHeight = QFontMetricsF(rows.percentFont).height();
  const qreal top = frame.center().y() - (numberHeight + percentHeight) / 2;
  rows.number = QRectF(frame.left(), top, frame.width(), numberHeight);
  rows.percent = QRectF(frame.left(), top + numberHeight, frame.width(), percentHeight);
  return rows;
}

} // namespace

void paintGaugeRingTrack(QPainter &painter, const QRectF &frame) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setBrush(Qt::NoBrush);
  QColor track = SystemStyle::quaternary();
  track.setAlphaF(track.alphaF() * 0.7f);
  // The ring's outlines are filled by coverage: the toolkit's antialiased
  // stroke hands each ring to worker threads.
  QPainterPath circle;
  circle.addEllipse(frame);
  strokePathByCoverage(painter, circle,
                       QPen(track, kGaugeRingLineWidth, Qt::SolidLine, Qt::FlatCap));

  // The "%" sits under the number, clear of the arc.
  const RingTextRows rows = ringTextRows(frame);
  painter.setFont(rows.percentFont);
  painter.setPen(SystemStyle::secondary());
  painter.drawText(rows.percent, Qt::AlignCenter, QStringLiteral("%"));
  painter.restore();
}

void paintGaugeRingValue(QPainter &painter, const QRectF &frame, double drawnValue,
                         const QColor &tint) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setBrush(Qt::NoBrush);
  const qreal degrees = gaugeArcDegrees(drawnValue);
  if (degrees > 0) {
    // Qt measures angles counter-clockwise from three o'clock: start at 90
    // (the top) and sweep a negative span to run clockwise.
    QPainterPath arc;
    arc.arcMoveTo(frame, 90.0);
    arc.arcTo(frame, 90.0, -degrees);
    strokePathByCoverage(painter, arc,
                         QPen(tint, kGaugeRingLineWidth, Qt::SolidLine, Qt::RoundCap));
  }
  const RingTextRows rows = ringTextRows(frame);
  painter.setFont(rows.numberFont);
  painter.setPen(SystemStyle::primary());
  painter.drawText(rows.number, Qt::AlignCenter, gaugeRingText(gaugeDrawnValue(drawnValue)));
  painter.restore();
}
