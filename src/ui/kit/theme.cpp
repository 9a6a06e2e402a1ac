/*
 * Implements the dashboard palette, the toolkit colours and the text styles. The fixed theme
 * colours and gradients live in function-local statics that are built on first call and returned
 * by reference. The backgrounds and every SystemStyle colour read the application palette on each
 * call, so they follow a light/dark switch. Each SystemStyle colour has a palette-taking form that
 * does the work and a no-argument form that passes QGuiApplication::palette(). The status colours
 * good, warning and critical forward to SystemStyle's green, orange and red.
 */
#include "ui/kit/theme.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPalette>

namespace {

QColor paletteColor(QPalette::ColorRole role) {
  return QGuiApplication::palette().color(role);
}

// Scales the existing alpha instead of replacing it, so an already translucent colour gets fainter
// still: alpha 1.0 at opacity 0.2 gives 0.2, and alpha 0.5 at 0.2 gives 0.1.
QColor withOpacity(QColor color, double opacity) {
  color.setAlphaF(static_cast<float>(color.alphaF() * opacity));
  return color;
}

// In object-bounding mode (0,0)–(1,1) means the top-left and bottom-right corners of whatever the
// brush fills, so one cached gradient serves shapes of every size.
QLinearGradient diagonalGradient(const QColor &start, const QColor &middle, const QColor &end) {
  QLinearGradient gradient(0.0, 0.0, 1.0, 1.0);
  gradient.setCoordinateMode(QGradient::ObjectBoundingMode);
  gradient.setColorAt(0.0, start);
  gradient.setColorAt(0.5, middle);
  gradient.setColorAt(1.0, end);
  return gradient;
}

} // namespace

namespace TarnTheme {

QColor windowBackground() {
  return paletteColor(QPalette::Window);
}
QColor controlBackground() {
  return paletteColor(QPalette::Base);
}
QColor textBackground() {
  return paletteColor(QPalette::Base);
}

const QColor &ink() {
  static const QColor color = QColor::fromRgbF(0.025f, 0.075f, 0.17f, 1.0f);
  return color;
}
const QColor &accent() {
  static const QColor color = QColor::fromRgbF(0.0f, 0.64f, 0.96f, 1.0f);
  return color;
}
const QColor &cyan() {
  static const QColor color = QColor::fromRgbF(0.08f, 0.87f, 0.94f, 1.0f);
  return color;
}
const QColor &mint() {
  static const QColor color = QColor::fromRgbF(0.3f, 0.92f, 0.69f, 1.0f);
  return color;
}
// Built once from accent at 20% alpha; accent is itself fixed, so this cached copy never goes
// stale.
const QColor &accentSoft() {
  static const QColor color = withOpacity(accent(), 0.2);
  return color;
}
const QColor &tint() {
  return accent();
}

QColor good() {
  return SystemStyle::green();
}
QColor warning() {
  return SystemStyle::orange();
}
QColor critical() {
  return SystemStyle::red();
}

const QLinearGradient &badgeGradient() {
  static const QLinearGradient gradient = diagonalGradient(accent(), cyan(), mint());
  return gradient;
}
// Fades from accent at 10% through cyan at 3.5% to fully transparent, so painted over a fill it
// only tints towards the top-left corner.
const QLinearGradient &backgroundGradient() {
  static const QLinearGradient gradient =
      diagonalGradient(withOpacity(accent(), 0.1), withOpacity(cyan(), 0.035), Qt::transparent);
  return gradient;
}

} // namespace TarnTheme

namespace SystemStyle {

// Lightness runs 0–255 and the midpoint splits dark from light: a Window lightness of 30 counts as
// dark, one of 236 as light.
bool isDark(const QPalette &palette) {
  return palette.color(QPalette::Window).lightness() < 128;
}
// Each named colour has one value for a dark palette and one for a light palette, chosen by isDark
// on the same palette that was passed in.
QColor red(const QPalette &palette) {
  return isDark(palette) ? QColor(255, 69, 58) : QColor(255, 59, 48);
}
QColor orange(const QPalette &palette) {
  return isDark(palette) ? QColor(255, 159, 10) : QColor(255, 149, 0);
}
QColor green(const QPalette &palette) {
  return isDark(palette) ? QColor(50, 215, 75) : QColor(40, 205, 65);
}
QColor purple(const QPalette &palette) {
  return isDark(palette) ? QColor(191, 90, 242) : QColor(175, 82, 222);
}
QColor pink(const QPalette &palette) {
  return isDark(palette) ? QColor(255, 55, 95) : QColor(255, 45, 85);
}
// primary, secondary and quaternary are the window text colour at 85%, 50% and 10% of its own
// alpha, through withOpacity.
QColor primary(const QPalette &palette) {
  return withOpacity(palette.color(QPalette::WindowText), 0.85);
}
QColor secondary(const QPalette &palette) {
  return withOpacity(palette.color(QPalette::WindowText), 0.5);
}
QColor quaternary(const QPalette &palette) {
  return withOpacity(palette.color(QPalette::WindowText), 0.1);
}

bool isDark() {
  return isDark(QGuiApplication::palette());
}

QColor red() {
  return red(QGuiApplication::palette());
}
QColor orange() {
  return orange(QGuiApplication::palette());
}
QColor green() {
  return green(QGuiApplication::palette());
}
QColor purple() {
  return purple(QGuiApplication::palette());
}
QColor pink() {
  return pink(QGuiApplication::palette());
}

QColor primary() {
  return primary(QGuiApplication::palette());
}
QColor secondary() {
  return secondary(QGuiApplication::palette());
}
QColor quaternary() {
  return quaternary(QGuiApplication::palette());
}

// Starts from the application font so its family and other settings are kept, then overrides only
// the pixel size and the weight.
QFont sizedFont(int pixelSize, QFont::Weight weight) {
  QFont font = QGuiApplication::font();
  font.setPixelSize(pixelSize);
  font.setWeight(weight);
  return font;
}

// Body falls out of the switch to the 13-pixel normal font after it. Caption and Caption2
// currently give the same font.
QFont font(TextStyle style) {
  switch (style) {
  case TextStyle::Headline:
    return sizedFont(13, QFont::Bold);
  case TextStyle::Callout:
    return sizedFont(12, QFont::Normal);
  case TextStyle::Caption:
    return sizedFont(10, QFont::Normal);
  case TextStyle::Caption2:
    return sizedFont(10, QFont::Normal);
  case TextStyle::Body:
    break;
  }
  return sizedFont(13, QFont::Normal);
}

} // namespace SystemStyle

// Views call this from changeEvent to drop their cached drawings; a style change counts as well as
// a palette change.
bool changesLook(const QEvent *event) {
  return event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange;
}
