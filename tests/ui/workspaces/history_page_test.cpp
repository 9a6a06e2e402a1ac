/*
 * Tests the history workspace: the free function historyEventFractions, which places activity
 * events along the history graph, and the HistoryPage shown inside the main window. Each page test
 * builds a Harness that opens the window on the history route with a fixed snapshot. It then feeds
 * history points, activity logs or insights to the monitor double, lets queued events run, and
 * reads the page's labels, rows, graph and buttons back. Rows and cards are sorted by their y
 * position, because findChildren gives no visual order. The last test checks and saves screenshots
 * of the filled page at the window's minimum size.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include "model/stored_json.h"
#include "monitor/monitor_doubles.h"
#include "monitor/system_monitor.h"
#include "support/layout_checks.h"
#include "support/window_harness.h"
#include "ui/kit/performance_graph.h"
#include "ui/kit/symbol_icon.h"
#include "ui/shell/detail_pane.h"
#include "ui/shell/main_window.h"
#include "ui/workspaces/history_page.h"

namespace {

// Fixed clock handed to WindowHarness; dates in the tests are counted back from it so results do
// not depend on the real time.
constexpr double kNow = 800000000.0;

// Every point carries the same load values, so only the dates differ between points.
QList<HistoryPoint> pointsAt(const QList<double> &dates) {
  QList<HistoryPoint> points;
  for (double date : dates)
    points << HistoryPoint(QUuid::createUuid(), date, 10, 20);
  return points;
}

// Newest first, as the store keeps them.
QList<ActivityEvent> eventsAt(const QList<double> &dates, const QString &title = "Action") {
  QList<ActivityEvent> log;
  for (double date : dates)
    log << ActivityEvent(QUuid::createUuid(), date, title, QStringLiteral("Did something."));
  return log;
}

// Events one second apart, newest at kNow, each with a distinct detail "Event i", so a shown row
// can be matched to its index in the log.
QList<ActivityEvent> logOf(int count) {
  QList<ActivityEvent> log;
  for (int i = 0; i < count; ++i)
    log << ActivityEvent(QUuid::createUuid(), kNow - i, QStringLiteral("Action"),
                         QStringLiteral("Event %1.").arg(i));
  return log;
}

struct Harness : WindowHarness {
  Harness() : WindowHarness(kNow) {
    SystemSnapshot snapshot;
    snapshot.cpuPercent = 30;
    snapshot.memory = MemorySnapshot(16, 9.8, 4, 2, 1, 40);
    snapshot.disk = DiskSnapshot(500, 120);
    snapshot.sampledAt = kNow;
    showRoute(AppRoute::history, snapshot);
  }
  HistoryPage *page() const {
    return qobject_cast<HistoryPage *>(window->detailPane()->workspacePage(AppRoute::history));
  }
  // Counts only rows visible within the window, so rows the page keeps but hides are left out.
  // Sorting top to bottom makes index 0 the top row.
  QList<ActivityEventRow *> rows() const {
    QList<ActivityEventRow *> shown;
    for (ActivityEventRow *row : page()->findChildren<ActivityEventRow *>())
      if (row->isVisibleTo(window.get())) shown << row;
    std::sort(shown.begin(), shown.end(),
              [](const QWidget *a, const QWidget *b) { return a->y() < b->y(); });
    return shown;
  }
};

// Worked example: history 100..120 spans 20, so an event at 110 maps to (110-100)/20 = 0.5 and one
// at 115 to 0.75. Events before the first point or after the last are dropped. With no history,
// the window shrinks to the instant now.
TEST(HistoryEventFractions, WindowEndsIncludedNewestTwelveOnly) {
  // Thirteen events all at 110 inside 100..120, so only twelve fractions of 0.5 come back.
  QList<double> thirteenInside(13, 110.0);
  const struct {
    const char *name;
    QList<double> history;
    QList<double> events; // newest first
    double now;
    QList<double> fractions;
  } cases[] = {
      {"both ends included, newest first", {100, 110, 120}, {120, 110, 100}, 0, {1.0, 0.5, 0.0}},
      {"outside the window skipped", {100, 110, 120}, {121, 115, 99.5}, 0, {0.75}},
      {"one point: span 1, only its instant", {100}, {100.5, 100, 99}, 0, {0.0}},
      {"no history: the instant of now", {}, {500, 499}, 500, {0.0}},
      {"no history, nothing at now", {}, {501, 499}, 500, {}},
      {"beyond the 12 newest never marked", {100, 120}, thirteenInside, 0, QList<double>(12, 0.5)},
  };
  // SCOPED_TRACE tags each failure with the case name, since the cases share one EXPECT line.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(historyEventFractions(pointsAt(c.history), eventsAt(c.events), c.now), c.fractions);
  }
  // The 13th newest sits alone at the window's start: still not marked.
  QList<double> dates(12, 120.0);
  // Twelve events at 120 followed by one at 100: the cut is by position in the newest-first list,
  // not by date, so the event at the window's start gives no 0.0.
  dates << 100.0;
  EXPECT_EQ(historyEventFractions(pointsAt({100, 120}), eventsAt(dates), 0),
            QList<double>(12, 1.0));
}

TEST(HistoryPage, GraphAndHeaderFollowTheWholeHistory) {
  Harness h;
  ASSERT_NE(h.page(), nullptr);
  // With no history loaded the header reads zero seconds and the graph has no event marks.
  EXPECT_EQ(h.text("history.recentLoad.header"), "Last 0s");
  EXPECT_TRUE(h.page()->graph()->eventFractions().isEmpty());

  // 180 points a minute apart still read as 720 seconds.
  QList<double> dates;
  for (int i = 0; i < 180; ++i)
    dates << kNow - 60.0 * (179 - i);
  QList<HistoryPoint> history = pointsAt(dates);
  // Distinct values on the newest point tie each series' last value to the last history point.
  history.last().cpu = 77;
  history.last().memory = 33;
  h.monitor->assignHistory(history);
  // kNow maps to 1.0 and the oldest point's date to 0.0. kNow + 1 lies past the newest point and
  // is dropped, as the expectation on the last line shows.
  h.monitor->assignActivityLog(eventsAt({kNow, kNow - 60.0 * 179, kNow + 1}));
  // The dates span 179 × 60 = 10740 seconds, so the header value does not come from the date span.
  EXPECT_EQ(h.text("history.recentLoad.header"), "Last 720s");
  const StableLineGraph *graph = h.page()->graph();
  ASSERT_EQ(graph->series().size(), 2);
  EXPECT_EQ(graph->series()[0].id, "CPU");
  EXPECT_EQ(graph->series()[1].id, "Memory");
  EXPECT_EQ(graph->series()[0].values.size(), 180);
  EXPECT_EQ(graph->series()[0].values.last(), 77);
  EXPECT_EQ(graph->series()[1].values.last(), 33);
  EXPECT_FALSE(graph->series()[0].fillsArea || graph->series()[1].fillsArea);
  EXPECT_FALSE(graph->warningThreshold().has_value());
  EXPECT_EQ(graph->eventFractions(), (QList<double>{1.0, 0.0}));
}

TEST(HistoryPage, ActivityRowsCountsAndDividers) {
  Harness h;
  const struct {
    int entries;
    QString count;
    int rows;
  } cases[] = {{0, "0 events", 0}, {1, "1 events", 1}, {3, "3 events", 3}, {80, "80 events", 10}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.entries);
    const QList<ActivityEvent> log = logOf(c.entries);
    h.monitor->assignActivityLog(log);
    // Lets the page handle the monitor's update before its widgets are read.
    QCoreApplication::processEvents();
    EXPECT_EQ(h.text("history.activity.count"), c.count);
    EXPECT_EQ(h.find<QPushButton>("history.activity.clear")->isEnabled(), c.entries > 0);
    EXPECT_EQ(h.find<QLabel>("history.activity.empty")->isVisibleTo(h.window.get()),
              c.entries == 0);
    const QList<ActivityEventRow *> rows = h.rows();
    ASSERT_EQ(rows.size(), c.rows);
    for (int i = 0; i < rows.size(); ++i) {
      // Newest first, and a divider under every row but the last shown.
      EXPECT_EQ(rows[i]->findChild<QLabel *>("history.activity.detail")->text(), log[i].detail);
      EXPECT_EQ(rows[i]->dividerShown(), i + 1 < c.rows) << i;
    }
  }
  // Read after the 80-entry case, so the empty-state text is checked while the label is hidden.
  EXPECT_EQ(h.text("history.activity.empty"), "Actions and warnings will appear here.");
}

// The warning symbol needs the title to match "Warning" exactly. Other casing, a plural or another
// title all get the check mark.
TEST(HistoryPage, OnlyTheExactWarningTitleWarns) {
  Harness h;
  const struct {
    const char *title;
    const char *symbol;
  } cases[] = {
      {"Warning", "exclamationmark.triangle.fill"},
      {"warning", "checkmark.circle"},
      {"WARNING", "checkmark.circle"},
      {"Warnings", "checkmark.circle"},
      {"Action", "checkmark.circle"},
      {"Auto Rule", "checkmark.circle"},
  };
  QList<ActivityEvent> log;
  for (const auto &c : cases)
    log << eventsAt({kNow}, QString::fromLatin1(c.title));
  h.monitor->assignActivityLog(log);
  QCoreApplication::processEvents();
  const QList<ActivityEventRow *> rows = h.rows();
  ASSERT_EQ(rows.size(), static_cast<qsizetype>(std::size(cases)));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].title);
    const QString symbol = rows[static_cast<qsizetype>(i)]
                               ->findChild<QLabel *>("history.activity.symbol")
                               ->property("symbolName")
                               .toString();
    EXPECT_EQ(symbol, cases[i].symbol);
    // hasSymbol confirms the chosen name is one the icon kit can draw.
    EXPECT_TRUE(hasSymbol(symbol));
  }
}

// After the clear, the log holds nothing at all, so the clear did not add an event of its own.
TEST(HistoryPage, ClearEmptiesSavesAndReportsWithoutLoggingItself) {
  Harness h;
  h.monitor->assignActivityLog(logOf(5));
  QCoreApplication::processEvents();
  QTest::mouseClick(h.find<QPushButton>("history.activity.clear"), Qt::LeftButton);
  QCoreApplication::processEvents();

  EXPECT_TRUE(h.monitor->activityLog().isEmpty());
  const auto saved = decodeActivityEvents(
      h.doubles.preferences->value(SystemMonitor::activityLogKey()).toByteArray());
  // has_value separates a saved empty list from missing or undecodable stored data.
  ASSERT_TRUE(saved.has_value());
  EXPECT_TRUE(saved->isEmpty());
  EXPECT_EQ(h.monitor->lastAction(), "Activity log cleared.");
  EXPECT_EQ(h.text("history.activity.count"), "0 events");
  EXPECT_TRUE(h.find<QLabel>("history.activity.empty")->isVisibleTo(h.window.get()));
  EXPECT_FALSE(h.find<QPushButton>("history.activity.clear")->isEnabled());
  EXPECT_TRUE(h.rows().isEmpty());
}

TEST(HistoryPage, InsightCardsInStoredOrderAndReportButtons) {
  Harness h;
  // The insights section stays hidden until at least one insight exists.
  EXPECT_FALSE(h.find("history.insights")->isVisibleTo(h.window.get()));
  h.monitor->assignSessionInsights(
      {SessionInsight("Recurring Top App", "Google Chrome", "Seen in 12 samples."),
       SessionInsight("Events", "4", "")});
  QCoreApplication::processEvents();
  QList<InsightCard *> cards = h.page()->findChildren<InsightCard *>();
  ASSERT_EQ(cards.size(), 2);
  std::sort(cards.begin(), cards.end(),
            [](const QWidget *a, const QWidget *b) { return a->y() < b->y(); });
  EXPECT_EQ(cards[0]->findChild<QLabel *>("history.insight.title")->text(), "Recurring Top App");
  EXPECT_EQ(cards[1]->findChild<QLabel *>("history.insight.title")->text(), "Events");
  for (const InsightCard *card : cards)
    EXPECT_GE(card->height(), 118);

  QTest::mouseClick(h.find<QPushButton>("history.copyReport"), Qt::LeftButton);
  EXPECT_EQ(h.monitor->lastAction(), "Copied a performance report to the clipboard.");
  EXPECT_FALSE(h.doubles.clipboard->text().isEmpty());
  // QTemporaryDir deletes the exported files when the test ends.
  QTemporaryDir reports;
  h.monitor->assignReportsFolder(reports.path());
  QTest::mouseClick(h.find<QPushButton>("history.exportDiagnostics"), Qt::LeftButton);
  EXPECT_TRUE(h.monitor->lastAction().startsWith("Exported diagnostics to " + reports.path()))
      << h.monitor->lastAction().toStdString();
}

TEST(HistoryPageLayout, FilledPageFitsAtTheMinimumSize) {
  Harness h;
  QList<double> dates;
  for (int i = 0; i < 180; ++i)
    dates << kNow - 4.0 * (179 - i);
  h.monitor->assignHistory(pointsAt(dates));
  QList<ActivityEvent> log;
  // Every third event (i % 3 == 0) is a Warning, and all details are long, to load the list with
  // both symbols and wrapped text.
  for (int i = 0; i < 80; ++i)
    log << ActivityEvent(QUuid::createUuid(), kNow - 30.0 * i, i % 3 ? "Action" : "Warning",
                         "Selected Google Chrome Helper (Renderer), currently the heaviest "
                         "process on this Mac, for review before anything is quit.");
  h.monitor->assignActivityLog(log);
  h.monitor->assignSessionInsights(
      {SessionInsight("Recurring Top App", "Google Chrome Helper (Renderer) with a long name",
                      "Top app group in 42 of 180 samples this session, more than any other."),
       SessionInsight("Events", "80", "Actions and warnings logged this session.")});

  // Checks are made at the smallest size the window allows, where cutting and overlap are most
  // likely.
  h.window->resize(h.window->minimumSize());
  layout_checks::settleLayout();
  layout_checks::saveShot(h.window.get(), "history-minimum");
  QScrollArea *area = h.window->detailPane()->routePage(AppRoute::history);
  ASSERT_NE(area, nullptr);
  HistoryPage *page = h.page();
  // The page and the viewport rects are both mapped into window coordinates so their right edges
  // can be compared.
  const QRect pageRect(page->mapTo(h.window.get(), QPoint(0, 0)), page->size());
  const QRect shown(area->viewport()->mapTo(h.window.get(), QPoint(0, 0)),
                    area->viewport()->size());
  EXPECT_LE(pageRect.right(), shown.right()) << "the page is wider than its scroll area";
  layout_checks::expectNothingCutOrOverlapping(page, h.window.get(), pageRect);

  // The scrolled content ends with the page: no blank run under the last card.
  EXPECT_LE(page->parentWidget()->height(),
            std::max(area->viewport()->height(), page->geometry().bottom() + 1 + 20));

  // Scrolls to the activity list and then to the very end so the saved screenshots cover the lower
  // parts of the page.
  area->ensureWidgetVisible(h.find("history.activity.list"), 0, 0);
  layout_checks::settleLayout();
  layout_checks::saveShot(h.window.get(), "history-minimum-activity");
  area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
  layout_checks::settleLayout();
  layout_checks::saveShot(h.window.get(), "history-minimum-end");
}

} // namespace
