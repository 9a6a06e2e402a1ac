#include "model/values.h"
#include "monitor/system_monitor.h"

#include <utility>

namespace {

const QString kQuitProcessKind = QStringLiteral("local_quit_process");
const QString kQuitAppKind = QStringLiteral("local_quit_app");
const QString kPurgeKind = QStringLiteral("local_purge");
const QString kRemotePurgeKind = QStringLiteral("remote_purge");
const QString kRemoteQuitKind = QStringLiteral("remote_quit_process");
const QString kAIAnalyzeKind = QStringLiteral("ai_analyze");
const QString kDiskCleanupKind = QStringLiteral("disk_cleanup");
const QString kStorageTrashKind = QStringLiteral("storage_suggestion_trash");

// The Mac the user reviewed: its peer key and its host name must both still
// match, since two peers may share a host name.
const RemoteHealth *remoteEntry(const QList<RemoteHealth> &entries,
                                const ConfirmationRequest &request) {
  if (!request.hostName || !request.remoteID) return nullptr;
  for (const RemoteHealth &entry : entries) {
    if (entry.id != *request.remoteID) continue;
    return textEquals(entry.hostName, *request.hostName) ? &entry : nullptr;
  }
  return nullptr;
}

} // namespace

void SystemMonitor::confirmPendingAction() {
  if (!pendingConfirmation()) return;
  // Cleared before anything runs, so the dialog's dismissal that follows the
  // confirm button finds nothing to cancel.
  const ConfirmationRequest request = *pendingConfirmation();
  assignPendingConfirmation(std::nullopt);

  // A request whose target is missing or gone is simply dropped, unreported.
  const QString &kind = request.kind;
  if (kind == kQuitProcessKind) {
    // The process the dialog showed, known since it opened.
    const std::optional<std::pair<QUuid, ShownProcess>> shown =
        std::exchange(pendingQuitTarget_, std::nullopt);
    if (!request.pid) return;
    if (shown && shown->first == request.id && shown->second.pid == *request.pid)
      quitShownProcess(shown->second);
    else
      quitProcess(*request.pid);
  } else if (kind == kQuitAppKind) {
    if (request.hostName) quitAppGroup(*request.hostName);
  } else if (kind == kPurgeKind) {
    purgeCaches();
  } else if (kind == kRemotePurgeKind) {
    if (const RemoteHealth *entry = remoteEntry(remoteHealth(), request)) {
      const RemoteHealth target = *entry;
      performConfirmedRemotePurge(target);
    }
  } else if (kind == kRemoteQuitKind) {
    if (!request.pid) return;
    const RemoteHealth *entry = remoteEntry(remoteHealth(), request);
    if (!entry) return;
    for (const RemoteProcess &process : entry->topProcesses) {
      if (process.pid != *request.pid) continue;
      // Copies: the executor may replace the list they come from.
      const RemoteHealth target = *entry;
      const RemoteProcess chosen = process;
      performConfirmedRemoteQuit(target, chosen);
      return;
    }
  } else if (kind == kAIAnalyzeKind) {
    requestAIAnalysis();
  } else if (kind == kDiskCleanupKind) {
    recordAITrust(kDiskCleanupKind, QStringLiteral("approved"));
    executeDiskCleanup(false);
  } else if (kind == kStorageTrashKind) {
    trashStorageSuggestion();
  } else {
    report(QStringLiteral("No handler for confirmation: ") + kind + u'.');
  }
}

void SystemMonitor::cancelPendingConfirmation() {
  const std::optional<ConfirmationRequest> request = pendingConfirmation();
  assignPendingConfirmation(std::nullopt);
  if (!request) return;
  // A title that is a question ("Purge file caches?") already ends the
  // sentence.
  const QString &title = request->title;
  const bool ended = title.endsWith(u'?') || title.endsWith(u'!') || title.endsWith(u'.');
  report(QStringLiteral("Canceled: ") + title + (ended ? QString() : QStringLiteral(".")));
  if (request->kind == kDiskCleanupKind) {
    recordAITrust(kDiskCleanupKind, QStringLiteral("blocked"));
    assignDiskCleanupPlan(std::nullopt);
    assignDiskAutopilotStatus(QStringLiteral("Cleanup canceled. No files were changed."));
  }
}

void SystemMonitor::requestQuitSelectedProcess() {
  if (!selectedPID()) {
    report(QStringLiteral("Select a process first."));
    return;
  }
  const std::int64_t pid = *selectedPID();
  const QString number = QString::number(pid);
  // A number the latest pass no longer lists is offered as it was selected.
  QString name = QStringLiteral("process ") + number;
  for (const ProcessSample &process : latestProcesses()) {
    if (process.pid != pid) continue;
    if (isProtectedFromQuit(process)) {
      report(QStringLiteral("Refused to quit protected process ") + process.displayName() + u'.');
      return;
    }
    name = process.displayName();
    break;
  }
  const ConfirmationRequest request(
      QStringLiteral("Quit ") + name + u'?',
      QStringLiteral("Tarnwick will send TERM to PID ") + number +
          QStringLiteral(". Unsaved work may be lost if the app cannot close cleanly."),
      QStringLiteral("Quit Process"), kQuitProcessKind, std::nullopt, pid);
  pendingQuitTarget_.emplace(request.id, shownProcess(pid));
  assignPendingConfirmation(request);
  assignOptimizeStep(QStringLiteral("3. Confirm the quit action for ") + name +
                     QStringLiteral(", or cancel and keep reviewing."));
}

void SystemMonitor::requestQuitSelectedAppGroup() {
  // Selecting a row writes only the process number, so a group stored with
  // an earlier selection (an automatic one included) may belong to another
  // process: a selected process the latest pass lists decides the group.
  const ProcessSample *selected = nullptr;
  if (selectedPID()) {
    for (const ProcessSample &process : latestProcesses()) {
      if (process.pid != *selectedPID()) continue;
      selected = &process;
      break;
    }
  }
  QString group;
  if (selected) {
    group = selected->appGroupName();
  } else if (selectedAppImpactName()) {
    group = *selectedAppImpactName();
  } else if (snapshot() && !snapshot()->appImpacts.isEmpty()) {
    group = snapshot()->appImpacts.first().name;
  } else {
    report(QStringLiteral("Select an app group first."));
    return;
  }
  if (isProtectedAppName(group)) {
    report(QStringLiteral("Refused to quit protected app group ") + group + u'.');
    return;
  }
  if (quittableMembers(group).isEmpty()) {
    report(QStringLiteral("No visible processes found for ") + group + u'.');
    return;
  }
  assignPendingConfirmation(ConfirmationRequest(
      QStringLiteral("Quit ") + group + u'?',
      // No application can be asked by name to quit here, so the group's
      // processes are asked one by one.
      QStringLiteral("Tarnwick will send TERM to the visible processes of ") + group +
          QStringLiteral(", asking each to quit. Review unsaved work first."),
      QStringLiteral("Quit App Group"), kQuitAppKind, group, std::nullopt));
  assignOptimizeStep(QStringLiteral("3. Confirm the app-group quit for ") + group +
                     QStringLiteral(", or cancel and keep reviewing."));
}

void SystemMonitor::requestPurgeCaches() {
  assignPendingConfirmation(ConfirmationRequest(
      QStringLiteral("Purge file caches?"),
      // Dropping the page cache takes root; say so before, not only after.
      QStringLiteral("Linux will clear reclaimable file caches if Tarnwick runs as root. This is "
                     "usually safe, but apps may reload data afterward."),
      QStringLiteral("Purge Caches"), kPurgeKind, std::nullopt, std::nullopt));
  assignOptimizeStep(QStringLiteral("3. Confirm cache purge, or cancel and keep reviewing."));
}
