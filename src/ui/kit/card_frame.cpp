#include "ui/kit/card_frame.h"

#include <QEvent>
#include <QMoveEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>

#include "ui/kit/card_shadow.h"
#include "ui/kit/picture_cache.h"
#include "ui/kit/theme.h"

QPainterPath cardShape(const QRectF &rect) {
  QPainterPath path;
  path.addRoundedRect(rect, kCardCornerRadius, kCardCornerRadius);
  return path;
}

void paintCardBackground(QPainter &painter, const QRectF &rect) {
  const QPainterPath shape = cardShape(rect);
  painter.fillPath(shape, TarnTheme::textBackground());
  painter.fillPath(shape, TarnTheme::backgroundGradient());
}

void paintCardOutline(QPainter &painter, const QRectF &rect) {
  painter.save();
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(TarnTheme::accentSoft(), 1.0));
  painter.drawPath(cardShape(rect.adjusted(0.5, 0.5, -0.5, -0.5)));
  painter.restore();
}

CardFrame::CardFrame(int padding, Shadow shadow, QWidget *parent)
    : QFrame(parent), shadow_(shadow) {
  setContentsMargins(padding, padding, padding, padding);
  // A card is as tall as its content at its width: a cap at the size hint
  // would cut wrapped text once the card is narrower than the hint assumes.
  // Rows and columns place cards at their top, so extra room stays below.
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void CardFrame::updateShadow(const QRect &bounds) {
  if (!hasShadow() || !parentWidget()) return;
  for (QWidget *up = parentWidget(); up; up = up->parentWidget()) {
    if (auto *host = qobject_cast<CardShadowHost *>(up)) {
      const QPoint origin = parentWidget()->mapTo(host, QPoint(0, 0));
      host->update(CardShadow::shadowRect(bounds.translated(origin)));
      return;
    }
  }
}

void CardFrame::moveEvent(QMoveEvent *event) {
  QFrame::moveEvent(event);
  updateShadow(QRect(event->oldPos(), size()));
  updateShadow(geometry());
}

void CardFrame::resizeEvent(QResizeEvent *event) {
  QFrame::resizeEvent(event);
  updateShadow(QRect(pos(), event->oldSize()));
  updateShadow(geometry());
}

const QImage &CardFrame::body() const {
  const qreal ratio = devicePixelRatioF();
  const QSize pixels = (QSizeF(size()) * ratio).toSize();
  if (body_.size() != pixels || body_.devicePixelRatio() != ratio) {
    body_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    body_.setDevicePixelRatio(ratio);
    body_.fill(Qt::transparent);
    QPainter canvas(&body_);
    canvas.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = rect();
    paintCardBackground(canvas, bounds);
    paintCardOutline(canvas, bounds);
  }
  return body_;
}

bool CardFrame::hasOpaqueBody() {
  return TarnTheme::textBackground().alpha() == 255;
}

void CardFrame::paintEvent(QPaintEvent *event) {
  const QImage &picture = body();
  const qreal ratio = picture.devicePixelRatio();
  QPainter painter(this);
  const QRect dirty = event->rect() & rect();
  drawImageOnPaintingThread(painter, QRectF(dirty), picture,
                            QRectF(QPointF(dirty.topLeft()) * ratio, QSizeF(dirty.size()) * ratio));
}

void CardFrame::changeEvent(QEvent *event) {
  QFrame::changeEvent(event);
  if (changesLook(event)) body_ = QImage();
}

// A card on a page out of view keeps no picture; showing it paints it anew.
void CardFrame::hideEvent(QHideEvent *event) {
  QFrame::hideEvent(event);
  body_ = QImage();
}
