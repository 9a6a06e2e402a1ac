/*
 * SystemMonitor methods that choose, describe and clear the target an optimize action will act on,
 * and open the system's process viewer. The select methods read the first entry of the current
 * snapshot's top processes or app impacts, refuse a target whose top process is protected, and
 * otherwise write the selected PID, the selected group name and the step text before reporting a
 * sentence. operationTargetDescription looks the selected PID up in the latest pass first and then
 * in the snapshot, so a selection stays describable after its process leaves the latest pass.
 * clearOperationTarget puts all three values back to the first step.
 */
#include "model/outside_text.h"
#include "model/values.h"
#include "monitor/system_monitor.h"


namespace {

// The step text clearOperationTarget restores; the select methods replace it with a step numbered
// "2.".
const QString kStepOne =
    QStringLiteral("1. Select an offender to review. No optimization has run yet.");

// Returns the first sample with that PID, or null when none matches; the pointer points into
// `processes`.
const ProcessSample *processWithPid(const QList<ProcessSample> &processes, std::int64_t pid) {
  for (const ProcessSample &process : processes) {
    if (process.pid == pid) return &process;
  }
  return nullptr;
}

// The viewer's name comes from a file other programs installed: one line, a
// bounded length.
QString viewerName(const QString &name) {
  // Cut to 120 characters by boundedOutsideText, then trimmed, so a padded or very long name
  // cannot stretch the status sentence.
  return boundedOutsideText(name, 120).trimmed();
}

// Turns the worker's outcome into one status sentence; notInstalled breaks out of the switch and
// gets the closing sentence.
QString processViewerSentence(const ProcessViewerOutcome &outcome) {
  switch (outcome.kind) {
  case ProcessViewerOutcome::Kind::opened:
    return QStringLiteral("Opened ") + viewerName(outcome.name) + u'.';
  case ProcessViewerOutcome::Kind::failed: {
    // An empty reason gets a generic phrase, and a full stop is added only when missing, so "No
    // such file" becomes "No such file." while "Denied." stays as it is.
    QString reason = flattenedOutsideText(outcome.error).trimmed();
    if (reason.isEmpty()) reason = QStringLiteral("it could not be started");
    if (!reason.endsWith(u'.')) reason += u'.';
    return QStringLiteral("Could not open ") + viewerName(outcome.name) + QStringLiteral(": ") +
           reason;
  }
  case ProcessViewerOutcome::Kind::notInstalled:
    break;
  }
  return QStringLiteral("Activity Monitor is not available on this system.");
}

} // namespace

// When the top process is protected, nothing is assigned and any earlier selection stays in place.
void SystemMonitor::selectTopOffender() {
  if (!snapshot() || snapshot()->topProcesses.isEmpty()) {
    report(QStringLiteral("No process sample is available yet."));
    return;
  }
  const ProcessSample top = snapshot()->topProcesses.first();
  const QString name = top.displayName();
  if (isProtectedFromQuit(top)) {
    report(QStringLiteral("Top process is protected: ") + name +
           QStringLiteral(". Select another process to optimize."));
    return;
  }
  assignSelectedPID(top.pid);
  assignSelectedAppImpactName(top.appGroupName());
  assignOptimizeStep(
      QStringLiteral("2. ") + name +
      QStringLiteral(" is selected for review. Choose a confirmed action when ready."));
  report(QStringLiteral("Selected ") + name + QStringLiteral(", currently the heaviest process."));
}

void SystemMonitor::selectTopAppGroup() {
  // A group without a top PID cannot name a process to select, so it counts as no sample.
  if (!snapshot() || snapshot()->appImpacts.isEmpty() || !snapshot()->appImpacts.first().topPID) {
    report(QStringLiteral("No app impact sample is available yet."));
    return;
  }
  const AppImpact group = snapshot()->appImpacts.first();
  // A top process that has left the latest pass is selected untested.
  const ProcessSample *top = processWithPid(latestProcesses(), *group.topPID);
  if (top && isProtectedFromQuit(*top)) {
    report(
        QStringLiteral("Top app includes protected system processes. Select a safer app group."));
    return;
  }
  assignSelectedPID(group.topPID);
  assignSelectedAppImpactName(group.name);
  assignOptimizeStep(
      QStringLiteral("2. ") + group.name +
      QStringLiteral(" is selected for review. Nothing has been quit or purged yet."));
  report(QStringLiteral("Selected the heaviest process inside ") + group.name + u'.');
}

// Chooses the first app group, in snapshot order, that is not protected by name, has a top PID,
// and whose top process, when still in the latest pass, is not protected.
void SystemMonitor::optimizeSafely() {
  if (!snapshot()) {
    report(QStringLiteral("No sample is available yet."));
    return;
  }
  const SystemSnapshot current = *snapshot();
  std::optional<AppImpact> chosen;
  for (const AppImpact &group : current.appImpacts) {
    if (isProtectedAppName(group.name) || !group.topPID) continue;
    const ProcessSample *top = processWithPid(latestProcesses(), *group.topPID);
    if (top && isProtectedFromQuit(*top)) continue;
    chosen = group;
    break;
  }
  // The choice is assigned before the pressure test, so it stands even when the purge path takes
  // over the report.
  if (chosen) {
    assignSelectedAppImpactName(chosen->name);
    assignSelectedPID(chosen->topPID);
  }
  // At or above the warning threshold the purge request replaces the summary sentence below.
  if (current.memory.pressure >= warningThreshold()) {
    // The purge reports its outcome when, and only if, it is confirmed.
    requestPurgeCaches();
    return;
  }
  report(chosen ? QStringLiteral("Optimize Safely selected ") + chosen->name +
                      QStringLiteral(". Review it before quitting anything.")
                : QStringLiteral("Optimize Safely found no safe action needed right now."));
}

std::optional<SystemMonitor::OperationTargetDescription>
SystemMonitor::operationTargetDescription() const {
  if (!selectedPID()) return std::nullopt;
  const std::int64_t pid = *selectedPID();
  const ProcessSample *process = processWithPid(latestProcesses(), pid);
  // Falls back to the snapshot's top processes when the latest pass no longer holds the PID.
  if (!process && snapshot()) process = processWithPid(snapshot()->topProcesses, pid);
  // Without a sample only the PID can be shown, and the protected flag is false because nothing
  // can be tested.
  if (!process) {
    return OperationTargetDescription{
        QStringLiteral("PID ") + QString::number(pid),
        QStringLiteral("Selected for review. Process details are not in the latest sample."),
        false};
  }
  // A middle dot between fields, giving for example "web · PID 1234 · 12.5% CPU · 850 MB": CPU to
  // one decimal, memory to whole MB.
  const QString separator = QStringLiteral(" \u00B7 ");
  return OperationTargetDescription{
      process->displayName(),
      process->appGroupName() + separator + QStringLiteral("PID ") + QString::number(pid) +
          separator + formatFixed(process->cpu, 1) + QStringLiteral("% CPU") + separator +
          formatFixed(process->rssMB, 0) + QStringLiteral(" MB"),
      isProtectedFromQuit(*process)};
}

void SystemMonitor::clearOperationTarget() {
  assignSelectedPID(std::nullopt);
  assignSelectedAppImpactName(std::nullopt);
  assignOptimizeStep(kStepOne);
  report(QStringLiteral("Cleared selected operation target."));
}

void SystemMonitor::openActivityMonitor() {
  // Finding the viewer reads the application folders and starting it forks:
  // both on a worker, with the outcome said here, so the button never
  // silently does nothing.
  const std::shared_ptr<ProcessViewer> viewer = services_.processViewer;
  // The task captures handback_ and the shared viewer by value rather than `this`; the sentence is
  // reported on the store through the posted callback.
  actionPool_->start([handback = handback_, viewer] {
    const ProcessViewerOutcome outcome = viewer->open();
    handback->post(
        [outcome](SystemMonitor &store) { store.report(processViewerSentence(outcome)); });
  });
}
