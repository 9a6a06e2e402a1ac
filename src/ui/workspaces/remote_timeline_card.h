#pragma once

// The Remote Timeline card: remote memory per Mac over the recent scans, or
// the Scan Remote Macs button before the first one. It reads the store
// itself, so the Remote Macs and History pages both place it as it is.

#include <QColor>
#include <QList>

#include "model/remote_records.h"
#include "ui/kit/card_frame.h"
#include "ui/kit/performance_graph_plan.h"

class QLabel;
class QPushButton;
class FlowLayout;
class StableLineGraph;
class SystemMonitor;

// How many of the newest remote samples the graph draws.
inline constexpr qsizetype kRemoteTimelineSamples = 80;

// The five line colours; the sixth host takes the first again.
QList<QColor> remoteTimelinePalette();

// One memory line per host over the newest samples: hosts in code-point
// order of their names, each host's points by date (stable for equal dates),
// colours from the palette by host position.
QList<StableGraphSeries> remoteTimelineSeries(const QList<RemoteHistoryPoint> &history);

class RemoteTimelineCard : public CardFrame {
  Q_OBJECT
public:
  RemoteTimelineCard(SystemMonitor &monitor, QWidget *parent = nullptr);

  // Restates the card from the store in place.
  void sync();

  StableLineGraph *graph() const { return graph_; }

private:
  void syncLegend(const QList<StableGraphSeries> &series);

  SystemMonitor &monitor_;
  QLabel *caption_;
  QPushButton *scan_;
  QWidget *graphBlock_;
  StableLineGraph *graph_;
  QWidget *legend_;
  FlowLayout *legendFlow_;
  // What the legend shows now: host name and colour per entry.
  QList<QPair<QString, QColor>> legendShown_;
};
