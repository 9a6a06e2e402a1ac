#pragma once

// How far apart two colours stand for the eye: the contrast ratio of their
// relative luminances, from 1:1 (the same) to 21:1 (black on white). A mark
// that tells a state needs 3:1 against what lies beside it, and text 4.5:1
// against what lies under it. The theme's tint is a middle blue that reaches
// neither on a light face nor on a mid-grey dark one, so where it marks
// something it is moved lighter or darker until it does.

#include <QColor>
#include <QList>

namespace contrast {

// A mark against its surroundings; text against its ground.
constexpr double kMark = 3.0;
constexpr double kText = 4.5;

double luminance(const QColor &color);
double ratio(const QColor &a, const QColor &b);

// `color` with its lightness moved away from `around` (lighter beside dark
// colours, darker beside light ones) until it stands `minimum`:1 apart from
// each of them, and, when `holdsText`, until white or the theme's ink reads on
// it at 4.5:1. The colour itself when it already does; as far as it goes
// when it cannot.
QColor standingApart(const QColor &color, const QList<QColor> &around, double minimum,
                     bool holdsText = false);

// White or the theme's ink, whichever reads better on `fill`.
QColor readableOn(const QColor &fill);

} // namespace contrast
