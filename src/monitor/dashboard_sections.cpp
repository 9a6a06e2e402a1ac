/*
 * Keeps the set of collapsed overview sections and writes it to preferences after each change.
 */
#include "model/values.h"
#include "monitor/system_monitor.h"

#include <algorithm>

// Saved sorted so the stored list does not depend on the set's hash order.
void SystemMonitor::saveCollapsedSections() {
  QStringList sections(collapsedSections().begin(), collapsedSections().end());
  std::sort(sections.begin(), sections.end(),
            [](const QString &a, const QString &b) { return compareCodePoints(a, b) < 0; });
  services_.preferences->setValue(collapsedSectionsKey(), sections);
}

void SystemMonitor::expandAllDashboardSections() {
  assignCollapsedSections({});
  saveCollapsedSections();
  report(QStringLiteral("Expanded all dashboard sections."));
}

void SystemMonitor::collapseAllDashboardSections() {
  // Both expand-all and collapse-all replace the whole set, so stored texts that match no section
  // are dropped as well. After collapse-all the set holds exactly the eleven raw values.
  TextSet all;
  for (DashboardSection section : allDashboardSections)
    all.insert(rawValue(section));
  assignCollapsedSections(all);
  saveCollapsedSections();
  report(QStringLiteral("Collapsed all dashboard sections."));
}
