/*
 * Turns percentage series, an optional warning threshold and event fractions into pixel positions
 * for a canvas of the given size, with y growing downward so 100 percent lies at the top. It also
 * gives the accessible text, which reads each series' last value.
 */
#include "ui/kit/performance_graph_plan.h"

#include <QStringList>
#include <algorithm>
#include <cmath>

#include "model/values.h"

// Non-finite and non-positive values become 0, and values above 100 become 100: NaN gives 0 and
// 130 gives 100.
double clampGraphPercent(double value) {
  if (!std::isfinite(value) || value <= 0) return 0;
  return std::min(value, 100.0);
}

GraphPlan planGraph(const QList<StableGraphSeries> &series, std::optional<double> warningThreshold,
                    const QList<double> &eventFractions, const QSizeF &size) {
  GraphPlan plan;
  const qreal w = size.width();
  const qreal h = size.height();
  // A canvas of one pixel or less, or of NaN size, yields an empty plan that is not drawable.
  if (!(w > 1 && h > 1)) return plan;
  plan.drawable = true;

  // Five grid lines from top to bottom: at h=200 they sit at 0, 50, 100, 150 and 200.
  for (int i = 0; i <= 4; ++i)
    plan.gridYs.append(h * i / 4);

  if (warningThreshold) {
    const double t = *warningThreshold;
    // A threshold of 80 at h=200 sits at y=40; a non-finite or non-positive threshold sits on the
    // bottom edge.
    plan.thresholdY = (!std::isfinite(t) || t <= 0) ? h : h * (1 - std::min(t, 100.0) / 100);
  }

  for (double fraction : eventFractions) {
    if (!std::isfinite(fraction)) continue;
    plan.markerXs.append(w * std::clamp(fraction, 0.0, 1.0));
  }

  for (const StableGraphSeries &line : series) {
    if (line.values.isEmpty()) continue;
    GraphSeriesPlan linePlan{line.color, line.fillsArea, {}};
    const qsizetype n = line.values.size();
    // A single value divides by 1 and sits at x=0; five values at w=400 step 100 pixels apart.
    const double d = static_cast<double>(std::max<qsizetype>(n, 2) - 1);
    linePlan.points.reserve(n);
    for (qsizetype i = 0; i < n; ++i) {
      const double value = clampGraphPercent(line.values[i]);
      linePlan.points.append(QPointF(w * static_cast<double>(i) / d, h * (1 - value / 100)));
    }
    plan.series.append(std::move(linePlan));
  }
  return plan;
}

QString graphAccessibleValue(const QList<StableGraphSeries> &series) {
  QStringList entries;
  for (const StableGraphSeries &line : series) {
    // An empty series reads as 0 percent; the last value is clamped, then rounded to a whole
    // number.
    const double last = line.values.isEmpty() ? 0 : clampGraphPercent(line.values.last());
    entries.append(line.id + QLatin1Char(' ') + QString::number(roundHalfAwayToInt64(last)) +
                   QStringLiteral(" percent"));
  }
  return entries.join(QStringLiteral(", "));
}
