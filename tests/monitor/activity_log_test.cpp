/*
 * Tests the monitor's activity log: recording keeps at most 80 events, newest first, and writes
 * the encoded list to preferences under the log key on every change, while clearing stores an
 * empty list and reports through the status line alone.
 */
#include "model/stored_json.h"
#include "monitor/monitor_doubles.h"
#include "monitor/system_monitor.h"

#include <gtest/gtest.h>

namespace {

// Decodes what preferences hold for the log; a failed decode yields a single made-up event, so it
// never equals a real log.
QList<ActivityEvent> storedLog(const MemoryPreferences &preferences) {
  return decodeActivityEvents(preferences.value(SystemMonitor::activityLogKey()).toByteArray())
      .value_or(QList<ActivityEvent>{{ActivityEvent(newUuid(), -1, "undecodable", "")}});
}

TEST(ActivityLog, KeepsTheNewest80NewestFirstAndSavesEachTime) {
  MonitorDoubles doubles;
  SystemMonitor monitor(doubles.services());

  // 81 records, one over the cap of 80: event 1 falls off and event 2 ends up last.
  for (int i = 1; i <= 81; ++i) {
    doubles.clock->advance(1);
    monitor.recordActivity("Warning", QString("event %1").arg(i));
  }

  const QList<ActivityEvent> &log = monitor.activityLog();
  ASSERT_EQ(log.size(), 80);
  EXPECT_EQ(log.first().detail, "event 81");
  EXPECT_EQ(log.first().title, "Warning");
  EXPECT_EQ(log.first().date, doubles.clock->now());
  EXPECT_EQ(log.last().detail, "event 2");
  EXPECT_NE(log.at(0).id, log.at(1).id);
  EXPECT_EQ(storedLog(*doubles.preferences), log);
  EXPECT_EQ(doubles.preferences->writtenKeys().count(SystemMonitor::activityLogKey()), 81);
  // Recording never touches the status line.
  EXPECT_EQ(monitor.lastAction(), "Monitoring started.");
}

TEST(ActivityLog, ClearSavesAnEmptyListAndSaysSoWithoutAnEvent) {
  MonitorDoubles doubles;
  SystemMonitor monitor(doubles.services());
  monitor.recordActivity("Action", "something");

  monitor.clearActivityLog();

  EXPECT_TRUE(monitor.activityLog().isEmpty());
  EXPECT_EQ(monitor.lastAction(), "Activity log cleared.");
  EXPECT_EQ(doubles.preferences->value(SystemMonitor::activityLogKey()),
            QVariant(QByteArray("[]")));
}

} // namespace
