#pragma once

// The soft shadow under a card. A card's silhouette is always its rounded
// rectangle, so the blurred shadow is made once per card size and reused;
// only the card's own pixmap is redrawn, and no blur runs on a plain repaint
// (the stock drop-shadow effect blurs the whole card on every paint).

#include <QGraphicsEffect>
#include <QImage>

class CardShadowEffect : public QGraphicsEffect {
  Q_OBJECT
public:
  CardShadowEffect(const QColor &color, qreal blurRadius, const QPointF &offset,
                   QObject *parent = nullptr);

  QRectF boundingRectFor(const QRectF &rect) const override;

protected:
  void draw(QPainter *painter) override;

private:
  int margin() const;
  void rebuild(const QSize &size);

  QColor color_;
  qreal blurRadius_;
  QPointF offset_;
  QSize cachedSize_;
  QImage cachedShadow_;
};

// Blurs an 8-bit alpha image in place with three box passes, close to a
// Gaussian of standard deviation blurRadius / 2.
void blurAlpha(QImage &alpha, qreal blurRadius);
