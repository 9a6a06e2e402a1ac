#pragma once

// The desktop's palettes as a test meets them: a dark one of the kind a
// desktop's dark mode hands every application (dimmed texts for disabled
// controls), set for the whole application while a test runs.

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QPalette>
#include <QStyle>
#include <algorithm>
#include <map>
#include <utility>
#include <vector>

namespace system_palettes {

inline QPalette dark() {
  QPalette palette(QColor(49, 54, 59), QColor(35, 38, 41));
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
    palette.setColor(group, QPalette::WindowText, QColor(252, 252, 252));
    palette.setColor(group, QPalette::Text, QColor(252, 252, 252));
    palette.setColor(group, QPalette::ButtonText, QColor(252, 252, 252));
    palette.setColor(group, QPalette::Base, QColor(27, 30, 32));
    palette.setColor(group, QPalette::AlternateBase, QColor(35, 38, 41));
    palette.setColor(group, QPalette::Highlight, QColor(61, 174, 233));
    palette.setColor(group, QPalette::HighlightedText, QColor(252, 252, 252));
  }
  palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(110, 113, 117));
  palette.setColor(QPalette::Disabled, QPalette::Text, QColor(110, 113, 117));
  palette.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(110, 113, 117));
  palette.setColor(QPalette::Disabled, QPalette::Base, QColor(27, 30, 32));
  palette.setColor(QPalette::Disabled, QPalette::AlternateBase, QColor(35, 38, 41));
  return palette;
}

// The "darker" scheme a desktop's Qt settings tool (qt6ct) hands applications
// under the Fusion style: mid-grey buttons on a near-black window, where the
// style's pressed and checked shades sit a few steps from the plain face.
inline QPalette darker() {
  QPalette palette;
  const std::pair<QPalette::ColorRole, QColor> roles[] = {
      {QPalette::WindowText, QColor(255, 255, 255)},
      {QPalette::Button, QColor(66, 66, 69)},
      {QPalette::Light, QColor(151, 151, 151)},
      {QPalette::Midlight, QColor(94, 92, 91)},
      {QPalette::Dark, QColor(48, 47, 46)},
      {QPalette::Mid, QColor(74, 73, 71)},
      {QPalette::Text, QColor(255, 255, 255)},
      {QPalette::BrightText, QColor(255, 255, 255)},
      {QPalette::ButtonText, QColor(255, 255, 255)},
      {QPalette::Base, QColor(61, 61, 61)},
      {QPalette::Window, QColor(34, 32, 32)},
      {QPalette::Shadow, QColor(231, 228, 224)},
      {QPalette::Highlight, QColor(18, 96, 138)},
      {QPalette::HighlightedText, QColor(249, 249, 249)},
      {QPalette::Link, QColor(9, 134, 211)},
      {QPalette::LinkVisited, QColor(167, 11, 6)},
      {QPalette::AlternateBase, QColor(92, 91, 90)},
      {QPalette::ToolTipBase, QColor(63, 63, 54)},
      {QPalette::ToolTipText, QColor(255, 255, 255)},
      {QPalette::PlaceholderText, QColor(119, 119, 119)},
  };
  for (const auto &[role, color] : roles)
    palette.setColor(role, color);
  for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    palette.setColor(QPalette::Disabled, role, QColor(128, 128, 128));
  return palette;
}

// The palettes a look is checked in: the style's own light one, the darker
// scheme and the dark one above.
struct Named {
  const char *name;
  QPalette palette;
};
inline std::vector<Named> lightAndDark() {
  return {
      {"light", QApplication::style()->standardPalette()}, {"darker", darker()}, {"dark", dark()}};
}

// Sets the application's palette while it lives, as a desktop switching its
// mode does; the palette before comes back after.
class Scoped {
public:
  explicit Scoped(const QPalette &palette) : before_(QApplication::palette()) {
    QApplication::setPalette(palette);
  }
  ~Scoped() { QApplication::setPalette(before_); }
  Scoped(const Scoped &) = delete;
  Scoped &operator=(const Scoped &) = delete;

private:
  QPalette before_;
};

// How strongly what is drawn on a control (its title, its icon) stands out
// from the control's face, its commonest colour: the largest difference in
// lightness, from 0 to 255. The control's rim is left out.
inline int inkContrast(const QImage &picture) {
  constexpr int kRim = 3;
  const QImage image = picture.copy(picture.rect().adjusted(kRim, kRim, -kRim, -kRim))
                           .convertToFormat(QImage::Format_RGB32);
  std::map<QRgb, int> counts;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      ++counts[image.pixel(x, y)];
  if (counts.empty()) return 0;
  const QRgb face =
      std::max_element(counts.begin(), counts.end(), [](const auto &a, const auto &b) {
        return a.second < b.second;
      })->first;
  const int faceLightness = QColor(face).lightness();
  int contrast = 0;
  for (const auto &[colour, count] : counts)
    contrast = std::max(contrast, std::abs(QColor(colour).lightness() - faceLightness));
  return contrast;
}

} // namespace system_palettes
