/*
 * Fills the Selected Offender card from the latest snapshot. shownOffender chooses the process:
 * the selected one when it is among the snapshot's top processes, else the first top process. sync
 * then restates the title, the explaining sentence, the PID, App Group and Risk cards and the
 * helper rows, or hides the whole block when there is no process to show. Helper rows are
 * reconciled by pid, so a helper that stays between syncs keeps its row widget and only its texts
 * change.
 */
#include "ui/workspaces/selected_offender_panel.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "model/values.h"
#include "monitor/system_monitor.h"
#include "sampling/process_classification.h"
#include "ui/kit/card_section_title.h"
#include "ui/kit/card_summary.h"

// A selection counts only if its pid is in topProcesses; with pid 412 selected and top processes
// [88, 301], the panel shows 88 rather than nothing.
std::optional<ProcessSample> shownOffender(const SystemSnapshot &snapshot,
                                           std::optional<std::int64_t> selectedPID) {
  if (selectedPID)
    for (const ProcessSample &process : snapshot.topProcesses)
      if (process.pid == *selectedPID) return process;
  // An empty top list yields none whatever the selection.
  if (snapshot.topProcesses.isEmpty()) return std::nullopt;
  return snapshot.topProcesses.first();
}

QString processExplanation(const ProcessSample &process) {
  // CPU is written with one decimal and memory with none: cpu 12.5 and rssMB 512 give "12.5% CPU
  // and 512 MB memory."
  return process.displayName() + QStringLiteral(" is using ") + formatFixed(process.cpu, 1) +
         QStringLiteral("% CPU and ") + formatFixed(process.rssMB, 0) +
         QStringLiteral(" MB memory. ") +
         (process.isProtected()
              ? QStringLiteral("It is protected from quit actions.")
              : QStringLiteral("Review before quitting; unsaved work may be lost if the app does "
                               "not exit cleanly."));
}

namespace {

// Builds an empty helper row: a name that elides and takes the spare width, then the CPU and
// memory labels; updateHelperRow fills all three later.
QWidget *makeHelperRow(QWidget *parent) {
  auto *row = new QWidget(parent);
  row->setObjectName(QStringLiteral("offender.helper"));
  auto *layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  const QFont caption = SystemStyle::font(SystemStyle::TextStyle::Caption);
  auto *name = new ElidingLabel(1, row);
  name->setObjectName(QStringLiteral("helper.name"));
  name->setFont(caption);
  layout->addWidget(name, 1);
  const QFont &digits = caption;
  for (const char *id : {"helper.cpu", "helper.memory"}) {
    auto *label = new QLabel(row);
    label->setObjectName(QString::fromLatin1(id));
    label->setTextFormat(Qt::PlainText);
    label->setFont(digits);
    layout->addWidget(label);
  }
  return row;
}

void updateHelperRow(QWidget *row, const ProcessSample &process) {
  // Children are found by the object names makeHelperRow set; renaming one side alone makes
  // findChild return null here.
  row->findChild<ElidingLabel *>(QStringLiteral("helper.name"))->setFullText(process.displayName());
  setLabelText(row->findChild<QLabel *>(QStringLiteral("helper.cpu")),
               formatFixed(process.cpu, 1) + QLatin1Char('%'));
  setLabelText(row->findChild<QLabel *>(QStringLiteral("helper.memory")),
               formatFixed(process.rssMB, 0) + QStringLiteral(" MB"));
}

} // namespace

// Every summary card starts empty and sync fills it; the cards and the helper card are children of
// block_, so hiding block_ hides them all.
SelectedOffenderPanel::SelectedOffenderPanel(SystemMonitor &monitor, QWidget *parent)
    : WorkspaceCard(QStringLiteral("Selected Offender"), QStringLiteral("scope"), parent),
      monitor_(monitor), explanation_(wrappingLabel({}, SystemStyle::TextStyle::Body, true, this)),
      block_(new QWidget(this)), pidCard_(new SummaryCard({}, {}, {}, block_)),
      groupCard_(new SummaryCard({}, {}, {}, block_)),
      riskCard_(new SummaryCard({}, {}, {}, block_)), helpers_(rowCard(block_)) {
  setObjectName(QStringLiteral("offender.panel"));
  explanation_->setObjectName(QStringLiteral("offender.explanation"));
  addWidget(explanation_);
  block_->setObjectName(QStringLiteral("offender.block"));
  auto *blockStack = new QVBoxLayout(block_);
  blockStack->setContentsMargins(0, 0, 0, 0);
  blockStack->setSpacing(10);
  pidCard_->setObjectName(QStringLiteral("offender.pid"));
  groupCard_->setObjectName(QStringLiteral("offender.group"));
  riskCard_->setObjectName(QStringLiteral("offender.risk"));
  blockStack->addWidget(pidCard_);
  blockStack->addWidget(groupCard_);
  blockStack->addWidget(riskCard_);
  helpers_->setObjectName(QStringLiteral("offender.helpers"));
  auto *helperStack = new QVBoxLayout(helpers_);
  helperStack->setContentsMargins(0, 0, 0, 0);
  helperStack->setSpacing(6);
  auto *heading = new QLabel(QStringLiteral("Related Helper Processes"), helpers_);
  heading->setTextFormat(Qt::PlainText);
  QFont headingFont = SystemStyle::font(SystemStyle::TextStyle::Caption);
  headingFont.setWeight(QFont::DemiBold);
  heading->setFont(headingFont);
  setForeground(heading, SystemStyle::secondary());
  helperStack->addWidget(heading);
  helperRows_ = std::make_unique<KeyedRows<std::int64_t, QWidget>>(helperStack, 1);
  blockStack->addWidget(helpers_);
  addWidget(block_);
  // Runs after the layout is complete because sync touches every member widget.
  sync();
}

void SelectedOffenderPanel::sync() {
  const auto &snapshot = monitor_.snapshot();
  const std::optional<ProcessSample> shown =
      snapshot ? shownOffender(*snapshot, monitor_.selectedPID()) : std::nullopt;
  if (!shown) {
    titleRow()->setTitle(QStringLiteral("Selected Offender"));
    setLabelText(explanation_, QStringLiteral("Select an app or process to see why it matters."));
    // The cards and helper rows keep their old contents while hidden; the visible path restates
    // them all before they show again.
    block_->hide();
    return;
  }
  titleRow()->setTitle(QStringLiteral("Selected Offender: ") + shown->displayName());
  setLabelText(explanation_, processExplanation(*shown));
  block_->show();

  const QString groupName = shown->appGroupName();
  std::optional<AppImpact> group;
  // The first app impact whose name equals the group name wins; none matching gives "No group
  // summary".
  for (const AppImpact &impact : snapshot->appImpacts)
    if (impact.name == groupName) {
      group = impact;
      break;
    }
  pidCard_->setContent(QStringLiteral("PID"), QString::number(shown->pid), shown->command);
  groupCard_->setContent(
      QStringLiteral("App Group"), groupName,
      group ? QString::number(group->processCount) + QStringLiteral(" processes · ") +
                  formatFixed(group->totalMemoryMB / 1024.0, 1) + QStringLiteral(" GB")
            : QStringLiteral("No group summary"));
  const bool isProtected = shown->isProtected();
  riskCard_->setContent(
      QStringLiteral("Risk"), isProtected ? QStringLiteral("Protected") : QStringLiteral("Manual"),
      isProtected ? QStringLiteral("Tarnwick will not quit this automatically.")
                  : QStringLiteral("Use File > Quit Selected Process or Quit Selected App Group "
                                   "only after review."));

  // Helpers come from latestProcesses() rather than the snapshot's topProcesses.
  const QList<ProcessSample> helpers = relatedHelperProcesses(monitor_.latestProcesses(), *shown);
  // The helper card hides when there are no helpers, yet reconcile still runs with the empty list.
  helpers_->setVisible(!helpers.isEmpty());
  helperRows_->reconcile(
      helpers, [](const ProcessSample &p) { return p.pid; },
      [this](const ProcessSample &) { return makeHelperRow(helpers_); }, updateHelperRow);
}
