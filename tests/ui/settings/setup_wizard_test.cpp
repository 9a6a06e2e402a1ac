/*
 * Tests the first-run setup wizard sheet through the real main window. Each test builds a Start,
 * which wires a SystemMonitor to test doubles with a fixed clock and shows a MainWindow offscreen.
 * The test then drives the wizard by clicks, keys or a quit, and checks the sheet's visibility,
 * the stored first-run flag and the activity log. Two Starts can share one preferences store to
 * model a second launch on the same saved state. The last tests check the step texts, the version
 * label and the layout at the window's minimum size.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "monitor/monitor_doubles.h"
#include "monitor/system_monitor.h"
#include "support/layout_checks.h"
#include "support/window_harness.h"
#include "ui/kit/app_badge.h"
#include "ui/kit/kit_widgets.h"
#include "ui/kit/recording_update_check.h"
#include "ui/settings/setup_wizard_view.h"
#include "ui/shell/main_window.h"
#include "ui/shell/sheet_host.h"

namespace {

// A fixed time set on every Start's clock double, so time-dependent state does not vary between
// runs.
constexpr double kNow = 800000000.0;
// The activity-log detail that completions() counts and lastAction() is compared with after the
// wizard is closed.
const QString kCompleted = QStringLiteral("First-run setup completed.");

// A start of the application: a store on the given preferences and its
// window, shown offscreen.
struct Start {
  MonitorDoubles doubles;
  RecordingUpdateCheck updates;
  std::unique_ptr<SystemMonitor> monitor;
  std::unique_ptr<MainWindow> window;

  // A null preferences keeps the doubles' own store. Passing a shared one lets a later Start read
  // what an earlier one wrote. Arguments are appended to the doubles' argument list, for example
  // "--ui-testing".
  explicit Start(std::shared_ptr<MemoryPreferences> preferences = nullptr,
                 QStringList arguments = {}) {
    if (preferences) doubles.preferences = std::move(preferences);
    doubles.arguments << arguments;
    doubles.clock->set(kNow);
    monitor = std::make_unique<SystemMonitor>(doubles.services());
    window = std::make_unique<MainWindow>(*monitor, updates);
    window->resize(kTestWindowSize);
    window->show();
    layout_checks::settleLayout();
  }
  // The window is destroyed before the monitor it was built on, and the monitor's background work
  // is awaited before the remaining members are destroyed.
  ~Start() {
    window.reset();
    monitor->waitForBackgroundWork();
  }

  SheetHost *wizard() const { return window->setupWizardSheet(); }
  // The wizard's buttons carry no identifier; they are found by their title.
  QPushButton *button(const QString &title) const {
    for (auto *button : wizard()->findChildren<QPushButton *>())
      if (button->text() == title) return button;
    return nullptr;
  }
  // An invalid QVariant means the key was never written, which the tests distinguish from a stored
  // false.
  QVariant firstRunComplete() const {
    return doubles.preferences->value(SystemMonitor::firstRunCompleteKey());
  }
  // Counts "Action" entries whose detail is kCompleted, so a completion logged twice by one close
  // shows as 2 rather than passing.
  qsizetype completions() const {
    qsizetype count = 0;
    for (const ActivityEvent &event : monitor->activityLog())
      if (event.title == QStringLiteral("Action") && event.detail == kCompleted) ++count;
    return count;
  }
};

// Each case starts from a fresh Start. After one close, the wizard must be hidden, the flag true
// and exactly one completion logged. After reopening on demand and closing the same way, the count
// must reach 2.
TEST(SetupWizard, EveryWayOfClosingItCompletesTheFirstRunExactlyOnce) {
  const struct {
    const char *how;
    std::function<void(Start &)> close;
  } cases[] = {
      {"Done", [](Start &s) { QTest::mouseClick(s.button("Done"), Qt::LeftButton); }},
      {"Return", [](Start &s) { QTest::keyClick(s.wizard(), Qt::Key_Return); }},
      {"Return on an action button",
       [](Start &s) {
         // Focus goes to the action button first, so Return lands on it rather than on the sheet.
         // The case expects this still to close and complete the wizard.
         s.button("Launch at Login")->setFocus();
         QTest::keyClick(s.button("Launch at Login"), Qt::Key_Return);
       }},
      {"Escape", [](Start &s) { QTest::keyClick(s.wizard(), Qt::Key_Escape); }},
      {"window close", [](Start &s) { s.wizard()->close(); }},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.how);
    Start s;
    // A fresh store has no first-run flag, so the wizard is expected to be up at start.
    ASSERT_TRUE(s.monitor->showSetupWizard()) << "a first run shows the wizard";
    ASSERT_TRUE(s.wizard()->isVisible());
    EXPECT_FALSE(s.firstRunComplete().isValid());

    c.close(s);
    // Lets queued events run, including the sheet's hide, before the checks.
    layout_checks::settleLayout();

    EXPECT_FALSE(s.wizard()->isVisible());
    EXPECT_FALSE(s.monitor->showSetupWizard());
    EXPECT_EQ(s.firstRunComplete(), QVariant(true));
    EXPECT_EQ(s.monitor->lastAction(), kCompleted);
    EXPECT_EQ(s.completions(), 1);
    EXPECT_EQ(s.monitor->activityLog().first().detail, kCompleted);

    // Opened again on demand, every closing logs the completion again.
    s.monitor->openSetupWizard();
    ASSERT_TRUE(s.wizard()->isVisible());
    c.close(s);
    layout_checks::settleLayout();
    EXPECT_FALSE(s.wizard()->isVisible());
    EXPECT_EQ(s.completions(), 2);
  }
}

// The flag written by the first Start's Done keeps the second Start from showing the wizard. With
// --ui-testing on a fresh store it also stays closed, and nothing is stored or logged.
TEST(SetupWizard, ACompletedFirstRunAndUiTestingKeepItClosedAtStart) {
  auto preferences = std::make_shared<MemoryPreferences>();
  {
    // The inner scope destroys this Start before the next one is built on the same preferences.
    Start first(preferences);
    QTest::mouseClick(first.button("Done"), Qt::LeftButton);
  }
  Start second(preferences);
  EXPECT_FALSE(second.monitor->showSetupWizard());
  EXPECT_FALSE(second.wizard()->isVisible());

  Start testing(nullptr, {QStringLiteral("--ui-testing")});
  EXPECT_FALSE(testing.monitor->showSetupWizard());
  EXPECT_FALSE(testing.wizard()->isVisible());
  EXPECT_FALSE(testing.firstRunComplete().isValid()) << "nothing is written";
  EXPECT_EQ(testing.completions(), 0);
}

TEST(SetupWizard, QuittingWithItOpenLeavesTheFirstRunIncomplete) {
  auto preferences = std::make_shared<MemoryPreferences>();
  {
    Start s(preferences);
    ASSERT_TRUE(s.wizard()->isVisible());
    // A guard against a quit that never ends the loop.
    QTimer guard;
    guard.setSingleShot(true);
    // If the quit fails to end the loop, after 10 seconds the guard exits with 1, which fails the
    // check on exec's result.
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    guard.start(10000);
    // Queued with zero delay, so quit runs from inside the loop that exec starts.
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    EXPECT_EQ(QApplication::exec(), 0);

    EXPECT_FALSE(s.wizard()->isVisible()) << "quitting closed every window";
    EXPECT_FALSE(s.firstRunComplete().isValid());
    // Quitting is not a completion: the flag stays unwritten, so the next Start on the same
    // preferences shows the wizard again.
    EXPECT_TRUE(s.monitor->showSetupWizard());
    EXPECT_EQ(s.completions(), 0);
    EXPECT_NE(s.monitor->lastAction(), kCompleted);
  }
  Start next(preferences);
  EXPECT_TRUE(next.wizard()->isVisible()) << "the next start shows it again";
}

// The action buttons report through lastAction but leave the wizard open, the flag unwritten and
// all three buttons enabled.
TEST(SetupWizard, TheActionButtonsReportAndLeaveItOpen) {
  Start s;
  QTest::mouseClick(s.button("Copy Public Key"), Qt::LeftButton);
  EXPECT_EQ(s.monitor->lastAction(), "Copied SSH key generation command.")
      << "no key on this test home";
  QTest::mouseClick(s.button("Launch at Login"), Qt::LeftButton);
  EXPECT_NE(s.monitor->lastAction(), "Copied SSH key generation command.");
  layout_checks::settleLayout();

  EXPECT_TRUE(s.wizard()->isVisible());
  EXPECT_TRUE(s.monitor->showSetupWizard());
  EXPECT_FALSE(s.firstRunComplete().isValid());
  EXPECT_EQ(s.completions(), 0);
  for (const char *title : {"Copy Public Key", "Launch at Login", "Done"})
    EXPECT_TRUE(s.button(title)->isEnabled()) << title;
}

TEST(SetupWizard, TheStepsFollowTheStoreAndShowTheProjectVersion) {
  // The name is inserted as given, so an empty name leaves nothing between "Current value: " and
  // the final period.
  EXPECT_EQ(sshUserStepDetail({}), "Set the remote Mac short name. Current value: .");
  EXPECT_EQ(sshUserStepDetail("ada"), "Set the remote Mac short name. Current value: ada.");

  Start s;
  auto *version = s.wizard()->findChild<QLabel *>("setupWizard.version");
  ASSERT_NE(version, nullptr);
  EXPECT_EQ(version->text(), versionBadgeText());
  EXPECT_TRUE(version->text().startsWith('v'));

  auto *ssh = s.wizard()->findChild<QWidget *>("setupWizard.step.sshUser");
  auto *detail = ssh->findChild<QLabel *>("setupWizard.step.detail");
  EXPECT_EQ(detail->text(), "Set the remote Mac short name. Current value: tester.");
  s.monitor->updateSSHUsername(QStringLiteral(""));
  EXPECT_EQ(detail->text(), "Set the remote Mac short name. Current value: .");
  // The store refuses a name holding markup, so the step keeps the empty value set just before.
  s.monitor->updateSSHUsername(QStringLiteral("<b>ada</b>"));
  EXPECT_EQ(detail->text(), "Set the remote Mac short name. Current value: .")
      << "a refused name leaves the step as it was";

  QStringList titles;
  for (auto *label : s.wizard()->findChildren<QLabel *>("setupWizard.step.title"))
    titles << label->text();
  // The titles are compared as an ordered list, so this also checks the order of the steps.
  EXPECT_EQ(titles, (QStringList{"Install", "SSH User", "Tailscale", "Never Quit", "Auto Rules",
                                 "Diagnostics"}));
}

TEST(SetupWizard, TheInstallAndDiagnosticsStepsNameTheFoldersReallyUsed) {
  Start s;
  const auto detailOf = [&](const char *step) {
    auto *card = s.wizard()->findChild<QWidget *>(QStringLiteral("setupWizard.step.") + step);
    return card->findChild<QLabel *>("setupWizard.step.detail")->text();
  };
  // Install and Enable Launch at Login are File menu commands; the header
  // has no Install menu.
  EXPECT_EQ(detailOf("install"),
            "Use the File menu to copy Tarnwick to ~/.local/opt and enable launch at login.");
  EXPECT_EQ(detailOf("diagnostics"), "Use Export to save reports in ~/Documents/Tarnwick Reports.");
  // A folder the user picked is named as it is, and followed.
  ASSERT_TRUE(s.monitor->setReportsFolder(QStringLiteral("/srv/shared reports")));
  EXPECT_EQ(detailOf("diagnostics"), "Use Export to save reports in /srv/shared reports.");
}

TEST(SetupWizardLayout, TheSheetOverAMinimumWindowIsNeitherCutNorOverlapping) {
  Start s;
  // A long user name lengthens the SSH step's detail text, which puts its wrapping under strain at
  // the smallest window.
  s.monitor->updateSSHUsername(QStringLiteral("a_rather_long_short_name_here"));
  s.window->resize(s.window->minimumSize());
  layout_checks::settleLayout(5);
  SheetHost *wizard = s.wizard();
  ASSERT_TRUE(wizard->isVisible());
  layout_checks::saveShot(wizard, QStringLiteral("setup-wizard"));

  // The sheet keeps its fixed width at any window size, while its height must not exceed the
  // window's minimum height.
  EXPECT_EQ(wizard->width(), SetupWizardView::sheetWidth);
  EXPECT_LE(wizard->height(), s.window->minimumSize().height())
      << "the sheet fits over the smallest window";
  layout_checks::expectNothingCutOrOverlapping(wizard, wizard, wizard->rect());
  const auto cards = wizard->findChildren<FilledPanel *>();
  // One card for each of the six step titles checked above, and each card must be at least 108
  // pixels tall.
  EXPECT_EQ(cards.size(), 6);
  for (const FilledPanel *card : cards)
    EXPECT_GE(card->height(), 108) << card->objectName().toStdString();
}

} // namespace
