#include "ui/kit/card_frame.h"

#include <QEvent>
#include <QMoveEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QtMath>
#include <algorithm>

#include "ui/kit/card_shadow.h"
#include "ui/kit/exact_gradient.h"
#include "ui/kit/picture_cache.h"
#include "ui/kit/theme.h"

namespace {
// The raster engine keeps a fill of fewer than 96 rows on the calling thread.
constexpr int kRowsPerBand = 64;

// The squares at the card's corners that the rounded shape cuts into.
QRegion cornerSquares(const QRect &card) {
  const int corner = qCeil(kCardCornerRadius);
  const QSize square(corner, corner);
  QRegion corners;
  corners += QRect(card.topLeft(), square);
  corners += QRect(QPoint(card.right() + 1 - corner, card.top()), square);
  corners += QRect(QPoint(card.left(), card.bottom() + 1 - corner), square);
  corners += QRect(QPoint(card.right() + 1 - corner, card.bottom() + 1 - corner), square);
  return corners & card;
}

} // namespace

QPainterPath cardShape(const QRectF &rect) {
  QPainterPath path;
  path.addRoundedRect(rect, kCardCornerRadius, kCardCornerRadius);
  return path;
}

void paintCardBackground(QPainter &painter, const QRect &rect, const QRegion &area) {
  const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
  // At one device pixel to the unit an opaque body covers every pixel of
  // the card's straight edges between its corners: there it is the plain
  // fill, copied straight, and the shape is filled at the corners only.
  QRegion shaped = area & rect;
  if (CardFrame::hasOpaqueBody() && ratio == 1.0) {
    const QRegion straight = shaped - cornerSquares(rect);
    paintCardFill(painter, rect, straight);
    shaped -= straight;
  }
  // The shape filled with a picture of the body: a texture at whole pixels is
  // copied pixel for pixel, wherever the fill's runs start.
  const QPainterPath shape = cardShape(rect);
  for (const QRect &shown : shaped) {
    for (int top = shown.top(); top <= shown.bottom(); top += kRowsPerBand) {
      const QRect part(shown.left(), top, shown.width(),
                       std::min(kRowsPerBand, shown.bottom() + 1 - top));
      QBrush body(ExactGradient::image(rect, TarnTheme::textBackground(),
                                       TarnTheme::backgroundGradient(), part, ratio));
      body.setTransform(QTransform::fromTranslate(part.x(), part.y()));
      painter.save();
      painter.setClipRect(part, Qt::IntersectClip);
      painter.fillPath(shape, body);
      painter.restore();
    }
  }
}

void paintCardBackground(QPainter &painter, const QRect &rect) {
  paintCardBackground(painter, rect, rect);
}

void paintCardFill(QPainter &painter, const QRect &card, const QRegion &area) {
  ExactGradient::paint(painter, card, TarnTheme::textBackground(), TarnTheme::backgroundGradient(),
                       area);
}

QRect cardFillArea(const QRect &card) {
  const int corner = qCeil(kCardCornerRadius);
  return card.adjusted(corner, corner, -corner, -corner);
}

QRegion cardBodiesOver(const QWidget &holder, const QWidget &under) {
  QRegion hidden;
  if (!CardFrame::hasOpaqueBody() || !holder.isVisible()) return hidden;
  const QWidget *window = under.window();
  const QPoint origin = under.mapTo(window, QPoint(0, 0));
  for (const CardFrame *card : holder.findChildren<const CardFrame *>()) {
    if (!card->isVisible()) continue;
    const QRegion seen = card->visibleRegion() & cardFillArea(card->rect());
    if (!seen.isEmpty()) hidden += seen.translated(card->mapTo(window, QPoint(0, 0)) - origin);
  }
  return hidden;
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
  // costs one look-up a pixel; only the rim needs the rounded shape and the
  // outline.
  QPainter painter(this);
  const QRect fill = cardFillArea(rect());
  paintCardFill(painter, rect(), event->region() & fill);
  const QRegion rim = event->region() - fill;
  if (rim.isEmpty()) return;
  painter.setRenderHint(QPainter::Antialiasing);
  paintCardBackground(painter, rect(), rim);
  paintInBands(painter, rim, [&] { paintCardOutline(painter, rect()); });
}

void CardFrame::changeEvent(QEvent *event) {
  QFrame::changeEvent(event);
  if (changesLook(event)) takeNewBodyKey();
}
