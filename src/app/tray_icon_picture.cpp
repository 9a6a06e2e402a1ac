/*
 * Draws the tray icon at six sizes, each painted from scratch. A label without a symbol gets two
 * rimmed level bars for its CPU and memory percentages; a label with one gets that symbol, in the
 * rim's light colour, on a dark rimmed square. Every picture starts transparent, so only the drawn
 * shapes cover the panel.
 */
#include "app/tray_icon_picture.h"

#include "ui/kit/overview_cards_model.h"
#include "ui/kit/symbol_icon.h"
#include "ui/kit/theme.h"

#include <QPainter>
#include <QPixmap>
#include <algorithm>

namespace {

// Drawn at each size a tray asks for, so no size is a blurred copy of another.
constexpr int kSides[] = {16, 22, 24, 32, 48, 64};

const QColor kRim(255, 255, 255, 235);
const QColor kBody(28, 28, 30, 235);

QPixmap emptyPicture(int side) {
  QPixmap pixmap(side, side);
  pixmap.fill(Qt::transparent);
  return pixmap;
}

// A rounded body inside a one-pixel light rim; returns the body's rectangle.
QRectF drawRimmedBody(QPainter &painter, const QRectF &outer, qreal radius) {
  painter.setPen(Qt::NoPen);
  painter.setBrush(kRim);
  painter.drawRoundedRect(outer, radius, radius);
  // The body sits one pixel inside each edge, which leaves the rim; its radius is one less, so the
  // two curves stay parallel.
  const QRectF body = outer.adjusted(1, 1, -1, -1);
  painter.setBrush(kBody);
  painter.drawRoundedRect(body, std::max<qreal>(0, radius - 1), std::max<qreal>(0, radius - 1));
  return body;
}

void drawLevelBar(QPainter &painter, const QRectF &outer,
                  const std::optional<std::int64_t> &percent, double warningThreshold,
                  qreal radius) {
  const QRectF body = drawRimmedBody(painter, outer, radius);
  if (!percent || *percent <= 0) return;
  const double level = std::min<double>(double(*percent), 100.0);
  // At least one pixel, so any positive value shows. At side 16 the body is 12 high, and 50
  // percent fills round(6) = 6 pixels.
  const qreal filled = std::max<qreal>(1, std::round(body.height() * level / 100.0));
  const QColor tint =
      panelBarWarns(level, warningThreshold) ? SystemStyle::orange() : SystemStyle::green();
  painter.save();
  // Clipping to the bottom strip and repainting the whole rounded body keeps the rounded lower
  // corners in the fill.
  painter.setClipRect(QRectF(body.left(), body.bottom() - filled, body.width(), filled));
  painter.setBrush(tint);
  painter.drawRoundedRect(body, std::max<qreal>(0, radius - 1), std::max<qreal>(0, radius - 1));
  painter.restore();
}

QPixmap levelBars(const MenuBarLabel &label, double warningThreshold, int side) {
  QPixmap pixmap = emptyPicture(side);
  // At side 16: inset 1, gap 2, each bar (16 - 2 - 2) / 2 = 6 wide and 14 high, radius 1.92. At
  // side 64: inset 4, gap 8, bars 24 wide.
  const int inset = std::max(1, side / 16);
  const int gap = std::max(2, side / 8);
  const int width = (side - 2 * inset - gap) / 2;
  const qreal radius = std::max(1.0, side * 0.12);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  const int height = side - 2 * inset;
  drawLevelBar(painter, QRectF(inset, inset, width, height), label.cpuPercent, warningThreshold,
               radius);
  drawLevelBar(painter, QRectF(inset + width + gap, inset, width, height), label.memoryPercent,
               warningThreshold, radius);
  return pixmap;
}

QPixmap symbolBadge(const QString &symbol, int side) {
  QPixmap pixmap = emptyPicture(side);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF body = drawRimmedBody(painter, QRectF(0, 0, side, side), side * 0.22);
  // The symbol takes 80 percent of the body's width and is centred on it: at side 16 the body is
  // 14 wide, so the symbol is 11.
  const int symbolSide = std::max(1, int(std::round(body.width() * 0.8)));
  const QPixmap drawn = symbolPixmap(symbol, symbolSide, QBrush(kRim));
  const QPointF corner = body.center() - QPointF(symbolSide, symbolSide) / 2;
  painter.drawPixmap(corner.toPoint(), drawn);
  return pixmap;
}

} // namespace

QIcon trayIconPicture(const MenuBarLabel &label, double warningThreshold) {
  QIcon icon;
  for (int side : kSides)
    icon.addPixmap(label.systemImage.isEmpty() ? levelBars(label, warningThreshold, side)
                                               : symbolBadge(label.systemImage, side));
  return icon;
}
