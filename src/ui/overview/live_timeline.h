#pragma once

// The overview's Live Performance Timeline card: caption, current/peak stat
// cells with averages, the CPU and memory graph with the warning line and the
// newest events, and the time legend. Built once; setData updates it in place.

#include <QList>
#include <array>

#include "ui/kit/card_frame.h"

class QLabel;
class StableLineGraph;
class TimelineStatCell;
struct SystemSnapshot;
struct HistoryPoint;
struct ActivityEvent;

class LiveTimelineCard : public CardFrame {
  Q_OBJECT
public:
  explicit LiveTimelineCard(QWidget *parent = nullptr);

  void setData(const SystemSnapshot &snapshot, const QList<HistoryPoint> &history,
               const QList<ActivityEvent> &activityLog, double warningThreshold);

  StableLineGraph *graph() const { return graph_; }

private:
  QLabel *caption_;
  std::array<TimelineStatCell *, 4> stats_{};
  QLabel *averages_;
  StableLineGraph *graph_;
  QLabel *firstTime_;
  QLabel *warn_;
  QLabel *lastTime_;
};
