/*
 * Builds the overview page as a vertical stack: the gauges section; a row with the live timeline
 * beside a top-app memory card; a row with a disk card beside a column of recommendations and
 * recent activity; then session insights and a trailing stretch. Only gauges_ and timeline_ take
 * live data: sync pushes the monitor's current snapshot, history, activity log and warning
 * threshold into them. monitor_ is held by reference, so the monitor must outlive the page.
 */
#include "ui/main/overview_page.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "monitor/system_monitor.h"
#include "ui/main/gauges_section.h"
#include "ui/main/live_timeline.h"
#include "ui/main/placeholder_card.h"

namespace {

// Two equally flexible columns; a shorter card stays at the top of its
// column instead of stretching to its neighbour's height.
QHBoxLayout *twoColumnRow(QWidget *left, QWidget *right) {
  // The row has no parent yet; adding it with addLayout gives it to the page's layout.
  auto *row = new QHBoxLayout;
  row->setSpacing(14);
  row->addWidget(left, 1, Qt::AlignTop);
  row->addWidget(right, 1, Qt::AlignTop);
  return row;
}

} // namespace

OverviewPage::OverviewPage(SystemMonitor &monitor, QWidget *parent)
    : QWidget(parent), monitor_(monitor), gauges_(new GaugesSection(this)),
      timeline_(new LiveTimelineCard(this)) {
  setObjectName(QStringLiteral("page.overview"));
  auto *rows = new QVBoxLayout(this);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(18);

  rows->addWidget(gauges_);

  auto *topApps = new PlaceholderCard(QStringLiteral("Top App Memory"),
                                      QStringLiteral("chart.bar.xaxis"), this);
  topApps->setObjectName(QStringLiteral("overview.topAppMemory"));
  rows->addLayout(twoColumnRow(timeline_, topApps));

  auto *disk =
      new PlaceholderCard(QStringLiteral("Disk Autopilot"), QStringLiteral("internaldrive"), this);
  disk->setObjectName(QStringLiteral("overview.diskAutopilot"));
  // A plain container, so two cards can share the right column of the second row.
  auto *advice = new QWidget(this);
  advice->setObjectName(QStringLiteral("overview.advice"));
  auto *adviceColumn = new QVBoxLayout(advice);
  adviceColumn->setContentsMargins(0, 0, 0, 0);
  adviceColumn->setSpacing(14);
  auto *recommendations = new PlaceholderCard(QStringLiteral("Recommendations"),
                                              QStringLiteral("checklist.checked"), advice);
  recommendations->setObjectName(QStringLiteral("overview.recommendations"));
  auto *recentActivity =
      new PlaceholderCard(QStringLiteral("Recent Activity"), QStringLiteral("clock"), advice);
  recentActivity->setObjectName(QStringLiteral("overview.recentActivity"));
  adviceColumn->addWidget(recommendations);
  adviceColumn->addWidget(recentActivity);
  rows->addLayout(twoColumnRow(disk, advice));

  auto *insights = new PlaceholderCard(QStringLiteral("Session Insights"),
                                       QStringLiteral("chart.xyaxis.line"), this);
  insights->setObjectName(QStringLiteral("overview.sessionInsights"));
  rows->addWidget(insights);
  // The stretch takes any extra height, so the cards stay packed at the top.
  rows->addStretch(1);

  // Filling the page here shows data at once when the monitor already has a snapshot.
  sync();
}

void OverviewPage::sync() {
  const std::optional<SystemSnapshot> &snapshot = monitor_.snapshot();
  // Without a snapshot the widgets keep what they showed before.
  if (!snapshot) return;
  gauges_->setSnapshot(*snapshot);
  timeline_->setData(*snapshot, monitor_.history(), monitor_.activityLog(),
                     monitor_.warningThreshold());
}
