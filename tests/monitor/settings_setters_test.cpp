/*
 * Tests the monitor's setters against in-memory doubles. Each case builds a fresh MonitorDoubles,
 * hands its services to a SystemMonitor, calls one setter, and then checks three things: the
 * getter, the value stored in the preferences double, and what was reported through lastAction and
 * the head of activityLog. The three automation switches share one table, so the same checks run
 * for each. The emergency stop, the threshold and the SSH username each have their own rules about
 * what is refused. The changed signal must fire only when a published value really changes.
 */
#include "monitor/monitor_doubles.h"
#include "monitor/system_monitor.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace {

// One automation switch: its setter and getter, wrapped so a single loop can drive any of them,
// its preference key, and the three sentences it reports: refused under emergency stop, switched
// on, switched off.
struct RuleToggle {
  const char *name;
  std::function<void(SystemMonitor &, bool)> set;
  std::function<bool(const SystemMonitor &)> get;
  QString key;
  QString refused;
  QString enabled;
  QString disabled;
};

QList<RuleToggle> ruleToggles() {
  return {
      {"auto-select", &SystemMonitor::setAutoSelectTopOffender,
       &SystemMonitor::autoSelectTopOffender, SystemMonitor::autoSelectKey(),
       "Auto-select remains off while Emergency Stop is engaged.",
       "Auto-select top offender enabled.", "Auto-select top offender disabled."},
      {"auto-purge", &SystemMonitor::setAutoPurgeSustainedMemory,
       &SystemMonitor::autoPurgeSustainedMemory, SystemMonitor::autoPurgeKey(),
       "Auto-purge remains off while Emergency Stop is engaged.",
       "Auto-purge for sustained high memory enabled.",
       "Auto-purge for sustained high memory disabled."},
      {"auto remote scan", &SystemMonitor::setAutoScanRemoteMacs,
       &SystemMonitor::autoScanRemoteMacs, SystemMonitor::autoRemoteScanKey(),
       "Remote auto-scan remains off while Emergency Stop is engaged.", "Auto remote scan enabled.",
       "Auto remote scan disabled."},
  };
}

// A reported sentence must appear both as lastAction and as the detail of the newest activity
// entry, titled "Action". The ASSERT only returns from this helper, but it keeps first() off an
// empty log.
void expectReported(const SystemMonitor &monitor, const QString &sentence) {
  EXPECT_EQ(monitor.lastAction(), sentence);
  ASSERT_FALSE(monitor.activityLog().isEmpty());
  EXPECT_EQ(monitor.activityLog().first().title, "Action");
  EXPECT_EQ(monitor.activityLog().first().detail, sentence);
}

TEST(RuleToggles, PersistAndReportEachChange) {
  for (const RuleToggle &toggle : ruleToggles()) {
    // The same assertions run for every toggle, so the trace names which toggle failed.
    SCOPED_TRACE(toggle.name);
    // Fresh doubles per toggle, so keys written for one toggle cannot satisfy the next one's
    // checks.
    MonitorDoubles doubles;
    SystemMonitor monitor(doubles.services());

    toggle.set(monitor, true);
    EXPECT_TRUE(toggle.get(monitor));
    EXPECT_EQ(doubles.preferences->value(toggle.key), QVariant(true));
    expectReported(monitor, toggle.enabled);

    toggle.set(monitor, false);
    EXPECT_FALSE(toggle.get(monitor));
    EXPECT_EQ(doubles.preferences->value(toggle.key), QVariant(false));
    expectReported(monitor, toggle.disabled);
  }
}

TEST(RuleToggles, EmergencyStopRefusesOnlySwitchingOn) {
  for (const RuleToggle &toggle : ruleToggles()) {
    SCOPED_TRACE(toggle.name);
    MonitorDoubles doubles;
    // Preferences are seeded before the monitor is built, so it starts with the emergency stop
    // engaged and this toggle stored as false.
    doubles.preferences = std::make_shared<MemoryPreferences>(
        QVariantMap{{SystemMonitor::automationEmergencyStopKey(), true}, {toggle.key, false}});
    SystemMonitor monitor(doubles.services());
    monitor.assignAutoSelectTopOffender(false);

    toggle.set(monitor, true);
    EXPECT_FALSE(toggle.get(monitor));
    EXPECT_EQ(doubles.preferences->value(toggle.key), QVariant(false));
    // writtenKeys tells an untouched key from one rewritten with the same false, so this proves
    // the refused call wrote nothing at all.
    EXPECT_FALSE(doubles.preferences->writtenKeys().contains(toggle.key));
    expectReported(monitor, toggle.refused);

    toggle.set(monitor, false);
    // Switching off is still persisted under the emergency stop, even though the stored value was
    // already false.
    EXPECT_TRUE(doubles.preferences->writtenKeys().contains(toggle.key));
    expectReported(monitor, toggle.disabled);
  }
}

TEST(WarningThreshold, SetterTakesAnyFiniteValueAndIgnoresTheRest) {
  MonitorDoubles doubles;
  SystemMonitor monitor(doubles.services());

  monitor.setWarningThreshold(99.5);
  EXPECT_EQ(monitor.warningThreshold(), 99.5);
  EXPECT_EQ(doubles.preferences->value(SystemMonitor::thresholdKey()), QVariant(99.5));
  // An accepted threshold is silent: lastAction keeps the sentence the monitor holds after
  // construction, and no activity entry is added.
  EXPECT_EQ(monitor.lastAction(), "Monitoring started.");
  EXPECT_TRUE(monitor.activityLog().isEmpty());

  for (double bad :
       {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
    // NaN and infinity leave both the current threshold and the stored preference at the previous
    // 99.5.
    monitor.setWarningThreshold(bad);
    EXPECT_EQ(monitor.warningThreshold(), 99.5);
    EXPECT_EQ(doubles.preferences->value(SystemMonitor::thresholdKey()), QVariant(99.5));
  }
}

TEST(SSHUsername, StoresValidatedNamesAndRefusesTheRest) {
  const QString refusal =
      "SSH usernames may contain only letters, numbers, period, underscore, and hyphen.";
  struct Case {
    QString entered;
    std::optional<QString> stored; // absent: refused
  };
  // Surrounding whitespace is trimmed, and whitespace-only input stores an empty name. A leading
  // digit, a space or a semicolon is refused. 32 characters is accepted and 33 is refused.
  const QList<Case> cases = {
      {"  ann.b-c_d  ", QString("ann.b-c_d")},
      {" \n ", QString("")},
      {"9ann", std::nullopt},
      {QString(33, 'a'), std::nullopt},
      {QString(32, 'a'), QString(32, 'a')},
      {"ann b", std::nullopt},
      {"ann;rm", std::nullopt},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.entered.toStdString());
    MonitorDoubles doubles;
    SystemMonitor monitor(doubles.services());
    monitor.updateSSHUsername(c.entered);
    if (c.stored) {
      EXPECT_EQ(monitor.sshUsername(), *c.stored);
      EXPECT_EQ(doubles.preferences->value(SystemMonitor::sshUsernameKey()), QVariant(*c.stored));
      EXPECT_TRUE(monitor.activityLog().isEmpty());
    } else {
      // On refusal the name keeps the value the monitor starts with under these doubles, and no
      // preference key is created.
      EXPECT_EQ(monitor.sshUsername(), "tester");
      EXPECT_FALSE(doubles.preferences->contains(SystemMonitor::sshUsernameKey()));
      expectReported(monitor, refusal);
    }
  }
}

TEST(PublishedProperties, SignalOnlyOnRealChange) {
  MonitorDoubles doubles;
  SystemMonitor monitor(doubles.services());
  // The spy records each changed emission with the Property it names as the first argument.
  QSignalSpy spy(&monitor, &SystemMonitor::changed);

  monitor.assignProcessFilter("safari");
  monitor.assignProcessFilter("safari");
  monitor.assignWarningThreshold(82.0);
  monitor.assignSelectedPID(42);
  monitor.assignSelectedPID(42);

  // The repeated filter, the threshold assignment and the repeated PID add nothing, leaving one
  // processFilter emission followed by one selectedPID emission.
  ASSERT_EQ(spy.count(), 2);
  EXPECT_EQ(spy.at(0).at(0).value<SystemMonitor::Property>(),
            SystemMonitor::Property::processFilter);
  EXPECT_EQ(spy.at(1).at(0).value<SystemMonitor::Property>(), SystemMonitor::Property::selectedPID);
}

} // namespace
