/*
 * Tests the confirmation flow of SystemMonitor on test doubles: raising quit and purge requests,
 * refusing them, and confirming or cancelling what is pending. Checks cover lastAction, the
 * "Action" events, trust records, the guidance step and the doubles' counters. Each case,
 * including each entry in a case table, builds its own ActionStore, so no state carries over
 * between cases. settle() runs background work to its end before the outcome is checked.
 */
#include "action_store.h"

#include <gtest/gtest.h>

namespace {

// The title is "Title of " plus the kind, so a cancel's report is predictable, for example
// "Canceled: Title of storage_suggestion_trash.".
ConfirmationRequest request(const QString &kind, std::optional<QString> hostName = std::nullopt,
                            std::optional<std::int64_t> pid = std::nullopt) {
  return ConfirmationRequest(QStringLiteral("Title of ") + kind, QStringLiteral("Message"),
                             QStringLiteral("Go"), kind, std::move(hostName), pid);
}

// A reachable remote machine whose id and host name are the same string.
RemoteHealth remoteMac(const QString &hostName, QList<RemoteProcess> processes = {}) {
  RemoteHealth entry;
  entry.id = hostName;
  entry.hostName = hostName;
  entry.status = RemoteHealth::Status::reachable;
  entry.topProcesses = std::move(processes);
  return entry;
}

// Set before each refusal, so a test can show that the refusal left the guidance line unchanged.
const QString kStepOne =
    QStringLiteral("1. Select an offender to review. No optimization has run yet.");

} // namespace

// With nothing pending, confirm and cancel leave the startup message as lastAction and add no
// events.
TEST(Confirmations, ConfirmAndCancelWithNothingPendingDoNothing) {
  ActionStore s;
  SystemMonitor &m = s.make();
  m.confirmPendingAction();
  m.cancelPendingConfirmation();
  EXPECT_FALSE(m.pendingConfirmation());
  EXPECT_EQ(m.lastAction(), u"Monitoring started.");
  EXPECT_TRUE(s.actions().isEmpty());
}

// Requests whose target is missing or gone: the slot empties, nothing runs and
// nothing is reported.
TEST(Confirmations, RequestsWithoutATargetAreDroppedSilently) {
  // Each case lacks its target. The local quits have no pid and no group name, and a remote purge
  // has no host or an unknown one. One remote quit names pid 999, which studio does not list, and
  // the last one names the listed pid 77 but no host.
  const QList<ConfirmationRequest> cases{
      request(QStringLiteral("local_quit_process")),
      request(QStringLiteral("local_quit_app")),
      request(QStringLiteral("remote_purge")),
      request(QStringLiteral("remote_purge"), QStringLiteral("gone.example")),
      request(QStringLiteral("remote_quit_process"), QStringLiteral("studio"), 999),
      request(QStringLiteral("remote_quit_process"), std::nullopt, 77),
  };
  for (const ConfirmationRequest &pending : cases) {
    ActionStore s;
    SystemMonitor &m = s.make();
    // studio lists only pid 77, so any other pid counts as gone.
    m.assignRemoteHealth({remoteMac(QStringLiteral("studio"),
                                    {RemoteProcess(77, 5, 100, QStringLiteral("/bin/zsh"))})});
    m.assignPendingConfirmation(pending);
    m.confirmPendingAction();
    s.settle();
    SCOPED_TRACE(pending.kind.toStdString());
    EXPECT_FALSE(m.pendingConfirmation());
    // No event, no launched process and no purge show that the request was dropped with no effect.
    EXPECT_TRUE(s.actions().isEmpty());
    EXPECT_TRUE(s.launched().isEmpty());
    EXPECT_EQ(s.doubles.systemActions->purgeCount(), 0);
  }
}

TEST(Confirmations, UnknownKindIsReportedWithItsText) {
  ActionStore s;
  SystemMonitor &m = s.make();
  // Kinds match exactly: a different letter case is another kind.
  m.assignPendingConfirmation(request(QStringLiteral("Local_Purge")));
  m.confirmPendingAction();
  s.settle();
  EXPECT_EQ(m.lastAction(), u"No handler for confirmation: Local_Purge.");
  // The unknown kind is also written as an "Action" event, not only shown in lastAction.
  EXPECT_EQ(s.actions(), QStringList{m.lastAction()});
  EXPECT_EQ(s.doubles.systemActions->purgeCount(), 0);
}

TEST(Confirmations, ConfirmClearsTheSlotSoTheDismissalThatFollowsCancelsNothing) {
  ActionStore s;
  SystemMonitor &m = s.make();
  m.assignPendingConfirmation(request(QStringLiteral("disk_cleanup")));
  // Confirm empties the slot before its work runs, so this cancel finds nothing to cancel.
  m.confirmPendingAction();
  m.cancelPendingConfirmation();
  s.settle();
  EXPECT_FALSE(m.pendingConfirmation());
  // Approved once and blocked once, by the missing plan rather than by a
  // cancel: no "Canceled" line.
  const AITrustRecord trust = m.aiTrustRecords().value(QStringLiteral("disk_cleanup"));
  // The approval counts the confirm; the block comes from the disk_cleanup plan being absent when
  // the work runs.
  EXPECT_EQ(trust.approvedCount, 1);
  EXPECT_EQ(trust.blockedCount, 1);
  EXPECT_EQ(s.actions(), QStringList{QStringLiteral(
                             "Disk cleanup was blocked because its review plan expired.")});
}

TEST(Confirmations, CancellingACleanupReviewBlocksTrustAndDropsThePlan) {
  ActionStore s;
  SystemMonitor &m = s.make();
  // A plan is present so that the test can show the cancel drops it.
  m.assignDiskCleanupPlan(DiskCleanupPlan({}, 4096, 0));
  m.assignPendingConfirmation(ConfirmationRequest(
      QStringLiteral("Move old cache files to Trash?"), QStringLiteral("Message"),
      QStringLiteral("Move to Trash"), QStringLiteral("disk_cleanup"), std::nullopt, std::nullopt));
  m.cancelPendingConfirmation();
  EXPECT_FALSE(m.pendingConfirmation());
  EXPECT_EQ(m.lastAction(), u"Canceled: Move old cache files to Trash?");
  EXPECT_EQ(s.actions(), QStringList{m.lastAction()});
  EXPECT_EQ(m.aiTrustRecords().value(QStringLiteral("disk_cleanup")).blockedCount, 1);
  EXPECT_FALSE(m.diskCleanupPlan());
  // Cancelling a cleanup review also resets the autopilot status line.
  EXPECT_EQ(m.diskAutopilotStatus(), u"Cleanup canceled. No files were changed.");
}

// Cancelling a storage trash request changes no trust record or autopilot status and keeps the
// pending suggestion.
TEST(Confirmations, CancellingOtherKindsOnlyReports) {
  ActionStore s;
  SystemMonitor &m = s.make();
  StorageOptimizationSuggestion suggestion;
  m.assignPendingStorageSuggestion(suggestion);
  m.assignPendingConfirmation(request(QStringLiteral("storage_suggestion_trash")));
  m.cancelPendingConfirmation();
  EXPECT_EQ(m.lastAction(), u"Canceled: Title of storage_suggestion_trash.");
  EXPECT_TRUE(m.aiTrustRecords().isEmpty());
  EXPECT_EQ(m.diskAutopilotStatus(), u"Disk Autopilot is off.");
  EXPECT_TRUE(m.pendingStorageSuggestion());
}

// A title that already ends a sentence gets no second mark.
TEST(Confirmations, CancelledSentenceEndsWithOneMark) {
  // Titles that end in "?", "!" or "." are kept as they are; any other title gets a period added.
  const struct {
    const char *title;
    const char *expected;
  } cases[] = {
      {"Purge file caches?", "Canceled: Purge file caches?"},
      {"Quit Node.js?", "Canceled: Quit Node.js?"},
      {"Stop now!", "Canceled: Stop now!"},
      {"Export the report.", "Canceled: Export the report."},
      {"Send diagnostics to OpenAI", "Canceled: Send diagnostics to OpenAI."},
  };
  for (const auto &c : cases) {
    ActionStore s;
    SystemMonitor &m = s.make();
    m.assignPendingConfirmation(ConfirmationRequest(QString::fromUtf8(c.title), "Message", "Go",
                                                    "local_purge", std::nullopt, std::nullopt));
    m.cancelPendingConfirmation();
    EXPECT_EQ(m.lastAction(), QString::fromUtf8(c.expected));
  }
}

TEST(Confirmations, SelectedProcessRequestCarriesItsNameAndNumber) {
  struct Case {
    QList<ProcessSample> latest;
    QString expectedName;
  };
  // With the process listed, the name comes from the last component of the executable path;
  // without it, the pid is used instead.
  const QList<Case> cases{
      {{processRow(4242, QStringLiteral("/Applications/Maps.app/Contents/MacOS/Maps"))},
       QStringLiteral("Maps")},
      // Not in the latest pass: offered under its number, untested.
      {{}, QStringLiteral("process 4242")},
  };
  for (const Case &c : cases) {
    ActionStore s;
    SystemMonitor &m = s.make();
    m.assignLatestProcesses(c.latest);
    m.assignSelectedPID(4242);
    m.requestQuitSelectedProcess();
    ASSERT_TRUE(m.pendingConfirmation());
    const ConfirmationRequest &r = *m.pendingConfirmation();
    EXPECT_EQ(r.kind, u"local_quit_process");
    EXPECT_EQ(r.title, QStringLiteral("Quit ") + c.expectedName + u'?');
    // The message always names the pid, even when the title uses the process name.
    EXPECT_EQ(r.message, u"Tarnwick will send TERM to PID 4242. Unsaved work may be lost if the "
                         u"app cannot close cleanly.");
    EXPECT_EQ(r.confirmTitle, u"Quit Process");
    EXPECT_EQ(r.pid, 4242);
    // A local quit carries no host name.
    EXPECT_FALSE(r.hostName);
    EXPECT_EQ(m.optimizeStep(), QStringLiteral("3. Confirm the quit action for ") + c.expectedName +
                                    QStringLiteral(", or cancel and keep reviewing."));
    // Raising a request is not an outcome.
    EXPECT_EQ(m.lastAction(), u"Monitoring started.");
    EXPECT_TRUE(s.actions().isEmpty());
  }
}

// Every refusal leaves a pending request and the guidance line alone.
TEST(Confirmations, QuitRequestsAreRefusedForProtectedTargets) {
  struct Case {
    const char *what;
    QList<ProcessSample> latest;
    std::optional<std::int64_t> selectedPID;
    std::optional<QString> selectedGroup;
    std::function<void(SystemMonitor &)> raise;
    QString expected;
  };
  // Two ways to raise a request, so one table covers both single-process and app-group refusals.
  const auto quitProcess = [](SystemMonitor &m) { m.requestQuitSelectedProcess(); };
  const auto quitGroup = [](SystemMonitor &m) { m.requestQuitSelectedAppGroup(); };
  // Slack becomes protected only through the Never Quit names set below; gnome-shell is refused by
  // its name alone.
  const ProcessSample slack = processRow(300, QStringLiteral("/Applications/Slack.app/Slack"));
  const ProcessSample shell = processRow(88, QStringLiteral("/usr/bin/gnome-shell"));
  const QList<Case> cases{
      {"no selection",
       {},
       std::nullopt,
       std::nullopt,
       quitProcess,
       QStringLiteral("Select a process first.")},
      {"built-in protected name",
       {shell},
       88,
       std::nullopt,
       quitProcess,
       QStringLiteral("Refused to quit protected process gnome-shell.")},
      {"own process",
       {processRow(QCoreApplication::applicationPid(), QStringLiteral("/opt/t/me"))},
       QCoreApplication::applicationPid(),
       std::nullopt,
       quitProcess,
       QStringLiteral("Refused to quit protected process me.")},
      {"member of a Never Quit group",
       {slack},
       300,
       std::nullopt,
       quitProcess,
       QStringLiteral("Refused to quit protected process Slack.")},
      {"no group at all",
       {},
       std::nullopt,
       std::nullopt,
       quitGroup,
       QStringLiteral("Select an app group first.")},
      {"Never Quit group without members",
       {},
       std::nullopt,
       QStringLiteral("Slack"),
       quitGroup,
       QStringLiteral("Refused to quit protected app group Slack.")},
      {"group of protected members only",
       {shell},
       std::nullopt,
       QStringLiteral("gnome-shell"),
       quitGroup,
       QStringLiteral("No visible processes found for gnome-shell.")},
      {"group with no member in the pass",
       {slack},
       std::nullopt,
       QStringLiteral("Notes"),
       quitGroup,
       QStringLiteral("No visible processes found for Notes.")},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ActionStore s;
    SystemMonitor &m = s.make();
    // Set before the process list, so the Slack member and the empty Slack group are both refused.
    m.assignProtectedAppNames({QStringLiteral("Slack")});
    m.assignLatestProcesses(c.latest);
    m.assignSelectedPID(c.selectedPID);
    m.assignSelectedAppImpactName(c.selectedGroup);
    // A pending request and a guidance step are put in place before the refusal, so the checks
    // below can show that neither was replaced.
    const ConfirmationRequest earlier = request(QStringLiteral("local_purge"));
    m.assignPendingConfirmation(earlier);
    m.assignOptimizeStep(kStepOne);
    c.raise(m);
    EXPECT_EQ(m.lastAction(), c.expected);
    EXPECT_EQ(s.actions(), QStringList{c.expected});
    EXPECT_EQ(m.pendingConfirmation(), earlier);
    EXPECT_EQ(m.optimizeStep(), kStepOne);
  }
}

// With no process or group selected, the request targets the heaviest group in the snapshot's
// appImpacts, here its only group.
TEST(Confirmations, GroupRequestFallsBackToTheHeaviestGroupOfTheSnapshot) {
  ActionStore s;
  SystemMonitor &m = s.make();
  SystemSnapshot snapshot;
  snapshot.appImpacts = {AppImpact(QStringLiteral("Google Chrome"), 2, 40, 900, 11, 0)};
  m.assignSnapshot(snapshot);
  m.assignLatestProcesses({processRow(11, QStringLiteral("/opt/Google Chrome Helper")),
                           processRow(12, QStringLiteral("/opt/chrome"))});
  m.requestQuitSelectedAppGroup();
  ASSERT_TRUE(m.pendingConfirmation());
  const ConfirmationRequest &r = *m.pendingConfirmation();
  EXPECT_EQ(r.kind, u"local_quit_app");
  EXPECT_EQ(r.title, u"Quit Google Chrome?");
  EXPECT_EQ(r.message, u"Tarnwick will send TERM to the visible processes of Google Chrome, "
                       u"asking each to quit. Review unsaved work first.");
  EXPECT_EQ(r.confirmTitle, u"Quit App Group");
  // For an app-group quit, the group's name travels in hostName and no pid is set.
  EXPECT_EQ(r.hostName, QStringLiteral("Google Chrome"));
  EXPECT_FALSE(r.pid);
  EXPECT_EQ(m.optimizeStep(),
            u"3. Confirm the app-group quit for Google Chrome, or cancel and keep reviewing.");
}

// Selecting a row writes only the process number, so the stored group may be
// one an automatic selection chose earlier: a selected process the latest
// pass lists decides the group; otherwise the stored group does, as before.
TEST(Confirmations, GroupRequestActsOnTheSelectedProcessGroup) {
  struct Case {
    const char *what;
    std::optional<std::int64_t> selectedPID;
    std::optional<QString> storedGroup;
    QString expectedGroup;
  };
  // A selected pid that the latest pass lists decides the group. Otherwise the stored group
  // decides it, and with neither, the heaviest group does.
  const QList<Case> cases{
      {"a listed process and another stored group", 24634, QStringLiteral("cc1plus"),
       QStringLiteral("data_cruncher")},
      {"a listed process and no stored group", 24634, std::nullopt,
       QStringLiteral("data_cruncher")},
      {"a process the pass no longer lists", 999, QStringLiteral("cc1plus"),
       QStringLiteral("cc1plus")},
      {"no process selected", std::nullopt, QStringLiteral("cc1plus"), QStringLiteral("cc1plus")},
      {"nothing selected: the heaviest group", std::nullopt, std::nullopt,
       QStringLiteral("cc1plus")},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ActionStore s;
    SystemMonitor &m = s.make();
    SystemSnapshot snapshot;
    // cc1plus is the snapshot's only group, so it is the fallback for the cases with nothing
    // selected.
    snapshot.appImpacts = {AppImpact(QStringLiteral("cc1plus"), 2, 190, 900, 31, 0)};
    m.assignSnapshot(snapshot);
    // Pid 24634 is listed under data_cruncher, which appears in no snapshot group.
    m.assignLatestProcesses({processRow(31, QStringLiteral("/usr/lib/gcc/cc1plus"), 95),
                             processRow(32, QStringLiteral("/usr/lib/gcc/cc1plus"), 95),
                             processRow(24634, QStringLiteral("/home/me/bin/data_cruncher"), 4)});
    m.assignSelectedAppImpactName(c.storedGroup);
    m.assignSelectedPID(c.selectedPID);
    m.requestQuitSelectedAppGroup();
    ASSERT_TRUE(m.pendingConfirmation());
    EXPECT_EQ(m.pendingConfirmation()->title, QStringLiteral("Quit ") + c.expectedGroup + u'?');
    EXPECT_EQ(m.pendingConfirmation()->hostName, c.expectedGroup);
    EXPECT_EQ(m.optimizeStep(), QStringLiteral("3. Confirm the app-group quit for ") +
                                    c.expectedGroup +
                                    QStringLiteral(", or cancel and keep reviewing."));
  }
}

// The purge request replaces the pending quit of pid 55 and adds no event for it.
TEST(Confirmations, PurgeRequestReplacesAPendingQuitWithoutATrace) {
  ActionStore s;
  SystemMonitor &m = s.make();
  m.assignPendingConfirmation(request(QStringLiteral("local_quit_process"), std::nullopt, 55));
  m.requestPurgeCaches();
  ASSERT_TRUE(m.pendingConfirmation());
  const ConfirmationRequest &r = *m.pendingConfirmation();
  EXPECT_EQ(r.kind, u"local_purge");
  EXPECT_EQ(r.title, u"Purge file caches?");
  EXPECT_EQ(r.message, u"Linux will clear reclaimable file caches if Tarnwick runs as root. This "
                       u"is usually safe, but apps "
                       u"may reload data afterward.");
  EXPECT_EQ(r.confirmTitle, u"Purge Caches");
  EXPECT_EQ(m.optimizeStep(), u"3. Confirm cache purge, or cancel and keep reviewing.");
  EXPECT_TRUE(s.actions().isEmpty());

  m.confirmPendingAction();
  s.settle();
  // Exactly one purge reached the system actions double, and no kill was launched, so the replaced
  // quit never ran.
  EXPECT_EQ(s.doubles.systemActions->purgeCount(), 1);
  EXPECT_TRUE(s.killArguments().isEmpty());
  // Confirming leaves the guidance line on step 3.
  EXPECT_EQ(m.optimizeStep(), u"3. Confirm cache purge, or cancel and keep reviewing.");
}
