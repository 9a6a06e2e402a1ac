/*
 * Tests the AI autonomy mode setter and the per-type AI trust records on a SystemMonitor built
 * over MonitorDoubles. The mode is saved as its raw lowercase name and reported by a sentence that
 * shows up both in lastAction and as the newest activity entry. Emergency Stop, read from the
 * preferences at construction, lets only Apprentice through. Trust outcomes are counted per action
 * type, dated by the test clock, saved after every call, and capped at the integer limit.
 */
#include "model/stored_json.h"
#include "monitor/monitor_doubles.h"
#include "monitor/system_monitor.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// The newest activity entry is first in the log; the ASSERT ends only this helper when the log is
// empty.
void expectReported(const SystemMonitor &monitor, const QString &sentence) {
  EXPECT_EQ(monitor.lastAction(), sentence);
  ASSERT_FALSE(monitor.activityLog().isEmpty());
  EXPECT_EQ(monitor.activityLog().first().title, "Action");
  EXPECT_EQ(monitor.activityLog().first().detail, sentence);
}

TEST(AIAutonomyModeSetter, SavesTheRawValueAndReportsTheTitle) {
  MonitorDoubles doubles;
  SystemMonitor monitor(doubles.services());

  monitor.setAIAutonomyMode(AIAutonomyMode::autopilot);

  EXPECT_EQ(monitor.aiAutonomyMode(), AIAutonomyMode::autopilot);
  EXPECT_EQ(doubles.preferences->value(SystemMonitor::aiAutonomyModeKey()),
            QVariant(QStringLiteral("autopilot")));
  expectReported(monitor, "AI Advisor mode set to Autopilot.");
}

TEST(AIAutonomyModeSetter, EmergencyStopAllowsOnlyApprentice) {
  MonitorDoubles doubles;
  // The preferences are replaced before the monitor is built, so the stop is already on at start.
  doubles.preferences = std::make_shared<MemoryPreferences>(
      QVariantMap{{SystemMonitor::automationEmergencyStopKey(), true}});
  SystemMonitor monitor(doubles.services());

  monitor.setAIAutonomyMode(AIAutonomyMode::trusted);
  EXPECT_EQ(monitor.aiAutonomyMode(), AIAutonomyMode::apprentice);
  // A refused mode is not written to the preferences at all.
  EXPECT_FALSE(doubles.preferences->contains(SystemMonitor::aiAutonomyModeKey()));
  expectReported(monitor, "AI remains in Apprentice mode while Emergency Stop is engaged.");

  monitor.setAIAutonomyMode(AIAutonomyMode::apprentice);
  EXPECT_EQ(doubles.preferences->value(SystemMonitor::aiAutonomyModeKey()),
            QVariant(QStringLiteral("apprentice")));
  expectReported(monitor, "AI Advisor mode set to Apprentice.");
}

TEST(AITrust, OutcomesCountPerTypeAndTheMapIsSavedEachTime) {
  MonitorDoubles doubles;
  SystemMonitor monitor(doubles.services());

  struct Step {
    QString type;
    QString outcome;
  };
  // Gives disk_cleanup one approved, two run and one blocked outcome; "declined" is the one
  // unknown outcome.
  const QList<Step> steps = {{"disk_cleanup", "approved"},
                             {"disk_cleanup", "run"},
                             {"disk_cleanup", "run"},
                             {"disk_cleanup", "blocked"},
                             {"select_top", "declined"}};
  for (const Step &step : steps) {
    // Each call is 5 seconds after the last, so the final disk_cleanup call is dated now - 5 and
    // select_top is dated now.
    doubles.clock->advance(5);
    monitor.recordAITrust(step.type, step.outcome);
  }

  const double now = doubles.clock->now();
  const TrustRecordMap expected{{"disk_cleanup", AITrustRecord("disk_cleanup", 1, 2, 1, now - 5)},
                                // An unknown outcome still makes and dates the record.
                                {"select_top", AITrustRecord("select_top", 0, 0, 0, now)}};
  EXPECT_EQ(monitor.aiTrustRecords(), expected);
  const QByteArray saved =
      doubles.preferences->value(SystemMonitor::aiTrustRecordsKey()).toByteArray();
  EXPECT_EQ(decodeAITrustRecords(saved), std::optional(expected));
  // Five calls give five writes, including the one with the unknown outcome.
  EXPECT_EQ(doubles.preferences->writtenKeys().count(SystemMonitor::aiTrustRecordsKey()), 5);
}

TEST(AITrust, AStoredCountAtTheIntegerLimitDoesNotWrap) {
  constexpr std::int64_t max = std::numeric_limits<std::int64_t>::max();
  MonitorDoubles doubles;
  doubles.preferences = std::make_shared<MemoryPreferences>(QVariantMap{
      {SystemMonitor::aiTrustRecordsKey(),
       encodeAITrustRecords({{"disk_cleanup", AITrustRecord("disk_cleanup", max, max, 0, 1)}})
           .value()}});
  SystemMonitor monitor(doubles.services());

  // Both run and approved already stand at the maximum, so adding one must stay at the maximum.
  monitor.recordAITrust("disk_cleanup", "run");
  monitor.recordAITrust("disk_cleanup", "approved");

  EXPECT_EQ(monitor.aiTrustRecords().value("disk_cleanup").runCount, max);
  EXPECT_EQ(monitor.aiTrustRecords().value("disk_cleanup").approvedCount, max);
}

} // namespace
