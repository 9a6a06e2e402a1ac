#include "ui/main/gauge_ring.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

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
  painter.setPen(QPen(track, kGaugeRingLineWidth, Qt::SolidLine, Qt::FlatCap));
  painter.drawEllipse(frame);

  const qreal degrees = gaugeArcDegrees(drawnValue);
  if (degrees > 0) {
    // Qt measures angles counter-clockwise from three o'clock: start at 90
    // (the top) and sweep a negative span to run clockwise.
    QPainterPath arc;
    arc.arcMoveTo(frame, 90.0);
    arc.arcTo(frame, 90.0, -degrees);
    painter.setPen(QPen(tint, kGaugeRingLineWidth, Qt::SolidLine, Qt::RoundCap));
    painter.drawPath(arc);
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
