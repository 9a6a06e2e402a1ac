#pragma once

// The ring of a gauge card, drawn into a 94-point frame: a faint full track,
// the value's arc from the top running clockwise, and the whole-number value
// over a "%" in the middle. The 12-point strokes straddle the frame's circle,
// so the caller leaves 6 points of room around the frame.

#include <QColor>
#include <QRectF>

class QPainter;

inline constexpr qreal kGaugeRingSide = 94.0;
inline constexpr qreal kGaugeRingLineWidth = 12.0;

// Degrees of the value's arc, clockwise from the top: drawn value ÷ 100 × 360.
qreal gaugeArcDegrees(double drawnValue);

// The ring in two layers, painted in this order: what stays (the track and
// the "%"), then what moves with the value (the arc and the number).
void paintGaugeRingTrack(QPainter &painter, const QRectF &frame);
void paintGaugeRingValue(QPainter &painter, const QRectF &frame, double drawnValue,
                         const QColor &tint);
