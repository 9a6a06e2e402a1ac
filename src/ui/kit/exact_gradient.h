#pragma once

// Linear gradients whose every pixel comes from its own place alone, so a part
// painted by itself shows exactly the pixels of the whole painted at once.
//
// Qt's raster engine works a linear gradient's colour out along each run of
// pixels from where the run starts, adding a rounded step for every pixel:
// the same pixel comes out a level apart depending on where its run began,
// that is on which part of the window was being repainted and what lay over
// it. The surfaces that are repainted a part at a time (a card's body under a
// label that changed, the page background, the header band) are painted here
// instead. Colours are looked up in a table of 1024 steps over the stops,
// interpolated premultiplied, as Qt does by default.

#include <QColor>
#include <QImage>
#include <QLinearGradient>
#include <QRect>

class QPainter;
class QRegion;

namespace ExactGradient {

// `gradient` (pad spread; object-bounding gradients spread over `rect`,
// others in the painter's coordinates) laid over `rect` at `opacity`, over
// `base`. Paints the part `area` of `rect` (both in the painter's coordinates,
// whole pixels, the painter only translated) a band of rows at a time; a
// translucent result is blended onto what is painted.
void paint(QPainter &painter, const QRect &rect, const QColor &base,
           const QLinearGradient &gradient, const QRegion &area, qreal opacity = 1.0);

// The same pixels for the part `part` of `rect`, `ratio` device pixels to the
// unit, as an image of `part` (opaque when `base` is): a texture for a shape
// filled with the surface.
QImage image(const QRect &rect, const QColor &base, const QLinearGradient &gradient,
             const QRect &part, qreal ratio = 1.0, qreal opacity = 1.0);

} // namespace ExactGradient
