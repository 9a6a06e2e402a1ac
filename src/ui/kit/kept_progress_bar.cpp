/*
 * Paints a progress bar through a kept image whenever the underlay has a card, and straight
 * through the style otherwise. stateKey hashes what the style reads. The image is remade by
 * drawBar only when that hash or the underlay's key changes, or when the underlay says the image
 * no longer fits. Otherwise only the dirty part is copied out of it. showEvent and resizeEvent
 * attach the underlay again; a look-changing change and hideEvent discard the image.
 */
#include "ui/kit/kept_progress_bar.h"

#include <QEvent>
#include <QHash>
#include <QPaintEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionProgressBar>

#include "ui/kit/picture_cache.h"
#include "ui/kit/theme.h"

KeptProgressBar::KeptProgressBar(QWidget *parent) : QProgressBar(parent) {}

// Everything the style reads to draw the bar.
quint64 KeptProgressBar::stateKey() const {
  return qHashMulti(0, minimum(), maximum(), value(), int(orientation()), invertedAppearance(),
                    int(textDirection()), int(layoutDirection()), isTextVisible(), text(),
                    int(alignment()), isEnabled(), isActiveWindow(), palette().cacheKey());
}

void KeptProgressBar::drawBar(QPainter &painter) {
  QStyleOptionProgressBar option;
  initStyleOption(&option);
  style()->drawControl(QStyle::CE_ProgressBar, &option, &painter, this);
  // Counts every drawing by the style, on the kept path and on the direct one.
  ++drawCount_;
}

void KeptProgressBar::paintEvent(QPaintEvent *event) {
  QPainter painter(this);
  if (!underlay_.card()) {
    drawBar(painter);
    return;
  }
  const quint64 key = stateKey();
  if (key != drawnKey_ || !underlay_.drawingFits(drawing_, *this, drawnOver_)) {
    drawing_ = underlay_.startDrawing(*this);
    QPainter canvas(&drawing_);
    drawBar(canvas);
    drawnKey_ = key;
    // The underlay's key at drawing time, so a change in the body under the bar forces a new
    // drawing.
    drawnOver_ = underlay_.key(*this);
  }
  // Source pixels scale with the image's ratio: at ratio 2, a dirty 10×4 rect at (5,3) copies the
  // image's 20×8 block from (10,6).
  const QRect part = event->rect() & rect();
  const qreal ratio = drawing_.devicePixelRatio();
  drawImageOnPaintingThread(painter, QRectF(part), drawing_,
                            QRectF(QPointF(part.topLeft()) * ratio, QSizeF(part.size()) * ratio));
}

void KeptProgressBar::changeEvent(QEvent *event) {
  QProgressBar::changeEvent(event);
  if (changesLook(event)) drawing_ = QImage();
}

void KeptProgressBar::showEvent(QShowEvent *event) {
  QProgressBar::showEvent(event);
  underlay_.attach(*this);
}

void KeptProgressBar::resizeEvent(QResizeEvent *event) {
  QProgressBar::resizeEvent(event);
  underlay_.attach(*this);
}

// Out of view it keeps no drawing.
void KeptProgressBar::hideEvent(QHideEvent *event) {
  QProgressBar::hideEvent(event);
  drawing_ = QImage();
}
