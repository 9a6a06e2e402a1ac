#pragma once

// The dashboard's one palette. The fixed sRGB members are built once on first
// read and reused; the system members resolve against the application palette
// whenever they are read, so a light/dark switch needs no action.

#include <QColor>
#include <QFont>
#include <QLinearGradient>

namespace TarnTheme {

QColor windowBackground();
QColor controlBackground();
QColor textBackground();

const QColor &ink();
const QColor &accent();
const QColor &cyan();
const QColor &mint();
const QColor &accentSoft();
const QColor &tint();

QColor good();
QColor warning();
QColor critical();

// Top-leading to bottom-trailing of whatever they fill (object-bounding
// coordinates), stops at 0, 0.5 and 1.
const QLinearGradient &badgeGradient();
const QLinearGradient &backgroundGradient();

} // namespace TarnTheme

// The toolkit-level colours and text styles the views use beside the theme:
// the standard red/orange/green/purple/pink (kept apart from the theme's status colours on
// purpose), the secondary and quaternary foreground styles, and the text styles.
class QEvent;
class QPalette;

// A palette or style change: everything a widget keeps drawn is drawn anew.
bool changesLook(const QEvent *event);

namespace SystemStyle {

// True when the application palette is a dark appearance.
bool isDark();

QColor red();
QColor orange();
QColor green();
QColor purple();
QColor pink();

// Foreground styles: the window text colour at reduced opacity.
QColor primary();
QColor secondary();
QColor quaternary();

// The same colours as they are in `palette`.
bool isDark(const QPalette &palette);
QColor red(const QPalette &palette);
QColor orange(const QPalette &palette);
QColor green(const QPalette &palette);
QColor purple(const QPalette &palette);
QColor pink(const QPalette &palette);
QColor primary(const QPalette &palette);
QColor secondary(const QPalette &palette);
QColor quaternary(const QPalette &palette);

enum class TextStyle { Body, Headline, Callout, Caption, Caption2 };

// Sizes are in device-independent pixels so a "point" of the layout and of the
// type are the same unit.
QFont font(TextStyle style);
// A font of the given pixel size and weight; rounded design falls back to the
// system family, digits are tabular in the common UI families.
QFont sizedFont(int pixelSize, QFont::Weight weight);

} // namespace SystemStyle
