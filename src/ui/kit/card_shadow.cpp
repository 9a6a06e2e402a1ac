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

} // namespace

int boxRadius(qreal blurRadius) {
  // Three boxes of width w approximate a Gaussian with sigma^2 = 3 (w^2 - 1) / 12.
  const double sigma = blurRadius / 2;
  return clampToInt(roundHalfAwayToInt64((std::sqrt(4 * sigma * sigma + 1) - 1) / 2));
}

void blurAlpha(QImage &alpha, qreal blurRadius) {
  Q_ASSERT(alpha.format() == QImage::Format_Alpha8);
  const int radius = boxRadius(blurRadius);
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

QImage drawImage(const QSize &size) {
  const int m = margin();
  QImage mask(size + QSize(2 * m, 2 * m), QImage::Format_Alpha8);
  mask.fill(0);
  {
    QPainter painter(&mask);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(cardShape(QRectF(m, m, size.width(), size.height())), Qt::black);
  }
  blurAlpha(mask, blurRadius);
  QImage shadow(mask.size(), QImage::Format_ARGB32_Premultiplied);
  shadow.fill(Qt::transparent);
  QPainter painter(&shadow);
  painter.drawImage(0, 0, mask);
  painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
  painter.fillRect(shadow.rect(), color());
  return shadow;
}

namespace {

// How far from a shadow's outer edge its pixels still depend on the card's
// corners: the margin, the corner's radius and the blur's reach (three box
// passes), with a pixel to spare. Past that, every column of the top and
// bottom bands is the same, and so is every row of the side bands.
int edgeReach() {
  const int blurReach = 3 * boxRadius(blurRadius);
  return margin() + clampToInt(ceilToInt64(kCardCornerRadius)) + blurReach + 1;
}

// The run of identical middle pixels the kept image holds along a long side;
// longer sides copy it as often as they need.
constexpr int kMiddleRun = 64;

// Where one axis of a full shadow takes its pixels from in the kept image:
// the near end as it is, the middle from the repeated run, the far end
// shifted by what the middle was shortened by.
struct Axis {
  int full = 0;
  int kept = 0;
  bool shortened() const { return kept < full; }
};

Axis axisFor(int full) {
  const int shortest = 2 * edgeReach() + kMiddleRun;
  return {full, full >= shortest ? shortest : full};
}

// Pieces [target start, length, source start] covering [from, to) of the axis.
struct Piece {
  int at;
  int length;
  int source;
};

QList<Piece> piecesAlong(const Axis &axis, int from, int to) {
  QList<Piece> pieces;
  if (!axis.shortened()) {
    if (to > from) pieces.append({from, to - from, from});
    return pieces;
  }
  const int reach = edgeReach();
  const int farStart = axis.full - reach;
  const int shift = axis.full - axis.kept;
  int at = from;
  while (at < to) {
    if (at < reach) {
      const int end = std::min(to, reach);
      pieces.append({at, end - at, at});
      at = end;
    } else if (at < farStart) {
      const int offset = (at - reach) % kMiddleRun;
      const int end = std::min({to, farStart, at + kMiddleRun - offset});
      pieces.append({at, end - at, reach + offset});
      at = end;
    } else {
      pieces.append({at, to - at, at - shift});
      at = to;
    }
  }
  return pieces;
}

// The kept image for a shadow's size class. Cards come in a handful of
// sizes; a window resize makes new ones, so the cache starts over once it
// has grown past any one layout's needs. Each image is at most a few dozen
// kilobytes.
const QImage &keptImage(const QSize &keptShadowSize) {
  static QHash<quint64, QImage> cache;
  const quint64 key =
      (quint64(quint32(keptShadowSize.width())) << 32) | quint32(keptShadowSize.height());
  auto found = cache.constFind(key);
  if (found != cache.constEnd()) return *found;
  if (cache.size() >= 64) cache.clear();
  const int m = margin();
  return *cache.insert(key, drawImage(keptShadowSize - QSize(2 * m, 2 * m)));
}

} // namespace

void paint(QPainter &painter, const QSize &cardSize, const QPoint &origin, const QRect &area) {
  const int m = margin();
  const Axis across = axisFor(cardSize.width() + 2 * m);
  const Axis down = axisFor(cardSize.height() + 2 * m);
  const QRect part = area.translated(-origin) & QRect(0, 0, across.full, down.full);
  if (part.isEmpty()) return;
  const QImage &image = keptImage(QSize(across.kept, down.kept));
  const QList<Piece> columns = piecesAlong(across, part.left(), part.right() + 1);
  for (const Piece &row : piecesAlong(down, part.top(), part.bottom() + 1))
    for (const Piece &column : columns)
      drawImageOnPaintingThread(
          painter, QRectF(origin.x() + column.at, origin.y() + row.at, column.length, row.length),
          image, QRectF(column.source, row.source, column.length, row.length));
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
    const QRect hidden = bounds.adjusted(inset, inset, -inset, -inset);
    if (hidden.isEmpty()) {
      CardShadow::paint(painter, card->size(), shadow.topLeft(), shadow);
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
        CardShadow::paint(painter, card->size(), shadow.topLeft(), band);
  }
}
