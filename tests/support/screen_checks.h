#pragma once

// What a window really shows, read back from the screen (the X server in the
// run under a real display, the platform's own buffer offscreen), compared
// with the same window painted whole. Cheap painting (partial updates,
// scrolls that copy pixels, widgets that paint only what changed) must never
// change what is shown: after any run of them the screen equals a full
// repaint of the same state.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

namespace screen_checks {

// Lets queued events, layouts and paints run, then reads the window from the
// screen.
inline QImage onScreen(QWidget *window) {
  for (int i = 0; i < 5; ++i)
    QApplication::processEvents();
  return window->screen()
      ->grabWindow(window->winId())
      .toImage()
      .convertToFormat(QImage::Format_RGB32);
}

struct Difference {
  int pixels = 0;
  QRect where;
};

inline Difference difference(const QImage &a, const QImage &b) {
  Difference d;
  if (a.size() != b.size()) return {a.width() * a.height(), a.rect()};
  for (int y = 0; y < a.height(); ++y) {
    const auto *ra = reinterpret_cast<const QRgb *>(a.constScanLine(y));
    const auto *rb = reinterpret_cast<const QRgb *>(b.constScanLine(y));
    for (int x = 0; x < a.width(); ++x)
      if (ra[x] != rb[x]) {
        ++d.pixels;
        d.where |= QRect(x, y, 1, 1);
      }
  }
  return d;
}

// Has every widget of `window` paint the whole of itself. A repaint of the
// window alone would leave out what its opaque widgets cover: Qt counts on
// those to paint themselves.
inline void repaintWhole(QWidget *window) {
  window->update();
  for (QWidget *widget : window->findChildren<QWidget *>())
    if (widget->isVisible()) widget->update();
}

// The screen now, against the screen once the whole window has been painted
// anew: not one pixel may differ. With $TARNWICK_SCREENSHOTS set, both
// pictures are left there for a person to look at.
inline void expectScreenMatchesFullRepaint(QWidget *window, const QString &name) {
  const QImage shown = onScreen(window);
  repaintWhole(window);
  const QImage whole = onScreen(window);
  const QString folder = qEnvironmentVariable("TARNWICK_SCREENSHOTS");
  if (!folder.isEmpty()) {
    const QString stem =
        QDir(folder).filePath(name + QLatin1Char('-') + QGuiApplication::platformName());
    shown.save(stem + QStringLiteral("-shown.png"));
    whole.save(stem + QStringLiteral("-repainted.png"));
  }
  const Difference d = difference(shown, whole);
  EXPECT_EQ(d.pixels, 0) << name.toStdString() << ": " << d.pixels
                         << " pixels differ from a full repaint, within " << d.where.width() << "x"
                         << d.where.height() << " at " << d.where.x() << "," << d.where.y();
}

} // namespace screen_checks
