/*
 * Tests AppCommands through an AppHarness built on recorded services. It checks each action's
 * exact title, its portable shortcut text, its application-wide context and its enabled state, and
 * the order of the two menus the commands build. It also checks what triggering a command does to
 * the SystemMonitor store: a sampling pass, the settings sheet, status messages when nothing is
 * selected or sampled, a confirmation for an app group, and a report on the clipboard. Each test
 * builds its own harness, so no store state carries from one test to the next.
 */
#include "app_harness.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <gtest/gtest.h>

namespace {

// Separators come out as "--" so an expected list shows where a menu breaks between groups.
QStringList titlesOf(const QMenu *menu) {
  QStringList titles;
  for (const QAction *action : menu->actions())
    titles.append(action->isSeparator() ? QStringLiteral("--") : action->text());
  return titles;
}

TEST(AppCommands, TitlesAndShortcutsAreExact) {
  AppHarness harness;
  AppCommands &c = harness.commands();
  const struct {
    QAction *action;
    const char *title;
    const char *shortcut;
  } rows[] = {
      {c.settings(), "Settings...", "Ctrl+,"},
      {c.checkForUpdates(), "Check for Updates\u2026", ""},
      {c.copyReport(), "Copy Report", "Ctrl+Shift+C"},
      {c.exportDiagnostics(), "Export Diagnostics...", "Ctrl+Shift+E"},
      {c.exportRemoteSetupScript(), "Export Remote SSH Setup Script...", ""},
      {c.quitSelectedProcess(), "Quit Selected Process", "Ctrl+Backspace"},
      {c.quitSelectedAppGroup(), "Quit Selected App Group", ""},
      {c.installToApplications(), "Install to Applications", ""},
      {c.enableLaunchAtLogin(), "Enable Launch at Login", ""},
      {c.disableLaunchAtLogin(), "Disable Launch at Login", ""},
      {c.refresh(), "Refresh", "Ctrl+R"},
      {c.quitApplication(), "Quit Tarnwick", "Ctrl+Q"},
  };
  for (const auto &row : rows) {
    EXPECT_EQ(row.action->text(), QString::fromUtf8(row.title));
    // PortableText gives the same text, such as "Ctrl+,", on every platform; an empty expected
    // string means the action has no shortcut.
    EXPECT_EQ(row.action->shortcut().toString(QKeySequence::PortableText),
              QString::fromUtf8(row.shortcut))
        << row.title;
    EXPECT_EQ(row.action->shortcutContext(), Qt::ApplicationShortcut) << row.title;
    EXPECT_TRUE(row.action->isEnabled()) << row.title;
  }
  // The count catches an action that all() returns but no row checks; the table has 12 rows.
  EXPECT_EQ(c.all().size(), std::size(rows));
}

TEST(AppCommands, MenusHoldTheCommandsInOrder) {
  AppHarness harness;
  QWidget host;
  // Declared after host, the menus are destroyed before it.
  const std::unique_ptr<QMenu> application(harness.commands().makeApplicationMenu(&host));
  const std::unique_ptr<QMenu> file(harness.commands().makeFileMenu(&host));
  EXPECT_EQ(titlesOf(application.get()), (QStringList{"Check for Updates\u2026", "Refresh", "--",
                                                      "Settings...", "--", "Quit Tarnwick"}));
  EXPECT_EQ(titlesOf(file.get()),
            (QStringList{"Copy Report", "Export Diagnostics...",
                         "Export Remote SSH Setup Script...", "--", "Quit Selected Process",
                         "Quit Selected App Group", "--", "Install to Applications",
                         "Enable Launch at Login", "Disable Launch at Login"}));
}

// No window exists in these tests: the commands act on the store alone.

TEST(AppCommands, RefreshRunsASamplingPass) {
  AppHarness harness;
  // Asserting no snapshot first shows that the one seen later came from the triggered refresh.
  ASSERT_FALSE(harness.monitor().snapshot());
  harness.commands().refresh()->trigger();
  // The pass runs in the background; its result reaches the store only once posted events are
  // delivered.
  harness.settle();
  EXPECT_TRUE(harness.monitor().snapshot());
}

TEST(AppCommands, SettingsOpensTheSheetOnTheLastTab) {
  AppHarness harness;
  // The stored tab must survive the trigger rather than be reset.
  harness.monitor().assignSettingsTab(QStringLiteral("Privacy"));
  harness.commands().settings()->trigger();
  EXPECT_TRUE(harness.monitor().showSettings());
  EXPECT_EQ(harness.monitor().settingsTab(), "Privacy");
}

TEST(AppCommands, CommandsWithNothingToActOnReportIt) {
  AppHarness harness;
  AppCommands &c = harness.commands();
  const struct {
    QAction *action;
    const char *status;
  } rows[] = {
      {c.quitSelectedProcess(), "Select a process first."},
      {c.quitSelectedAppGroup(), "Select an app group first."},
      {c.exportDiagnostics(), "No diagnostic sample is available yet."},
  };
  for (const auto &row : rows) {
    // Cleared before each trigger so a row cannot pass on the status the previous row left.
    harness.monitor().assignLastAction(QString());
    row.action->trigger();
    EXPECT_EQ(harness.monitor().lastAction(), QString::fromUtf8(row.status));
    // Reporting the missing target must not also open a confirmation.
    EXPECT_FALSE(harness.monitor().pendingConfirmation());
  }
}

// A row selected by click names the group the command asks about, not a
// group an automatic selection stored before.
TEST(AppCommands, QuitSelectedAppGroupAsksAboutTheSelectedProcessGroup) {
  AppHarness harness;
  SystemMonitor &m = harness.monitor();
  // The impact name points at the first process while the selected PID points at the second, so
  // the title shows which one wins: the base name of the PID's executable path.
  m.assignLatestProcesses(
      {ProcessSample(31, 95, 1, 300, QStringLiteral("/usr/bin/cc1plus"), {}),
       ProcessSample(24634, 4, 1, 80, QStringLiteral("/opt/data_cruncher"), {})});
  m.assignSelectedAppImpactName(QStringLiteral("cc1plus"));
  m.assignSelectedPID(24634);
  harness.commands().quitSelectedAppGroup()->trigger();
  ASSERT_TRUE(m.pendingConfirmation());
  EXPECT_EQ(m.pendingConfirmation()->title, "Quit data_cruncher?");
}

TEST(AppCommands, CopyReportPutsTheReportOnTheClipboard) {
  AppHarness harness;
  harness.commands().copyReport()->trigger();
  // With no snapshot there is no report, so the clipboard stays empty.
  EXPECT_TRUE(harness.doubles.clipboard->text().isEmpty()) << "no report before a sample";

  harness.monitor().assignSnapshot(sampleSnapshot());
  // Taken first: copying adds an activity entry, which the report lists.
  const QString report = *harness.monitor().buildReport(false);
  harness.commands().copyReport()->trigger();
  EXPECT_EQ(harness.doubles.clipboard->text(), report);
  // The status confirms the copy to the user.
  EXPECT_EQ(harness.monitor().lastAction(), "Copied a performance report to the clipboard.");
}

} // namespace
