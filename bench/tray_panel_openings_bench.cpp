// What opening the tray panel leaves behind: the panel opened beside its icon
// and closed again 2,000 times, as a user does with the tray icon, with the
// store full and the pointer away. The first openings pay once for what the
// toolkit keeps (the window's backing store, glyphs, the style's pictures:
// rss_growth_kB_first_400); the growth of resident memory and of the heap in
// use over the last 1,000 is what each opening costs that stays. Run it under
// an X server with a window manager (QT_QPA_PLATFORM=xcb) to count the native
// window's share and a real activation too.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QKeyEvent>
#include <QPushButton>
#include <functional>
#include <malloc.h>
#include <vector>

#include "app/menu_bar_panel.h"
#include "app/tarnwick_app.h"
#include "median.h"
#include "monitor/monitor_doubles.h"
#include "monitor/system_monitor.h"
#include "ui/shell/main_window.h"
#include "widget_bench_main.h"

namespace {

// Resident memory in kB, from the kernel's own count.
double residentKB() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray &line : status.readAll().split('\n'))
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toDouble();
  return 0;
}

// Bytes the heap has handed out and not had back.
double heapInUseKB() {
  return static_cast<double>(mallinfo2().uordblks) / 1024.0;
}

void fill(SystemMonitor &monitor) {
  SystemSnapshot snapshot;
  snapshot.cpuPercent = 64;
  snapshot.memory = MemorySnapshot(16, 11, 3, 2, 1, 71);
  snapshot.appImpacts = {AppImpact(QStringLiteral("Compiler"), 4, 60, 2048, std::nullopt, 0)};
  monitor.assignSnapshot(snapshot);
  QList<Recommendation> advice;
  for (int i = 0; i < 3; ++i)
    advice << Recommendation(QStringLiteral("Compiler is using a lot of memory, number %1").arg(i),
                             QString(), Recommendation::Severity::caution, std::nullopt);
  monitor.assignRecommendations(advice);
  monitor.assignSessionInsights(
      {SessionInsight(QStringLiteral("Recurring Top App"), QStringLiteral("Compiler"),
                      QStringLiteral("12 of the last 14 passes"))});
  monitor.recordActivity(QStringLiteral("Action"), QStringLiteral("Monitoring started."));
}

void openAndClose(MenuBarPanel &panel, int times) {
  const QRect icon(1330, 737, 22, 22);
  const QRect area(0, 0, 1366, 728);
  for (int i = 0; i < times; ++i) {
    panel.popUp(icon, area);
    QApplication::processEvents();
    // A Tab first, so the ring and the scroll that follows the focus are
    // part of every opening.
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QApplication::sendEvent(QApplication::focusWidget() ? QApplication::focusWidget() : &panel,
                            &tab);
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(QApplication::focusWidget() ? QApplication::focusWidget() : &panel,
                            &escape);
    QApplication::processEvents();
  }
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void TrayPanelOpenings(benchmark::State &state) {
  MonitorDoubles doubles;
  doubles.arguments << QStringLiteral("--ui-testing");
  SystemMonitor monitor(doubles.services());
  MenuBarPanel panel(monitor, {[] {}, [] {}, [] {}});
  // The sampling the first opening would start, started and ended first, so
  // no pass replaces the store's contents between the counts.
  monitor.start();
  monitor.stop();
  monitor.waitForBackgroundWork();
  QApplication::processEvents();
  fill(monitor);
  std::vector<double> residentGrowth;
  std::vector<double> heapGrowth;
  std::vector<double> firstGrowth;
  for (auto _ : state) {
    const double start = residentKB();
    openAndClose(panel, 400);
    firstGrowth.push_back(residentKB() - start);
    openAndClose(panel, 600);
    malloc_trim(0);
    const double resident = residentKB();
    const double heap = heapInUseKB();
    openAndClose(panel, 1000);
    malloc_trim(0);
    residentGrowth.push_back(residentKB() - resident);
    heapGrowth.push_back(heapInUseKB() - heap);
  }
  monitor.waitForBackgroundWork();
  state.counters["rss_growth_kB_first_400"] = median(firstGrowth);
  state.counters["rss_growth_kB_per_1000"] = median(residentGrowth);
  state.counters["heap_growth_kB_per_1000"] = median(heapGrowth);
}
BENCHMARK(TrayPanelOpenings)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

// The same from the tray of the whole application, with the dashboard window
// open: every other opening closed with Escape, the rest by turning to the
// dashboard window, as a user does.
void TrayPanelOpeningsBesideTheDashboard(benchmark::State &state) {
  MonitorDoubles doubles;
  doubles.arguments << QStringLiteral("--ui-testing");
  // A click that follows a closing by less than this counts as the closing
  // click; shortened so the openings can follow each other quickly.
  QApplication::setDoubleClickInterval(10);
  TarnwickApp app(doubles.services(), true);
  MainWindow *window = app.openMainWindow();
  QApplication::processEvents();
  app.monitor().stop();
  app.monitor().waitForBackgroundWork();
  QApplication::processEvents();
  fill(app.monitor());
  MenuBarPanel *panel = app.menuBarPanel();
  const auto waitFor = [](const std::function<bool()> &done) {
    for (QDeadlineTimer deadline(2000); !done() && !deadline.hasExpired();)
      QApplication::processEvents(QEventLoop::AllEvents, 10);
  };
  const auto openAndClose = [&](int times) {
    for (int i = 0; i < times; ++i) {
      // Past the moment in which a click counts as the one that closed it.
      QDeadlineTimer settle(QApplication::doubleClickInterval() + 5);
      waitFor([&] { return settle.hasExpired() && !panel->isVisible(); });
      app.showMenuBarPanel();
      waitFor([&] { return panel->isActiveWindow(); });
      if (i % 2 == 0) {
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(QApplication::focusWidget() ? QApplication::focusWidget() : panel,
                                &escape);
      } else {
        window->activateWindow();
      }
      waitFor([&] { return !panel->isVisible(); });
    }
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  };
  std::vector<double> residentGrowth;
  std::vector<double> heapGrowth;
  for (auto _ : state) {
    openAndClose(1000);
    malloc_trim(0);
    const double resident = residentKB();
    const double heap = heapInUseKB();
    openAndClose(1000);
    malloc_trim(0);
    residentGrowth.push_back(residentKB() - resident);
    heapGrowth.push_back(heapInUseKB() - heap);
  }
  app.monitor().waitForBackgroundWork();
  state.counters["rss_growth_kB_per_1000"] = median(residentGrowth);
  state.counters["heap_growth_kB_per_1000"] = median(heapGrowth);
}
BENCHMARK(TrayPanelOpeningsBesideTheDashboard)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3);

} // namespace

int main(int argc, char **argv) {
  return runWidgetBenchmarks(argc, argv);
}
