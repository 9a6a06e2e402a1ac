/*
 * Drives the whole main window over test doubles to check the Overview page's cards. The Window
 * fixture builds a SystemMonitor from MonitorDoubles and a MainWindow on it. Each test pushes
 * state through the monitor's assign calls, runs the event loop, then reads widgets back by object
 * name. The first test checks the empty-state texts, then one refresh of every store the cards
 * read, and checks that this refresh neither adds nor removes widgets. The second presses card
 * buttons and checks the route and disk status they set. The third selects every route and checks
 * each symbolName property with hasSymbol.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>

#include "monitor/monitor_doubles.h"
#include "monitor/system_monitor.h"
#include "support/window_harness.h"
#include "ui/kit/card_summary.h"
#include "ui/kit/disk_autopilot_card.h"
#include "ui/kit/recording_update_check.h"
#include "ui/kit/symbol_icon.h"
#include "ui/overview/overview_cards.h"
#include "ui/overview/overview_page.h"
#include "ui/shell/detail_pane.h"
#include "ui/shell/main_window.h"

namespace {

// Fixed time given both to the fake clock and to every sample's sampledAt, so a sample's time
// always equals the clock's.
constexpr double kNow = 800000000.0;

// CPU percent and memory pressure (the last MemorySnapshot argument) vary per test; the memory and
// disk figures are fixed, and groups become the app impacts.
SystemSnapshot sample(double cpu, double pressure, QList<AppImpact> groups = {}) {
  SystemSnapshot s;
  s.cpuPercent = cpu;
  s.memory = MemorySnapshot(16, 9.8, 4, 2, 1, pressure);
  s.disk = DiskSnapshot(494.38, 120.06);
  s.sampledAt = kNow;
  s.appImpacts = std::move(groups);
  return s;
}

// Members are destroyed in reverse order, so the doubles whose services feed the monitor outlive
// it, and the window is reset explicitly before that.
struct Window {
  MonitorDoubles doubles;
  RecordingUpdateCheck updates;
  std::unique_ptr<SystemMonitor> monitor;
  std::unique_ptr<MainWindow> window;

  Window() {
    // Must be appended before doubles.services() is handed to the monitor below.
    doubles.arguments << QStringLiteral("--ui-testing");
    doubles.clock->set(kNow);
    monitor = std::make_unique<SystemMonitor>(doubles.services());
    window = std::make_unique<MainWindow>(*monitor, updates);
    window->resize(kTestWindowSize);
    window->show();
    // Lets the resize and show be processed before any test inspects visibility.
    QCoreApplication::processEvents();
  }
  // The window is torn down first, then the monitor's background work is awaited before the
  // monitor member itself is destroyed.
  ~Window() {
    window.reset();
    monitor->waitForBackgroundWork();
  }
  template <typename T = QWidget> T *find(const QString &name) const {
    return window->findChild<T *>(name);
  }
  // A missing label yields a marker naming it rather than a null dereference, so a renamed object
  // shows up as a readable EXPECT_EQ mismatch.
  QString text(const QString &name) const {
    auto *label = find<QLabel>(name);
    return label ? label->text() : QStringLiteral("<missing %1>").arg(name);
  }
  // Matches exact text and visibility relative to in, so a hidden button counts as absent and
  // tests can check that a button is not offered.
  QAbstractButton *button(QWidget *in, const QString &title) const {
    for (auto *b : in->findChildren<QAbstractButton *>())
      if (b->text() == title && b->isVisibleTo(in)) return b;
    return nullptr;
  }
};

TEST(OverviewCards, EachCardFollowsTheStoreInPlace) {
  // Fixed locale so sizes such as "1.5 GB" and "120.1 GB" are formatted with a dot.
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  Window w;
  // A single group of 49.9, too small to be listed, keeps Top App Memory in its collecting state.
  w.monitor->assignSnapshot(sample(20, 40, {AppImpact("Small", 1, 1, 49.9, std::nullopt, 0)}));
  QCoreApplication::processEvents();
  OverviewPage *page = w.window->detailPane()->overviewPage();
  ASSERT_NE(page, nullptr);
  // Widgets under the page before the refresh; compared afterwards to prove the cards update the
  // widgets they already have.
  const QList<QWidget *> before = page->findChildren<QWidget *>();

  // Before anything fills them.
  EXPECT_EQ(w.text("overview.topAppMemory.subtitle"), "Collecting app impact samples…");
  EXPECT_TRUE(w.find("overview.topAppMemory.sampling")->isVisible());
  EXPECT_EQ(w.text("overview.recentActivity.text"), "No actions or warnings have been logged yet.");
  EXPECT_EQ(w.text("overview.diskAutopilot.trust"), "Learning 0/3");
  EXPECT_EQ(w.find<QProgressBar>("overview.diskAutopilot.trustBar")->value(), 20);
  EXPECT_TRUE(w.find("overview.diskAutopilot.areasEmpty")->isVisible());
  EXPECT_FALSE(w.find("overview.diskAutopilot.areas")->isVisible());
  auto *recommendations = w.find("overview.recommendations");
  // No remote health has been assigned yet, so no remote alerts button appears, while Local
  // Analysis is offered.
  EXPECT_EQ(w.button(recommendations, "2 Remote Alerts"), nullptr);
  EXPECT_NE(w.button(recommendations, "Local Analysis"), nullptr);
  EXPECT_EQ(w.find<SummaryCard>("overview.insight.remoteMacs")->value(), "Not scanned");

  // One refresh of everything the cards read.
  w.monitor->assignWarningThreshold(82);
  // Safari 1536 reads "1.5 GB" (1536 / 1024) and Mail's bar fraction is 768 / 1536 = 0.5 of the
  // largest group.
  w.monitor->assignSnapshot(sample(82, 40,
                                   {AppImpact("Safari", 3, 50, 1536, std::nullopt, 0),
                                    AppImpact("Mail", 1, 1, 768, std::nullopt, 0)}));
  w.monitor->recordActivity("Action", "Expanded all dashboard sections.");
  RemoteHealth down;
  down.status = RemoteHealth::Status::authNeeded;
  // Two hosts that both need authentication give "2 Remote Alerts" and "0/2 reachable" below.
  w.monitor->assignRemoteHealth({down, down});
  // With this disk_cleanup record the trust text becomes "Autonomy unlocked" with the bar at 86.
  w.monitor->assignAiTrustRecords({{"disk_cleanup", AITrustRecord("disk_cleanup", 3, 3, 0, 0)}});
  // 5368709120 bytes is 5 × 1024³, shown as "5.00 GB". The first path lies under the doubles' home
  // folder, so it is displayed as ~/Library/Caches.
  w.monitor->assignDiskStorageOffenders(
      {DiskStorageOffender("Caches", w.doubles.homePath + "/Library/Caches", 5368709120LL),
       DiskStorageOffender("Other / inaccessible APFS data", "/", 12884901888LL)});
  w.monitor->assignDiskStorageScanInProgress(true);
  // With the stop engaged, the card offers "Resume Manual Mode" in place of "Emergency Stop".
  w.monitor->assignAutomationEmergencyStopEngaged(true);
  // The insight below lists only "Mail, Safari, Zoom", in sorted order and without "slack".
  w.monitor->assignProtectedAppNames({"Zoom", "Safari", "Mail", "slack"});
  // A busy AI disables the Local Analysis button.
  w.monitor->assignAiBusy(true);
  QCoreApplication::processEvents();

  // Any widget not present before the refresh is reported by class and object name.
  for (QWidget *widget : page->findChildren<QWidget *>())
    EXPECT_TRUE(before.contains(widget))
        << "new " << widget->metaObject()->className() << " " << widget->objectName().toStdString();
  // Together with the loop above, equal counts mean that no widget was added and none was removed.
  EXPECT_EQ(page->findChildren<QWidget *>().size(), before.size()) << "updated in place";
  EXPECT_EQ(w.text("overview.topAppMemory.subtitle"),
            "Largest app groups by resident memory right now");
  auto *row0 = w.find("overview.topAppMemory.row0");
  ASSERT_TRUE(row0->isVisible());
  EXPECT_EQ(row0->findChild<QLabel *>("overview.topAppMemory.size")->text(), "1.5 GB");
  EXPECT_DOUBLE_EQ(w.find("overview.topAppMemory.row1")->findChild<AppMemoryBar *>()->fraction(),
                   0.5);
  // With only two groups, the third row stays but is hidden.
  EXPECT_FALSE(w.find("overview.topAppMemory.row2")->isVisible());

  EXPECT_EQ(
      w.find("overview.recommendations.title")->findChild<QLabel *>("sectionTitle.title")->text(),
      "Review Cleanup Options");
  // The detail begins with the largest group's name.
  EXPECT_EQ(w.text("overview.recommendations.detail").left(6), "Safari");
  ASSERT_NE(w.button(recommendations, "2 Remote Alerts"), nullptr);
  EXPECT_FALSE(w.button(recommendations, "Local Analysis")->isEnabled());
  EXPECT_EQ(w.text("overview.recentActivity.text"), "Expanded all dashboard sections.");

  EXPECT_EQ(w.text("overview.diskAutopilot.free"), "120.1 GB free");
  EXPECT_EQ(w.text("overview.diskAutopilot.trust"), "Autonomy unlocked");
  EXPECT_EQ(w.find<QProgressBar>("overview.diskAutopilot.trustBar")->value(), 86);
  auto *disk = w.find("overview.diskAutopilot");
  EXPECT_NE(w.button(disk, "Resume Manual Mode"), nullptr);
  EXPECT_EQ(w.button(disk, "Emergency Stop"), nullptr);
  // The scan-in-progress flag turns the scan button into a disabled "Scanning" button.
  ASSERT_NE(w.button(disk, "Scanning"), nullptr);
  EXPECT_FALSE(w.button(disk, "Scanning")->isEnabled());
  auto *area0 = w.find("overview.diskAutopilot.area0");
  ASSERT_TRUE(area0->isVisible());
  // The path label may show shortened text, so the whole path is read from its fullText property.
  EXPECT_EQ(area0->findChild<QLabel *>("overview.diskAutopilot.area.path")
                ->property("fullText")
                .toString(),
            "~/Library/Caches");
  EXPECT_EQ(area0->findChild<QLabel *>("overview.diskAutopilot.area.size")->text(), "5.00 GB");
  auto *area1 = w.find("overview.diskAutopilot.area1");
  EXPECT_EQ(area1->findChild<QLabel *>("overview.diskAutopilot.area.path")
                ->property("fullText")
                .toString(),
            "/");
  EXPECT_FALSE(w.find("overview.diskAutopilot.area2")->isVisible());
  EXPECT_FALSE(w.find("overview.diskAutopilot.areasEmpty")->isVisible());
  // The folder the cleanup really scans, and no permission this system lacks.
  EXPECT_EQ(w.text("overview.diskAutopilot.rules"),
            "Only regular files older than 30 days inside ~/.cache are eligible. Each run is "
            "capped at 2.0 GB and moves files to Trash. Automatic runs also require low free "
            "space, Autopilot mode, and established disk-cleanup trust.");
  EXPECT_EQ(w.text("overview.diskAutopilot.areasNote"),
            "“Other (not measured or unreadable)” includes folders outside the measured areas "
            "(such as the rest of your home folder, other accounts' folders and the temporary "
            "folder), unreadable folders, and the file system's own records. Folders your "
            "account may not read are counted here; their permissions decide how complete the "
            "breakdown can be.");

  EXPECT_EQ(w.find<SummaryCard>("overview.insight.remoteMacs")->value(), "0/2 reachable");
  EXPECT_EQ(w.find<SummaryCard>("overview.insight.neverQuit")->detail(), "Mail, Safari, Zoom");
  // Reflects the single recordActivity call above.
  EXPECT_EQ(w.find<SummaryCard>("overview.insight.events")->detail(),
            "1 logged actions. Use Export for a full diagnostics file.");
}

// Each press starts from the Overview route, so the route seen after the click comes from that
// button alone.
TEST(OverviewCards, ButtonsSetTheRouteAndCallTheirOperations) {
  Window w;
  w.monitor->assignSnapshot(sample(20, 40));
  RemoteHealth down;
  // One default RemoteHealth is enough for the "1 Remote Alerts" button to appear.
  w.monitor->assignRemoteHealth({down});
  QCoreApplication::processEvents();
  const struct {
    const char *card;
    const char *title;
    AppRoute route;
  } presses[] = {
      {"overview.recommendations", "Open Optimize", AppRoute::optimizationSuggestions},
      {"overview.recommendations", "1 Remote Alerts", AppRoute::remoteMacs},
      {"overview.recommendations", "Local Analysis", AppRoute::aiAdvisor},
      {"overview.recentActivity", "Open History", AppRoute::history},
  };
  for (const auto &press : presses) {
    SCOPED_TRACE(press.title);
    w.monitor->assignSelectedRoute(AppRoute::overview);
    QCoreApplication::processEvents();
    QAbstractButton *button = w.button(w.find(press.card), press.title);
    ASSERT_NE(button, nullptr);
    button->click();
    EXPECT_EQ(w.monitor->selectedRoute(), press.route);
  }

  w.monitor->assignSelectedRoute(AppRoute::overview);
  QCoreApplication::processEvents();
  // A known status first, so the change seen after the click comes from the button. The monitor's
  // value changes at once, while the label follows only after events run.
  w.monitor->assignDiskAutopilotStatus("Disk Autopilot is off.");
  w.button(w.find("overview.diskAutopilot"), "Review Cleanup")->click();
  EXPECT_EQ(w.monitor->diskAutopilotStatus(), "Scanning old user cache files…");
  QCoreApplication::processEvents();
  EXPECT_EQ(w.text("overview.diskAutopilot.status"), "Scanning old user cache files…");
}

// Every symbol a control of any page asks for is bundled.
TEST(OverviewCards, EverySymbolAControlNamesIsBundled) {
  Window w;
  w.monitor->assignSnapshot(sample(90, 40));
  RemoteHealth down;
  w.monitor->assignRemoteHealth({down});
  QStringList missing;
  QSet<QString> seen;
  // Selecting each route lets its page show its controls. Names already checked are skipped
  // through seen.
  for (AppRoute route : allAppRoutes) {
    w.monitor->assignSelectedRoute(route);
    QCoreApplication::processEvents();
    for (QWidget *widget : w.window->findChildren<QWidget *>()) {
      const QString name = widget->property("symbolName").toString();
      if (name.isEmpty() || seen.contains(name)) continue;
      seen.insert(name);
      if (!hasSymbol(name)) missing << name;
    }
  }
  // A floor on the distinct names found, so a walk that finds no symbols cannot pass.
  EXPECT_GE(seen.size(), 20);
  EXPECT_TRUE(missing.isEmpty()) << missing.join(", ").toStdString();
}

} // namespace
