#pragma once

// Colours a widget takes from the application's palette (its primary,
// secondary or quaternary text, the window or control background, the system
// red, orange or green) are set on it once, when it is made, and a palette
// set on a widget does not follow the application's. When the desktop
// switches between light and dark while the window is open, a widget given
// to followApplicationPalette has each such colour replaced by the same
// colour of the new palette; colours of its own (the tint, a status colour
// of the theme) stay as they are.

#include <optional>

class QColor;
class QPalette;
class QWidget;

void followApplicationPalette(QWidget *widget);

// `colour` as it is in `after` when it is one of the colours taken from
// `before` (the first of them that matches); nothing when it is none.
std::optional<QColor> sameColourIn(const QPalette &before, const QPalette &after,
                                   const QColor &colour);
