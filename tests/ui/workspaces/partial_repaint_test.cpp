// The window's bottom bar, changed a part at a time as the user changes it:
// what the screen shows equals the same window painted whole. Run under a
// real X server too (see tests/CMakeLists.txt), where the screen is read back
// from the server.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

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
