/*
 * Draws a card as a 12-pixel rounded rectangle: the Base colour, the background gradient over it,
 * then a 1-pixel accentSoft outline. cardShape is also used by the shadow effect, so the shadow's
 * silhouette matches the card.
 */
#include "ui/main/card_frame.h"

#include <QPainter>

#include "ui/main/card_shadow_effect.h"
#include "ui/main/theme.h"

namespace {
constexpr qreal kCornerRadius = 12.0;
}

QPainterPath cardShape(const QRectF &rect) {
  QPainterPath path;
  path.addRoundedRect(rect, kCornerRadius, kCornerRadius);
  return path;
}

void paintCardBackground(QPainter &painter, const QRectF &rect) {
  const QPainterPath shape = cardShape(rect);
  // The gradient is mostly translucent, so the opaque Base fill beneath it gives the card its
  // colour in both light and dark palettes.
  painter.fillPath(shape, TarnTheme::textBackground());
  painter.fillPath(shape, TarnTheme::backgroundGradient());
}

void paintCardOutline(QPainter &painter, const QRectF &rect) {
  painter.save();
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(TarnTheme::accentSoft(), 1.0));
  // Pulling the rect in by half a pixel centres the 1-pixel pen on pixel centres, so the edge line
  // is not cut off; save/restore keep the caller's pen and brush.
  painter.drawPath(cardShape(rect.adjusted(0.5, 0.5, -0.5, -0.5)));
  painter.restore();
}

CardFrame::CardFrame(int padding, Shadow shadow, QWidget *parent) : QFrame(parent) {
  setContentsMargins(padding, padding, padding, padding);
  // A card is as tall as its content; extra room in a column stays below it.
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
  // Only the soft style gets an effect, parented to the frame, which setGraphicsEffect also makes
  // its owner.
  if (shadow == Shadow::Soft) {
    QColor color = TarnTheme::ink();
    color.setAlphaF(0.08f);
    setGraphicsEffect(new CardShadowEffect(color, 10.0, QPointF(0.0, 4.0), this));
  }
}

void CardFrame::paintEvent(QPaintEvent *) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF bounds = rect();
  paintCardBackground(painter, bounds);
  paintCardOutline(painter, bounds);
}
