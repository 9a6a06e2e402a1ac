// Cost of one Overview update as the window sees it on every sampling pass: a
// snapshot of 120 processes and 14 app groups, a full 180-point history and
// an 80-event activity log, with every card filled (storage areas, remote
// Macs, insights, the Never Quit list), restated in place in a 1440x900
// window. Times are the whole process's CPU, so the toolkit's own threads
// count too.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QUuid>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <ctime>
#include <vector>

#include "median.h"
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

// One wheel notch of `bar`, down and then back up at its ends, with
// everything it sets off: the move, the repaint and the flush.
struct Notches {
  QScrollBar *bar;
  int step;
  explicit Notches(QScrollBar *scrolled) : bar(scrolled), step(3 * scrolled->singleStep()) {}
  void next() {
    if (bar->value() + step > bar->maximum() || bar->value() + step < bar->minimum()) step = -step;
    bar->setValue(bar->value() + step);
    QApplication::processEvents();
  }
};

// One wheel notch of the Overview page, painted through the backing store as
// the window shows it.
void WindowPageScrollStep(benchmark::State &state) {
  Window w;
  Notches notches(w.window->detailPane()->routePage(AppRoute::overview)->verticalScrollBar());
  for (auto _ : state)
    notches.next();
}
BENCHMARK(WindowPageScrollStep)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// A bare Qt scroll area of a page's size, scrolling a column of the page's
// height made of plain framed boxes of text and buttons, in Qt's own looks.
struct BareScrollArea {
  QScrollArea area;

  explicit BareScrollArea(const QScrollArea &page) {
    area.setWidgetResizable(true);
    area.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *column = new QWidget;
    auto *stack = new QVBoxLayout(column);
    stack->setContentsMargins(20, 20, 20, 20);
    stack->setSpacing(18);
    const int height = page.widget()->height();
    int filled = 40;
    for (int box = 0; filled < height; ++box) {
      auto *frame = new QFrame;
      frame->setFrameShape(QFrame::StyledPanel);
      auto *inside = new QVBoxLayout(frame);
      inside->addWidget(new QLabel(QStringLiteral("Box %1").arg(box)));
      for (int line = 0; line < 4; ++line)
        inside->addWidget(new QLabel(
            QStringLiteral("A line of text that says something about box %1.").arg(box)));
      inside->addWidget(new QPushButton(QStringLiteral("Action")));
      frame->setFixedHeight(std::min(200, height - filled));
      stack->addWidget(frame);
      filled += frame->height() + 18;
    }
    stack->addStretch(1);
    area.setWidget(column);
    area.resize(page.size());
    area.show();
    QApplication::processEvents();
  }
};

double processSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// The Overview's notch and the same notch of a bare Qt scroll area of the
// same size, one of each per iteration, so both meet the same machine load.
// Counters: the medians of each one's process CPU per notch, in
// milliseconds, and the Overview's over the bare area's.
void WindowPageScrollStepBesideBareScrollArea(benchmark::State &state) {
  Window w;
  QScrollArea *page = w.window->detailPane()->routePage(AppRoute::overview);
  BareScrollArea bare(*page);
  Notches overview(page->verticalScrollBar());
  Notches plain(bare.area.verticalScrollBar());
  std::vector<double> overviewMs;
  std::vector<double> bareMs;
  for (auto _ : state) {
    const double start = processSeconds();
    overview.next();
    const double between = processSeconds();
    plain.next();
    const double end = processSeconds();
    overviewMs.push_back((between - start) * 1000);
    bareMs.push_back((end - between) * 1000);
    state.SetIterationTime(between - start);
  }
  state.counters["overview_ms"] = median(overviewMs);
  state.counters["bare_ms"] = median(bareMs);
  state.counters["ratio"] = median(overviewMs) / std::max(1e-6, median(bareMs));
}
BENCHMARK(WindowPageScrollStepBesideBareScrollArea)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
  return runWidgetBenchmarks(argc, argv);
}
