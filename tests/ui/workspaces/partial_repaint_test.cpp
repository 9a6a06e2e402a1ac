// The window's bottom bar and the Processes page, changed a part at a time
// as a user and the samples change them: what the screen shows equals the
// same window painted whole. Run under a real X server too (see
// tests/CMakeLists.txt), where the screen is read back from the server.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <QWheelEvent>

#include "support/screen_checks.h"
#include "support/window_harness.h"
#include "ui/shell/detail_pane.h"
#include "ui/shell/main_window.h"

namespace {

constexpr double kNow = 800000000.0;

// A busy machine's list: more processes than the table shows at once, under
// names with and without underscores.
QList<ProcessSample> busyMachine(int count) {
  static const char *const names[] = {"bash", "data_cruncher", "cc1plus", "sleep", "tarnw_ick"};
  QList<ProcessSample> rows;
  for (int i = 0; i < count; ++i)
    rows << ProcessSample(1000 + i, 100.0 / (i + 1), 0.1, 10.0 + i % 400,
                          QStringLiteral("/usr/bin/") + QLatin1String(names[i % 5]), {});
  return rows;
}

struct Harness : WindowHarness {
  Harness() : WindowHarness(kNow) {
    // A blinking caret would make two pictures of one state differ.
    QApplication::setCursorFlashTime(0);
    window->resize(1240, 820);
  }
  // The flash time is the whole test program's.
  ~Harness() { QApplication::setCursorFlashTime(flashTime); }
  const int flashTime = QApplication::cursorFlashTime();
  void publish(const QList<ProcessSample> &rows) {
    SystemSnapshot s;
    s.cpuPercent = 30;
    s.memory = MemorySnapshot(16, 9.8, 4, 2, 1, 40);
    s.disk = DiskSnapshot(500, 120);
    s.topProcesses = rows;
    s.sampledAt = kNow;
    monitor->assignLatestProcesses(rows);
    monitor->assignSnapshot(s);
  }
};

// One notch of a mouse wheel over `target`, down for a positive count.
void turnWheel(QWidget *target, int notches) {
  const QPoint at = target->rect().center();
  QWheelEvent event(at, target->mapToGlobal(at), QPoint(), QPoint(0, -120 * notches), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(target, &event);
}

// The page scrolled so the table fills the view and runs past both its ends,
// then the filter typed into: on a loaded machine the scroll and the keys
// arrive before the window paints again, and one paint shows the page moved
// and the new list in the table.
TEST(PartialRepaintLayout, FilterTypedRightAfterAScrollOfTheProcessesPage) {
  Harness h;
  h.publish(busyMachine(2300));
  h.monitor->assignSelectedRoute(AppRoute::load);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(h.window.get()));
  QScrollArea *page = h.window->detailPane()->routePage(AppRoute::load);
  auto *table = h.find<QTableView>("processes.table");
  auto *filter = h.find<QLineEdit>("processes.filter");
  ASSERT_TRUE(page && table && filter);
  filter->setFocus();
  // Table top a little above the view: the table fills it and beyond.
  const int tableTop = table->mapTo(page->widget(), QPoint(0, 0)).y();
  page->verticalScrollBar()->setValue(tableTop + 100);
  table->verticalScrollBar()->setValue(table->verticalScrollBar()->maximum() / 3);
  screen_checks::onScreen(h.window.get());
  const QRect view(page->viewport()->mapTo(h.window.get(), QPoint(0, 0)), page->viewport()->size());
  const QRect tableRect(table->mapTo(h.window.get(), QPoint(0, 0)), table->size());
  ASSERT_LT(tableRect.top(), view.top());
  ASSERT_GT(tableRect.bottom(), view.bottom());
  screen_checks::expectScreenMatchesFullRepaint(h.window.get(), "processes-scrolled");

  turnWheel(page->viewport(), -1);
  QTest::keyClicks(filter, "1");
  screen_checks::expectScreenMatchesFullRepaint(h.window.get(), "processes-filter-after-scroll");
}

// The operation-target bar's lines name the new target whole, underscores
// included, when the target changes from another name.
TEST(PartialRepaintLayout, TargetChangedToANameWithUnderscores) {
  Harness h;
  h.publish(busyMachine(40));
  h.monitor->assignSelectedRoute(AppRoute::load);
  h.monitor->assignSelectedPID(1000); // bash
  ASSERT_TRUE(QTest::qWaitForWindowExposed(h.window.get()));
  screen_checks::expectScreenMatchesFullRepaint(h.window.get(), "target-bash");

  h.monitor->assignSelectedPID(1001); // data_cruncher
  ASSERT_EQ(h.text("operation.title"), "data_cruncher");
  screen_checks::expectScreenMatchesFullRepaint(h.window.get(), "target-data_cruncher");

  h.monitor->assignSelectedPID(1004); // tarnw_ick
  screen_checks::expectScreenMatchesFullRepaint(h.window.get(), "target-tarnw_ick");

  h.monitor->assignSelectedPID(1003); // sleep: no underscore left behind
  screen_checks::expectScreenMatchesFullRepaint(h.window.get(), "target-sleep");
}

} // namespace
