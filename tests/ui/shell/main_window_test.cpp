/*
 * Drives the real MainWindow over a SystemMonitor built from test doubles and checks that the
 * window follows the store. The areas covered are route pages and their headers, the sidebar's
 * checked row, header buttons and busy flags, the threshold slider, the confirmation dialog, the
 * settings sheet and the first-run wizard. Each test builds a Harness, then changes the store
 * through its assign and request calls or clicks widgets. It reads results back from widgets found
 * by object name and from the store's own state. Work the store runs in the background is awaited
 * with waitForBackgroundWork or a QTRY macro before its results are read.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QToolButton>

#include "monitor/monitor_doubles.h"
#include "monitor/system_monitor.h"
#include "support/window_harness.h"
#include "ui/kit/confirmation_dialog.h"
#include "ui/kit/performance_graph.h"
#include "ui/kit/recording_update_check.h"
#include "ui/kit/theme.h"
#include "ui/overview/gauge_card.h"
#include "ui/overview/gauge_rules.h"
#include "ui/overview/gauges_section.h"
#include "ui/overview/live_timeline.h"
#include "ui/overview/overview_page.h"
#include "ui/settings/settings_view.h"
#include "ui/shell/detail_pane.h"
#include "ui/shell/main_window.h"
#include "ui/shell/sheet_host.h"
#include "ui/shell/sidebar.h"

namespace {

// The harness sets the doubles' clock to this instant, and snapshots and history end there.
constexpr double kNow = 800000000.0;

// Only CPU and memory pressure vary; the other memory figures and the pressure text stay fixed for
// every caller.
SystemSnapshot snapshotWith(double cpu, double pressure) {
  SystemSnapshot snapshot;
  snapshot.cpuPercent = cpu;
  snapshot.memory = MemorySnapshot(16, 9.8, 4, 2, 1, pressure);
  snapshot.pressureText = QStringLiteral("The system has 4.0 GB of memory available.");
  snapshot.sampledAt = kNow;
  return snapshot;
}

// Builds count points 4 seconds apart, oldest first, ending at end: count 3 and end 100 give times
// 92, 96 and 100, with CPU 12, 11, 10 and memory 57, 56, 55. CPU cycles 10 to 16 and memory 55 to
// 59.
QList<HistoryPoint> historyEndingAt(double end, int count) {
  QList<HistoryPoint> points;
  for (int i = count - 1; i >= 0; --i)
    points.append(HistoryPoint(QUuid::createUuid(), end - 4.0 * i, 10 + i % 7, 55 + i % 5));
  return points;
}

// The real window on a store fed by recorded sources, shown offscreen.
struct Harness {
  MonitorDoubles doubles;
  RecordingUpdateCheck updates;
  std::unique_ptr<SystemMonitor> monitor;
  std::unique_ptr<MainWindow> window;

  // Without firstRun, "--ui-testing" is passed to the store; the first-run test leaves it out and
  // expects the setup wizard to be shown.
  explicit Harness(bool firstRun = false) {
    if (!firstRun) doubles.arguments << QStringLiteral("--ui-testing");
    doubles.clock->set(kNow);
    // Memory comes from a recorded /proc/meminfo text, so its figures are the same on any machine.
    doubles.memory = std::make_shared<RecordedMemorySource>(
        MemoryTexts{MemoryTextFormat::procMeminfo, {}, meminfo()},
        MemoryPressureInput{MemoryTextFormat::procMeminfo, meminfo()});
    // The monitor is built first because the window is constructed from a reference to it.
    monitor = std::make_unique<SystemMonitor>(doubles.services());
    window = std::make_unique<MainWindow>(*monitor, updates);
    window->resize(kTestWindowSize);
    window->show();
    QCoreApplication::processEvents();
  }
  // The window is destroyed before the monitor it refers to, and the monitor's background work is
  // awaited so none outlives the test.
  ~Harness() {
    window.reset();
    monitor->waitForBackgroundWork();
  }

  static QString meminfo() {
    return QStringLiteral("MemTotal:       16000000 kB\nMemFree:         1000000 kB\n"
                          "MemAvailable:    4000000 kB\nActive:          6000000 kB\n"
                          "Unevictable:      200000 kB\n");
  }

  template <typename T = QWidget> T *find(const QString &name) const {
    return window->findChild<T *>(name);
  }
  // A missing label yields "<missing name>" instead of a null dereference, so a failing comparison
  // names the label.
  QString text(const QString &labelName) const {
    const auto *label = find<QLabel>(labelName);
    return label ? label->text() : QStringLiteral("<missing %1>").arg(labelName);
  }
  // Found by tooltip; null when no tool button carries "Refresh".
  QToolButton *refreshButton() const {
    for (auto *button : window->findChildren<QToolButton *>())
      if (button->toolTip() == QStringLiteral("Refresh")) return button;
    return nullptr;
  }
  // Header actions are the push buttons with a "route" property; hidden ones are left out, and the
  // order is that of findChildren.
  QStringList shownActionTitles() const {
    QStringList titles;
    for (auto *button : window->findChildren<QPushButton *>())
      if (button->property("route").isValid() && !button->isHidden()) titles << button->text();
    return titles;
  }
  QPushButton *action(const QString &title) const {
    for (auto *button : window->findChildren<QPushButton *>())
      if (button->property("route").isValid() && !button->isHidden() && button->text() == title)
        return button;
    return nullptr;
  }
  // The history defaults to empty.
  void publish(const SystemSnapshot &snapshot, const QList<HistoryPoint> &history = {}) {
    monitor->assignHistory(history);
    monitor->assignSnapshot(snapshot);
  }
  // Counts log entries with exactly this detail, so a test can tell an action logged once from one
  // logged twice.
  qsizetype activityCount(const QString &detail) const {
    qsizetype count = 0;
    for (const ActivityEvent &event : monitor->activityLog())
      if (event.detail == detail) ++count;
    return count;
  }
};

TEST(MainWindow, BeforeTheFirstSnapshotEveryRouteShowsTheProgressViewUnderItsOwnHeader) {
  Harness h;
  EXPECT_EQ(h.window->objectName(), "tarnwick.main");
  h.window->resize(800, 500);
  // Asking for 800×500 leaves the window at 1040×660.
  EXPECT_EQ(h.window->size(), QSize(1040, 660)) << "held at, and not forced above, its minimum";

  QStringList rows;
  // Every tool button in the sidebar, in child order, as objectName=text.
  for (auto *button : h.window->sidebar()->findChildren<QToolButton *>())
    rows << button->objectName() + "=" + button->text();
  EXPECT_EQ(rows, (QStringList{"sidebar.overview=Overview", "sidebar.load=Processes",
                               "sidebar.optimize=Optimize", "sidebar.remoteMacs=Remote Macs",
                               "sidebar.history=History", "sidebar.settings=Settings"}));

  const struct {
    AppRoute route;
    const char *title;
    const char *subtitle;
  } cases[] = {
      {AppRoute::overview, "Overview", "Health at a glance and the safest next step"},
      {AppRoute::load, "Processes",
       "Activity Monitor-style list sorted by combined CPU and memory impact"},
      {AppRoute::optimize, "Optimize", "Local app and process cleanup workflow"},
      {AppRoute::optimizationSuggestions, "Optimize",
       "Overall CPU, memory, disk, backup, and cleanup guidance"},
      {AppRoute::aiAdvisor, "Optimize", "Explainable AI recommendations and action review"},
      {AppRoute::chat, "Optimize",
       "Ask performance questions grounded in this Mac's live diagnostics"},
      {AppRoute::remoteMacs, "Remote Macs",
       "Tailscale fleet health, SSH setup, and remote actions"},
      {AppRoute::history, "History", "Trends, warnings, actions, and receipts"},
      {AppRoute::settings, "Settings",
       "AI, automation, remote access, launch, and safety controls"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(rawValue(c.route).toStdString());
    // With no snapshot published, every route shows the progress view, while the header still
    // shows that route's own title and subtitle; the four Optimize routes share the "Optimize"
    // title.
    h.monitor->assignSelectedRoute(c.route);
    EXPECT_EQ(h.text("page.title"), c.title);
    EXPECT_EQ(h.text("page.subtitle"), c.subtitle);
    EXPECT_EQ(h.window->detailPane()->currentPageArea(), h.window->detailPane()->progressView());
    EXPECT_TRUE(h.window->detailPane()->progressView()->isVisible());
    EXPECT_EQ(h.text("detail.progress.label"), "Sampling this Mac...");
  }
  EXPECT_EQ(h.find("overview.gauges"), nullptr) << "the overview is built only once sampled";
}

TEST(MainWindow, TheFirstRealPassReplacesTheProgressViewWithTheWholeOverview) {
  Harness h;
  // One recorded process row, so the real pass gives a known top process.
  h.doubles.processRows->setRows({{1000, 12.5, 0.1, 200.0, QStringLiteral("/usr/bin/tool-a")}});
  ASSERT_NE(h.refreshButton(), nullptr);
  // Refresh runs a pass over the doubles, and the snapshot arrives later, so QTRY waits for it.
  h.refreshButton()->click();
  QTRY_VERIFY(h.monitor->snapshot().has_value());
  ASSERT_EQ(h.monitor->snapshot()->topProcesses.size(), 1);
  EXPECT_EQ(h.monitor->snapshot()->topProcesses[0].command, "/usr/bin/tool-a");

  DetailPane *pane = h.window->detailPane();
  EXPECT_EQ(pane->currentPageArea(), pane->routePage(AppRoute::overview));
  ASSERT_NE(pane->overviewPage(), nullptr);
  auto *gauges = h.find<GaugesSection>("overview.gauges");
  ASSERT_NE(gauges, nullptr);
  EXPECT_TRUE(gauges->isVisible());
  // The expected ring text is derived from the snapshot's CPU through the gauge rule functions,
  // with no rounding written into the test.
  EXPECT_EQ(gauges->card(0)->ringText(),
            gaugeRingText(gaugeDrawnValue(h.monitor->snapshot()->cpuPercent)));

  // The cards whose content comes later are there with their titles.
  for (const char *name :
       {"overview.timeline", "overview.topAppMemory", "overview.diskAutopilot",
        "overview.recommendations", "overview.recentActivity", "overview.sessionInsights"}) {
    QWidget *card = h.find(QString::fromLatin1(name));
    ASSERT_NE(card, nullptr) << name;
    EXPECT_TRUE(card->isVisible()) << name;
  }
  auto *graph = h.find<StableLineGraph>("overview.timeline.graph");
  ASSERT_NE(graph, nullptr);
  EXPECT_EQ(graph->accessibleName(), "Performance graph");
  // The description uses the last point's values rounded to whole percent: memory 57.4 and CPU
  // 12.6 read "Memory 57 percent, CPU 13 percent".
  const HistoryPoint &last = h.monitor->history().last();
  EXPECT_EQ(graph->accessibleDescription(), QStringLiteral("Memory %1 percent, CPU %2 percent")
                                                .arg(qRound(last.memory))
                                                .arg(qRound(last.cpu)));
}

TEST(MainWindow, TheThresholdSliderShowsTheWholePartAndWritesEveryStep) {
  Harness h;
  QSlider *slider = h.find<QSlider>("page.threshold");
  ASSERT_NE(slider, nullptr);
  EXPECT_EQ(slider->minimum(), 65);
  EXPECT_EQ(slider->maximum(), 95);

  // 82.9 shows as 82, so the label and slider drop the fraction; rounding would give 83.
  h.monitor->assignWarningThreshold(82.9);
  EXPECT_EQ(h.text("page.thresholdLabel"), "Warn at 82%");
  EXPECT_EQ(slider->value(), 82);
  // Showing the value is no write: the store keeps its fraction and nothing
  // is saved.
  EXPECT_EQ(h.monitor->warningThreshold(), 82.9);
  EXPECT_FALSE(h.doubles.preferences->value(SystemMonitor::thresholdKey()).isValid());

  // Each step of a drag goes straight to the store and the preferences.
  for (int step : {83, 84, 85}) {
    slider->setValue(step);
    EXPECT_EQ(h.monitor->warningThreshold(), step);
    EXPECT_EQ(h.doubles.preferences->value(SystemMonitor::thresholdKey()).toDouble(), step);
  }
  // At the maximum, another single step keeps the value at 95 in the store and the label.
  slider->setValue(95);
  slider->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  EXPECT_EQ(h.monitor->warningThreshold(), 95.0);
  EXPECT_EQ(h.text("page.thresholdLabel"), "Warn at 95%");
}

TEST(MainWindow, EscapeCancelsThePendingRequestExactlyOnce) {
  Harness h;
  h.monitor->requestPurgeCaches();
  ConfirmationDialog *dialog = h.window->confirmationDialog();
  ASSERT_TRUE(dialog->isVisible());
  EXPECT_TRUE(dialog->isModal());
  EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
  EXPECT_EQ(h.text("confirmation.title"), "Purge file caches?");
  EXPECT_EQ(h.text("confirmation.message"),
            "Linux will clear reclaimable file caches if Tarnwick runs as root. This is usually "
            "safe, but apps may reload data afterward.");
  EXPECT_EQ(dialog->confirmButton()->text(), "Purge Caches");
  EXPECT_EQ(dialog->cancelButton()->text(), "Cancel");
  // Cancel is the default button, so Return in the dialog cancels rather than purges.
  EXPECT_TRUE(dialog->cancelButton()->isDefault());
  EXPECT_FALSE(dialog->confirmButton()->isDefault());

  // Escape counts as Cancel: the request is cleared, one cancel entry is logged, and the purge
  // never runs, which is checked only after background work has settled.
  QTest::keyClick(dialog, Qt::Key_Escape);

  EXPECT_FALSE(dialog->isVisible());
  EXPECT_FALSE(h.monitor->pendingConfirmation());
  EXPECT_EQ(h.monitor->lastAction(), "Canceled: Purge file caches?");
  EXPECT_EQ(h.activityCount("Canceled: Purge file caches?"), 1);
  h.monitor->waitForBackgroundWork();
  EXPECT_EQ(h.doubles.systemActions->purgeCount(), 0);
}

TEST(MainWindow, ConfirmRunsThePendingRequestOnceAndNeverCancelsIt) {
  Harness h;
  h.monitor->requestPurgeCaches();
  ConfirmationDialog *dialog = h.window->confirmationDialog();
  ASSERT_TRUE(dialog->isVisible());

  QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
  // The purge runs as background work, so it is awaited and posted events delivered before the
  // dialog and counters are read.
  h.monitor->waitForBackgroundWork();
  QCoreApplication::sendPostedEvents();

  EXPECT_FALSE(dialog->isVisible());
  EXPECT_FALSE(h.monitor->pendingConfirmation());
  EXPECT_EQ(h.doubles.systemActions->purgeCount(), 1);
  EXPECT_EQ(h.activityCount("Canceled: Purge file caches?"), 0);
}

TEST(MainWindow, TheDialogFollowsTheStoreWhileTheWindowIsAway) {
  Harness h;
  h.window->hide();
  h.monitor->assignPendingConfirmation(
      ConfirmationRequest("Quit Safari?", "<b>Unsaved</b> work may be lost.", "Quit Process",
                          "local_quit_process", std::nullopt, 4242));
  ConfirmationDialog *dialog = h.window->confirmationDialog();
  EXPECT_FALSE(dialog->isVisible()) << "the request waits for a shown window";

  h.window->show();
  ASSERT_TRUE(dialog->isVisible());
  EXPECT_EQ(dialog->confirmButton()->text(), "Quit Process");
  // The message is shown as plain text, so "<b>" appears literally rather than as bold.
  EXPECT_EQ(h.find<QLabel>("confirmation.message")->textFormat(), Qt::PlainText);

  // Cleared elsewhere (another window confirmed it): withdrawn, not cancelled.
  h.monitor->assignPendingConfirmation(std::nullopt);
  EXPECT_FALSE(dialog->isVisible());
  // The last action is still the start message, so withdrawing the request logged no cancel.
  EXPECT_EQ(h.monitor->lastAction(), "Monitoring started.");
  // Once withdrawn, the dialog falls back to its default title and button text.
  EXPECT_EQ(h.text("confirmation.title"), "Confirm Action");
  EXPECT_EQ(dialog->confirmButton()->text(), "Confirm");
}

TEST(MainWindow, TheSidebarFollowsTheRouteAndTheOptimizeRowOpensSuggestions) {
  Harness h;
  Sidebar *sidebar = h.window->sidebar();
  auto checkedRows = [&] {
    QStringList checked;
    for (auto *button : sidebar->findChildren<QToolButton *>())
      if (button->isChecked()) checked << button->objectName();
    return checked;
  };
  EXPECT_EQ(checkedRows(), QStringList{"sidebar.overview"});

  // The Optimize row opens the suggestions route, not the plain optimize route.
  QTest::mouseClick(sidebar->row(AppRoute::optimize), Qt::LeftButton);
  EXPECT_EQ(h.monitor->selectedRoute(), AppRoute::optimizationSuggestions);
  EXPECT_EQ(h.text("page.title"), "Optimize");
  EXPECT_EQ(checkedRows(), QStringList{"sidebar.optimize"});

  // A notification can open a workflow directly; the Optimize row stands for
  // it, and choosing that row again leaves the workflow in place.
  h.monitor->assignSelectedRoute(AppRoute::aiAdvisor);
  // aiAdvisor is an Optimize workflow, so the Optimize row stays checked for it.
  EXPECT_EQ(checkedRows(), QStringList{"sidebar.optimize"});
  QTest::mouseClick(sidebar->row(AppRoute::optimize), Qt::LeftButton);
  EXPECT_EQ(h.monitor->selectedRoute(), AppRoute::aiAdvisor);
  EXPECT_EQ(checkedRows(), QStringList{"sidebar.optimize"});

  QTest::mouseClick(sidebar->row(AppRoute::history), Qt::LeftButton);
  EXPECT_EQ(h.monitor->selectedRoute(), AppRoute::history);
  EXPECT_EQ(checkedRows(), QStringList{"sidebar.history"});
  // The chosen row is marked with the theme's tint.
  const QImage row = sidebar->row(AppRoute::history)->grab().toImage();
  // The pixel 8 pixels in from the right edge at mid-height must be within 3 degrees of hue of the
  // theme tint.
  EXPECT_NEAR(row.pixelColor(row.width() - 8, row.height() / 2).hslHue(),
              TarnTheme::tint().hslHue(), 3);
}

// Choosing a page with the mouse takes the keyboard along: the focus lands
// on the new page or its sidebar row, in view, never on a control of the page
// just left or one out of sight, where a later Space would press a button
// the user cannot see.
TEST(MainWindow, ASidebarClickMovesTheFocusToWhereTheUserIs) {
  Harness h;
  h.publish(snapshotWith(20, 50));
  h.monitor->assignDiskStorageOffenders(
      {DiskStorageOffender(QStringLiteral("Add-on Software"), QStringLiteral("/opt"), 1 << 30)});
  h.window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(h.window.get()));
  DetailPane *pane = h.window->detailPane();
  const auto choose = [&](AppRoute row) {
    // Rows are found by "sidebar." plus the route's raw value, as in "sidebar.history".
    QTest::mouseClick(h.find<QToolButton>(QStringLiteral("sidebar.") + rawValue(row)),
                      Qt::LeftButton);
  };
  // Where the focus went, and that Space then presses nothing in `left`.
  const auto check = [&](QWidget *left) {
    QWidget *focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    const std::string name = focus->objectName().toStdString();
    EXPECT_TRUE(focus->isVisible() && !focus->visibleRegion().isEmpty()) << name;
    EXPECT_TRUE(pane->currentPageArea()->isAncestorOf(focus) ||
                h.window->sidebar()->isAncestorOf(focus))
        << name;
    // A spy on every button under left, and on left itself when it is a button, catches any click
    // that the Space press causes.
    std::vector<std::pair<QString, std::unique_ptr<QSignalSpy>>> spies;
    QList<QAbstractButton *> buttons = left->findChildren<QAbstractButton *>();
    if (auto *button = qobject_cast<QAbstractButton *>(left)) buttons << button;
    for (auto *button : buttons)
      spies.emplace_back(button->objectName(),
                         std::make_unique<QSignalSpy>(button, &QAbstractButton::clicked));
    QTest::keyClick(focus, Qt::Key_Space);
    for (const auto &[pressed, spy] : spies)
      EXPECT_EQ(spy->count(), 0) << pressed.toStdString() << " pressed from " << name;
  };
  // The first control of `page` a mouse can press.
  const auto pressable = [](QWidget *page) -> QAbstractButton * {
    // Only visible, enabled push buttons that take focus on click qualify, so focusing one with a
    // mouse reason stands in for a real press.
    for (auto *button : page->findChildren<QPushButton *>())
      if (button->isVisible() && button->isEnabled() && (button->focusPolicy() & Qt::ClickFocus))
        return button;
    return nullptr;
  };

  const QList<AppRoute> rows{AppRoute::overview,   AppRoute::load,    AppRoute::optimize,
                             AppRoute::remoteMacs, AppRoute::history, AppRoute::settings};
  // Every ordered pair of distinct rows, 6×5 = 30 moves, each starting with the focus on a
  // pressable control of the page being left.
  for (AppRoute from : rows)
    for (AppRoute to : rows) {
      if (from == to) continue;
      SCOPED_TRACE(rawValue(from).toStdString() + " to " + rawValue(to).toStdString());
      choose(from);
      QWidget *left = pane->currentPageArea();
      QAbstractButton *pressed = pressable(left);
      ASSERT_NE(pressed, nullptr);
      pressed->setFocus(Qt::MouseFocusReason);
      choose(to);
      check(left);
    }

  // A Reveal pressed far down a page and the page scrolled back up; then its
  // row chosen once more, and another page and this one again, the second
  // time with the Reveal's row gone meanwhile.
  for (bool rowGoes : {false, true}) {
    SCOPED_TRACE(rowGoes ? "the pressed row went away" : "the pressed button scrolled away");
    choose(AppRoute::optimize);
    QScrollArea *optimize = pane->routePage(AppRoute::optimizationSuggestions);
    auto *reveal = h.find<QPushButton>(QStringLiteral("workspace.diskAutopilot.area.reveal"));
    ASSERT_NE(reveal, nullptr);
    // The Reveal is scrolled into view and clicked, then the page is scrolled back to the top so
    // that the Reveal is out of sight.
    optimize->ensureWidgetVisible(reveal);
    QTest::mouseClick(reveal, Qt::LeftButton);
    optimize->verticalScrollBar()->setValue(0);
    ASSERT_TRUE(reveal->visibleRegion().isEmpty()) << "the Reveal is out of view";
    // Choosing the current row again must still take the focus away from the hidden Reveal.
    choose(AppRoute::optimize);
    check(reveal);
    choose(AppRoute::history);
    // In the second round the offenders are emptied while History is shown, so the Reveal's row is
    // gone when Optimize returns.
    if (rowGoes) h.monitor->assignDiskStorageOffenders({});
    choose(AppRoute::optimize);
    check(reveal);
  }
}

TEST(MainWindow, TheRouteSwitchShowsEachRoutesPageAndKeepsItsInstance) {
  Harness h;
  h.publish(snapshotWith(20, 50));
  DetailPane *pane = h.window->detailPane();
  OverviewPage *overview = pane->overviewPage();
  ASSERT_NE(overview, nullptr);

  const struct {
    AppRoute route;
    const char *page;
    bool workspaceCard;
  } cases[] = {
      {AppRoute::load, "page.load", false},
      {AppRoute::optimize, "page.optimize", true},
      {AppRoute::optimizationSuggestions, "page.optimizationSuggestions", true},
      {AppRoute::aiAdvisor, "page.aiAdvisor", true},
      {AppRoute::chat, "page.chat", true},
      {AppRoute::remoteMacs, "page.remoteMacs", false},
      {AppRoute::history, "page.history", false},
      {AppRoute::settings, "page.settings", false},
      {AppRoute::overview, "page.overview", false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.page);
    h.monitor->assignSelectedRoute(c.route);
    QScrollArea *area = pane->routePage(c.route);
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(pane->currentPageArea(), area);
    // Each area holds its named page, and the workspace card appears on exactly the four Optimize
    // routes.
    EXPECT_NE(area->widget()->findChild<QWidget *>(QString::fromLatin1(c.page)), nullptr);
    EXPECT_EQ(area->widget()->findChild<QWidget *>("optimize.workspaceCard") != nullptr,
              c.workspaceCard);
  }
  // After every route has been visited, the overview is the same object, so switching routes
  // reuses pages rather than rebuilding them.
  EXPECT_EQ(pane->overviewPage(), overview);

  // Back on a page already made, the same instance returns.
  QScrollArea *history = pane->routePage(AppRoute::history);
  h.monitor->assignSelectedRoute(AppRoute::history);
  EXPECT_EQ(pane->routePage(AppRoute::history), history);
}

TEST(MainWindow, ARefreshUpdatesTheOverviewInPlace) {
  Harness h;
  // At the minimum size the overview is taller than its viewport, which gives the scroll range the
  // test needs.
  h.window->resize(h.window->minimumSize());
  h.publish(snapshotWith(20, 50), historyEndingAt(kNow, 30));
  QCoreApplication::processEvents();

  DetailPane *pane = h.window->detailPane();
  QScrollArea *area = pane->routePage(AppRoute::overview);
  ASSERT_NE(area, nullptr);
  QScrollBar *bar = area->verticalScrollBar();
  ASSERT_GT(bar->maximum(), 100) << "the overview must be taller than the window for this test";
  bar->setValue(100);
  auto *pressure = h.find<QLabel>("overview.gauges.pressureText");
  // A text selection and a scroll offset would both be lost if the refresh rebuilt the widgets.
  pressure->setSelection(4, 6);
  ASSERT_TRUE(pressure->hasSelectedText());

  const QList<QWidget *> before = pane->overviewPage()->findChildren<QWidget *>();
  SystemSnapshot next = snapshotWith(91, 50);
  next.sampledAt = kNow + 4;
  h.publish(next, historyEndingAt(kNow + 4, 31));
  QCoreApplication::processEvents();

  // The same widgets in the same order mean that the refresh created and destroyed no widget.
  EXPECT_EQ(pane->overviewPage()->findChildren<QWidget *>(), before);
  EXPECT_EQ(bar->value(), 100);
  EXPECT_TRUE(pressure->hasSelectedText());
  EXPECT_EQ(h.window->detailPane()->overviewPage()->gauges()->card(0)->ringText(), "91");
  // 31 points 4 seconds apart span 30 × 4 = 120 seconds, which matches the caption.
  EXPECT_EQ(h.text("overview.timeline.caption"),
            QString::fromUtf8("Current session · last 120 seconds · updates every 4 seconds"));
}

TEST(MainWindow, TheOverviewWaitsForTheWholeBatchOfChanges) {
  Harness h;
  h.publish(snapshotWith(20, 50), historyEndingAt(kNow, 30));
  QCoreApplication::processEvents();
  GaugesSection *gauges = h.window->detailPane()->overviewPage()->gauges();
  ASSERT_EQ(gauges->card(0)->ringText(), "20");

  {
    // While the batch is alive, the published changes are held back from the view; the overview
    // updates once when the batch leaves scope at the closing brace.
    const SystemMonitor::ChangeBatch batch(*h.monitor);
    SystemSnapshot next = snapshotWith(91, 50);
    next.sampledAt = kNow + 4;
    h.publish(next, historyEndingAt(kNow + 4, 31));
    EXPECT_EQ(gauges->card(0)->ringText(), "20") << "half a pass is never shown";
  }
  EXPECT_EQ(gauges->card(0)->ringText(), "91");
}

TEST(MainWindow, TheHeaderShowsEachRoutesButtonsAndFollowsBusyFlags) {
  Harness h;
  const struct {
    AppRoute route;
    QStringList titles;
  } cases[] = {
      {AppRoute::overview, {"Review Cleanup", "Local Analyze"}},
      {AppRoute::load, {"Select Top", "Activity Monitor"}},
      {AppRoute::optimize, {"Select Top", "Top App", "Purge", "Activity"}},
      {AppRoute::optimizationSuggestions, {"Analyze Storage"}},
      {AppRoute::aiAdvisor, {"Local Analyze", "Open Chat"}},
      {AppRoute::chat, {"Send", "Clear"}},
      {AppRoute::remoteMacs, {"Scan Remotes", "Open Tailscale"}},
      {AppRoute::history, {"Export", "Copy Report"}},
      {AppRoute::settings, {"Open Settings Sheet"}},
  };
  for (const auto &c : cases) {
    h.monitor->assignSelectedRoute(c.route);
    // Titles are compared in order, so the expected lists fix the order of the header buttons as
    // well as their set.
    EXPECT_EQ(h.shownActionTitles(), c.titles) << rawValue(c.route).toStdString();
  }

  h.monitor->assignSelectedRoute(AppRoute::overview);
  auto *analyze = h.find<QPushButton>("overview.analyze");
  ASSERT_NE(analyze, nullptr);
  // With a saved key the button reads "AI Analyze", and it is disabled while AI work is busy.
  h.monitor->assignOpenAIKeySaved(true);
  h.monitor->assignAiBusy(true);
  EXPECT_EQ(analyze->text(), "AI Analyze");
  EXPECT_FALSE(analyze->isEnabled());

  h.monitor->assignSelectedRoute(AppRoute::chat);
  // Input of only whitespace keeps Send disabled; any other character, here "?", enables it.
  h.monitor->assignAiChatInput(" \n\t ");
  EXPECT_FALSE(h.action("Send")->isEnabled());
  h.monitor->assignAiChatInput(" ?\n");
  EXPECT_TRUE(h.action("Send")->isEnabled());
  // While a chat request runs, Send becomes a disabled "Asking", and Clear stays shown.
  h.monitor->assignAiChatBusy(true);
  EXPECT_EQ(h.shownActionTitles(), (QStringList{"Asking", "Clear"}));
  EXPECT_FALSE(h.action("Asking")->isEnabled());

  h.monitor->assignSelectedRoute(AppRoute::remoteMacs);
  // A running scan disables only the scan button, which reads "Scanning"; Open Tailscale stays
  // usable.
  h.monitor->assignRemoteScanInProgress(true);
  EXPECT_FALSE(h.action("Scanning")->isEnabled());
  EXPECT_TRUE(h.action("Open Tailscale")->isEnabled());
}

TEST(MainWindow, HeaderButtonsCallTheirOperations) {
  Harness h;
  QTest::mouseClick(h.find<QPushButton>("overview.review-cleanup"), Qt::LeftButton);
  EXPECT_EQ(h.monitor->selectedRoute(), AppRoute::optimizationSuggestions);
  EXPECT_EQ(h.text("page.title"), "Optimize");

  h.monitor->assignSelectedRoute(AppRoute::load);
  h.action("Select Top")->click();
  // With no sample published, Select Top reports that, and the status label's fullText property
  // carries the same text.
  EXPECT_EQ(h.monitor->lastAction(), "No process sample is available yet.");
  EXPECT_EQ(h.find<QLabel>("page.status")->property("fullText").toString(),
            "No process sample is available yet.");

  h.monitor->assignSelectedRoute(AppRoute::history);
  // Copy Report before any sample leaves the last action unchanged.
  h.action("Copy Report")->click();
  EXPECT_EQ(h.monitor->lastAction(), "No process sample is available yet.")
      << "Copy Report before the first sample changes nothing";

  h.monitor->assignSelectedRoute(AppRoute::aiAdvisor);
  h.action("Open Chat")->click();
  EXPECT_EQ(h.monitor->selectedRoute(), AppRoute::chat);
}

// Over a running store, the window's first paint waits for neither the first
// sample's page nor the first-run wizard: a sample that lands before it
// leaves the progress view up for that paint, and the page and the wizard
// follow right after.
TEST(MainWindow, TheFirstPaintComesBeforeTheFirstPageAndTheWizard) {
  MonitorDoubles doubles;
  doubles.clock->set(kNow);
  // Built without the harness and without "--ui-testing", so the store asks for the setup wizard;
  // start runs before the window is shown.
  SystemMonitor monitor(doubles.services());
  ASSERT_TRUE(monitor.showSetupWizard());
  RecordingUpdateCheck updates;
  MainWindow window(monitor, updates);
  window.resize(kTestWindowSize);
  monitor.start();
  window.show();
  DetailPane *pane = window.detailPane();
  ASSERT_FALSE(pane->hasPainted());
  EXPECT_FALSE(window.setupWizardSheet()->isVisible());

  // A snapshot that lands before the first paint leaves the progress view in place and builds no
  // overview yet.
  monitor.assignSnapshot(snapshotWith(30, 20));
  EXPECT_EQ(pane->currentPageArea(), pane->progressView());
  EXPECT_EQ(pane->overviewPage(), nullptr);

  // QTRY runs the event loop, so the paint happens and the page follows, then the wizard.
  QTRY_VERIFY(pane->overviewPage() != nullptr);
  EXPECT_TRUE(pane->hasPainted());
  EXPECT_EQ(pane->currentPageArea(), pane->routePage(AppRoute::overview));
  QTRY_VERIFY(window.setupWizardSheet()->isVisible());

  // Once painted, nothing waits: a later route's page is built at once.
  monitor.assignSelectedRoute(AppRoute::history);
  EXPECT_NE(pane->routePage(AppRoute::history), nullptr);
  EXPECT_EQ(pane->currentPageArea(), pane->routePage(AppRoute::history));
  // The window is closed and background work awaited before the stack objects are destroyed.
  window.close();
  monitor.waitForBackgroundWork();
}

TEST(MainWindow, TheSettingsSheetIsOpenExactlyWhileTheStoreSaysSo) {
  Harness h;
  SheetHost *sheet = h.window->settingsSheet();
  EXPECT_EQ(sheet->content(), nullptr) << "the sheet's view is built when it first opens";
  EXPECT_EQ(h.window->setupWizardSheet()->content(), nullptr);
  h.monitor->assignSelectedRoute(AppRoute::settings);
  h.action("Open Settings Sheet")->click();
  EXPECT_TRUE(h.monitor->showSettings());
  ASSERT_TRUE(sheet->isVisible());
  EXPECT_NE(sheet->findChild<SettingsView *>(), nullptr);
  EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);

  // Done and Escape both close the sheet and clear the store's flag, and setting the flag in the
  // store opens the sheet again.
  QTest::mouseClick(sheet->findChild<QPushButton *>("sheet.done"), Qt::LeftButton);
  EXPECT_FALSE(sheet->isVisible());
  EXPECT_FALSE(h.monitor->showSettings());

  h.monitor->assignShowSettings(true);
  ASSERT_TRUE(sheet->isVisible());
  QTest::keyClick(sheet, Qt::Key_Escape);
  EXPECT_FALSE(h.monitor->showSettings());
}

TEST(MainWindow, ClosingTheFirstRunWizardCompletesTheFirstRun) {
  Harness h(/*firstRun=*/true);
  SheetHost *wizard = h.window->setupWizardSheet();
  ASSERT_TRUE(h.monitor->showSetupWizard());
  ASSERT_TRUE(wizard->isVisible());

  // Escape on the wizard completes the first run: the flag is cleared, the preference is saved as
  // true, and completion is logged exactly once.
  QTest::keyClick(wizard, Qt::Key_Escape);

  EXPECT_FALSE(wizard->isVisible());
  EXPECT_FALSE(h.monitor->showSetupWizard());
  EXPECT_TRUE(h.doubles.preferences->value(SystemMonitor::firstRunCompleteKey()).toBool());
  EXPECT_EQ(h.monitor->lastAction(), "First-run setup completed.");
  EXPECT_EQ(h.activityCount("First-run setup completed."), 1);
}

} // namespace
