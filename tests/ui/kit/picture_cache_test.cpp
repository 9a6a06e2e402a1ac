#include <gtest/gtest.h>

#include <QImage>
#include <QLinearGradient>
#include <QPaintEngine>
#include <QPainter>
#include <QRegion>
#include <QWidget>

#include "ui/kit/picture_cache.h"

namespace {

// A picture whose every pixel differs from its neighbours, so a band copied
// one row off or stretched shows.
QImage patterned(QSize pixels, qreal ratio) {
  QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < pixels.height(); ++y)
    for (int x = 0; x < pixels.width(); ++x)
      image.setPixel(x, y, qRgba((x * 7) % 256, (y * 5) % 256, (x + y) % 256, 255));
  image.setDevicePixelRatio(ratio);
  return image;
}

} // namespace

// Copying in bands gives the pixels of one copy, at any pixel ratio, for a
// part and for the whole picture, under a clip of several rectangles (the
// clip under which the raster engine would split a single copy).
TEST(DrawImageOnPaintingThread, GivesThePixelsOfOneCopy) {
  for (const qreal ratio : {1.0, 2.0}) {
    // The clip a program sets, or the region a window repaints (what
    // changed, less the opaque widgets over it), which the toolkit sets on
    // the paint engine in device pixels.
    for (const bool repaintRegion : {false, true}) {
      const QImage picture = patterned(QSize(300, 250) * ratio, ratio);
      const QRegion clip = QRegion(0, 0, 120, 230) + QRegion(150, 10, 140, 200);
      const auto render = [&](bool banded, const QRectF &target, const QRectF &source) {
        QImage canvas(QSize(300, 250) * ratio, QImage::Format_ARGB32_Premultiplied);
        canvas.setDevicePixelRatio(ratio);
        canvas.fill(Qt::transparent);
        if (repaintRegion) {
          QRegion pixels;
          for (const QRect &rect : clip)
            pixels += QRect(rect.topLeft() * ratio, rect.size() * ratio);
          canvas.paintEngine()->setSystemClip(pixels);
        }
        QPainter painter(&canvas);
        if (!repaintRegion) painter.setClipRegion(clip);
        // Widgets paint translated to their place in the window.
        painter.translate(3, 2);
        if (banded)
          drawImageOnPaintingThread(painter, target, picture, source);
        else
          painter.drawImage(target, picture, source);
        painter.end();
        return canvas;
      };
      const QRectF part(10, 5, 280, 230);
      const QRectF partPixels(QPointF(10, 5) * ratio, QSizeF(280, 230) * ratio);
      EXPECT_EQ(render(true, part, partPixels), render(false, part, partPixels))
          << ratio << repaintRegion;
      const QRectF whole(QPointF(0, 0), picture.deviceIndependentSize());
      EXPECT_EQ(render(true, whole, QRectF(picture.rect())),
                render(false, whole, QRectF(picture.rect())))
          << ratio << repaintRegion;
    }
  }
}

// A drawing that covers every pixel shows the same kept without an alpha
// channel as with one, including translucent paint over its opaque base.
TEST(PictureCache, AnOpaqueDrawingShowsTheSameWithoutAlpha) {
  QWidget widget;
  widget.resize(180, 140);
  const auto draw = [&widget](QPainter &canvas) {
    canvas.fillRect(widget.rect(), QColor(240, 244, 250));
    QLinearGradient wash(0, 0, 180, 0);
    wash.setColorAt(0, QColor(20, 140, 220, 40));
    wash.setColorAt(1, Qt::transparent);
    canvas.fillRect(widget.rect(), wash);
  };
  const auto shown = [&](bool opaque) {
    PictureCache cache;
    QImage window(widget.size(), QImage::Format_RGB32);
    window.fill(Qt::red);
    QPainter painter(&window);
    painter.setClipRegion(QRegion(0, 0, 180, 100) + QRegion(20, 90, 60, 50));
    cache.paint(painter, widget, widget.rect(), 1, draw, opaque);
    painter.end();
    return window;
  };
  EXPECT_EQ(shown(true), shown(false));
}

// Drawn a band at a time, a drawing that sets clips of its own and lays
// translucent fills and lines over the whole image, as a style draws a
// control, gives the pixels of one pass, at whole and fractional pixel
// ratios, on images shorter and far taller than a band.
TEST(PaintImageInBands, GivesThePixelsOfOnePass) {
  const auto drawing = [](QPainter &painter) {
    const QRect all(0, 0, 60, 400);
    painter.setClipRect(all.adjusted(2, 5, -3, -7));
    QLinearGradient fade(0, 0, 0, 400);
    fade.setColorAt(0, QColor(0, 90, 200, 120));
    fade.setColorAt(1, QColor(200, 40, 0, 160));
    painter.fillRect(all, fade);
    painter.setClipping(false);
    painter.setPen(QColor(0, 0, 0, 70));
    painter.drawRect(all.adjusted(1, 1, -2, -2));
    painter.drawLine(0, 0, 60, 400);
  };
  for (const qreal ratio : {1.0, 2.0, 1.5}) {
    for (const int height : {30, 400}) {
      SCOPED_TRACE(testing::Message() << "ratio " << ratio << ", height " << height);
      const QSize pixels = (QSizeF(60, height) * ratio).toSize();
      QImage once(pixels, QImage::Format_ARGB32_Premultiplied);
      once.setDevicePixelRatio(ratio);
      once.fill(Qt::transparent);
      QImage banded = once;
      {
        QPainter painter(&once);
        drawing(painter);
      }
      paintImageInBands(banded, drawing);
      EXPECT_EQ(banded, once);
      // The image's engine keeps no band as its clip.
      banded.fill(Qt::transparent);
      QPainter(&banded).fillRect(QRect(0, 0, 60, height), Qt::red);
      EXPECT_EQ(banded.pixel(banded.width() - 1, banded.height() - 1), QColor(Qt::red).rgba());
    }
  }
}
