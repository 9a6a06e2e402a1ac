#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QRegion>

#include "ui/main/picture_cache.h"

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
    const QImage picture = patterned(QSize(300, 250) * ratio, ratio);
    const QRegion clip = QRegion(0, 0, 120, 230) + QRegion(150, 10, 140, 200);
    const auto render = [&](bool banded, const QRectF &target, const QRectF &source) {
      QImage canvas(QSize(300, 250) * ratio, QImage::Format_ARGB32_Premultiplied);
      canvas.setDevicePixelRatio(ratio);
      canvas.fill(Qt::transparent);
      QPainter painter(&canvas);
      painter.setClipRegion(clip);
      if (banded)
        drawImageOnPaintingThread(painter, target, picture, source);
      else
        painter.drawImage(target, picture, source);
      painter.end();
      return canvas;
    };
    const QRectF part(10, 5, 280, 230);
    const QRectF partPixels(QPointF(10, 5) * ratio, QSizeF(280, 230) * ratio);
    EXPECT_EQ(render(true, part, partPixels), render(false, part, partPixels)) << ratio;
    const QRectF whole(QPointF(0, 0), picture.deviceIndependentSize());
    EXPECT_EQ(render(true, whole, QRectF(picture.rect())),
              render(false, whole, QRectF(picture.rect())))
        << ratio;
  }
}
