/*
 * Paints the badge in three layers over a fixed 38-pixel square: an ink disc, a gradient ring
 * inset within it, and a centred symbol in the same gradient. The cyan glow is a drop-shadow
 * effect that the constructor sets once.
 */
#include "ui/main/app_badge.h"

#include <QGraphicsDropShadowEffect>
#include <QPainter>

#include "ui/main/symbol_icon.h"
#include "ui/main/theme.h"

namespace {
constexpr int kSide = 38;
constexpr qreal kRingInset = 3.0;
constexpr qreal kRingWidth = 2.5;
constexpr int kSymbolSize = 15;
} // namespace

AppBadge::AppBadge(QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("page.badge"));
  setFixedSize(kSide, kSide);
  // Not something a screen reader should announce.
  setAccessibleName(QString());
  setFocusPolicy(Qt::NoFocus);
  // A zero offset spreads the shadow evenly on every side, so it reads as a glow and not as a cast
  // shadow; the widget owns the effect.
  auto *glow = new QGraphicsDropShadowEffect(this);
  QColor cyan = TarnTheme::cyan();
  cyan.setAlphaF(0.28f);
  glow->setColor(cyan);
  glow->setBlurRadius(8.0);
  glow->setOffset(0.0, 0.0);
  setGraphicsEffect(glow);
}

void AppBadge::paintEvent(QPaintEvent *) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF disc(0, 0, kSide, kSide);
  painter.setPen(Qt::NoPen);
  painter.setBrush(TarnTheme::ink());
  painter.drawEllipse(disc);

  // The gradient is in object-bounding coordinates, so a brush spreads it
  // over whatever shape it fills.
  const QRectF ring = disc.adjusted(kRingInset, kRingInset, -kRingInset, -kRingInset);
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(QBrush(TarnTheme::badgeGradient()), kRingWidth));
  // The pen straddles its path, so shrinking by half the pen width keeps the whole stroke inside
  // the ring rect: with side 38, inset 3 and width 2.5, the path spans 4.25 to 33.75.
  painter.drawEllipse(
      ring.adjusted(kRingWidth / 2, kRingWidth / 2, -kRingWidth / 2, -kRingWidth / 2));

  // Asking for the symbol at the screen's pixel ratio keeps it sharp; dividing the pixmap size by
  // its ratio gives the logical size used for centring.
  const qreal ratio = devicePixelRatioF();
  const QPixmap symbol = symbolPixmap(QStringLiteral("waveform.path.ecg"), kSymbolSize,
                                      TarnTheme::badgeGradient(), ratio);
  const QSizeF size = QSizeF(symbol.size()) / symbol.devicePixelRatio();
  painter.drawPixmap(QPointF((kSide - size.width()) / 2, (kSide - size.height()) / 2), symbol);
}
