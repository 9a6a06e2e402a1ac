/*
 * Tests the bulk collapse and expand presses on dashboard sections. Each press stores the
 * collapsed names as a sorted string list, all eleven or none, and keeps collapsedSections equal
 * to it. It also sets the status sentence and adds one Action event, even when a repeated press
 * changes nothing.
 */
#include "monitor/monitor_doubles.h"
#include "monitor/system_monitor.h"

#include <gtest/gtest.h>

namespace {

// The eleven section raw names in sorted order, the list a collapse-all stores.
const QStringList kAllSorted{"activityLog",     "aiIntelligence",  "appImpact",      "autoRules",
                             "dailySummary",    "gauges",          "heavyProcesses", "recentLoad",
                             "recommendations", "sessionInsights", "tailscale"};

TEST(DashboardSections, BulkChangesSaveASortedListReportAndLogEveryPress) {
  MonitorDoubles doubles;
  // A stored name that is no section survives loading until a bulk change.
  doubles.preferences->setValue(SystemMonitor::collapsedSectionsKey(),
                                QStringList{"gauges", "notASection"});
  SystemMonitor monitor(doubles.services());
  EXPECT_EQ(monitor.collapsedSections(), (TextSet{"gauges", "notASection"}));

  const struct {
    void (SystemMonitor::*operation)();
    QStringList stored;
    const char *sentence;
  } presses[] = {
      {&SystemMonitor::collapseAllDashboardSections, kAllSorted,
       "Collapsed all dashboard sections."},
      {&SystemMonitor::collapseAllDashboardSections, kAllSorted,
       "Collapsed all dashboard sections."},
      {&SystemMonitor::expandAllDashboardSections, {}, "Expanded all dashboard sections."},
      {&SystemMonitor::expandAllDashboardSections, {}, "Expanded all dashboard sections."},
  };
  // Events already logged at start are counted, so each press must add exactly one.
  qsizetype events = monitor.activityLog().size();
  for (const auto &press : presses) {
    SCOPED_TRACE(press.sentence);
    (monitor.*press.operation)();
    const QVariant stored = doubles.preferences->value(SystemMonitor::collapsedSectionsKey());
    // Expand-all stores an empty list rather than removing the key; the type check tells the two
    // apart.
    ASSERT_EQ(stored.typeId(), QMetaType::QStringList) << "written, never removed";
    EXPECT_EQ(stored.toStringList(), press.stored);
    // The unknown stored name is gone after the first bulk press.
    EXPECT_EQ(TextSet(press.stored.begin(), press.stored.end()), monitor.collapsedSections());
    EXPECT_EQ(monitor.lastAction(), press.sentence);
    ASSERT_EQ(monitor.activityLog().size(), ++events);
    EXPECT_EQ(monitor.activityLog().first().title, "Action");
    EXPECT_EQ(monitor.activityLog().first().detail, press.sentence);
  }
}

} // namespace
