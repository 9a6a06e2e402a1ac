/*
 * Caches a widget's drawing as one image at device pixels and copies only the dirty part of it to
 * the screen. The copy goes through drawImageOnPaintingThread, which splits tall images into bands
 * of rows so the raster engine blends each band on the calling thread. PictureCache::paint calls
 * its draw callback only when the widget's pixel size, pixel ratio, image format or the caller's
 * key differs from the cached image's. Otherwise it reuses the image as it is.
 */
#include "ui/main/picture_cache.h"

#include <QPainter>
#include <QWidget>
#include <algorithm>

namespace {

// The raster engine keeps a blend of fewer than 96 rows on the calling thread.
constexpr int kRowsPerBand = 64;

} // namespace

void drawImageOnPaintingThread(QPainter &painter, const QRectF &target, const QImage &image,
                               const QRectF &source) {
  // A source of 64 rows or fewer is already one band, and an empty target has nothing to blend, so
  // either is drawn in one call.
  if (source.height() <= kRowsPerBand || target.isEmpty()) {
    painter.drawImage(target, image, source);
    return;
  }
  // Each band maps to the target at the same vertical scale. For example, a 200-row source into a
  // 100-high target gives a scale of 0.5, bands at rows 0, 64, 128 and 192 (the last band has 8
  // rows), and target tops at 0, 32, 64 and 96.
  const qreal scale = target.height() / source.height();
  for (qreal row = 0; row < source.height(); row += kRowsPerBand) {
    const qreal rows = std::min<qreal>(kRowsPerBand, source.height() - row);
    painter.drawImage(
        QRectF(target.left(), target.top() + row * scale, target.width(), rows * scale), image,
        QRectF(source.left(), source.top() + row, source.width(), rows));
  }
}

// The image is drawn whole at its device-independent size, so a 2x image lands at its logical
// size.
void drawImageOnPaintingThread(QPainter &painter, const QPointF &topLeft, const QImage &image) {
  drawImageOnPaintingThread(painter, QRectF(topLeft, image.deviceIndependentSize()), image,
                            QRectF(image.rect()));
}

void PictureCache::paint(QPainter &painter, const QWidget &widget, const QRect &dirty, quint64 key,
                         const std::function<void(QPainter &)> &draw, bool opaque) {
  const qreal ratio = widget.devicePixelRatioF();
  const QSize pixels = (QSizeF(widget.size()) * ratio).toSize();
  // A zero-sized widget draws nothing and leaves the cached image and key as they were.
  if (pixels.isEmpty()) return;
  const QImage::Format format = opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied;
  if (picture_.size() != pixels || picture_.devicePixelRatio() != ratio || key_ != key ||
      picture_.format() != format) {
    picture_ = QImage(pixels, format);
    picture_.setDevicePixelRatio(ratio);
    // RGB32 has no alpha, so an opaque picture starts from black instead of transparent.
    picture_.fill(opaque ? Qt::black : Qt::transparent);
    QPainter canvas(&picture_);
    draw(canvas);
    key_ = key;
  }
  // The dirty rectangle is in logical coordinates, and its source in the image is scaled by the
  // ratio. For example, at ratio 2 the part (10,10 20x5) reads image pixels (20,20 40x10).
  const QRect part = dirty & widget.rect();
  if (part.isEmpty()) return;
  drawImageOnPaintingThread(painter, QRectF(part), picture_,
                            QRectF(QPointF(part.topLeft()) * ratio, QSizeF(part.size()) * ratio));
}
