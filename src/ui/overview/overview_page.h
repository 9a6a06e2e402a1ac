#pragma once

// The dashboard page: the gauges row, the load row (live timeline beside Top
// App Memory), the disk and advice row (Disk Autopilot beside Recommendations
// over Recent Activity) and the session insights row. Built once, after the
// first snapshot; sync restates every card from the store in place.

#include <QWidget>

class DiskAutopilotCard;
class GaugesSection;
class LiveTimelineCard;
class RecentActivityCard;
class RecommendationsCard;
class SessionInsightsSection;
class SystemMonitor;
class TopAppMemoryCard;

class OverviewPage : public QWidget {
  Q_OBJECT
public:
  explicit OverviewPage(SystemMonitor &monitor, QWidget *parent = nullptr);

  // Restates every card from the store; does nothing before the first
  // snapshot. While the page is out of view (hidden, or its window minimised)
  // it only notes that it is behind, and catches up when shown again.
  void sync();

  GaugesSection *gauges() const { return gauges_; }
  LiveTimelineCard *timeline() const { return timeline_; }
  TopAppMemoryCard *topAppMemory() const { return topApps_; }
  DiskAutopilotCard *diskAutopilot() const { return disk_; }
  RecommendationsCard *recommendations() const { return recommendations_; }
  RecentActivityCard *recentActivity() const { return recentActivity_; }
  SessionInsightsSection *sessionInsights() const { return insights_; }

protected:
  void showEvent(QShowEvent *event) override;

private:
  bool inView() const;

  SystemMonitor &monitor_;
  GaugesSection *gauges_;
  LiveTimelineCard *timeline_;
  TopAppMemoryCard *topApps_;
  DiskAutopilotCard *disk_;
  RecommendationsCard *recommendations_;
  RecentActivityCard *recentActivity_;
  SessionInsightsSection *insights_;
  bool behind_ = true;
};
