#pragma once

// Layout checks shared by the page tests: inside an area of a window, every
// shown text fits its label, stays inside the area, and no two texts
// overlap; buttons get at least their minimum width. Run under the offscreen
// platform and again under a real X server (see tests/CMakeLists.txt).

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QStyle>
#include <algorithm>
#include <cmath>

namespace layout_checks {

inline bool isAncestor(const QWidget *a, const QWidget *b) {
  for (const QWidget *w = b; w; w = w->parentWidget())
    if (w == a) return true;
  return false;
}

// Where a label's text is drawn, in window coordinates.
inline QRect textRect(const QLabel *label, const QWidget *window) {
  const QRect contents = label->contentsRect();
  QRect text = label->wordWrap()
                   ? QRect(contents.topLeft(),
                           QSize(contents.width(), label->heightForWidth(contents.width())))
                   : QStyle::alignedRect(
                         label->layoutDirection(), label->alignment(),
                         QSize(std::min(contents.width(),
                                        label->fontMetrics().horizontalAdvance(label->text())),
                               label->fontMetrics().height()),
                         contents);
  return text.translated(label->mapTo(window, QPoint(0, 0)));
}

inline QRect windowRect(const QWidget *widget, const QWidget *window) {
  return QRect(widget->mapTo(window, QPoint(0, 0)), widget->size());
}

// Lets the layouts settle after a resize or a store change.
inline void settleLayout(int rounds = 3) {
  for (int i = 0; i < rounds; ++i)
    QApplication::processEvents();
}

// Saves a picture of the window in the working folder, named after the
// platform so the offscreen and X server runs keep apart.
inline void saveShot(QWidget *window, const QString &name) {
  window->grab().toImage().save(
      QDir::current().filePath(name + "-" + QGuiApplication::platformName() + ".png"));
}

// Every visible label and button under area: texts fit and stay inside
// bounds (the area clipped to what is shown of it), no two texts overlap.
inline void expectNothingCutOrOverlapping(const QWidget *area, const QWidget *window,
                                          const QRect &bounds) {
  QList<const QLabel *> labels;
  for (const QLabel *label : area->findChildren<QLabel *>()) {
    if (!label->isVisibleTo(window) || label->text().isEmpty()) continue;
    labels << label;
    const QString name = label->objectName() + " \"" + label->text() + "\"";
    const QRect contents = label->contentsRect();
    if (label->wordWrap())
      EXPECT_LE(label->heightForWidth(contents.width()), contents.height() + 1)
          << name.toStdString();
    else
      EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), contents.width() + 1)
          << name.toStdString();
    EXPECT_TRUE(bounds.contains(textRect(label, window))) << name.toStdString();
  }
  for (const QAbstractButton *button : area->findChildren<QAbstractButton *>()) {
    if (!button->isVisibleTo(window)) continue;
    EXPECT_GE(button->width(), button->minimumSizeHint().width()) << button->text().toStdString();
    EXPECT_TRUE(bounds.contains(windowRect(button, window))) << button->text().toStdString();
  }
  for (qsizetype i = 0; i < labels.size(); ++i)
    for (qsizetype j = i + 1; j < labels.size(); ++j) {
      if (isAncestor(labels[i], labels[j]) || isAncestor(labels[j], labels[i])) continue;
      EXPECT_FALSE(textRect(labels[i], window).intersects(textRect(labels[j], window)))
          << labels[i]->objectName().toStdString() << " overlaps "
          << labels[j]->objectName().toStdString();
    }
}

// Whether the underscore at `index` of a one-line `text`, drawn in `font`
// from x = `left` of `image`, left ink anywhere in `rows`. In the
// underscore's own columns no other letter of the text draws, so a clipped
// descender leaves them blank; the text's letters alone tell nothing.
inline bool underscorePainted(const QImage &image, const QFont &font, const QString &text,
                              qsizetype index, int left, const QRect &rows) {
  const QFontMetricsF metrics(font);
  const double start = left + metrics.horizontalAdvance(text.left(index));
  const double end = left + metrics.horizontalAdvance(text.left(index + 1));
  // The inner columns only: the neighbours' smoothing may reach the edges.
  const int from = int(std::ceil(start)) + 1;
  const int to = int(std::floor(end)) - 1;
  const QColor ground = image.pixelColor(from, rows.top());
  for (int x = from; x <= to; ++x)
    for (int y = rows.top(); y <= rows.bottom(); ++y) {
      const QColor c = image.pixelColor(x, y);
      if (std::abs(c.red() - ground.red()) + std::abs(c.green() - ground.green()) +
              std::abs(c.blue() - ground.blue()) >
          60)
        return true;
    }
  return false;
}

// The same for a label showing `text` whole on one line: its own picture.
inline bool underscorePainted(QLabel *label, qsizetype index) {
  const QImage image = label->grab().toImage();
  const QRect contents = label->contentsRect();
  const int left = QStyle::alignedRect(label->layoutDirection(), label->alignment(),
                                       QSize(label->fontMetrics().horizontalAdvance(label->text()),
                                             label->fontMetrics().height()),
                                       contents)
                       .left();
  return underscorePainted(image, label->font(), label->text(), index, left,
                           QRect(0, 0, label->width(), label->height()));
}

// Whether the widget as painted shows any red: the destructive role's
// title. A disabled button must show none.
inline bool paintsRed(const QImage &image) {
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      if (c.red() > 150 && c.red() - c.green() > 90 && c.red() - c.blue() > 90) return true;
    }
  return false;
}

inline bool paintsRed(QWidget *widget) {
  return paintsRed(widget->grab().toImage());
}

} // namespace layout_checks
