// Cost of the Processes page as the window sees it: one sync of 120 rows
// after a new sample, one sync with the filter changing, and a full paint
// of the page.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QTableView>

#include "monitor/monitor_doubles.h"
#include "monitor/system_monitor.h"
#include "ui/kit/recording_update_check.h"
#include "ui/shell/detail_pane.h"
#include "ui/shell/main_window.h"
#include "ui/workspaces/processes_page.h"
#include "widget_bench_main.h"

namespace {

constexpr double kNow = 800000000.0;

// Every snapshot is 4 seconds after the previous one. Every snapshot holds the same 120 PIDs, 1000
// to 1119. Each row's CPU figure is 120/(i+1) plus pass % 3, so row 0 reads 120 at pass 0, 121 at
// pass 1, 122 at pass 2 and 120 again at pass 3, and consecutive passes always change every row.
SystemSnapshot snapshotFor(std::int64_t pass) {
  SystemSnapshot snapshot;
  snapshot.cpuPercent = 40;
  snapshot.memory = MemorySnapshot(16, 11.2, 3.1, 2.4, 1.3, 62);
  snapshot.disk = DiskSnapshot(494, 120);
  snapshot.sampledAt = kNow + static_cast<double>(pass) * 4;
  for (int i = 0; i < 120; ++i)
    snapshot.topProcesses.append(
        ProcessSample(1000 + i, 120.0 / (i + 1) + static_cast<double>(pass % 3), 0.4, 50.0 + i,
                      QStringLiteral("/usr/lib/app-%1/worker").arg(i), {}));
  return snapshot;
}

struct Window {
  MonitorDoubles doubles;
  RecordingUpdateCheck updates;
  std::unique_ptr<SystemMonitor> monitor;
  std::unique_ptr<MainWindow> window;
  ProcessesPage *page = nullptr;

  Window() {
    doubles.arguments << QStringLiteral("--ui-testing");
    monitor = std::make_unique<SystemMonitor>(doubles.services());
    window = std::make_unique<MainWindow>(*monitor, updates);
    window->resize(1440, 900);
    monitor->assignSnapshot(snapshotFor(0));
    // The load route makes the Processes page the current one. PID 1010 is row 10 of every
    // snapshot, so the selection stays present through all the passes.
    monitor->assignSelectedRoute(AppRoute::load);
    monitor->assignSelectedPID(1010);
    window->show();
    QApplication::processEvents();
    page = qobject_cast<ProcessesPage *>(window->detailPane()->workspacePage(AppRoute::load));
  }
};

void ProcessesSync(benchmark::State &state) {
  Window w;
  std::int64_t pass = 1;
  for (auto _ : state) {
    state.PauseTiming();
    {
      // The new sample is assigned with the store's signals blocked and outside the timed part, so
      // no change signal sets off a sync of its own. Only the explicit sync below is measured.
      const QSignalBlocker quiet(w.monitor.get());
      w.monitor->assignSnapshot(snapshotFor(pass++));
    }
    state.ResumeTiming();
    w.page->sync();
  }
}
// There is no process-CPU measure here, so these figures use Google Benchmark's default wall time
// and main-thread CPU time.
BENCHMARK(ProcessesSync)->Unit(benchmark::kMillisecond);

void ProcessesFilterSync(benchmark::State &state) {
  Window w;
  // i++ % 3 steps through these three distinct strings, one of them empty, so each sync sees a
  // filter different from the one before.
  const QString filters[] = {QStringLiteral("app-1"), QStringLiteral(""), QStringLiteral("10")};
  std::size_t i = 0;
  for (auto _ : state) {
    state.PauseTiming();
    {
      const QSignalBlocker quiet(w.monitor.get());
      w.monitor->assignProcessFilter(filters[i++ % 3]);
    }
    state.ResumeTiming();
    w.page->sync();
  }
}
BENCHMARK(ProcessesFilterSync)->Unit(benchmark::kMillisecond);

void ProcessesPaint(benchmark::State &state) {
  Window w;
  // This is the area holding the current page, the load route chosen in the constructor. The image
  // is sized once from it, since nothing resizes the window during the loop.
  QWidget *area = w.window->detailPane()->currentPageArea();
  QImage image(area->size(), QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    // Clearing first keeps pixels that the render leaves untouched from carrying over between
    // iterations.
    image.fill(Qt::transparent);
    area->render(&image);
    benchmark::DoNotOptimize(image.constBits());
  }
}
BENCHMARK(ProcessesPaint)->Unit(benchmark::kMillisecond);

// The table alone: the rows, their painted buttons and the header.
void ProcessesTablePaint(benchmark::State &state) {
  Window w;
  QWidget *table = w.page->table();
  QImage image(table->size(), QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    image.fill(Qt::transparent);
    table->render(&image);
    benchmark::DoNotOptimize(image.constBits());
  }
}
BENCHMARK(ProcessesTablePaint)->Unit(benchmark::kMillisecond);

} // namespace

// Startup and running are left to runWidgetBenchmarks, as in the other widget benchmarks.
int main(int argc, char **argv) {
  return runWidgetBenchmarks(argc, argv);
}
