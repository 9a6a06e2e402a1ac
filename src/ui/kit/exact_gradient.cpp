#include "ui/kit/exact_gradient.h"

#include <QHash>
#include <QPainter>
#include <QRegion>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>

#include "model/values.h"
#include "ui/kit/picture_cache.h"

namespace {

constexpr int kSteps = 1024;
// A band of rows painted at a time: the images stay small.
constexpr int kRowsPerBand = 64;
// The position along the gradient in table steps, with this many fractional
// bits; whole numbers keep every pixel's sum exact.
constexpr int kFractionBits = 32;

using Table = std::array<QRgb, kSteps>;

// Premultiplied, interpolated between the premultiplied stops.
Table makeTable(const QGradientStops &stops, qreal opacity) {
  Table table{};
  if (stops.isEmpty()) {
    table.fill(0);
    return table;
  }
  const auto premultiplied = [opacity](const QColor &color) {
    const double alpha = color.alphaF() * opacity;
    return std::array<double, 4>{color.redF() * alpha, color.greenF() * alpha,
                                 color.blueF() * alpha, alpha};
  };
  qsizetype next = 0;
  for (int i = 0; i < kSteps; ++i) {
    const double position = double(i) / (kSteps - 1);
    while (next < stops.size() && stops.at(next).first < position)
      ++next;
    std::array<double, 4> c{};
    if (next == 0) {
      c = premultiplied(stops.first().second);
    } else if (next == stops.size()) {
      c = premultiplied(stops.last().second);
    } else {
      const auto &[fromAt, from] = stops.at(next - 1);
      const auto &[toAt, to] = stops.at(next);
      const double span = toAt - fromAt;
      const double share = span > 0 ? (position - fromAt) / span : 1.0;
      const auto a = premultiplied(from);
      const auto b = premultiplied(to);
      for (std::size_t k = 0; k < 4; ++k)
        c[k] = a[k] + (b[k] - a[k]) * share;
    }
    const auto channel = [](double value) {
      return clampToInt(roundHalfAwayToInt64(std::clamp(value, 0.0, 1.0) * 255));
    };
    table[std::size_t(i)] = qRgba(channel(c[0]), channel(c[1]), channel(c[2]), channel(c[3]));
  }
  return table;
}

QRgb over(QRgb top, QRgb base) {
  const int keep = 255 - qAlpha(top);
  const auto mix = [keep](int t, int b) { return t + (b * keep + 127) / 255; };
  return qRgba(mix(qRed(top), qRed(base)), mix(qGreen(top), qGreen(base)),
               mix(qBlue(top), qBlue(base)), mix(qAlpha(top), qAlpha(base)));
}

// The few surfaces' tables (a gradient at an opacity over a base), each made
// once and already laid over its base: a pixel is one look-up.
const Table &tableFor(const QLinearGradient &gradient, qreal opacity, QRgb base) {
  static QHash<size_t, std::shared_ptr<const Table>> tables;
  size_t key = qHashMulti(0, opacity, base);
  for (const QGradientStop &stop : gradient.stops())
    key = qHashMulti(key, stop.first, stop.second.rgba64().toArgb32());
  if (const auto found = tables.constFind(key); found != tables.constEnd()) return **found;
  if (tables.size() >= 32) tables.clear();
  auto table = std::make_shared<Table>(makeTable(gradient.stops(), opacity));
  for (QRgb &step : *table)
    step = over(step, base);
  return **tables.insert(key, std::move(table));
}

// t = (a x + b y + c) / 2^kFractionBits, in table steps, for the device pixel
// x, y counted from the surface's top-left corner. Worked out once from the
// surface alone, then summed in whole numbers: no pixel depends on where the
// part being painted starts.
struct Plane {
  std::int64_t a = 0;
  std::int64_t b = 0;
  std::int64_t c = 0;
};

Plane planeFor(const QLinearGradient &gradient, const QRect &rect, qreal ratio) {
  const QPointF start = gradient.start();
  const QPointF delta = gradient.finalStop() - start;
  const double length = delta.x() * delta.x() + delta.y() * delta.y();
  if (length <= 0 || rect.isEmpty()) return {};
  double a = 0;
  double b = 0;
  double c = 0;
  if (gradient.coordinateMode() == QGradient::ObjectBoundingMode) {
    const double w = rect.width() * ratio;
    const double h = rect.height() * ratio;
    a = delta.x() / (length * w);
    b = delta.y() / (length * h);
    c = (0.5 / w - start.x()) * delta.x() / length + (0.5 / h - start.y()) * delta.y() / length;
  } else {
    a = delta.x() / (length * ratio);
    b = delta.y() / (length * ratio);
    c = ((rect.left() + 0.5 / ratio - start.x()) * delta.x() +
         (rect.top() + 0.5 / ratio - start.y()) * delta.y()) /
        length;
  }
  const double scale = double(kSteps - 1) * double(std::int64_t(1) << kFractionBits);
  const auto fixed = [scale](double value) {
    // Far beyond either end the colour no longer changes.
    return std::llround(std::clamp(value, -1e6, 1e6) * scale);
  };
  return {fixed(a), fixed(b), fixed(c)};
}

} // namespace

namespace ExactGradient {

QImage image(const QRect &rect, const QColor &base, const QLinearGradient &gradient,
             const QRect &part, qreal ratio, qreal opacity) {
  const QRect pixels(QPointF(QPointF(part.topLeft() - rect.topLeft()) * ratio).toPoint(),
                     (QSizeF(part.size()) * ratio).toSize());
  const bool opaque = base.alpha() == 255;
  QImage result(pixels.size(), opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
  result.setDevicePixelRatio(ratio);
  if (result.isNull()) return result;
  const Table &table = tableFor(gradient, opacity, qPremultiply(base.rgba()));
  const Plane plane = planeFor(gradient, rect, ratio);
  constexpr std::int64_t half = std::int64_t(1) << (kFractionBits - 1);
  for (int row = 0; row < pixels.height(); ++row) {
    auto *line = reinterpret_cast<QRgb *>(result.scanLine(row));
    const std::int64_t y = pixels.top() + row;
    std::int64_t t = plane.a * pixels.left() + plane.b * y + plane.c + half;
    for (int column = 0; column < pixels.width(); ++column, t += plane.a)
      line[column] =
          table[std::size_t(std::clamp<std::int64_t>(t >> kFractionBits, 0, kSteps - 1))];
  }
  return result;
}

void paint(QPainter &painter, const QRect &rect, const QColor &base,
           const QLinearGradient &gradient, const QRegion &area, qreal opacity) {
  const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
  for (const QRect &shown : area &rect) {
    for (int top = shown.top(); top <= shown.bottom(); top += kRowsPerBand) {
      const QRect part(shown.left(), top, shown.width(),
                       std::min(kRowsPerBand, shown.bottom() + 1 - top));
      const QImage pixels = image(rect, base, gradient, part, ratio, opacity);
      drawImageOnPaintingThread(painter, QRectF(part), pixels, QRectF(pixels.rect()));
    }
  }
}

} // namespace ExactGradient
