#pragma once

// The soft shadow under a card, drawn without a graphics effect. A graphics
// effect makes the toolkit render the whole card off-screen on every update
// of anything inside it; instead, the widget that holds the cards paints each
// card's shadow from a blurred image made once per card size, and a card only
// asks its holder to repaint the shadow's margins when it moves or resizes.

#include <QColor>
#include <QImage>
#include <QRect>
#include <QWidget>

class CardFrame;
class QPainter;

namespace CardShadow {
// ink at opacity 0.08, blur radius 10, offset 0 across and 4 down.
QColor color();
inline constexpr qreal blurRadius = 10.0;
inline constexpr QPointF offset{0.0, 4.0};
// How far the blur reaches past the card's edges.
int margin();
// Where the shadow of a card at `card` (in any one coordinate system) lies.
QRect shadowRect(const QRect &card);
// The blurred shadow of a card of this size, shadowRect(QRect({0,0}, size))
// large, drawn in full.
QImage drawImage(const QSize &size);
// Paints the part `area` of the shadow of a card of `cardSize` whose shadow
// rectangle starts at `origin` (both in the painter's coordinates), with the
// same pixels as drawImage(cardSize) would give. Away from its corners a
// shadow is the same along each edge, so what is kept is a small image per
// size class whose edges are copied along the long sides.
void paint(QPainter &painter, const QSize &cardSize, const QPoint &origin, const QRect &area);
} // namespace CardShadow

// Blurs an 8-bit alpha image in place with three box passes, close to a
// Gaussian of standard deviation blurRadius / 2.
void blurAlpha(QImage &alpha, qreal blurRadius);
// The radius of each of those box passes; each reaches that far.
int boxRadius(qreal blurRadius);

// A plain container that paints the shadows of the shadowed cards inside it
// (at any depth) under them. Everything between it and the cards must leave
// its background unpainted.
class CardShadowHost : public QWidget {
  Q_OBJECT
public:
  explicit CardShadowHost(QWidget *parent = nullptr);

protected:
  void paintEvent(QPaintEvent *event) override;
};
