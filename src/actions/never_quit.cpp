#include "model/values.h"
#include "monitor/system_monitor.h"
#include "sampling/process_classification.h"
#include "sampling/sort_orders.h"
#include "sampling/stable_merge_sort.h"

// Names match as the sampling pass matches them (canonical equivalence), so a
// group it counts as protected is protected here too.

bool SystemMonitor::isProtectedAppName(const QString &appName) const {
  return NeverQuitNames(protectedAppNames()).contains(appName);
}

bool SystemMonitor::isProtectedFromQuit(const ProcessSample &process) const {
  return hasBuiltInProtection(process, ProcessIdentity::current(services().protectedProcesses)) ||
         isProtectedAppName(process.appGroupName());
}

QList<ProcessSample> SystemMonitor::quittableMembers(const QString &groupName) const {
  const NeverQuitNames neverQuit(protectedAppNames());
  const ProcessIdentity self = ProcessIdentity::current(services().protectedProcesses);
  QList<ProcessSample> members;
  for (const ProcessSample &process : latestProcesses()) {
    const QString group = process.appGroupName();
    if (!textEquals(group, groupName)) continue;
    if (hasBuiltInProtection(process, self) || neverQuit.contains(group)) continue;
    members.append(process);
  }
  return members;
}

void SystemMonitor::toggleNeverQuit(const QString &appName) {
  // The toggle matches as the protection check does: a stored spelling that
  // is canonically equal is the same name, and every such spelling leaves.
  TextSet names = protectedAppNames();
  bool removing = false;
  for (auto it = names.begin(); it != names.end();) {
    if (textEquals(*it, appName)) {
      it = names.erase(it);
      removing = true;
    } else {
      ++it;
    }
  }
  if (!removing) names.insert(appName);
  assignProtectedAppNames(names);
  // Stored in one order, so the same list always gives the same file.
  services_.preferences->setValue(
      protectedAppsKey(),
      stableMergeSorted(QStringList(names.cbegin(), names.cend()), StringOrder{}));
  report(appName + (removing ? QStringLiteral(" removed from Never Quit.")
                             : QStringLiteral(" added to Never Quit.")));
}
