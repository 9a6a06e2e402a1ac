#include "ui/kit/card_underlay.h"

#include <QPainter>
#include <QStackedWidget>

#include "ui/kit/card_frame.h"
#include "ui/kit/label_slot.h"

namespace {

// Widgets that paint nothing of their own, so the card shows through them.
bool paintsNothing(const QWidget *widget) {
  const QMetaObject *type = widget->metaObject();
  const bool plain = type == &QWidget::staticMetaObject || type == &LabelSlot::staticMetaObject ||
                     (type == &QStackedWidget::staticMetaObject &&
                      static_cast<const QStackedWidget *>(widget)->frameShape() == QFrame::NoFrame);
  return plain && !widget->autoFillBackground() &&
         !widget->testAttribute(Qt::WA_StyledBackground) && !widget->isWindow();
}

// The card under `widget` when every widget between them paints nothing and
// the card's body is opaque all over the widget (away from the rounded
// corners and the outline), else null. It is asked on every resize, so it
// looks at the card's place and palette, never at its drawn body.
const CardFrame *opaqueCardBehind(const QWidget *widget) {
  for (const QWidget *up = widget->parentWidget(); up; up = up->parentWidget()) {
    if (const auto *card = qobject_cast<const CardFrame *>(up)) {
      const QRect place(widget->mapTo(card, QPoint(0, 0)), widget->size());
      if (!CardFrame::hasOpaqueBody() || !cardFillArea(card->rect()).contains(place))
        return nullptr;
      return card;
    }
    if (!paintsNothing(up)) return nullptr;
  }
  return nullptr;
}

QImage::Format drawingFormat(const CardFrame *card) {
  return card ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied;
}

QSize pixelSize(const QWidget &widget) {
  return (QSizeF(widget.size()) * widget.devicePixelRatioF()).toSize();
}

} // namespace

void CardUnderlay::attach(QWidget &widget) {
  card_ = opaqueCardBehind(&widget);
  widget.setAttribute(Qt::WA_OpaquePaintEvent, card_ != nullptr);
}

void CardUnderlay::paint(QPainter &painter, const QWidget &widget, const QRect &rect) const {
  if (!card_) return;
  // The widget lies inside the corners' margin, where the body is the plain
  // fill: painted straight, with the card's coordinates.
  const QPoint offset = widget.mapTo(card_.data(), QPoint(0, 0));
  painter.save();
  painter.translate(-offset);
  paintCardFill(painter, card_->rect(), rect.translated(offset));
  painter.restore();
}

CardUnderlay::Key CardUnderlay::key(const QWidget &widget) const {
  if (!card_) return {};
  return {card_->bodyKey(), widget.mapTo(card_.data(), QPoint(0, 0))};
}

QImage CardUnderlay::startDrawing(const QWidget &widget) const {
  QImage drawing(pixelSize(widget), drawingFormat(card_));
  drawing.setDevicePixelRatio(widget.devicePixelRatioF());
  drawing.fill(Qt::transparent);
  QPainter canvas(&drawing);
  paint(canvas, widget, widget.rect());
  return drawing;
}

bool CardUnderlay::drawingFits(const QImage &drawing, const QWidget &widget,
                               const Key &madeOver) const {
  return drawing.size() == pixelSize(widget) &&
         drawing.devicePixelRatio() == widget.devicePixelRatioF() &&
         drawing.format() == drawingFormat(card_) && madeOver == key(widget);
}
