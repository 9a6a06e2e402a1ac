#pragma once

// StableLineGraph: percentage lines over a fixed 0...100 scale with a grid,
// an optional dashed warning line and dashed event markers. Inputs are set in
// place. The drawing is kept as an image and made again only when the inputs,
// the size or the palette change, so a repaint of anything around it (or over
// it) costs one copy, however jagged the lines.

#include <QImage>
#include <QWidget>
#include <optional>

#include "ui/kit/card_underlay.h"
#include "ui/kit/performance_graph_plan.h"

class QPainter;

// Paints a plan onto a canvas of the plan's size: grid, warning line and
// markers first, then each series (fill, then line) in list order.
void drawGraph(QPainter &painter, const GraphPlan &plan, const QSizeF &size);
// Its two layers: the grid and the warning line, then markers and series.
void drawGraphRules(QPainter &painter, const GraphPlan &plan, const QSizeF &size);
void drawGraphData(QPainter &painter, const GraphPlan &plan, const QSizeF &size);

class StableLineGraph : public QWidget {
  Q_OBJECT
public:
  explicit StableLineGraph(QWidget *parent = nullptr);

  void setGraph(QList<StableGraphSeries> series, std::optional<double> warningThreshold,
                QList<double> eventFractions);

  const QList<StableGraphSeries> &series() const { return series_; }
  std::optional<double> warningThreshold() const { return warningThreshold_; }
  const QList<double> &eventFractions() const { return eventFractions_; }

  // How many times the drawing was made (tests and benchmarks).
  int renderCount() const { return renderCount_; }

protected:
  void paintEvent(QPaintEvent *event) override;
  void changeEvent(QEvent *event) override;
  void showEvent(QShowEvent *event) override;
  void hideEvent(QHideEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;

private:
  void followSeriesColours();

  CardUnderlay underlay_;
  QImage cache_;
  bool cacheStale_ = true;
  // The grid and warning line, and what they were drawn for.
  QImage rules_;
  QList<qreal> rulesGridYs_;
  std::optional<qreal> rulesThresholdY_;
  CardUnderlay::Key rulesUnder_;
  int renderCount_ = 0;
  QList<StableGraphSeries> series_;
  std::optional<double> warningThreshold_;
  QList<double> eventFractions_;
};
