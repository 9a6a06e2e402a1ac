#include "ui/main/gauge_ring.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include "ui/main/coverage_fill.h"
#include "ui/main/gauge_rules.h"
#include "ui/main/theme.h"

qreal gaugeArcDegrees(double drawnValue) {
  return gaugeDrawnValue(drawnValue) / 100.0 * 360.0;
}

void paintGaugeRing(QPainter &painter, const QRectF &frame, double drawnValue, const QColor &tint) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setBrush(Qt::NoBrush);

  QColor track = SystemStyle::quaternary();
  track.setAlphaF(track.alphaF() * 0.7f);
  // The ring's outlines are filled by coverage: the toolkit's antialiased
  // stroke hands each ring to worker threads, and the ring is drawn anew on
  // every pass that moves its value.
  QPainterPath circle;
  circle.addEllipse(frame);
  strokePathByCoverage(painter, circle,
                       QPen(track, kGaugeRingLineWidth, Qt::SolidLine, Qt::FlatCap));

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

  const QFont numberFont = SystemStyle::sizedFont(28, QFont::DemiBold);
  QFont percentFont = SystemStyle::font(SystemStyle::TextStyle::Caption);
  percentFont.setWeight(QFont::DemiBold);
  const qreal numberHeight = QFontMetricsF(numberFont).height();
  const qreal percentHeight = QFontMetricsF(percentFont).height();
  const qreal top = frame.center().y() - (numberHeight + percentHeight) / 2;

  painter.setFont(numberFont);
  painter.setPen(SystemStyle::primary());
  painter.drawText(QRectF(frame.left(), top, frame.width(), numberHeight), Qt::AlignCenter,
                   gaugeRingText(gaugeDrawnValue(drawnValue)));
  painter.setFont(percentFont);
  painter.setPen(SystemStyle::secondary());
  painter.drawText(QRectF(frame.left(), top + numberHeight, frame.width(), percentHeight),
                   Qt::AlignCenter, QStringLiteral("%"));
  painter.restore();
}
