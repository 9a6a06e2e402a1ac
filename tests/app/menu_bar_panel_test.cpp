#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>

#include "app/menu_bar_panel.h"
#include "monitor/monitor_doubles.h"
#include "monitor/system_monitor.h"
#include "ui/kit/theme.h"

namespace {

SystemSnapshot sample(double cpu, double pressure, QList<AppImpact> groups = {}) {
  SystemSnapshot s;
  s.cpuPercent = cpu;
  s.memory = MemorySnapshot(16, 8, 8, 1, 1, pressure);
  s.appImpacts = std::move(groups);
  return s;
}

// The panel alone against the store, with its window hooks recorded.
struct Panel {
  MonitorDoubles doubles;
  std::unique_ptr<SystemMonitor> monitor;
  std::unique_ptr<MenuBarPanel> panel;
  QStringList calls;

  Panel() {
    doubles.arguments << QStringLiteral("--ui-testing");
    monitor = std::make_unique<SystemMonitor>(doubles.services());
    MenuBarPanel::Hooks hooks;
    hooks.openWindow = [this] {
      calls << QStringLiteral("open ") + rawValue(monitor->selectedRoute());
    };
    hooks.activateApplication = [this] { calls << QStringLiteral("activate"); };
    hooks.terminate = [this] { calls << QStringLiteral("terminate"); };
    panel = std::make_unique<MenuBarPanel>(*monitor, std::move(hooks));
    panel->show();
  }
  ~Panel() {
    panel.reset();
    monitor->waitForBackgroundWork();
  }
  QWidget *find(const char *name) const { return panel->findChild<QWidget *>(name); }
  QString text(const char *name) const {
    auto *label = panel->findChild<QLabel *>(name);
    return label ? label->text() : QString("<missing>");
  }
  QStringList titles() const {
    QStringList out;
    for (QPushButton *button : panel->buttons())
      out << button->text();
    return out;
  }
};

TEST(MenuBarPanel, BeforeTheFirstSnapshotOnlySamplingAndTheCommands) {
  Panel p;
  p.monitor->recordActivity("Action", "From an earlier run.");
  EXPECT_TRUE(p.find("menuBar.sampling")->isVisible());
  EXPECT_FALSE(p.find("menuBar.status")->isVisible());
  EXPECT_EQ(
      p.titles(),
      (QStringList{"Show Dashboard", "Open Optimize", "Local Analyze", "Disable Auto Select",
                   "Settings", "Refresh", "Copy Report", "Export Diagnostics", "Purge File Caches",
                   "Quit Top App", "Scan Remote Macs", "Export Remote SSH Setup Script",
                   "Enable Launch at Login", "Setup Wizard", "Expand Dashboard Sections",
                   "Collapse Dashboard Sections", "Quit Tarnwick"}));
  EXPECT_EQ(p.panel->width(), 340);
}

TEST(MenuBarPanel, StatusFollowsTheStore) {
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  Panel p;
  p.monitor->assignWarningThreshold(82);
  p.monitor->assignSnapshot(sample(81.9, 82.0, {AppImpact("Safari", 1, 1, 1536, std::nullopt, 0)}));
  QList<Recommendation> five;
  for (int i = 0; i < 5; ++i)
    five << Recommendation(QString("Advice %1").arg(i), "", Recommendation::Severity::caution,
                           std::nullopt);
  p.monitor->assignRecommendations(five);
  p.monitor->assignSessionInsights({SessionInsight("Recurring Top App", "Safari", "3 passes")});
  p.monitor->recordActivity("Action", "Newest event.");
  p.monitor->assignAiBusy(true);
  p.monitor->assignOpenAIKeySaved(true);
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));

  EXPECT_FALSE(p.find("menuBar.sampling")->isVisible());
  EXPECT_EQ(p.text("menuBar.load"), QString::fromUtf8("CPU 82% · Memory 82%"));
  auto *cpu = p.panel->findChild<QProgressBar *>("menuBar.cpuBar");
  auto *memory = p.panel->findChild<QProgressBar *>("menuBar.memoryBar");
  EXPECT_FALSE(cpu->property("warns").toBool());
  EXPECT_EQ(cpu->palette().color(QPalette::Highlight), SystemStyle::green());
  EXPECT_TRUE(memory->property("warns").toBool());
  EXPECT_EQ(memory->palette().color(QPalette::Highlight), SystemStyle::orange());
  EXPECT_EQ(p.text("menuBar.topApp"), QString::fromUtf8("Top: Safari · 1.5 GB"));
  EXPECT_TRUE(p.find("menuBar.recommendation2")->isVisible());
  EXPECT_EQ(p.find("menuBar.recommendation2")
                ->findChild<QLabel *>("menuBar.recommendation.severity")
                ->text(),
            "Caution");
  EXPECT_EQ(
      p.panel->findChildren<QWidget *>(QRegularExpression("^menuBar\\.recommendation\\d$")).size(),
      3);
  EXPECT_EQ(p.text("menuBar.insight.title"), "Recurring Top App");
  EXPECT_EQ(p.text("menuBar.insight.text"), QString::fromUtf8("Safari · 3 passes"));
  EXPECT_EQ(p.text("menuBar.latest.text"), "Newest event.");
  EXPECT_EQ(p.panel->buttons()[2]->text(), "AI Analyze");
  EXPECT_FALSE(p.panel->buttons()[2]->isEnabled());

  p.monitor->assignRecommendations({});
  EXPECT_FALSE(p.find("menuBar.recommendation0")->isVisible());

  // A sampling pass shows all at once, when it has all landed.
  {
    const SystemMonitor::ChangeBatch pass(*p.monitor);
    p.monitor->assignSnapshot(sample(10, 20, {}));
    EXPECT_EQ(p.text("menuBar.load"), QString::fromUtf8("CPU 82% · Memory 82%"));
  }
  EXPECT_EQ(p.text("menuBar.load"), QString::fromUtf8("CPU 10% · Memory 20%"));
}

TEST(MenuBarPanel, CommandsActOnTheStoreAndOnlyFourOpenTheDashboard) {
  Panel p;
  p.monitor->assignSnapshot(sample(10, 10));
  const auto press = [&](int number) {
    p.calls.clear();
    p.panel->buttons()[number - 1]->click();
    QCoreApplication::processEvents();
    return p.calls;
  };
  EXPECT_EQ(press(1), (QStringList{"open overview", "activate"}));
  EXPECT_EQ(press(2), (QStringList{"open optimizationSuggestions", "activate"}));
  EXPECT_EQ(press(11), (QStringList{"open remoteMacs", "activate"}));

  EXPECT_TRUE(p.monitor->autoSelectTopOffender());
  EXPECT_EQ(press(4), QStringList{});
  EXPECT_FALSE(p.monitor->autoSelectTopOffender());
  EXPECT_EQ(p.panel->buttons()[3]->text(), "Enable Auto Select");

  p.monitor->assignSettingsTab("General");
  press(5);
  EXPECT_EQ(p.monitor->settingsTab(), "AI");
  EXPECT_TRUE(p.monitor->showSettings());
  press(9);
  ASSERT_TRUE(p.monitor->pendingConfirmation());
  EXPECT_EQ(p.monitor->pendingConfirmation()->kind, "local_purge");
  press(14);
  EXPECT_TRUE(p.monitor->showSetupWizard());
  press(16);
  EXPECT_EQ(p.monitor->collapsedSections().size(), 11);
  press(15);
  EXPECT_TRUE(p.monitor->collapsedSections().isEmpty());
  EXPECT_EQ(p.monitor->lastAction(), "Expanded all dashboard sections.");
  EXPECT_EQ(press(17), QStringList{"terminate"});
}

TEST(MenuBarPanel, OpenDashboardActivatesOnTheNextTurn) {
  Panel p;
  p.panel->openDashboard(AppRoute::aiAdvisor);
  EXPECT_EQ(p.calls, QStringList{"open aiAdvisor"});
  QCoreApplication::processEvents();
  EXPECT_EQ(p.calls, (QStringList{"open aiAdvisor", "activate"}));
}

} // namespace
