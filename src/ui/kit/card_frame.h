#pragma once

// The chrome every dashboard panel wears: padding around its content, the
// card background, a thin accent outline and a soft navy shadow.

#include <QFrame>
#include <QPainterPath>
#include <QRegion>

class QPainter;

// The radius of a card's rounded corners, in points.
inline constexpr qreal kCardCornerRadius = 12.0;
// The card's shape: a rounded rectangle with that radius.
QPainterPath cardShape(const QRectF &rect);
// The card background: the text-background fill with the background gradient
// laid over it, in the card's shape, over `area` of the card at `rect`. Its
// pixels come from their place on the card alone (exact_gradient.h): painted
// a part at a time or whole, a card shows the same pixels.
void paintCardBackground(QPainter &painter, const QRect &rect, const QRegion &area);
void paintCardBackground(QPainter &painter, const QRect &rect);
// The 1-point accentSoft outline, kept inside `rect`.
void paintCardOutline(QPainter &painter, const QRectF &rect);
// The part of the body of a card at `card` that is a plain fill: away from
// the rounded corners and the outline.
QRect cardFillArea(const QRect &card);
// The background of the card at `card` over `area`, a part of its fill area:
// the same pixels paintCardBackground gives there.
void paintCardFill(QPainter &painter, const QRect &card, const QRegion &area);
// What the bodies of the cards shown inside `holder` hide of `under`, a
// widget that lies beneath them, in `under`'s coordinates: each card's fill
// area where it can be seen. Empty unless the bodies are opaque. Whatever
// repaints a part of `under` repaints the cards over it in the same pass, so
// `under` need not paint there.
QRegion cardBodiesOver(const QWidget &holder, const QWidget &under);

class CardFrame : public QFrame {
  Q_OBJECT
public:
  enum class Shadow { None, Soft };

  explicit CardFrame(int padding = 14, Shadow shadow = Shadow::Soft, QWidget *parent = nullptr);

  // The nearest CardShadowHost around it paints the shadow (card_shadow.h).
  bool hasShadow() const { return shadow_ == Shadow::Soft; }
  // What the body (background and outline) looks like: a new key whenever
  // the card's size or look changes, unique among all cards.
  quint64 bodyKey() const { return bodyKey_; }
  // Whether the body covers every pixel away from the rounded corners and
  // the outline (it does unless the palette's text background is
  // translucent).
  static bool hasOpaqueBody();

protected:
  void paintEvent(QPaintEvent *event) override;
  void changeEvent(QEvent *event) override;
  void moveEvent(QMoveEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;

private:
  // Asks the shadow host to repaint the shadow of a card at `bounds`, given in
  // the parent's coordinates.
  void updateShadow(const QRect &bounds);

  void takeNewBodyKey();

  Shadow shadow_;
  quint64 bodyKey_ = 0;
};
