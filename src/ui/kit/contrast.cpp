/*
 * Measures colour contrast: each sRGB channel is linearised, weighted into a relative luminance,
 * and two luminances give the ratio (brighter + 0.05) / (darker + 0.05), so black on white is 1.05
 * / 0.05 = 21. readableOn picks white or the theme's ink by that ratio, and standingApart moves a
 * colour's lightness step by step until the ratio holds.
 */
#include "ui/kit/contrast.h"

#include <algorithm>
#include <cmath>

#include "ui/kit/theme.h"

namespace contrast {

namespace {

double linear(float channel) {
  const double c = channel;
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

} // namespace

double luminance(const QColor &color) {
  const QColor rgb = color.toRgb();
  return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) + 0.0722 * linear(rgb.blueF());
}

double ratio(const QColor &a, const QColor &b) {
  const double la = luminance(a);
  const double lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor readableOn(const QColor &fill) {
  const QColor white(Qt::white);
  return ratio(white, fill) >= ratio(TarnTheme::ink(), fill) ? white : TarnTheme::ink();
}

QColor standingApart(const QColor &color, const QList<QColor> &around, double minimum,
                     bool holdsText) {
  const auto enough = [&](const QColor &candidate) {
    for (const QColor &beside : around)
      if (ratio(candidate, beside) < minimum) return false;
    return !holdsText || ratio(readableOn(candidate), candidate) >= kText;
  };
  // An empty list has nothing to stand apart from, so the colour is returned even when it would
  // fail the text check.
  if (around.isEmpty() || enough(color)) return color;
  // Away from `around`: towards white beside dark colours, black beside light
  // ones.
  double mean = 0;
  for (const QColor &beside : around)
    mean += luminance(beside) / static_cast<double>(around.size());
  // Lighter when white would stand further from the mean than black: for a mean of 0.2, white
  // gives 1.05 / 0.25 = 4.2 and black 0.25 / 0.05 = 5, so the colour goes darker.
  const bool lighter = 1.05 / (mean + 0.05) >= (mean + 0.05) / 0.05;
  const QColor hsl = color.toHsl();
  const float hue = hsl.hslHueF();
  const float saturation = hsl.hslSaturationF();
  float lightness = hsl.lightnessF();
  QColor moved = color;
  // Steps of 0.01 in lightness, at most about a hundred; when white or black is reached without
  // enough contrast, that last colour is returned.
  while (lighter ? lightness < 1.0f : lightness > 0.0f) {
    lightness = std::clamp(lightness + (lighter ? 0.01f : -0.01f), 0.0f, 1.0f);
    moved = QColor::fromHslF(hue, saturation, lightness, color.alphaF()).toRgb();
    if (enough(moved)) break;
  }
  return moved;
}

} // namespace contrast
