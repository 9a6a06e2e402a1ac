/*
 * Draws a card's shadow from a cached, blurred image of its rounded silhouette, which is rebuilt
 * only when the card's logical size changes. draw fetches the card's pixmap, calls rebuild when
 * the size differs from cachedSize_, paints the shadow shifted by offset_ and the margin, then
 * paints the card over it. The blur is a separable three-pass box blur on an Alpha8 mask, which is
 * then tinted with the shadow colour.
 */
#include "ui/main/card_shadow_effect.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <vector>

#include "model/values.h"
#include "ui/main/card_frame.h"

namespace {

// One running-sum box pass over a line of `count` samples `stride` apart;
// samples beyond the ends count as transparent.
void boxLine(uchar *line, int count, int stride, int radius, std::vector<int> &scratch) {
  // Copies the line first, because the loop writes results back into it while later outputs still
  // need the original samples.
  scratch.assign(static_cast<std::size_t>(count), 0);
  for (int i = 0; i < count; ++i)
    scratch[static_cast<std::size_t>(i)] = line[i * stride];
  const int width = 2 * radius + 1;
  int sum = 0;
  // Primes the window with samples 0..radius-1; each step then adds sample i+radius before
  // writing, so output i averages i-radius..i+radius. Dividing by the full width even at the ends
  // treats outside samples as zero, so the edges fade.
  for (int i = 0; i < std::min(radius, count); ++i)
    sum += scratch[static_cast<std::size_t>(i)];
  for (int i = 0; i < count; ++i) {
    if (i + radius < count) sum += scratch[static_cast<std::size_t>(i + radius)];
    if (i - radius - 1 >= 0) sum -= scratch[static_cast<std::size_t>(i - radius - 1)];
    line[i * stride] = static_cast<uchar>(sum / width);
  }
}

} // namespace

void blurAlpha(QImage &alpha, qreal blurRadius) {
  Q_ASSERT(alpha.format() == QImage::Format_Alpha8);
  // Three boxes of width w approximate a Gaussian with sigma^2 = 3 (w^2 - 1) / 12.
  const double sigma = blurRadius / 2;
  const int radius = clampToInt(roundHalfAwayToInt64((std::sqrt(4 * sigma * sigma + 1) - 1) / 2));
  // A radius below 1 would average nothing, so the image is left as it is.
  if (radius < 1) return;
  std::vector<int> scratch;
  const int stride = static_cast<int>(alpha.bytesPerLine());
  for (int pass = 0; pass < 3; ++pass) {
    for (int y = 0; y < alpha.height(); ++y)
      boxLine(alpha.scanLine(y), alpha.width(), 1, radius, scratch);
    // Columns are walked through bits() with bytesPerLine as the stride, which includes any row
    // padding.
    uchar *bits = alpha.bits();
    for (int x = 0; x < alpha.width(); ++x)
      boxLine(bits + x, alpha.height(), stride, radius, scratch);
  }
}

CardShadowEffect::CardShadowEffect(const QColor &color, qreal blurRadius, const QPointF &offset,
                                   QObject *parent)
    : QGraphicsEffect(parent), color_(color), blurRadius_(blurRadius), offset_(offset) {}

// Room around the card for the blur to spread into: blurRadius 10 gives 15 pixels on each side.
int CardShadowEffect::margin() const {
  return clampToInt(ceilToInt64(blurRadius_ * 1.5));
}

// Covers the card itself plus the shifted and grown shadow, so a repaint of the effect includes
// both.
QRectF CardShadowEffect::boundingRectFor(const QRectF &rect) const {
  const qreal m = margin();
  return rect.united(rect.translated(offset_).adjusted(-m, -m, m, m));
}

void CardShadowEffect::rebuild(const QSize &size) {
  const int m = margin();
  // The mask is grown by the margin on every side, with the card shape placed at (m, m), so the
  // blur has room to spread.
  QImage mask(size + QSize(2 * m, 2 * m), QImage::Format_Alpha8);
  mask.fill(0);
  {
    QPainter painter(&mask);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(cardShape(QRectF(m, m, size.width(), size.height())), Qt::black);
  }
  blurAlpha(mask, blurRadius_);

  cachedShadow_ = QImage(mask.size(), QImage::Format_ARGB32_Premultiplied);
  cachedShadow_.fill(Qt::transparent);
  QPainter painter(&cachedShadow_);
  painter.drawImage(0, 0, mask);
  // SourceIn keeps the mask's alpha and replaces its colour with color_, whose own alpha (0.08 for
  // cards) scales the result.
  painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
  painter.fillRect(cachedShadow_.rect(), color_);
  cachedSize_ = size;
}

void CardShadowEffect::draw(QPainter *painter) {
  QPoint offset;
  const QPixmap card = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
  // No source pixmap means nothing to draw, so neither the shadow nor the card is painted.
  if (card.isNull()) return;
  const QSize size = card.deviceIndependentSize().toSize();
  if (size != cachedSize_) rebuild(size);
  const qreal m = margin();
  // The shadow image's top-left lies one margin up and left of the card, moved by the shadow
  // offset.
  painter->drawImage(QPointF(offset) + offset_ - QPointF(m, m), cachedShadow_);
  painter->drawPixmap(offset, card);
}
