#pragma once

// The geometry of the fixed-scale percentage graph, worked out apart from any
// painting so it can be checked directly: grid rows, the warning line, event
// markers and each series' points on a 0...100 vertical scale.

#include <QColor>
#include <QList>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <optional>

struct StableGraphSeries {
  QString id;
  QColor color;
  QList<double> values; // percentages, oldest first
  bool fillsArea = false;

  bool operator==(const StableGraphSeries &) const = default;
};

struct GraphSeriesPlan {
  QColor color;
  bool fillsArea = false;
  QList<QPointF> points;
};

struct GraphPlan {
  // False for a canvas too small to draw on (1 point or less either way).
  bool drawable = false;
  QList<qreal> gridYs;
  std::optional<qreal> thresholdY;
  QList<qreal> markerXs;
  QList<GraphSeriesPlan> series; // empty series are left out
};

// A value on the graph's scale: not a number or 0 and below give 0, above 100 gives 100.
double clampGraphPercent(double value);

GraphPlan planGraph(const QList<StableGraphSeries> &series, std::optional<double> warningThreshold,
                    const QList<double> &eventFractions, const QSizeF &size);

// "Memory 61 percent, CPU 13 percent": each series' last clamped value, whole.
QString graphAccessibleValue(const QList<StableGraphSeries> &series);
