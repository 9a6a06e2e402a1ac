#pragma once

// How far apart what a grab shows stands for the eye, measured as the
// readability guidelines measure it: the contrast ratio of two colours'
// relative luminances, 1:1 to 21:1. A mark that tells a state needs 3:1
// against what lies beside it, text 4.5:1 against what lies under it.

#include <QColor>
#include <QImage>
#include <QRect>
#include <algorithm>
#include <cmath>
#include <map>

namespace contrast_checks {

inline double relativeLuminance(const QColor &color) {
  const auto linear = [](double c) {
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear(color.redF()) + 0.7152 * linear(color.greenF()) +
         0.0722 * linear(color.blueF());
}

inline double ratio(const QColor &a, const QColor &b) {
  const double la = relativeLuminance(a);
  const double lb = relativeLuminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The commonest colour inside `area`: a control's face, under its title.
inline QColor commonest(const QImage &image, const QRect &area) {
  std::map<QRgb, int> counts;
  const QRect inside = area & image.rect();
  for (int y = inside.top(); y <= inside.bottom(); ++y)
    for (int x = inside.left(); x <= inside.right(); ++x)
      ++counts[image.pixel(x, y) | 0xff000000u];
  if (counts.empty()) return {};
  return QColor::fromRgb(std::max_element(counts.begin(), counts.end(), [](auto &a, auto &b) {
                           return a.second < b.second;
                         })->first);
}

// The most any pixel inside `area` stands out from `ground`: the title's
// strongest strokes on a face.
inline double strongest(const QImage &image, const QRect &area, const QColor &ground) {
  double best = 1;
  const QRect inside = area & image.rect();
  for (int y = inside.top(); y <= inside.bottom(); ++y)
    for (int x = inside.left(); x <= inside.right(); ++x)
      best = std::max(best, ratio(image.pixelColor(x, y), ground));
  return best;
}

// How many pixels of `area` changed between the two pictures into a colour
// that stands `minimum`:1 from the one before: what a focus ring adds.
inline int standingOut(const QImage &before, const QImage &after, const QRect &area,
                       double minimum = 3.0) {
  int count = 0;
  const QRect inside = area & before.rect() & after.rect();
  for (int y = inside.top(); y <= inside.bottom(); ++y)
    for (int x = inside.left(); x <= inside.right(); ++x)
      if (ratio(before.pixelColor(x, y), after.pixelColor(x, y)) >= minimum) ++count;
  return count;
}

// A ring one pixel wide all round `area`.
inline int perimeter(const QRect &area) {
  return 2 * (area.width() + area.height());
}

} // namespace contrast_checks
