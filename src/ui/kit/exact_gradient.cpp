#include "ui/kit/exact_gradient.h"

#include <QHash>
#include <QPainter>
#include <QRegion>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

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

// A gradient at an opacity laid over a base: a pixel is one look-up in its
// table. Neighbouring steps of a faint gradient mostly hold the same colour,
// so the table is also kept as runs of equal colours, and a row is filled a
// run at a time.
struct Surface {
  Table table{};
  // The first step of each run of equal colours, ascending from 0.
  std::vector<int> runStarts;
};

// The few surfaces in use, each made once.
const Surface &surfaceFor(const QLinearGradient &gradient, qreal opacity, QRgb base) {
  static QHash<size_t, std::shared_ptr<const Surface>> surfaces;
  size_t key = qHashMulti(0, opacity, base);
  for (const QGradientStop &stop : gradient.stops())
    key = qHashMulti(key, stop.first, stop.second.rgba64().toArgb32());
  if (const auto found = surfaces.constFind(key); found != surfaces.constEnd()) return **found;
  if (surfaces.size() >= 32) surfaces.clear();
  auto surface = std::make_shared<Surface>();
  surface->table = makeTable(gradient.stops(), opacity);
  for (std::size_t step = 0; step < surface->table.size(); ++step) {
    QRgb &colour = surface->table[step];
    colour = over(colour, base);
    if (step == 0 || colour != surface->table[step - 1])
      surface->runStarts.push_back(static_cast<int>(step));
  }
  return **surfaces.insert(key, std::move(surface));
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

constexpr std::int64_t kHalf = std::int64_t(1) << (kFractionBits - 1);

int stepAt(std::int64_t t) {
  return int(std::clamp<std::int64_t>(t >> kFractionBits, 0, kSteps - 1));
}

// Floor and remainder of n / d for d > 0, the remainder in [0, d).
std::pair<std::int64_t, std::int64_t> floorDivide(__int128 n, std::int64_t d) {
  __int128 q = n / d;
  __int128 r = n - q * d;
  if (r < 0) --q, r += d;
  return {std::int64_t(q), std::int64_t(r)};
}

// Pixel by pixel, for a surface whose colour changes every pixel or two.
void fillByPixel(QImage &into, const QRect &pixels, const Plane &plane, const Surface &surface) {
  for (int row = 0; row < pixels.height(); ++row) {
    auto *line = reinterpret_cast<QRgb *>(into.scanLine(row));
    std::int64_t t = plane.a * pixels.left() + plane.b * (pixels.top() + row) + plane.c + kHalf;
    for (int x = 0; x < pixels.width(); ++x, t += plane.a)
      line[x] = surface.table[std::size_t(stepAt(t))];
  }
}

// Fills `into` (at least as large as `pixels`, from its top-left corner) with
// the surface's pixels `pixels`, counted from the surface's top-left corner:
// each row a run of equal colours at a time, which gives the very pixels of
// the sum taken pixel by pixel.
//
// Read from its far end, a row whose positions fall is one whose positions
// rise: `from` is the position of the row's first pixel in reading order and
// `by` the rise from one pixel to the next. Run k begins at the first pixel x
// with from + by x >= its first step's position S, that is x = first[k] with
// first[k] by - (S - from) = over[k] in [0, by). A row further down moves
// `from` by the plane's b, which moves every first[k] and over[k] by the same
// whole and fractional steps: only the first row divides.
void fill(QImage &into, const QRect &pixels, const Plane &plane, const Surface &surface) {
  const int count = pixels.width();
  if (count <= 0 || pixels.height() <= 0) return;
  const std::vector<int> &starts = surface.runStarts;
  const std::size_t runs = starts.size();
  const std::int64_t a = plane.a;
  const auto rowStart = [&](int row) {
    return plane.a * pixels.left() + plane.b * (pixels.top() + row) + plane.c + kHalf;
  };
  if (a == 0) {
    for (int row = 0; row < pixels.height(); ++row)
      std::fill_n(reinterpret_cast<QRgb *>(into.scanLine(row)), count,
                  surface.table[std::size_t(stepAt(rowStart(row)))]);
    return;
  }
  if (runs * 2 > std::size_t(count)) return fillByPixel(into, pixels, plane, surface);
  const bool falling = a < 0;
  const std::int64_t by = falling ? -a : a;
  const auto fromOf = [&](int row) { return rowStart(row) + (falling ? a * (count - 1) : 0); };
  // Per row, `from` rises by b = stride by + carry.
  const auto [stride, carry] = floorDivide(plane.b, by);
  // Far beyond the row a run's first pixel no longer matters; past these
  // bounds the whole-number steps could overflow, and the pixel by pixel
  // sum does instead.
  constexpr std::int64_t kFar = std::int64_t(1) << 40;
  if (std::abs(stride) > (std::int64_t(1) << 20)) return fillByPixel(into, pixels, plane, surface);
  std::vector<std::int64_t> first(runs);
  std::vector<std::int64_t> over(runs);
  const std::int64_t from = fromOf(0);
  for (std::size_t k = 1; k < runs; ++k) {
    const __int128 distance = (__int128(starts[k]) << kFractionBits) - from;
    // x = ceil(distance / by) = -floor(-distance / by).
    const auto [q, r] = floorDivide(-distance, by);
    if (std::abs(q) > kFar) return fillByPixel(into, pixels, plane, surface);
    first[k] = -q;
    over[k] = r;
  }
  for (int row = 0; row < pixels.height(); ++row) {
    if (row > 0) {
      // distance' = distance - b, so first' by - over' = first by - over - stride by - carry.
      for (std::size_t k = 1; k < runs; ++k) {
        const std::int64_t o = over[k] + carry;
        const std::int64_t wrap = o >= by;
        over[k] = o - wrap * by;
        first[k] -= stride + wrap;
      }
    }
    auto *line = reinterpret_cast<QRgb *>(into.scanLine(row));
    int begin = 0;
    for (std::size_t k = 0; k < runs && begin < count; ++k) {
      const int end = k + 1 == runs ? count : int(std::clamp<std::int64_t>(first[k + 1], 0, count));
      if (end <= begin) continue;
      const QRgb colour = surface.table[std::size_t(starts[k])];
      if (falling)
        std::fill(line + (count - end), line + (count - begin), colour);
      else
        std::fill(line + begin, line + end, colour);
      begin = end;
    }
  }
}

QRect devicePixels(const QRect &rect, const QRect &part, qreal ratio) {
  return {QPointF(QPointF(part.topLeft() - rect.topLeft()) * ratio).toPoint(),
          (QSizeF(part.size()) * ratio).toSize()};
}

QImage::Format formatOver(const QColor &base) {
  return base.alpha() == 255 ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied;
}

} // namespace

namespace ExactGradient {

QImage image(const QRect &rect, const QColor &base, const QLinearGradient &gradient,
             const QRect &part, qreal ratio, qreal opacity) {
  const QRect pixels = devicePixels(rect, part, ratio);
  QImage result(pixels.size(), formatOver(base));
  result.setDevicePixelRatio(ratio);
  if (result.isNull()) return result;
  fill(result, pixels, planeFor(gradient, rect, ratio),
       surfaceFor(gradient, opacity, qPremultiply(base.rgba())));
  return result;
}

void paint(QPainter &painter, const QRect &rect, const QColor &base,
           const QLinearGradient &gradient, const QRegion &area, qreal opacity) {
  const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
  const Surface &surface = surfaceFor(gradient, opacity, qPremultiply(base.rgba()));
  const Plane plane = planeFor(gradient, rect, ratio);
  // Each band is made in one buffer kept for the next: a fresh image of a
  // band of a wide surface is a fresh mapping of memory for every band.
  static QImage band;
  const QImage::Format format = formatOver(base);
  for (const QRect &shown : area &rect) {
    for (int top = shown.top(); top <= shown.bottom(); top += kRowsPerBand) {
      const QRect part(shown.left(), top, shown.width(),
                       std::min(kRowsPerBand, shown.bottom() + 1 - top));
      const QRect pixels = devicePixels(rect, part, ratio);
      if (pixels.isEmpty()) continue;
      if (band.format() != format || band.width() < pixels.width() ||
          band.height() < pixels.height())
        band = QImage(std::max(pixels.width(), band.width()),
                      std::max(pixels.height(), band.height()), format);
      if (band.isNull()) return;
      band.setDevicePixelRatio(ratio);
      fill(band, pixels, plane, surface);
      drawImageOnPaintingThread(painter, QRectF(part), band, QRectF(QPointF(0, 0), pixels.size()));
    }
  }
}

} // namespace ExactGradient
