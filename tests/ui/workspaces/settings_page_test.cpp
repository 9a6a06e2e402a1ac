/*
 * Tests the Settings page inside the real window. The three rule switches must drive the store's
 * setters and mirror its state, and a refused switch springs back under Emergency Stop; the hub
 * and connection buttons must reach store actions, and the page must fit at the minimum window
 * size. The Harness shows the Settings route on a fixed snapshot and clicks through real mouse
 * events followed by an event pass. The kRules table pairs each switch's object name with its
 * store getter and its three expected messages, so a single loop checks every rule.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileInfo>
#include <QPushButton>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>

#include "monitor/monitor_doubles.h"
#include "monitor/system_monitor.h"
#include "support/layout_checks.h"
#include "support/window_harness.h"
#include "ui/kit/switch_toggle.h"
#include "ui/kit/symbol_icon.h"
#include "ui/shell/detail_pane.h"
#include "ui/shell/main_window.h"
#include "ui/workspaces/settings_page.h"

namespace {

// The same fixed clock serves as the harness time and the snapshot's sample time.
constexpr double kNow = 800000000.0;

struct Harness : WindowHarness {
  Harness() : WindowHarness(kNow) {
    SystemSnapshot snapshot;
    snapshot.memory = MemorySnapshot(16, 9.8, 4, 2, 1, 40);
    snapshot.disk = DiskSnapshot(500, 120);
    snapshot.sampledAt = kNow;
    showRoute(AppRoute::settings, snapshot);
  }
  SettingsPage *page() const {
    return qobject_cast<SettingsPage *>(window->detailPane()->workspacePage(AppRoute::settings));
  }
  // A failed ASSERT here returns only from click, not from the test, which then goes on and
  // reports later mismatches.
  void click(const QString &name) {
    auto *button = find<QAbstractButton>(name);
    ASSERT_NE(button, nullptr) << name.toStdString();
    // A real mouse click runs the button's own click handling, and processEvents lets the store's
    // update reach the page before the caller checks it.
    QTest::mouseClick(button, Qt::LeftButton);
    QCoreApplication::processEvents();
  }
};

struct Rule {
  const char *toggle;
  // Pointer to a const getter returning const bool&, called as ((*h.monitor).*rule.shows)() to
  // read the switch's store value.
  const bool &(SystemMonitor::*shows)() const;
  const char *enabled;
  const char *disabled;
  const char *refused;
};

const Rule kRules[] = {
    {"settings.autoSelect", &SystemMonitor::autoSelectTopOffender,
     "Auto-select top offender enabled.", "Auto-select top offender disabled.",
     "Auto-select remains off while Emergency Stop is engaged."},
    {"settings.autoPurge", &SystemMonitor::autoPurgeSustainedMemory,
     "Auto-purge for sustained high memory enabled.",
     "Auto-purge for sustained high memory disabled.",
     "Auto-purge remains off while Emergency Stop is engaged."},
    {"settings.autoScan", &SystemMonitor::autoScanRemoteMacs, "Auto remote scan enabled.",
     "Auto remote scan disabled.", "Remote auto-scan remains off while Emergency Stop is engaged."},
};

TEST(SettingsPage, RuleSwitchesCallTheSettersAndShowTheStore) {
  Harness h;
  ASSERT_NE(h.page(), nullptr);
  for (const Rule &rule : kRules) {
    SCOPED_TRACE(rule.toggle);
    auto *toggle = h.find<SwitchToggle>(rule.toggle);
    ASSERT_NE(toggle, nullptr);
    // Before the click, the switch must match the store. After it, both have flipped, and the
    // message is picked by the previous state.
    EXPECT_EQ(toggle->isChecked(), ((*h.monitor).*rule.shows)());
    const bool was = toggle->isChecked();
    h.click(rule.toggle);
    EXPECT_EQ(((*h.monitor).*rule.shows)(), !was);
    EXPECT_EQ(toggle->isChecked(), !was);
    EXPECT_EQ(h.monitor->lastAction(), was ? rule.disabled : rule.enabled);
    // The first activity log entry holds the same text as lastAction, so the click's message is
    // the one at the front of the log.
    EXPECT_EQ(h.monitor->activityLog().first().detail, h.monitor->lastAction());
  }
}

TEST(SettingsPage, RefusedSwitchSpringsBackUnderTheEmergencyStop) {
  Harness h;
  h.monitor->engageEmergencyStop();
  QCoreApplication::processEvents();
  for (const Rule &rule : kRules) {
    SCOPED_TRACE(rule.toggle);
    auto *toggle = h.find<SwitchToggle>(rule.toggle);
    // Under Emergency Stop, each switch starts off. Clicking leaves the store off, returns the
    // switch to off and reports the refusal.
    ASSERT_FALSE(toggle->isChecked());
    h.click(rule.toggle);
    EXPECT_FALSE(((*h.monitor).*rule.shows)());
    EXPECT_FALSE(toggle->isChecked());
    EXPECT_EQ(h.monitor->lastAction(), rule.refused);
  }
  // A change made elsewhere shows at once; switching off is always accepted.
  h.monitor->clearEmergencyStop();
  h.monitor->setAutoScanRemoteMacs(true);
  h.monitor->engageEmergencyStop();
  h.monitor->assignAutoScanRemoteMacs(true);
  QCoreApplication::processEvents();
  EXPECT_TRUE(h.find<SwitchToggle>("settings.autoScan")->isChecked());
  // Switching off under the stop is accepted and reported with the normal disabled message.
  h.click("settings.autoScan");
  EXPECT_FALSE(h.monitor->autoScanRemoteMacs());
  EXPECT_FALSE(h.find<SwitchToggle>("settings.autoScan")->isChecked());
  EXPECT_EQ(h.monitor->lastAction(), "Auto remote scan disabled.");
}

TEST(SettingsPage, HubAndConnectionButtonsReachTheStore) {
  Harness h;
  h.monitor->assignSettingsTab(QStringLiteral("Safety"));
  h.click("settings.openSettings");
  EXPECT_TRUE(h.monitor->showSettings());
  EXPECT_EQ(h.monitor->settingsTab(), "Safety");
  h.monitor->assignShowSettings(false);
  h.click("settings.setupWizard");
  EXPECT_TRUE(h.monitor->showSetupWizard());
  h.monitor->assignShowSetupWizard(false);

  // No running bundle is known in the test doubles.
  h.click("settings.install");
  // The install button reports a failure message instead of doing nothing.
  EXPECT_EQ(h.monitor->lastAction(), "Could not locate the running program.");

  // Without a key the generation command is copied instead.
  h.click("settings.copyPublicKey");
  EXPECT_EQ(h.monitor->lastAction(), "Copied SSH key generation command.");
  EXPECT_TRUE(h.doubles.clipboard->text().startsWith("ssh-keygen -t ed25519"));

  // The temporary folder becomes the reports folder, so the export must write exactly one file
  // there; the folder is removed when the test ends.
  QTemporaryDir reports;
  h.monitor->assignReportsFolder(reports.path());
  h.click("settings.exportSetupScript");
  EXPECT_EQ(h.monitor->lastAction(), "Exported remote SSH setup script.");
  EXPECT_EQ(QDir(reports.path()).entryList(QDir::Files).size(), 1);

  // Every button on the page must be enabled and carry a symbol name that hasSymbol knows.
  for (QPushButton *button : h.page()->findChildren<QPushButton *>()) {
    EXPECT_TRUE(button->isEnabled()) << button->text().toStdString();
    EXPECT_TRUE(hasSymbol(button->property("symbolName").toString()))
        << button->text().toStdString();
  }
}

TEST(SettingsPageLayout, PageFitsAtTheMinimumSize) {
  Harness h;
  h.window->resize(h.window->minimumSize());
  layout_checks::settleLayout();
  layout_checks::saveShot(h.window.get(), "settings-minimum");
  QScrollArea *area = h.window->detailPane()->routePage(AppRoute::settings);
  ASSERT_NE(area, nullptr);
  SettingsPage *page = h.page();
  const QRect pageRect(page->mapTo(h.window.get(), QPoint(0, 0)), page->size());
  const QRect shown(area->viewport()->mapTo(h.window.get(), QPoint(0, 0)),
                    area->viewport()->size());
  // The page must not be wider than the viewport, so no horizontal scrolling is needed.
  EXPECT_LE(pageRect.right(), shown.right()) << "the page is wider than its scroll area";
  layout_checks::expectNothingCutOrOverlapping(page, h.window.get(), pageRect);
  // Each switch must lie wholly inside the page rectangle at the minimum size.
  for (const SwitchToggle *toggle : page->findChildren<SwitchToggle *>())
    EXPECT_TRUE(
        pageRect.contains(QRect(toggle->mapTo(h.window.get(), QPoint(0, 0)), toggle->size())));
}

} // namespace
