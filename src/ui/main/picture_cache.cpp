#include "ui/main/picture_cache.h"

#include <QPainter>
#include <QWidget>

void PictureCache::paint(QPainter &painter, const QWidget &widget, const QRect &dirty, quint64 key,
                         const std::function<void(QPainter &)> &draw) {
  const qreal ratio = widget.devicePixelRatioF();
  const QSize pixels = (QSizeF(widget.size()) * ratio).toSize();
  if (pixels.isEmpty()) return;
  if (picture_.size() != pixels || picture_.devicePixelRatio() != ratio || key_ != key) {
    picture_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    picture_.setDevicePixelRatio(ratio);
    picture_.fill(Qt::transparent);
    QPainter canvas(&picture_);
    draw(canvas);
    key_ = key;
  }
  const QRect part = dirty & widget.rect();
  if (part.isEmpty()) return;
  painter.drawImage(QRectF(part), picture_,
                    QRectF(QPointF(part.topLeft()) * ratio, QSizeF(part.size()) * ratio));
}
