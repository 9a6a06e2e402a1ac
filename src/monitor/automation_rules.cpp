#include "model/values.h"
#include "monitor/system_monitor.h"
#include "sampling/process_classification.h"

#include <algorithm>

namespace {

// Both automatic steps that can interrupt the user (a purge question, a scan
// of every remote Mac) wait this long after they last fired.
constexpr double kAutoPurgeSpacingSeconds = 900;
constexpr double kAutoRemoteScanSpacingSeconds = 900;

// A step that never fired in this run of the program may fire at once.
// Readings are monotonic, so a wall clock set back or forward changes nothing.
bool spacingPassed(const std::optional<double> &last, double now, double spacing) {
  return !last || now - *last > spacing;
}

// The first group that may be offered for quitting: not on the Never Quit
// list, with a top process, and that process either gone from the latest
// list (nothing left to protect) or not protected from quitting.
const AppImpact *firstQuittableGroup(const SystemMonitor &monitor, const SystemSnapshot &snapshot) {
  const NeverQuitNames neverQuit(monitor.protectedAppNames());
  const QList<ProcessSample> &latest = monitor.latestProcesses();
  for (const AppImpact &group : snapshot.appImpacts) {
    if (neverQuit.contains(group.name) || !group.topPID) continue;
    const auto top = std::find_if(latest.cbegin(), latest.cend(),
                                  [&](const ProcessSample &p) { return p.pid == *group.topPID; });
    if (top != latest.cend() && monitor.isProtectedFromQuit(*top)) continue;
    return &group;
  }
  return nullptr;
}

bool isOnlineMac(const TailDevice &device) {
  return device.online && device.os.contains(QLatin1String("mac"), Qt::CaseInsensitive);
}

} // namespace

void SystemMonitor::applyAutoRules(const SystemSnapshot &snapshot) {
  if (automationEmergencyStopEngaged()) return;
  const double now = services_.clock->now();
  const double since = services_.clock->monotonicSeconds();

  if (autoSelectTopOffender() && crossesWarningThreshold(snapshot)) {
    const AppImpact *group = firstQuittableGroup(*this, snapshot);
    const bool alreadySelected =
        group && selectedAppImpactName() && textEquals(*selectedAppImpactName(), group->name);
    if (group && !alreadySelected) {
      assignSelectedAppImpactName(group->name);
      assignSelectedPID(group->topPID);
      recordActivity(QStringLiteral("Auto Rule"),
                     QStringLiteral("Selected ") + group->name +
                         QStringLiteral(" because system load crossed ") +
                         QString::number(truncateToInt64(warningThreshold())) +
                         QStringLiteral("%."));
    }
  }

  if (autoPurgeSustainedMemory() && sustainedMemoryAverage() >= warningThreshold() &&
      spacingPassed(lastAutoPurgeMonotonic_, since, kAutoPurgeSpacingSeconds)) {
    lastAutoPurgeMonotonic_ = since;
    assignLastAutoPurgeDate(now);
    handOver(QStringLiteral("requestPurgeCaches"));
    requestPurgeCaches();
  }

  if (autoScanRemoteMacs() && !remoteScanInProgress() &&
      spacingPassed(lastAutoRemoteScanMonotonic_, since, kAutoRemoteScanSpacingSeconds) &&
      std::any_of(tailDevices().cbegin(), tailDevices().cend(), isOnlineMac)) {
    // Stamped only when a Mac is there to scan, so the rule tries again on
    // the next sample rather than waiting out the spacing for nothing.
    lastAutoRemoteScanMonotonic_ = since;
    assignLastAutoRemoteScanDate(now);
    handOver(QStringLiteral("scanRemoteMacs"));
    scanRemoteMacs();
  }

  handOver(QStringLiteral("checkDiskAutopilot"));
  checkDiskAutopilot(snapshot);
}
