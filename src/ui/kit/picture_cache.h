#pragma once

// A widget's drawing kept as an image at the widget's pixel size and made
// again only when what it shows changes. Qt's raster engine hands every large
// gradient, translucent or antialiased fill to worker threads, and on a busy
// machine the hand-offs cost more than the drawing; copying a kept image is
// one blend on the painting thread.

#include <QImage>
#include <QPointF>
#include <QRect>
#include <functional>

class QPainter;
class QRectF;
class QRegion;
class QWidget;

// Copies `source` (in `image`'s pixels) onto `target` on the painting thread.
// Under a clip of more than one rectangle (a repaint of several changed
// widgets, or of a widget less the opaque widgets over it) the raster engine
// hands copies to its worker threads, and waking them costs more than the
// copy; the copy is made one rectangle of the repainted region at a time, in
// bands of a few dozen rows.
void drawImageOnPaintingThread(QPainter &painter, const QRectF &target, const QImage &image,
                               const QRectF &source);
// The whole image with its top-left corner at `topLeft`.
void drawImageOnPaintingThread(QPainter &painter, const QPointF &topLeft, const QImage &image);

// Calls `paint` once for each band of a few dozen rows of `area`, with
// `painter` clipped to the band. The raster engine hands a fill of more rows
// (a gradient, a translucent colour) to its worker threads, which on a busy
// machine costs more than the fill; painted a band at a time, a large fill
// stays on the painting thread without keeping a picture of it.
void paintInBands(QPainter &painter, const QRegion &area, const std::function<void()> &paint);
// Calls `paint` once for each band of a few dozen rows of `image`, with a
// painter of its own that can touch that band alone, for the same reason. A
// style that sets a clip of its own replaces a painter's clip and would then
// paint its translucent lines once for every band; the band holds whatever
// clip the drawing sets, so every pixel is painted as in one pass (but for
// antialiased edges, whose coverage may come out a level apart).
void paintImageInBands(QImage &image, const std::function<void(QPainter &)> &paint);

// Copies every pixel of `from` into `into`, which keeps its buffer when it
// already has `from`'s size and format. A kept drawing that starts each
// change from a copy of a base layer reuses one buffer: a fresh copy of a
// large image is a fresh mapping of memory, and the kernel's work to hand it
// out and take it back costs more than the drawing.
void copyPixels(const QImage &from, QImage &into);

class PictureCache {
public:
  // Copies the part of the picture under `dirty` (widget coordinates) with
  // `painter`. The picture is drawn anew with `draw` (on a transparent canvas
  // in widget coordinates) when `key` differs from the last one, or the
  // widget's size or pixel ratio changed. An `opaque` drawing (one that covers
  // every pixel with opaque paint) is kept without an alpha channel, and a
  // copy of it onto the window is a plain copy of rows rather than a blend.
  // A drawing `inBands` is made by paintImageInBands.
  void paint(QPainter &painter, const QWidget &widget, const QRect &dirty, quint64 key,
             const std::function<void(QPainter &)> &draw, bool opaque = false,
             bool inBands = false);
  // The next paint draws the picture anew (after a palette or style change).
  void invalidate() { picture_ = QImage(); }

private:
  QImage picture_;
  quint64 key_ = 0;
};
