/*
 * Builds the Cleanup page from the SystemMonitor store. A table of four entries binds each flow
 * button to a no-argument SystemMonitor member. The constructor stacks the flow card, the Disk
 * Autopilot card, a container of recommendation rows, the Selected Offender panel and a hint, then
 * calls sync. sync refreshes the step text, passes the snapshot to the disk card, reconciles the
 * recommendation rows by key, hides the empty container and syncs the offender panel.
 */
#include "ui/workspaces/cleanup_page.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "monitor/system_monitor.h"
#include "ui/kit/kit_widgets.h"
#include "ui/kit/disk_autopilot_card.h"
#include "ui/workspaces/recommendation_row.h"
#include "ui/workspaces/selected_offender_panel.h"

namespace {

// One flow button: its title, symbol name, object name, and the SystemMonitor member to call on
// click.
struct FlowButton {
  const char *title;
  const char *symbol;
  const char *identifier;
  void (SystemMonitor::*operation)();
};

// The order of these entries is the order of the buttons in the flow.
constexpr FlowButton kFlowButtons[] = {
    {"Suggest Safe Target", "wand.and.stars", "cleanup.suggest", &SystemMonitor::optimizeSafely},
    {"Select Top App", "square.stack.3d.up", "cleanup.select-top-app",
     &SystemMonitor::selectTopAppGroup},
    {"Purge Caches", "sparkles", "cleanup.purge", &SystemMonitor::requestPurgeCaches},
    {"Activity Monitor", "gauge.with.dots.needle.67percent", "cleanup.activity-monitor",
     &SystemMonitor::openActivityMonitor},
};

} // namespace

// step_, recommendations_ and offender_ are created without a parent here and are reparented in
// the body before they are added to a layout.
CleanupPage::CleanupPage(SystemMonitor &monitor, QWidget *parent)
    : WorkspacePage(parent), monitor_(monitor),
      step_(wrappingLabel({}, SystemStyle::TextStyle::Body, true, nullptr)),
      recommendations_(new QWidget), offender_(new SelectedOffenderPanel(monitor)) {
  setObjectName(QStringLiteral("page.optimize"));
  auto *blocks = new QVBoxLayout(this);
  blocks->setContentsMargins(0, 0, 0, 0);
  blocks->setSpacing(18);

  auto *flow = new WorkspaceCard(QStringLiteral("Local Cleanup Flow"),
                                 QStringLiteral("checklist.checked"), this);
  flow->setObjectName(QStringLiteral("cleanup.flow"));
  step_->setParent(flow);
  step_->setObjectName(QStringLiteral("cleanup.step"));
  flow->addWidget(step_);
  auto *buttons = new QWidget(flow);
  auto *buttonFlow = new FlowLayout(buttons, 8);
  for (const FlowButton &entry : kFlowButtons) {
    auto *button =
        labelledButton(QString::fromUtf8(entry.title), QString::fromUtf8(entry.symbol), buttons);
    button->setObjectName(QString::fromUtf8(entry.identifier));
    // The member pointer is copied into the lambda, so the click calls that operation on the
    // page's monitor.
    const auto operation = entry.operation;
    connect(button, &QPushButton::clicked, this, [this, operation] { (monitor_.*operation)(); });
    buttonFlow->addWidget(button);
  }
  flow->addWidget(buttons);
  flow->addWidget(wrappingLabel(QStringLiteral("Selecting marks a target for review. Purge, Quit "
                                               "Process, and Quit App Group all ask for "
                                               "confirmation before changing anything."),
                                SystemStyle::TextStyle::Caption, true, flow));
  blocks->addWidget(flow);

  // The disk card is refreshed only by sync, and only when a snapshot exists.
  disk_ = new DiskAutopilotCard(monitor_, this, QStringLiteral("workspace.diskAutopilot"));
  blocks->addWidget(disk_);

  recommendations_->setParent(this);
  recommendations_->setObjectName(QStringLiteral("cleanup.recommendations"));
  auto *rowStack = new QVBoxLayout(recommendations_);
  rowStack->setContentsMargins(0, 0, 0, 0);
  rowStack->setSpacing(10);
  // Rows are keyed by recommendationKey, so a recommendation keeps its row across syncs.
  rows_ = std::make_unique<KeyedRows<QString, RecommendationRow>>(rowStack);
  blocks->addWidget(recommendations_);

  offender_->setParent(this);
  blocks->addWidget(offender_);
  auto *hint = wrappingLabel(QStringLiteral("Need the full sortable list? Open Processes in the "
                                            "sidebar. This workspace stays focused on the selected "
                                            "target and the next safe action."),
                             SystemStyle::TextStyle::Caption, true, this);
  hint->setObjectName(QStringLiteral("cleanup.hint"));
  blocks->addWidget(hint);
  sync();
}

void CleanupPage::sync() {
  setLabelText(step_, monitor_.optimizeStep());
  // Without a snapshot the disk card keeps its last state.
  if (const auto &snapshot = monitor_.snapshot()) disk_->sync(*snapshot);
  const QList<Recommendation> &list = monitor_.recommendations();
  rows_->reconcile(
      list, recommendationKey,
      [this](const Recommendation &) { return new RecommendationRow(monitor_, recommendations_); },
      [](RecommendationRow *row, const Recommendation &r) { row->setRecommendation(r); });
  // Hiding the empty container also drops its share of the page's 18-pixel block spacing, because
  // layouts skip hidden widgets.
  recommendations_->setVisible(!list.isEmpty());
  offender_->sync();
}
