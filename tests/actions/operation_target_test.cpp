/*
 * Tests how SystemMonitor picks an operation target: the PID it selects, the app-group name and
 * the numbered guidance line in optimizeStep(). selectTopOffender(), selectTopAppGroup() and
 * optimizeSafely() read the assigned snapshot and the latest process list. They refuse with a
 * single action line whenever no usable, unprotected process exists, and a refusal leaves any
 * earlier target untouched. optimizeSafely() raises a "local_purge" confirmation once memory
 * pressure reaches 82. operationTargetDescription() looks a PID up in the latest pass and then in
 * the snapshot. The last test checks the report that openActivityMonitor() writes for each outcome
 * of the process-viewer double.
 */
#include "action_store.h"

#include <gtest/gtest.h>

namespace {

// The guidance line for step one. Both refusals and optimizeSafely() leave it in place, and
// clearOperationTarget() restores it.
const QString kStepOne =
    QStringLiteral("1. Select an offender to review. No optimization has run yet.");

// Builds a snapshot from the top processes and app groups alone; only the memory pressure is set
// besides them, defaulting to 50.
SystemSnapshot snapshotWith(QList<ProcessSample> top, QList<AppImpact> impacts,
                            double pressure = 50) {
  SystemSnapshot snapshot;
  snapshot.topProcesses = std::move(top);
  snapshot.appImpacts = std::move(impacts);
  snapshot.memory.pressure = pressure;
  return snapshot;
}

// Makes an app group whose other constructor arguments are fixed, so the cases differ only in the
// name and the optional top PID.
AppImpact group(const QString &name, std::optional<std::int64_t> topPID) {
  return AppImpact(name, 1, 10, 100, topPID, 0);
}

// A target set beforehand, to see that refusals keep it.
void presetTarget(SystemMonitor &m) {
  // PID 9 and the name "Earlier" appear in no case, so any selection a call makes shows up as a
  // change from these values.
  m.assignSelectedPID(9);
  m.assignSelectedAppImpactName(QStringLiteral("Earlier"));
  m.assignOptimizeStep(kStepOne);
}

void expectPresetTarget(const SystemMonitor &m) {
  EXPECT_EQ(m.selectedPID(), 9);
  EXPECT_EQ(m.selectedAppImpactName(), QStringLiteral("Earlier"));
  EXPECT_EQ(m.optimizeStep(), kStepOne);
}

} // namespace

TEST(OperationTarget, SelectionsWithoutAUsableSampleAreRefused) {
  const ProcessSample shell = processRow(88, QStringLiteral("/opt/gnome-shell"));
  const ProcessSample slack = processRow(300, QStringLiteral("/opt/Slack"));
  struct Case {
    const char *what;
    std::optional<SystemSnapshot> snapshot;
    QList<ProcessSample> latest;
    std::function<void(SystemMonitor &)> select;
    QString expected;
  };
  const auto offender = [](SystemMonitor &m) { m.selectTopOffender(); };
  const auto topGroup = [](SystemMonitor &m) { m.selectTopAppGroup(); };
  const auto safely = [](SystemMonitor &m) { m.optimizeSafely(); };
  const QList<Case> cases{
      {"offender, no sample",
       std::nullopt,
       {},
       offender,
       QStringLiteral("No process sample is available yet.")},
      {"offender, empty sample",
       snapshotWith({}, {}),
       {},
       offender,
       QStringLiteral("No process sample is available yet.")},
      {"offender is built-in protected",
       snapshotWith({shell}, {}),
       {},
       offender,
       QStringLiteral(
           "Top process is protected: gnome-shell. Select another process to optimize.")},
      {"offender is in a Never Quit group",
       snapshotWith({slack}, {}),
       {},
       offender,
       QStringLiteral("Top process is protected: Slack. Select another process to optimize.")},
      {"group, no sample",
       std::nullopt,
       {},
       topGroup,
       QStringLiteral("No app impact sample is available yet.")},
      {"group without a top process",
       snapshotWith({}, {group(QStringLiteral("Maps"), {})}),
       {},
       topGroup,
       QStringLiteral("No app impact sample is available yet.")},
      {"group's top process protected",
       snapshotWith({}, {group(QStringLiteral("gnome-shell"), 88)}),
       {shell},
       topGroup,
       QStringLiteral("Top app includes protected system processes. Select a safer app group.")},
      {"optimize, no sample",
       std::nullopt,
       {},
       safely,
       QStringLiteral("No sample is available yet.")},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ActionStore s;
    SystemMonitor &m = s.make();
    // This is set before the snapshot and before the preset target, so each case meets the same
    // list.
    m.assignProtectedAppNames({QStringLiteral("Slack")});
    m.assignSnapshot(c.snapshot);
    m.assignLatestProcesses(c.latest);
    presetTarget(m);
    c.select(m);
    EXPECT_EQ(m.lastAction(), c.expected);
    // Every refusal writes exactly one action line, and that line is also lastAction().
    EXPECT_EQ(s.actions(), QStringList{c.expected});
    expectPresetTarget(m);
  }
}

TEST(OperationTarget, SelectTopOffenderTakesTheBusiestProcess) {
  ActionStore s;
  SystemMonitor &m = s.make();
  m.assignSnapshot(snapshotWith({processRow(501, QStringLiteral("/opt/Google Chrome Helper")),
                                 processRow(502, QStringLiteral("/opt/Maps"))},
                                {}));
  m.selectTopOffender();
  EXPECT_EQ(m.selectedPID(), 501);
  // The group name comes from the helper's command. The selection records both the PID and its app
  // group.
  EXPECT_EQ(m.selectedAppImpactName(), QStringLiteral("Google Chrome"));
  EXPECT_EQ(m.optimizeStep(), u"2. Google Chrome Helper is selected for review. Choose a "
                              u"confirmed action when ready.");
  EXPECT_EQ(m.lastAction(), u"Selected Google Chrome Helper, currently the heaviest process.");
}

TEST(OperationTarget, SelectTopAppGroupSelectsATopProcessThatLeftThePassUntested) {
  ActionStore s;
  SystemMonitor &m = s.make();
  // Number 88 would be the desktop shell, but the latest pass no longer has it.
  m.assignSnapshot(snapshotWith({}, {group(QStringLiteral("Maps"), 88)}));
  m.selectTopAppGroup();
  EXPECT_EQ(m.selectedPID(), 88);
  EXPECT_EQ(m.selectedAppImpactName(), QStringLiteral("Maps"));
  EXPECT_EQ(m.optimizeStep(),
            u"2. Maps is selected for review. Nothing has been quit or purged yet.");
  EXPECT_EQ(m.lastAction(), u"Selected the heaviest process inside Maps.");
}

TEST(OperationTarget, OptimizeSafelySkipsProtectedGroupsAndRaisesThePurgeAtTheThreshold) {
  struct Case {
    double pressure;
    QList<AppImpact> impacts;
    std::optional<QString> chosen;
    QString expected; // empty: the purge request is raised instead of a report
  };
  // Listed in this order, Slack is skipped because it is on the list, Maps because it has no top
  // PID, and gnome-shell because its top PID 88 is a protected shell in the latest list. That
  // makes Notes the first safe group, and Music is never reached.
  const QList<AppImpact> mixed{
      group(QStringLiteral("Slack"), 300), // on the Never Quit list
      group(QStringLiteral("Maps"), std::nullopt),
      group(QStringLiteral("gnome-shell"), 88), // top process protected
      group(QStringLiteral("Notes"), 400),
      group(QStringLiteral("Music"), 401),
  };
  // At 82.0 the purge confirmation is raised, yet Notes is still selected. At 81.99 only the
  // selection is reported. A lone Slack group leaves nothing safe to pick. At 95 with no groups,
  // the purge is raised and the preset name stays.
  const QList<Case> cases{
      {82.0, mixed, QStringLiteral("Notes"), {}},
      {81.99, mixed, QStringLiteral("Notes"),
       QStringLiteral("Optimize Safely selected Notes. Review it before quitting anything.")},
      {81.99,
       {group(QStringLiteral("Slack"), 300)},
       std::nullopt,
       QStringLiteral("Optimize Safely found no safe action needed right now.")},
      {95.0, {}, std::nullopt, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.pressure);
    ActionStore s;
    SystemMonitor &m = s.make();
    m.assignProtectedAppNames({QStringLiteral("Slack")});
    m.assignSnapshot(snapshotWith({}, c.impacts, c.pressure));
    m.assignLatestProcesses({processRow(88, QStringLiteral("/opt/gnome-shell")),
                             processRow(400, QStringLiteral("/opt/Notes"))});
    presetTarget(m);
    m.optimizeSafely();
    // When no group is chosen, the preset name "Earlier" must survive.
    EXPECT_EQ(m.selectedAppImpactName(), c.chosen.value_or(QStringLiteral("Earlier")));
    if (c.expected.isEmpty()) {
      ASSERT_TRUE(m.pendingConfirmation());
      EXPECT_EQ(m.pendingConfirmation()->kind, u"local_purge");
      // When the purge is raised, no action line is written, so lastAction() still holds the
      // monitor's opening line.
      EXPECT_EQ(m.lastAction(), u"Monitoring started.");
      EXPECT_TRUE(s.actions().isEmpty());
    } else {
      EXPECT_FALSE(m.pendingConfirmation());
      EXPECT_EQ(m.lastAction(), c.expected);
      // Optimize Safely never writes the guidance line itself.
      EXPECT_EQ(m.optimizeStep(), kStepOne);
    }
  }
}

TEST(OperationTarget, DescriptionFindsTheProcessInTheLatestPassOrTheSnapshot) {
  ActionStore s;
  SystemMonitor &m = s.make();
  // With no PID selected there is nothing to describe.
  EXPECT_FALSE(m.operationTargetDescription());

  m.assignProtectedAppNames({QStringLiteral("Docker")});
  m.assignSnapshot(snapshotWith(
      {processRow(61, QStringLiteral("/usr/local/bin/com.docker.backend"), 12.34, 1536.6)}, {}));
  // PID 62 exists only in the latest pass and PID 61 only in the snapshot, so the cases reach both
  // sources and then neither.
  m.assignLatestProcesses({processRow(62, QStringLiteral("/opt/Maps"), 0.05, 80.4)});

  struct Case {
    std::int64_t pid;
    QString title;
    QString detail;
    bool isProtected;
  };
  // CPU shows one decimal and memory whole MB: 0.05 becomes 0.1% and 80.4 becomes 80 MB, 12.34
  // becomes 12.3% and 1536.6 becomes 1537 MB. For PID 61 the detail opens with the group "Docker"
  // while the title is the command's last path part. It is protected because "Docker" is on the
  // list. PID 63, found nowhere, falls back to a "PID 63" title and is not protected.
  const QList<Case> cases{
      {62, QStringLiteral("Maps"),
       QStringLiteral("Maps \u00B7 PID 62 \u00B7 0.1% CPU \u00B7 80 MB"), false},
      {61, QStringLiteral("com.docker.backend"),
       QStringLiteral("Docker \u00B7 PID 61 \u00B7 12.3% CPU \u00B7 1537 MB"), true},
      {63, QStringLiteral("PID 63"),
       QStringLiteral("Selected for review. Process details are not in the latest sample."), false},
  };
  for (const Case &c : cases) {
    m.assignSelectedPID(c.pid);
    const auto description = m.operationTargetDescription();
    ASSERT_TRUE(description);
    EXPECT_EQ(description->title, c.title);
    EXPECT_EQ(description->detail, c.detail);
    EXPECT_EQ(description->isProtected, c.isProtected);
  }
}

TEST(OperationTarget, ClearAlwaysReturnsToStepOne) {
  ActionStore s;
  SystemMonitor &m = s.make();
  // This starts from a step-three line, to show that clearing returns to step one from any step.
  m.assignOptimizeStep(QStringLiteral("3. Confirm cache purge, or cancel and keep reviewing."));
  m.clearOperationTarget();
  EXPECT_FALSE(m.selectedPID());
  EXPECT_FALSE(m.selectedAppImpactName());
  EXPECT_EQ(m.optimizeStep(), kStepOne);
  EXPECT_EQ(m.lastAction(), u"Cleared selected operation target.");
}

// The button opens the desktop's own process viewer where one is installed
// and says what really happened.
TEST(OpenActivityMonitor, SaysWhatOpeningTheDesktopsViewerGave) {
  using Kind = ProcessViewerOutcome::Kind;
  struct Case {
    ProcessViewerOutcome outcome;
    QString expected;
  };
  // The not-installed case names no viewer and reports with a fixed text. A failure quotes the
  // viewer's name and its error. A newline inside a reported viewer name becomes a space in the
  // report.
  const QList<Case> cases{
      {{Kind::opened, QStringLiteral("System Monitor"), {}},
       QStringLiteral("Opened System Monitor.")},
      {{Kind::notInstalled, {}, {}},
       QStringLiteral("Activity Monitor is not available on this system.")},
      {{Kind::failed, QStringLiteral("Task Manager"), QStringLiteral("Permission denied")},
       QStringLiteral("Could not open Task Manager: Permission denied.")},
      // A name from another program's file stays on one line.
      {{Kind::opened, QStringLiteral("Evil\nName"), {}}, QStringLiteral("Opened Evil Name.")},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.expected.toStdString());
    ActionStore s;
    s.doubles.processViewer->setOutcome(c.outcome);
    SystemMonitor &m = s.make();
    m.openActivityMonitor();
    // The checks run only after the store has settled its pending work, so the report from the
    // viewer double has been applied by then.
    s.settle();
    // Each click opens the viewer exactly once, whatever the outcome.
    EXPECT_EQ(s.doubles.processViewer->openCount(), 1);
    EXPECT_EQ(m.lastAction(), c.expected);
    EXPECT_EQ(s.actions(), QStringList{c.expected});
  }
}
