#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "ui/kit/card_shadow.h"
#include "ui/kit/picture_cache.h"

namespace {

// The first pixel where two images of one size differ, for the failure text.
std::string firstDifference(const QImage &a, const QImage &b) {
  if (a.size() != b.size() || a.format() != b.format()) return "size or format";
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x)
      if (a.pixel(x, y) != b.pixel(x, y))
        return QStringLiteral("(%1, %2): %3 against %4")
            .arg(x)
            .arg(y)
            .arg(a.pixel(x, y), 8, 16)
            .arg(b.pixel(x, y), 8, 16)
            .toStdString();
  return "none";
}

// The shadow drawn in full and copied onto `canvas` as a whole picture,
// one band at a time.
QImage copiedInFull(const QImage &full, const QPoint &origin, const QSize &canvas,
                    const QList<QRect> &bands) {
  QImage image(canvas, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  for (const QRect &band : bands)
    drawImageOnPaintingThread(painter, QRectF(band), full, QRectF(band.translated(-origin)));
  return image;
}

QImage painted(const QSize &card, const QPoint &origin, const QSize &canvas,
               const QList<QRect> &bands) {
  QImage image(canvas, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  for (const QRect &band : bands)
    CardShadow::paint(painter, card, origin, band);
  return image;
}

// The shadow is painted from a small kept image whose edges are repeated
// along a card's long sides; what reaches the window must be what copying the
// shadow drawn in full gave, for cards short and long in either direction,
// painted whole or a band at a time.
TEST(CardShadow, PaintedShadowMatchesTheShadowDrawnInFull) {
  for (const QSize &card : {QSize(24, 24), QSize(140, 60), QSize(150, 151), QSize(900, 77),
                            QSize(77, 900), QSize(1201, 503)}) {
    SCOPED_TRACE(QStringLiteral("%1x%2").arg(card.width()).arg(card.height()).toStdString());
    const QImage full = CardShadow::drawImage(card);
    const QRect shadow = CardShadow::shadowRect(QRect(QPoint(5, 3), card));
    ASSERT_EQ(shadow.size(), full.size());
    const QSize canvas = shadow.size() + QSize(16, 16);

    const QImage whole = painted(card, shadow.topLeft(), canvas, {shadow});
    const QImage wholeBefore = copiedInFull(full, shadow.topLeft(), canvas, {shadow});
    EXPECT_EQ(whole, wholeBefore) << firstDifference(whole, wholeBefore);

    // A band across the middle and one down the right side, as a repaint
    // under part of a card draws them; nothing lands outside them.
    const QList<QRect> bands{
        QRect(shadow.left(), shadow.top() + shadow.height() / 2 - 7, shadow.width(), 15),
        QRect(shadow.right() - 20, shadow.top(), 21, shadow.height())};
    const QImage parts = painted(card, shadow.topLeft(), canvas, bands);
    const QImage partsBefore = copiedInFull(full, shadow.topLeft(), canvas, bands);
    EXPECT_EQ(parts, partsBefore) << firstDifference(parts, partsBefore);
  }
}

} // namespace
