#pragma once

// The dashboard page: the gauges row, the load row (live timeline beside Top
// App Memory), the disk and advice row (Disk Autopilot beside Recommendations
// over Recent Activity) and the session insights row. Built once, after the
// first snapshot; sync restates every card from the store in place.

#include <QWidget>

class GaugesSection;
class LiveTimelineCard;
class SystemMonitor;

class OverviewPage : public QWidget {
  Q_OBJECT
public:
  explicit OverviewPage(SystemMonitor &monitor, QWidget *parent = nullptr);

  // Reads the snapshot, history, activity log and warning threshold; does
  // nothing before the first snapshot.
  void sync();

  GaugesSection *gauges() const { return gauges_; }
  LiveTimelineCard *timeline() const { return timeline_; }

private:
  SystemMonitor &monitor_;
  GaugesSection *gauges_;
  LiveTimelineCard *timeline_;
};
