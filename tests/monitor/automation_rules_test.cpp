/*
 * Tests the automation rules a sample triggers. Rules holds a monitor on test doubles and records
 * each operation the monitor hands over to other features; apply runs applyAutoRules and then
 * sendHighLoadWarningIfNeeded, as the sampling loop does. Cases cover choosing a group to select
 * when load crosses the warning threshold, the spacing of the warning and of the purge and remote
 * scan rules on the monotonic clock, the emergency stop, and the disk autopilot check that follows
 * every sample. Each case builds a fresh store, so stamps and logs never carry over.
 */
#include "model/values.h"
#include "monitor/monitor_doubles.h"
#include "monitor/system_monitor.h"
#include "support/store_steps.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

namespace {

// A store of doubles that notes every operation of another feature the rules
// start.
struct Rules {
  MonitorDoubles doubles;
  std::unique_ptr<SystemMonitor> monitor = std::make_unique<SystemMonitor>(doubles.services());
  // Operation names in the order the monitor handed them over, such as requestPurgeCaches or
  // scanRemoteMacs.
  QStringList handOvers;

  Rules() {
    monitor->setHandOverObserver([this](const QString &operation) { handOvers.append(operation); });
  }

  // The last two steps of an applied sample, in the loop's order.
  void apply(const SystemSnapshot &snapshot) {
    monitor->applyAutoRules(snapshot);
    monitor->sendHighLoadWarningIfNeeded(snapshot);
  }

  // The log is newest first, so prepending each match gives oldest first: events A then B come
  // back as {A, B}.
  QStringList details(const QString &title) const {
    QStringList found;
    for (const ActivityEvent &event : monitor->activityLog())
      if (event.title == title) found.prepend(event.detail);
    return found;
  }
};

// All samples share the same figures; only pid and command differ, so the protection cases turn on
// the command path.
ProcessSample process(std::int64_t pid, const QString &command) {
  return ProcessSample(pid, 50, 2, 300, command, QString());
}

// Only name and top pid vary; a nullopt top pid leaves the group nothing to select.
AppImpact group(const QString &name, std::optional<std::int64_t> topPID) {
  return AppImpact(name, 1, 50, 300, topPID, 0);
}

// Fields not set here keep their defaults, so only CPU, memory pressure, groups and top processes
// drive the rules.
SystemSnapshot load(double cpu, double pressure, QList<AppImpact> groups = {},
                    QList<ProcessSample> top = {}) {
  SystemSnapshot snapshot;
  snapshot.cpuPercent = cpu;
  snapshot.memory.pressure = pressure;
  snapshot.appImpacts = std::move(groups);
  snapshot.topProcesses = std::move(top);
  return snapshot;
}

// Their pids, 10 and 20, match the top pids the cases give the Lumen and Quill groups.
const ProcessSample lumen = process(10, "/opt/lumen/Lumen");
const ProcessSample quill = process(20, "/opt/quill/Quill");

TEST(AutoSelection, PicksTheFirstGroupThatMayBeQuit) {
  // A group is passed over when its name is on Never Quit, when it has no top pid, or when the
  // latest process with that pid is protected by the built-in rules or runs a program named on
  // Never Quit; a top pid missing from the latest list does not block it.
  const struct {
    const char *name;
    QList<AppImpact> groups;
    QList<ProcessSample> latest;
    TextSet neverQuit;
    std::optional<QString> selected;
  } cases[] = {
      {"first group", {group("Lumen", 10), group("Quill", 20)}, {lumen, quill}, {}, "Lumen"},
      {"top process gone from the latest list", {group("Lumen", 10)}, {}, {}, "Lumen"},
      {"group on Never Quit", {group("Lumen", 10), group("Quill", 20)}, {}, {"Lumen"}, "Quill"},
      {"group without a top process",
       {group("Lumen", std::nullopt), group("Quill", 20)},
       {quill},
       {},
       "Quill"},
      {"top process protected by the built-in rules",
       {group("Lumen", 10), group("Quill", 20)},
       {process(10, "/usr/libexec/Lumen"), quill},
       {},
       "Quill"},
      {"top process in another group on Never Quit",
       {group("Lumen", 10), group("Quill", 20)},
       {process(10, "/opt/ink/Ink"), quill},
       {"Ink"},
       "Quill"},
      {"no group passes",
       {group("Lumen", 10), group("Quill", std::nullopt)},
       {lumen},
       {"Lumen"},
       std::nullopt},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    Rules rules;
    SystemMonitor &monitor = *rules.monitor;
    monitor.assignProtectedAppNames(c.neverQuit);
    monitor.assignLatestProcesses(c.latest);
    const QString lastAction = monitor.lastAction();

    // CPU 90 crosses the default threshold, which the detail text shows as 82%.
    monitor.applyAutoRules(load(90, 10, c.groups));

    EXPECT_EQ(monitor.selectedAppImpactName(), c.selected);
    if (c.selected) {
      // The selected pid is the group's top pid: 10 for Lumen, 20 for Quill.
      EXPECT_EQ(monitor.selectedPID(), c.selected == "Lumen" ? 10 : 20);
      EXPECT_EQ(rules.details("Auto Rule"),
                QStringList{"Selected " + *c.selected + " because system load crossed 82%."});
    } else {
      EXPECT_EQ(monitor.selectedPID(), std::nullopt);
      EXPECT_TRUE(rules.details("Auto Rule").isEmpty());
    }
    // A selection is logged as an Auto Rule event but leaves the status line untouched.
    EXPECT_EQ(monitor.lastAction(), lastAction);
  }
}

TEST(AutoSelection, LeavesAnAlreadySelectedGroupAlone) {
  Rules rules;
  SystemMonitor &monitor = *rules.monitor;
  monitor.assignSelectedAppImpactName(QStringLiteral("Lumen"));
  monitor.assignSelectedPID(99);

  // A selection already made is kept, even with a pid other than the group's top pid 10, and
  // nothing is logged.
  monitor.applyAutoRules(load(90, 10, {group("Lumen", 10)}));

  EXPECT_EQ(monitor.selectedPID(), 99);
  EXPECT_TRUE(rules.details("Auto Rule").isEmpty());
}

TEST(AutoSelection, IsOffWithItsSwitch) {
  Rules rules;
  rules.monitor->assignAutoSelectTopOffender(false);
  rules.monitor->applyAutoRules(load(90, 90, {group("Lumen", 10)}));
  EXPECT_EQ(rules.monitor->selectedAppImpactName(), std::nullopt);
}

// The selection rule and the warning share one threshold test; the texts show
// how each writes the figures.
TEST(WarningThreshold, BoundariesAndFiguresOfSelectionAndWarning) {
  // Crossing means either figure is at or above the threshold, so 81.9 on both against 82 does
  // nothing. The texts cut the threshold's fraction (82.9 reads 82%) and round figures half away
  // from zero (82.5 reads 83, 40.5 reads 41, 0.49 reads 0).
  const struct {
    const char *name;
    double threshold;
    double cpu;
    double pressure;
    QStringList selection;
    QStringList warning;
  } cases[] = {
      {"cpu exactly at the threshold",
       82,
       82,
       10,
       {"Selected Lumen because system load crossed 82%."},
       {"High load detected. CPU 82%, memory 10%. Top process: Lumen."}},
      {"memory exactly at the threshold",
       82,
       5,
       82,
       {"Selected Lumen because system load crossed 82%."},
       {"High load detected. CPU 5%, memory 82%. Top process: Lumen."}},
      {"both a tenth below", 82, 81.9, 81.9, {}, {}},
      {"fractional threshold is truncated, figures rounded",
       82.9,
       82.9,
       40.5,
       {"Selected Lumen because system load crossed 82%."},
       {"High load detected. CPU 83%, memory 41%. Top process: Lumen."}},
      {"halves round away from zero",
       82,
       82.5,
       0.49,
       {"Selected Lumen because system load crossed 82%."},
       {"High load detected. CPU 83%, memory 0%. Top process: Lumen."}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    Rules rules;
    rules.monitor->assignWarningThreshold(c.threshold);
    // Lumen is both the group's top pid and in the top processes, so both texts have a Lumen to
    // name.
    rules.apply(load(c.cpu, c.pressure, {group("Lumen", 10)}, {lumen}));
    EXPECT_EQ(rules.details("Auto Rule"), c.selection);
    EXPECT_EQ(rules.details("Warning"), c.warning);
    // Each warning event comes with one notification, and there are none without a warning.
    EXPECT_EQ(rules.doubles.notifications->added().size(), c.warning.size());
  }
}

TEST(HighLoadWarning, IsRaisedAtMostEvery180Seconds) {
  const struct {
    double gap;
    qsizetype warnings;
  } cases[] = {{179, 1}, {179.999, 1}, {180, 2}, {600, 2}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.gap);
    Rules rules;
    rules.apply(load(95, 10));
    rules.doubles.clock->advance(c.gap);
    rules.apply(load(95, 10));
    EXPECT_EQ(rules.details("Warning").size(), c.warnings);
    EXPECT_EQ(rules.doubles.notifications->added().size(), c.warnings);
  }
}

TEST(HighLoadWarning, AQuietSampleNeitherWarnsNorStampsTheSpacing) {
  Rules rules;
  rules.apply(load(10, 10));
  // A quiet sample leaves the warning date unset, so the first loud one warns at once.
  EXPECT_EQ(rules.monitor->lastWarningDate(), std::nullopt);
  rules.apply(load(95, 10));
  EXPECT_EQ(rules.details("Warning").size(), 1);
}

// The two interrupting rules wait strictly more than 900 s between firings.
TEST(SpacedRules, FireAgainOnlyAfterMoreThan900Seconds) {
  const struct {
    const char *operation;
    std::function<void(SystemMonitor &)> arm;
  } rules[] = {
      {"requestPurgeCaches",
       [](SystemMonitor &monitor) {
         monitor.assignAutoPurgeSustainedMemory(true);
         // Fifteen points, four seconds apart, are enough for the sustained memory rule to fire.
         QList<HistoryPoint> history;
         for (int i = 0; i < 15; ++i)
           history.append(HistoryPoint(newUuid(), 4.0 * i, 10, 90));
         monitor.assignHistory(history);
       }},
      {"scanRemoteMacs",
       [](SystemMonitor &monitor) {
         monitor.assignAutoScanRemoteMacs(true);
         TailDevice mac;
         mac.online = true;
         mac.os = QStringLiteral("macOS");
         monitor.assignTailDevices({mac});
       }},
  };
  for (const auto &rule : rules) {
    SCOPED_TRACE(rule.operation);
    Rules store;
    rule.arm(*store.monitor);
    // Clock times after each step are 0, 450, 900, 900.001 and 1799.001. The rule fires at 0, not
    // at exactly 900, again at 900.001, and not at 1799.001, which is only 899 seconds after that.
    const double steps[] = {0, 450, 450, 0.001, 899};
    const qsizetype expected[] = {1, 1, 1, 2, 2};
    for (std::size_t i = 0; i < std::size(steps); ++i) {
      store.doubles.clock->advance(steps[i]);
      store.monitor->applyAutoRules(load(10, 10));
      EXPECT_EQ(store.handOvers.count(rule.operation), expected[i]) << "step " << i;
      // A started scan holds the rule back until its result is applied.
      settleStore(*store.monitor, 1);
    }
  }
}

TEST(SustainedMemoryRule, AsksForThePurgeOnlyWithEnoughHistory) {
  // 14 points are one short of what the rule needs; 15 are enough.
  for (const int points : {14, 15}) {
    SCOPED_TRACE(points);
    Rules rules;
    SystemMonitor &monitor = *rules.monitor;
    monitor.assignAutoPurgeSustainedMemory(true);
    QList<HistoryPoint> history;
    for (int i = 0; i < points; ++i)
      history.append(HistoryPoint(newUuid(), 4.0 * i, 10, 95));
    monitor.assignHistory(history);

    monitor.applyAutoRules(load(10, 10));

    if (points < 15) {
      EXPECT_EQ(monitor.pendingConfirmation(), std::nullopt);
      EXPECT_EQ(monitor.lastAutoPurgeDate(), std::nullopt);
    } else {
      // Only the question: the purge itself waits for the user.
      ASSERT_TRUE(monitor.pendingConfirmation());
      EXPECT_EQ(monitor.pendingConfirmation()->kind, "local_purge");
      // The purge stamp takes the clock's time at which the question was raised, and no Auto Rule
      // event is logged.
      EXPECT_EQ(monitor.lastAutoPurgeDate(), rules.doubles.clock->now());
      EXPECT_TRUE(rules.details("Auto Rule").isEmpty());
    }
  }
}

TailDevice peer(bool online, const QString &os) {
  TailDevice device;
  device.online = online;
  device.os = os;
  return device;
}

// Spacings follow the monotonic clock: a wall clock set back does not silence
// the warning or the rules, and one set forward does not let them fire early.
TEST(SpacedRules, IgnoreChangesOfTheWallClock) {
  // The wall clock is moved with set, then both clocks with advance. In the first case 901 seconds
  // pass both the 900 and 180 second spacings, so each fires twice; in the second, 10 seconds pass
  // neither.
  const struct {
    const char *name;
    double wallJump;
    double elapsed;
    qsizetype firings;
  } cases[] = {
      {"set back a day, spacing passed", -86400, 901, 2},
      {"set forward a day, spacing not passed", 86400, 10, 1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    Rules store;
    SystemMonitor &monitor = *store.monitor;
    monitor.assignAutoPurgeSustainedMemory(true);
    QList<HistoryPoint> history;
    for (int i = 0; i < 15; ++i)
      history.append(HistoryPoint(newUuid(), 4.0 * i, 10, 90));
    monitor.assignHistory(history);
    monitor.assignAutoScanRemoteMacs(true);
    monitor.assignTailDevices({peer(true, "macOS")});

    store.apply(load(95, 10));
    // The started scan ends before the next step, as a real one would.
    settleStore(monitor, 1);
    // Taken before the jump: with one firing, lastWarningDate must still be this first time.
    const double firstWarning = store.doubles.clock->now();
    store.doubles.clock->set(store.doubles.clock->now() + c.wallJump);
    store.doubles.clock->advance(c.elapsed);
    store.apply(load(95, 10));

    EXPECT_EQ(store.details("Warning").size(), c.firings);
    EXPECT_EQ(store.handOvers.count("requestPurgeCaches"), c.firings);
    EXPECT_EQ(store.handOvers.count("scanRemoteMacs"), c.firings);
    // The dates kept for people stay on the wall clock.
    EXPECT_EQ(monitor.lastWarningDate(),
              c.firings == 2 ? store.doubles.clock->now() : firstWarning);
  }
}

TEST(RemoteScanRule, ScansOnlyWithAnOnlineMacAndNoScanRunning) {
  // Only online peers count, the os name matches in any case, and a scan already running blocks a
  // new one.
  const struct {
    const char *name;
    QList<TailDevice> peers;
    bool scanRunning;
    bool scans;
  } cases[] = {
      {"no peers", {}, false, false},
      {"only offline Macs", {peer(false, "macOS"), peer(false, "MACOS")}, false, false},
      {"online peers without mac", {peer(true, "linux"), peer(true, "windows")}, false, false},
      {"capitals", {peer(true, "linux"), peer(true, "MACOS")}, false, true},
      {"a scan already running", {peer(true, "macOS")}, true, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    Rules rules;
    SystemMonitor &monitor = *rules.monitor;
    monitor.assignAutoScanRemoteMacs(true);
    monitor.assignTailDevices(c.peers);
    monitor.assignRemoteScanInProgress(c.scanRunning);

    monitor.applyAutoRules(load(10, 10));

    EXPECT_EQ(rules.handOvers.contains("scanRemoteMacs"), c.scans);
    // A rule that found nothing to scan tries again on the next sample.
    EXPECT_EQ(monitor.lastAutoRemoteScanDate().has_value(), c.scans);
  }
}

TEST(EmergencyStop, SkipsEveryRuleButNotTheWarning) {
  // Engaged, the stop skips the selection and the purge, scan and disk autopilot hand-overs, while
  // the warning and its notification still go out.
  for (const bool engaged : {false, true}) {
    SCOPED_TRACE(engaged);
    Rules rules;
    SystemMonitor &monitor = *rules.monitor;
    monitor.assignAutoPurgeSustainedMemory(true);
    monitor.assignAutoScanRemoteMacs(true);
    monitor.assignTailDevices({peer(true, "macOS")});
    QList<HistoryPoint> history;
    // Thirty points, four seconds apart, at high figures, so every rule has cause to fire.
    for (int i = 0; i < 30; ++i)
      history.append(HistoryPoint(newUuid(), 4.0 * i, 95, 95));
    monitor.assignHistory(history);
    monitor.assignAutomationEmergencyStopEngaged(engaged);

    rules.apply(load(95, 95, {group("Lumen", 10)}, {lumen}));

    // Hand-overs are expected in this order: purge, then remote scan, then the disk autopilot
    // check.
    const QStringList everyRule{"requestPurgeCaches", "scanRemoteMacs", "checkDiskAutopilot"};
    EXPECT_EQ(rules.handOvers, engaged ? QStringList() : everyRule);
    EXPECT_EQ(monitor.selectedAppImpactName().has_value(), !engaged);
    EXPECT_EQ(rules.details("Warning").size(), 1);
    EXPECT_EQ(rules.doubles.notifications->added().size(), 1);
  }
}

TEST(DiskAutopilotStep, RunsAfterEverySampleWhateverTheRuleSwitches) {
  Rules rules;
  rules.monitor->assignAutoSelectTopOffender(false);
  // The check runs on each call, even with nothing loaded and selection off, so two samples give
  // two hand-overs.
  rules.monitor->applyAutoRules(load(0, 0));
  rules.monitor->applyAutoRules(load(0, 0));
  EXPECT_EQ(rules.handOvers, (QStringList{"checkDiskAutopilot", "checkDiskAutopilot"}));
}

} // namespace
