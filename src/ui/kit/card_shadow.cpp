#include "ui/kit/card_shadow.h"

#include <QHash>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <vector>

#include "model/values.h"
#include "ui/kit/card_frame.h"
#include "ui/kit/picture_cache.h"
#include "ui/kit/theme.h"

namespace {

// One running-sum box pass over a line of `count` samples `stride` apart;
// samples beyond the ends count as transparent.
void boxLine(uchar *line, int count, int stride, int radius, std::vector<int> &scratch) {
  scratch.assign(static_cast<std::size_t>(count), 0);
  for (int i = 0; i < count; ++i)
    scratch[static_cast<std::size_t>(i)] = line[i * stride];
  const int width = 2 * radius + 1;
  int sum = 0;
  for (int i = 0; i < std::min(radius, count); ++i)
    sum += scratch[static_cast<std::size_t>(i)];
  for (int i = 0; i < count; ++i) {
    if (i + radius < count) sum += scratch[static_cast<std::size_t>(i + radius)];
    if (i - radius - 1 >= 0) sum -= scratch[static_cast<std::size_t>(i - radius - 1)];
    line[i * stride] = static_cast<uchar>(sum / width);
  }
}

QImage makeShadow(const QSize &size) {
  const int m = CardShadow::margin();
  QImage mask(size + QSize(2 * m, 2 * m), QImage::Format_Alpha8);
  mask.fill(0);
  {
    QPainter painter(&mask);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(cardShape(QRectF(m, m, size.width(), size.height())), Qt::black);
  }
  blurAlpha(mask, CardShadow::blurRadius);
  QImage shadow(mask.size(), QImage::Format_ARGB32_Premultiplied);
  shadow.fill(Qt::transparent);
  QPainter painter(&shadow);
  painter.drawImage(0, 0, mask);
  painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
  painter.fillRect(shadow.rect(), CardShadow::color());
  return shadow;
}

} // namespace

void blurAlpha(QImage &alpha, qreal blurRadius) {
  Q_ASSERT(alpha.format() == QImage::Format_Alpha8);
  // Three boxes of width w approximate a Gaussian with sigma^2 = 3 (w^2 - 1) / 12.
  const double sigma = blurRadius / 2;
  const int radius = clampToInt(roundHalfAwayToInt64((std::sqrt(4 * sigma * sigma + 1) - 1) / 2));
  if (radius < 1) return;
  std::vector<int> scratch;
  const int stride = static_cast<int>(alpha.bytesPerLine());
  for (int pass = 0; pass < 3; ++pass) {
    for (int y = 0; y < alpha.height(); ++y)
      boxLine(alpha.scanLine(y), alpha.width(), 1, radius, scratch);
    uchar *bits = alpha.bits();
    for (int x = 0; x < alpha.width(); ++x)
      boxLine(bits + x, alpha.height(), stride, radius, scratch);
  }
}

namespace CardShadow {

QColor color() {
  QColor color = TarnTheme::ink();
  color.setAlphaF(0.08f);
  return color;
}

int margin() {
  return clampToInt(ceilToInt64(blurRadius * 1.5));
}

QRect shadowRect(const QRect &card) {
  const int m = margin();
  return card.translated(offset.toPoint()).adjusted(-m, -m, m, m);
}

const QImage &imageFor(const QSize &size) {
  // Cards come in a handful of sizes; a window resize makes new ones, so the
  // cache starts over once it has grown past any one layout's needs.
  static QHash<quint64, QImage> cache;
  const quint64 key = (quint64(quint32(size.width())) << 32) | quint32(size.height());
  auto found = cache.constFind(key);
  if (found != cache.constEnd()) return *found;
  if (cache.size() >= 64) cache.clear();
  return *cache.insert(key, makeShadow(size));
}

} // namespace CardShadow

namespace {

// The cards under `parent` in the order findChildren gives them, without
// entering hidden widgets: nothing under one shows, and this runs on every
// repaint of anything inside the host, which may hold whole hidden pages.
void collectShownCards(const QWidget *parent, QList<const CardFrame *> &cards) {
  for (const QObject *child : parent->children()) {
    if (!child->isWidgetType()) continue;
    const auto *widget = static_cast<const QWidget *>(child);
    if (widget->isHidden()) continue;
    if (const auto *card = qobject_cast<const CardFrame *>(widget)) cards.append(card);
    collectShownCards(widget, cards);
  }
}

} // namespace

CardShadowHost::CardShadowHost(QWidget *parent) : QWidget(parent) {}

void CardShadowHost::paintEvent(QPaintEvent *event) {
  QPainter painter(this);
  const QRegion &dirty = event->region();
  QList<const CardFrame *> cards;
  collectShownCards(this, cards);
  for (const CardFrame *card : cards) {
    if (!card->hasShadow() || !card->isVisibleTo(this)) continue;
    const QRect bounds(card->mapTo(this, QPoint(0, 0)), card->size());
    const QRect shadow = CardShadow::shadowRect(bounds);
    if (!dirty.intersects(shadow)) continue;
    // The card's opaque body hides its shadow; a repaint inside it needs none.
    const int inset = 12;
    if (dirty.subtracted(QRegion(bounds.adjusted(inset, inset, -inset, -inset)))
            .intersected(shadow)
            .isEmpty())
      continue;
    // Only the band outside the card's body shows; blending the hidden
    // middle of a large card's shadow would cost most of the time.
    const QImage &image = CardShadow::imageFor(card->size());
    const QRect hidden = bounds.adjusted(inset, inset, -inset, -inset);
    if (hidden.isEmpty()) {
      drawImageOnPaintingThread(painter, QPointF(shadow.topLeft()), image);
      continue;
    }
    const QRect bands[] = {
        QRect(shadow.left(), shadow.top(), shadow.width(), hidden.top() - shadow.top()),
        QRect(shadow.left(), hidden.bottom() + 1, shadow.width(),
              shadow.bottom() - hidden.bottom()),
        QRect(shadow.left(), hidden.top(), hidden.left() - shadow.left(), hidden.height()),
        QRect(hidden.right() + 1, hidden.top(), shadow.right() - hidden.right(), hidden.height())};
    for (const QRect &band : bands)
      if (band.isValid() && dirty.intersects(band))
        drawImageOnPaintingThread(painter, QRectF(band), image,
                                  QRectF(band.translated(-shadow.topLeft())));
  }
}
