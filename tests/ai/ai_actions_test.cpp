/*
 * Checks how the AI advisor's suggested actions are labelled, approved, run and refused on a
 * SystemMonitor built over test doubles. Each test loads suggestions with assignAiActions and sets
 * per-type trust records and an autonomy mode. It then approves or runs them and reads back the
 * approved IDs, trust counts, lastAction, activity log, clipboard and purge count. Trust records
 * are saved to the preferences double, so a test can decode what was stored. A purge is reached
 * only through a pending confirmation, and an emergency stop held in preferences keeps automatic
 * runs back.
 */
#include "model/stored_json.h"
#include "monitor/monitor_doubles.h"
#include "monitor/system_monitor.h"

#include <QCoreApplication>
#include <functional>
#include <gtest/gtest.h>

namespace {

// One process, pid 4242, belongs to the app Stress Tools. The memory pressure, the last
// MemorySnapshot value, is the only thing the tests vary.
SystemSnapshot mac(double pressure) {
  return SystemSnapshot(MemorySnapshot(16.0, 10.0, 2.0, 3.0, 1.0, pressure),
                        DiskSnapshot(500.0, 120.0), 20.0,
                        {ProcessSample(4242, 30.0, 5.0, 800.0, "/usr/bin/stress-ng", "")},
                        {AppImpact("Stress Tools", 2, 31.0, 900.0, 4242, 0)}, "warn", 1000.0);
}

AIActionSuggestion suggestion(const QString &type, const QString &risk = "low") {
  // The title is "Do " plus the type, which is what the approval and refusal messages quote.
  return AIActionSuggestion(type, "Do " + type, "because", risk);
}

// A store on doubles with the given stored preferences.
struct ActionStore {
  MonitorDoubles doubles;
  std::unique_ptr<SystemMonitor> monitor;

  // Preferences are set before the monitor is built, so stored values are present from the start.
  // The clock is fixed at 5000.
  explicit ActionStore(QVariantMap stored = {}) {
    doubles.preferences = std::make_shared<MemoryPreferences>(std::move(stored));
    doubles.clock->set(5000.0);
    monitor = std::make_unique<SystemMonitor>(doubles.services());
  }
  // Replaces this type's whole record through assignAiTrustRecords; the last record field is
  // passed as 0.
  void trust(const QString &type, std::int64_t approved, std::int64_t run,
             std::int64_t blocked = 0) {
    TrustRecordMap records = monitor->aiTrustRecords();
    records.insert(type, AITrustRecord(type, approved, run, blocked, 0));
    monitor->assignAiTrustRecords(records);
  }
  AITrustRecord record(const QString &type) const { return monitor->trustRecord(type); }
  bool approved(const AIActionSuggestion &s) const {
    return monitor->approvedAIActionIDs().contains(s.id);
  }
  // Waits for background work and delivers posted events first, so a purge queued by either route
  // is counted.
  int purges() {
    monitor->waitForBackgroundWork();
    QCoreApplication::sendPostedEvents();
    return doubles.systemActions->purgeCount();
  }
  QStringList events(const QString &title) const {
    QStringList details;
    for (const ActivityEvent &event : monitor->activityLog())
      if (event.title == title) details.prepend(event.detail);
    return details;
  }
};

// Type matching is exact: Select_Top and the empty type fall back to Run and are not supported.
TEST(AIActionSuggestion, LabelsAndSupportFollowTheType) {
  const QList<QPair<QString, QString>> cases = {{"select_top", "Select Top"},
                                                {"local_purge", "Purge"},
                                                {"scan_remote", "Scan Remotes"},
                                                {"copy_report", "Copy Report"},
                                                {"export_diagnostics", "Export"}};
  for (const auto &[type, label] : cases) {
    EXPECT_EQ(suggestion(type).actionLabel(), label);
    EXPECT_TRUE(suggestion(type).isSupported()) << type.toStdString();
  }
  for (const char *other : {"quit_all", "Select_Top", ""}) {
    EXPECT_EQ(suggestion(other).actionLabel(), "Run");
    EXPECT_FALSE(suggestion(other).isSupported()) << other;
  }
}

TEST(AIActions, TrustedModeAutoApprovesOnlyEarnedLowRiskTypes) {
  struct Case {
    const char *type;
    const char *risk;
    std::int64_t approved, run, blocked;
    bool expected;
  };
  // Each comment gives the trust score the counts make; 64 is still learning, while 76 and 80
  // pass. A single run, a risk other than low, or an unsupported type blocks approval whatever the
  // score.
  const QList<Case> cases = {
      {"select_top", "low", 2, 2, 0, false},        // sums to 64: still learning
      {"copy_report", "low", 4, 2, 0, true},        // 80
      {"export_diagnostics", "low", 0, 4, 0, true}, // 76
      {"scan_remote", "low", 10, 1, 0, false},      // 114 but a single run
      {"local_purge", "medium", 10, 10, 0, false},
      {"review_logs", "low", 10, 10, 0, false}, // informational
      {"select_top", "high", 4, 3, 1, false},   // 74 after a refusal
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.type);
    ActionStore store;
    // Trusted mode approves but does not run.
    store.monitor->assignAiAutonomyMode(AIAutonomyMode::trusted);
    store.trust(c.type, c.approved, c.run, c.blocked);
    const AIActionSuggestion s = suggestion(c.type, c.risk);
    store.monitor->assignAiActions({s});

    store.monitor->autoApproveTrustedAIActions();

    EXPECT_EQ(store.approved(s), c.expected);
    // Approval without the user earns no trust and runs nothing.
    EXPECT_EQ(store.record(c.type).approvedCount, c.approved);
    EXPECT_EQ(store.record(c.type).runCount, c.run);
    EXPECT_EQ(store.events("AI Trust"),
              c.expected ? QStringList{"Auto-approved 1 trusted low-risk action."} : QStringList{});
  }

  // With no mode assigned, the same earned 80 approves nothing.
  ActionStore apprentice;
  apprentice.trust("copy_report", 4, 2);
  const AIActionSuggestion s = suggestion("copy_report");
  apprentice.monitor->assignAiActions({s});
  apprentice.monitor->autoApproveTrustedAIActions();
  EXPECT_FALSE(apprentice.approved(s));
}

// The risk is the model's own word, and the model's reply is outside input:
// only a plain "low" lets a trusted type through without the user, in
// Trusted and in Autopilot alike; any other word, or none, waits for them.
TEST(AIActions, OnlyALowRiskIsAutoApproved) {
  // Risk is compared after trimming whitespace and ignoring case, so "Low" and " low\n" pass. It
  // must match as a whole word, so "lowest" and "not low" fail.
  const struct {
    const char *risk;
    bool approved;
  } cases[] = {
      {"low", true}, {"Low", true},      {" low\n", true},    {"medium", false}, {"high", false},
      {"", false},   {"unknown", false}, {"critical", false}, {"lowest", false}, {"not low", false},
  };
  for (const AIAutonomyMode mode : {AIAutonomyMode::trusted, AIAutonomyMode::autopilot}) {
    for (const auto &c : cases) {
      SCOPED_TRACE(std::string(c.risk) + " in " + rawValue(mode).toStdString());
      ActionStore store;
      store.monitor->assignAiAutonomyMode(mode);
      store.monitor->assignSnapshot(mac(20.0));
      store.trust("copy_report", 4, 2); // 80: earned
      const AIActionSuggestion s = suggestion("copy_report", c.risk);
      store.monitor->assignAiActions({s});

      store.monitor->autoApproveTrustedAIActions();

      EXPECT_EQ(store.approved(s), c.approved);
      EXPECT_EQ(store.events("AI Trust"),
                c.approved ? QStringList{"Auto-approved 1 trusted low-risk action."}
                           : QStringList{});
      // Only autopilot runs what it approves. The run lifts copy_report's run count from 2 to 3
      // and puts the report on the clipboard.
      const bool ran = mode == AIAutonomyMode::autopilot && c.approved;
      EXPECT_EQ(store.record("copy_report").runCount, ran ? 3 : 2);
      EXPECT_EQ(store.doubles.clipboard->text().isEmpty(), !ran);
    }
  }
}

TEST(AIActions, AutopilotRunsAtMostTwoAndNeverThePurge) {
  ActionStore store;
  store.monitor->assignAiAutonomyMode(AIAutonomyMode::autopilot);
  // Pressure 95 is high enough for a purge, yet autopilot still leaves the purge alone.
  store.monitor->assignSnapshot(mac(95.0));
  const QList<AIActionSuggestion> list = {suggestion("copy_report"), suggestion("local_purge"),
                                          suggestion("scan_remote"), suggestion("select_top")};
  for (const AIActionSuggestion &s : list)
    store.trust(s.type, 4, 2);
  store.monitor->assignAiActions(list);

  store.monitor->autoApproveTrustedAIActions();

  for (const AIActionSuggestion &s : list)
    EXPECT_TRUE(store.approved(s)) << s.type.toStdString();
  EXPECT_EQ(store.events("AI Trust"), QStringList{"Auto-approved 4 trusted low-risk actions."});
  // Runs follow list order: copy_report and scan_remote run, and local_purge is skipped without a
  // confirmation.
  EXPECT_EQ(store.record("copy_report").runCount, 3);
  EXPECT_EQ(store.record("scan_remote").runCount, 3);
  EXPECT_EQ(store.record("local_purge").runCount, 2);
  EXPECT_EQ(store.record("select_top").runCount, 2); // the third runnable one waits
  EXPECT_TRUE(store.doubles.clipboard->text().startsWith("Tarnwick report"));
  EXPECT_FALSE(store.monitor->pendingConfirmation());
}

TEST(AIActions, RunningChecksApprovalTypeAndPressure) {
  ActionStore store;
  // A threshold of 82.9 shows as 82% in the message below.
  store.monitor->assignWarningThreshold(82.9);
  const AIActionSuggestion purge = suggestion("local_purge");
  const AIActionSuggestion invented = suggestion("defrag");
  store.monitor->assignAiActions({purge, invented});

  // Unapproved, it is refused before any trust record is made.
  store.monitor->runAISuggestedAction(purge);
  EXPECT_EQ(store.monitor->lastAction(), "Approve 'Do local_purge' before running it.");
  EXPECT_FALSE(store.monitor->aiTrustRecords().contains("local_purge"));

  store.monitor->assignApprovedAIActionIDs({purge.id, invented.id});
  store.monitor->runAISuggestedAction(purge); // no snapshot: pressure 0
  EXPECT_EQ(store.monitor->lastAction(),
            "AI purge suggestion blocked because memory pressure is below 82%.");
  // A run blocked by pressure adds one to blockedCount and raises nothing.
  EXPECT_EQ(store.record("local_purge").blockedCount, 1);
  EXPECT_FALSE(store.monitor->pendingConfirmation());

  // An unsupported type, even when approved, is only reported as informational and counted as
  // blocked.
  store.monitor->runAISuggestedAction(invented);
  EXPECT_EQ(store.monitor->lastAction(), "AI action 'defrag' is informational only.");
  EXPECT_EQ(store.record("defrag").blockedCount, 1);

  // Running all passes over the informational one silently.
  store.monitor->assignApprovedAIActionIDs({invented.id});
  // Only the informational one is approved, so nothing is ready to run and its blocked count stays
  // at 1.
  store.monitor->runApprovedAIActions();
  EXPECT_EQ(store.monitor->lastAction(), "No approved AI actions are ready to run.");
  EXPECT_EQ(store.record("defrag").blockedCount, 1);
}

TEST(AIActions, ApprovingCountsEverySuggestion) {
  ActionStore store;
  // With no suggestions the count is 0, and the noun stays plural.
  store.monitor->approveAllAIActions();
  EXPECT_EQ(store.monitor->lastAction(), "Approved 0 AI suggested actions.");

  const QList<AIActionSuggestion> list = {suggestion("select_top"), suggestion("select_top")};
  store.monitor->assignAiActions(list);
  store.monitor->approveAllAIActions();
  EXPECT_EQ(store.monitor->lastAction(), "Approved 2 AI suggested actions.");
  // Approval counts once per suggestion, so two suggestions of one type add 2.
  EXPECT_EQ(store.record("select_top").approvedCount, 2);
  EXPECT_EQ(store.monitor->approvedAIActionIDs(), (IdentifierSet{list[0].id, list[1].id}));

  store.monitor->assignAiActions({list[0]});
  store.monitor->approveAllAIActions();
  EXPECT_EQ(store.monitor->lastAction(), "Approved 1 AI suggested action.");
  // Approve All added one more, and this single approval adds another, for 4 in all.
  store.monitor->approveAIAction(list[0]);
  EXPECT_EQ(store.monitor->lastAction(), "Approved AI action: Do select_top.");
  EXPECT_EQ(store.record("select_top").approvedCount, 4);
  const QByteArray saved =
      store.doubles.preferences->value(SystemMonitor::aiTrustRecordsKey()).toByteArray();
  // Decoding the bytes saved under aiTrustRecordsKey gives the same count, so each approval is
  // stored.
  EXPECT_EQ(decodeAITrustRecords(saved)->value("select_top").approvedCount, 4);

  store.monitor->resetAITrustHistory();
  EXPECT_TRUE(store.monitor->aiTrustRecords().isEmpty());
  // After reset the stored value decodes to an empty map, not to nothing.
  EXPECT_EQ(decodeAITrustRecords(
                store.doubles.preferences->value(SystemMonitor::aiTrustRecordsKey()).toByteArray()),
            std::optional(TrustRecordMap{}));
  EXPECT_EQ(store.monitor->lastAction(), "Reset AI Advisor trust history.");
}

// Whatever path approves and runs a purge suggestion, it only raises the
// purge confirmation; the purge itself waits for the user's confirmation.
TEST(AIActions, NoPathPurgesWithoutTheConfirmation) {
  // Four ways a purge suggestion can be approved and run. Autopilot skips the purge entirely, so
  // it is the one path that raises no confirmation.
  const QList<std::pair<const char *, std::function<void(ActionStore &, AIActionSuggestion)>>>
      paths = {
          {"approve, run",
           [](ActionStore &s, AIActionSuggestion a) {
             s.monitor->approveAIAction(a);
             s.monitor->runAISuggestedAction(a);
           }},
          {"approve all, run approved",
           [](ActionStore &s, AIActionSuggestion) {
             s.monitor->approveAllAIActions();
             s.monitor->runApprovedAIActions();
           }},
          {"safe action",
           [](ActionStore &s, AIActionSuggestion) { s.monitor->runFirstSafeAIAction(); }},
          {"autopilot",
           [](ActionStore &s, AIActionSuggestion a) {
             s.trust(a.type, 10, 10);
             s.monitor->assignAiAutonomyMode(AIAutonomyMode::autopilot);
             s.monitor->autoApproveTrustedAIActions();
           }},
      };
  for (const auto &[name, path] : paths) {
    SCOPED_TRACE(name);
    ActionStore store;
    // Pressure 82 does not block the purge, so on the other paths the confirmation alone holds it
    // back.
    store.monitor->assignSnapshot(mac(82.0));
    const AIActionSuggestion purge = suggestion("local_purge");
    store.monitor->assignAiActions({purge});

    path(store, purge);

    // purges() waits for background work first, so a purge started by any path would show here.
    EXPECT_EQ(store.purges(), 0);
    const bool raised = store.monitor->pendingConfirmation().has_value();
    EXPECT_EQ(raised, QString(name) != "autopilot");
    if (!raised) continue;
    EXPECT_EQ(store.monitor->pendingConfirmation()->kind, "local_purge");
    EXPECT_EQ(store.monitor->pendingConfirmation()->title, "Purge file caches?");
    // Only confirming runs the purge, and only once.
    store.monitor->confirmPendingAction();
    EXPECT_EQ(store.purges(), 1);
  }
}

TEST(AIActions, FirstSafeActionApprovesQuietlyAndHonoursTheStop) {
  ActionStore store;
  store.monitor->assignSnapshot(mac(40.0));
  const QList<AIActionSuggestion> list = {suggestion("copy_report"), suggestion("select_top"),
                                          suggestion("scan_remote")};
  store.monitor->assignAiActions(list);
  // copy_report comes first in the list, yet select_top is the one taken. It is approved without
  // adding to approvedCount and runs once.
  store.monitor->runFirstSafeAIAction();
  EXPECT_EQ(store.monitor->approvedAIActionIDs(), IdentifierSet{list[1].id});
  EXPECT_EQ(store.record("select_top").approvedCount, 0);
  EXPECT_EQ(store.record("select_top").runCount, 1);
  // The heaviest process is taken from the snapshot's Stress Tools app.
  EXPECT_EQ(store.monitor->lastAction(), "Selected the heaviest process inside Stress Tools.");

  // The safe action takes neither of these, so it logs that none was executable.
  store.monitor->assignAiActions({suggestion("copy_report"), suggestion("export_diagnostics")});
  store.monitor->runFirstSafeAIAction();
  EXPECT_EQ(store.events("AI"),
            QStringList{"AI safe actions enabled, but no executable safe action was suggested."});

  // With the stop engaged neither the safe action nor autopilot runs anything.
  ActionStore stopped({{SystemMonitor::automationEmergencyStopKey(), true},
                       {SystemMonitor::aiAutonomyModeKey(), QStringLiteral("autopilot")}});
  stopped.monitor->assignSnapshot(mac(95.0));
  stopped.trust("scan_remote", 10, 10);
  const AIActionSuggestion scan = suggestion("scan_remote");
  stopped.monitor->assignAiActions({scan});
  stopped.monitor->assignAiAutonomyMode(AIAutonomyMode::autopilot);
  stopped.monitor->autoApproveTrustedAIActions();
  stopped.monitor->runFirstSafeAIAction();
  // The run count stays at the 10 given by trust, so nothing ran.
  EXPECT_EQ(stopped.record("scan_remote").runCount, 10);
  EXPECT_EQ(stopped.events("AI"),
            QStringList{"AI safe action skipped because Emergency Stop is engaged."});
  // Switching to autopilot is refused while the stop is engaged.
  stopped.monitor->setAIAutonomyMode(AIAutonomyMode::autopilot);
  EXPECT_EQ(stopped.monitor->lastAction(),
            "AI remains in Apprentice mode while Emergency Stop is engaged.");
}

TEST(AIActions, SafeActionsSettingIsStoredAndReported) {
  ActionStore store;
  store.monitor->setAISafeActionsEnabled(true);
  EXPECT_TRUE(store.monitor->aiSafeActionsEnabled());
  // The setting is stored as a bool under aiSafeActionsKey on each change.
  EXPECT_EQ(store.doubles.preferences->value(SystemMonitor::aiSafeActionsKey()), QVariant(true));
  EXPECT_EQ(store.monitor->lastAction(), "AI safe actions enabled.");
  store.monitor->setAISafeActionsEnabled(false);
  EXPECT_EQ(store.doubles.preferences->value(SystemMonitor::aiSafeActionsKey()), QVariant(false));
  EXPECT_EQ(store.monitor->lastAction(), "AI safe actions disabled.");
}

} // namespace
