/*
 * Paints a fixed 38-pixel badge, a dark disc with a gradient ring and a centred symbol, through
 * the cached picture_, which a look change invalidates. Its cyan glow reaches past the widget's
 * fixed size, so it is built once as an image and drawn by whatever painter and badge rectangle
 * the caller passes to paintGlow. Also builds the "v"-prefixed version text.
 */
#include "ui/kit/app_badge.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPaintEvent>
#include <QPainter>

#include "model/values.h"
#include "ui/kit/card_shadow.h"
#include "ui/kit/symbol_icon.h"
#include "ui/kit/theme.h"

namespace {
constexpr int kSide = 38;
constexpr qreal kRingInset = 3.0;
constexpr qreal kRingWidth = 2.5;
constexpr int kSymbolSize = 15;
constexpr qreal kGlowBlur = 8.0;

// Room for the blur to fade out: ceil(8.0 * 1.5) gives 12 pixels.
int glowMargin() {
  return clampToInt(ceilToInt64(kGlowBlur * 1.5));
}

// The disc blurred and tinted cyan at opacity 0.28, glowMargin() wider
// than the badge on every side.
QImage makeGlow() {
  const int m = glowMargin();
  // 38 + 2 * 12 = 62 pixels square, with the disc drawn at (12, 12).
  QImage mask(QSize(kSide + 2 * m, kSide + 2 * m), QImage::Format_Alpha8);
  mask.fill(0);
  {
    QPainter painter(&mask);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    painter.drawEllipse(QRectF(m, m, kSide, kSide));
  }
  blurAlpha(mask, kGlowBlur);
  QImage glow(mask.size(), QImage::Format_ARGB32_Premultiplied);
  glow.fill(Qt::transparent);
  QPainter painter(&glow);
  painter.drawImage(0, 0, mask);
  // SourceIn keeps the mask's coverage and paints it cyan, so each pixel's alpha is the mask's
  // times 0.28.
  painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
  QColor cyan = TarnTheme::cyan();
  cyan.setAlphaF(0.28f);
  painter.fillRect(glow.rect(), cyan);
  return glow;
}
} // namespace

AppBadge::AppBadge(QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("page.badge"));
  setFixedSize(kSide, kSide);
  // Not something a screen reader should announce.
  setAccessibleName(QString());
  setFocusPolicy(Qt::NoFocus);
}

void AppBadge::paintGlow(QPainter &painter, const QRect &badge) {
  // Built on the first call and kept for the process.
  static const QImage glow = makeGlow();
  const int m = glowMargin();
  // Shifted up and left by the margin so the disc inside the glow sits under the badge.
  painter.drawImage(badge.topLeft() - QPoint(m, m), glow);
}

void AppBadge::paintEvent(QPaintEvent *event) {
  QPainter painter(this);
  picture_.paint(painter, *this, event->rect(), 0, [this](QPainter &canvas) {
    canvas.setRenderHint(QPainter::Antialiasing);
    const QRectF disc(0, 0, kSide, kSide);
    canvas.setPen(Qt::NoPen);
    canvas.setBrush(TarnTheme::ink());
    canvas.drawEllipse(disc);

    // The gradient is in object-bounding coordinates, so a brush spreads it
    // over whatever shape it fills.
    const QRectF ring = disc.adjusted(kRingInset, kRingInset, -kRingInset, -kRingInset);
    canvas.setBrush(Qt::NoBrush);
    canvas.setPen(QPen(QBrush(TarnTheme::badgeGradient()), kRingWidth));
    // A pen straddles its path, so shrinking by half the width puts the stroke's outer edge on
    // ring, 3 pixels inside the disc's edge.
    canvas.drawEllipse(
        ring.adjusted(kRingWidth / 2, kRingWidth / 2, -kRingWidth / 2, -kRingWidth / 2));

    const qreal ratio = devicePixelRatioF();
    const QPixmap symbol = symbolPixmap(QStringLiteral("waveform.path.ecg"), kSymbolSize,
                                        TarnTheme::badgeGradient(), ratio);
    // Logical size: a 30-pixel pixmap at ratio 2 is 15 wide, so it is placed at (38 - 15) / 2 =
    // 11.5.
    const QSizeF size = QSizeF(symbol.size()) / symbol.devicePixelRatio();
    canvas.drawPixmap(QPointF((kSide - size.width()) / 2, (kSide - size.height()) / 2), symbol);
  });
}

void AppBadge::changeEvent(QEvent *event) {
  QWidget::changeEvent(event);
  // Dropping the cache makes the next paint redraw with the current theme.
  if (changesLook(event)) picture_.invalidate();
}

QString versionBadgeText() {
  const QString version = QCoreApplication::applicationVersion();
  // An empty application version falls back to the build's TARNWICK_VERSION.
  return QStringLiteral("v") + (version.isEmpty() ? QStringLiteral(TARNWICK_VERSION) : version);
}
