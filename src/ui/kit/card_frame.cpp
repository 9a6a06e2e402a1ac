#include "ui/kit/card_frame.h"

#include <QEvent>
#include <QMoveEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QtMath>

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

void paintCardFill(QPainter &painter, const QRectF &card, const QRectF &area) {
  // The theme's gradient is laid out in the bounding box of the shape it
  // fills. Stretched over the whole card by the brush's transform (the
  // stretch that box mode applies), a part of it gets the card's own pixels.
  const QLinearGradient &theme = TarnTheme::backgroundGradient();
  QLinearGradient unit(theme.start(), theme.finalStop());
  unit.setStops(theme.stops());
  unit.setSpread(theme.spread());
  QBrush across(unit);
  across.setTransform(QTransform(card.width(), 0, 0, card.height(), card.x(), card.y()));
  painter.fillRect(area, TarnTheme::textBackground());
  painter.fillRect(area, across);
}

QRect cardFillArea(const QRect &card) {
  const int corner = qCeil(kCardCornerRadius);
  return card.adjusted(corner, corner, -corner, -corner);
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
  takeNewBodyKey();
}

void CardFrame::takeNewBodyKey() {
  // One count for every card, so no two bodies ever share a key.
  static quint64 lastKey = 0;
  bodyKey_ = ++lastKey;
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
  takeNewBodyKey();
  updateShadow(QRect(pos(), event->oldSize()));
  updateShadow(geometry());
}

bool CardFrame::hasOpaqueBody() {
  return TarnTheme::textBackground().alpha() == 255;
}

void CardFrame::paintEvent(QPaintEvent *event) {
  // Painted where asked rather than kept as a picture: a card's picture
  // would hold hundreds of kilobytes for as long as its page is shown. Most
  // repaints lie under a label that changed, inside the plain fill, which
  // costs two rectangle fills; only the rim needs the rounded shape and the
  // outline.
  QPainter painter(this);
  const QRectF bounds = rect();
  const QRect fill = cardFillArea(rect());
  paintInBands(painter, event->region() & fill, [&] { paintCardFill(painter, bounds, fill); });
  const QRegion rim = event->region() - fill;
  if (rim.isEmpty()) return;
  painter.setRenderHint(QPainter::Antialiasing);
  paintInBands(painter, rim, [&] {
    paintCardBackground(painter, bounds);
    paintCardOutline(painter, bounds);
  });
}

void CardFrame::changeEvent(QEvent *event) {
  QFrame::changeEvent(event);
  if (changesLook(event)) takeNewBodyKey();
}
