// Cost of one Overview update as the window sees it on every sampling pass: a
// snapshot of 120 processes and 14 app groups, a full 180-point history and
// an 80-event activity log, with every card filled (storage areas, remote
// Macs, insights, the Never Quit list), restated in place in a 1440x900
// window. Times are the whole process's CPU, so the toolkit's own threads
// count too.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QScrollArea>
#include <QScrollBar>
#include <QUuid>
#include <cmath>

#include "monitor/monitor_doubles.h"
#include "monitor/system_monitor.h"
#include "ui/kit/recording_update_check.h"
#include "ui/overview/overview_page.h"
#include "ui/shell/detail_pane.h"
#include "ui/shell/main_window.h"
#include "widget_bench_main.h"

namespace {

constexpr double kNow = 800000000.0;

SystemSnapshot snapshotFor(std::int64_t pass) {
  SystemSnapshot snapshot;
  const double step = static_cast<double>(pass);
  snapshot.cpuPercent = 40 + 30 * std::sin(step / 5);
  snapshot.memory = MemorySnapshot(16, 11.2, 3.1, 2.4, 1.3, 62 + 10 * std::sin(step / 17));
  snapshot.disk = DiskSnapshot(494, 120);
  snapshot.pressureText = QStringLiteral("The system has 3.1 GB of memory available.");
  snapshot.sampledAt = kNow + step * 4;
  for (int i = 0; i < 120; ++i)
    snapshot.topProcesses.append(ProcessSample(1000 + i, 120.0 / (i + 1), 0.4, 50.0 + i,
                                               QStringLiteral("/usr/lib/app-%1/worker").arg(i),
                                               QStringLiteral("--flag %1").arg(i)));
  for (int i = 0; i < 14; ++i)
    snapshot.appImpacts.append(
        AppImpact(QStringLiteral("App %1").arg(i), 3, 60.0 / (i + 1), 900.0 - i * 40, 1000 + i, 0));
  return snapshot;
}

QList<HistoryPoint> historyFor(const SystemSnapshot &snapshot) {
  QList<HistoryPoint> history;
  for (int k = 179; k >= 0; --k) {
    const double step = (snapshot.sampledAt - kNow) / 4 - k;
    history.append(HistoryPoint(QUuid(), snapshot.sampledAt - 4.0 * k, 40 + 30 * std::sin(step / 6),
                                62 + 10 * std::sin(step / 17)));
  }
  return history;
}

QList<ActivityEvent> logFor(const SystemSnapshot &snapshot) {
  QList<ActivityEvent> log;
  for (int i = 0; i < 80; ++i)
    log.append(ActivityEvent(QUuid(), snapshot.sampledAt - i * 30.0, QStringLiteral("Action"),
                             QStringLiteral("Something happened.")));
  return log;
}

struct Window {
  MonitorDoubles doubles;
  RecordingUpdateCheck updates;
  std::unique_ptr<SystemMonitor> monitor;
  std::unique_ptr<MainWindow> window;

  Window() {
    doubles.arguments << QStringLiteral("--ui-testing");
    monitor = std::make_unique<SystemMonitor>(doubles.services());
    window = std::make_unique<MainWindow>(*monitor, updates);
    window->resize(1440, 900);
    QList<DiskStorageOffender> areas;
    for (int i = 0; i < 7; ++i)
      areas.append(DiskStorageOffender(QStringLiteral("Area %1").arg(i),
                                       QStringLiteral("/home/user/area%1").arg(i),
                                       (9LL << 30) * (7 - i)));
    monitor->assignDiskStorageOffenders(areas);
    RemoteHealth down;
    down.status = RemoteHealth::Status::authNeeded;
    monitor->assignRemoteHealth({down, down});
    monitor->assignProtectedAppNames({"Zoom", "Safari", "Mail", "slack"});
    monitor->assignSessionInsights({SessionInsight("Recurring Top App", "App 0", "")});
    publish(0);
    window->show();
    QApplication::processEvents();
  }
  // What a pass publishes that the Overview reads, as one batch of changes
  // the way a sampling pass applies them.
  void publish(std::int64_t pass) {
    const SystemSnapshot snapshot = snapshotFor(pass);
    const SystemMonitor::ChangeBatch batch(*monitor);
    monitor->assignSnapshot(snapshot);
    monitor->assignHistory(historyFor(snapshot));
    monitor->assignActivityLog(logFor(snapshot));
  }
  void stage(std::int64_t pass) {
    const SystemSnapshot snapshot = snapshotFor(pass);
    const QSignalBlocker quiet(monitor.get());
    monitor->assignSnapshot(snapshot);
    monitor->assignHistory(historyFor(snapshot));
    monitor->assignActivityLog(logFor(snapshot));
  }
};

// The page's sync alone, with the store already holding the next pass.
void OverviewSync(benchmark::State &state) {
  Window w;
  OverviewPage *page = w.window->detailPane()->overviewPage();
  std::int64_t pass = 1;
  for (auto _ : state) {
    state.PauseTiming();
    w.stage(pass++);
    state.ResumeTiming();
    page->sync();
  }
}
BENCHMARK(OverviewSync)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// A pass's publication through the store's change signals into the window:
// every sync it sets off, without the layout and paint that follow.
void WindowPassPublish(benchmark::State &state) {
  Window w;
  std::int64_t pass = 1;
  for (auto _ : state) {
    w.publish(pass++);
    state.PauseTiming();
    QApplication::processEvents();
    state.ResumeTiming();
  }
}
BENCHMARK(WindowPassPublish)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// The same with the layout pass and any repaint that follow.
void WindowPassUpdate(benchmark::State &state) {
  Window w;
  std::int64_t pass = 1;
  for (auto _ : state) {
    w.publish(pass++);
    QApplication::processEvents();
  }
}
BENCHMARK(WindowPassUpdate)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// The same, then the whole window painted offscreen: one frame's full cost.
void WindowPassUpdateAndPaint(benchmark::State &state) {
  Window w;
  QImage image(w.window->size(), QImage::Format_ARGB32_Premultiplied);
  std::int64_t pass = 1;
  for (auto _ : state) {
    w.publish(pass++);
    QApplication::processEvents();
    image.fill(Qt::transparent);
    w.window->render(&image);
    benchmark::DoNotOptimize(image.constBits());
  }
}
BENCHMARK(WindowPassUpdateAndPaint)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// One full repaint of the shown window through its backing store, as an
// expose does, with nothing changed.
void WindowFullRepaint(benchmark::State &state) {
  Window w;
  for (auto _ : state) {
    w.window->repaint();
    QApplication::processEvents();
  }
}
BENCHMARK(WindowFullRepaint)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// One wheel notch of the Overview page, down and then back up at its ends,
// painted through the backing store as the window shows it.
void WindowPageScrollStep(benchmark::State &state) {
  Window w;
  QScrollBar *bar = w.window->detailPane()->routePage(AppRoute::overview)->verticalScrollBar();
  const int notch = 3 * bar->singleStep();
  int step = notch;
  for (auto _ : state) {
    if (bar->value() + step > bar->maximum() || bar->value() + step < bar->minimum()) step = -step;
    bar->setValue(bar->value() + step);
    QApplication::processEvents();
  }
}
BENCHMARK(WindowPageScrollStep)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

} // namespace

int main(int argc, char **argv) {
  return runWidgetBenchmarks(argc, argv);
}
