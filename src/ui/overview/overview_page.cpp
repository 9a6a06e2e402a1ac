/*
 * Assembles the Overview page from its sections into four stacked rows and keeps them current.
 * sync takes the monitor's snapshot and hands it, with the history, activity log and warning
 * threshold where needed, to each card in turn. When the page is hidden or its window minimised,
 * sync only sets behind_, and showEvent runs the skipped sync once the page appears again.
 */
#include "ui/overview/overview_page.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "monitor/system_monitor.h"
#include "ui/kit/disk_autopilot_card.h"
#include "ui/overview/gauges_section.h"
#include "ui/overview/live_timeline.h"
#include "ui/overview/overview_cards.h"

namespace {

// Two equally flexible columns; a shorter card stays at the top of its
// column instead of stretching to its neighbour's height.
QHBoxLayout *twoColumnRow(QWidget *left, QWidget *right) {
  auto *row = new QHBoxLayout;
  row->setSpacing(14);
  row->addWidget(left, 1, Qt::AlignTop);
  row->addWidget(right, 1, Qt::AlignTop);
  return row;
}

} // namespace

OverviewPage::OverviewPage(SystemMonitor &monitor, QWidget *parent)
    : QWidget(parent), monitor_(monitor), gauges_(new GaugesSection(this)),
      timeline_(new LiveTimelineCard(this)), topApps_(new TopAppMemoryCard(this)),
      disk_(new DiskAutopilotCard(monitor, this)) {
  setObjectName(QStringLiteral("page.overview"));
  auto *rows = new QVBoxLayout(this);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(18);

  rows->addWidget(gauges_);
  rows->addLayout(twoColumnRow(timeline_, topApps_));

  // Recommendations and Recent Activity share one container so they stack in the right-hand column
  // beside Disk Autopilot.
  auto *advice = new QWidget(this);
  advice->setObjectName(QStringLiteral("overview.advice"));
  auto *adviceColumn = new QVBoxLayout(advice);
  adviceColumn->setContentsMargins(0, 0, 0, 0);
  adviceColumn->setSpacing(14);
  recommendations_ = new RecommendationsCard(monitor, advice);
  recentActivity_ = new RecentActivityCard(monitor, advice);
  adviceColumn->addWidget(recommendations_);
  adviceColumn->addWidget(recentActivity_);
  rows->addLayout(twoColumnRow(disk_, advice));

  insights_ = new SessionInsightsSection(monitor, this);
  rows->addWidget(insights_);
  // The trailing stretch takes any extra height, so the rows keep their natural sizes at the top.
  rows->addStretch(1);

  // behind_ starts true, so a page built while hidden is filled on its first show.
  sync();
}

bool OverviewPage::inView() const {
  const QWidget *top = window();
  // A minimised window's widgets can still report themselves visible, so minimising is checked
  // separately.
  return isVisible() && !(top && top->isMinimized());
}

void OverviewPage::showEvent(QShowEvent *event) {
  QWidget::showEvent(event);
  // Only a page that skipped a sync restates itself on show; a page already current does not
  // repeat the work.
  if (behind_) sync();
}

void OverviewPage::sync() {
  const std::optional<SystemSnapshot> &snapshot = monitor_.snapshot();
  // Without a snapshot sync returns before touching behind_, so its value from earlier calls is
  // kept.
  if (!snapshot) return;
  // A page nobody sees is not restated; its show catches it up.
  if (!inView()) {
    behind_ = true;
    return;
  }
  behind_ = false;
  gauges_->setSnapshot(*snapshot);
  timeline_->setData(*snapshot, monitor_.history(), monitor_.activityLog(),
                     monitor_.warningThreshold());
  topApps_->sync(*snapshot);
  disk_->sync(*snapshot);
  recommendations_->sync(*snapshot);
  recentActivity_->sync();
  insights_->sync(*snapshot);
}
