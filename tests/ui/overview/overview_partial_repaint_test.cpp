// The Overview changed a part at a time as the samples change it, scrolled
// in between: what the screen shows equals the same window painted whole.
// Run under a real X server too (see tests/CMakeLists.txt), where the screen
// is read back from the server.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include "support/screen_checks.h"
#include "support/window_harness.h"
#include "ui/shell/detail_pane.h"
#include "ui/shell/main_window.h"

namespace {

constexpr double kNow = 800000000.0;

SystemSnapshot withAppGroups(const QStringList &names, double sampledAt) {
  SystemSnapshot s;
  s.cpuPercent = 64;
  s.memory = MemorySnapshot(16, 9.8, 4, 2, 1, 40);
  s.disk = DiskSnapshot(500, 120);
  s.sampledAt = sampledAt;
  for (qsizetype i = 0; i < names.size(); ++i)
    s.appImpacts.append(AppImpact(names[i], 2, 10.0, 4000.0 / double(i + 1), 1000 + i, 0));
  return s;
}

// Top App Memory's names change from one sample to the next, to and from
// names with underscores, while the page is scrolled: a name that loses its
// underscore keeps none, and a new one shows its own.
TEST(OverviewPartialRepaintLayout, AppGroupNamesChangeWhileThePageScrolls) {
  WindowHarness h(kNow);
  h.window->resize(1240, 820);
  h.monitor->assignSnapshot(withAppGroups(
      {"cc1plus", "sleep", "probe", "Xvfb", "tarnw_ick", "x86_64-linux-gnu-ld"}, kNow));
  h.monitor->assignSelectedRoute(AppRoute::overview);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(h.window.get()));
  QScrollArea *page = h.window->detailPane()->routePage(AppRoute::overview);
  ASSERT_NE(page, nullptr);
  screen_checks::expectScreenMatchesFullRepaint(h.window.get(), "overview-first");

  const QList<QStringList> samples = {
      {"cc1plus", "sleep", "data_cruncher", "Xvfb", "tarnwick", "bash"},
      {"cc1plus", "sleep", "probe", "Xvfb", "tarnw_ick", "x86_64-linux-gnu-ld"},
      {"cc1plus", "data_cruncher", "probe", "Xvfb", "tarnwick", "bash"},
  };
  int step = 0;
  for (const QStringList &names : samples) {
    ++step;
    SCOPED_TRACE(names.join(' ').toStdString());
    // One notch down, then the sample (the rows stay in view).
    const QPoint at = page->viewport()->rect().center();
    QWheelEvent wheel(at, page->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(page->viewport(), &wheel);
    screen_checks::onScreen(h.window.get());
    h.monitor->assignSnapshot(withAppGroups(names, kNow + 4.0 * step));
    screen_checks::expectScreenMatchesFullRepaint(h.window.get(),
                                                  QStringLiteral("overview-names-%1").arg(step));
  }
  auto *card = h.find("overview.topAppMemory");
  ASSERT_NE(card, nullptr);
  EXPECT_FALSE(card->visibleRegion().isEmpty()) << "the rows scrolled out of view";
}

} // namespace
