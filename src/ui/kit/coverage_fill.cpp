#include "ui/kit/coverage_fill.h"

#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "model/values.h"
#include "ui/kit/picture_cache.h"

namespace {

// Each channel of a premultiplied pixel times level / 255, rounded as the
// toolkit's own blends round.
QRgb scaled(QRgb pixel, uint level) {
  QRgb t = (pixel & 0xff00ff) * level;
  t = (t + ((t >> 8) & 0xff00ff) + 0x800080) >> 8;
  t &= 0xff00ff;
  QRgb u = ((pixel >> 8) & 0xff00ff) * level;
  u = (u + ((u >> 8) & 0xff00ff) + 0x800080);
  u &= 0xff00ff00;
  return t | u;
}

// pixels[i] = ink + scaled(pixels[i], keep) over a run. Four pixels at a
// time where the processor has SSE2 (every x86-64 one), with the same
// rounding lane by lane: a product of two channels fits a 16-bit lane, and
// the rounded sum stays below 2^16.
void blendRun(QRgb *pixels, int count, QRgb ink, uint keep) {
  int i = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  const __m128i factor = _mm_set1_epi16(short(keep));
  const __m128i half = _mm_set1_epi16(0x80);
  const __m128i inks = _mm_set1_epi32(int(ink));
  const auto scaleLanes = [&](__m128i lanes) {
    lanes = _mm_mullo_epi16(lanes, factor);
    lanes = _mm_add_epi16(_mm_add_epi16(lanes, _mm_srli_epi16(lanes, 8)), half);
    return _mm_srli_epi16(lanes, 8);
  };
  for (; i + 4 <= count; i += 4) {
    auto *at = reinterpret_cast<__m128i *>(pixels + i);
    const __m128i four = _mm_loadu_si128(at);
    const __m128i kept = _mm_packus_epi16(scaleLanes(_mm_unpacklo_epi8(four, zero)),
                                          scaleLanes(_mm_unpackhi_epi8(four, zero)));
    // Premultiplied ink and what is kept of a pixel never pass 255 together.
    _mm_storeu_si128(at, _mm_add_epi8(inks, kept));
  }
#endif
  for (; i < count; ++i)
    pixels[i] = ink + scaled(pixels[i], keep);
}

// Premultiplied pixels, and opaque ones, which have the same layout: a
// blend over an opaque pixel leaves it opaque (the kept share and the ink's
// alpha add up to 255 exactly).
bool blendsInPlace(QImage::Format format) {
  return format == QImage::Format_ARGB32_Premultiplied || format == QImage::Format_RGB32;
}

} // namespace

CoverageRaster::CoverageRaster(const QRect &area, Qt::FillRule rule)
    : area_(area), rule_(rule), stride_(std::max(area.width(), 0) + 2),
      cells_(static_cast<std::size_t>(stride_) *
                 static_cast<std::size_t>(std::max(area.height(), 0)),
             0.0f),
      touched_(static_cast<std::size_t>(std::max(area.height(), 0))) {}

void CoverageRaster::addPolygon(const QPolygonF &polygon) {
  if (polygon.size() < 2 || area_.isEmpty()) return;
  const QPointF origin = area_.topLeft();
  QPointF previous = polygon.last() - origin;
  for (const QPointF &point : polygon) {
    const QPointF current = point - origin;
    addLine(previous, current);
    previous = current;
  }
}

// Edges left or right of the grid still decide the winding of the pixels
// beside them: such parts are moved onto the grid's side, where they add the
// same cover to every pixel to their right.
void CoverageRaster::addLine(QPointF from, QPointF to) {
  if (!std::isfinite(from.x()) || !std::isfinite(from.y()) || !std::isfinite(to.x()) ||
      !std::isfinite(to.y()))
    return;
  const qreal right = area_.width();
  // Split where the edge crosses x = 0 and x = right.
  qreal cuts[2];
  int count = 0;
  for (qreal edge : {qreal(0), right}) {
    if ((from.x() < edge) != (to.x() < edge) && from.x() != to.x()) {
      const qreal t = (edge - from.x()) / (to.x() - from.x());
      if (t > 0 && t < 1) cuts[count++] = t;
    }
  }
  if (count == 2 && cuts[0] > cuts[1]) std::swap(cuts[0], cuts[1]);
  QPointF start = from;
  for (int i = 0; i <= count; ++i) {
    const QPointF end = i < count ? from + (to - from) * cuts[i] : to;
    addClampedLine(QPointF(std::clamp(start.x(), qreal(0), right), start.y()),
                   QPointF(std::clamp(end.x(), qreal(0), right), end.y()));
    start = end;
  }
}

// Adds the signed area an edge (with x inside 0...width) leaves in each cell
// it crosses; a running sum along a row then gives each pixel's coverage.
void CoverageRaster::addClampedLine(QPointF from, QPointF to) {
  if (from.y() == to.y()) return;
  double dir = 1.0;
  if (from.y() > to.y()) {
    std::swap(from, to);
    dir = -1.0;
  }
  const double height = area_.height();
  if (to.y() <= 0 || from.y() >= height) return;
  const double dxdy = (to.x() - from.x()) / (to.y() - from.y());
  double x = from.x();
  double top = from.y();
  if (top < 0) {
    x -= top * dxdy;
    top = 0;
  }
  const double bottom = std::min(to.y(), height);
  const int firstRow = floorToInt(top);
  const int endRow = ceilToInt(bottom);
  const double maxX = area_.width();
  // Moving the start down to the grid's top may round it off the grid.
  x = std::clamp(x, 0.0, maxX);
  // One row's share of the edge, dy of its height.
  const auto addRow = [&](int y, double dy) __attribute__((always_inline)) {
    float *row = cells_.data() + static_cast<std::ptrdiff_t>(y) * stride_;
    const double next = std::clamp(x + dxdy * dy, 0.0, maxX);
    const double d = dy * dir;
    const double x0 = std::min(x, next);
    const double x1 = std::max(x, next);
    // x lies within 0...width here, so a plain truncation is the floor.
    const int x0i = static_cast<int>(x0);
    const int x1i = static_cast<int>(x1) + (static_cast<int>(x1) < x1 ? 1 : 0);
    const double x0floor = x0i;
    const double x1ceil = x1i;
    Span &touched = touched_[static_cast<std::size_t>(y)];
    touched.first = std::min(touched.first, x0i);
    touched.last = std::max(touched.last, x1i);
    if (x1i <= x0i + 1) {
      // Within one pixel: split by the mean x.
      const double xmf = 0.5 * (x + next) - x0floor;
      row[x0i] += static_cast<float>(d - d * xmf);
      row[x0i + 1] += static_cast<float>(d * xmf);
    } else {
      const double s = 1.0 / (x1 - x0);
      const double x0f = x0 - x0floor;
      const double a0 = 0.5 * s * (1 - x0f) * (1 - x0f);
      const double x1f = x1 - x1ceil + 1;
      const double am = 0.5 * s * x1f * x1f;
      row[x0i] += static_cast<float>(d * a0);
      if (x1i == x0i + 2) {
        row[x0i + 1] += static_cast<float>(d * (1 - a0 - am));
      } else {
        const double a1 = s * (1.5 - x0f);
        row[x0i + 1] += static_cast<float>(d * (a1 - a0));
        for (int xi = x0i + 2; xi < x1i - 1; ++xi)
          row[xi] += static_cast<float>(d * s);
        const double a2 = a1 + (x1i - x0i - 3) * s;
        row[x1i - 1] += static_cast<float>(d * (1 - a2 - am));
      }
      row[x1i] += static_cast<float>(d * am);
    }
    x = next;
  };
  const auto partRow = [&](int y) {
    addRow(y, std::min<double>(y + 1, bottom) - std::max<double>(y, top));
  };
  if (firstRow >= endRow) return;
  partRow(firstRow);
  // The rows between the first and the last are crossed whole: the same sums
  // as the general step with a height of exactly 1, which lets the compiler
  // drop the row's clipping from the loop a steep edge spends its time in.
  for (int y = firstRow + 1; y < endRow - 1; ++y)
    addRow(y, 1.0);
  if (endRow - 1 > firstRow) partRow(endRow - 1);
}

// The accumulated signed area counts windings: any non-zero count covers
// under the winding rule, odd counts under the odd-even rule.
float CoverageRaster::cover(float sum) const {
  const float windings = std::abs(sum);
  if (rule_ == Qt::WindingFill || windings <= 1.0f) return std::min(windings, 1.0f);
  const float folded = std::fmod(windings, 2.0f);
  return folded > 1.0f ? 2.0f - folded : folded;
}

double CoverageRaster::coverage(int x, int y) const {
  if (x < 0 || y < 0 || x >= area_.width() || y >= area_.height()) return 0;
  const float *row = cells_.data() + static_cast<std::ptrdiff_t>(y) * stride_;
  float sum = 0;
  for (int i = 0; i <= x; ++i)
    sum += row[i];
  return cover(sum);
}

template <typename Visit> void CoverageRaster::forEachCoveredRun(Visit visit) const {
  // Sums below half a level round to nothing.
  constexpr float kNothing = 0.5f / 255.0f;
  const bool winding = rule_ == Qt::WindingFill;
  for (int y = 0; y < area_.height(); ++y) {
    const Span &touched = touched_[static_cast<std::size_t>(y)];
    if (touched.first > touched.last) continue;
    const float *cells = cells_.data() + static_cast<std::ptrdiff_t>(y) * stride_;
    // Outside the columns the edges touched the running sum is zero.
    const int end = std::min(touched.last + 1, area_.width());
    float sum = 0;
    uint level = 0;
    int runStart = touched.first;
    for (int x = touched.first; x < end; ++x) {
      // Where no edge adds anything the sum, and so the level, stays.
      const float cell = cells[x];
      if (cell == 0.0f) continue;
      sum += cell;
      const float windings = std::abs(sum);
      const float covered = windings < kNothing ? 0.0f
                            : winding           ? std::min(windings, 1.0f)
                                                : cover(sum);
      const uint next =
          covered < kNothing ? 0u : static_cast<uint>(truncateToInt(covered * 255.0f + 0.5f));
      if (next == level) continue;
      if (level != 0 && runStart < x) visit(runStart, x, y, level);
      level = next;
      runStart = x;
    }
    if (level != 0 && runStart < end) visit(runStart, end, y, level);
  }
}

template <typename Visit> void CoverageRaster::forEachCovered(Visit visit) const {
  forEachCoveredRun([&](int from, int to, int y, uint level) {
    for (int x = from; x < to; ++x)
      visit(x, y, level);
  });
}

QImage CoverageRaster::ink(const QColor &color) const {
  QImage image(area_.size(), QImage::Format_ARGB32_Premultiplied);
  if (image.isNull()) return image;
  image.fill(0);
  const QRgb premultiplied = qPremultiply(color.rgba());
  forEachCovered([&](int x, int y, uint level) {
    reinterpret_cast<QRgb *>(image.scanLine(y))[x] = scaled(premultiplied, level);
  });
  return image;
}

void CoverageRaster::blendOnto(QImage &target, const QColor &color) const {
  // Every pixel the raster visits must be one of the target's.
  if (!target.rect().contains(area_) || !blendsInPlace(target.format())) return;
  const QRgb premultiplied = qPremultiply(color.rgba());
  uchar *bits = target.bits();
  const qsizetype stride = target.bytesPerLine();
  // A run of pixels shares a level, so the scaled ink is worked out once a
  // run and the run is one tight loop (a plain fill where the ink is opaque).
  forEachCoveredRun([&](int from, int to, int y, uint level) {
    const QRgb ink = scaled(premultiplied, level);
    const uint keep = 255 - qAlpha(ink);
    QRgb *row = reinterpret_cast<QRgb *>(bits + (y + area_.top()) * stride) + area_.left();
    if (keep == 0) {
      std::fill(row + from, row + to, ink);
      return;
    }
    blendRun(row + from, to - from, ink, keep);
  });
}

void fillPathByCoverage(QPainter &painter, const QPainterPath &path, const QColor &color) {
  if (path.isEmpty() || color.alpha() == 0 || !painter.device()) return;
  const QPaintDevice *device = painter.device();
  const qreal ratio = device->devicePixelRatio();
  const QTransform toDevice = painter.deviceTransform();
  // Curves are flattened four times finer than the path's own default, to
  // the toolkit rasteriser's precision.
  bool curved = false;
  for (int i = 0; i < path.elementCount() && !curved; ++i)
    curved = path.elementAt(i).type == QPainterPath::CurveToElement;
  constexpr qreal kFiner = 4.0;
  QList<QPolygonF> polygons =
      path.toSubpathPolygons(curved ? toDevice * QTransform::fromScale(kFiner, kFiner) : toDevice);
  if (curved) {
    for (QPolygonF &polygon : polygons)
      for (QPointF &point : polygon)
        point /= kFiner;
  }
  QRectF bounds;
  for (const QPolygonF &polygon : polygons)
    bounds |= polygon.boundingRect();
  // An image measures itself in pixels; other devices in logical units.
  const QRect pixels = device->devType() == QInternal::Image
                           ? static_cast<const QImage *>(device)->rect()
                           : QRect(0, 0, clampToInt(ceilToInt64(device->width() * ratio)),
                                   clampToInt(ceilToInt64(device->height() * ratio)));
  if (!std::isfinite(bounds.left()) || !std::isfinite(bounds.right()) ||
      !std::isfinite(bounds.top()) || !std::isfinite(bounds.bottom()))
    return;
  const QRect area =
      QRect(QPoint(clampToInt(floorToInt64(bounds.left())), clampToInt(floorToInt64(bounds.top()))),
            QPoint(clampToInt(ceilToInt64(bounds.right())),
                   clampToInt(ceilToInt64(bounds.bottom())))) &
      pixels;
  if (area.isEmpty()) return;

  CoverageRaster raster(area, path.fillRule());
  for (const QPolygonF &polygon : polygons)
    raster.addPolygon(polygon);
  // On an unshared image with nothing between the fill and its pixels, the
  // ink is blended in place; otherwise it goes through the painter.
  if (device->devType() == QInternal::Image && !painter.hasClipping() && painter.opacity() == 1.0 &&
      painter.compositionMode() == QPainter::CompositionMode_SourceOver) {
    auto *image = static_cast<QImage *>(painter.device());
    if (blendsInPlace(image->format()) && image->isDetached() && image->rect().contains(area)) {
      raster.blendOnto(*image, color);
      return;
    }
  }
  QImage ink = raster.ink(color);
  ink.setDevicePixelRatio(ratio);
  // The ink is in device pixels already: lay it down 1:1.
  painter.save();
  painter.resetTransform();
  painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
  drawImageOnPaintingThread(painter, QPointF(area.topLeft()) / ratio, ink);
  painter.restore();
}

void strokePathByCoverage(QPainter &painter, const QPainterPath &path, const QPen &pen) {
  fillPathByCoverage(painter, QPainterPathStroker(pen).createStroke(path), pen.color());
}
