/*
 * Keeps Qt raster image copies and fills on the painting thread by splitting them into bands of
 * kRowsPerBand rows, and keeps a widget's drawing as a reusable image. drawInBands cuts one copy
 * into strips. drawImageOnPaintingThread first cuts the copy by each rectangle of the engine's
 * system clip, then hands each piece to drawInBands. paintInBands does the same for arbitrary
 * painting through a painter clip, and paintImageInBands through the image engine's system clip.
 * PictureCache::paint redraws its image only when its key, size, ratio or format changed, then
 * copies just the dirty part through drawImageOnPaintingThread.
 */
#include "ui/kit/picture_cache.h"

#include <QPaintEngine>
#include <QPainter>
#include <QWidget>
#include <algorithm>
#include <cstring>

namespace {

// The raster engine keeps a blend of fewer than 96 rows on the calling thread.
constexpr int kRowsPerBand = 64;

void drawInBands(QPainter &painter, const QRectF &target, const QImage &image,
                 const QRectF &source) {
  // A source of kRowsPerBand rows or fewer is copied in one call.
  if (source.height() <= kRowsPerBand) {
    painter.drawImage(target, image, source);
    return;
  }
  // Target rows per source row: a 200-row source onto a 100-high target gives 0.5, so bands start
  // at source rows 0, 64, 128 and 192, and the last one (8 rows) lands at target y 96 with height
  // 4.
  const qreal scale = target.height() / source.height();
  for (qreal row = 0; row < source.height(); row += kRowsPerBand) {
    const qreal rows = std::min<qreal>(kRowsPerBand, source.height() - row);
    painter.drawImage(
        QRectF(target.left(), target.top() + row * scale, target.width(), rows * scale), image,
        QRectF(source.left(), source.top() + row, source.width(), rows));
  }
}

} // namespace

void drawImageOnPaintingThread(QPainter &painter, const QRectF &target, const QImage &image,
                               const QRectF &source) {
  // Returning here also keeps the scale divisions below from dividing by a zero width or height.
  if (target.isEmpty()) return;
  // A repaint of part of a window (what changed, less the opaque widgets
  // over it) clips to a region of many rectangles, and under such a clip the
  // raster engine hands every copy to its worker threads. Copied one
  // rectangle of the region at a time, each copy has a plain rectangular
  // clip and stays on this thread.
  const QPaintEngine *engine = painter.paintEngine();
  // With no engine the region is empty, its rect count is 0, and the copy falls through to the
  // plain banded path.
  const QRegion system = engine ? engine->systemClip() : QRegion();
  const QTransform toDevice = painter.deviceTransform();
  // The system clip is in device coordinates; only under a pure translation can a device rectangle
  // be mapped back to painter coordinates by subtracting the shift, so scaled or rotated painters
  // take the plain path.
  if (system.rectCount() > 1 && toDevice.type() <= QTransform::TxTranslate) {
    const QRectF onDevice = toDevice.mapRect(target);
    const QPointF shift(toDevice.dx(), toDevice.dy());
    // Source pixels per target unit, e.g. 2 for an image at pixel ratio 2 drawn at its logical
    // size.
    const qreal scaleX = source.width() / target.width();
    const qreal scaleY = source.height() / target.height();
    for (const QRect &piece : system) {
      // Region rectangles that miss the target are skipped.
      const QRectF part = QRectF(piece) & onDevice;
      if (part.isEmpty()) continue;
      const QRectF partTarget = part.translated(-shift);
      // Example: target (10,10) size 100x50, source (0,0) size 200x100, shift (5,5), a device part
      // at (55,15) gives partTarget left 50 and top 10, so the source starts at (80,0).
      const QRectF partSource(source.left() + (partTarget.left() - target.left()) * scaleX,
                              source.top() + (partTarget.top() - target.top()) * scaleY,
                              partTarget.width() * scaleX, partTarget.height() * scaleY);
      // Save and restore keep each piece's clip from narrowing the next piece; IntersectClip keeps
      // whatever clip the caller had set.
      painter.save();
      painter.setClipRect(partTarget, Qt::IntersectClip);
      drawInBands(painter, partTarget, image, partSource);
      painter.restore();
    }
    return;
  }
  drawInBands(painter, target, image, source);
}

void drawImageOnPaintingThread(QPainter &painter, const QPointF &topLeft, const QImage &image) {
  // The target is the image's logical size, so a ratio-2 image covers half its pixel size, while
  // the source is every pixel.
  drawImageOnPaintingThread(painter, QRectF(topLeft, image.deviceIndependentSize()), image,
                            QRectF(image.rect()));
}

void paintInBands(QPainter &painter, const QRegion &area, const std::function<void()> &paint) {
  for (const QRect &rect : area) {
    // QRect's bottom is top + height - 1, hence bottom + 1 - top below; a 150-row rectangle is
    // painted as bands of 64, 64 and 22.
    for (int top = rect.top(); top <= rect.bottom(); top += kRowsPerBand) {
      painter.save();
      painter.setClipRect(
          QRect(rect.left(), top, rect.width(), std::min(kRowsPerBand, rect.bottom() + 1 - top)),
          Qt::IntersectClip);
      paint();
      painter.restore();
    }
  }
}

void paintImageInBands(QImage &image, const std::function<void(QPainter &)> &paint) {
  // The band is the engine's system clip, which every clip a painter sets
  // stays inside.
  QPaintEngine *engine = image.paintEngine();
  // A null image has no engine, and then nothing is painted.
  if (!engine) return;
  for (int top = 0; top < image.height(); top += kRowsPerBand) {
    // The band is set before the painter is made, and each painter ends with its iteration, before
    // the next band's clip is set.
    engine->setSystemClip(
        QRegion(0, top, image.width(), std::min(kRowsPerBand, image.height() - top)));
    QPainter painter(&image);
    paint(painter);
  }
  // Clearing the clip lets later painting on the image reach every row.
  engine->setSystemClip(QRegion());
}

void copyPixels(const QImage &from, QImage &into) {
  // A mismatch of size, format or row stride, or a buffer shared with another image, gets a new
  // image; otherwise the existing buffer is overwritten, and equal strides are what let one memcpy
  // copy every row.
  if (into.size() != from.size() || into.format() != from.format() ||
      into.bytesPerLine() != from.bytesPerLine() || !into.isDetached())
    into = QImage(from.size(), from.format());
  into.setDevicePixelRatio(from.devicePixelRatio());
  if (!from.isNull()) std::memcpy(into.bits(), from.constBits(), std::size_t(from.sizeInBytes()));
}

void PictureCache::paint(QPainter &painter, const QWidget &widget, const QRect &dirty, quint64 key,
                         const std::function<void(QPainter &)> &draw, bool opaque, bool inBands) {
  const qreal ratio = widget.devicePixelRatioF();
  // Picture size in device pixels, e.g. a 300x200 widget at ratio 1.5 gives 450x300.
  const QSize pixels = (QSizeF(widget.size()) * ratio).toSize();
  if (pixels.isEmpty()) return;
  const QImage::Format format = opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied;
  // invalidate() leaves a null picture whose size never matches, so the next call redraws.
  if (picture_.size() != pixels || picture_.devicePixelRatio() != ratio || key_ != key ||
      picture_.format() != format) {
    picture_ = QImage(pixels, format);
    picture_.setDevicePixelRatio(ratio);
    // A new QImage's contents are undefined, so it is filled before drawing.
    picture_.fill(opaque ? Qt::black : Qt::transparent);
    if (inBands) {
      paintImageInBands(picture_, draw);
    } else {
      QPainter canvas(&picture_);
      draw(canvas);
    }
    key_ = key;
  }
  // The source rectangle is the part scaled into picture pixels: part (10,20) size 30x40 at ratio
  // 2 reads (20,40) size 60x80.
  const QRect part = dirty & widget.rect();
  if (part.isEmpty()) return;
  drawImageOnPaintingThread(painter, QRectF(part), picture_,
                            QRectF(QPointF(part.topLeft()) * ratio, QSizeF(part.size()) * ratio));
}
